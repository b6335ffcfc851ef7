// The File handle.
#include "File.h"

#include <cstring>
#include <exception>
#include <utility>

#include "LastError.h"
#include "LurExceptBaseArg.h"

namespace {

// Source text of every error raised here; the tests compare against this exact text.
constexpr ThrowSource Here{"GenModules\\LurUtils\\File"};

// The lines the error reports have always shown.
constexpr int kLineDestructor = 80;
// Each value goes with Here into the raised error as its location, so tests and callers see these
// exact numbers, and changing one changes the report.
constexpr int kLineOpenByLetter = 126;
constexpr int kLineOpenByText = 214;
constexpr int kLineClose = 265;
constexpr int kLineAppend = 320;
constexpr int kLineWriteAt = 348;
constexpr int kLineReadAt = 378;
constexpr int kLineGetSize = 393;
constexpr int kLineRewind = 428;

// An empty name is attached as no argument at all rather than as one empty string.
[[noreturn]] void RaiseSys(uint32_t code, int line, const std::string& name) {
    throw LurExceptSys(static_cast<int>(code), Here(line), name.empty() ? StrVector() : StrVector(name));
}

// The platform's open, refusing the names the fixed name buffer of old could
// not hold.
win::HANDLE OpenPlatform(const char* name, uint32_t access, uint32_t share, uint32_t disposition) {
    // A null name fails with ERROR_INVALID_PARAMETER and a name of MAX_PATH characters or more
    // fails with ERROR_FILENAME_EXCED_RANGE. Both are set as the last error, so callers handle
    // them like any failed open: 259 characters open, 260 do not.
    if (name == nullptr || std::strlen(name) >= win::MAX_PATH) {
        win::SetLastError(name == nullptr ? win::ERROR_INVALID_PARAMETER : win::ERROR_FILENAME_EXCED_RANGE);
        return win::INVALID_HANDLE_VALUE;
    }
    return win::CreateFileA(name, access, share, nullptr, disposition,
                            win::FILE_FLAG_RANDOM_ACCESS | win::FILE_ATTRIBUTE_ARCHIVE, 0);
}

struct ParsedMode {
    uint32_t access = 0;
    uint32_t share = 0;
    uint32_t disposition = 0;
};

// Reads the text left to right, and later letters override earlier ones. 'r' opens an existing
// file, 'R' opens or creates, 'w' creates only a new file and 'W' creates or truncates. A '+'
// right after a letter adds the other access, 's' and 's+' set sharing, and anything else is
// ignored. With no r, R, w or W the disposition stays 0, and the tests see that open refused with
// ERROR_INVALID_PARAMETER.
ParsedMode ParseMode(const char* mode) {
    constexpr uint32_t kRead = win::GENERIC_READ;
    constexpr uint32_t kWrite = win::GENERIC_WRITE;
    ParsedMode m;
    for (const char* c = mode; c != nullptr && *c != '\0'; ++c) {
        // c[0] is not the terminator here, so c[1] is at worst the terminator.
        const bool plus = c[1] == '+';
        switch (*c) {
            case 'R':
            case 'r':
                // After 'W' either read letter is skipped, keeping the truncation. A lowercase 'r'
                // is also skipped after 'w' or 'R', but an 'R' after 'w' is not, which turns "wR"
                // into read-write with OPEN_ALWAYS.
                if (m.disposition == win::CREATE_ALWAYS ||
                    (*c == 'r' && (m.disposition == win::CREATE_NEW || m.disposition == win::OPEN_ALWAYS))) {
                    break;
                }
                m.disposition = *c == 'R' ? win::OPEN_ALWAYS : win::OPEN_EXISTING;
                m.access |= kRead;
                if (plus) m.access |= kWrite;
                break;
            case 'W':
            case 'w':
                if (*c == 'w' && m.disposition == win::CREATE_ALWAYS) break;
                m.disposition = *c == 'W' ? win::CREATE_ALWAYS : win::CREATE_NEW;
                m.access |= kWrite;
                // Without '+', a write letter drops read access granted earlier: "R+w" ends
                // write-only with CREATE_NEW.
                m.access = plus ? m.access | kRead : m.access & ~kRead;
                break;
            case 's':
                m.share =
                    plus ? uint32_t(win::FILE_SHARE_READ | win::FILE_SHARE_WRITE) : uint32_t(win::FILE_SHARE_READ);
                break;
            default: break;
        }
    }
    return m;
}

}  // namespace

// The name is kept even when the open fails, unlike the mode-text constructor.
File::File(const char* name, char mode, bool throwOnError) {
    m_handle = CreateHandle(name, mode, throwOnError);
    m_name = name != nullptr ? name : "";
}

File::File(const char* name, const char* mode, bool createDirectories, bool throwOnError) {
    Open(name, mode, createDirectories, throwOnError);
}

