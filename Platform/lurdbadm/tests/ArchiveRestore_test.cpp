// lurdbadm archive and restore: an archive taken while another program
// commits holds the store as of one moment, an archive killed at any point
// leaves a whole archive or none and nothing the next one does not clear,
// two archives of one second get names of their own, a restore is refused
// while another program is logged in and for what is no whole archive of
// the service, and a service dropped by mistake comes back from its
// archive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "EnvScope.h"
#include "RunProgram.h"
#include "Store.h"
#include "TestService.h"

using namespace lurdbcli;
using testsupport::RunAdmin;
namespace fs = std::filesystem;

namespace {

// A program's last line, without its line break.
std::string LastLine(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

// Another program's work on the service, done by the test itself: commits
// vehicles one by one on a connection it keeps open, so that its commits
// stay in the store's -wal.
class Writer {
public:
    Writer() : m_store(Store::Open("GARAGE")), m_garage(*m_store->FindTablespace("Garage")) {}
    void Commit(int first, int last) {
        for (int id = first; id <= last; ++id) {
            InsertRow(m_store->Db(), m_garage, m_garage.tables[0],
                      {{"VehId", std::to_string(id)}, {"Plate", "P" + std::to_string(id)}});
        }
    }

private:
    std::unique_ptr<Store> m_store;
    TablespaceDef m_garage;
};

// A program logged in to the service through the client library, until
// LogOut or its end.
class LoggedIn {
public:
    // The login's status.
    int32_t LogIn() {
        const auto block = testsupport::ConnectBlock("GARAGE", "admin", "secret");
        if (m_handle < 0 && Library().Get<int32_t (*)(int32_t*)>("_CreateDbHandler$4")(&m_handle) != kOk) return -1;
        return Library().Get<int32_t (*)(int32_t, const void*)>("_InitUserEx$8")(m_handle, block.data());
    }
    void LogOut() {
        if (m_handle >= 0) Library().Get<int32_t (*)(int32_t)>("_FreeDbHandler$4")(m_handle);
        m_handle = -1;
    }
    ~LoggedIn() { LogOut(); }

private:
    static testsupport::Library& Library() { return testsupport::FullLibrary(); }
    int32_t m_handle = -1;
};

class ArchiveRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::FullLibrary().Loaded());
        ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
        ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    }

    lurtest::ProgramCall Call(std::vector<std::string> args, const std::string& name,
                              const std::string& haltAt = "") const {
        return testsupport::AdminCall(std::move(args), dir.Path(), name, haltAt);
    }

    // A new archive of the service; its path.
    std::string Archive() {
        const lurtest::ProgramRun run = lurtest::RunProgram(Call({"archive", "GARAGE"}, "archive"));
        EXPECT_EQ(run.status, 0) << run.err;
        return LastLine(run.out);
    }

    lurtest::ProgramRun Restore(const std::string& archive, const std::string& haltAt = "") const {
        return lurtest::RunProgram(Call({"restore", "GARAGE", archive}, "restore", haltAt));
    }

    std::string ArchiveFolder() const { return dir.Path() + "/data/archive/GARAGE"; }

    // The names of the archive folder (files being written start with "."), sorted.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(ArchiveFolder(), none))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A statement run by lursql logged in to KEEPER, a service of its own
    // that a DROP DATABASE of GARAGE leaves alone.
    lurtest::ProgramRun Sql(const std::string& statement) const {
        const std::string script = dir.Path() + "/statement.sql";
        std::ofstream(script) << statement << "\n";
        return lurtest::RunProgram({testsupport::BinDir() + "/lursql",
                                    {"-u", "keeper", "-p", "secret", "KEEPER", script},
                                    dir.Path() + "/lursql.out",
                                    dir.Path() + "/lursql.err"});
    }

    std::string Vehicles() {
        std::string output;
        EXPECT_EQ(RunAdmin("dump GARAGE Garage Vehicle", &output), 0) << output;
        return output;
    }

    testsupport::TempServiceDir dir;
};

