// A descriptor that closes itself, and the lock of a folder (flock of the
// directory) that a short piece of work among several processes holds.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "Sqlite.h"
#include "lurdbcli.h"

namespace lurdbcli {

// A descriptor, closed when it goes (which drops its flock).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The folder locked for as long as the descriptor lives; waits for another
// holder. kNoStore when the folder cannot be opened or locked. The folder,
// not a file in it: closing a descriptor of a store file would drop every
// lock SQLite holds on that file in this process.
inline FileDescriptor LockFolder(const std::string& folder) {
    FileDescriptor lock(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.Get() < 0) throw StoreError{kNoStore, "cannot open " + folder + ": " + std::strerror(errno)};
    while (flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw StoreError{kNoStore, "cannot lock " + folder + ": " + std::strerror(errno)};
    }
    return lock;
}

}  // namespace lurdbcli