// A failed close raises only when no exception is in flight, since raising during unwinding would
// call std::terminate.
File::~File() noexcept(false) {
    if (!IsValid()) return;
    if (!win::CloseHandle(m_handle) && std::uncaught_exceptions() == 0) {
        RaiseSys(win::GetLastError(), kLineDestructor, m_name);
    }
}

// Mode 'w' first tries to create a new file; on any failure it opens an existing one read-write
// without truncating it. Every other letter opens an existing file read-only.
win::HANDLE File::CreateHandle(const char* name, char mode, bool throwOnError) {
    win::HANDLE handle;
    if (mode == 'w') {
        constexpr uint32_t kAccess = win::GENERIC_READ | win::GENERIC_WRITE;
        constexpr uint32_t kShare = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;
        handle = OpenPlatform(name, kAccess, kShare, win::CREATE_NEW);
        if (handle == win::INVALID_HANDLE_VALUE) handle = OpenPlatform(name, kAccess, kShare, win::OPEN_EXISTING);
    } else {
        handle = OpenPlatform(name, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
    }
    // A failure that left no last error returns the invalid handle without raising, even when
    // throwOnError is set.
    if (handle == win::INVALID_HANDLE_VALUE && throwOnError && win::GetLastError() != 0) {
        RaiseSys(win::GetLastError(), kLineOpenByLetter, name != nullptr ? name : "");
    }
    return handle;
}

win::HANDLE File::CreateHandle(const char* name, const char* mode, bool createDirectories, bool throwOnError) {
    const ParsedMode m = ParseMode(mode);
    // Directories are made only when write access was asked for, before the open and whatever its
    // outcome. A read-only mode under a missing directory simply fails to open.
    if (createDirectories && (m.access & win::GENERIC_WRITE) && name != nullptr) {
        const std::string dir = lurutils::GetDirectoryPart(name, false, false);
        if (!lurutils::IsDirectory(dir, false)) lurutils::CreateDirectoryTree(dir, true);
    }
    const win::HANDLE handle = OpenPlatform(name, m.access, m.share, m.disposition);
    if (handle == win::INVALID_HANDLE_VALUE && throwOnError && win::GetLastError() != 0) {
        RaiseSys(win::GetLastError(), kLineOpenByText, name != nullptr ? name : "");
    }
    return handle;
}

// Close(false) gives up the old handle even when closing it fails, so a failed reopen never leaves
// the object on the old file.
bool File::Open(const char* name, char mode, bool throwOnError) {
    Close(false);
    m_handle = CreateHandle(name, mode, throwOnError);
    m_name = name != nullptr ? name : "";
    return IsValid();
}

// The name is set only after a successful open, so GetName is empty after a failure.
bool File::Open(const char* name, const char* mode, bool createDirectories, bool throwOnError) {
    Close(false);
    m_name.clear();
    m_handle = CreateHandle(name, mode, createDirectories, throwOnError);
    if (IsValid()) m_name = name;
    return IsValid();
}

bool File::Close(bool throwOnError) {
    if (!IsValid()) return true;
    // A failed close has released the handle too: the destructor must not
    // close it again (and raise for the handle it no longer knows).
    if (!win::CloseHandle(std::exchange(m_handle, win::INVALID_HANDLE_VALUE))) {
        if (throwOnError) RaiseSys(win::GetLastError(), kLineClose, m_name);
        return false;
    }
    // Cleared only on success, after RaiseSys above has used the name.
    m_name.clear();
    return true;
}

// Ignores the close result and reopens m_name read-write with CREATE_ALWAYS, so the file ends
// empty and writable whatever mode first opened it.
bool File::Recreate() {
    if (IsValid()) win::CloseHandle(m_handle);
    m_handle = OpenPlatform(m_name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                            win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::CREATE_ALWAYS);
    return IsValid();
}

// Locks [offset, offset + size), moves there, reads into buffer when it is non-null or else writes
// data, then unlocks. A range that another handle holds fails at once, so callers get an error
// instead of waiting. Returns 0 or an error code, and *count stays 0 on any failure.
uint32_t File::Transfer(void* buffer, const void* data, unsigned offset, unsigned size, uint32_t* count,
                        bool appending) {
    if (count != nullptr) *count = 0;
    if (!win::LockFile(m_handle, offset, 0, size, 0)) return win::GetLastError();
    uint32_t error = 0;
    // The offset is unsigned: with its high half given (0), the platform
    // does not take one of 2 GiB or more for a negative distance. The low
    // half of a position may then look like the failure value: the last
    // error tells.
    int32_t high = 0;
    // The size is read again under the lock. If another handle wrote past the caller's end in the
    // meantime, writing at offset would overwrite that data, so the call fails and the caller can
    // retry with a fresh size.
    if (appending && win::GetFileSize(m_handle, nullptr) != offset) {
        error = win::ERROR_LOCK_VIOLATION;  // another writer appended meanwhile
    } else if (win::SetFilePointer(m_handle, static_cast<int32_t>(offset), &high, win::FILE_BEGIN) ==
                   win::INVALID_SET_FILE_POINTER &&
               win::GetLastError() != win::ERROR_SUCCESS) {
        error = win::GetLastError();
    }
    if (error == 0) {
        uint32_t done = 0;
        const bool ok = buffer != nullptr ? win::ReadFile(m_handle, buffer, size, &done, nullptr)
                                          : win::WriteFile(m_handle, data, size, &done, nullptr);
        if (!ok) {
            error = win::GetLastError();
        } else if (count != nullptr) {
            *count = done;
        }
    }
    // Runs on every path after a successful lock, and its error counts only when nothing failed
    // before it.
    if (!win::UnlockFile(m_handle, offset, 0, size, 0) && error == 0) error = win::GetLastError();
    return error;
}

// Returns the offset where the block went, or -1 on any failure. On an empty file, two 10-byte
// appends return 0 and then 10.
int32_t File::AppendLocked(const void* data, unsigned size) {
    const uint32_t end = win::GetFileSize(m_handle, nullptr);
    if (end == win::INVALID_FILE_SIZE) return -1;
    uint32_t written = 0;
    if (Transfer(nullptr, data, end, size, &written, true) != 0) return -1;
    return static_cast<int32_t>(end);
}

// Errors are dropped: a locked range or a failed read gives 0, and fewer than size bytes come back
// near the end of the file.
unsigned File::ReadLocked(void* buffer, unsigned size, unsigned offset) {
    uint32_t read = 0;
    Transfer(buffer, nullptr, offset, size, &read, false);
    return read;
}

// A failed size read returns its last error without trying the transfer.
uint32_t File::Append(const void* data, unsigned size, uint32_t* written, bool throwOnError) {
    const uint32_t end = win::GetFileSize(m_handle, nullptr);
    uint32_t error = end == win::INVALID_FILE_SIZE ? win::GetLastError() : 0;
    if (error == 0) {
        error = Transfer(nullptr, data, end, size, written, true);
        if (error != 0 && throwOnError) RaiseSys(error, kLineWriteAt, m_name);
    }
    if (error != 0 && throwOnError) RaiseSys(error, kLineAppend, m_name);
    return error;
}

uint32_t File::WriteAt(const void* data, unsigned offset, unsigned size, uint32_t* written, bool throwOnError) {
    const uint32_t error = Transfer(nullptr, data, offset, size, written, false);
    if (error != 0 && throwOnError) RaiseSys(error, kLineWriteAt, m_name);
    return error;
}

uint32_t File::ReadAt(void* buffer, unsigned size, unsigned offset, uint32_t* read, bool throwOnError) {
    const uint32_t error = Transfer(buffer, nullptr, offset, size, read, false);
    if (error != 0 && throwOnError) RaiseSys(error, kLineReadAt, m_name);
    return error;
}

// Reads from the current position without locking and never raises; read is passed straight to the
// platform call.
uint32_t File::ReadNext(void* buffer, unsigned size, uint32_t* read) {
    return win::ReadFile(m_handle, buffer, size, read, nullptr) ? 0 : win::GetLastError();
}

// Locks the whole file while moving to position 0, so any range that another handle has locked
// makes it fail. Returns the new position, or -1 when nothing is open or a step failed.
int32_t File::Rewind(bool throwOnError) {
    if (!IsValid()) return -1;
    int32_t result = -1;
    const uint32_t size = win::GetFileSize(m_handle, nullptr);
    uint32_t error = size == win::INVALID_FILE_SIZE ? win::GetLastError() : 0;
    if (error == 0) {
        if (win::LockFile(m_handle, 0, 0, size, 0)) {
            const uint32_t position = win::SetFilePointer(m_handle, 0, nullptr, win::FILE_BEGIN);
            if (position == win::INVALID_SET_FILE_POINTER) {
                error = win::GetLastError();
            } else {
                result = static_cast<int32_t>(position);
            }
            if (!win::UnlockFile(m_handle, 0, 0, size, 0) && error == 0) error = win::GetLastError();
        } else {
            error = win::GetLastError();
        }
    }
    if (error != 0 && throwOnError) RaiseSys(error, kLineRewind, m_name);
    return result;
}

// A closed object gives 0. A failed size read returns INVALID_FILE_SIZE and raises only when
// throwOnError is set and a last error exists.
uint32_t File::GetSize(bool throwOnError) {
    if (!IsValid()) return 0;
    const uint32_t size = win::GetFileSize(m_handle, nullptr);
    if (size == win::INVALID_FILE_SIZE && throwOnError && win::GetLastError() != 0) {
        RaiseSys(win::GetLastError(), kLineGetSize, m_name);
    }
    return size;
}
