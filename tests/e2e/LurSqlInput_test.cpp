// What lursql reads its scripts and imports from, end to end on the shop
// fixture: a NUL byte refuses the whole file (never a value cut short and run
// on), and a script or import that is a pipe, a FIFO, /dev/stdin or a device
// is read to its end like a file, or refused with a reason that is true.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HeldChild.h"
#include "LurSqlFixture.h"
#include "ShopService.h"

namespace {

const std::string kCustomers = "CU_ID,CU_NAME,CU_CITY\n2,b,Pecs\n1,A,Szeged\n3,c,Budapest\n4,d,Gyor\n";
// Deletes customer b if the value is cut at its NUL byte.
const std::string kNulPrefix = "DELETE FROM Customer WHERE CU_NAME = 'b";
const std::string kNulDelete = kNulPrefix + std::string(1, '\0') + "-not-this-one';\nCOMMIT;\n";

class LurSqlInputTest : public lurtest::LurSqlFixture {
protected:
    LurSqlInputTest() : LurSqlFixture(lurtest::FixtureText("shop.schema")) {
        Write("Customer.csv", lurtest::FixtureText("shop/Customer.csv"));
        EXPECT_EQ(Run("lurdbadm", {"load", "GARAGE", "Shop", "Customer", "Customer.csv"}).status, 0);
    }

    // bash -c script in the working directory, with lursql's path as $1
    // and standard input from the given file.
    lurtest::ProgramRun Bash(const std::string& script, const std::string& input = "/dev/null") const {
        lurtest::ProgramCall call{"/bin/bash",
                                  {"-c", script, "bash", lurtest::BinDir() + "/lursql"},
                                  service.Dir() + "/stdout.txt",
                                  service.Dir() + "/stderr.txt"};
        call.workDir = Work();
        call.inputFile = input;
        return lurtest::RunProgram(call);
    }

    // lursql on the test service as its owner, with these environment
    // variables set.
    lurtest::ProgramRun LurSqlIn(const std::vector<std::string>& args,
                                 std::vector<std::pair<std::string, std::string>> environment) const {
        lurtest::ProgramCall call = LurSqlCall(args);
        call.environment = std::move(environment);
        return lurtest::RunProgram(call);
    }
    // The call of lursql on the test service as its owner, in the working
    // directory.
    lurtest::ProgramCall LurSqlCall(const std::vector<std::string>& args) const {
        lurtest::ProgramCall call{lurtest::BinDir() + "/lursql",
                                  {"-u", "owner", "-p", "key"},
                                  service.Dir() + "/stdout.txt",
                                  service.Dir() + "/stderr.txt"};
        call.args.insert(call.args.end(), args.begin(), args.end());
        call.workDir = Work();
        return call;
    }

