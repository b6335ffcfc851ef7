// The store of one service: the SQLite file $LURDB_DATA/<SERVICE>.lurdb
// holding every tablespace of the service, their schemas, and the service's
// counters, blobs and parameters. Used by the client library and lurdbadm.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Schema.h"
#include "Sqlite.h"
#include "StoreLocation.h"

namespace lurdbcli {

class Store {
public:
    // The one rule for service names, shared by lurdbadm and the library: the
    // name (code page 1250) upper-cased with the code page's case table, so
    // "\xE1rv\xEDz" and "\xC1RV\xCDZ" are one service. Throws kBadServiceName for
    // an empty or over-long name, one with "/", "\" or ".." (another file),
    // a leading "." or "-" (hidden file, option), control characters, or
    // "[" or "]" (they end a key of the registry file).
    static std::string ServiceName(const std::string& service);
    // The file of a service, after ServiceName.
    static std::string PathFor(const std::string& service);
    // The directory of the stores: $LURDB_DATA, else $XDG_DATA_HOME/lurdb,
    // else ~/.local/share/lurdb.
    static std::string DataDirectory();

    // Opens an existing store; kNoStore when the service has none. A store
    // this process may not write is opened for reading: every write answers
    // kStoreReadOnly.
    static std::unique_ptr<Store> Open(const std::string& service);
    // Creates the store with the catalogue SYSDB, the server parameter
    // "volumeid" and what complete (may be empty) adds, all in one write
    // transaction: a store is whole or holds nothing. Every creation holds
    // the data folder's lock (DataFolderLock.h) from its claim of the
    // file (O_EXCL) until the Store returned goes, so a creation waits for
    // a live one. A store file that exists is taken over only when it holds
    // nothing (what a creation killed before its commit leaves); anything
    // else is kLockedOrDuplicate naming the file, and stays as it is.
    static std::unique_ptr<Store> Create(const std::string& service, uint32_t volumeId,
                                         const std::function<void(Store&)>& complete = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    // Removes the files of a store, to undo a creation whose later steps
    // failed. The store must not be open.
    static void Discard(const std::string& service);
    // Removes the files of a store for a drop: the store file first (when
    // it cannot be removed, nothing is: kStoreReadOnly, or kStoreError), then
    // the files beside it, each tried; one that cannot be removed fails the
    // call after the others went. Files that are not there are no failure,
    // so a drop cut short is finished by running this again.
    static void Remove(const std::string& service);
    // A volume id for a new service: random, so that services differ.
    static uint32_t NewVolumeId();
    // Whether the service has a store.
    static bool Exists(const std::string& service);
    // The kNoStore of a service without a store, naming the file looked for.
    static StoreError NoStore(const std::string& service);

    // The kNoStore of a store opened by opener ("lurdbadm", "this login")
    // that is no longer the service's (StillTheServicesStore): "SERVICE was
    // dropped after OPENER opened it (its store PATH is gone, or is another
    // store now)".
    static StoreError DroppedMeanwhile(const std::string& service, const std::string& opener);

    // Archives (StoreArchive.cpp) live in $LURDB_DATA/archive/<SERVICE>/.
    static std::string ArchiveDirectory(const std::string& service);
    // Writes a consistent copy of the store as
    // <SERVICE>-<yyyymmddhhmmss>.lurdb (UTC) there, as of one commit, while
    // other programs go on writing: into a part file first, synced, never
    // over an existing archive (a name taken gives way to
    // <SERVICE>-<yyyymmddhhmmss>-2.lurdb, -3, ...); the path written. A part
    // file whose writer is dead (killed) goes with the next archive of the
    // service. Not inside a transaction of this connection.
    std::string Archive();
    // The file of an archive a caller names: a path (with "/"), or a file
    // of the service's archive directory, whose ".lurdb" may be left out.
    static std::string ArchiveFile(const std::string& service, const std::string& archive);
    // Replaces the store's content by the archive's in one transaction.
    // kNoArchive when the file is missing or no regular file, kNotAStore
    // when it is no whole store, kForeignArchive when its volume id is not
    // this store's (the message tells how to make a dropped service again
    // with the archive's volume id).
    void RestoreFrom(const std::string& archivePath);
    // RestoreFrom the archive a caller names (ArchiveFile), refused while
    // a live process other than this one is logged in (kServiceInUse); none
    // logs in until it has ended. The path restored from.
    std::string RestoreArchive(const std::string& archive);

    Database& Db() { return *m_db; }
    const std::string& Service() const { return m_service; }
    // Whether the store at the service's path is still the file this store
    // was opened on (lurstore::StoreFileIdentity, taken as it was opened):
    // false once a DROP DATABASE has removed it, also when a store was made
    // at the path again. Asked inside a write transaction, it holds until
    // the commit, since a drop removes a store only while it holds the write
    // lock.
    bool StillTheServicesStore() const;

    // Tablespaces by name (ASCII case ignored) or by number.
    std::optional<TablespaceDef> FindTablespace(const std::string& name);
    std::optional<TablespaceDef> FindTablespace(int32_t number);
    std::vector<TablespaceDef> Tablespaces();

    // Creates a tablespace's tables and indexes, keeps its schema and its
    // rows of the SYSDB tables "tablespace", "tables" and "fields" in step,
    // all in one transaction. kLockedOrDuplicate when the name or number is
    // taken.
    void CreateTablespace(const TablespaceDef& tablespace);

    // The UTC time (32-bit seconds) of each table's last committed change,
    // by tablespace number and record type. NoteChange writes the time now;
    // the caller runs it inside the change's own transaction, once per table
    // and transaction. ChangeTime and NewestChangeTime answer 0 when none.
    void NoteChange(int32_t dbNo, int32_t recType);
    uint32_t ChangeTime(int32_t dbNo, int32_t recType);
    uint32_t NewestChangeTime();

    // Server parameters; nullopt when not set.
    std::optional<std::string> Param(const std::string& name);
    void SetParam(const std::string& name, const std::string& value);

    // The next value of a named counter, created at 1 on first use, or the
    // draw from the SYSDB "sequencies" row of that name (rules in lurdbcli.h;
    // kSequenceExhausted); in one write transaction.
    int32_t NextId(const std::string& counter);

    // A store opened for reading stands in for the internal tables it
    // lacked then (StandInForMissingInternalTables); once another program
    // has added them, the store's own take over, so that a read finds what
    // they keep. Run before reading them; nothing to do for a writer.
    void RetireStandIns();

private:
    Store(std::string service, std::unique_ptr<Database> db);
    static void Fill(Store& store, uint32_t volumeId);  // internal tables, volumeid, SYSDB
    void AddCatalogueRows(const TablespaceDef& tablespace);
    // The new service's SYSDB "sysprivilegdict" rows.
    void AddSystemPrivileges();
    // The draw from the sequence row of that name; nullopt when there is none.
    std::optional<int32_t> DrawFromSequence(const std::string& name);
    // Whether the store's schema has the table or trigger.
    bool HasSchemaObject(const char* type, const std::string& name);
    // A store (or archive) made before raw data, change times or the marks
    // of spent sequences existed gets their tables (and the marks' triggers),
    // in one write transaction that any number of programs may run at once.
    void AddMissingInternalTables();
    // The same store opened by a process that may not write it: its missing
    // tables read as empty, and a write to them fails as read-only.
    void StandInForMissingInternalTables();

    std::string m_service;
    std::unique_ptr<Database> m_db;
    // The internal tables this connection stands in for (temporary tables).
    std::vector<std::string> m_standIns;
    // The data folder's lock of a creation (Create), released after the
    // connection is closed.
    int m_creationLock = -1;
    // The store file's identity when it was opened (StillTheServicesStore).
    std::string m_fileIdentity;
};

// Creates a directory and the ones above it that are missing, each its
// owner's alone (0700); kNoStore when one cannot be made.
void MakeDirectories(const std::string& path);

// Whether this process may write the file (its effective ids, as the
// open will be decided): a store it may not write is opened for reading.
using lurstore::MayWriteFile;

// The -wal and -shm files of an SQLite file that a user who may only read
// it left (SQLite makes them when they are missing, with that user as
// their owner), which this process could not write, and so not the file:
// while no connection uses the file, a -shm (only an index of the log,
// built anew by the next connection) is removed, and an empty -wal with
// it. A -wal that holds frames is never removed: they may be committed
// changes that are in no other file. What cannot be mended stays as it is
// (lurstore::StoreRefusalCause names it when a write fails).
void RemoveReadersLogs(const std::string& path);

// A descriptor of the file open for reading and writing, for a lock or a
// look at the locks of others; kept for the life of the process: closing
// any descriptor of a file drops every POSIX lock the process's SQLite
// connections hold on it. A file made anew under the path gets a
// descriptor of its own (the old one stays open too). -1 when the file
// cannot be opened.
int KeptDescriptor(const std::string& path);

// The permission bits of a new file beside the store (its locks file, an
// archive): the store's own, as SQLite gives them to the -wal and -shm
// files, so a new store's files are its owner's alone (0600) and a store
// shared on purpose stays usable by those it is shared with. 0600 when the
// store cannot be looked at.
unsigned StoreFileMode(const std::string& service);

// Makes an empty file at path with exactly mode (whatever the umask), for
// SQLite to fill; false with errno set when it cannot (EEXIST: it exists).
// SQLite alone would make it with the umask's leave (0644 as a rule).
bool CreateEmptyFile(const std::string& path, unsigned mode);

// Inserts one row of a table of a tablespace: values by field name (code
// page 1250 text, converted by the field's type). Fields not given are zero.
void InsertRow(Database& db, const TablespaceDef& tablespace, const TableDef& table,
               const std::vector<std::pair<std::string, std::string>>& values);
// InsertRow in two steps, so that a caller can check every row before it
// writes: the row's values as the insert binds them (one per field with a
// value, in the table's order), throwing what InsertRow throws for a text
// its field cannot hold (kBadArgument) or a name the table lacks; then the
// insert of such values, given as views.
std::vector<SqlValue> RowValues(const TableDef& table, const std::vector<std::pair<std::string, std::string>>& values);
void InsertValues(Database& db, const TablespaceDef& tablespace, const TableDef& table,
                  std::span<const ColumnView> row);

// The first unique key of the table whose values, in a row InsertRow is given
// (values as it takes them), a row of the table holds already, as messages
// name it (UTF-8): FIELD = "V", a compound key KEY (A = "1", B = "x");
// nullopt when no key's values are taken. Tells a duplicate key, which the
// store itself names only by its index, in the system's words.
std::optional<std::string> TakenUniqueKey(Database& db, const TablespaceDef& tablespace, const TableDef& table,
                                          const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace lurdbcli