// The archive is the store as of the moment its copy began: every commit
// before it, those still in the -wal included, and none of those another
// program made while the copy ran, which it did not hold up. Restored after
// more commits, the service holds exactly the archived rows.
TEST_F(ArchiveRestoreTest, AnArchiveTakenWhileAnotherProgramCommitsHoldsTheStoreOfOneMoment) {
    std::optional<Writer> writer(std::in_place);
    writer->Commit(1, 40);
    const std::string archived = Vehicles();
    ASSERT_GT(fs::file_size(dir.Path() + "/data/GARAGE.lurdb-wal"), 0u);  // the commits are in the -wal

    const lurtest::ProgramCall archive = Call({"archive", "GARAGE"}, "archive", "archive-copying:stop");
    const pid_t archiver = lurtest::StartProgram(archive);
    ASSERT_TRUE(lurtest::WaitStopped(archiver));
    writer->Commit(41, 60);  // while the copy holds its read transaction
    kill(archiver, SIGCONT);
    const lurtest::ProgramRun run = lurtest::Finish(archive, archiver);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string path = LastLine(run.out);
    EXPECT_EQ(path.rfind(ArchiveFolder() + "/GARAGE-", 0), 0u) << run.out;
    EXPECT_EQ(FolderNames(), std::vector<std::string>{fs::path(path).filename()});

    writer->Commit(61, 70);
    writer.reset();
    const lurtest::ProgramRun restored = Restore(path);
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "service GARAGE restored from " + path + "\n");
    EXPECT_EQ(Vehicles(), archived);
}

// Killed at any point of its work, an archive leaves a whole archive (it
// restores) or none; what it was writing goes with the next archive, which
// leaves nothing but itself.
TEST_F(ArchiveRestoreTest, AKilledArchiveLeavesAWholeArchiveOrNoneAndTheNextClearsItsPart) {
    Writer().Commit(1, 200);
    const std::string archived = Vehicles();
    const struct {
        const char* point;
        bool named;
    } kills[] = {{"archive-copying", false}, {"archive-copied", false}, {"archive-named", true}};
    for (const auto& k : kills) {
        SCOPED_TRACE(k.point);
        EXPECT_EQ(lurtest::RunProgram(Call({"archive", "GARAGE"}, "killed", k.point)).status, -1);
        std::vector<std::string> left = FolderNames();
        const auto part = std::partition(left.begin(), left.end(), [](const std::string& n) { return n[0] == '.'; });
        EXPECT_NE(part, left.begin());  // the part it was writing
        ASSERT_EQ(left.end() - part, k.named ? 1 : 0);
        if (k.named) {
            // By its name alone, looked for in the service's archive folder.
            const lurtest::ProgramRun restored = Restore(*part);
            EXPECT_EQ(restored.status, 0) << restored.err;
            EXPECT_EQ(Vehicles(), archived);
            fs::remove(ArchiveFolder() + "/" + *part);  // the next archive may come within the same second
        }
        const std::string next = Archive();
        EXPECT_EQ(FolderNames(), std::vector<std::string>{fs::path(next).filename()});
        fs::remove_all(ArchiveFolder());
    }
}

// The part of an archive still being written is not another's to clear.
TEST_F(ArchiveRestoreTest, AnArchiveLeavesThePartOfALiveOneAlone) {
    const lurtest::ProgramCall first = Call({"archive", "GARAGE"}, "first", "archive-copying:stop");
    const pid_t holder = lurtest::StartProgram(first);
    ASSERT_TRUE(lurtest::WaitStopped(holder));
    const std::vector<std::string> parts = FolderNames();  // its part and that part's journal
    ASSERT_FALSE(parts.empty());
    Archive();
    for (const std::string& part : parts) EXPECT_TRUE(fs::exists(ArchiveFolder() + "/" + part)) << part;
    kill(holder, SIGCONT);
    const lurtest::ProgramRun run = lurtest::Finish(first, holder);
    EXPECT_EQ(run.status, 0) << run.err;  // of one second or not, both are archives
    for (const std::string& name : FolderNames()) EXPECT_NE(name[0], '.') << name;
}

