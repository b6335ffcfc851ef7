// A point where a test ends the program as a kill would (no clean-up, no
// flushing): LURDB_TEST_STOP_AT names it. Tests stop a DROP DATABASE at
// each of its steps and prove that running it again finishes it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lurstore {

// The exit status of a program stopped at a test's point.
constexpr int kTestStopStatus = 86;

inline void TestStopPoint(const char* point) {
    const char* asked = std::getenv("LURDB_TEST_STOP_AT");
    if (asked != nullptr && std::strcmp(asked, point) == 0) ::_exit(kTestStopStatus);
}

}  // namespace lurstore
