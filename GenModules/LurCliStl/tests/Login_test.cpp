// The login of LuConn against the client library stand-in: settings from
// the registry, the library's own refusals, the catalogue's user check, the
// refusal box, the dialog, copies and disconnection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "DbDescError.h"
#include "FakeWindowSystem.h"
#include "FunctionLoader.h"
#include "InteractiveScope.h"
#include "LuConn.h"
#include "ServiceTest.h"
#include "TRdmLogin.h"

namespace {

// The catalogue plus tablespace Car 7 with one table; the users clerk and blocked are added once
// for the suite in SetUpTestSuite.
constexpr const char* kSchema =
    "tablespace Car 7 1.0.0.3\n"
    "table Gepjarmu\n"
    "  field GJ_ID l 4 u\n";

// Whether the user saw a dialog holding the text somewhere.
bool Shown(const win::FakeWindowSystem& windows, const std::string& text) {
    // Looks at every control of every view the fake window system recorded and compares whole
    // texts, so a message must match exactly, in the code page the dialog uses.
    for (const win::DialogView& view : windows.Views())
        for (const win::ControlView& control : view.controls)
            if (control.text == text) return true;
    return false;
}

class LoginTest : public lurtest::SuiteServiceTest<LoginTest> {
protected:
    // Runs once for all tests of the suite on one service: clerk can log in, blocked exists but is
    // disabled, and admin logs in without being added here.
    static void SetUpTestSuite() {
        MakeService(kSchema);
        ASSERT_EQ(service_->RunAdmin("add-user TESTSVC clerk pass"), 0);
        ASSERT_EQ(service_->RunAdmin("add-user TESTSVC blocked pass"), 0);
        ASSERT_EQ(service_->RunAdmin("disable-user TESTSVC blocked"), 0);
    }

