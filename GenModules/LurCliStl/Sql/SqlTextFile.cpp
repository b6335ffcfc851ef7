#include "SqlTextFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "CodePage.h"
#include "File.h"
#include "FileApi.h"
#include "LastError.h"
#include "LurExceptBase.h"
#include "StoreBusyTimeout.h"
#include "SystemErrorText.h"
#include "TextFile.h"

namespace {

SqlTextFile Failed(SqlTextFile::Fault fault, std::string faultText = {}) {
    SqlTextFile result;
    result.fault = fault;
    result.faultText = std::move(faultText);
    return result;
}

// Why the last file call failed, in the system's words: the text of its
// Windows code, or the errno's own text where no Windows code matches (a
// socket's "No such device or address").
std::string LastErrorText() {
    const uint32_t code = win::GetLastError();
    if (code == win::ERROR_INVALID_FUNCTION && win::GetLastErrno() != 0) return std::strerror(win::GetLastErrno());
    std::string text;
    if (code == 0 || !win::FormatSystemMessage(code, 0, text)) return "error " + std::to_string(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool IsDirectory(const std::string& path) {
    const uint32_t attributes = win::GetFileAttributesA(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What a fault says of a file that is no UTF-8 but reads as code page 1250
// (lursql's switch for such files).
constexpr const char* kCp1250Hint = "; if it is code page 1250 text, give --encoding cp1250";

// The most a script or an import file may hold: the session counts places
// in its text with 32 bits (the parser, the import's read position), so a
// longer text would be cut short without a word.
constexpr size_t kMaxSqlTextBytes = UINT32_MAX;

// What a message says after the name of a text too long to take: a file's
// bound is the session's count, a stream's its own, far below it.
std::string TooLongText(bool file) {
    return file ? "is longer than " + std::to_string(kMaxSqlTextBytes) +
                      " bytes (4 GiB), the most a script or an import file may hold"
                : win::TooLongStreamText();
}

// A stream's bytes to its end, or the fault that stopped the reading.
SqlTextFile ReadStreamBytes(const std::function<long long(char*, size_t)>& readBlock, const std::string& name,
                            win::ReadBound bound, std::string& bytes) {
    const std::string tooLong = TooLongText(bound.limit > kMaxSqlTextBytes);  // else a stream's own bound
    if (bound.expected > kMaxSqlTextBytes) return Failed(SqlTextFile::kReadError, name + " " + tooLong);
    bound.limit = std::min(bound.limit, kMaxSqlTextBytes);
    win::StreamBytes read = win::ReadToEnd(readBlock, bound);
    if (read.error != 0) return Failed(SqlTextFile::kReadError, win::ReadFailureText(name, read.error));
    if (read.tooLong) return Failed(SqlTextFile::kReadError, name + " " + tooLong);
    bytes = std::move(read.bytes);
    return {};
}

// File::ReadLocked of size bytes at offset: the count read, or -1 with the
// system's reason in failure. It answers 0 both when it fails (the range is
// locked by another process, say) and at the end of the file; the last
// error, cleared before, tells the two apart.
long long ReadLockedAt(File& file, char* buffer, size_t size, size_t offset, std::string& failure) {
    win::SetLastError(win::ERROR_SUCCESS);
    const unsigned got = file.ReadLocked(buffer, static_cast<unsigned>(size), static_cast<unsigned>(offset));
    if (got == 0 && win::GetLastError() != win::ERROR_SUCCESS) {
        failure = LastErrorText();
        return -1;
    }
    return got;
}

// A regular file of size bytes (at most kMaxSqlTextBytes): those bytes at
// once, under a lock of their range, so that a writer that locks what it
// writes cannot change them while they are read; then what lies past that
// size (a file of /proc says 0 and holds text, a file may grow meanwhile),
// block by block, each under a lock of its own range.
SqlTextFile ReadRegularFile(File& file, const std::string& path, size_t size, std::string& bytes) {
    std::string failure;
    const auto unreadable = [&] { return Failed(SqlTextFile::kReadError, path + " cannot be read: " + failure); };
    bytes.resize(size);
    if (size > 0) {
        const long long got = ReadLockedAt(file, bytes.data(), size, 0, failure);
        if (got < 0) return unreadable();
        bytes.resize(static_cast<size_t>(got));
    }
    size_t offset = bytes.size();
    win::StreamBytes rest = win::ReadToEnd(
        [&](char* buffer, size_t blockSize) -> long long {
            const long long got = ReadLockedAt(file, buffer, blockSize, offset, failure);
            if (got < 0) {
                errno = EIO;  // the reason is in failure
                return -1;
            }
            offset += static_cast<size_t>(got);
            return got;
        },
        {kMaxSqlTextBytes - bytes.size(), 0});
    if (rest.error != 0) return unreadable();
    if (rest.tooLong) return Failed(SqlTextFile::kReadError, path + " " + TooLongText(true));
    if (bytes.empty()) {
        bytes = std::move(rest.bytes);
    } else {
        bytes += rest.bytes;
    }
    return {};
}

// A pipe, a FIFO or a device opened as file: read to its end, each wait for
// it bounded by the StreamWaitLimit in force (streamWaitMs).
SqlTextFile ReadStreamFile(File& file, const std::string& path, std::optional<uint32_t> streamWaitMs,
                           std::string& bytes) {
    bool timedOut = false;
    SqlTextFile fault = ReadStreamBytes(
        [&file, &timedOut](char* buffer, size_t size) -> long long {
            uint32_t read = 0;
            if (file.ReadNext(buffer, static_cast<unsigned>(size), &read) != 0) {
                timedOut = win::GetLastError() == win::ERROR_TIMEOUT;
                errno = win::GetLastErrno() != 0 ? win::GetLastErrno() : EIO;
                return -1;
            }
            return read;
        },
        path, {}, bytes);
    if (timedOut) {
        return Failed(SqlTextFile::kReadError,
                      path + " cannot be read: nothing came from it for " + std::to_string(streamWaitMs.value_or(0)) +
                          " ms while the session holds a transaction (no longer than other writers wait for "
                          "the store: " +
                          lurstore::kBusyTimeoutName + ")");
    }
    return fault;
}

}  // namespace

SqlTextFile ReadSqlTextFile(const std::string& path, SqlFileEncoding encoding, std::optional<uint32_t> streamWaitMs) {
    std::optional<win::StreamWaitLimit> waitLimit;
    if (streamWaitMs) waitLimit.emplace(*streamWaitMs);
    std::string bytes;
    // The file's status, once: its size and which file it is (its own size
    // call gives 32 bits, so a larger file is known by this).
    std::string posixPath;
    struct stat status {};
    bool known = false;
    try {
        File file;
        if (!file.Open(path.c_str(), 'r', false)) {
            const std::string reason = LastErrorText();
            // The system's reason for a directory is "Access is denied."
            if (IsDirectory(path)) return Failed(SqlTextFile::kCannotOpen, win::ReadFailureText(path, EISDIR));
            return Failed(SqlTextFile::kCannotOpen, path + " cannot be opened: " + reason);
        }
        known = win::ToPosixPath(path, posixPath) && stat(posixPath.c_str(), &status) == 0;
        SqlTextFile fault;
        if (file.GetType() != win::FILE_TYPE_DISK) {
            fault = ReadStreamFile(file, path, streamWaitMs, bytes);
        } else if (const size_t size = known ? static_cast<size_t>(status.st_size) : 0; size > kMaxSqlTextBytes) {
            fault = Failed(SqlTextFile::kReadError, path + " " + TooLongText(true));
        } else {
            fault = ReadRegularFile(file, path, size, bytes);
        }
        if (fault.fault != SqlTextFile::kNone) return fault;
        if (bytes.empty()) return Failed(SqlTextFile::kReadError, path + " is empty");
    } catch (const LurExceptBase& error) {
        // a name the file layer refuses
        return Failed(SqlTextFile::kCannotOpen, path + " cannot be opened: " + error.what());
    }

    SqlTextFile result = DecodeSqlText(std::move(bytes), encoding, path);
    if (known)
        result.identity = {static_cast<unsigned long long>(status.st_dev),
                           static_cast<unsigned long long>(status.st_ino)};
    return result;
}

SqlTextFile ReadSqlTextStream(const std::function<long long(char*, size_t)>& readBlock, SqlFileEncoding encoding,
                              const std::string& name, win::ReadBound bound) {
    std::string bytes;
    SqlTextFile fault = ReadStreamBytes(readBlock, name, bound, bytes);
    if (fault.fault != SqlTextFile::kNone) return fault;
    return DecodeSqlText(std::move(bytes), encoding, name);
}

SqlTextFile DecodeSqlText(std::string bytes, SqlFileEncoding encoding, const std::string& name) {
    SqlTextFile result;
    // Code page 1250 takes every byte but a NUL, which no text holds.
    const size_t nul = bytes.find('\0');
    if (encoding == SqlFileEncoding::Cp1250) {
        if (nul != std::string::npos)
            return Failed(SqlTextFile::kBadText, name + " " + win::Utf8FaultText(win::Utf8Fault::NulByte, nul));
        result.text = std::move(bytes);
        return result;
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const size_t skipped = std::string_view(bytes).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    // Converted where it was read: an import file is held once.
    win::StrictCp1250 converted = win::Utf8ToCp1250StrictInPlace(std::move(bytes), skipped);
    if (converted.fault != win::Utf8Fault::None) {
        std::string fault = name + " " + win::Utf8FaultText(converted.fault, converted.offset);
        // Bytes that are no UTF-8 but read whole as code page 1250 are most
        // likely a file written on the original platform: say how to take it.
        if (converted.fault == win::Utf8Fault::InvalidUtf8 && nul == std::string::npos) fault += kCp1250Hint;
        return Failed(SqlTextFile::kBadText, fault);
    }
    result.text = std::move(converted.text);
    return result;
}
