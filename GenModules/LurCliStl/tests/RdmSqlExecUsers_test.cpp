// CREATE/ALTER/DROP USER and ROLE, GRANT and REVOKE through the SQL session:
// the SYSDB rows they write, and logins of the users they make.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "FunctionLoader.h"
#include "RdmFileImport.h"
#include "RdmSqlExec.h"
#include "RdmTable.h"
#include "StringScrambler.h"

namespace {

// Schema text for the fixture: one tablespace, Sales, with one table, Orders, holding one field,
// ID. The GRANT ON tests name this tablespace and table, and the transaction test writes a row to
// it.
constexpr const char* kSchema =
    "tablespace Sales 7 1.0.0.0\n"
    "table Orders\n"
    "  field ID l 4 u\n";

// A name or password as "dbuser" keeps it: upper case, scrambled.
std::string Stored(std::string text) {
    // Converts to upper case through unsigned char, because toupper on a negative char is
    // undefined. For example, "scott" becomes "SCOTT" before scrambling, so every spelling of a
    // name finds the same row.
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // Scrambles in place over exactly text.size() bytes. The returned copy can then be compared
    // with the stored "name" field text or used as the key value in UserId.
    StringScrambler().Scramble(static_cast<int32_t>(text.size()), text.data());
    return text;
}

// One expected refusal: the statement to run, its exact status string, and a piece of text that
// must appear somewhere in the result message.
struct Failure {
    std::string statement;
    std::string status;
    std::string text;  // found in the message
};

// gtest builds a new instance for each test, so every test starts with its own fixture tablespaces
// and a fresh session.
class SqlUsersTest : public ::testing::Test {
protected:
    SqlUsersTest() { session.SetSession(fixture.Tablespaces(), false); }

    // Runs one statement; its status, and its message in *message.
    std::string Run(const std::string& statement, std::string* message = nullptr) {
        // The status afterwards has the form "<STATEMENT>:SUCCESS:0" or
        // "<STATEMENT>:ERROR:<code>", as every comparison below expects.
        session.RunText(statement.c_str());
        // The message is read only when a caller asks for it. Both message and status describe the
        // last statement run.
        if (message) *message = session.GetSqlResultText();
        return session.GetStatus();
    }

    // The rows of a SYSDB table as the fields' texts joined by "|".
    std::vector<std::string> Rows(const std::string& table, const std::vector<std::string>& fields) {
        // Takes a copy of the SYSDB description on each call, so the RdmTable below works on its
        // own description and nothing is kept between calls.
        DbDesc catalogue = fixture.Tablespaces().GetDescCopy("SYSDB");
        RdmTable rows(&catalogue, table);
        std::vector<std::string> texts;
        // When the list cannot be made, the result is empty, the same as a table with no rows. The
        // empty() checks below accept either case.
        if (!rows.FindList("", 5)) return texts;
        for (bool more = rows.ListMove(0); more; more = rows.ListNext()) {
            std::string text;
            // Joins the fields with "|" and no leading separator, so an empty field leaves two
            // bars side by side. For example, a grant with no object reads "scott|spid||1".
            for (const std::string& field : fields) text += (text.empty() ? "" : "|") + rows.Fld(field).GetString();
            texts.push_back(text);
        }
        return texts;
    }

    // The id of a "dbuser" row by name, -1 when none.
    int32_t UserId(const std::string& name) {
        DbDesc catalogue = fixture.Tablespaces().GetDescCopy("SYSDB");
        RdmTable users(&catalogue, "dbuser");
        // Searches by the stored form, so UserId("Scott") and UserId("scott") find the same row.
        users.Fld("name").SetString(Stored(name));
        // Returns -1 when no row matches. Tests use the id both to build expected link rows and to
        // confirm that a drop took the row.
        return users.FindRecByKey("name") ? users.Fld("userid").GetLong() : -1;
    }

    // The client library's answer to a login of the user.
    int32_t Login(const std::string& user, const std::string& password) {
        LuConn settings;
        ConnectInfo info;
        // Uses EXPECT, not ASSERT, because ASSERT cannot appear in a function that returns a
        // value. A settings failure is recorded and the login attempt still goes on.
        EXPECT_TRUE(settings.ReadClientSettings(fixture.Service().Service(), info));
        info.SetText(ConnectInfo::kUser, user);
        info.SetText(ConnectInfo::kPassword, password);
        FunctionLoader& client = GetFunctionLoader();
        int32_t handle = 0;
        EXPECT_EQ(client.pfCreateDbHandler(&handle), 0);
        // The status from the init call is the result: 0 means the login was accepted, and each
        // refusal in the tests has its own nonzero code.
        const int32_t status = client.pfInitUserEx(handle, info.Data());
        // The handle is freed before returning, whatever the status, so every call starts from a
        // new handle.
        client.pfFreeDbHandler(handle);
        return status;
    }