    // Every test starts with a user in front, so refusals show their box; windows_ records what
    // each test shows.
    lurtest::InteractiveScope interactive_{true};
    win::FakeWindowSystem windows_;
};

// Lower-case service and user come back upper-cased; admin gets id 1, an unknown id gets an empty
// name, and the catalogue sysdb is opened on the connection's own handle without any dialog.
TEST_F(LoginTest, LogsInWithUpperCasedCredentialsAndOpensTheCatalogue) {
    LuConn conn;
    ASSERT_TRUE(conn.Open("testsvc", "admin", "secret", false));
    EXPECT_TRUE(conn.IsConnected());
    EXPECT_NE(conn.GetHandle(), LuConn::kNoHandle);
    EXPECT_EQ(conn.GetService(), "TESTSVC");
    EXPECT_EQ(conn.GetRegisteredService(), "TESTSVC");
    EXPECT_EQ(conn.GetConnectUser(), "ADMIN");
    EXPECT_EQ(conn.GetUserId(), 1);
    EXPECT_EQ(conn.GetUserName(1), "ADMIN");
    EXPECT_EQ(conn.GetUserName(99), "");
    EXPECT_TRUE(conn.GetTablespaces().HasDesc("sysdb"));
    EXPECT_EQ(conn.GetTablespaces().GetHandle(), conn.GetHandle());
    EXPECT_TRUE(windows_.Views().empty());
}

struct Refusal {
    const char* user;
    const char* password;
    const char* message;  // UTF-8
};

TEST_F(LoginTest, RefusedLoginsShowWhyAndReleaseTheHandle) {
    // A 32-character user or password is refused like an unknown user or a wrong password, with
    // the same message.
    const std::string longText(32, 'A');
    const Refusal refusals[] = {
        {"admin", "wrong", "Nem megfelelő jelszó!"},
        {"nobody", "secret", "Ismeretlen felhasználónév!"},
        {"blocked", "pass", "A felhasználó tiltott!"},
        {longText.c_str(), "secret", "Ismeretlen felhasználónév!"},
        {"admin", longText.c_str(), "Nem megfelelő jelszó!"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(std::string(refusal.user) + " / " + refusal.password);
        // A window system per case, so Shown sees only the dialogs of this refusal.
        win::FakeWindowSystem windows;
        LuConn conn;
        EXPECT_FALSE(conn.Open("TESTSVC", refusal.user, refusal.password, false));
        EXPECT_FALSE(conn.IsConnected());
        EXPECT_EQ(conn.GetHandle(), LuConn::kNoHandle);
        EXPECT_EQ(conn.GetService(), "");
        // The message is compared after conversion to code page 1250, the form the dialog text
        // takes.
        EXPECT_TRUE(Shown(windows, win::Utf8ToCp1250(refusal.message)));
    }
}

TEST_F(LoginTest, TheLibraryAnswersTheRefusalCodes) {
    struct Case {
        const char* user;
        const char* password;
        int32_t status;
    };
    const std::string longText(32, 'A');
    // The answers of pfInitUserEx itself, without LuConn; at this level the lower-case clerk with
    // pass is accepted with 0.
    const Case cases[] = {
        {"ADMIN", "WRONG", 10068}, {"NOBODY", "X", 10014}, {"BLOCKED", "PASS", 10067}, {"clerk", "pass", 0}};
    FunctionLoader& client = GetFunctionLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        LuConn settings;
        ConnectInfo info;
        // The registry settings of TESTSVC fill the block; only user and password are replaced per
        // case.
        ASSERT_TRUE(settings.ReadClientSettings("TESTSVC", info));
        info.SetText(ConnectInfo::kUser, c.user);
        info.SetText(ConnectInfo::kPassword, c.password);
        int32_t handle = 0;
        // Each case gets its own handler and frees it, so no login carries over to the next case.
        ASSERT_EQ(client.pfCreateDbHandler(&handle), 0);
        EXPECT_EQ(client.pfInitUserEx(handle, info.Data()), c.status);
        client.pfFreeDbHandler(handle);
    }
    // A user field without its zero never matches on a cut name.
    ConnectInfo info;
    LuConn().ReadClientSettings("TESTSVC", info);
    // Fills the whole user field with 'A' and leaves no zero in it; the answer must be 10014, as
    // for NOBODY, not a match on the first so many letters.
    std::memset(info.Data() + ConnectInfo::kUser, 'A', ConnectInfo::kTextSize);
    info.SetText(ConnectInfo::kPassword, "SECRET");
    int32_t handle = 0;
    ASSERT_EQ(client.pfCreateDbHandler(&handle), 0);
    EXPECT_EQ(client.pfInitUserEx(handle, info.Data()), 10014);
    client.pfFreeDbHandler(handle);
}

TEST_F(LoginTest, WithoutAUserInFrontRefusalsAreSilent) {
    // Off for this test only; a refusal without a user in front shows no box.
    lurclistl::SetInteractive(false);
    LuConn conn;
    EXPECT_FALSE(conn.Open("TESTSVC", "admin", "wrong", false));
    EXPECT_TRUE(windows_.Views().empty());
    // An interactive login has no dialog there: it only fires the callback.
    int fired = 0;
    conn.SetOnConnect([&](LuConn&) { ++fired; });
    // The same Open with true at the end still logs in with the given values, fires the callback
    // once and leaves no login dialog behind.
    EXPECT_TRUE(conn.Open("TESTSVC", "admin", "secret", true));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(LuConn::GetLoginDialog(), nullptr);
}

TEST_F(LoginTest, AServiceWithoutSettingsRaises10039) {
    LuConn conn;
    try {
        conn.Open("NOSUCH", "admin", "secret", false);
        FAIL() << "no exception";
    } catch (const DbDescError& error) {
        // The service's name is the first argument, and what() gives the code's text first, then a
        // CRLF, then the argument and the registry cause in parentheses.
        EXPECT_EQ(error.GetCode(), 10039);
        EXPECT_EQ(error.GetArgs()[0], "NOSUCH");
        // After the code's text: which registry file was read, and what to do.
        const std::string cause = std::string("not in the registry file ") + std::getenv("LUR_REGISTRY") +
                                  " that LUR_REGISTRY names; lurdbadm create-service makes a service";
        EXPECT_EQ(std::string(error.what()), "No client settings for the service.\r\n (NOSUCH, " + cause + ")");
    }
    EXPECT_FALSE(conn.IsConnected());
}

// The catalogue's open, answered by a store this user cannot use.
int32_t OpenRefusedAsReadOnly(int32_t, int32_t, const char*, int32_t) { return lurdbcli::kStoreReadOnly; }

TEST_F(LoginTest, ACatalogueTheStoreCannotOpenForThisUserSaysSo) {
    FunctionLoader& client = GetFunctionLoader();
    // Restore writes the saved pointer back in its destructor, so the real open returns even when
    // FAIL or an assertion leaves the test; std::exchange installs the fake and yields the old
    // pointer in one step.
    struct Restore {
        FunctionLoader& client;
        lurdbcli::OpenDbExAFn saved;
        ~Restore() { client.pfOpenDbExA = saved; }
    } restore{client, std::exchange(client.pfOpenDbExA, &OpenRefusedAsReadOnly)};
    LuConn conn;
    try {
        conn.Open("testsvc", "admin", "secret", false);
        FAIL() << "no exception";
    } catch (const DbDescError& error) {
        // The store's own answer, not that the catalogue is not open (10004).
        EXPECT_EQ(error.GetCode(), lurdbcli::kStoreReadOnly);
        // Checked first, so a short argument list fails the test before element 1 is read.
        ASSERT_GE(error.GetArgs().size(), 2u);
        // The second argument names the step and the catalogue.
        EXPECT_EQ(error.GetArgs()[1], "OpenTablespace: SYSDB");
    }
}

TEST_F(LoginTest, DisconnectReleasesOnceAndCopiesKeepTheSourceWorking) {
    LuConn source;
    ASSERT_TRUE(source.Open("TESTSVC", "admin", "secret", false));
    {
        // A copy and an assignment each log in again with their own handle, leaving the source's
        // login alone.
        LuConn copy(source);
        EXPECT_TRUE(copy.IsConnected());
        EXPECT_NE(copy.GetHandle(), source.GetHandle());
        LuConn assigned;
        assigned = source;
        EXPECT_TRUE(assigned.IsConnected());
        EXPECT_NE(assigned.GetHandle(), source.GetHandle());
        // Assigning over a connected target still ends connected, now as a copy of copy.
        assigned = copy;  // a connected target lets its own login go first
        EXPECT_TRUE(assigned.IsConnected());
    }
    // The source's handle still answers.
    DbDescMap& tablespaces = source.GetTablespaces();
    EXPECT_TRUE(tablespaces.OpenAll());
    EXPECT_TRUE(tablespaces.HasDesc("CAR"));

    source.Disconnect();
    EXPECT_FALSE(source.IsConnected());
    EXPECT_EQ(source.GetHandle(), LuConn::kNoHandle);
    // Disconnect resets the handle and sets the user id to -1, and a second call raises nothing.
    EXPECT_EQ(source.GetUserId(), -1);
    EXPECT_NO_THROW(source.Disconnect());
}

TEST_F(LoginTest, TheDialogAsksAgainAfterARefusalAndTheCallbackFiresOnce) {
    LuConn conn;
    int fired = 0;
    conn.SetOnConnect([&](LuConn&) { ++fired; });
    // The three scripts are used in order: the first dialog sends the wrong password, Enter closes
    // the refusal box, the second dialog sends secret; the callback fires only for the successful
    // login.
    windows_.Script({{win::UserAction::Type, TRdmLogin::kPasswordEntryId, "wrong"}, {win::UserAction::Enter}});
    windows_.Script({{win::UserAction::Enter}});  // the refusal box
    windows_.Script({{win::UserAction::Type, TRdmLogin::kPasswordEntryId, "secret"}, {win::UserAction::Enter}});
    // The password argument is empty; the dialog supplies it.
    EXPECT_TRUE(conn.Open("TESTSVC", "admin", "", true));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(conn.GetUserId(), 1);
    EXPECT_EQ(LuConn::GetLoginDialog(), nullptr);  // gone after the login
}

// A list that holds a longer name beginning with the service's: the
// dialog shows the service itself, and Enter logs in to what it shows.
TEST_F(LoginTest, TheServiceShownIsTheServiceLoggedInTo) {
    // TESTSVCX comes first, so picking the first name that begins with TESTSVC would show the
    // wrong service.
    const std::vector<std::string> services{"TESTSVCX", "TESTSVC"};
    LuConn conn;
    windows_.Script({{win::UserAction::Type, TRdmLogin::kPasswordEntryId, "secret"}, {win::UserAction::Enter}});
    ASSERT_TRUE(conn.Open("TESTSVC", "admin", "", true, "", {}, true, &services));
    ASSERT_FALSE(windows_.Views().empty());
    std::string shown;
    // Reads the service choice of the dialog shown last.
    for (const win::ControlView& control : windows_.Views().back().controls)
        if (control.id == TRdmLogin::kServiceChoiceId) shown = control.text;
    EXPECT_EQ(shown, "TESTSVC");
    EXPECT_EQ(conn.GetService(), shown);
}

TEST_F(LoginTest, ACancelledDialogStaysForTheNextOpen) {
    LuConn conn;
    // The user types clerk and cancels: Open answers false, and the dialog object is kept with the
    // user upper-cased, for the next Open.
    windows_.Script({{win::UserAction::Type, TRdmLogin::kUserEntryId, "clerk"}, {win::UserAction::Escape}});
    EXPECT_FALSE(conn.Open("TESTSVC", "admin", "secret", true));
    ASSERT_NE(LuConn::GetLoginDialog(), nullptr);
    EXPECT_EQ(LuConn::GetLoginDialog()->GetUser(), "CLERK");
}

}  // namespace
