/*
 * Reads the test halt variable at each named point and, when it names this point, kills or stops
 * the process there with a signal.
 */
#include "TestHalt.h"

#include <signal.h>

#include <cstdlib>
#include <string_view>

namespace win {

void HaltPointForTests(const char* point) {
    const char* wanted = std::getenv("LUR_TEST_HALT_AT");
    if (wanted == nullptr) return;
    const std::string_view name(point);
    const std::string_view chosen(wanted);
    if (chosen == name) {
        ::raise(SIGKILL);
    } else if (chosen.size() == name.size() + 5 && chosen.starts_with(name) && chosen.ends_with(":stop")) {
        ::raise(SIGSTOP);
    }
}

}  // namespace win
