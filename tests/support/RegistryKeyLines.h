// Test support: the value lines a registry file holds for one key, read as
// the file's text, so that a test sees exactly what another program reading
// the file at that moment would; and a creation whose key another program
// replaces while it runs.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Registry.h"
#include "RunProgram.h"

namespace lurtest {

// The value lines of [HKEY_LOCAL_MACHINE\software\ludbclients\<service>]
// (the name as written, compared exactly); nullopt when the file has no
// such key.
inline std::optional<std::vector<std::string>> SettingsKeyLines(const std::string& registryText,
                                                                const std::string& service) {
    std::istringstream in(registryText);
    const std::string header = "[HKEY_LOCAL_MACHINE\\software\\ludbclients\\" + service + "]";
    std::optional<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        if (line == header) {
            lines.emplace();
        } else if (lines && (line.empty() || line.front() == '[')) {
            break;
        } else if (lines) {
            lines->push_back(line);
        }
    }
    return lines;
}

// The values a creation writes in a service's key: the ten settings and
// the data folder.
inline constexpr size_t kCreatedKeyValues = 11;

// Whether the file holds the service's settings key whole (every value a
// creation writes) or not at all.
inline bool SettingsKeyWholeOrAbsent(const std::string& registryText, const std::string& service) {
    const auto lines = SettingsKeyLines(registryText, service);
    return !lines || lines->size() == kCreatedKeyValues;
}

// The points of a service's creation where a test kills it
// (LUR_TEST_HALT_AT, Platform/Win/TestHalt.h), in their order.
struct CreationHaltPoint {
    const char* point;
    bool wholeAfterKill;  // the kill falls after the creation's last step
};
inline constexpr CreationHaltPoint kCreationHaltPoints[] = {{"registry-replace", false},
                                                            {"key-written", false},
                                                            {"store-claimed", false},
                                                            {"store-filling", false},
                                                            {"store-made", true}};

// Runs call, a creation of the service stopped once it wrote its key
// (LUR_TEST_HALT_AT=key-written:stop), whose key (the creation's whole key
// at the stop, in registryFile) another program then replaces with one
// holding "server"="elsewhere" alone, and lets it go on; how it ended.
inline ProgramRun CreationWhoseKeyIsReplacedMeanwhile(const ProgramCall& call, const std::string& registryFile,
                                                      const std::string& service) {
    const pid_t creator = StartProgram(call);
    EXPECT_TRUE(WaitStopped(creator));
    EXPECT_EQ(SettingsKeyLines(WholeFile(registryFile), service).value_or(std::vector<std::string>{}).size(),
              kCreatedKeyValues);
    const std::string key = "software\\ludbclients\\" + service;
    EXPECT_EQ(win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, key.c_str()), 0);
    EXPECT_EQ(win::RegWriteKeyWhole(win::HKEY_LOCAL_MACHINE, key.c_str(),
                                    {{"server", win::REG_SZ, std::string("elsewhere", 10)}}, true, nullptr),
              0);
    kill(creator, SIGCONT);
    return Finish(call, creator);
}

}  // namespace lurtest
