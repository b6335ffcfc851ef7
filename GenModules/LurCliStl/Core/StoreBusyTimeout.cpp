/*
 * Reads the wait from LURDB_BUSY_TIMEOUT_MS; an unset, unparsable, zero, negative or over-an-hour
 * value falls back to 30000 ms, and StoreBusyCause names it.
 */
#include "StoreBusyTimeout.h"

#include <cstdlib>

namespace lurstore {

int BusyTimeoutMs() {
    const char* text = std::getenv("LURDB_BUSY_TIMEOUT_MS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 3600000 ? static_cast<int>(value) : 30000;
}

std::string StoreBusyCause() {
    return "another program holds the store of the service; this one waited " + std::to_string(BusyTimeoutMs()) +
           " ms for it (" + kBusyTimeoutName + ")";
}

}  // namespace lurstore
