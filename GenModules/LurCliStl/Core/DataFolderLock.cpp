#include "DataFolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "StoreLocation.h"

namespace lurstore {

namespace {

constexpr const char* kLockFileName = ".lurdb.lock";
// The tokens' bytes lie far above the folder's lock byte, the creations'
// above the tokens'.
constexpr off_t kFirstTokenByte = off_t{1} << 40;
constexpr uint64_t kTokenBytes = uint64_t{1} << 40;
constexpr off_t kFirstCreationByte = kFirstTokenByte + static_cast<off_t>(kTokenBytes);
constexpr uint64_t kCreationBytes = uint64_t{1} << 40;

std::string LockFilePath(const std::string& folder) { return folder + "/" + kLockFileName; }

flock ByteRange(short type, off_t byte) {
    flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range;
}

// Why the lock file cannot be used (doing: "open", "lock"), with the folder's
// file system, since a file system without byte-range locks is the cause
// a user can act on.
FolderLockError Failure(const char* doing, const std::string& folder, int error) {
    const std::string type = FileSystemType(folder);
    std::string text = std::string("cannot ") + doing + " " + LockFilePath(folder) +
                       ", the lock file of the data folder: " + std::strerror(error);
    if (!type.empty()) text += " (the folder is on a file system of type " + type + ")";
    if (std::strcmp(doing, "lock") == 0)
        text += "; the data folder needs a file system with byte-range locks (on NFS, the server's lock service)";
    return FolderLockError(text);
}

// The lock file of the folder, opened for writing; made when it is missing,
// with the folder's read and write bits (only its owner's, as a rule), so
// that those who share the folder share its lock.
int OpenLockFile(const std::string& folder) {
    const std::string path = LockFilePath(folder);
    struct stat info {};
    const mode_t mode = stat(folder.c_str(), &info) == 0 ? info.st_mode & 0666 : 0600;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, mode);  // the umask's leave aside
        return fd;
    }
    if (errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw Failure("open", folder, errno);
    return fd;
}

// Waits for an exclusive lock of a byte of the data folder's lock file;
// waiting, when given, is called first if another holds it.
int LockByte(off_t byte, const std::function<void()>& waiting = {}) {
    const std::string folder = DataDirectory();
    const int fd = OpenLockFile(folder);
    flock range = ByteRange(F_WRLCK, byte);
    if (waiting) {
        if (fcntl(fd, F_OFD_SETLK, &range) == 0) return fd;
        if (errno == EAGAIN || errno == EACCES) waiting();
    }
    while (fcntl(fd, F_OFD_SETLKW, &range) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        close(fd);
        throw Failure("lock", folder, error);
    }
    return fd;
}

}  // namespace

FolderLock FolderLock::Take() { return FolderLock(LockByte(0)); }

FolderLock FolderLock::TakeForArchives() { return FolderLock(LockByte(1)); }

CreationLock CreationLock::Take(const std::string& service, const std::function<void()>& waiting) {
    const std::string folder = DataDirectory();
    if (const std::string failed = MakeFolders(folder); !failed.empty())
        throw FolderLockError("cannot create the folder " + failed + ": " + std::strerror(errno));
    // The store file's name, upper-cased as the store's, picks the byte (FNV-1a).
    uint64_t hash = 14695981039346656037u;
    for (const unsigned char c : StoreFilePath(service)) hash = (hash ^ c) * 1099511628211u;
    return CreationLock(LockByte(kFirstCreationByte + static_cast<off_t>(hash % kCreationBytes), waiting));
}

LiveToken LiveToken::Take() {
    const std::string folder = DataDirectory();
    const int fd = OpenLockFile(folder);
    std::random_device random;
    // A token another live program holds is not ours: another one.
    for (int attempt = 0;; ++attempt) {
        const uint64_t token = (uint64_t{random()} << 32 | random()) % kTokenBytes;
        flock range = ByteRange(F_WRLCK, kFirstTokenByte + static_cast<off_t>(token));
        if (fcntl(fd, F_OFD_SETLK, &range) == 0) {
            char text[17];
            std::snprintf(text, sizeof text, "%016" PRIx64, token);
            return LiveToken(fd, text);
        }
        if ((errno != EAGAIN && errno != EACCES) || attempt == 100) {
            const int error = errno;
            close(fd);
            throw Failure("lock", folder, error);
        }
    }
}

bool TokenHolderLives(const std::string& folder, const std::string& token) {
    char* end = nullptr;
    const uint64_t number = std::strtoull(token.c_str(), &end, 16);
    if (token.empty() || *end != '\0' || number >= kTokenBytes) return false;  // no token this system gives
    const std::string path = LockFilePath(folder);
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT;  // no lock file: nobody holds a token there
    flock range = ByteRange(F_WRLCK, kFirstTokenByte + static_cast<off_t>(number));
    const bool asked = fcntl(fd, F_OFD_GETLK, &range) == 0;
    close(fd);
    return !asked || range.l_type != F_UNLCK;
}

std::string FileSystemType(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return "";
    const std::string real = resolved;
    std::free(resolved);
    // The mount whose point is the longest one above the path; its fields
    // are separated by spaces, which the table writes inside names as \040.
    std::ifstream mounts("/proc/self/mounts");
    std::string best;
    std::string type;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string device;
        std::string point;
        std::string fsType;
        if (!(fields >> device >> point >> fsType)) continue;
        std::string unescaped;
        for (size_t i = 0; i < point.size(); ++i) {
            if (point[i] == '\\' && i + 3 < point.size()) {
                unescaped += static_cast<char>(std::strtol(point.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                unescaped += point[i];
            }
        }
        const bool above = unescaped == "/" || real == unescaped ||
                           (real.compare(0, unescaped.size(), unescaped) == 0 && real[unescaped.size()] == '/');
        if (above && unescaped.size() >= best.size()) {
            best = unescaped;
            type = fsType;
        }
    }
    return type;
}

}  // namespace lurstore
