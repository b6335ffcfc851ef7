// A store made before some internal tables (raw data, change times, the
// marks of spent sequences), opened by a user who may only read it: dumped
// and logged in to as it is, every write refused as read-only, and the
// owner's next program then writes it and adds what it lacked, whatever
// files the reader left beside it, without losing a row that a killed
// program of the owner's committed; a refusal the files cause names them.
//
// Run as root (as CI runs), the reader and the owner are child processes
// that drop to unprivileged ids, since root may write any file; run as
// another user, both are that user, and the store's and folder's modes
// alone keep the reader from writing.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HeldChild.h"
#include "RunProgram.h"
#include "Sqlite.h"
#include "Store.h"
#include "TestService.h"
#include "lurdbcli.h"

using namespace lurdbcli;
namespace fs = std::filesystem;

namespace {

// The unprivileged ids of the reader and the store's owner when the test
// runs as root.
constexpr uid_t kReaderId = 65534;
constexpr uid_t kOwnerId = 65533;

bool Root() { return geteuid() == 0; }

// Takes the user's ids (as root; otherwise the process is that user
// already); false when it cannot.
bool BecomeUser(uid_t id) { return !Root() || (setgroups(0, nullptr) == 0 && setgid(id) == 0 && setuid(id) == 0); }

// Runs body in a child process as the user; the child's exit status is
// body's answer (0 for success), 100 when the ids could not be taken, -1
// when the child did not end normally.
int AsUser(uid_t id, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!BecomeUser(id)) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

template <typename Fn>
Fn Get(const char* symbol) {
    return testsupport::FullLibrary().Get<Fn>(symbol);
}

struct Client {
    CreateDbHandlerFn createDbHandler = Get<CreateDbHandlerFn>("_CreateDbHandler$4");
    InitUserExFn initUserEx = Get<InitUserExFn>("_InitUserEx$8");
    FreePtrFn freePtr = Get<FreePtrFn>("_FreePtr$4");
    GetNextIdFn getNextId = Get<GetNextIdFn>("_GetNextId$12");
    FindDataFn findData = Get<FindDataFn>("_FindData$28");
    WriteDataFn writeData = Get<WriteDataFn>("_WriteData$24");
    LockRecordFn lockRecord = Get<LockRecordFn>("_LockRecord$16");
    OpenDbExAFn openDbExA = Get<OpenDbExAFn>("_OpenDbExA$16");
    GetAllRecFn getAllRec = Get<GetAllRecFn>("_GetAllRec$20");
    NewRecFn newRec = Get<NewRecFn>("_NewRec$20");

    // A handle logged in to OLD as ADMIN, or the login's status negated.
    int32_t Login() const {
        auto block = testsupport::ConnectBlock("OLD", "ADMIN", "SECRET");
        int32_t handle = -1;
        if (const int32_t status = createDbHandler(&handle); status != kOk) return -status;
        if (const int32_t status = initUserEx(handle, block.data()); status != kOk) return -status;
        return handle;
    }
    // A new row (ID, V) of T.Rec through a logged-in handle.
    int32_t Insert(int32_t handle, int32_t id, int32_t v) const {
        const int32_t values[2] = {id, v};
        char row[sizeof values];
        std::memcpy(row, values, sizeof row);
        const int32_t status = openDbExA(handle, 3, "T", 0);
        return status == kOk || status == kAlreadyOpen ? newRec(handle, 3, kFirstRecordType, sizeof row, row) : status;
    }
};

// A child process that runs first as the user, tells the parent whether it
// succeeded, waits until the parent lets it go on (or is gone), runs second
// and ends with second's answer (0 for success): for a check across what
// the parent does in between.
class TwoStepChild {
public:
    ~TwoStepChild() { Finish(); }

