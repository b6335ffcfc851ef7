// CREATE and DROP DATABASE (the server's store and the registered client
// settings) and ALTER DATABASE ADD/DROP BLOBFILE (SYSDB's "fileblobs"),
// run through the SQL session against a service of the client library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConnectInfo.h"
#include "ConnectionFixture.h"
#include "FunctionLoader.h"
#include "HeldChild.h"
#include "LuConn.h"
#include "RdmFileImport.h"
#include "ScopedClientFunction.h"

using lurtest::ScopedClientFunction;

namespace {

// The schema the fixture is built from; the fixture logs in to the service SQLDB, whose store is
// later checked to survive every refused drop.
constexpr const char* kSchema =
    "tablespace Car 7 1.0.0.0\n"
    "table Gepjarmu\n"
    "  field GJ_ID l 4 u\n";

// What CREATE DATABASE sent to the client library; the call goes on to the
// library's own function.
struct CreateCall {
    // The three arguments as the library received them, copied into strings so they outlive the
    // call.
    std::string name;
    std::string databasePath;
    std::string archivePath;
};
// Global because RecordCreate is a plain function pointer with no object to hold state; the
// constructor and each loop clear it, so a count of 1 means exactly one call for the statement
// just run.
std::vector<CreateCall> g_createCalls;
// Filled when the fixture's member initializers run, before the recorder puts RecordCreate in the
// loader.
lurdbcli::CreateDatabaseFn g_realCreate = nullptr;

// Records the call, then forwards it unchanged and returns the library's status, so the store
// really is created and later DROPs have something to remove.
int32_t RecordCreate(int32_t handle, const char* name, const char* databasePath, const char* archivePath) {
    g_createCalls.push_back({name, databasePath, archivePath});
    return g_realCreate(handle, name, databasePath, archivePath);
}

// Each test gets a fresh connection fixture, a session bound to its tablespaces, and the loader's
// create function routed through RecordCreate.
class SqlDatabaseTest : public ::testing::Test {
protected:
    // The second argument of SetSession is passed as false, as in the data tests.
    SqlDatabaseTest() {
        session.SetSession(fixture.Tablespaces(), false);
        // The record is global and would otherwise keep calls from an earlier test.
        g_createCalls.clear();
    }

    // Runs one statement; its status.
    std::string Run(const std::string& statement) {
        // Unlike the data tests, this Run returns only the status; the message is read separately
        // through Message().
        session.RunText(statement.c_str());
        return session.GetStatus();
    }
    std::string Message() { return session.GetSqlResultText(); }

