// The login dialog on the window system: what it shows, how typing and
// choosing change it, and its refusal when nobody can answer.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Crt.h"
#include "FakeWindowSystem.h"
#include "TRdmLogin.h"

namespace {

const win::ControlView* Control(const win::DialogView& view, int id) {
    for (const win::ControlView& control : view.controls)
        if (control.id == id) return &control;
    return nullptr;
}

class TRdmLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_.SetServices({"car", "Teszt"});
        dialog_.SetService("teszt");
        dialog_.SetUser("ADMIN");
    }
    const win::DialogView& FirstView() const { return windows_.Views().front(); }

    win::FakeWindowSystem windows_;
    TRdmLogin dialog_;
};

TEST_F(TRdmLoginTest, OpensWithTheValuesCaptionsAndAChosenService) {
    windows_.Escape();
    EXPECT_FALSE(dialog_.Run());
    ASSERT_FALSE(windows_.Views().empty());
    const win::DialogView& view = FirstView();
    const win::ControlView* user = Control(view, TRdmLogin::kUserEntryId);
    const win::ControlView* password = Control(view, TRdmLogin::kPasswordEntryId);
    const win::ControlView* choice = Control(view, TRdmLogin::kServiceChoiceId);
    ASSERT_TRUE(user && password && choice);
    EXPECT_EQ(user->text, "ADMIN");
    EXPECT_EQ(user->textLimit, TRdmLogin::kEntryLimit);
    EXPECT_NE(password->style & win::ES_PASSWORD, 0u);
    EXPECT_EQ(choice->items, (std::vector<std::string>{"CAR", "TESZT"}));
    EXPECT_EQ(choice->text, "TESZT");
    EXPECT_FALSE(choice->enabled);                                // no service choice by default
    EXPECT_FALSE(Control(view, TRdmLogin::kConfirmId)->enabled);  // no password yet
    EXPECT_EQ(Control(view, TRdmLogin::kUserCaptionId)->text, "Felhaszn\xE1l\xF3:");
    EXPECT_EQ(view.defaultButtonId, TRdmLogin::kConfirmId);
}

TEST_F(TRdmLoginTest, TypedTextIsUpperCaseAndLimitedAndTheChoiceIsTaken) {
    dialog_.SetCaptions("", "", "", "OK", "", "Login", true);
    windows_.Script({{win::UserAction::Type, TRdmLogin::kUserEntryId, "clerk"},
                     {win::UserAction::Type, TRdmLogin::kPasswordEntryId, "averyveryverylongpassword"},
                     {win::UserAction::Type, TRdmLogin::kServiceChoiceId, "CAR"},
                     {win::UserAction::Enter}});
    EXPECT_TRUE(dialog_.Run());
    EXPECT_EQ(dialog_.GetUser(), "CLERK");
    EXPECT_EQ(dialog_.GetPassword(), "AVERYVERYVERYLO");
    EXPECT_EQ(dialog_.GetService(), "CAR");
    EXPECT_EQ(FirstView().caption, "Login");
    EXPECT_EQ(Control(FirstView(), TRdmLogin::kConfirmId)->text, "OK");
    EXPECT_TRUE(Control(FirstView(), TRdmLogin::kServiceChoiceId)->enabled);
    EXPECT_TRUE(Control(windows_.Views().back(), TRdmLogin::kConfirmId)->enabled);
}

TEST_F(TRdmLoginTest, AServiceOutsideTheListStaysTheDialogsService) {
    dialog_.SetService("other");
    dialog_.SetPassword("X");
    windows_.Enter();
    EXPECT_TRUE(dialog_.Run());
    EXPECT_EQ(Control(FirstView(), TRdmLogin::kServiceChoiceId)->text, "OTHER");  // what the login uses
    EXPECT_TRUE(Control(FirstView(), TRdmLogin::kConfirmId)->enabled);
    EXPECT_EQ(dialog_.GetService(), "OTHER");
}

// The list is sorted as the platform sorts its lists (case folded to lower:
// "_" before letters), and the entry shown is the dialog's service by its
// exact name, never a longer name that begins with it: what is shown (and
// offered as what Enter keeps) is what the dialog answers.
TEST_F(TRdmLoginTest, ShowsTheServiceByItsExactNameInASortedList) {
    const struct {
        std::vector<std::string> services;
        const char* service;
        std::vector<std::string> items;
    } cases[] = {
        {{"MYSVC", "MY"}, "my", {"MY", "MYSVC"}},
        {{"MYSVC"}, "MY", {"MYSVC"}},
        {{"MYA", "b", "MY_A", "A"}, "MYA", {"A", "B", "MY_A", "MYA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        win::FakeWindowSystem windows;
        TRdmLogin dialog;
        dialog.SetServices(c.services);
        dialog.SetService(c.service);
        dialog.SetUser("ADMIN");
        dialog.SetPassword("X");
        windows.Enter();
        EXPECT_TRUE(dialog.Run());
        ASSERT_FALSE(windows.Views().empty());
        const win::ControlView* choice = Control(windows.Views().back(), TRdmLogin::kServiceChoiceId);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->items, c.items);
        EXPECT_EQ(choice->text, dialog.GetService());
        EXPECT_EQ(dialog.GetService(), win::crt::UpperCp1250(c.service));
    }
}

TEST(TRdmLoginTerminalTest, WithoutATerminalTheDialogIsCancelledAtOnce) {
    // In a child without a controlling terminal (its standard input, which
    // may carry a script, is never asked): the answer is its exit status.
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const std::unique_ptr<win::WindowSystem> terminal = win::MakeWindowModel(win::MakeTerminalUser());
        win::InstallWindowSystem(terminal.get());
        TRdmLogin dialog;
        dialog.SetUser("ADMIN");
        dialog.SetService("SVC");
        _exit(dialog.Run() ? 1 : dialog.GetUser() == "ADMIN" ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TRdmLoginTerminalTest, TheTerminalOffersTheServiceTheLoginUses) {
    // In a child whose controlling terminal is a pseudo-terminal: Enter at
    // each entry keeps what it offers; the answer is the exit status.
    int terminal = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&terminal, &slave, nullptr, nullptr, nullptr), 0) << "no pseudo-terminal";
    // Typed before the child starts, so that the echo comes before all it
    // writes: Enter at the user, the password and the service, then the end
    // of the input for any question more.
    const std::string typed = "\n\n\n\x04";
    ASSERT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(terminal);
        if (login_tty(slave) != 0) _exit(3);
        const std::unique_ptr<win::WindowSystem> windows = win::MakeWindowModel(win::MakeTerminalUser());
        win::InstallWindowSystem(windows.get());
        TRdmLogin dialog;
        dialog.SetCaptions("", "", "", "", "", "", true);
        dialog.SetServices({"MYSVC", "MY"});
        dialog.SetService("MY");
        dialog.SetUser("ADMIN");
        dialog.SetPassword("X");
        _exit(!dialog.Run() ? 1 : dialog.GetService() == "MY" ? 0 : 2);
    }
    close(slave);
    // Read until the child is gone and the terminal hangs up.
    std::string screen;
    char buffer[512];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) screen.append(buffer, static_cast<size_t>(n));
    close(terminal);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
    EXPECT_NE(screen.find("1: MY\r\n  2: MYSVC\r\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Adatb\xC3\xA1zis: [MY] "), std::string::npos) << screen;
}

}  // namespace