    // True once first succeeded in the child (false when it failed or the
    // child ended first: its end of the pipe closes).
    bool Start(uid_t id, const std::function<bool()>& first, const std::function<int()>& second) {
        if (pipe(m_toParent) != 0 || pipe(m_toChild) != 0) return false;
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            close(m_toChild[1]);  // the parent's end alone: its close lets the child go on
            const char ok = BecomeUser(id) && first() ? 1 : 0;
            (void)!write(m_toParent[1], &ok, 1);
            char nothing = 0;
            (void)!read(m_toChild[0], &nothing, 1);
            _exit(ok ? second() : 100);
        }
        close(m_toChild[0]);
        close(m_toParent[1]);
        pollfd answer{m_toParent[0], POLLIN, 0};
        char ok = 0;
        return m_pid > 0 && poll(&answer, 1, -1) == 1 && read(m_toParent[0], &ok, 1) == 1 && ok == 1;
    }
    // Lets the child run second; its exit status, -1 when it did not end normally.
    int Finish() {
        if (m_pid <= 0) return -1;
        close(m_toChild[1]);
        close(m_toParent[0]);
        int status = 0;
        const bool ended = waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_toParent[2] = {-1, -1};
    int m_toChild[2] = {-1, -1};
};

// The internal tables and triggers an older store lacks.
constexpr const char* kLaterObjects[] = {"_lur_data", "_lur_changes", "_lur_spent_sequences",
                                         "_lur_spent_sequences_update", "_lur_spent_sequences_delete"};

int LaterObjectsPresent(const std::string& path) {
    Database db(path, false);
    int present = 0;
    for (const char* name : kLaterObjects) {
        Statement& query = db.Cached("SELECT 1 FROM sqlite_master WHERE name = ?");
        present += query.Bind(1, std::string(name)).Step() ? 1 : 0;
        query.Reset();
    }
    return present;
}

// The rows of T.Rec as a dump shows them after the owner's killed program
// committed 3 and 4.
constexpr const char* kRowsWithTheKilledOnes = "ID,V\n1,10\n2,20\n3,30\n4,40\n";

class OlderStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::FullLibrary().Loaded());
        ASSERT_EQ(testsupport::RunAdmin("create-service old admin secret"), 0);
        std::ofstream(dir.Path() + "/t.schema") << "tablespace T 3\ntable Rec\n  field ID l 4 u\n  field V l 4 n\n";
        ASSERT_EQ(testsupport::RunAdmin("create-tablespace old " + dir.Path() + "/t.schema"), 0);
        std::ofstream(dir.Path() + "/rec.csv") << "ID,V\n1,10\n2,20\n";
        std::ofstream(dir.Path() + "/seq.csv")
            << "seq_name,seq_step,seq_id,seq_max,seq_min,seq_recycle,seq_chace\nS,1,7,0,0,0,0\n";
        std::string output;
        ASSERT_EQ(testsupport::RunAdmin("load old T Rec " + dir.Path() + "/rec.csv", &output), 0) << output;
        ASSERT_EQ(testsupport::RunAdmin("load old SYSDB sequencies " + dir.Path() + "/seq.csv", &output), 0) << output;
        {
            // As a store of a version before these tables and triggers.
            Database db(store, false);
            for (const char* table : {"_lur_data", "_lur_changes", "_lur_spent_sequences"}) {
                db.Exec(std::string("DROP TABLE ") + table);
            }
            db.Exec("DROP TRIGGER _lur_spent_sequences_update");
            db.Exec("DROP TRIGGER _lur_spent_sequences_delete");
        }
        ASSERT_EQ(LaterObjectsPresent(store), 0);
        // Nobody has logged in since the update: no locks file yet.
        for (const char* suffix : {".locks", ".locks-wal", ".locks-shm"}) fs::remove(store + suffix);
        out = dir.Path() + "/out";
        fs::create_directory(out);
        // Everyone may pass through the test's folder and leave output.
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(out.c_str(), 0777), 0);
        if (Root()) {
            for (const auto& entry : fs::recursive_directory_iterator(data)) {
                ASSERT_EQ(chown(entry.path().c_str(), kOwnerId, kOwnerId), 0);
            }
            ASSERT_EQ(chown(data.c_str(), kOwnerId, kOwnerId), 0);
        }
        // Both users' lursql reads the service's settings.
        ASSERT_EQ(chmod((dir.Path() + "/registry.reg").c_str(), 0644), 0);
    }

    // The folder may be emptied again, also by a test run as its owner.
    void TearDown() override { chmod(data.c_str(), 0755); }

    // A program run by this process's user: its output, or the exit status
    // and both outputs.
    std::string Run(const std::string& program, const std::vector<std::string>& args) const {
        const std::string outputs = out + "/" + program + "-" + std::to_string(geteuid());
        const lurtest::ProgramCall call{testsupport::BinDir() + "/" + program, args, outputs + ".out",
                                        outputs + ".err"};
        const lurtest::ProgramRun run = lurtest::RunProgram(call);
        return run.status == 0 ? run.out : "exit " + std::to_string(run.status) + ": " + run.out + run.err;
    }
    // The dump of a table by this process's user.
    std::string Dump(const std::string& tablespace, const std::string& table) const {
        return Run("lurdbadm", {"dump", "old", tablespace, table});
    }
    // lursql's run of the statements, logged in as ADMIN.
    std::string Sql(const std::string& statements) const {
        const std::string script = out + "/script-" + std::to_string(geteuid()) + ".sql";
        std::ofstream(script) << statements;
        return Run("lursql", {"-u", "admin", "-p", "secret", "old", script});
    }

    // The store's owner has made it read-only (0444) for a while, in a
    // folder that lets the reader make files in it or not (as root the
    // reader is another user, who may only do what 0755 lets it).
    void MakeReadOnly() { ASSERT_EQ(chmod(store.c_str(), 0444), 0); }
    void SetFolder(bool readerMayWrite) {
        const mode_t mode = readerMayWrite ? (Root() ? 0777 : 0755) : (Root() ? 0755 : 0555);
        ASSERT_EQ(chmod(data.c_str(), mode), 0);
    }
    // The owner makes the store writable again.
    void MakeWritable() {
        ASSERT_EQ(chmod(store.c_str(), 0644), 0);
        ASSERT_EQ(chmod(data.c_str(), 0755), 0);
    }

    // A program of the owner's keeps the store open (a plain connection,
    // which adds nothing), so that its -wal and -shm exist and are the
    // owner's; true once they do.
    bool OwnerHoldsTheStoreOpen(lurtest::HeldChild& holder) const {
        return holder.Start([&] {
            if (!BecomeUser(owner)) return false;
            static std::unique_ptr<Database> held;
            held = std::make_unique<Database>(store, false);
            held->Cached("SELECT count(*) FROM _lur_params").Run();
            return fs::exists(store + "-wal") && fs::exists(store + "-shm");
        });
    }

    // A program of the owner's inserts the rows (ID, ID * 10) of T.Rec, each
    // committed at once, and is killed before it closes the store: the rows
    // are in the -wal alone. True when it got that far.
    bool OwnerInsertsAndIsKilled(std::initializer_list<int32_t> ids) const {
        const int status = AsUser(owner, [&] {
            const int32_t handle = client.Login();
            for (const int32_t id : ids) {
                if (handle <= 0 || client.Insert(handle, id, id * 10) != kOk) return 1;
            }
            raise(SIGKILL);
            return 2;
        });
        struct stat log {};
        return status == -1 && stat((store + "-wal").c_str(), &log) == 0 && log.st_size > 0;
    }

    // A program of the owner's logs in and draws the sequence's first
    // value: 0, or 1 for a failed login, 2 for a failed draw.
    int OwnerLogsInAndDraws() const {
        return AsUser(owner, [&] {
            const int32_t handle = client.Login();
            if (handle <= 0) {
                std::fprintf(stderr, "the owner's login: %d\n", -handle);
                return 1;
            }
            int32_t value = 0;
            const int32_t status = client.getNextId(handle, "S", &value);
            if (status != kOk || value != 7) {
                std::fprintf(stderr, "the owner's draw: status %d, value %d\n", status, value);
                return 2;
            }
            return 0;
        });
    }

    // 0 when a dump of T.Rec by user shows the rows with the owner's killed
    // program's; else 1, with what it showed on stderr.
    int DumpShowsTheKilledRows(uid_t user) {
        return AsUser(user, [&] {
            const std::string rows = Dump("T", "Rec");
            if (rows != kRowsWithTheKilledOnes)
                std::fprintf(stderr, "the dump of user %u: %s\n", static_cast<unsigned>(user), rows.c_str());
            return rows == kRowsWithTheKilledOnes ? 0 : 1;
        });
    }

    // 0 when the reader's login is refused with 10026, and lursql and a dump
    // each say every text of told and never that the reader may only read.
    int ReaderIsRefusedSaying(const std::vector<std::string>& told) {
        return AsUser(reader, [&] {
            int faults = 0;
            if (const int32_t handle = client.Login(); handle != -kStoreReadOnly) {
                std::fprintf(stderr, "the reader's login: %d\n", handle);
                faults |= 1;
            }
            for (const std::string& run : {Sql("SELECT * FROM Rec;\n"), Dump("T", "Rec")}) {
                bool said = run.find("may only read") == std::string::npos;
                for (const std::string& text : told) said = said && run.find(text) != std::string::npos;
                if (!said) std::fprintf(stderr, "the reader was told: %s\n", run.c_str());
                faults |= said ? 0 : 2;
            }
            return faults;
        });
    }

    testsupport::TempServiceDir dir;
    const uid_t reader = Root() ? kReaderId : geteuid();
    const uid_t owner = Root() ? kOwnerId : geteuid();
    std::string data = dir.Path() + "/data";
    std::string store = data + "/OLD.lurdb";
    std::string out;
    Client client;
};

