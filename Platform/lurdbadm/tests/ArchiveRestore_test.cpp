// lurdbadm archive and restore: an archive taken while another program
// commits holds the store as of one moment, an archive killed at any point
// leaves a whole archive or none and nothing the next one does not clear,
// and a restore is refused while another program is logged in.
#include <gtest/gtest.h>
#include <signal.h>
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
    // Of two archives of one second the later is refused.
    if (run.status != 0) {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("exists already"), std::string::npos) << run.err;
    }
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

// A file that is no whole archive of this service is refused, and the
// service keeps its rows.
TEST_F(ArchiveRestoreTest, ARestoreRefusesWhatIsNoWholeArchiveOfTheService) {
    Writer().Commit(1, 300);
    const std::string own = Archive();
    ASSERT_EQ(RunAdmin("create-service OTHER admin secret"), 0);
    std::string foreign;
    ASSERT_EQ(RunAdmin("archive OTHER", &foreign), 0) << foreign;
    foreign = LastLine(foreign);
    const std::string text = dir.Path() + "/text.lurdb";
    std::ofstream(text) << "not a store\n";
    // Its last pages, Garage's rows, overwritten.
    const std::string damaged = dir.Path() + "/damaged.lurdb";
    fs::copy_file(own, damaged);
    const auto size = static_cast<std::streamoff>(fs::file_size(damaged));
    std::fstream(damaged, std::ios::in | std::ios::out | std::ios::binary).seekp(size - 16384)
        << std::string(16384, '\0');
    Writer().Commit(301, 310);
    const std::string rows = Vehicles();

    const struct {
        std::string archive;
        std::string message;
    } refusals[] = {
        {foreign, "lurdbadm: " + foreign + " is an archive of another service (volume id "},
        {text, "lurdbadm: " + text + " is not an archive of a service\n"},
        {damaged, "lurdbadm: " + damaged + " is not a whole archive of a service ("},
        {"GARAGE-19990101000000", "lurdbadm: no archive " + ArchiveFolder() + "/GARAGE-19990101000000.lurdb"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.archive);
        const lurtest::ProgramRun run = Restore(refusal.archive);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, refusal.message.size()), refusal.message);
    }
    EXPECT_EQ(Vehicles(), rows);
}

}  // namespace
