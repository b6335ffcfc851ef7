// How long a program waits for another's hold on a service's store: the one
// setting for the stand-in client library, which waits that long for the
// store's write lock, and for the SQL session, which while it holds that
// lock waits no longer for anything else; and how messages name that wait.
#pragma once

#include <string>

namespace lurstore {

// LURDB_BUSY_TIMEOUT_MS (milliseconds, 1 to 3600000), else 30 s.
int BusyTimeoutMs();

// How a message names the setting.
inline constexpr const char* kBusyTimeoutName = "the busy timeout, LURDB_BUSY_TIMEOUT_MS";

// Why the store answered busy, for a message: "another program holds the
// store of the service; this one waited 30000 ms for it (the busy timeout,
// LURDB_BUSY_TIMEOUT_MS)".
std::string StoreBusyCause();

}  // namespace lurstore