struct Scenario {
    const char* what;
    bool readerMayWriteFolder;  // else the owner holds the store open, so that its -wal and -shm exist
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.what; }

class ReadOnlyStoreTest : public OlderStoreTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ReadOnlyStoreTest, AReaderReadsAnOlderStoreAndTheOwnerAddsWhatItLacksAtTheNextWrite) {
    const Scenario& scenario = GetParam();
    MakeReadOnly();
    // In a folder the reader may not write, SQLite reads a store only
    // while its -wal and -shm exist: a program of the owner's has it open.
    lurtest::HeldChild holder;
    if (!scenario.readerMayWriteFolder) {
        ASSERT_TRUE(OwnerHoldsTheStoreOpen(holder));
    }
    SetFolder(scenario.readerMayWriteFolder);

    // Each failed check of the reader is a bit of its exit status.
    const int readerFaults = AsUser(reader, [&] {
        int faults = 0;
        const std::string rows = Dump("T", "Rec");
        const std::string sequences = Dump("SYSDB", "sequencies");
        if (rows != "ID,V\n1,10\n2,20\n") faults |= 1;
        if (sequences.find("\nS,1,7,") == std::string::npos) faults |= 2;
        if (faults != 0) std::fprintf(stderr, "the reader's dumps:\n%s\n%s\n", rows.c_str(), sequences.c_str());
        const int32_t handle = client.Login();
        if (handle <= 0) {
            std::fprintf(stderr, "the reader's login: %d\n", -handle);
            return faults | 4;
        }
        // The rows of T.Rec (ID, V: two 32-bit numbers each), and a new one refused.
        int32_t records[4] = {};
        char* all = nullptr;
        int32_t size = sizeof records / 2;
        if (client.openDbExA(handle, 3, "T", 0) != kOk ||
            client.getAllRec(handle, 3, kFirstRecordType, &size, &all) != kOk || size != sizeof records) {
            faults |= 8;
        } else {
            std::memcpy(records, all, sizeof records);
            if (records[0] != 1 || records[1] != 10 || records[2] != 2 || records[3] != 20) faults |= 8;
        }
        client.freePtr(all);
        const int32_t values[2] = {3, 30};
        char row[sizeof values];
        std::memcpy(row, values, sizeof row);
        if (client.newRec(handle, 3, kFirstRecordType, sizeof row, row) != kStoreReadOnly) faults |= 512;
        // No raw data: the store has no table for it, and no draw: every
        // write fails as on a read-only store, also where only a missing
        // table would be written.
        int32_t length = 0;
        char* block = nullptr;
        if (client.findData(handle, &length, &block, 0, 1, 3, 0) != kNotFound) faults |= 16;
        const char* bytes = "abc";
        if (client.writeData(handle, 3, &bytes, 1, 3, 0) != kStoreReadOnly) faults |= 32;
        int32_t value = 0;
        if (client.getNextId(handle, "S", &value) != kStoreReadOnly) faults |= 64;
        if (client.lockRecord(handle, 3, kFirstRecordType, 'r') != kStoreReadOnly) faults |= 128;
        // Nothing was added. Looked at as the reader: root's connection
        // would remove the files the reader left.
        if (LaterObjectsPresent(store) != 0) faults |= 256;
        return faults;
    });
    EXPECT_EQ(readerFaults, 0) << "see the bits in the reader above";
    holder.Stop();
    // The reader made no locks file, which the owner could not write.
    EXPECT_FALSE(fs::exists(store + ".locks"));