// While another program is logged in, a restore changes nothing and says
// why; once it has logged out the restore runs. A restore that has begun
// keeps logins out until its end.
TEST_F(ArchiveRestoreTest, ARestoreIsRefusedWhileAnotherProgramIsLoggedInAndKeepsLoginsOut) {
    const std::string archive = Archive();
    const std::string archived = Vehicles();
    Writer().Commit(1, 5);
    const std::string changed = Vehicles();

    LoggedIn program;
    ASSERT_EQ(program.LogIn(), kOk);
    const lurtest::ProgramRun refused = Restore(archive);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "lurdbadm: another program is logged in to GARAGE; nothing was restored: restore it once no program "
              "uses it\n");
    EXPECT_EQ(Vehicles(), changed);
    program.LogOut();

    const lurtest::ProgramCall restore = Call({"restore", "GARAGE", archive}, "restore", "restore-alone:stop");
    const pid_t restorer = lurtest::StartProgram(restore);
    ASSERT_TRUE(lurtest::WaitStopped(restorer));
    {
        const lurtest::EnvScope noWait("LURDB_BUSY_TIMEOUT_MS", "1");
        EXPECT_EQ(program.LogIn(), kStoreBusy);
    }
    kill(restorer, SIGCONT);
    const lurtest::ProgramRun restored = lurtest::Finish(restore, restorer);
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(Vehicles(), archived);
    EXPECT_EQ(program.LogIn(), kOk);
}

// A file that is no whole archive of this service is refused, saying what
// it is, and the service keeps its rows.
TEST_F(ArchiveRestoreTest, ARestoreRefusesWhatIsNoWholeArchiveOfTheService) {
    Writer().Commit(1, 300);
    const std::string own = Archive();
    ASSERT_EQ(RunAdmin("create-service OTHER admin secret"), 0);
    std::string foreign;
    ASSERT_EQ(RunAdmin("archive OTHER", &foreign), 0) << foreign;
    foreign = LastLine(foreign);
    const std::string text = dir.Path() + "/text.lurdb";
    std::ofstream(text) << "not a store\n";
    // A store, but of no service.
    const std::string alien = dir.Path() + "/alien.lurdb";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(alien.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Copies of the archive damaged: its last pages, Garage's rows,
    // overwritten; its first bytes garbled; cut in half.
    const auto size = static_cast<std::streamoff>(fs::file_size(own));
    const auto copyOfOwn = [&](const std::string& name) {
        const std::string path = dir.Path() + "/" + name;
        fs::copy_file(own, path);
        return path;
    };
    const auto overwrite = [](const std::string& path, std::streamoff at, const std::string& bytes) {
        std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(at) << bytes;
        return path;
    };
    const std::string zeroed = overwrite(copyOfOwn("zeroed.lurdb"), size - 16384, std::string(16384, '\0'));
    const std::string garbled = overwrite(copyOfOwn("garbled.lurdb"), 0, std::string(16, 'x'));
    const std::string cut = copyOfOwn("cut.lurdb");
    fs::resize_file(cut, static_cast<uintmax_t>(size / 2));
    const std::string folder = dir.Path() + "/folder.lurdb";
    fs::create_directory(folder);
    Writer().Commit(301, 310);
    const std::string rows = Vehicles();

    const std::string damagedOrNone = " is damaged or is no archive of a service (";
    const struct {
        std::string archive;
        std::string message;  // the start of standard error
    } refusals[] = {
        {foreign, "lurdbadm: " + foreign + " is an archive of another service (volume id "},
        {alien, "lurdbadm: " + alien + " is not an archive of a service\n"},
        {text, "lurdbadm: " + text + damagedOrNone},
        {zeroed, "lurdbadm: " + zeroed + damagedOrNone + "Page "},
        {garbled, "lurdbadm: " + garbled + damagedOrNone},
        {cut, "lurdbadm: " + cut + damagedOrNone},
        {"/dev/null", "lurdbadm: /dev/null is no archive: not a regular file\n"},
        {folder, "lurdbadm: " + folder + " is no archive: a directory\n"},
        {"GARAGE-19990101000000", "lurdbadm: no archive " + ArchiveFolder() + "/GARAGE-19990101000000.lurdb\n"},
        {text + "/x", "lurdbadm: no archive " + text + "/x: Not a directory\n"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.archive);
        const lurtest::ProgramRun run = Restore(refusal.archive);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, refusal.message.size()), refusal.message);
    }
    EXPECT_EQ(Vehicles(), rows);
}

