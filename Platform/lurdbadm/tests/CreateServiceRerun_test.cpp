// create-service killed at any point of its work, run again; readers and
// other creators meanwhile; a store without a key that is never taken over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EnvScope.h"
#include "Registry.h"
#include "RegistryKeyLines.h"
#include "RunProgram.h"
#include "TestService.h"

using testsupport::RunAdmin;

namespace {

class CreateServiceRerunTest : public ::testing::Test {
protected:
    std::string Registry() const { return lurtest::WholeFile(dir.Path() + "/registry.reg"); }
    std::string StorePath(const std::string& service) const { return dir.Path() + "/data/" + service + ".lurdb"; }

    lurtest::ProgramCall Call(std::vector<std::string> args, const std::string& name,
                              const std::string& haltAt = "") const {
        return testsupport::AdminCall(std::move(args), dir.Path(), name, haltAt);
    }

    // The users of the service's catalogue as lurdbadm dumps them, less the header.
    size_t UserCount(const std::string& service) {
        std::string output;
        EXPECT_EQ(RunAdmin("dump " + service + " SYSDB dbuser", &output), 0) << output;
        return static_cast<size_t>(std::count(output.begin(), output.end(), '\n')) - 1;
    }

    testsupport::TempServiceDir dir;
};

// Stopped and looked at (SIGSTOP, seen by waitpid): the process's pid when
// it stopped, -1 when it ended first (its status in *status).

TEST_F(CreateServiceRerunTest, AKilledCreationIsCompletedByTheSameCommand) {
    int number = 0;
    for (const auto& c : lurtest::kCreationHaltPoints) {
        SCOPED_TRACE(c.point);
        const std::string service = "C" + std::to_string(++number);
        const std::vector<std::string> args{"create-service", service, "admin", "secret"};
        EXPECT_EQ(lurtest::RunProgram(Call(args, "killed", c.point)).status, -1);  // killed
        EXPECT_TRUE(lurtest::SettingsKeyWholeOrAbsent(Registry(), service)) << Registry();

        const lurtest::ProgramRun again = lurtest::RunProgram(Call(args, "again"));
        if (c.wholeAfterKill) {
            EXPECT_EQ(again.status, 1);
            EXPECT_NE(again.err.find(service + " exists already, whole: its key is in the registry file "),
                      std::string::npos)
                << again.err;
        } else {
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(again.out, "service " + service + " created: " + StorePath(service) + "\n");
        }
        const auto key = lurtest::SettingsKeyLines(Registry(), service);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->size(), lurtest::kCreatedKeyValues);
        EXPECT_EQ(UserCount(service), 1u);
        std::string output;
        EXPECT_EQ(RunAdmin("add-user " + service + " clerk pass", &output), 0) << output;
    }
}