    // The owner's next program logs in and draws, whatever -wal and -shm
    // the reader left beside the store.
    MakeWritable();
    EXPECT_EQ(OwnerLogsInAndDraws(), 0);
    EXPECT_EQ(LaterObjectsPresent(store), 5);
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyStoreTest,
                         ::testing::Values(Scenario{"a folder the reader may write", true},
                                           Scenario{"a folder the reader may not write", false}));

TEST_F(OlderStoreTest, AReaderWhoMayNotWriteTheFolderIsToldWhyWhileNobodyHasTheStoreOpen) {
    // Each failed check is a bit of the reader's exit status.
    const auto readerIsToldWhy = [&] {
        return AsUser(reader, [&] {
            int faults = 0;
            const std::string dump = Dump("T", "Rec");
            if (dump.rfind("exit 1: ", 0) != 0 || dump.find("cannot be read by this user") == std::string::npos ||
                dump.find("-wal and -shm files") == std::string::npos) {
                std::fprintf(stderr, "the reader's dump: %s\n", dump.c_str());
                faults |= 1;
            }
            if (const int32_t handle = client.Login(); handle != -kStoreReadOnly) {
                std::fprintf(stderr, "the reader's login: %d\n", handle);
                faults |= 2;
            }
            // Through the client library's login, as a program meets it.
            const std::string run = Sql("SELECT * FROM Rec;\n");
            if (run.find("error 10026") == std::string::npos || run.find("-wal and -shm files") == std::string::npos) {
                std::fprintf(stderr, "the reader's lursql: %s\n", run.c_str());
                faults |= 4;
            }
            return faults;
        });
    };
    MakeReadOnly();
    SetFolder(false);
    EXPECT_EQ(readerIsToldWhy(), 0) << "with nothing beside the store";
    // A program of the owner's killed in its close leaves its -wal without
    // its -shm (SQLite removes the -shm first): no missing store either.
    MakeWritable();
    ASSERT_TRUE(OwnerInsertsAndIsKilled({3}));
    ASSERT_TRUE(fs::remove(store + "-shm"));
    EXPECT_EQ(readerIsToldWhy(), 0) << "beside a -wal without its -shm";
}