// A service dropped by mistake and made anew under its name is another
// service: its archive is refused, and the refusal names the volume id
// that makes it the archive's service again. Made with it, the service
// takes the archive back and logs in with its rows.
TEST_F(ArchiveRestoreTest, AServiceDroppedByMistakeComesBackWithItsVolumeIdFromItsArchive) {
    Writer().Commit(1, 3);
    const std::string rows = Vehicles();
    const std::string archive = Archive();
    const std::string volumeId = Store::Open("GARAGE")->Param("volumeid").value_or("");
    ASSERT_FALSE(volumeId.empty());
    ASSERT_EQ(RunAdmin("create-service KEEPER keeper secret"), 0);
    const auto drop = [&] {
        const lurtest::ProgramRun dropped = Sql("DROP DATABASE GARAGE;");
        ASSERT_EQ(dropped.status, 0) << dropped.out << dropped.err;
    };
    drop();
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);  // a volume id of its own

    lurtest::ProgramRun run = Restore(archive);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "lurdbadm: " + archive + " is an archive of another service (volume id " + volumeId +
                           "), not of GARAGE; if GARAGE was dropped by mistake and made anew, drop it and make it "
                           "with that volume id (lurdbadm create-service GARAGE <user> <password> --volumeid " +
                           volumeId + "), then restore the archive\n");

    drop();
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret --volumeid " + volumeId), 0);
    run = Restore(archive);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Vehicles(), rows);
    LoggedIn program;
    EXPECT_EQ(program.LogIn(), kOk);
}

// Two archives of one second both succeed, each under a name of its own
// (the later one's ends "-2"), and each restores its own content. The
// second is stopped before it takes its name, which the first then holds
// (renamed to that second when the clock had moved on).
TEST_F(ArchiveRestoreTest, TwoArchivesOfOneSecondEachGetANameOfTheirOwnAndEachRestores) {
    Writer().Commit(1, 3);
    const std::string firstRows = Vehicles();
    const std::string first = Archive();
    Writer().Commit(4, 6);
    const std::string secondRows = Vehicles();

    const lurtest::ProgramCall call = Call({"archive", "GARAGE"}, "second", "archive-copied:stop");
    const pid_t second = lurtest::StartProgram(call);
    ASSERT_TRUE(lurtest::WaitStopped(second));
    // Its part, ".GARAGE-<stamp>.lurdb.part-XXXXXX", holds the name it is for.
    std::string name;
    for (const std::string& entry : FolderNames())
        if (entry[0] == '.' && entry.find("-journal") == std::string::npos)
            name = entry.substr(1, entry.find(".part-") - 1);
    ASSERT_EQ(name.rfind("GARAGE-", 0), 0u) << name;
    const std::string taken = ArchiveFolder() + "/" + name;
    if (first != taken) fs::rename(first, taken);
    kill(second, SIGCONT);
    const lurtest::ProgramRun run = lurtest::Finish(call, second);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string stem = name.substr(0, name.size() - std::string(".lurdb").size());
    EXPECT_EQ(LastLine(run.out), ArchiveFolder() + "/" + stem + "-2.lurdb");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{stem + "-2.lurdb", name}));

    lurtest::ProgramRun restored = Restore(taken);
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(Vehicles(), firstRows);
    restored = Restore(stem + "-2");  // by its name alone
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(Vehicles(), secondRows);
}

}  // namespace
