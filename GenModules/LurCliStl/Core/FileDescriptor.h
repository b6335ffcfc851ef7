// A descriptor that closes itself, for what a process holds while it has
// a file open: its locks, and the file itself.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace lurstore {

// A descriptor, closed when it goes (which drops its locks); -1 for none.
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

}  // namespace lurstore
