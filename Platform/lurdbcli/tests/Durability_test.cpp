// Two processes on one service: what one commits the other sees, a lock of
// one stops the other until its process is gone, a process killed in the
// middle of a transaction leaves nothing of it behind, and one that holds
// the store past the other's wait gets a status of its own, as does a
// store under a file-size limit or on a full disk; after a failed write or
// read inside a transaction, a handle answers what SQLite kept of the
// transaction.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "EnvScope.h"
#include "LockFile.h"
#include "Sqlite.h"
#include "Store.h"
#include "TestService.h"
#include "lurdbcli.h"

using namespace lurdbcli;

namespace {

constexpr int32_t kDbNo = 3;
constexpr int32_t kRec = 10000;
constexpr int32_t kRecordSize = 8;  // ID and V, after the 4 bytes not exchanged
constexpr int kWaitMs = 20000;      // bound on every wait for the other process

template <typename Fn>
Fn Get(const char* symbol) {
    return testsupport::FullLibrary().Get<Fn>(symbol);
}

struct Client {
    CreateDbHandlerFn createDbHandler = Get<CreateDbHandlerFn>("_CreateDbHandler$4");
    FreeDbHandlerFn freeDbHandler = Get<FreeDbHandlerFn>("_FreeDbHandler$4");
    InitUserExFn initUserEx = Get<InitUserExFn>("_InitUserEx$8");
    OpenDbExAFn openDbExA = Get<OpenDbExAFn>("_OpenDbExA$16");
    NewRecFn newRec = Get<NewRecFn>("_NewRec$20");
    GetCountFn getCount = Get<GetCountFn>("_GetCount$16");
    BeginTransactionFn beginTransaction = Get<BeginTransactionFn>("_BeginTransaction$16");
    EndTransactionFn endTransaction = Get<EndTransactionFn>("_EndTransaction$8");
    LockRecordFn lockRecord = Get<LockRecordFn>("_LockRecord$16");
    UnlockRecordFn unlockRecord = Get<UnlockRecordFn>("_UnlockRecord$16");
    WhoMadeLockFn whoMadeLock = Get<WhoMadeLockFn>("_WhoMadeLock$20");
    GetNextIdFn getNextId = Get<GetNextIdFn>("_GetNextId$12");
    ModRecFn modRec = Get<ModRecFn>("_ModRec$20");
    DefineKeyFn defineKey = Get<DefineKeyFn>("_DefineKey$16");

    // A logged-in handle with the tablespace open; -1 on failure.
    int32_t Login(const char* computer) const {
        std::array<char, connect_info::kSize> block{};
        const int32_t size = connect_info::kSize;
        std::memcpy(block.data() + connect_info::kBlockSize, &size, 4);
        std::strcpy(block.data() + connect_info::kService, "DURA");
        std::strcpy(block.data() + connect_info::kUser, "ADMIN");
        std::strcpy(block.data() + connect_info::kPassword, "SECRET");
        std::strcpy(block.data() + connect_info::kComputer, computer);
        int32_t handle = -1;
        if (createDbHandler(&handle) != 0 || initUserEx(handle, block.data()) != 0 ||
            openDbExA(handle, kDbNo, "T", 0) != 0)
            return -1;
        return handle;
    }
    int32_t Insert(int32_t handle, int32_t id) const {
        char record[kRecordSize] = {};
        std::memcpy(record, &id, sizeof id);
        return newRec(handle, kDbNo, kRec, kRecordSize, record);
    }
    int32_t Count(int32_t handle) const {
        int32_t count = -1;
        return getCount(handle, kDbNo, kRec, &count) == 0 ? count : -1;
    }
};

// One byte through a pipe: 1 for success. Receive waits at most kWaitMs and
// is true only for a 1.
bool Receive(int fd) {
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, kWaitMs) == 1 && read(fd, &byte, 1) == 1 && byte == 1;
}
void Send(int fd, bool success = true) {
    const char byte = success ? 1 : 0;
    (void)!write(fd, &byte, 1);
}

class DurabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.Path() + "/t.schema") << "tablespace T 3\ntable Rec\n  field ID l 4 u\n  field V l 4 n\n";
        ASSERT_EQ(testsupport::RunAdmin("create-service dura admin secret"), 0);
        ASSERT_EQ(testsupport::RunAdmin("create-tablespace dura " + dir.Path() + "/t.schema"), 0);
        ASSERT_EQ(pipe(toParent), 0);
        ASSERT_EQ(pipe(toChild), 0);
    }
    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    }

    // Runs body in a child process of its own (fresh handles); the child
    // reports with one byte whether body succeeded (Receive(toParent[0]) is
    // true only then) and, when it did, keeps what it holds until it is told
    // to end or this process is gone, however long the checks here take.
    template <typename Body>
    void StartChild(Body body) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(toChild[1]);  // this process's end is then the only one: its exit ends the wait
            const bool ok = body();
            Send(toParent[1], ok);
            char told = 0;
            if (ok) (void)!read(toChild[0], &told, 1);
            _exit(ok ? 0 : 1);
        }
    }

    testsupport::TempServiceDir dir;
    Client client;
    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    pid_t child = -1;
};

TEST_F(DurabilityTest, CommittedChangesAndLocksCrossProcesses) {
    StartChild([this] {
        const int32_t handle = client.Login("CHILDPC");
        int32_t value = 0;
        return handle > 0 && client.lockRecord(handle, kDbNo, kRec, 'w') == 0 &&
               client.beginTransaction(handle, "CHILD", 0, 0) == 0 && client.Insert(handle, 1) == 0 &&
               client.endTransaction(handle, 1) == 0 && client.getNextId(handle, "SHARED", &value) == 0 && value == 1;
    });
    ASSERT_TRUE(Receive(toParent[0]));

    const int32_t handle = client.Login("PARENTPC");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(client.Count(handle), 1);
    int32_t value = 0;
    EXPECT_EQ(client.getNextId(handle, "SHARED", &value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(client.lockRecord(handle, kDbNo, kRec, 'w'), kLockedOrDuplicate);
    char holder[kHolderTextSize] = {};
    ASSERT_EQ(client.whoMadeLock(handle, kDbNo, kRec, 'w', holder), 0);
    EXPECT_STREQ(holder, "ADMIN@CHILDPC");

    Send(toChild[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    child = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The holder's process is gone, and its lock with it.
    EXPECT_EQ(client.lockRecord(handle, kDbNo, kRec, 'w'), 0);
    client.freeDbHandler(handle);
}

TEST_F(DurabilityTest, AKilledProcessLeavesNothingOfItsOpenTransaction) {
    StartChild([this] {
        const int32_t handle = client.Login("CHILDPC");
        return handle > 0 && client.Insert(handle, 1) == 0 &&  // committed on its own
               client.beginTransaction(handle, "OPEN", 0, 0) == 0 && client.Insert(handle, 2) == 0 &&
               client.lockRecord(handle, kDbNo, kRec, 'w') == 0 && client.Insert(handle, 3) == 0;
    });
    ASSERT_TRUE(Receive(toParent[0]));

    const int32_t handle = client.Login("PARENTPC");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(client.Count(handle), 1);  // the open transaction is not visible
    // Its lock is, at once, although taken inside the transaction.
    EXPECT_EQ(client.lockRecord(handle, kDbNo, kRec, 'w'), kLockedOrDuplicate);

    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    child = -1;

    EXPECT_EQ(client.Count(handle), 1);
    EXPECT_EQ(client.lockRecord(handle, kDbNo, kRec, 'w'), 0);
    // Its write lock on the store went with it: the key 2 is free again.
    EXPECT_EQ(client.Insert(handle, 2), 0);
    EXPECT_EQ(client.Count(handle), 2);
    client.freeDbHandler(handle);

    // A fresh handle (a new connection) reads the same durable state.
    const int32_t again = client.Login("PARENTPC");
    EXPECT_EQ(client.Count(again), 2);
    client.freeDbHandler(again);
}

TEST_F(DurabilityTest, AStoreHeldPastTheBusyTimeoutAnswersItsOwnStatus) {
    StartChild([this] {
        const int32_t handle = client.Login("CHILDPC");
        return handle > 0 && client.beginTransaction(handle, "HOLD", 0, 0) == 0 && client.Insert(handle, 1) == 0;
    });
    ASSERT_TRUE(Receive(toParent[0]));

    std::optional<lurtest::EnvScope> shortWait(std::in_place, "LURDB_BUSY_TIMEOUT_MS", "200");
    const int32_t handle = client.Login("PARENTPC");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(client.Insert(handle, 2), kStoreBusy);
    EXPECT_NE(std::string(StatusText(kStoreBusy)).find("busy"), std::string::npos);
    // lurdbadm says the same, naming the service.
    std::ofstream(dir.Path() + "/rows.csv") << "ID,V\n3,3\n";
    std::string output;
    EXPECT_EQ(testsupport::RunAdmin("load dura T Rec " + dir.Path() + "/rows.csv", &output), 1);
    EXPECT_NE(output.find("the store of service DURA is busy"), std::string::npos) << output;
    shortWait.reset();

    // Once the holder is gone (its transaction with it), the same handle goes on.
    Send(toChild[1]);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    child = -1;
    EXPECT_EQ(client.Insert(handle, 2), 0);
    EXPECT_EQ(client.Count(handle), 1);
    client.freeDbHandler(handle);
}

TEST_F(DurabilityTest, AFailedCommitHoldsNoWriteLockAndLaterChangesCommitOnTheirOwn) {
    StartChild([this] {
        const int32_t handle = client.Login("CHILDPC");
        setenv("LURDBCLI_TEST_FAIL_COMMIT", "1", 1);
        const bool commitFailed = handle > 0 && client.beginTransaction(handle, "FAILS", 0, 0) == 0 &&
                                  client.Insert(handle, 1) == 0 && client.endTransaction(handle, 1) == kStoreError;
        unsetenv("LURDBCLI_TEST_FAIL_COMMIT");
        // The caller's abort finds nothing open; the next change commits on
        // its own. The process stays alive with its handle.
        return commitFailed && client.endTransaction(handle, 0) == 0 && client.Insert(handle, 3) == 0;
    });
    ASSERT_TRUE(Receive(toParent[0]));

    const int32_t handle = client.Login("PARENTPC");
    ASSERT_GT(handle, 0);
    // Neither the failed transaction's record nor a held write lock is left:
    // this process writes at once and sees the child's later record.
    EXPECT_EQ(client.Insert(handle, 2), 0);
    EXPECT_EQ(client.Count(handle), 2);
    EXPECT_EQ(client.Insert(handle, 1), 0);  // the failed transaction's key was never taken
    client.freeDbHandler(handle);
}

// Under a file-size limit that the store's file is past already (the limit
// was set after it grew), only a write the limit refuses is 10034: another
// I/O error keeps its own status.
TEST_F(DurabilityTest, UnderAFileSizeLimitOnlyAWriteTheLimitRefusesIsFileTooLarge) {
    // A holder keeps its committed change in the store's log (the last
    // connection to close would move it into the store).
    StartChild([this] {
        const int32_t handle = client.Login("CHILDPC");
        return handle > 0 && client.Insert(handle, 1) == 0;
    });
    ASSERT_TRUE(Receive(toParent[0]));
    const std::string path = Store::PathFor("DURA");
    struct stat store {};
    ASSERT_EQ(stat(path.c_str(), &store), 0);
    const auto limit = static_cast<rlim_t>(store.st_size / 2);
    // The status of the statement in a process of its own under the limit.
    auto statusUnderLimit = [&](const std::string& sql) {
        const pid_t worker = fork();
        if (worker == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit fileSize{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(255);
            try {
                Database db(path, false);
                db.Exec(sql);
            } catch (const StoreError& error) {
                std::fprintf(stderr, "%d: %s\n", error.status, error.detail.c_str());
                _exit(error.status - kFirstStatus);
            }
            _exit(0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(worker, &status, 0), worker);
        if (!WIFEXITED(status)) return -1;
        return WEXITSTATUS(status) == 0 ? kOk : kFirstStatus + WEXITSTATUS(status);
    };
    EXPECT_EQ(
        statusUnderLimit("INSERT INTO _lur_data VALUES (0, 0, 0, 0, zeroblob(" + std::to_string(store.st_size) + "))"),
        kStoreTooLarge);
    // A log cut short under its holder: a read of the change fails, as a
    // failing disk would fail it.
    ASSERT_EQ(truncate((path + "-wal").c_str(), 0), 0);
    EXPECT_EQ(statusUnderLimit("SELECT count(*) FROM \"T.REC\""), kStoreError);
}

// A transaction that outgrows the file-size limit before its commit: the
// store rolls it back by itself at a write in its middle. The handle keeps it
// for its caller until the caller ends it: meanwhile nothing commits on its
// own, and the commit keeps nothing and says why.
TEST_F(DurabilityTest, ATransactionTheStoreRolledBackStaysTheCallersUntilItIsEnded) {
    std::ofstream(dir.Path() + "/w.schema") << "tablespace W 4\ntable Row\n  field ID l 4 u\n  field TEXT c 1000 n\n";
    ASSERT_EQ(testsupport::RunAdmin("create-tablespace dura " + dir.Path() + "/w.schema"), 0);
    constexpr int32_t kWide = 4;
    constexpr int32_t kWideSize = 1004;
    // Far below what the page cache holds of an open transaction: its writes
    // meet the limit in the transaction's middle, not at its commit.
    constexpr rlim_t kLimit = 1024 * 1024;
    // What the handle answers after the failure, in a process of its own under the limit.
    auto answersUnderLimit = [&](bool commit) {
        int out[2];
        if (pipe(out) != 0) return std::string("no pipe");
        const pid_t worker = fork();
        if (worker == 0) {
            close(out[0]);
            signal(SIGXFSZ, SIG_IGN);
            const rlimit fileSize{kLimit, kLimit};
            std::string said = "no limit";
            const int32_t handle = client.Login("CHILDPC");
            if (setrlimit(RLIMIT_FSIZE, &fileSize) == 0 && handle > 0 && client.openDbExA(handle, kWide, "W", 0) == 0 &&
                client.beginTransaction(handle, "BIG", 0, 0) == 0) {
                std::array<char, kWideSize> row{};
                std::memset(row.data() + 4, 'x', kWideSize - 5);
                int32_t id = 0, failed = 0;
                while (failed == 0 && id < 100000) {
                    ++id;
                    std::memcpy(row.data(), &id, sizeof id);
                    failed = client.newRec(handle, kWide, kRec, kWideSize, row.data());
                }
                // One call after the other, each answer noted as it comes.
                int32_t value = 0, wideRows = -1;
                said = std::string("failed ") + (id > 1 ? "in the middle" : "at once") + ": " + std::to_string(failed);
                said += "; insert " + std::to_string(client.Insert(handle, 1));
                said += ", draw " + std::to_string(client.getNextId(handle, "N", &value));
                said += ", begin " + std::to_string(client.beginTransaction(handle, "NEXT", 0, 0));
                said += ", end " + std::to_string(client.endTransaction(handle, commit ? 1 : 0));
                said += "; rows " + std::to_string(client.Count(handle));
                said += " " + std::to_string(client.getCount(handle, kWide, kRec, &wideRows) == 0 ? wideRows : -1);
                said += "; then begin " + std::to_string(client.beginTransaction(handle, "NEXT", 0, 0));
                said += ", insert " + std::to_string(client.Insert(handle, 1));
                said += ", abort " + std::to_string(client.endTransaction(handle, 0));
            }
            (void)!write(out[1], said.data(), said.size());
            _exit(0);
        }
        close(out[1]);
        std::string said;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        waitpid(worker, nullptr, 0);
        return said;
    };
    const std::string refused = "failed in the middle: " + std::to_string(kStoreTooLarge) + "; insert " +
                                std::to_string(kRolledBackByStore) + ", draw " + std::to_string(kRolledBackByStore) +
                                ", begin " + std::to_string(kTransactionOpen);
    const std::string ended = "; rows 0 0; then begin 0, insert 0, abort 0";
    EXPECT_EQ(answersUnderLimit(true), refused + ", end " + std::to_string(kStoreTooLarge) + ended);
    EXPECT_EQ(answersUnderLimit(false), refused + ", end 0" + ended);
}

// A disk that fails every read of the service's store and its log while it
// is told to: the process's default file layer of SQLite (the library's
// too, which shares the process's SQLite) over the system's own, for as
// long as the object lives. Its state is static: a connection opened
// through it may outlive the object.
class FailingReads {
public:
    FailingReads() {
        s_base = sqlite3_vfs_find(nullptr);
        s_vfs = *s_base;
        s_vfs.zName = "lurtest-failing-reads";
        s_vfs.xOpen = &Open;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~FailingReads() {
        s_failing = false;
        sqlite3_vfs_unregister(&s_vfs);
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    void Fail(bool failing) { s_failing = failing; }

private:
    static bool IsStoreFile(std::string_view name) {
        return name.ends_with("/DURA.lurdb") || name.ends_with("/DURA.lurdb-wal");
    }
    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        const int rc = s_base->xOpen(s_base, name, file, flags, outFlags);
        if (rc != SQLITE_OK || file->pMethods == nullptr || name == nullptr || !IsStoreFile(name)) return rc;
        if (s_original == nullptr) {
            s_original = file->pMethods;
            s_methods = *s_original;
            s_methods.xRead = &Read;
        }
        if (file->pMethods == s_original) file->pMethods = &s_methods;
        return rc;
    }
    static int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        return s_failing ? SQLITE_IOERR_READ : s_original->xRead(file, buffer, amount, offset);
    }

    static inline sqlite3_vfs* s_base = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline const sqlite3_io_methods* s_original = nullptr;
    static inline sqlite3_io_methods s_methods{};
    static inline bool s_failing = false;
};

// A tablespace of records with a wide text and a floating field, which
// makes an update hand back the stored row.
constexpr int32_t kRows = 5;
constexpr int32_t kRowSize = 1012;  // ID, TEXT, RATE
void AddRowsTablespace(const std::string& dir) {
    std::ofstream(dir + "/r.schema") << "tablespace R 5\ntable Row\n  field ID l 4 u\n  field TEXT c 1000 n\n"
                                        "  field RATE F 8 n\n";
    ASSERT_EQ(testsupport::RunAdmin("create-tablespace dura " + dir + "/r.schema"), 0);
}
std::array<char, kRowSize> Row(int32_t id, size_t textLength) {
    std::array<char, kRowSize> row{};
    std::memcpy(row.data(), &id, sizeof id);
    std::memset(row.data() + 4, 'x', textLength);
    return row;
}

// A failure whose status does not say what became of the transaction: the
// handle asks the store. After a failed read SQLite has rolled the whole
// transaction back: the call answers 10035, so does every change until the
// caller ends the transaction, and nothing of it is kept. After a duplicate
// key SQLite undid the statement alone: the transaction goes on and keeps
// its other rows.
TEST_F(DurabilityTest, AfterAFailureTheHandleAsksTheStoreWhetherItsTransactionLives) {
    AddRowsTablespace(dir.Path());
    FailingReads disk;  // under every connection opened from now on
    const struct {
        const char* failure;
        std::function<int32_t(int32_t handle, int32_t firstId)> fail;
        int32_t answer;
        int32_t nextChange;
        int32_t commit;
        int32_t kept;  // of the transaction's three records
    } cases[] = {
        {"a read the disk refuses (of a table the connection has not read yet)",
         [&](int32_t handle, int32_t) {
             disk.Fail(true);
             std::array<char, kRowSize> row = Row(1, 0);
             const int32_t status = client.newRec(handle, kRows, kRec, kRowSize, row.data());
             disk.Fail(false);
             return status;
         },
         kRolledBackByStore, kRolledBackByStore, kRolledBackByStore, 0},
        {"a duplicate key", [&](int32_t handle, int32_t firstId) { return client.Insert(handle, firstId); },
         kLockedOrDuplicate, kOk, kOk, 3},
    };
    int32_t firstId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        firstId += 10;
        const int32_t handle = client.Login("PARENTPC");  // a connection of its own, that has read no record yet
        ASSERT_GT(handle, 0);
        ASSERT_EQ(client.openDbExA(handle, kRows, "R", 0), kOk);
        const int32_t before = client.Count(handle);
        ASSERT_EQ(client.beginTransaction(handle, "FAILS", 0, 0), kOk);
        ASSERT_EQ(client.Insert(handle, firstId), kOk);
        ASSERT_EQ(client.Insert(handle, firstId + 1), kOk);
        EXPECT_EQ(c.fail(handle, firstId), c.answer);
        EXPECT_EQ(client.Insert(handle, firstId + 2), c.nextChange);
        EXPECT_EQ(client.endTransaction(handle, 1), c.commit);
        EXPECT_EQ(client.Count(handle), before + c.kept);
        client.freeDbHandler(handle);
    }
}

// A write that SQLite undoes alone when the store has no room left (an
// update that hands back the stored row) answers 10025, which says that the
// whole transaction is gone: the library rolls back what SQLite kept of it,
// so that the store's write lock is free at once and nothing of the
// transaction is kept.
TEST_F(DurabilityTest, AFullStoreEndsTheWholeTransactionWhereSQLiteUndidOneStatement) {
    AddRowsTablespace(dir.Path());
    std::optional<lurtest::EnvScope> noRoom(std::in_place, "LURDB_TEST_MAX_PAGE_COUNT", "1");
    const int32_t handle = client.Login("PARENTPC");  // its store may not grow past its size now
    noRoom.reset();
    ASSERT_GT(handle, 0);
    ASSERT_EQ(client.openDbExA(handle, kRows, "R", 0), kOk);
    ASSERT_EQ(client.defineKey(handle, kRows, kRec, 0), kOk);  // ID
    ASSERT_EQ(client.beginTransaction(handle, "GROWS", 0, 0), kOk);
    ASSERT_EQ(client.Insert(handle, 1), kOk);
    // Short rows fit in the pages there are; widened one by one (each still
    // within its page), they do not.
    constexpr int32_t kCount = 40;
    for (int32_t id = 1; id <= kCount; ++id) {
        std::array<char, kRowSize> row = Row(id, 0);
        ASSERT_EQ(client.newRec(handle, kRows, kRec, kRowSize, row.data()), kOk) << id;
    }
    int32_t widened = 0;
    int32_t failed = kOk;
    while (failed == kOk && widened < kCount) {
        std::array<char, kRowSize> row = Row(widened + 1, 400);
        failed = client.modRec(handle, kRows, kRec, kRowSize, row.data());
        widened += failed == kOk ? 1 : 0;
    }
    EXPECT_EQ(failed, kStoreFull);
    EXPECT_GT(widened, 0);

    // Another handle writes without waiting for the failed transaction.
    std::optional<lurtest::EnvScope> shortWait(std::in_place, "LURDB_BUSY_TIMEOUT_MS", "200");
    const int32_t other = client.Login("OTHERPC");
    shortWait.reset();
    ASSERT_GT(other, 0);
    EXPECT_EQ(client.Insert(other, 2), kOk);
    EXPECT_EQ(client.endTransaction(handle, 1), kStoreFull);
    EXPECT_EQ(client.Count(other), 1);  // the other handle's record alone
    int32_t rows = -1;
    ASSERT_EQ(client.openDbExA(other, kRows, "R", 0), kOk);
    EXPECT_EQ(client.getCount(other, kRows, kRec, &rows), kOk);
    EXPECT_EQ(rows, 0);
    // The handle's changes commit on their own again.
    EXPECT_EQ(client.Insert(handle, 1), kOk);
    EXPECT_EQ(client.Count(other), 2);
    client.freeDbHandler(other);
    client.freeDbHandler(handle);
}

// The companion file's rows, read as another tool would.
std::vector<std::string> LockFileRows(const std::string& sql) {
    Database locks(Store::PathFor("DURA") + ".locks", false);
    Statement query(locks.Raw(), sql);
    std::vector<std::string> rows;
    while (query.Step()) {
        rows.push_back(query.ColumnText(0));
    }
    return rows;
}

TEST_F(DurabilityTest, AKilledHoldersLocksAndLoginGoEvenWhenItsProcessIdLivesOn) {
    StartChild([this] {
        const int32_t handle = client.Login("CHILDPC");
        return handle > 0 && client.lockRecord(handle, kDbNo, kRec, 'w') == 0;
    });
    ASSERT_TRUE(Receive(toParent[0]));
    EXPECT_TRUE(LockFile("DURA").OtherProcessesLoggedIn());

    // As when the id is reused at once: the dead holder's rows name a
    // process that lives (this one).
    {
        Database locks(Store::PathFor("DURA") + ".locks", false);
        const std::string pid = std::to_string(getpid());
        locks.Exec("UPDATE _lur_record_locks SET pid = " + pid);
        locks.Exec("UPDATE _lur_logins SET pid = " + pid);
    }
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    child = -1;

    EXPECT_FALSE(LockFile("DURA").OtherProcessesLoggedIn());
    const int32_t handle = client.Login("PARENTPC");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(client.lockRecord(handle, kDbNo, kRec, 'w'), 0);
    EXPECT_EQ(LockFileRows("SELECT holder FROM _lur_record_locks"), std::vector<std::string>{"ADMIN@PARENTPC"});
    client.freeDbHandler(handle);
    EXPECT_TRUE(LockFileRows("SELECT user FROM _lur_logins").empty());
}

TEST_F(DurabilityTest, ANewProcessTakesOnlyADeadSlotAndNoneOfItsLocks) {
    StartChild([this] {
        const int32_t handle = client.Login("FIRSTPC");
        return handle > 0 && client.lockRecord(handle, kDbNo, kRec, 'w') == 0;
    });
    ASSERT_TRUE(Receive(toParent[0]));
    const std::vector<std::string> deadSlot = LockFileRows("SELECT slot FROM _lur_logins");
    ASSERT_EQ(deadSlot.size(), 1u);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    child = -1;

    // The next process gets the same handle number on the dead slot, and
    // still owns nothing of what the dead one held.
    StartChild([this] {
        const int32_t handle = client.Login("SECONDPC");
        return handle > 0 && client.unlockRecord(handle, kDbNo, kRec, 'w') == kNotFound &&
               client.lockRecord(handle, kDbNo, kRec, 'r') == 0;
    });
    ASSERT_TRUE(Receive(toParent[0]));
    EXPECT_EQ(LockFileRows("SELECT slot FROM _lur_logins"), deadSlot);
    EXPECT_EQ(LockFileRows("SELECT holder FROM _lur_record_locks"), std::vector<std::string>{"ADMIN@SECONDPC"});

    // A live holder's slot is never taken.
    const int32_t handle = client.Login("PARENTPC");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(LockFileRows("SELECT DISTINCT slot FROM _lur_logins").size(), 2u);
    EXPECT_EQ(client.lockRecord(handle, kDbNo, kRec, 'w'), kLockedOrDuplicate);
    client.freeDbHandler(handle);
}

// Two processes opening a file that does not exist yet (the companion file of
// a service at the first logins) both switch it to WAL. SQLite answers busy
// at once to the one that finds the other's write begun, without waiting;
// the connection waits for it as for any other write.
TEST(NewFile, SwitchingToWalWaitsForAnotherCreatorsWrite) {
    testsupport::TempServiceDir dir;
    const std::string path = dir.Path() + "/new.lurdb.locks";
    sqlite3* creator = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &creator, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    // The creator's commit may fall while a retry of the connection's settings
    // reads the file: it waits for that read as the product's connections do,
    // instead of failing and keeping its write lock past the other's wait.
    sqlite3_busy_timeout(creator, kWaitMs);
    ASSERT_EQ(sqlite3_exec(creator, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    int committed = -1;
    std::thread finish([creator, &committed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        committed = sqlite3_exec(creator, "COMMIT", nullptr, nullptr, nullptr);
    });
    std::unique_ptr<Database> db;
    try {
        db = std::make_unique<Database>(path, true);
    } catch (const StoreError& error) {
        ADD_FAILURE() << "status " << error.status << ": " << error.detail;
    }
    finish.join();
    EXPECT_EQ(committed, SQLITE_OK) << sqlite3_errmsg(creator);
    sqlite3_close(creator);
    ASSERT_NE(db, nullptr);
    Statement& mode = db->Cached("PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.ColumnText(0), "wal");
    mode.Reset();
}

// A login to a store whose disk has no room left for the files kept beside
// it (no byte for the -shm; no inode for the -wal, or for the logins' file)
// answers that the disk is full and names the store, as a change that meets
// a full disk does. The store lies on a small file system of its own: a
// tmpfs in a private mount namespace of a child process (skipped where that
// cannot be made).
TEST_F(DurabilityTest, ALoginToAStoreOnAFullDiskSaysTheDiskIsFull) {
    struct Case {
        const char* what;
        const char* inodes;  // of the tmpfs
        bool fill;           // every byte left taken by another file
    };
    const Case cases[] = {
        {"no byte for the -shm", "100", true},
        {"no file for the -wal", "2", false},    // the folder and the store
        {"no file for the .locks", "4", false},  // and the -wal and -shm
    };
    const std::string data = std::getenv("LURDB_DATA");
    const std::string path = Store::PathFor("DURA");
    std::ifstream in(path, std::ios::binary);
    const std::string store{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(store.empty());
    for (const char* suffix : {".locks", ".locks-wal", ".locks-shm", "-wal", "-shm"}) unlink((path + suffix).c_str());
    std::ofstream(dir.Path() + "/select.sql") << "SELECT * FROM Rec;\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string options =
            std::string("nr_inodes=") + c.inodes + ",size=" + std::to_string(store.size() + 64 * 1024);
        const std::string trace = dir.Path() + "/trace-" + c.inodes;
        std::fflush(nullptr);
        const pid_t worker = fork();
        ASSERT_GE(worker, 0);
        if (worker == 0) {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", data.c_str(), "tmpfs", 0, options.c_str()) != 0) {
                _exit(77);
            }
            std::ofstream(path, std::ios::binary) << store;
            if (c.fill) {
                const int fd = open((data + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                const std::string block(4096, 'x');
                while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
                }
                close(fd);
            }
            // Each failed check is a bit of the exit status.
            int faults = 0;
            int32_t handle = -1;
            const auto block = testsupport::ConnectBlock("DURA", "ADMIN", "SECRET");
            if (const int32_t status =
                    client.createDbHandler(&handle) == kOk ? client.initUserEx(handle, block.data()) : -1;
                status != kStoreFull) {
                std::fprintf(stderr, "the login: %d\n", status);
                faults |= 1;
            }
            // A program's login, with the library's own detail in its trace.
            lurtest::ProgramCall call{testsupport::BinDir() + "/lursql",
                                      {"-u", "admin", "-p", "secret", "dura", dir.Path() + "/select.sql"},
                                      dir.Path() + "/lursql.out",
                                      dir.Path() + "/lursql.err"};
            call.environment = {{"LURDBCLI_TRACE", trace}};
            const lurtest::ProgramRun run = lurtest::RunProgram(call);
            if (run.status != 3 ||
                run.err.find("error 10025: The disk of the database store is full.\n (DURA, ") == std::string::npos) {
                std::fprintf(stderr, "lursql: exit %d: %s%s\n", run.status, run.out.c_str(), run.err.c_str());
                faults |= 2;
            }
            const std::string traced = lurtest::WholeFile(trace);
            if (traced.find("10025: the disk of the store of service DURA is full: No space left on device") ==
                std::string::npos) {
                std::fprintf(stderr, "the library's trace: %s\n", traced.c_str());
                faults |= 4;
            }
            _exit(faults);
        }
        int status = 0;
        ASSERT_EQ(waitpid(worker, &status, 0), worker);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private tmpfs can be mounted here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the bits in the child above";
    }
}

}  // namespace
