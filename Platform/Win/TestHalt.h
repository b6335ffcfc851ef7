// Test hook: stops the program at a named point of a multi-step change, so
// that a test can show what a program killed there leaves, or look at the
// files while it waits there. LUR_TEST_HALT_AT=<point> makes the program
// SIGKILL itself on reaching the point; <point>:stop makes it SIGSTOP
// itself there (the test looks, then sends SIGCONT or SIGKILL). Unset, a
// point costs one getenv. The points:
//   registry-replace  the registry file's new text is written and synced,
//                     not yet renamed over the file
//   key-written       a creation's registry key is written, its store not begun
//   store-claimed     a new store's file is claimed and locked, nothing in it
//   store-filling     a new store is filled, its one transaction not committed
//   store-made        a new store is committed, the creation not yet ended
//   login-store-opened a login through the client library has opened its
//                     store and checked the user, its login not yet recorded
//   drop-key-marked   a DROP DATABASE has marked the key, removed nothing
//   drop-users-checked the client library's drop found no user of the
//                     store, and holds the logins' transaction and the
//                     store's write lock; nothing removed
//   drop-store-file-removed  the dropped store file is gone, the files
//                     beside it not yet
//   drop-store-removed the dropped store is gone, its key not yet
//   archive-copying   an archive's copy has begun, in its read transaction
//                     of the store; its part file half written
//   archive-copied    an archive's part file is whole and synced, not yet
//                     named as the archive
//   archive-named     an archive is named, its part file not yet removed
//   restore-alone     a restore found no other program logged in and keeps
//                     logins out; nothing of the store replaced yet
//   load-checked      lurdbadm load has read and checked all of its input,
//                     the store not yet taken for writing
//   admin-store-opened lurdbadm has opened a store and counted as its user,
//                     written nothing yet
#pragma once

namespace win {

void HaltPointForTests(const char* point);

}  // namespace win
