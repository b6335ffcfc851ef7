// The companion file <SERVICE>.lurdb.locks of a store: the service's locks
// and live logins, in an SQLite file of their own so that they are visible
// to every process at once, outside any transaction on the store, and never
// wait on the store's one writer.
//
// Every process that uses the file holds an open-file-description lock on a
// slot of its own (one byte far above the bytes SQLite locks). The rows of
// a slot that no process holds belong to a dead process and are dropped;
// a process that takes a free slot first drops what a dead holder left
// there, and a held slot is never taken. Process ids are not trusted: they
// are reused and differ between PID namespaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Sqlite.h"

namespace lurdbcli {

class LockFile {
public:
    // Opens (creates) the companion file of the service's store; when this
    // process may not use it (Usable), kNoStore if the store is gone, else
    // kStoreReadOnly.
    explicit LockFile(const std::string& service);

    // Whether this process can keep logins and locks in the service's
    // companion file: it may write the store (and so make the file when it
    // is missing), or the file exists and it may write that. A process that
    // may only read the store makes no file beside it: one made with its
    // owner and mode could keep the store's owner from writing it.
    static bool Usable(const std::string& service);

    // Runs body with this process's slot in one write transaction of the
    // file (inside a running one: a savepoint), after the rows of dead slots
    // were dropped. A failure of body undoes its changes.
    void Run(const std::function<void(Database& db, long long slot)>& body);

    // Records a login of this process to the service (handle: the
    // client's handle, 0 for a program that uses the store without one),
    // kept until it is taken back or the process ends. whileRecorded (may
    // be empty) runs in the record's transaction after it: a throw takes
    // the record back, so that a login can check what a DROP DATABASE,
    // which holds the transaction from its check of the logins to its
    // removal of the store, has left.
    void RecordLogin(int32_t handle, const std::string& user, const std::string& computer,
                     const std::function<void()>& whileRecorded = {});

    // Whether a live process other than this one is logged in to the service.
    bool OtherProcessesLoggedIn();
    // Runs work when no live process is logged in to the service (this one
    // included; RunWithoutOtherLogins: other than this one), inside the
    // file's write transaction, so that none logs in before
    // work has ended (a login waits for it, as long as the busy timeout).
    // Otherwise work does not run, and the answer names a login as a
    // message does ("USER on COMPUTER, process PID", UTF-8). A login seen
    // without waiting is answered at once: a program holding the file's
    // write transaction for long (a restore) is a login itself.
    std::optional<std::string> RunWithoutLogins(const std::function<void()>& work) { return RunAlone(true, work); }
    std::optional<std::string> RunWithoutOtherLogins(const std::function<void()>& work) {
        return RunAlone(false, work);
    }

private:
    std::optional<std::string> RunAlone(bool includingOwnSlot, const std::function<void()>& work);
    // A login of a live process read without a write transaction (so
    // without waiting for one); nullopt when none is seen.
    std::optional<std::string> LiveLoginSeenNow(bool includingOwnSlot);
    // Runs work in a write transaction of the file (inside one: a savepoint).
    void InTransaction(const std::function<void()>& work);
    bool HasSlot() const;
    long long OwnSlot();
    void ForgetSlot();
    void DropDeadSlots(long long ownSlot);
    void DropRowsOfSlot(long long slot);

    std::string m_path;
    std::unique_ptr<Database> m_db;
};

}  // namespace lurdbcli
