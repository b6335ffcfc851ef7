#include "StoreBusyTimeout.h"

#include <cstdlib>

namespace lurstore {

int BusyTimeoutMs() {
    const char* text = std::getenv("LURDB_BUSY_TIMEOUT_MS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 3600000 ? static_cast<int>(value) : 30000;
}

}  // namespace lurstore
