#include "StoreLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

}  // namespace lurstore