    void ExpectFailures(const std::vector<Failure>& failures) {
        for (const Failure& f : failures) {
            // SCOPED_TRACE names the statement on any mismatch. EXPECT lets the remaining
            // statements still run.
            SCOPED_TRACE(f.statement);
            std::string message;
            EXPECT_EQ(Run(f.statement, &message), f.status);
            // This is a substring match, so a text like "Cannot drop user: " also matches a
            // message whose name part is empty.
            EXPECT_NE(message.find(f.text), std::string::npos) << message;
        }
    }

    // Declared before session, so the tablespaces are built first and destroyed last. The session
    // never outlives what SetSession gave it.
    lurtest::ConnectionFixture fixture{kSchema, "SQLUSERS"};
    RdmFileImport session;
};

// ---- users and roles ------------------------------------------------------------------------

TEST_F(SqlUsersTest, UsersMadeBySqlLogInAsTheirClausesSay) {
    std::string message;
    ASSERT_EQ(Run("CREATE USER scott IDENTIFIED BY tiger;", &message), "CREATE USER:SUCCESS:0");
    // CREATE upper-cases the name in its message.
    EXPECT_EQ(message, "User SCOTT created succesfuly!");
    // Name and password are both upper-cased when stored, so other spellings still log in.
    EXPECT_EQ(Login("Scott", "TIGER"), 0);
    // A wrong password gives 10068.
    EXPECT_EQ(Login("scott", "lion"), 10068);

    ASSERT_EQ(Run("ALTER USER Scott IDENTIFIED BY lion ACCOUNT LOCK;", &message), "ALTER USER:SUCCESS:0");
    // ALTER echoes the name as it was typed, unlike CREATE.
    EXPECT_EQ(message, "User Scott altered!");
    // The right password on a locked account gives 10067, not the wrong-password code.
    EXPECT_EQ(Login("scott", "lion"), 10067);
    // ACCOUNT must come before TYPE. The reverse order is refused in
    // MalformedStatementsWriteNothing.
    ASSERT_EQ(Run("ALTER USER scott ACCOUNT UNLOCK TYPE HIDDEN;"), "ALTER USER:SUCCESS:0");
    EXPECT_EQ(Login("scott", "LION"), 0);
    // scott was created after admin, so back() is scott's row. After TYPE HIDDEN its type byte is
    // 2.
    EXPECT_EQ(Rows("dbuser", {"type"}).back(), std::string(1, '\x02'));

    // IDENTIFIED BY is optional. The empty-password login is still refused as locked.
    ASSERT_EQ(Run("CREATE USER keeper ACCOUNT LOCK TYPE HIDDEN;"), "CREATE USER:SUCCESS:0");
    EXPECT_EQ(Login("keeper", ""), 10067);

    // A hidden user is a user: DROP USER takes it.
    ASSERT_EQ(Run("DROP USER scott;", &message), "DROP USER:SUCCESS:0");
    EXPECT_EQ(message, "User SCOTT dropped!");
    // A dropped user gives a third, distinct code.
    EXPECT_EQ(Login("scott", "lion"), 10014);

    // A name that fills the field but for its zero is a name like any.
    const std::string longest(31, 'L');
    ASSERT_EQ(Run("CREATE USER " + longest + " IDENTIFIED BY pw;"), "CREATE USER:SUCCESS:0");
    EXPECT_EQ(Login(longest, "pw"), 0);
}

TEST_F(SqlUsersTest, ARoleIsStoredWithoutPasswordAndNeverAltered) {
    std::string message;
    ASSERT_EQ(Run("CREATE ROLE clerk;", &message), "CREATE ROLE:SUCCESS:0");
    EXPECT_EQ(message, "Role CLERK created succesfuly!");
    const std::vector<std::string> rows = Rows("dbuser", {"name", "psw", "type", "enabled"});
    // A role row has an empty psw field, and both its type byte and enabled byte are 1.
    EXPECT_EQ(rows.back(), Stored("clerk") + "||" + std::string(1, '\x01') + "|" + std::string(1, '\x01'));

    // ALTER echoes the name as typed, while DROP upper-cases it. DROP ROLE also refuses the
    // ordinary user admin.
    ExpectFailures({{"ALTER USER clerk IDENTIFIED BY x;", "ALTER USER:ERROR:10002", "Can not alter role: clerk"},
                    {"DROP USER clerk;", "DROP USER:ERROR:10002", "Missing user: CLERK"},
                    {"DROP ROLE admin;", "DROP ROLE:ERROR:10002", "Missing role: ADMIN"},
                    {"DROP ROLE ghost;", "DROP ROLE:ERROR:10002", "Missing role: GHOST"}});
    // All four refusals together left dbuser unchanged.
    EXPECT_EQ(Rows("dbuser", {"name", "psw", "type", "enabled"}), rows);
    // admin still logs in, so DROP ROLE admin did not touch the user.
    EXPECT_EQ(Login("admin", "secret"), 0);
    ASSERT_EQ(Run("DROP ROLE clerk;", &message), "DROP ROLE:SUCCESS:0");
    EXPECT_EQ(message, "Role CLERK dropped!");
    EXPECT_EQ(UserId("clerk"), -1);
}

TEST_F(SqlUsersTest, MalformedStatementsWriteNothing) {
    // 2020 marks syntax errors, 2032 marks a missing BY, and 10002 marks an unknown user.
    ExpectFailures(
        {{"CREATE USER;", "CREATE USER:ERROR:2020", "Missing User or Role name!"},
         {"CREATE USER u IDENTIFIED x;", "CREATE USER:ERROR:2032", "Cannot create user: u"},
         {"CREATE USER u ACCOUNT OPEN;", "CREATE USER:ERROR:2020", "Missing LOCK or UNLOCK keyword after the ACCOUNT!"},
         {"CREATE USER u TYPE SECRET;", "CREATE USER:ERROR:2020", "Missing HIDDEN or VISIBLE keyword after the TYPE!"},
         // Clauses out of order: refused before anything is written.
         {"CREATE USER u TYPE HIDDEN ACCOUNT LOCK;", "CREATE USER:ERROR:2020", "Missing ';' from end of command!"},
         {"CREATE ROLE r extra;", "CREATE ROLE:ERROR:2020", "Missing ';' from end of command!"},
         {"ALTER USER admin TYPE HIDDEN ACCOUNT LOCK;", "ALTER USER:ERROR:2020", "Missing ';' from end of command!"},
         {"ALTER USER;", "ALTER USER:ERROR:2020", "Missing User name!"},
         {"ALTER USER nobody ACCOUNT LOCK;", "ALTER USER:ERROR:10002", "Missing user: nobody"},
         {"DROP USER admin extra;", "DROP USER:ERROR:2020", "Missing ';' from end of command!"},
         {"DROP USER;", "DROP USER:ERROR:2020", "Cannot drop user: "}});
    // Only admin's row is left, so none of the eleven statements wrote a user.
    EXPECT_EQ(Rows("dbuser", {"userid"}).size(), 1u);
    EXPECT_EQ(Login("admin", "secret"), 0);
}

// ---- GRANT and REVOKE ------------------------------------------------------------------------

class SqlGrantTest : public SqlUsersTest {
protected:
    // SetUp runs after the constructor has bound the session. An ASSERT here stops the test before
    // its body runs.
    void SetUp() override {
        ASSERT_EQ(Run("CREATE USER scott IDENTIFIED BY tiger;"), "CREATE USER:SUCCESS:0");
        ASSERT_EQ(Run("CREATE ROLE clerk;"), "CREATE ROLE:SUCCESS:0");
        // Ids are kept as text because Rows returns field texts.
        scott = std::to_string(UserId("scott"));
        clerk = std::to_string(UserId("clerk"));
        DbDesc catalogue = fixture.Tablespaces().GetDescCopy("SYSDB");
        RdmTable dictionary(&catalogue, "sysprivilegdict");
        dictionary.Fld("spname").SetString("CREATE SESSION");
        // Looks up the privilege id by its dictionary name through the spkey key, so expected
        // grant rows use the same text as stored ones.
        ASSERT_TRUE(dictionary.FindRecByKey("spkey"));
        createSession = dictionary.Fld("spid").GetString();
    }

