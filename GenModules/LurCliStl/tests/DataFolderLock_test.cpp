// The data folder's lock and a program's live token stay held while their
// objects live, whatever else the process does with the lock file: another
// part of the process may open and close a descriptor of that file (a
// classic record lock would be gone with that close).
#include "DataFolderLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "ScratchDir.h"

namespace {

// What a check run in a child process of its own says (as another program
// would see the lock file); false when it cannot be told.
bool InAnotherProcess(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(check() ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether another program finds the folder's lock (byte 0 of the lock file)
// held: its own try to take it is refused.
bool FolderLockHeld(const std::string& lockFile) {
    return InAnotherProcess([&] {
        const int fd = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        flock range{};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 1;
        return fd >= 0 && fcntl(fd, F_OFD_SETLK, &range) != 0 && (errno == EAGAIN || errno == EACCES);
    });
}

// Another part of the process opens the lock file and closes it again.
void OpenAndCloseAnotherDescriptor(const std::string& lockFile) {
    const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(close(fd), 0);
}

TEST(DataFolderLock, TheFolderLockOutlivesAnotherDescriptorOfItsFile) {
    lurtest::ScratchDir dir;
    const std::string lockFile = dir.Path() + "/data/.lurdb.lock";
    std::optional<lurstore::FolderLock> lock(lurstore::FolderLock::Take());
    OpenAndCloseAnotherDescriptor(lockFile);
    EXPECT_TRUE(FolderLockHeld(lockFile));
    lock.reset();
    EXPECT_FALSE(FolderLockHeld(lockFile));  // the check sees a free lock as free
}

TEST(DataFolderLock, ALiveTokenOutlivesAnotherDescriptorOfItsFile) {
    lurtest::ScratchDir dir;
    const std::string folder = dir.Path() + "/data";
    std::optional<lurstore::LiveToken> token(lurstore::LiveToken::Take());
    const std::string text = token->Text();
    OpenAndCloseAnotherDescriptor(folder + "/.lurdb.lock");
    EXPECT_TRUE(InAnotherProcess([&] { return lurstore::TokenHolderLives(folder, text); }));
    token.reset();
    EXPECT_FALSE(InAnotherProcess([&] { return lurstore::TokenHolderLives(folder, text); }));
}

}  // namespace
