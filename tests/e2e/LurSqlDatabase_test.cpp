// A database's life through lursql: created by a statement, given a user
// with lurdbadm, logged in to, then dropped, leaving no store and no
// registered settings behind; a drop that fails or is cut short, run
// again, finishes, and never takes another data folder's key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "LurSqlFixture.h"
#include "Registry.h"
#include "RegistryKeyLines.h"

namespace {

constexpr const char* kSchema =
    "tablespace Car 7 1.0.0.0\n"
    "table Gepjarmu\n"
    "  field GJ_ID l 4 u\n";

class LurSqlDatabaseTest : public lurtest::LurSqlFixture {
protected:
    LurSqlDatabaseTest() : LurSqlFixture(kSchema) {}
    // One statement given as a script file, run by lursql as the user.
    lurtest::ProgramRun Statement(const std::string& database, const std::string& user, const std::string& password,
                                  const std::string& text) const {
        return Run("lursql", {"--status", "-u", user, "-p", password, database, Write("statement.sql", text)});
    }
    // The statement run as GARAGE's owner with the system's texts in
    // English, its files not allowed to grow past limit bytes (-1: none).
    // With more environment, and SIGXFSZ left at its default with the limit.
    lurtest::ProgramRun Limited(const std::string& text, long long limit,
                                const std::vector<std::pair<std::string, std::string>>& environment = {},
                                bool signalDefault = false) const {
        lurtest::ProgramCall call = OwnerCall(text);
        call.environment.insert(call.environment.end(), environment.begin(), environment.end());
        call.fileSizeLimit = limit;
        call.fileSizeSignalDefault = signalDefault;
        return lurtest::RunProgram(call);
    }
    // lursql run by user logged in to database, on the script text written
    // as <name>.sql, its outputs in <name>.out and <name>.err: one of several
    // programs at work at one time.
    lurtest::ProgramCall LursqlCall(const std::string& name, const std::string& user, const std::string& password,
                                    const std::string& database, const std::string& text) const {
        lurtest::ProgramCall call{lurtest::BinDir() + "/lursql",
                                  {"--status", "-u", user, "-p", password, database, Write(name + ".sql", text)},
                                  service.Dir() + "/" + name + ".out",
                                  service.Dir() + "/" + name + ".err"};
        call.workDir = Work();
        return call;
    }
    // CREATE DATABASE name, with the user clerk (password pass) added; false
    // when either failed.
    bool CreateWithClerk(const std::string& name) const {
        const lurtest::ProgramRun created = Statement("GARAGE", "owner", "key", "CREATE DATABASE " + name + ";\n");
        EXPECT_EQ(created.status, 0) << created.err;
        const lurtest::ProgramRun added = Run("lurdbadm", {"add-user", name, "clerk", "pass"});
        EXPECT_EQ(added.status, 0) << added.err;
        return created.status == 0 && added.status == 0;
    }
    // The statement as GARAGE's owner runs it, the system's texts in English.
    lurtest::ProgramCall OwnerCall(const std::string& text) const {
        lurtest::ProgramCall call{lurtest::BinDir() + "/lursql",
                                  {"--status", "-u", "owner", "-p", "key", "GARAGE", Write("statement.sql", text)},
                                  service.Dir() + "/stdout.txt",
                                  service.Dir() + "/stderr.txt"};
        call.workDir = Work();
        call.environment = {{"LC_ALL", "en_US.UTF-8"}};
        return call;
    }
    // The same, stopped or killed at a point of its work (LUR_TEST_HALT_AT).
    lurtest::ProgramCall HaltedCall(const std::string& text, const std::string& haltAt) const {
        lurtest::ProgramCall call = OwnerCall(text);
        call.environment.emplace_back("LUR_TEST_HALT_AT", haltAt);
        return call;
    }
    // DROP DATABASE name by the owner, written to the script file, that
    // stops itself at the halt point.
    lurtest::ProgramCall StoppedDropCall(const std::string& name, const std::string& point,
                                         const std::string& script) const {
        lurtest::ProgramCall call = HaltedCall("", point + ":stop");
        call.args.back() = Write(script, "DROP DATABASE " + name + ";\n");
        return call;
    }
    // lurdbadm making the service XDB (server "dbhost") in the data folder
    // elsewhere, with this registry file; its call is kept for more commands
    // there.
    lurtest::ProgramCall ServiceElsewhere(const std::string& elsewhere) const {
        return There(elsewhere, "lurdbadm", {"create-service", "XDB", "clerk", "pass", "--server", "dbhost"});
    }
    // A program run with the data folder elsewhere and this registry file.
    lurtest::ProgramCall There(const std::string& elsewhere, const std::string& program,
                               std::vector<std::string> args) const {
        lurtest::ProgramCall call{lurtest::BinDir() + "/" + program, std::move(args), service.Dir() + "/stdout.txt",
                                  service.Dir() + "/stderr.txt"};
        call.environment = {{"LURDB_DATA", elsewhere}};
        return call;
    }
    // lurdbadm loading the rows of the file input into C1's Car.Gepjarmu.
    lurtest::ProgramCall LoadCall(const std::string& input) const {
        return {lurtest::BinDir() + "/lurdbadm",
                {"load", "C1", "Car", "Gepjarmu", input},
                service.Dir() + "/load.out",
                service.Dir() + "/load.err"};
    }
    // A statement run there by lursql, logged in to XDB (ServiceElsewhere).
    lurtest::ProgramRun StatementThere(const std::string& elsewhere, const std::string& text) const {
        return lurtest::RunProgram(
            There(elsewhere, "lursql", {"--status", "-u", "clerk", "-p", "pass", "XDB", Write("there.sql", text)}));
    }
    // The registry file grown past what a new store needs, so that a limit
    // between the two fails the registry's writes alone.
    void PadRegistry() const {
        std::ofstream(Registry(), std::ios::app)
            << "[HKEY_LOCAL_MACHINE\\software\\padding]\n\"text\"=\"" << std::string(400 * 1024, 'x') << "\"\n";
    }
    static constexpr long long kRoomy = 320 * 1024;  // a new store fits, the padded registry file does not
    std::string Registry() const { return std::getenv("LUR_REGISTRY"); }
    std::string Store(const std::string& name) const {
        return std::string(std::getenv("LURDB_DATA")) + "/" + name + ".lurdb";
    }
    // The data folder as a drop's mark names it.
    static std::string DataFolder() { return std::filesystem::canonical(std::getenv("LURDB_DATA")).string(); }
    static std::string KeyText(const std::string& name) {
        return "[HKEY_LOCAL_MACHINE\\software\\ludbclients\\" + name + "]";
    }
    // Neither the store nor a file beside it nor the key is left, and the
    // name is free: CREATE DATABASE takes it again (and DROP ends that).
    void ExpectDropped(const std::string& name) const {
        for (const char* suffix : {"", "-wal", "-shm", ".locks", ".locks-wal", ".locks-shm"})
            EXPECT_FALSE(std::filesystem::exists(Store(name) + suffix)) << name << suffix;
        EXPECT_FALSE(Registered(name)) << name;
        lurtest::ProgramRun run = Statement("GARAGE", "owner", "key", "CREATE DATABASE " + name + ";\n");
        EXPECT_EQ(run.status, 0) << run.err;
        run = Statement("GARAGE", "owner", "key", "DROP DATABASE " + name + ";\n");
        EXPECT_EQ(run.status, 0) << run.err;
    }
    bool Registered(const std::string& name) const {
        std::ifstream registry(service.Dir() + "/registry.reg");
        std::string line;
        const std::string key = "\\" + name + "]";
        while (std::getline(registry, line))
            if (line.size() > key.size() && line.compare(line.size() - key.size(), key.size(), key) == 0) return true;
        return false;
    }
};

TEST_F(LurSqlDatabaseTest, CreatedDatabaseTakesALoginAndIsDroppedWhole) {
    lurtest::ProgramRun run = Statement("GARAGE", "owner", "key", "CREATE DATABASE SALES;\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "CREATE DATABASE:SUCCESS:0\nDatabase SALES created.\n\n");
    const std::string store = service.Dir() + "/data/SALES.lurdb";
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_TRUE(Registered("SALES"));

    run = Run("lurdbadm", {"add-user", "SALES", "clerk", "pass"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Statement("SALES", "clerk", "pass", "PRINT 'in sales';\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "PRINT:SUCCESS:0\nin sales\n");

    run = Statement("GARAGE", "owner", "key", "DROP DATABASE SALES;\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "DROP DATABASE:SUCCESS:0\nDatabase SALES dropped.\n\n");
    EXPECT_FALSE(std::filesystem::exists(store));
    EXPECT_FALSE(Registered("SALES"));
    run = Statement("SALES", "clerk", "pass", "PRINT 'gone';\n");
    EXPECT_NE(run.status, 0);
}

// The registry file is shared by every data folder: a name it holds is
// another service's, perhaps on another server, and CREATE DATABASE never
// overwrites or removes its entry, even where the registry cannot be
// written.
TEST_F(LurSqlDatabaseTest, ANameTheRegistryHoldsIsRefusedAndItsEntryKept) {
    const std::string elsewhere = Work() + "/elsewhere";
    lurtest::ProgramCall other = ServiceElsewhere(elsewhere);
    ASSERT_EQ(lurtest::RunProgram(other).status, 0);
    // And one of this data folder, whose store is here too.
    ASSERT_EQ(Run("lurdbadm", {"create-service", "YDB", "clerk", "pass", "--server", "here"}).status, 0);
    PadRegistry();
    const std::string registry = lurtest::WholeFile(Registry());
    // Room for a new store, and for a registry file that shrinks, not grows.
    const auto noGrowth = static_cast<long long>(registry.size());

    const struct {
        const char* name;
        const char* server;
        std::string folder;
        long long limit;
    } cases[] = {{"XDB", "dbhost", std::filesystem::canonical(elsewhere).string(), -1},
                 {"XDB", "dbhost", std::filesystem::canonical(elsewhere).string(), noGrowth},
                 {"YDB", "here", DataFolder(), -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
        const lurtest::ProgramRun run = Limited("CREATE DATABASE " + std::string(c.name) + ";\n", c.limit);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("CREATE DATABASE:ERROR:10005\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string(c.name) + ", registered already in the registry file " + Registry() +
                               " that LUR_REGISTRY names, for the server " + c.server +
                               ", with its store in the data folder " + c.folder + "; nothing was created)"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(lurtest::WholeFile(Registry()), registry);
    }
    EXPECT_FALSE(std::filesystem::exists(Store("XDB")));
    other.args = {"dump", "XDB", "SYSDB", "dbuser"};
    EXPECT_EQ(lurtest::RunProgram(other).status, 0);
    EXPECT_EQ(Run("lurdbadm", {"dump", "YDB", "SYSDB", "dbuser"}).status, 0);
}

// A DROP DATABASE whose registry file cannot be written (here: it may not
// grow past the file-size limit, with SIGXFSZ ignored by the test or, as
// a shell's "ulimit -f" leaves it, by lursql itself) removes nothing: the
// database stays whole and usable; the system's reason is in English, as
// the cause around it, whatever the language of the system's texts. The
// same DROP, run again once the limit is lifted, drops it and frees its
// name.
TEST_F(LurSqlDatabaseTest, ADropThatCannotWriteTheRegistryRemovesNothingAndItsRerunFinishes) {
    PadRegistry();
    for (const bool signalDefault : {false, true}) {
        SCOPED_TRACE(signalDefault);
        ASSERT_TRUE(CreateWithClerk("SALES"));
        const std::string registry = lurtest::WholeFile(Registry());
        lurtest::ProgramRun run = Limited("DROP DATABASE SALES;\n", kRoomy, {{"LC_ALL", "hu_HU.UTF-8"}}, signalDefault);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10038\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("SALES, nothing is dropped: the drop cannot be noted in the key " + KeyText("SALES") +
                               " in the registry file " + Registry() +
                               " that LUR_REGISTRY names: File too large: the file may not grow past the "
                               "file-size limit"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(lurtest::WholeFile(Registry()), registry);
        EXPECT_TRUE(std::filesystem::exists(Store("SALES")));
        run = Statement("SALES", "clerk", "pass", "PRINT 'still here';\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "PRINT:SUCCESS:0\nstill here\n");

        run = Limited("DROP DATABASE SALES;\n", -1);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "DROP DATABASE:SUCCESS:0\nDatabase SALES dropped.\n\n");
        ExpectDropped("SALES");
    }
}

// A DROP DATABASE killed at any of its steps leaves the database whole or
// a state that the same DROP, run again, finishes; meanwhile a login and a
// CREATE DATABASE of the name say how to finish it.
TEST_F(LurSqlDatabaseTest, ADropKilledAtAnyStepIsFinishedByRunningItAgain) {
    const std::string unfinished = "DROP DATABASE SALES, begun with the data folder " + DataFolder() +
                                   ", has not finished: run it again with that data folder to finish it";
    const struct {
        const char* point;
        bool storeLeft;  // the database is still whole and usable
        bool locksLeft;  // a file beside the store (lurdbadm's use left its .locks) is still there
    } cases[] = {
        {"drop-key-marked", true, true},
        {"drop-store-file-removed", false, true},
        {"drop-store-removed", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        ASSERT_TRUE(CreateWithClerk("SALES"));
        lurtest::ProgramRun run = lurtest::RunProgram(HaltedCall("DROP DATABASE SALES;\n", c.point));
        ASSERT_EQ(run.status, -1) << run.err;  // killed
        EXPECT_TRUE(Registered("SALES"));
        EXPECT_EQ(std::filesystem::exists(Store("SALES")), c.storeLeft);
        EXPECT_EQ(std::filesystem::exists(Store("SALES") + ".locks"), c.locksLeft);

        run = Statement("SALES", "clerk", "pass", "PRINT 'in';\n");
        if (c.storeLeft) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.err.find("10007"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(unfinished), std::string::npos) << run.err;
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{"create-service", "SALES", "a", "b"},
                  std::vector<std::string>{"dump", "SALES", "SYSDB", "dbuser"}}) {
                run = Run("lurdbadm", args);
                EXPECT_EQ(run.status, 1) << args[0];
                EXPECT_NE(run.err.find(unfinished), std::string::npos) << run.err;
            }
        }
        run = Statement("GARAGE", "owner", "key", "CREATE DATABASE SALES;\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("CREATE DATABASE:ERROR:10005\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(unfinished), std::string::npos) << run.err;

        run = Statement("GARAGE", "owner", "key", "DROP DATABASE SALES;\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "DROP DATABASE:SUCCESS:0\nDatabase SALES dropped.\n\n");
        ExpectDropped("SALES");
    }
}

// A file beside the store that cannot be removed (an I/O error; here a
// directory in its place) fails the drop instead of passing for done, and
// the same DROP, once the cause is gone, finishes.
TEST_F(LurSqlDatabaseTest, ADropThatCannotRemoveAFileSaysSoAndItsRerunFinishes) {
    ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE SALES;\n").status, 0);
    std::filesystem::create_directories(Store("SALES") + "-wal/inside");
    lurtest::ProgramRun run = Statement("GARAGE", "owner", "key", "DROP DATABASE SALES;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10001\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the store is partly removed: run DROP DATABASE SALES again once the cause is mended "
                           "to finish it"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(Registered("SALES"));

    std::filesystem::remove_all(Store("SALES") + "-wal");
    run = Statement("GARAGE", "owner", "key", "DROP DATABASE SALES;\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectDropped("SALES");
}

// The registry file is shared by every data folder: DROP DATABASE leaves
// alone the key of a service whose store is not in its data folder, and a
// key whose drop another data folder began; the message says so.
TEST_F(LurSqlDatabaseTest, ADropLeavesAloneTheKeyOfAnotherDataFolder) {
    const std::string elsewhere = Work() + "/elsewhere";
    lurtest::ProgramCall other = ServiceElsewhere(elsewhere);
    ASSERT_EQ(lurtest::RunProgram(other).status, 0);

    std::string registry = lurtest::WholeFile(Registry());
    lurtest::ProgramRun run = Statement("GARAGE", "owner", "key", "DROP DATABASE XDB;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10038\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("XDB, the service of the data folder " + std::filesystem::canonical(elsewhere).string() +
                           " (so says its key " + KeyText("XDB") + " in the registry file " + Registry() +
                           " that LUR_REGISTRY names): DROP DATABASE XDB drops it only with that data folder; the "
                           "key is left alone"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(lurtest::WholeFile(Registry()), registry);

    // A drop of SALES here, cut short with the store gone and the key kept.
    ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE SALES;\n").status, 0);
    ASSERT_EQ(lurtest::RunProgram(HaltedCall("DROP DATABASE SALES;\n", "drop-store-removed")).status, -1);
    registry = lurtest::WholeFile(Registry());
    // The same DROP from the other data folder (logged in to XDB there).
    run = StatementThere(elsewhere, "DROP DATABASE SALES;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10038\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SALES, DROP DATABASE SALES, begun with the data folder " + DataFolder() +
                           ", has not finished: run it again with that data folder to finish it; the key " +
                           KeyText("SALES") + " in the registry file " + Registry() +
                           " that LUR_REGISTRY names is left alone"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(lurtest::WholeFile(Registry()), registry);

    run = Statement("GARAGE", "owner", "key", "DROP DATABASE SALES;\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectDropped("SALES");
    other.args = {"dump", "XDB", "SYSDB", "dbuser"};
    EXPECT_EQ(lurtest::RunProgram(other).status, 0);
    EXPECT_TRUE(Registered("XDB"));
}

// A data folder moved with its services (mv A B, LURDB_DATA=B): its stores
// log in as ever, and where a key's folder is needed (DROP DATABASE, a
// login from another folder, a creation of the name) the refusal says that
// the folder is gone and what to do; done, the service drops here.
TEST_F(LurSqlDatabaseTest, AMovedDataFolderIsNamedGoneAndItsKeysFollowIt) {
    const std::string elsewhere = Work() + "/elsewhere";
    const std::string folder = std::filesystem::weakly_canonical(elsewhere).string();
    ASSERT_EQ(lurtest::RunProgram(ServiceElsewhere(elsewhere)).status, 0);
    ASSERT_EQ(lurtest::RunProgram(There(elsewhere, "lurdbadm", {"create-service", "SHOPX", "admin", "secret"})).status,
              0);
    const std::string moved = Work() + "/moved";
    std::filesystem::rename(elsewhere, moved);
    const std::string here = std::filesystem::canonical(moved).string();
    // What the refusals say, the folder that could be the moved one being target.
    const auto gone = [&](const std::string& target) {
        return "the data folder " + folder + " no longer exists: if it was moved to " + target + ", write " + target +
               " as the value \"datafolder\" of the key " + KeyText("SHOPX") + " in the registry file " + Registry() +
               " that LUR_REGISTRY names while no program uses the service; else remove that key from that file";
    };

    lurtest::ProgramRun run = StatementThere(moved, "DROP DATABASE SHOPX;\n");  // logged in to XDB there
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10038\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SHOPX, " + gone(here) + "; nothing is dropped)"), std::string::npos) << run.err;
    run = Statement("SHOPX", "admin", "secret", "PRINT 'in';\n");  // from the fixture's folder
    EXPECT_NE(run.err.find(gone(DataFolder())), std::string::npos) << run.err;
    run = Run("lurdbadm", {"create-service", "SHOPX", "admin", "secret"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(gone(DataFolder())), std::string::npos) << run.err;

    // What the message says, done by hand in the registry file.
    std::string text = lurtest::WholeFile(Registry());
    for (size_t at = 0; (at = text.find("\"datafolder\"=\"" + folder + "\"", at)) != std::string::npos;)
        text.replace(at, 14 + folder.size() + 1, "\"datafolder\"=\"" + here + "\"");
    std::ofstream(Registry(), std::ios::binary | std::ios::trunc) << text;
    run = StatementThere(moved, "DROP DATABASE SHOPX;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Registered("SHOPX"));
    EXPECT_FALSE(std::filesystem::exists(moved + "/SHOPX.lurdb"));
}

// With one registry file and two data folders, the services of the other
// folder keep their keys: the same create-service and CREATE DATABASE here
// are refused naming that folder, a DROP here leaves them alone, and
// there they log in and drop as ever.
TEST_F(LurSqlDatabaseTest, AServiceOfAnotherDataFolderIsNeverTakenOverOrDropped) {
    const std::string elsewhere = Work() + "/elsewhere";
    ASSERT_EQ(lurtest::RunProgram(ServiceElsewhere(elsewhere)).status, 0);
    ASSERT_EQ(lurtest::RunProgram(There(elsewhere, "lurdbadm", {"create-service", "SHOPX", "admin", "secret"})).status,
              0);
    lurtest::ProgramRun run = StatementThere(elsewhere, "CREATE DATABASE SHOPY;\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string registry = lurtest::WholeFile(Registry());
    const std::string folder = std::filesystem::canonical(elsewhere).string();
    const std::string registered = ", registered already in the registry file " + Registry() +
                                   " that LUR_REGISTRY names, for the server localhost, with its store in the data "
                                   "folder " +
                                   folder + ";";

    run = Run("lurdbadm", {"create-service", "SHOPX", "admin", "secret"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("SHOPX is" + registered.substr(1)), std::string::npos) << run.err;
    run = Statement("GARAGE", "owner", "key", "CREATE DATABASE SHOPY;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("CREATE DATABASE:ERROR:10005\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SHOPY" + registered), std::string::npos) << run.err;
    for (const char* name : {"SHOPX", "SHOPY"}) {
        run = Statement("GARAGE", "owner", "key", std::string("DROP DATABASE ") + name + ";\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10038\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string(name) + ", the service of the data folder " + folder), std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(Store(name)));
    }
    EXPECT_EQ(lurtest::WholeFile(Registry()), registry);
    // A login or a command here says where the store is.
    const std::string there = "its key " + KeyText("SHOPX") + " says its store is in the data folder " + folder +
                              ": set LURDB_DATA to that folder";
    run = Statement("SHOPX", "admin", "secret", "PRINT 'in';\n");
    EXPECT_NE(run.err.find("10007"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(there), std::string::npos) << run.err;
    run = Run("lurdbadm", {"dump", "SHOPX", "SYSDB", "dbuser"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(there), std::string::npos) << run.err;

    run = lurtest::RunProgram(There(
        elsewhere, "lursql", {"--status", "-u", "admin", "-p", "secret", "SHOPX", Write("in.sql", "PRINT 'in';\n")}));
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* name : {"SHOPX", "SHOPY"}) {
        run = StatementThere(elsewhere, std::string("DROP DATABASE ") + name + ";\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(Registered(name));
    }
}

// A key an earlier version wrote names no data folder: it belongs to the
// folder that holds its store. It logs in as ever; a creator elsewhere
// refuses it, one here finds the service whole, and DROP here drops it.
TEST_F(LurSqlDatabaseTest, AKeyOfAnEarlierVersionBelongsToTheFolderOfItsStore) {
    ASSERT_EQ(Run("lurdbadm", {"create-service", "OLD", "admin", "secret"}).status, 0);
    std::string text = lurtest::WholeFile(Registry());
    const size_t folderLine = text.find("\"datafolder\"=", text.find(KeyText("OLD")));
    ASSERT_NE(folderLine, std::string::npos);
    text.erase(folderLine, text.find('\n', folderLine) + 1 - folderLine);
    std::ofstream(Registry(), std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(lurtest::SettingsKeyLines(text, "OLD")->size(), lurtest::kCreatedKeyValues - 1);

    lurtest::ProgramRun run = Statement("OLD", "admin", "secret", "PRINT 'in';\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string elsewhere = Work() + "/elsewhere";
    ASSERT_EQ(lurtest::RunProgram(ServiceElsewhere(elsewhere)).status, 0);
    text = lurtest::WholeFile(Registry());
    run = lurtest::RunProgram(There(elsewhere, "lurdbadm", {"create-service", "OLD", "admin", "secret"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("OLD is registered already in the registry file " + Registry() +
                           " that LUR_REGISTRY names, for the server localhost;"),
              std::string::npos)
        << run.err;
    run = StatementThere(elsewhere, "DROP DATABASE OLD;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10007\n"), std::string::npos) << run.err;
    EXPECT_EQ(lurtest::WholeFile(Registry()), text);

    run = Run("lurdbadm", {"create-service", "OLD", "admin", "secret"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("OLD exists already, whole"), std::string::npos) << run.err;
    EXPECT_EQ(lurtest::WholeFile(Registry()), text);
    run = Statement("GARAGE", "owner", "key", "DROP DATABASE OLD;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Registered("OLD"));
    EXPECT_FALSE(std::filesystem::exists(Store("OLD")));
}

// A DROP that stalls after marking the key (a busy machine, Ctrl-Z) stays
// the drop's own: a second DROP meanwhile says another program runs it
// and touches nothing, the database stays usable, and the first, resumed,
// finishes it.
TEST_F(LurSqlDatabaseTest, AStalledDropIsLeftToItsOwnProgram) {
    ASSERT_TRUE(CreateWithClerk("SALES"));
    const lurtest::ProgramCall first = StoppedDropCall("SALES", "drop-key-marked", "first.sql");
    const pid_t dropper = lurtest::StartProgram(first);
    ASSERT_TRUE(lurtest::WaitStopped(dropper));
    const std::string registry = lurtest::WholeFile(Registry());

    lurtest::ProgramRun run = Statement("GARAGE", "owner", "key", "DROP DATABASE SALES;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10027\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SALES, another program is running DROP DATABASE SALES with the data folder " +
                           DataFolder() + "; nothing is dropped by this one)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(lurtest::WholeFile(Registry()), registry);
    run = Statement("SALES", "clerk", "pass", "PRINT 'still here';\n");
    EXPECT_EQ(run.status, 0) << run.err;

    kill(dropper, SIGCONT);
    run = lurtest::Finish(first, dropper);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "DROP DATABASE:SUCCESS:0\nDatabase SALES dropped.\n\n");
    ExpectDropped("SALES");
}

// A drop cut short after removing the store file is finished by the same
// DROP, which removes only the store it marked: one made at the same path
// meanwhile (here by a program with another registry file) stays whole,
// with its own key.
TEST_F(LurSqlDatabaseTest, AFinishedDropLeavesAStoreMadeSinceAlone) {
    ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE SALES;\n").status, 0);
    ASSERT_EQ(lurtest::RunProgram(HaltedCall("DROP DATABASE SALES;\n", "drop-store-file-removed")).status, -1);
    lurtest::ProgramCall other{lurtest::BinDir() + "/lurdbadm",
                               {"create-service", "SALES", "admin", "secret"},
                               service.Dir() + "/stdout.txt",
                               service.Dir() + "/stderr.txt"};
    other.environment = {{"LUR_REGISTRY", Work() + "/other.reg"}};
    lurtest::ProgramRun run = lurtest::RunProgram(other);
    ASSERT_EQ(run.status, 0) << run.err;

    run = Statement("GARAGE", "owner", "key", "DROP DATABASE SALES;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Registered("SALES"));
    other.args = {"dump", "SALES", "SYSDB", "dbuser"};
    run = lurtest::RunProgram(other);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0x01"), std::string::npos) << run.out;
}

// Eight DROPs of one name at the same moment: one drops it; each other
// says the name is not registered (any more) or that another program is
// dropping it, its causes in English as their words are, whatever the
// language of the system's texts.
TEST_F(LurSqlDatabaseTest, OfDropsOfOneNameAtOnceOneDropsIt) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE SALES;\n").status, 0);
        std::vector<lurtest::ProgramCall> calls;
        for (int i = 0; i < 8; ++i) {
            const std::string n = std::to_string(i);
            calls.push_back(LursqlCall("drop" + n, "owner", "key", "GARAGE", "DROP DATABASE SALES;\n"));
            calls.back().environment = {{"LC_ALL", "hu_HU.UTF-8"}};
        }
        std::vector<pid_t> droppers;
        for (const lurtest::ProgramCall& call : calls) droppers.push_back(lurtest::StartProgram(call));
        int dropped = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            const lurtest::ProgramRun run = lurtest::Finish(calls[i], droppers[i]);
            if (run.status == 0) {
                ++dropped;
                EXPECT_EQ(run.out, "DROP DATABASE:SUCCESS:0\nDatabase SALES dropped.\n\n");
                continue;
            }
            EXPECT_EQ(run.status, 1);
            const bool unregistered = run.err.find("DROP DATABASE:ERROR:10039\n") != std::string::npos &&
                                      run.err.find("SALES, not in the registry file ") != std::string::npos;
            const bool beingDropped =
                run.err.find("DROP DATABASE:ERROR:10027\n") != std::string::npos &&
                run.err.find("SALES, another program is running DROP DATABASE SALES with the data folder " +
                             DataFolder() + "; nothing is dropped by this one)") != std::string::npos;
            EXPECT_TRUE(unregistered || beingDropped) << run.err;
        }
        EXPECT_EQ(dropped, 1);
        ExpectDropped("SALES");
    }
}

// A pipe-like input of a load: a FIFO that the test writes once lurdbadm
// has opened it, which lurdbadm does after it opened the store and counted
// as its user.
class LoadInput {
public:
    explicit LoadInput(std::string path) : m_path(std::move(path)) { mkfifo(m_path.c_str(), 0600); }
    ~LoadInput() { Close(); }
    const std::string& Path() const { return m_path; }
    // Opens the FIFO for writing once the loader has it open; false when
    // the loader ended first.
    bool Open(pid_t loader) {
        while ((m_fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            int status = 0;
            if (errno != ENXIO || waitpid(loader, &status, WNOHANG) == loader) return false;
        }
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        return true;
    }
    void Write(const std::string& text) { EXPECT_EQ(write(m_fd, text.data(), text.size()), ssize_t(text.size())); }
    void Close() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// lurdbadm counts as a user of the store it opens, as a login does: a DROP
// meanwhile is refused, naming it, and the load goes on.
TEST_F(LurSqlDatabaseTest, ADropWaitsForTheEndOfALoad) {
    ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE C1;\n").status, 0);
    ASSERT_EQ(Run("lurdbadm", {"create-tablespace", "C1", Write("car.schema", kSchema)}).status, 0);
    LoadInput input(Work() + "/rows.csv");
    const lurtest::ProgramCall load = LoadCall(input.Path());
    const pid_t loader = lurtest::StartProgram(load);
    ASSERT_TRUE(input.Open(loader)) << lurtest::WholeFile(load.errFile);
    input.Write("GJ_ID\n1\n");

    lurtest::ProgramRun run = Statement("GARAGE", "owner", "key", "DROP DATABASE C1;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10027\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": nothing is dropped: a program uses it (a login, this session's own too, or a "
                           "lurdbadm command at work on it); run DROP DATABASE C1 again once that has ended)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(Registered("C1"));

    input.Write("2\n");
    input.Close();
    run = lurtest::Finish(load, loader);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 rows loaded into Car.Gepjarmu\n");
    EXPECT_EQ(Run("lurdbadm", {"dump", "C1", "Car", "Gepjarmu"}).out, "GJ_ID\n1\n2\n");
}

// A load whose store a DROP removes (the drop's check of the store's users
// came before the load opened it) never says it loaded rows that went with
// the store: while the drop holds the store it cannot write, and after the
// drop, with the service made again meanwhile, it finds its store gone and
// loads nothing, neither there nor into the new store.
TEST_F(LurSqlDatabaseTest, ALoadNeverReportsRowsADropTookAway) {
    ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE C1;\n").status, 0);
    const std::string schema = Write("car.schema", kSchema);
    ASSERT_EQ(Run("lurdbadm", {"create-tablespace", "C1", schema}).status, 0);
    const lurtest::ProgramCall drop = StoppedDropCall("C1", "drop-users-checked", "drop.sql");
    const pid_t dropper = lurtest::StartProgram(drop);
    ASSERT_TRUE(lurtest::WaitStopped(dropper));

    // Held by the drop: the load waits as long as it may, then writes nothing.
    lurtest::ProgramCall waiting = LoadCall(Write("rows.csv", "GJ_ID\n7\n"));
    waiting.environment = {{"LURDB_BUSY_TIMEOUT_MS", "1"}};
    lurtest::ProgramRun run = lurtest::RunProgram(waiting);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the store of service C1 is busy"), std::string::npos) << run.err;

    // The drop holds the logins' file too: this load's record as a user
    // waits no longer, and it runs unrecorded, as it would if that failed.
    LoadInput input(Work() + "/rows.fifo");
    lurtest::ProgramCall load = LoadCall(input.Path());
    load.environment = {{"LURDB_BUSY_TIMEOUT_MS", "1"}};
    const pid_t loader = lurtest::StartProgram(load);
    ASSERT_TRUE(input.Open(loader)) << lurtest::WholeFile(load.errFile);
    input.Write("GJ_ID\n1\n");
    kill(dropper, SIGCONT);
    run = lurtest::Finish(drop, dropper);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE C1;\n").status, 0);
    ASSERT_EQ(Run("lurdbadm", {"create-tablespace", "C1", schema}).status, 0);

    input.Write("2\n");
    input.Close();
    run = lurtest::Finish(load, loader);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "lurdbadm: C1 was dropped after lurdbadm opened it (its store " + Store("C1") +
                           " is gone, or is another store now); nothing of " + input.Path() + " was loaded\n");
    EXPECT_EQ(Run("lurdbadm", {"dump", "C1", "Car", "Gepjarmu"}).out, "GJ_ID\n");
}

// A lurdbadm command that writes, and that opened the store after a drop
// had checked its users, finds the store gone inside its write and changes
// nothing, never saying it did.
TEST_F(LurSqlDatabaseTest, ACommandThatOpenedAStoreADropThenRemovedChangesNothing) {
    const std::string schema = Write("car.schema", kSchema);
    const std::vector<std::vector<std::string>> commands{{"add-user", "C1", "clerk2", "pass"},
                                                         {"disable-user", "C1", "clerk"},
                                                         {"remove-user", "C1", "clerk"},
                                                         {"create-tablespace", "C1", schema}};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        ASSERT_TRUE(CreateWithClerk("C1"));
        const lurtest::ProgramCall drop = StoppedDropCall("C1", "drop-users-checked", "drop.sql");
        const pid_t dropper = lurtest::StartProgram(drop);
        ASSERT_TRUE(lurtest::WaitStopped(dropper));

        lurtest::ProgramCall command{lurtest::BinDir() + "/lurdbadm", args, service.Dir() + "/admin.out",
                                     service.Dir() + "/admin.err"};
        // Its record as a user waits no longer for the drop's hold of the
        // logins' file: it runs unrecorded, as when that fails.
        command.environment = {{"LUR_TEST_HALT_AT", "admin-store-opened:stop"}, {"LURDB_BUSY_TIMEOUT_MS", "1"}};
        const pid_t admin = lurtest::StartProgram(command);
        ASSERT_TRUE(lurtest::WaitStopped(admin));
        kill(dropper, SIGCONT);
        lurtest::ProgramRun run = lurtest::Finish(drop, dropper);
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(std::filesystem::exists(Store("C1")));

        kill(admin, SIGCONT);
        run = lurtest::Finish(command, admin);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("lurdbadm: C1 was dropped after lurdbadm opened it (its store " + Store("C1") +
                               " is gone, or is another store now); "),
                  std::string::npos)
            << run.err;
    }
}

// A login that a DROP DATABASE did not see (it logs in after the drop
// counted the logins) never gets a session on the removed store, nor on a
// store made at its path again: it ends with the store gone, and its
// INSERT and COMMIT never run. Stopped before its record, where the store
// is gone (no companion file to record in), or made anew (the record is
// written, and taken back).
TEST_F(LurSqlDatabaseTest, ALoginADropDidNotSeeNeverWritesIntoTheRemovedStore) {
    const std::string schema = Write("car.schema", kSchema);
    for (const bool madeAnew : {false, true}) {
        SCOPED_TRACE(madeAnew ? "made anew" : "gone");
        const auto makeC1 = [&] {
            return CreateWithClerk("C1") && Run("lurdbadm", {"create-tablespace", "C1", schema}).status == 0;
        };
        ASSERT_TRUE(makeC1());
        lurtest::ProgramCall login =
            LursqlCall("login", "clerk", "pass", "C1", "INSERT INTO Car.Gepjarmu (GJ_ID) VALUES (5);\nCOMMIT;\n");
        login.environment = {{"LUR_TEST_HALT_AT", "login-store-opened:stop"}};
        const pid_t loggingIn = lurtest::StartProgram(login);
        ASSERT_TRUE(lurtest::WaitStopped(loggingIn));
        lurtest::ProgramRun run = Statement("GARAGE", "owner", "key", "DROP DATABASE C1;\n");
        ASSERT_EQ(run.status, 0) << run.err;
        if (madeAnew) {
            ASSERT_TRUE(makeC1());
        }

        kill(loggingIn, SIGCONT);
        run = lurtest::Finish(login, loggingIn);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out.find("INSERT"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("error 10007: The service has no database store.\n (C1, InitUserEx, the store file " +
                               Store("C1") + " in the folder that LURDB_DATA names" +
                               (madeAnew ? ", that store was made anew after a DROP DATABASE removed the one this "
                                           "login found: log in again)"
                                         : ", which does not exist)")),
                  std::string::npos)
            << run.err;
        if (madeAnew) {
            EXPECT_EQ(Run("lurdbadm", {"dump", "C1", "Car", "Gepjarmu"}).out, "GJ_ID\n");
            ASSERT_EQ(Statement("GARAGE", "owner", "key", "DROP DATABASE C1;\n").status, 0);  // its record went too
        }
        EXPECT_FALSE(std::filesystem::exists(Store("C1")));
    }
}

// A DROP DATABASE holds the logins off from its check of them to the
// store's removal: a login meanwhile waits (here no longer than 1 ms, so
// it answers busy), and once the drop is over finds no store.
TEST_F(LurSqlDatabaseTest, ALoginWaitsForADropUnderWayAndThenFindsNoStore) {
    ASSERT_TRUE(CreateWithClerk("C1"));
    const lurtest::ProgramCall drop = StoppedDropCall("C1", "drop-users-checked", "drop.sql");
    const pid_t dropper = lurtest::StartProgram(drop);
    ASSERT_TRUE(lurtest::WaitStopped(dropper));

    lurtest::ProgramCall login = LursqlCall("login", "clerk", "pass", "C1", "COMMIT;\n");
    login.environment = {{"LURDB_BUSY_TIMEOUT_MS", "1"}};
    lurtest::ProgramRun run = lurtest::RunProgram(login);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("10018"), std::string::npos) << run.err;

    kill(dropper, SIGCONT);
    run = lurtest::Finish(drop, dropper);
    EXPECT_EQ(run.status, 0) << run.err;
    login.environment.clear();
    run = lurtest::RunProgram(login);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("10039"), std::string::npos) << run.err;  // no key, no store
    ExpectDropped("C1");
}

// A DROP DATABASE that meets a restore (which keeps logins out while it
// runs, and is itself a user of the service) refuses at once, naming it,
// and drops the service once the restore is over.
TEST_F(LurSqlDatabaseTest, ADropThatMeetsARestoreRefusesAtOnce) {
    ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE C1;\n").status, 0);
    const lurtest::ProgramRun archived = Run("lurdbadm", {"archive", "C1"});
    ASSERT_EQ(archived.status, 0) << archived.err;
    const std::string archive = archived.out.substr(archived.out.rfind('\n', archived.out.size() - 2) + 1);
    lurtest::ProgramCall restore{lurtest::BinDir() + "/lurdbadm",
                                 {"restore", "C1", archive.substr(0, archive.size() - 1)},
                                 service.Dir() + "/restore.out",
                                 service.Dir() + "/restore.err"};
    restore.environment = {{"LUR_TEST_HALT_AT", "restore-alone:stop"}};
    const pid_t restorer = lurtest::StartProgram(restore);
    ASSERT_TRUE(lurtest::WaitStopped(restorer));

    // Waiting for the restore would end in busy (10018) after 1 ms.
    lurtest::ProgramCall drop = OwnerCall("DROP DATABASE C1;\n");
    drop.environment.emplace_back("LURDB_BUSY_TIMEOUT_MS", "1");
    lurtest::ProgramRun run = lurtest::RunProgram(drop);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("DROP DATABASE:ERROR:10027"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(Store("C1")));

    kill(restorer, SIGCONT);
    run = lurtest::Finish(restore, restorer);
    EXPECT_EQ(run.status, 0) << run.err;
    run = Statement("GARAGE", "owner", "key", "DROP DATABASE C1;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectDropped("C1");
}

// Keys as programs before the drop's mark wrote them (no "dropping" value)
// are dropped as ever, by several programs at the same moment, beside one
// that creates a database: every change of each is in the registry after.
TEST_F(LurSqlDatabaseTest, SeveralProgramsDropAndCreateAtTheSameMoment) {
    const std::vector<std::string> names{"ONE", "TWO", "THREE"};
    for (const std::string& name : names)
        ASSERT_EQ(Statement("GARAGE", "owner", "key", "CREATE DATABASE " + name + ";\n").status, 0) << name;
    ASSERT_EQ(lurtest::WholeFile(Registry()).find("dropping"), std::string::npos);

    std::vector<std::string> statements;
    for (const std::string& name : names) statements.push_back("DROP DATABASE " + name + ";\n");
    statements.push_back("CREATE DATABASE FOUR;\n");
    std::vector<lurtest::ProgramCall> calls;
    for (size_t i = 0; i < statements.size(); ++i) {
        const std::string n = std::to_string(i);
        calls.push_back(LursqlCall("s" + n, "owner", "key", "GARAGE", statements[i]));
    }
    std::vector<pid_t> children;
    for (const lurtest::ProgramCall& call : calls) children.push_back(lurtest::StartProgram(call));
    for (size_t i = 0; i < calls.size(); ++i) {
        const lurtest::ProgramRun run = lurtest::Finish(calls[i], children[i]);
        EXPECT_EQ(run.status, 0) << statements[i] << run.err;
    }
    for (const std::string& name : names) ExpectDropped(name);
    EXPECT_TRUE(Registered("FOUR"));
    EXPECT_TRUE(Registered("GARAGE"));
    EXPECT_TRUE(std::filesystem::exists(Store("FOUR")));
}

// A CREATE DATABASE killed at any point of its work leaves its key whole or
// absent, and the same statement run again completes the database (or
// finds it whole and says so); DROP DATABASE then takes it.
TEST_F(LurSqlDatabaseTest, AKilledCreateIsCompletedByTheSameStatement) {
    int number = 0;
    for (const auto& c : lurtest::kCreationHaltPoints) {
        SCOPED_TRACE(c.point);
        const std::string name = "K" + std::to_string(++number);
        const std::string create = "CREATE DATABASE " + name + ";\n";
        EXPECT_EQ(lurtest::RunProgram(HaltedCall(create, c.point)).status, -1);  // killed
        EXPECT_TRUE(lurtest::SettingsKeyWholeOrAbsent(lurtest::WholeFile(Registry()), name));

        lurtest::ProgramRun run = lurtest::RunProgram(OwnerCall(create));
        if (c.wholeAfterKill) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("CREATE DATABASE:ERROR:10005\n"), std::string::npos) << run.err;
            EXPECT_NE(
                run.err.find(name + ", exists already, whole: its key is in the registry file " + Registry() +
                             " that LUR_REGISTRY names and its store is " + Store(name) + "; nothing was changed)"),
                std::string::npos)
                << run.err;
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, "CREATE DATABASE:SUCCESS:0\nDatabase " + name + " created.\n\n");
        }
        EXPECT_EQ(
            lurtest::SettingsKeyLines(lurtest::WholeFile(Registry()), name).value_or(std::vector<std::string>{}).size(),
            lurtest::kCreatedKeyValues);
        run = lurtest::RunProgram(OwnerCall("DROP DATABASE " + name + ";\n"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Store(name)));
        EXPECT_FALSE(Registered(name));
    }
}

// A key a live CREATE DATABASE wrote is its own: a second one of the name
// waits for it, never takes the key over (the first, finding then a store
// it cannot make, would take its key back from under the database made),
// and then finds the database made.
TEST_F(LurSqlDatabaseTest, AKeyALiveCreateWroteIsNeverTakenOver) {
    const lurtest::ProgramCall first = HaltedCall("CREATE DATABASE SHOP;\n", "key-written:stop");
    const pid_t holder = lurtest::StartProgram(first);
    int status = 0;
    ASSERT_TRUE(lurtest::WaitStopped(holder, &status));
    const lurtest::ProgramCall second = LursqlCall("second", "owner", "key", "GARAGE", "CREATE DATABASE SHOP;\n");
    const pid_t waiter = lurtest::StartProgram(second);
    const bool waited =
        lurtest::WaitUntilALockOfIsWaitedFor(std::string(std::getenv("LURDB_DATA")) + "/.lurdb.lock", waiter, &status);
    EXPECT_TRUE(waited) << "the second ended while the first lived: " << lurtest::WholeFile(second.errFile);
    kill(holder, SIGCONT);
    const lurtest::ProgramRun made = lurtest::Finish(first, holder);
    EXPECT_EQ(made.status, 0) << made.err;
    if (waited) {
        const lurtest::ProgramRun refused = lurtest::Finish(second, waiter);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("SHOP, exists already, whole"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(
        lurtest::SettingsKeyLines(lurtest::WholeFile(Registry()), "SHOP").value_or(std::vector<std::string>{}).size(),
        lurtest::kCreatedKeyValues);
    const lurtest::ProgramRun user = Run("lurdbadm", {"add-user", "SHOP", "clerk", "pass"});
    EXPECT_EQ(user.status, 0) << user.err;
    // A login to it works; that login stands in the way of its own DROP.
    const lurtest::ProgramRun login = Statement("SHOP", "clerk", "pass", "DROP DATABASE SHOP;\n");
    EXPECT_NE(login.err.find("DROP DATABASE:ERROR:10027\n"), std::string::npos) << login.err;
    EXPECT_EQ(Statement("GARAGE", "owner", "key", "DROP DATABASE SHOP;\n").status, 0);
}

// A store without a key that holds data is never taken over: CREATE
// DATABASE names the file and what to do, and changes nothing.
TEST_F(LurSqlDatabaseTest, AKeylessStoreThatHoldsDataIsNamedAndKept) {
    ASSERT_TRUE(CreateWithClerk("SALES"));
    ASSERT_EQ(win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, "software\\ludbclients\\SALES"), 0);
    const std::string registry = lurtest::WholeFile(Registry());

    const lurtest::ProgramRun run = lurtest::RunProgram(OwnerCall("CREATE DATABASE SALES;\n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("CREATE DATABASE:ERROR:10005\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SALES, has a store, " + Store("SALES") + ", but no key in the registry file " + Registry() +
                           " that LUR_REGISTRY names; a store that holds data is never taken over, so nothing was "
                           "created: move that file (and the files beside it named like it) out of the folder to "
                           "create the service here, or use the LUR_REGISTRY it was made with)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(lurtest::WholeFile(Registry()), registry);
    EXPECT_NE(Run("lurdbadm", {"dump", "SALES", "SYSDB", "dbuser"}).out.find("0x01"), std::string::npos);
}

// The undo of a CREATE DATABASE whose store cannot be made deletes the key
// it wrote, never a key another program wrote in the meantime.
TEST_F(LurSqlDatabaseTest, TheUndoOfAFailedCreateKeepsAnotherProgramsKey) {
    std::ofstream(Store("ODD"), std::ios::binary) << "not a store";  // the store cannot be made
    const lurtest::ProgramRun run = lurtest::CreationWhoseKeyIsReplacedMeanwhile(
        HaltedCall("CREATE DATABASE ODD;\n", "key-written:stop"), Registry(), "ODD");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("CREATE DATABASE:ERROR:10005\n"), std::string::npos) << run.err;
    EXPECT_EQ(lurtest::SettingsKeyLines(lurtest::WholeFile(Registry()), "ODD"),
              std::vector<std::string>{"\"server\"=\"elsewhere\""});
    EXPECT_EQ(lurtest::WholeFile(Store("ODD")), "not a store");
}

}  // namespace