    std::vector<std::string> Grants() { return Rows("sysprivilegs", {"dbuserid", "spid", "sp_object", "grantoption"}); }
    std::vector<std::string> Links() { return Rows("userlink", {"userid", "roleid", "grantoption"}); }

    std::string scott, clerk, createSession;
};

TEST_F(SqlGrantTest, GrantsPrivilegesAndRolesAndRevokesThem) {
    std::string message;
    // One statement can mix a privilege and a role. The privilege goes to sysprivilegs with an
    // empty object and grantoption 1, and the role goes to userlink.
    ASSERT_EQ(Run("GRANT create session, clerk TO scott WITH GRANT OPTION;", &message), "GRANT:SUCCESS:0");
    EXPECT_EQ(message, "Role(s) granted.");
    EXPECT_EQ(Grants(), std::vector<std::string>{scott + "|" + createSession + "||1"});
    EXPECT_EQ(Links(), std::vector<std::string>{scott + "|" + clerk + "|1"});
    // No type check: a user can be granted to a role.
    ASSERT_EQ(Run("GRANT scott TO clerk;"), "GRANT:SUCCESS:0");
    EXPECT_EQ(Links().back(), clerk + "|" + scott + "|0");

    // REVOKE WITH GRANT OPTION removes both rows entirely, not just the option. The clerk-to-scott
    // link stays.
    ASSERT_EQ(Run("REVOKE CREATE SESSION, clerk FROM scott WITH GRANT OPTION;", &message), "REVOKE:SUCCESS:0");
    EXPECT_EQ(message, "Role(s) revoked.");
    EXPECT_TRUE(Grants().empty());
    EXPECT_EQ(Links(), std::vector<std::string>{clerk + "|" + scott + "|0"});
}

TEST_F(SqlGrantTest, TheOnObjectIsATablespaceATableOrASequence) {
    // Creating the sequence first lets "orderno" resolve as an object.
    ASSERT_EQ(Run("CREATE SEQUENCE orderno;"), "CREATE SEQUENCE:SUCCESS:0");
    struct Case {
        std::string on;
        std::string stored;
    };
    // A tablespace or sequence is stored as typed. A table, qualified or not, is stored
    // upper-cased with its tablespace.
    const Case cases[] = {
        {"sales", "sales"},
        {"sales.orders", "SALES.ORDERS"},
        {"orders", "SALES.ORDERS"},
        {"orderno", "orderno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        ASSERT_EQ(Run("GRANT select any table ON " + c.on + " TO scott;"), "GRANT:SUCCESS:0");
        EXPECT_EQ(Rows("sysprivilegs", {"sp_object"}).back(), c.stored);
        // Revoking after each grant keeps the next GRANT from being refused as a duplicate and
        // leaves Grants() empty at the end.
        ASSERT_EQ(Run("REVOKE select any table ON " + c.on + " FROM scott;"), "REVOKE:SUCCESS:0");
    }
    ExpectFailures(
        {{"GRANT select any table ON nothere TO scott;", "GRANT:ERROR:2020", "Unknown object."},
         {"GRANT select any table ON TO scott;", "GRANT:ERROR:2020", "Object name not found after ON clausure."}});
    EXPECT_TRUE(Grants().empty());
}

TEST_F(SqlGrantTest, RefusalsNameTheirCause) {
    // Baseline: one grant row and one link that the refusals must leave in place.
    ASSERT_EQ(Run("GRANT create session, clerk TO scott;"), "GRANT:SUCCESS:0");
    ExpectFailures(
        {{"GRANT create session TO scott;", "GRANT:ERROR:2020", "User alredy have privileg: CREATE SESSION"},
         {"GRANT clerk TO scott;", "GRANT:ERROR:2020", "User alredy have role: clerk"},
         {"GRANT clerk scott;", "GRANT:ERROR:2020", "TO keyword is missing!"},
         {"REVOKE clerk TO scott;", "REVOKE:ERROR:2020", "FROM keyword is missing!"},
         {"GRANT clerk TO ;", "GRANT:ERROR:2020", "Username not found!"},
         {"GRANT clerk TO nobody;", "GRANT:ERROR:2021", "Missing username: nobody"},
         {"GRANT clerk TO " + std::string(32, 'N') + ";", "GRANT:ERROR:2021", "Username to long: "},
         {"GRANT TO scott;", "GRANT:ERROR:2020", "Privileg not found!"},
         {"GRANT clerk TO scott extra;", "GRANT:ERROR:2020", "Missing ';' from end of command!"},
         {"GRANT clerk TO scott WITH OPTION;", "GRANT:ERROR:2020", "Missing 'GRANT' after 'WITH'!"},
         {"GRANT clerk TO scott WITH GRANT;", "GRANT:ERROR:2020", "Missing 'OPTION' after 'GRANT'!"},
         {"GRANT clerk TO scott WITH GRANT OPTION x;", "GRANT:ERROR:2020", "Missing ';' from end of command!"},
         {"REVOKE select any table FROM scott;", "REVOKE:ERROR:10002",
          "User have not privileg: SELECT any TABLE. Can't revoke.)"},
         {"REVOKE scott FROM clerk;", "REVOKE:ERROR:10002", "User have not role: scott. Can't revoke.)"},
         {"REVOKE nosuchname FROM scott;", "REVOKE:ERROR:2021",
          "Following system-privilege or role not found: nosuchname)"}});
    // No refusal added or removed a row.
    EXPECT_EQ(Grants().size(), 1u);
    EXPECT_EQ(Links().size(), 1u);
}

TEST_F(SqlGrantTest, AFailingNameLeavesNoneOfTheStatementsNames) {
    const std::string longest(31, 'L');
    ASSERT_EQ(Run("CREATE USER " + longest + ";"), "CREATE USER:SUCCESS:0");
    // In the second case clerk appears twice for a user holding nothing. The repeat is refused,
    // and neither the first clerk nor create session is kept.
    ExpectFailures({{"GRANT create session, bogus, clerk TO scott;", "GRANT:ERROR:2020",
                     "Following system-privilege or role not found: bogus)"},
                    {"GRANT create session, clerk, clerk TO " + longest + ";", "GRANT:ERROR:2020",
                     "User alredy have role: clerk"}});
    EXPECT_TRUE(Grants().empty());
    EXPECT_TRUE(Links().empty());

    ASSERT_EQ(Run("GRANT create session, clerk TO " + longest + ";"), "GRANT:SUCCESS:0");
    ASSERT_EQ(Run("GRANT clerk TO scott;"), "GRANT:SUCCESS:0");
    // scott holds clerk but not create session. The failing REVOKE also undoes its clerk removal,
    // so both links stay.
    EXPECT_EQ(Run("REVOKE clerk, create session FROM scott;"), "REVOKE:ERROR:10002");
    EXPECT_EQ(Links().size(), 2u);
}

TEST_F(SqlGrantTest, CommitsAndGivesUpTheSessionsTransactionFirst) {
    RdmTable orders(session.GetDesc("SALES"), "Orders");
    // The executor opens the session's transaction on Orders, using a one-token statement.
    const SqlStatement statement{{";", 1, 1, SqlTokenKind::Separator}};
    RdmSqlExec(&session).BeginTransIfNeeded(orders, statement.begin());
    ASSERT_TRUE(session.HoldsTransaction());
    orders.Fld("ID").SetLong(7);
    // This row is written inside that open, uncommitted transaction.
    orders.NewRec();

    ASSERT_EQ(Run("GRANT create session TO scott;"), "GRANT:SUCCESS:0");
    EXPECT_FALSE(session.HoldsTransaction());
    // GRANT committed the earlier transaction before its own work, so row 7 is in the dump.
    EXPECT_EQ(fixture.Dump("Sales", "Orders"), "ID\n7\n");
    // Its own transaction is over too: a failing grant takes back only itself.
    EXPECT_EQ(Run("GRANT clerk, bogus TO scott;"), "GRANT:ERROR:2020");
    EXPECT_EQ(Grants().size(), 1u);
    EXPECT_TRUE(Links().empty());
}

TEST_F(SqlGrantTest, DroppingAUserOrRoleTakesItsGrantsAlong) {
    ASSERT_EQ(Run("GRANT create session, clerk TO scott;"), "GRANT:SUCCESS:0");
    ASSERT_EQ(Run("CREATE USER other;"), "CREATE USER:SUCCESS:0");
    ASSERT_EQ(Run("GRANT clerk, create session TO other;"), "GRANT:SUCCESS:0");
    const std::string other = std::to_string(UserId("other"));

    ASSERT_EQ(Run("DROP USER scott;"), "DROP USER:SUCCESS:0");
    // Dropping scott removed only scott's rows. other's grant and link stay.
    EXPECT_EQ(Grants(), std::vector<std::string>{other + "|" + createSession + "||0"});
    EXPECT_EQ(Links(), std::vector<std::string>{other + "|" + clerk + "|0"});
    ASSERT_EQ(Run("DROP ROLE clerk;"), "DROP ROLE:SUCCESS:0");
    // Dropping clerk deletes every link that names it, but leaves the privilege grant.
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(Grants().size(), 1u);
}

}  // namespace