    // Uses a fresh LuConn, so it reads what is registered, not what the session holds; settings
    // are copied out whether or not the key was found.
    static bool Registered(const std::string& name, ConnectInfo* info = nullptr) {
        ConnectInfo settings;
        const bool found = LuConn().ReadClientSettings(name, settings);
        if (info) *info = settings;
        return found;
    }
    // Reads the whole registry file named by LUR_REGISTRY, in binary, so refused drops can be
    // checked to leave it byte for byte as it was.
    static std::string RegistryText() {
        std::ifstream file(std::getenv("LUR_REGISTRY"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    bool StoreExists(const std::string& service) {
        // Callers pass upper-case names such as SALES while the statements write sales, because
        // the store file is named in upper case.
        return std::filesystem::exists(fixture.Service().Dir() + "/data/" + service + ".lurdb");
    }

    lurtest::ConnectionFixture fixture{kSchema, "SQLDB"};
    RdmFileImport session;
    // The library's own function, taken before the recorder replaces it.
    lurdbcli::CreateDatabaseFn realCreate = g_realCreate = GetFunctionLoader().pfCreateDatabase;
    // Declared after realCreate, so it is initialized after it: g_realCreate already holds the
    // library's function when the pointer is replaced, and RecordCreate never forwards to itself.
    ScopedClientFunction<lurdbcli::CreateDatabaseFn> recorder{GetFunctionLoader().pfCreateDatabase, &RecordCreate};
};

// ---- CREATE DATABASE -------------------------------------------------------------------------

TEST_F(SqlDatabaseTest, CreateSendsDefaultsOrClausesAndRegistersTheSettings) {
    // name and sentName differ only when COLLATE is given: north with COLLATE hu is sent as
    // north:hu.
    struct Case {
        std::string statement;
        std::string name;  // as registered and reported
        std::string sentName;
        std::string databasePath;
        std::string archivePath;
        std::string server;
    };
    // Without clauses the paths default to %DBHOME%\name and %ARCHIVEHOME%\name and the server to
    // localhost; the third case gives only ARCHIVE, in lower case.
    const Case cases[] = {
        {"CREATE DATABASE sales;", "sales", "sales", "%DBHOME%\\sales", "%ARCHIVEHOME%\\sales", "localhost"},
        {"CREATE DATABASE north ON dbsrv COLLATE hu DBPATH '/srv/db' ARCHIVE '/srv/arc';", "north", "north:hu",
         "/srv/db", "/srv/arc", "dbsrv"},
        {"create database south archive '/a';", "south", "south", "%DBHOME%\\south", "/a", "localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        g_createCalls.clear();
        EXPECT_EQ(Run(c.statement), "CREATE DATABASE:SUCCESS:0");
        EXPECT_EQ(Message(), "Database " + c.name + " created.\n");
        ASSERT_EQ(g_createCalls.size(), 1u);
        EXPECT_EQ(g_createCalls[0].name, c.sentName);
        EXPECT_EQ(g_createCalls[0].databasePath, c.databasePath);
        EXPECT_EQ(g_createCalls[0].archivePath, c.archivePath);

        // Each create registers settings keyed by the name: service equal to the name, the ON host
        // or localhost, open mode s, no user and a zero timeout.
        ConnectInfo settings;
        ASSERT_TRUE(Registered(c.name, &settings));
        EXPECT_EQ(settings.GetText(ConnectInfo::kService), c.name);
        EXPECT_EQ(settings.GetText(ConnectInfo::kServer), c.server);
        EXPECT_EQ(settings.GetText(ConnectInfo::kOpenMode), "s");
        EXPECT_EQ(settings.GetText(ConnectInfo::kUser), "");
        EXPECT_EQ(settings.GetInt(ConnectInfo::kTimeout), 0);
    }
    // Only sales is checked on disk; it is the case created with the default database path on
    // localhost.
    EXPECT_TRUE(StoreExists("SALES"));
}

TEST_F(SqlDatabaseTest, RefusedCreatesAndDropsChangeNothing) {
    // One character more than the 31 the name check allows.
    const std::string longName(32, 'n');
    struct Case {
        std::string statement;
        std::string status;
        std::string text;  // part of the error's text
    };
    const Case cases[] = {
        {"CREATE DATABASE;", "CREATE DATABASE:ERROR:2020", "Missing database name!"},
        {"CREATE DATABASE sales ON;", "CREATE DATABASE:ERROR:2020", "Missing value after ON clausure!"},
        {"CREATE DATABASE sales COLLATE;", "CREATE DATABASE:ERROR:2020", "Missing value after COLLATE clausure!"},
        {"CREATE DATABASE sales DBPATH;", "CREATE DATABASE:ERROR:2020", "Missing value after DBPATH clausure!"},
        {"CREATE DATABASE sales ARCHIVE;", "CREATE DATABASE:ERROR:2020", "Missing value after ARCHIVE clausure!"},
        // clauses out of order, repeated or followed by anything
        {"CREATE DATABASE sales DBPATH p ON h;", "CREATE DATABASE:ERROR:2020", " ON"},
        {"CREATE DATABASE sales ON h ON h;", "CREATE DATABASE:ERROR:2020", " ON"},
        {"CREATE DATABASE sales extra;", "CREATE DATABASE:ERROR:2020", "extra"},
        // names that do not fit the settings, leave the data directory, or
        // hold the colon that the server reads a collation after
        {"CREATE DATABASE '';", "CREATE DATABASE:ERROR:2022", "1 to 31 characters"},
        {"CREATE DATABASE 'a:b';", "CREATE DATABASE:ERROR:2022", "\"a:b\""},
        {"DROP DATABASE 'a:b';", "DROP DATABASE:ERROR:2022", "\"a:b\""},
        {"CREATE DATABASE " + longName + ";", "CREATE DATABASE:ERROR:2022", longName},
        {"CREATE DATABASE 'a/b';", "CREATE DATABASE:ERROR:2022", "a/b"},
        {"CREATE DATABASE 'a\\\\b';", "CREATE DATABASE:ERROR:2022", "a\\b"},
        {"CREATE DATABASE 'a..b';", "CREATE DATABASE:ERROR:2022", "a..b"},
        {"CREATE DATABASE sales ON " + std::string(32, 'h') + ";", "CREATE DATABASE:ERROR:2022", "host"},
        {"DROP DATABASE;", "DROP DATABASE:ERROR:2020", "Missing database name!"},
        {"DROP DATABASE sales extra;", "DROP DATABASE:ERROR:2020", "extra"},
        {"DROP DATABASE '../SQLDB';", "DROP DATABASE:ERROR:2022", "../SQLDB"},
        {"DROP DATABASE " + longName + ";", "DROP DATABASE:ERROR:2022", longName},
        // no registered settings: nothing is sent to the server
        {"DROP DATABASE nosuch;", "DROP DATABASE:ERROR:10039", "nosuch"},
    };
    // None of these cases may touch the library, the registry or the store; the checks after the
    // loop confirm it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Run(c.statement), c.status);
        const std::string message = Message();
        // The prefix is chosen by the statement's first letter: C for CREATE, otherwise DROP.
        // rfind with position 0 tests that the message starts with it.
        const std::string prefix = c.statement[0] == 'C' ? "Can not create database\r\n" : "Can not drop database\r\n";
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
    // Every refusal happens before the client library is called, as the recorder saw nothing.
    EXPECT_TRUE(g_createCalls.empty());
    EXPECT_FALSE(Registered("sales"));
    EXPECT_FALSE(StoreExists("SALES"));
    // The refused '../SQLDB' drop left the fixture's own store in place.
    EXPECT_TRUE(StoreExists("SQLDB"));
}

// ---- DROP DATABASE ---------------------------------------------------------------------------

TEST_F(SqlDatabaseTest, DropRemovesTheStoreAndTheSettings) {
    ASSERT_EQ(Run("CREATE DATABASE sales;"), "CREATE DATABASE:SUCCESS:0");
    ASSERT_TRUE(StoreExists("SALES"));
    EXPECT_EQ(Run("DROP DATABASE sales;"), "DROP DATABASE:SUCCESS:0");
    EXPECT_EQ(Message(), "Database sales dropped.\n");
    EXPECT_FALSE(StoreExists("SALES"));
    // Both the store and the key are gone after one DROP.
    EXPECT_FALSE(Registered("sales"));
    // Gone from both: a second drop has no settings to go by.
    EXPECT_EQ(Run("DROP DATABASE sales;"), "DROP DATABASE:ERROR:10039");
}

// DROP resolves the name through the registered key and drops the service that key names.
TEST_F(SqlDatabaseTest, DropGoesByTheRegisteredServiceAndKeepsTheSettingsWhenRefused) {
    ASSERT_EQ(Run("CREATE DATABASE sales;"), "CREATE DATABASE:SUCCESS:0");
    // A key named otherwise whose service is sales drops sales.
    ConnectInfo alias;
    alias.SetText(ConnectInfo::kService, "sales");
    alias.SetText(ConnectInfo::kServer, "localhost");
    ASSERT_TRUE(LuConn::WriteClientSettings("shop", alias));
    EXPECT_EQ(Run("DROP DATABASE shop;"), "DROP DATABASE:SUCCESS:0");
    EXPECT_FALSE(StoreExists("SALES"));
    // Only the key named in DROP is removed; the key sales, which also names the dropped service,
    // stays registered.
    EXPECT_FALSE(Registered("shop"));
    EXPECT_TRUE(Registered("sales"));

    // The server refuses to drop the database this session is logged in to;
    // the key's mark of the drop goes again, so the registry is as it was.
    const std::string registry = RegistryText();
    // The fixture's session is logged in to SQLDB, so the server refuses; the snapshot taken just
    // before shows the registry unchanged.
    EXPECT_EQ(Run("DROP DATABASE SQLDB;"), "DROP DATABASE:ERROR:10027");
    EXPECT_NE(Message().find("nothing is dropped"), std::string::npos) << Message();
    EXPECT_TRUE(StoreExists("SQLDB"));
    EXPECT_EQ(RegistryText(), registry);
}

// A second process at the same moment, logged in to the database: the drop
// is refused with nothing removed and the key as it was (its mark taken
// away again); once that process is gone, the same DROP drops it.
TEST_F(SqlDatabaseTest, ADropRefusedForAnotherProcessLoggedInLeavesAllAsItWas) {
    ASSERT_EQ(Run("CREATE DATABASE sales;"), "CREATE DATABASE:SUCCESS:0");
    // Gives the child process a user it can log in to sales with.
    ASSERT_EQ(fixture.Service().RunAdmin("add-user sales clerk pass"), 0);
    const std::string registry = RegistryText();
    lurtest::HeldChild other;
    // The lambda runs in the child; it returns whether the login succeeded, and a thrown
    // LurExceptBase counts as a failed login.
    ASSERT_TRUE(other.Start([] {
        try {
            // Static so the connection stays open after the lambda returns.
            static LuConn held;  // logged in for the child's life
            return held.Open("sales", "clerk", "pass", false);
        } catch (const LurExceptBase&) {
            return false;
        }
    }));
    EXPECT_EQ(Run("DROP DATABASE sales;"), "DROP DATABASE:ERROR:10027");
    EXPECT_NE(Message().find("nothing is dropped"), std::string::npos) << Message();
    EXPECT_TRUE(StoreExists("SALES"));
    EXPECT_EQ(RegistryText(), registry);

    // With the child ended, no other login holds sales and the same DROP succeeds.
    other.Stop();
    EXPECT_EQ(Run("DROP DATABASE sales;"), "DROP DATABASE:SUCCESS:0");
    EXPECT_FALSE(StoreExists("SALES"));
    EXPECT_FALSE(Registered("sales"));
}

TEST_F(SqlDatabaseTest, DropWithoutTheClientFunctionIs10038) {
    ASSERT_EQ(Run("CREATE DATABASE sales;"), "CREATE DATABASE:SUCCESS:0");
    // The drop function pointer is set to null; the statement fails with 10038, the message names
    // pfDropDatabase, and the settings stay registered.
    ScopedClientFunction<lurdbcli::DropDatabaseFn> missing{GetFunctionLoader().pfDropDatabase, nullptr};
    EXPECT_EQ(Run("DROP DATABASE sales;"), "DROP DATABASE:ERROR:10038");
    EXPECT_NE(Message().find("pfDropDatabase"), std::string::npos) << Message();
    EXPECT_TRUE(Registered("sales"));
}

// ---- ALTER DATABASE: blob files --------------------------------------------------------------

TEST_F(SqlDatabaseTest, BlobFilesAreAddedAndDroppedByAlias) {
    // The blob file is registered in SYSDB's fileblobs table as an alias,filename row.
    EXPECT_EQ(Run("ALTER DATABASE ADD BLOBFILE 'pics.blb' AS pics;"), "ALTER DATABASE:SUCCESS:0");
    EXPECT_EQ(Message(), "Database altered pics blobfile added.");
    EXPECT_EQ(Run("alter database add blobfile 'docs.blb' as docs;"), "ALTER DATABASE:SUCCESS:0");
    const std::string rows = fixture.Dump("SYSDB", "fileblobs");
    EXPECT_NE(rows.find("pics,pics.blb"), std::string::npos) << rows;
    EXPECT_NE(rows.find("docs,docs.blb"), std::string::npos) << rows;

    // A second ADD with an existing alias is refused even though its filename differs.
    EXPECT_EQ(Run("ALTER DATABASE ADD BLOBFILE 'other.blb' AS pics;"), "ALTER DATABASE:ERROR:2020");
    EXPECT_NE(Message().find("Following blobfile exist, cannot create: pics)"), std::string::npos) << Message();

    EXPECT_EQ(Run("ALTER DATABASE DROP BLOBFILE pics;"), "ALTER DATABASE:SUCCESS:0");
    EXPECT_EQ(Message(), "Database altered pics blobfile dropped.");
    // Dropping an alias that is no longer there is refused with 2020.
    EXPECT_EQ(Run("ALTER DATABASE DROP BLOBFILE pics;"), "ALTER DATABASE:ERROR:2020");
    EXPECT_NE(Message().find("Following blobfile not found: pics)"), std::string::npos) << Message();
    const std::string left = fixture.Dump("SYSDB", "fileblobs");
    // DROP removes only the named alias; the docs row stays.
    EXPECT_EQ(left.find("pics"), std::string::npos) << left;
    EXPECT_NE(left.find("docs,docs.blb"), std::string::npos) << left;
}

TEST_F(SqlDatabaseTest, MalformedBlobFileStatementsWriteNothing) {
    struct Case {
        std::string statement;
        std::string status;
        std::string text;
    };
    // Missing keywords and trailing words give 2020, a 32-character alias gives 2022, and an
    // unknown action such as RENAME gives 2018.
    const Case cases[] = {
        {"ALTER DATABASE ADD 'x' AS pics;", "ALTER DATABASE:ERROR:2020", "Need 'blobfile' keyword after add"},
        {"ALTER DATABASE add blobfile 'x' pics;", "ALTER DATABASE:ERROR:2020", "Need 'as' keyword after filename"},
        {"ALTER DATABASE ADD BLOBFILE 'x' AS pics more;", "ALTER DATABASE:ERROR:2020", "more"},
        {"ALTER DATABASE ADD BLOBFILE 'x' AS " + std::string(32, 'a') + ";", "ALTER DATABASE:ERROR:2022",
         std::string(32, 'a')},
        {"ALTER DATABASE DROP pics;", "ALTER DATABASE:ERROR:2020", "Need 'blobfile' keyword after drop"},
        {"ALTER DATABASE RENAME x;", "ALTER DATABASE:ERROR:2018", "RENAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Run(c.statement), c.status);
        // Every refusal starts with the same prefix, whatever the cause.
        EXPECT_EQ(Message().rfind("Cannot alter database.\r\n", 0), 0u) << Message();
        EXPECT_NE(Message().find(c.text), std::string::npos) << Message();
    }
    // No malformed statement wrote a pics row.
    EXPECT_EQ(fixture.Dump("SYSDB", "fileblobs").find("pics"), std::string::npos);
}

}  // namespace