    // A child that waits for a reader of the FIFO, writes the text and ends it.
    static pid_t StartFifoWriter(const std::string& fifo, const std::string& text) {
        const pid_t writer = fork();
        if (writer == 0) {
            const int fd = open(fifo.c_str(), O_WRONLY);
            _exit(fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && close(fd) == 0
                      ? 0
                      : 1);
        }
        return writer;
    }
    // Whether the writer wrote all; one that no reader let in is let go first.
    static bool FinishFifoWriter(const std::string& fifo, pid_t writer) {
        const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        int status = 0;
        const bool ended = waitpid(writer, &status, 0) == writer;
        if (release >= 0) close(release);
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(LurSqlInputTest, ANulByteRefusesTheWholeFile) {
    ASSERT_EQ(Dump("Shop", "Customer"), kCustomers);
    Write("nul.sql", kNulDelete);
    Write("callsnul.sql", "@ 'nul.sql';\nCOMMIT;\n");
    Write("nul.csv", std::string("950,\"a\0b\",city\n", 15));
    const std::string at = "byte " + std::to_string(kNulPrefix.size());
    const struct {
        std::vector<std::string> args;
        bool onInput;  // nul.sql on standard input
        int status;
        std::string says;
    } cases[] = {
        {{"GARAGE", "nul.sql"}, false, 3, " (nul.sql holds a NUL byte at " + at + ")\n"},
        {{"--encoding", "cp1250", "GARAGE", "nul.sql"}, false, 3, " (nul.sql holds a NUL byte at " + at + ")\n"},
        {{"GARAGE"}, true, 3, "lursql: standard input holds a NUL byte at " + at + "\n"},
        // The "@" fails; nothing of the file runs.
        {{"GARAGE", "callsnul.sql"}, false, 1, "column 11.: nul.sql holds a NUL byte at " + at + ")\n"},
        {{"--import", "Shop.Customer", "GARAGE", "nul.csv"}, false, 3, " (nul.csv holds a NUL byte at byte 6)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const lurtest::ProgramRun run = LurSql(c.args, c.onInput ? &kNulDelete : nullptr);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Dump("Shop", "Customer"), kCustomers);
    }
}

TEST_F(LurSqlInputTest, ScriptsAndImportsFromPipesAreReadToTheirEnd) {
    Write("fromstdin.sql", "PRINT 'before';\n@ '/dev/stdin';\nPRINT 'after';\n");
    const struct {
        std::string script;
        std::string out;
    } cases[] = {
        // Process substitution: a pipe by name (/dev/fd/N).
        {"\"$1\" -u owner -p key GARAGE <(printf \"PRINT 'piped';\\n\")", "piped\n"},
        {"\"$1\" -u owner -p key --import Shop.Customer GARAGE <(printf '950,e,Eger\\n')", "1 record imported.\n"},
        // "@" of standard input, itself a pipe.
        {"printf \"PRINT 'inner';\\n\" | \"$1\" -u owner -p key GARAGE fromstdin.sql", "before\ninner\nafter\n"},
        {"printf \"PRINT 'all';\\n\" | \"$1\" -u owner -p key GARAGE /dev/stdin", "all\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const lurtest::ProgramRun run = Bash(c.script);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_NE(Dump("Shop", "Customer").find("950,e,Eger\n"), std::string::npos);
}

TEST_F(LurSqlInputTest, AScriptFromAFifoRuns) {
    const std::string fifo = Work() + "/script.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = StartFifoWriter(fifo, "PRINT 'from the fifo';\n");
    ASSERT_GE(writer, 0);
    const lurtest::ProgramRun run = LurSql({"GARAGE", "script.fifo"});
    EXPECT_TRUE(FinishFifoWriter(fifo, writer));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "from the fifo\n");
}

// A script or an import file is read under a lock of its bytes: while
// another process holds them locked for writing, nothing of it is read (a
// file half written would run), and the message says why. Once the lock is
// gone, the same files run.
TEST_F(LurSqlInputTest, AFileAnotherProcessHoldsLockedIsNotRead) {
    Write("locked.sql", "DELETE FROM Customer WHERE CU_ID = 1;\nCOMMIT;\n");
    Write("callslocked.sql", "@ 'locked.sql';\nPRINT 'after';\n");
    Write("locked.csv", "950,e,Eger\n");
    const auto lockForWriting = [](const std::string& path) {
        const int fd = open(path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1 << 20;  // the bytes it writes
        return fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
    };
    lurtest::HeldChild writer;
    ASSERT_TRUE(
        writer.Start([&] { return lockForWriting(Work() + "/locked.sql") && lockForWriting(Work() + "/locked.csv"); }));
    const std::string locked = " cannot be read: Part of the file is locked by another process.)\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"GARAGE", "locked.sql"}, 3, "lursql: error 10011: "},
        {{"GARAGE", "locked.sql"}, 3, "(locked.sql" + locked},
        {{"GARAGE", "callslocked.sql"}, 1, "@SQLFILE:ERROR:10011\n"},
        {{"GARAGE", "callslocked.sql"}, 1, ".: File read error! locked.sql" + locked},
        {{"--import", "Shop.Customer", "GARAGE", "locked.csv"}, 3, "(locked.csv" + locked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const lurtest::ProgramRun run = LurSqlIn(c.args, {{"LC_ALL", "en_US.UTF-8"}});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Dump("Shop", "Customer"), kCustomers);
    }

    writer.Stop();
    EXPECT_EQ(LurSql({"GARAGE", "callslocked.sql"}).out, "1 record deleted.\nTransaction commited.\nafter\n");
    EXPECT_EQ(LurSql({"--import", "Shop.Customer", "GARAGE", "locked.csv"}).out, "1 record imported.\n");
    EXPECT_EQ(Dump("Shop", "Customer"), "CU_ID,CU_NAME,CU_CITY\n2,b,Pecs\n3,c,Budapest\n4,d,Gyor\n950,e,Eger\n");
}

// While the session holds a transaction, other writers of the service wait
// for it: a FIFO that nobody writes to is waited for no longer than they
// wait for the store (the busy timeout), the "@" fails saying so, and the
// script and the other writers go on. A FIFO with a writer is read as ever.
TEST_F(LurSqlInputTest, AFifoWithoutAWriterHoldsTheStoreNoLongerThanTheBusyTimeout) {
    for (const char* name : {"nowriter.fifo", "fed.fifo"}) ASSERT_EQ(mkfifo((Work() + "/" + name).c_str(), 0600), 0);
    Write("held.sql", "INSERT INTO Customer VALUES (950, 'e', 'Eger');\n@ 'nowriter.fifo';\nCOMMIT;\n");
    const lurtest::ProgramRun held = LurSqlIn({"GARAGE", "held.sql"}, {{"LURDB_BUSY_TIMEOUT_MS", "200"}});
    EXPECT_EQ(held.status, 1) << held.err;
    EXPECT_NE(held.err.find("File read error! nowriter.fifo cannot be read: nothing came from it for 200 ms while "
                            "the session holds a transaction (no longer than other writers wait for the store: the "
                            "busy timeout, LURDB_BUSY_TIMEOUT_MS)"),
              std::string::npos)
        << held.err;
    EXPECT_EQ(held.out, "1 record inserted.\nTransaction commited.\n");

    // Another writer, then a FIFO fed inside a transaction.
    const lurtest::ProgramRun other = Script("INSERT INTO Customer VALUES (951, 'f', 'Sopron');\nCOMMIT;\n");
    EXPECT_EQ(other.status, 0) << other.err;
    Write("fed.sql", "INSERT INTO Customer VALUES (952, 'g', 'Zalaegerszeg');\n@ 'fed.fifo';\nCOMMIT;\n");
    const pid_t writer = StartFifoWriter(Work() + "/fed.fifo", "PRINT 'from the fifo';\n");
    ASSERT_GE(writer, 0);
    const lurtest::ProgramRun fed = LurSql({"GARAGE", "fed.sql"});
    EXPECT_TRUE(FinishFifoWriter(Work() + "/fed.fifo", writer));
    EXPECT_EQ(fed.status, 0) << fed.err;
    EXPECT_EQ(fed.out, "1 record inserted.\nfrom the fifo\nTransaction commited.\n");
    const std::string customers = Dump("Shop", "Customer");
    for (const char* row : {"950,e,Eger\n", "951,f,Sopron\n", "952,g,Zalaegerszeg\n"})
        EXPECT_NE(customers.find(row), std::string::npos) << row << customers;
}

// The wait for a stream inside a transaction is bounded for each wait, not
// for the whole read: a FIFO whose writer pauses between its pieces, each
// pause well under the limit, is read whole however long the pauses last
// together. The test paces the writer: a piece goes only once lursql has
// taken the one before (the FIFO is empty again, so lursql is waiting) and
// the pause has passed, and the pieces go on until the pauses together
// have outlasted the limit.
TEST_F(LurSqlInputTest, AFifoIsWaitedForPerPauseNotForTheWholeRead) {
    using Clock = std::chrono::steady_clock;
    // Each pause is a small part of the limit, so that only a stall of
    // most of the limit could end a wait early.
    constexpr auto kLimit = std::chrono::milliseconds(12000);
    constexpr auto kPause = kLimit / 12;
    const std::string fifo = Work() + "/paced.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Write("paced.sql", "INSERT INTO Customer VALUES (950, 'e', 'Eger');\n@ 'paced.fifo';\nCOMMIT;\n");

    // The writer: for each 'p' from the test, the next piece into the FIFO
    // and, once lursql has taken it, 'r' back; anything else ends the FIFO.
    // (A socket, so that neither side is killed by writing to the other
    // after it has gone.)
    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
    const int toWriter = channel[0];
    const pid_t writer = fork();
    if (writer == 0) {
        close(toWriter);
        const int fd = open(fifo.c_str(), O_WRONLY);  // waits for lursql
        char command = 0;
        for (int piece = 1; fd >= 0 && read(channel[1], &command, 1) == 1 && command == 'p'; ++piece) {
            const std::string text = "PRINT 'piece " + std::to_string(piece) + "';\n";
            if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(1);
            for (int waiting = 1; waiting != 0;) {
                if (ioctl(fd, FIONREAD, &waiting) != 0) _exit(1);
                if (waiting != 0) usleep(1000);
            }
            if (send(channel[1], "r", 1, MSG_NOSIGNAL) != 1) _exit(1);
        }
        _exit(fd >= 0 && close(fd) == 0 ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    close(channel[1]);
    lurtest::ProgramCall call = LurSqlCall({"GARAGE", "paced.sql"});
    call.environment = {{"LURDB_BUSY_TIMEOUT_MS", std::to_string(kLimit.count())}};
    const pid_t lursql = lurtest::StartProgram(call);
    // Readable once lursql has ended.
    const int lursqlEnded = lursql > 0 ? static_cast<int>(syscall(SYS_pidfd_open, lursql, 0)) : -1;

    // Pieces until the pauses together have outlasted the limit; the answer
    // to each comes unless lursql ended first (or the writer died).
    int pieces = 0;
    bool paced = lursqlEnded >= 0;
    for (Clock::time_point firstTaken{}; paced;) {
        pollfd answer[2] = {{toWriter, POLLIN, 0}, {lursqlEnded, POLLIN, 0}};
        char taken = 0;
        paced = send(toWriter, "p", 1, MSG_NOSIGNAL) == 1 && poll(answer, 2, -1) > 0 &&
                (answer[0].revents & POLLIN) != 0 && read(toWriter, &taken, 1) == 1;
        if (!paced) break;
        const Clock::time_point now = Clock::now();
        if (++pieces == 1) firstTaken = now;
        if (now - firstTaken > kLimit) break;
        std::this_thread::sleep_until(now + kPause);  // the pause itself: lursql is waiting meanwhile
    }
    // Done, the FIFO ends; a writer that can no longer finish (lursql is
    // gone) is ended.
    if (!paced) kill(writer, SIGKILL);
    (void)!send(toWriter, "e", 1, MSG_NOSIGNAL);
    close(toWriter);
    if (lursqlEnded >= 0) close(lursqlEnded);
    const lurtest::ProgramRun run = lurtest::Finish(call, lursql);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(!paced || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

    EXPECT_TRUE(paced) << "after " << pieces << " pieces: " << run.err;
    std::string printed;
    for (int piece = 1; piece <= pieces; ++piece) printed += "piece " + std::to_string(piece) + "\n";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 record inserted.\n" + printed + "Transaction commited.\n");
    EXPECT_EQ(run.err, "");
}

// A regular file on standard input is read whole, as when it is named, not
// cut at the bound of a pipe: its fault past 256 MiB is found.
TEST_F(LurSqlInputTest, ARegularFileOnStandardInputIsReadWhole) {
    const std::string big = service.Dir() + "/big.sql";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string lines(size_t(1) << 20, '\n');
        for (int mebibyte = 0; mebibyte < 256; ++mebibyte) out << lines;
        out << "\xFF";
    }
    lurtest::ProgramCall call = LurSqlCall({"GARAGE"});
    call.inputFile = big;
    const lurtest::ProgramRun run = lurtest::RunProgram(call);
    std::filesystem::remove(big);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err,
              "lursql: standard input is not valid UTF-8 at byte 268435456; if it is code page 1250 text, give "
              "--encoding cp1250\n");
}

TEST_F(LurSqlInputTest, WhatCannotBeAScriptSaysWhy) {
    // A socket cannot be opened: the system's reason, not a permission's.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Work() + "/s.sock";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string says;
    } cases[] = {
        // A device without end stops at its first NUL byte, at once.
        {{"GARAGE", "/dev/zero"}, "/dev/null", "/dev/zero holds a NUL byte at byte 0"},
        {{"GARAGE"}, "/dev/zero", "lursql: standard input holds a NUL byte at byte 0\n"},
        {{"GARAGE", "/dev/null"}, "/dev/null", "/dev/null is empty"},
        {{"GARAGE", "s.sock"}, "/dev/null", "s.sock cannot be opened: No such device or address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " < " + c.input);
        lurtest::ProgramCall call = LurSqlCall(c.args);
        call.inputFile = c.input;
        call.environment = {{"LC_ALL", "en_US.UTF-8"}};  // the system's texts in English
        const lurtest::ProgramRun run = lurtest::RunProgram(call);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("denied"), std::string::npos) << run.err;
    }
    close(listener);
}

}  // namespace