// The owner of a file; -1 when there is none.
uid_t FileOwner(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

TEST_F(OlderStoreTest, AKilledProgramsCommittedRowsOutliveTheIndexAReaderMadeForTheirLog) {
    MakeWritable();
    ASSERT_TRUE(OwnerInsertsAndIsKilled({3, 4}));
    // As a program killed in its close leaves it: SQLite removes the -shm
    // first, then the -wal.
    ASSERT_TRUE(fs::remove(store + "-shm"));
    SetFolder(true);
    EXPECT_EQ(DumpShowsTheKilledRows(reader), 0);
    EXPECT_EQ(FileOwner(store + "-shm"), reader);

    // The owner's next program replaces the reader's index, which it could
    // not write, keeps the log, and writes.
    MakeWritable();
    EXPECT_EQ(OwnerLogsInAndDraws(), 0);
    EXPECT_EQ(DumpShowsTheKilledRows(owner), 0);
}

// A program of the owner's killed while the store was the owner's alone
// (0600) leaves its -wal and -shm with that mode: once the owner lets others
// read the store, a reader cannot read it past them. It is told that the
// -wal holds a killed program's changes and what takes them in: a program
// that may write the store, whose end removes the files; then it reads them.
TEST_F(OlderStoreTest, AReaderKeptOutByAKilledProgramsLogIsToldWhatTakesItIn) {
    ASSERT_EQ(chmod(store.c_str(), 0600), 0);
    ASSERT_TRUE(OwnerInsertsAndIsKilled({3, 4}));
    MakeReadOnly();
    SetFolder(true);
    const std::string log = store + "-wal";
    EXPECT_EQ(ReaderIsRefusedSaying({log + " and " + store + "-shm of user", "which this user may not read",
                                     "ended without closing it", "lurdbadm dump"}),
              0);
    ASSERT_TRUE(fs::exists(log));
    // As the message says: a program of the owner's that may write the store.
    MakeWritable();
    EXPECT_EQ(DumpShowsTheKilledRows(owner), 0);
    EXPECT_FALSE(fs::exists(log));
    MakeReadOnly();
    SetFolder(true);
    EXPECT_EQ(DumpShowsTheKilledRows(reader), 0);
}

// A program that opens a store whose -wal no index describes (its last
// program ended without closing it) rebuilds the index first, in the -shm;
// a reader who may not write the -shm and comes meanwhile is refused. It is
// told that the -wal's index must be rebuilt, by whom, and to read again,
// not that it may only read. The program that has just opened the store is
// played by a holder of the -shm's lock that SQLite's connections hold
// while they have the store open (its byte 128), whose index is emptied
// as the first to open it empties it.
TEST_F(OlderStoreTest, AReaderThatMeetsALogBeingIndexedIsToldToReadAgain) {
    MakeWritable();  // the -wal and -shm are made readable for everyone
    ASSERT_TRUE(OwnerInsertsAndIsKilled({3, 4}));
    MakeReadOnly();
    SetFolder(true);
    const std::string index = store + "-shm";
    lurtest::HeldChild opener;
    ASSERT_TRUE(opener.Start([&] {
        const int fd = BecomeUser(owner) ? open(index.c_str(), O_RDWR | O_CLOEXEC) : -1;
        struct flock deadManSwitch {};
        deadManSwitch.l_type = F_RDLCK;
        deadManSwitch.l_whence = SEEK_SET;
        deadManSwitch.l_start = 128;
        deadManSwitch.l_len = 1;
        return fd >= 0 && ftruncate(fd, 0) == 0 && fcntl(fd, F_SETLK, &deadManSwitch) == 0;
    }));
    EXPECT_EQ(ReaderIsRefusedSaying(
                  {store + "-wal holds changes", index + " must be rebuilt first", "lurdbadm dump", "read again"}),
              0);
    // Once no program has the store open, the reader reads the log itself.
    opener.Stop();
    EXPECT_EQ(DumpShowsTheKilledRows(reader), 0);
}

TEST_F(OlderStoreTest, ALogOfAnotherUsersChangesIsKeptAndNamedWhenItStopsAWrite) {
    MakeWritable();
    ASSERT_TRUE(OwnerInsertsAndIsKilled({3, 4}));
    // Written by a program of another user who may write the store (a
    // shared group's), killed as well.
    const std::string log = store + "-wal";
    ASSERT_EQ(chown(log.c_str(), kReaderId, kReaderId), 0);
    const auto size = fs::file_size(log);
    // The owner's program reads the store but may not write through that
    // log: its write is refused, naming it.
    EXPECT_EQ(AsUser(owner,
                     [&] {
                         const std::string run = Sql("INSERT INTO Rec VALUES (5, 50);\nCOMMIT;\n");
                         const bool named = run.find("INSERT:ERROR:10026") != std::string::npos &&
                                            run.find(log + " of user") != std::string::npos &&
                                            run.find("holds changes") != std::string::npos &&
                                            run.find("never remove it") != std::string::npos;
                         if (!named) std::fprintf(stderr, "the owner's lursql: %s\n", run.c_str());
                         return named ? 0 : 1;
                     }),
              0);
    ASSERT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), size);
    // Given to the owner, as the message says, it brings its rows.
    ASSERT_EQ(chown(log.c_str(), kOwnerId, kOwnerId), 0);
    EXPECT_EQ(DumpShowsTheKilledRows(owner), 0);
}

