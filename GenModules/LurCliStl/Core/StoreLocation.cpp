#include "StoreLocation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "CodePage.h"
#include "Crt.h"

namespace lurstore {

namespace {

// LURDB_DATA when it is set and not empty, else null.
const char* ChosenDirectory() {
    const char* dir = std::getenv("LURDB_DATA");
    return dir && *dir ? dir : nullptr;
}

}  // namespace

std::string DataDirectory() {
    if (const char* dir = ChosenDirectory()) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/lurdb";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/lurdb";
}

std::string StoreFilePath(const std::string& service) {
    return DataDirectory() + "/" + win::Cp1250ToUtf8(win::crt::UpperCp1250(service)) + ".lurdb";
}

bool StoreFileExists(const std::string& service) {
    struct stat info {};
    return ::stat(StoreFilePath(service).c_str(), &info) == 0;
}

std::string MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return prefix;
        if (slash == std::string::npos) return "";
    }
}

std::string DataDirectoryIdentity() {
    // A folder not made yet is named as it will be: the real path of the
    // nearest folder above it that exists, and the rest as written.
    std::filesystem::path folder = std::filesystem::absolute(DataDirectory()).lexically_normal();
    std::filesystem::path rest;
    for (;;) {
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            std::filesystem::path resolved = real;
            std::free(real);
            std::string text = (resolved / rest).lexically_normal().string();
            if (text.size() > 1 && text.back() == '/') text.pop_back();
            return text;
        }
        if (!folder.has_relative_path()) return DataDirectory();
        rest = folder.filename() / rest;
        folder = folder.parent_path();
    }
}

std::string StoreFileIdentity(const std::string& service) {
    struct statx info {};
    if (::statx(AT_FDCWD, StoreFilePath(service).c_str(), 0, STATX_INO | STATX_BTIME, &info) != 0) return "";
    std::string identity = std::to_string(info.stx_dev_major) + ":" + std::to_string(info.stx_dev_minor) + ":" +
                           std::to_string(info.stx_ino);
    // An inode number is given again to a file made after one removed: the
    // birth time tells them apart where the file system keeps it.
    if (info.stx_mask & STATX_BTIME)
        identity += ":" + std::to_string(info.stx_btime.tv_sec) + "." + std::to_string(info.stx_btime.tv_nsec);
    return identity;
}

std::string DescribeStoreFile(const std::string& service) {
    const std::string path = StoreFilePath(service);
    const std::string text = "the store file " + path +
                             (ChosenDirectory() ? " in the folder that LURDB_DATA names"
                                                : " (in the default folder, as LURDB_DATA is not set)");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return text + ", which does not exist";
        return text + ", which cannot be opened: " + std::strerror(error);
    }
    ::close(fd);
    return text;
}

