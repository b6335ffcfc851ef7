// Test support: the value lines a registry file holds for one key, read as
// the file's text, so that a test sees exactly what another program reading
// the file at that moment would.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace lurtest