TEST_F(OlderStoreTest, AWriteThatAReadersFilesRefuseNamesThem) {
    MakeWritable();
    // The store gets what it lacked; the owner's last program to close it
    // leaves nothing beside it.
    ASSERT_EQ(OwnerLogsInAndDraws(), 0);
    ASSERT_EQ(AsUser(owner, [&] { return Dump("T", "Rec").rfind("ID,V\n", 0) == 0 ? 0 : 1; }), 0);
    ASSERT_FALSE(fs::exists(store + "-wal"));
    SetFolder(true);
    lurtest::HeldChild heldReader;
    ASSERT_TRUE(heldReader.Start([&] { return BecomeUser(reader) && client.Login() > 0; }));
    ASSERT_EQ(FileOwner(store + "-shm"), reader);
    const std::string insert = "INSERT INTO Rec VALUES (3, 30);\nCOMMIT;\n";
    // Each program says why its INSERT is refused: the owner's by the
    // reader's files, the reader's by the store it may only read.
    const auto refusedFor = [&](uid_t user, const std::vector<std::string>& why) {
        return AsUser(user, [&] {
            const std::string run = Sql(insert);
            bool said = run.find("INSERT:ERROR:10026") != std::string::npos;
            for (const std::string& text : why) said = said && run.find(text) != std::string::npos;
            if (!said) std::fprintf(stderr, "lursql of user %u: %s\n", static_cast<unsigned>(user), run.c_str());
            return said ? 0 : 1;
        });
    };
    EXPECT_EQ(refusedFor(owner, {store + "-shm of user", "run this one again"}), 0);
    EXPECT_EQ(refusedFor(reader, {"this user may only read " + store}), 0);
    heldReader.Stop();
    EXPECT_EQ(AsUser(owner, [&] { return Sql(insert).find("1 record inserted.") != std::string::npos ? 0 : 1; }), 0);
}

