// How long a program waits for another's hold on a service's store: the one
// setting for the stand-in client library, which waits that long for the
// store's write lock, and for the SQL session, which while it holds that
// lock waits no longer for anything else.
#pragma once

namespace lurstore {

// LURDB_BUSY_TIMEOUT_MS (milliseconds, 1 to 3600000), else 30 s.
int BusyTimeoutMs();

}  // namespace lurstore