// The key is written in one replacement of the registry file: stopped
// before each replacement takes effect, a reader finds the key whole or
// not at all.
TEST_F(CreateServiceRerunTest, AReaderNeverSeesPartOfTheKey) {
    const lurtest::ProgramCall call =
        Call({"create-service", "READ", "admin", "secret"}, "read", "registry-replace:stop");
    const pid_t creator = lurtest::StartProgram(call);
    ASSERT_GT(creator, 0);
    int status = 0;
    int stops = 0;
    while (lurtest::WaitStopped(creator, &status)) {
        ++stops;
        EXPECT_TRUE(lurtest::SettingsKeyWholeOrAbsent(Registry(), "READ")) << Registry();
        kill(creator, SIGCONT);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << lurtest::WholeFile(call.errFile);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(lurtest::SettingsKeyLines(Registry(), "READ")->size(), lurtest::kCreatedKeyValues);
}

// Eight creators of one name at the same moment: one makes the service,
// the others say it is there; it has its key whole and one user.
TEST_F(CreateServiceRerunTest, OneWinnerWhenEightCreateOneName) {
    std::vector<lurtest::ProgramCall> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(Call({"create-service", "RACE", "admin", "secret"}, "race" + std::to_string(i)));
    std::vector<pid_t> creators;
    for (const lurtest::ProgramCall& call : calls) creators.push_back(lurtest::StartProgram(call));
    int winners = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const lurtest::ProgramRun run = lurtest::Finish(calls[i], creators[i]);
        if (run.status == 0) {
            ++winners;
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("RACE exists already, whole"), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(lurtest::SettingsKeyLines(Registry(), "RACE")->size(), lurtest::kCreatedKeyValues);
    EXPECT_EQ(UserCount("RACE"), 1u);
}

// What a live creator made is its own: a second creator of the name waits
// for it, never takes it over. Not its key (the first, finding then a
// store it cannot make, would take its key back from under the service
// made), nor the store it claimed, which holds nothing yet, as a killed
// one's does. Once the first is gone, the second finds the service it made,
// or completes a killed one's.
TEST_F(CreateServiceRerunTest, WhatALiveCreatorMadeIsNeverTakenOver) {
    const struct {
        const char* point;
        bool killed;
        const char* service;
    } cases[] = {
        {"key-written", false, "SHOPX"},
        {"key-written", true, "SHOPK"},
        {"store-claimed", false, "LIVE"},
    };
    for (const auto& c : cases) {
        const std::string service = c.service;
        SCOPED_TRACE(std::string(c.point) + (c.killed ? ", killed" : ""));
        const std::vector<std::string> args{"create-service", service, "admin", "secret"};
        const lurtest::ProgramCall first = Call(args, "first", std::string(c.point) + ":stop");
        const pid_t holder = lurtest::StartProgram(first);
        int status = 0;
        ASSERT_TRUE(lurtest::WaitStopped(holder, &status));
        const lurtest::ProgramCall second = Call(args, "second");
        const pid_t waiter = lurtest::StartProgram(second);
        const bool waited = lurtest::WaitUntilALockOfIsWaitedFor(dir.Path() + "/data/.lurdb.lock", waiter, &status);
        EXPECT_TRUE(waited) << "the second ended while the first lived: " << lurtest::WholeFile(second.errFile);
        kill(holder, c.killed ? SIGKILL : SIGCONT);
        const lurtest::ProgramRun firstRun = lurtest::Finish(first, holder);
        if (waited) {
            const lurtest::ProgramRun secondRun = lurtest::Finish(second, waiter);
            EXPECT_NE(
                secondRun.err.find("lurdbadm: another program is creating " + service + "; waiting for it to end\n"),
                std::string::npos)
                << secondRun.err;
            const lurtest::ProgramRun& winner = c.killed ? secondRun : firstRun;
            EXPECT_EQ(winner.status, 0) << winner.err;
            EXPECT_EQ(winner.out, "service " + service + " created: " + StorePath(service) + "\n");
            if (c.killed) {
                EXPECT_EQ(firstRun.status, -1);
            } else {
                EXPECT_EQ(secondRun.status, 1);
                EXPECT_NE(secondRun.err.find(service + " exists already, whole"), std::string::npos) << secondRun.err;
            }
        }
        // The service made keeps its key and its one user, and is used.
        const auto key = lurtest::SettingsKeyLines(Registry(), service);
        ASSERT_TRUE(key) << Registry();
        EXPECT_EQ(key->size(), lurtest::kCreatedKeyValues);
        EXPECT_EQ(UserCount(service), 1u);
        std::string output;
        EXPECT_EQ(RunAdmin("add-user " + service + " clerk pass", &output), 0) << output;
        EXPECT_EQ(UserCount(service), 2u);
    }
}

// The undo of a creation whose store cannot be made deletes the key it
// wrote, never a key another program wrote between its write and its undo.
TEST_F(CreateServiceRerunTest, TheUndoOfAFailedCreationKeepsAnotherProgramsKey) {
    std::ofstream(StorePath("ODD"), std::ios::binary) << "not a store";  // the store cannot be made
    const lurtest::ProgramRun run = lurtest::CreationWhoseKeyIsReplacedMeanwhile(
        Call({"create-service", "ODD", "admin", "secret"}, "odd", "key-written:stop"), dir.Path() + "/registry.reg",
        "ODD");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ODD has a store, " + StorePath("ODD")), std::string::npos) << run.err;
    EXPECT_EQ(lurtest::SettingsKeyLines(Registry(), "ODD"), std::vector<std::string>{"\"server\"=\"elsewhere\""});
    EXPECT_EQ(lurtest::WholeFile(StorePath("ODD")), "not a store");
}

// A data folder whose lock cannot be taken (here its lock file is a
// folder; on a file system without byte-range locks the lock fails) makes
// nothing: the message names the lock file, the reason and the folder's
// file system, and the key written first is taken back.
TEST_F(CreateServiceRerunTest, AFolderLockThatCannotBeTakenMakesNothing) {
    std::filesystem::create_directories(dir.Path() + "/data/.lurdb.lock");
    std::string output;
    EXPECT_EQ(RunAdmin("create-service NOLOCK owner key", &output), 1);
    const std::string expected = "lurdbadm: cannot open " + dir.Path() +
                                 "/data/.lurdb.lock, the lock file of the data folder: Is a directory (the folder is "
                                 "on a file system of type ";
    EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
    EXPECT_FALSE(lurtest::SettingsKeyLines(Registry(), "NOLOCK")) << Registry();
    EXPECT_FALSE(std::filesystem::exists(StorePath("NOLOCK")));
}

// A store without a key that holds a service (data, users) is never taken
// over: the command names the file and what to do, and changes nothing.
TEST_F(CreateServiceRerunTest, AKeylessStoreThatHoldsDataIsNamedAndKept) {
    std::string output;
    ASSERT_EQ(RunAdmin("create-service KEPT owner key", &output), 0) << output;
    ASSERT_EQ(RunAdmin("add-user KEPT clerk pass", &output), 0) << output;
    ASSERT_EQ(win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, "software\\ludbclients\\KEPT"), 0);
    // A file that is no store at all is not taken over either.
    std::ofstream(StorePath("ODD"), std::ios::binary) << "not a store";
    const std::string registry = Registry();
    const std::string store = lurtest::WholeFile(StorePath("KEPT"));

    for (const char* service : {"KEPT", "ODD"}) {
        SCOPED_TRACE(service);
        EXPECT_EQ(RunAdmin(std::string("create-service ") + service + " owner key", &output), 1);
        EXPECT_EQ(output, "lurdbadm: " + std::string(service) + " has a store, " + StorePath(service) +
                              ", but no key in the registry file " + dir.Path() +
                              "/registry.reg that LUR_REGISTRY names; a store that holds data is never taken over, "
                              "so nothing was created: move that file (and the files beside it named like it) out "
                              "of the folder to create the service here, or use the LUR_REGISTRY it was made with\n");
        EXPECT_EQ(Registry(), registry);
    }
    EXPECT_EQ(lurtest::WholeFile(StorePath("KEPT")), store);
    EXPECT_EQ(lurtest::WholeFile(StorePath("ODD")), "not a store");
    EXPECT_EQ(UserCount("KEPT"), 2u);
}

}  // namespace