TEST_F(OlderStoreTest, AReaderFindsWhatAnUpgradeAddsWhileItIsConnected) {
    MakeWritable();
    lurtest::HeldChild holder;
    ASSERT_TRUE(OwnerHoldsTheStoreOpen(holder));
    // The reader finds no raw data in the older store (a stand-in table)...
    int32_t handle = -1;
    int32_t length = 0;
    char* block = nullptr;
    TwoStepChild readerProgram;
    ASSERT_TRUE(readerProgram.Start(
        reader,
        [&] {
            handle = client.Login();
            return handle > 0 && client.openDbExA(handle, 3, "T", 0) == kOk &&
                   client.findData(handle, &length, &block, 0, 1, 3, 0) == kNotFound;
        },
        [&] {
            const int32_t status = client.findData(handle, &length, &block, 0, 1, 3, 0);
            const bool found = status == kOk && length == 3 && std::memcmp(block, "abc", 3) == 0;
            if (!found) std::fprintf(stderr, "the reader's FindData after the upgrade: %d\n", status);
            client.freePtr(block);
            return found ? 0 : 1;
        }));
    // ...and then what another program of the owner's added: the table, and data in it.
    EXPECT_EQ(AsUser(owner,
                     [&] {
                         const int32_t writer = client.Login();
                         const char* bytes = "abc";
                         return writer > 0 && client.writeData(writer, 3, &bytes, 1, 3, 0) == kOk ? 0 : 1;
                     }),
              0);
    EXPECT_EQ(readerProgram.Finish(), 0);
}

// The (device, inode) of a file; (0, 0) when there is none.
std::pair<dev_t, ino_t> FileId(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? std::make_pair(info.st_dev, info.st_ino) : std::make_pair(dev_t{}, ino_t{});
}

TEST_F(OlderStoreTest, FilesAReaderMadeAreLeftWhileItHasTheStoreOpen) {
    MakeReadOnly();
    SetFolder(true);
    lurtest::HeldChild heldReader;
    ASSERT_TRUE(heldReader.Start([&] { return BecomeUser(reader) && client.Login() > 0; }));
    const auto wal = FileId(store + "-wal");
    const auto shm = FileId(store + "-shm");
    ASSERT_NE(wal.second, ino_t{});
    ASSERT_NE(shm.second, ino_t{});
    // Removed, they would split the reader's view of the store from the
    // owner's: the owner's program may not write (it cannot write the
    // files), but it takes nothing from under the reader.
    MakeWritable();
    EXPECT_EQ(OwnerLogsInAndDraws(), 1);
    EXPECT_EQ(FileId(store + "-wal"), wal);
    EXPECT_EQ(FileId(store + "-shm"), shm);
    heldReader.Stop();
    EXPECT_EQ(OwnerLogsInAndDraws(), 0);
    EXPECT_EQ(LaterObjectsPresent(store), 5);
}

}  // namespace
