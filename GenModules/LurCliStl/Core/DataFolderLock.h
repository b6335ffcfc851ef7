// The data folder's lock file, <folder>/.lurdb.lock, and what programs hold
// in it with open-file-description locks, which the system releases when a
// program ends, however it ends:
// - byte 1, exclusive: the lock of the folder's archives, held by an
//   archive while it clears the parts of killed archives and starts its own;
// - byte 0, exclusive: the folder's lock, held by every creation of a store
//   from its claim of the file to its end, and by DROP DATABASE while it
//   checks and removes the store it marked, so that a store a live creation
//   is making (which holds nothing yet) is never taken for a killed one's,
//   and a drop never removes a store made meanwhile;
// - one byte per program that marks something as its own (a DROP DATABASE
//   under way marks the service's key), named by a random token the mark
//   records, so that another program can tell whether the mark's writer
//   still lives without trusting a process id;
// - one byte per service name, above the tokens', exclusive: held by a
//   creation of the service from before it writes the key to the end of
//   its store's creation or of its undo, so that a key a live creator wrote
//   is its own: another creator of the name waits for it, and takes over
//   only the key of a creator that is gone.
// A file opened for writing, not the folder itself: byte-range locks need
// that, and NFS emulates even flock with them, so a directory's lock fails
// there.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "FileDescriptor.h"

namespace lurstore {

// A lock that cannot be taken: the text (UTF-8) names the lock file, the
// system's reason and the folder's file system.
struct FolderLockError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The folder's lock (byte 0), held while the object lives.
class FolderLock {
public:
    // Waits for the lock of the data folder (lurstore::DataDirectory, which
    // must exist), making the lock file when it is missing.
    static FolderLock Take();
    // The same for the archives kept under the data folder (byte 1 of its
    // lock file), so that no file of their own lies among the archives.
    static FolderLock TakeForArchives();

    // The descriptor that holds the lock, for the caller to keep past this
    // object: the lock lasts until it is closed.
    int Release() { return m_fd.Release(); }

private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    FileDescriptor m_fd;
};

// The lock of a service's creation, held while the object lives.
class CreationLock {
public:
    // Makes the data folder when it is missing, then waits for the lock of
    // the service's name; waiting is called once before the wait when
    // another program holds it.
    static CreationLock Take(const std::string& service, const std::function<void()>& waiting = {});

private:
    explicit CreationLock(int fd) : m_fd(fd) {}
    FileDescriptor m_fd;
};

// A token of this program in the data folder: a byte of the lock file it
// holds while the object lives.
class LiveToken {
public:
    static LiveToken Take();

    // The token as a mark records it (16 hexadecimal digits).
    const std::string& Text() const { return m_text; }

private:
    LiveToken(int fd, std::string text) : m_fd(fd), m_text(std::move(text)) {}
    FileDescriptor m_fd;
    std::string m_text;
};

// Whether a live program holds the token in the data folder (its path as
// the mark records it); true when that cannot be told, so that a mark of a
// program that may live is never taken over.
bool TokenHolderLives(const std::string& folder, const std::string& token);

// The type of the file system that holds path, as the system's mount table
// names it ("ext4", "nfs4"); "" when it cannot be told.
std::string FileSystemType(const std::string& path);

}  // namespace lurstore