bool MayWriteFile(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

bool Exists(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

std::string UserName(uid_t id) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(id, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return "user " + std::string(found->pw_name);
    return "user " + std::to_string(id);
}

bool MayReadFile(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0; }

// The cause when this user may not read the store's -wal or -shm (given
// when they exist): SQLite reads a store in WAL mode only through them. Such
// files belong to a program that has the store open or ended without closing
// it (killed, say), made while the store was its user's alone; they go when
// the last program that may write the store closes it, which first takes a
// log's changes into the store. "" when this user may read them.
std::string UnreadableLogCause(const std::string& path, const struct stat* wal, const struct stat* shm) {
    const bool walUnreadable = wal != nullptr && !MayReadFile(path + "-wal");
    const bool shmUnreadable = shm != nullptr && !MayReadFile(path + "-shm");
    if (!walUnreadable && !shmUnreadable) return "";
    const std::string maker = UserName(walUnreadable ? wal->st_uid : shm->st_uid);
    const std::string files = walUnreadable && shmUnreadable ? path + "-wal and " + path + "-shm"
                              : walUnreadable                ? path + "-wal"
                                                             : path + "-shm";
    const bool holdsChanges = walUnreadable && wal->st_size > 0;
    const std::string them = walUnreadable && shmUnreadable ? "them" : "it";
    return files + " of " + maker +
           ", which this user may not read, keep this user from reading the store: a program of " +
           "that user has the store open, or ended without closing it" +
           (holdsChanges ? " and left its committed changes in the -wal alone" : "") +
           ". Once no program has the store open, the next program that may write the store (one of " + maker +
           ", lurdbadm dump, say) " + (holdsChanges ? "takes the changes into the store and " : "") + "removes " +
           them + "; then read again" + (holdsChanges ? ". Never remove the -wal: its changes would be lost" : "");
}

// The services NoteServiceInUse noted.
std::set<std::string>& ServicesInUse() {
    static std::set<std::string> names;
    return names;
}

// The cause when a read of a store that this user may only read was refused
// while a -wal lies beside it: SQLite reads a log through its index (the
// -shm), which a program that opens the store rebuilds first when it does
// not describe the log (its last program ended without closing the store,
// or one that has just opened it is rebuilding it), and this user may not.
std::string UnindexedLogCause(const std::string& path, const struct stat& shm, bool hasShm) {
    struct stat store {};
    const std::string maker = UserName(hasShm ? shm.st_uid : Exists(path, store) ? store.st_uid : ::geteuid());
    return path + "-wal holds changes not yet in the store file, whose index in " + path +
           "-shm must be rebuilt first, which this user may not do: a program of " + maker +
           " that opens the store rebuilds it (lurdbadm dump, say; one that has just opened the store does it at "
           "once), then read again";
}

// StoreRefusalCause, or ReadRefusalCause when reading.
std::string RefusalCause(const std::string& path, bool reading) {
    struct stat file {};
    struct stat wal {};
    struct stat shm {};
    if (!Exists(path, file)) return "";
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return "this user may not read " + path;
    const bool hasWal = Exists(path + "-wal", wal);
    const bool hasShm = Exists(path + "-shm", shm);
    if ((!hasWal || !hasShm) && !MayWriteFile(FolderOf(path)))
        return "this user may not write the folder of " + path +
               ", where its -wal and -shm files must be made to read it; they exist while a program of a user who "
               "may write the folder has it open";
    if (const std::string cause = UnreadableLogCause(path, hasWal ? &wal : nullptr, hasShm ? &shm : nullptr);
        !cause.empty())
        return cause;
    if (!MayWriteFile(path))
        return reading && hasWal ? UnindexedLogCause(path, shm, hasShm) : "this user may only read " + path;
    if (hasWal && !MayWriteFile(path + "-wal") && wal.st_size > 0)
        return path + "-wal of " + UserName(wal.st_uid) +
               " holds changes not yet in the store file, and this user may not write it: never remove it, or the "
               "changes are lost. A program of its owner that may write the store takes them in when it is the last "
               "to close the store; or give the file to this user (chown, as root) while no program has the store "
               "open";
    std::vector<std::string> foreign;
    if (hasWal && !MayWriteFile(path + "-wal")) foreign.push_back(path + "-wal of " + UserName(wal.st_uid));
    if (hasShm && !MayWriteFile(path + "-shm")) foreign.push_back(path + "-shm of " + UserName(shm.st_uid));
    if (foreign.empty()) return "";
    const bool both = foreign.size() > 1;
    const std::string them = both ? "them" : "it";
    return (both ? foreign[0] + " and " + foreign[1] : foreign[0]) + " cannot be written by this user (a program of " +
           "another user made " + them + ", as one that may only read the store does): once no program has the " +
           "store open, the next program that may write it replaces " + them +
           ". End the other user's programs that use the store, then run this one again";
}

}  // namespace

std::string StoreRefusalCause(const std::string& path) { return RefusalCause(path, false); }

std::string ReadRefusalCause(const std::string& path) { return RefusalCause(path, true); }

void NoteServiceInUse(const std::string& service) { ServicesInUse().insert(win::crt::UpperCp1250(service)); }

std::string RefusalCauseOfServicesInUse() {
    std::string causes;
    for (const std::string& service : ServicesInUse()) {
        const std::string cause = StoreRefusalCause(StoreFilePath(service));
        if (!cause.empty()) causes += (causes.empty() ? "" : "; ") + cause;
    }
    return causes;
}

}  // namespace lurstore
