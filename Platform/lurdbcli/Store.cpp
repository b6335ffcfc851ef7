#include "Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <utility>

#include "CodePage.h"
#include "Crt.h"
#include "DataFolderLock.h"
#include "LockFile.h"
#include "QuotedValue.h"
#include "RecordCodec.h"
#include "StoreLocation.h"
#include "TestHalt.h"
#include "lurdbcli.h"

namespace lurdbcli {

namespace {

// The store file ("") and the files SQLite and the locks keep beside it.
constexpr const char* kStoreFileSuffixes[] = {"", "-wal", "-shm", ".locks", ".locks-wal", ".locks-shm"};

}  // namespace

std::string Store::DataDirectory() { return lurstore::DataDirectory(); }

void MakeDirectories(const std::string& path) {
    if (const std::string failed = lurstore::MakeFolders(path); !failed.empty()) {
        throw StoreError{kNoStore, "cannot create directory " + failed};
    }
}

namespace {

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

int KeptDescriptor(const std::string& path) {
    static std::map<std::string, int> kept;
    struct stat file {};
    struct stat held {};
    if (stat(path.c_str(), &file) != 0) return -1;
    const auto found = kept.find(path);
    if (found != kept.end() && fstat(found->second, &held) == 0 && held.st_dev == file.st_dev &&
        held.st_ino == file.st_ino) {
        return found->second;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) kept[path] = fd;
    return fd;
}

void RemoveReadersLogs(const std::string& path) {
    const std::string wal = path + "-wal";
    const std::string shm = path + "-shm";
    auto foreign = [](const std::string& file) { return FileExists(file) && !MayWriteFile(file); };
    // A reader writes no frame: a log with content holds a writer's
    // committed changes, which are in no other file.
    auto emptyLog = [&] {
        struct stat info {};
        return stat(wal.c_str(), &info) == 0 && info.st_size == 0;
    };
    if (!foreign(shm) && !(foreign(wal) && emptyLog())) return;
    const int fd = KeptDescriptor(path);
    // SQLite's lock bytes of the file (pending, reserved, shared): every
    // connection holds its shared lock while it has the file open in WAL
    // mode, and takes it before it opens the log or its index; so while
    // this lock is held nobody uses the two files, and a newcomer waits.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = off_t{1} << 30;
    range.l_len = 512;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &range) != 0) return;
    if (foreign(wal) && emptyLog()) {
        // An empty log that this process could not write, and its index.
        unlink(wal.c_str());
        unlink(shm.c_str());
    } else if (foreign(shm)) {
        // Only an index of the log: the next connection, the first to open
        // the store, builds it anew from the log, committed frames included.
        unlink(shm.c_str());
    }
    range.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &range);
}

unsigned StoreFileMode(const std::string& service) {
    struct stat store {};
    return stat(Store::PathFor(service).c_str(), &store) == 0 ? store.st_mode & 0777 : 0600;
}

bool CreateEmptyFile(const std::string& path, unsigned mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // open() takes the umask's bits away; fchmod does not.
    const bool made = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    const int error = errno;
    close(fd);
    if (!made) {
        unlink(path.c_str());
        errno = error;
    }
    return made;
}

namespace {

// The SQL type the catalogue reports for a field without an explicit one.
int32_t DefaultSqlType(const FieldDef& field) {
    switch (field.type) {
        case 'c': return field.IsRaw() ? 4 : (field.length > 1 ? 1 : 8);
        case 'f':
        case 'F': return 2;
        case 's':
        case 'i':
        case 'l':
        case 'd': return 8;
        default: return 0;
    }
}

// A table of the store's own: its name and what follows the name in CREATE TABLE.
struct InternalTable {
    const char* name;
    const char* definition;
};

// Raw data per (tablespace, mode, first key, second key), for the handles'
// FindData and WriteData.
constexpr InternalTable kDataTable{"_lur_data",
                                   "(dbno INTEGER NOT NULL, mode INTEGER NOT NULL, key1 INTEGER NOT NULL, "
                                   "key2 INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (dbno, mode, key1, key2))"};

// The UTC time (seconds) of each table's last committed change.
constexpr InternalTable kChangesTable{"_lur_changes",
                                      "(dbno INTEGER NOT NULL, rectype INTEGER NOT NULL, time INTEGER NOT NULL, "
                                      "PRIMARY KEY (dbno, rectype)) WITHOUT ROWID"};

// The SYSDB "sequencies" rows (by seq_name) whose seq_id has been handed
// out already: the draw could store no 32-bit successor. A write that gives
// the row another seq_id or name, or removes it, drops the mark
// (SpentSequenceTriggers) whatever path it takes (record calls, truncation),
// so a row made again under the name starts without one; a write that
// keeps seq_id (ALTER ... CYCLE) keeps it, since that value has still been
// handed out.
constexpr InternalTable kSpentTable{"_lur_spent_sequences", "(seq_name TEXT PRIMARY KEY) WITHOUT ROWID"};

// The tables a store made before them lacks.
constexpr InternalTable kLaterTables[] = {kDataTable, kChangesTable, kSpentTable};

// The CREATE TABLE IF NOT EXISTS of one (temporary: in the connection's
// own temporary schema, which a read-only connection may write).
std::string CreateStatement(const InternalTable& table, bool temporary = false) {
    return std::string("CREATE ") + (temporary ? "TEMP " : "") + "TABLE IF NOT EXISTS " + table.name + " " +
           table.definition;
}

const TableDef& SysdbTable(const char* name) {
    const TablespaceDef& sysdb = SysdbSchema();
    return sysdb.tables[static_cast<size_t>(sysdb.TableIndex(name))];
}

// The triggers of _lur_spent_sequences: name and what follows it in CREATE TRIGGER.
std::vector<std::pair<std::string, std::string>> SpentSequenceTriggers() {
    const std::string table = QuoteName(SqlTableName(SysdbSchema(), SysdbTable("sequencies")));
    const std::string drop = " BEGIN DELETE FROM _lur_spent_sequences WHERE seq_name ";
    return {{"_lur_spent_sequences_update",
             "AFTER UPDATE ON " + table + " WHEN OLD.seq_id IS NOT NEW.seq_id OR OLD.seq_name IS NOT NEW.seq_name" +
                 drop + "IN (OLD.seq_name, NEW.seq_name); END"},
            {"_lur_spent_sequences_delete", "AFTER DELETE ON " + table + drop + "= OLD.seq_name; END"}};
}

// The system privileges a new service's dictionary offers to GRANT and
// REVOKE, in the order of their ids (lurdbadm's README lists them).
constexpr const char* kSystemPrivileges[] = {
    "CREATE SESSION",     "ALTER SESSION",     "ALTER SYSTEM",        "SELECT ANY TABLE",      "INSERT ANY TABLE",
    "UPDATE ANY TABLE",   "DELETE ANY TABLE",  "TRUNCATE ANY TABLE",  "EXECUTE ANY PROCEDURE", "CREATE SEQUENCE",
    "ALTER ANY SEQUENCE", "DROP ANY SEQUENCE", "SELECT ANY SEQUENCE", "CREATE USER",           "ALTER USER",
    "DROP USER",          "CREATE ROLE",       "DROP ANY ROLE",       "GRANT ANY ROLE",        "GRANT ANY PRIVILEGE",
    "CREATE DATABASE",    "ALTER DATABASE",    "DROP DATABASE",
};

// One row of SYSDB's "sequencies", as a draw reads it, and whether its
// seq_id has been handed out (_lur_spent_sequences).
struct SequenceRow {
    long long step = 0;
    long long id = 0;
    long long max = 0;
    long long min = 0;
    long long recycle = 0;
    bool spent = false;
};

// A draw: the value answered and the seq_id left for the next one, or none
// when no 32-bit seq_id can follow the value (seq_id keeps the value, and
// the row is marked spent).
struct SequenceDraw {
    int32_t value = 0;
    std::optional<int32_t> next;
};

// The draw from a row SequenceFault accepts (rules in lurdbcli.h); nullopt
// when the row is exhausted.
std::optional<SequenceDraw> Draw(const SequenceRow& row) {
    const long long low = SequenceLow(row.min);
    const long long high = SequenceHigh(row.max);
    const bool up = row.step > 0;
    const bool cycles = row.recycle == 1;
    const long long start = SequenceStart(row.step, row.min, row.max);
    // Every value here is a 32-bit one plus at most one step: no overflow.
    long long value = row.spent ? row.id + row.step : row.id;
    if (up ? value > high : value < low) {
        if (!cycles) {
            return std::nullopt;
        }
        value = start;
    } else if (up ? value < low : value > high) {
        value = start;  // beyond the bound it starts from, so that bound is given and is the start
    }
    long long next = value + row.step;
    if (next < low || next > high) {
        if (cycles) {
            next = start;
        } else if (next < INT32_MIN || next > INT32_MAX) {
            return SequenceDraw{static_cast<int32_t>(value), std::nullopt};
        }
        // Else kept past the end, so that the next draw refuses it.
    }
    return SequenceDraw{static_cast<int32_t>(value), static_cast<int32_t>(next)};
}

// Why a draw refuses a row as exhausted, for the trace.
std::string ExhaustedDetail(const std::string& name, const SequenceRow& row) {
    const bool up = row.step > 0;
    const std::string end =
        up ? "MAXVALUE " + std::to_string(SequenceHigh(row.max)) : "MINVALUE " + std::to_string(SequenceLow(row.min));
    return "the sequence " + win::Cp1250ToUtf8(name) + " has no value left: " +
           (row.spent ? "after " + std::to_string(row.id) + " comes " + std::to_string(row.id + row.step)
                      : "its seq_id " + std::to_string(row.id)) +
           ", past its " + end + ", and it does not cycle";
}

}  // namespace

std::string Store::ServiceName(const std::string& service) {
    if (const char* fault = ServiceNameFault(service)) {
        throw StoreError{kBadServiceName,
                         "invalid service name \"" + win::Cp1250ToUtf8(service) + "\": " + std::string(fault)};
    }
    return win::crt::UpperCp1250(service);
}

std::string Store::PathFor(const std::string& service) { return lurstore::StoreFilePath(ServiceName(service)); }

Store::Store(std::string service, std::unique_ptr<Database> db) : m_service(std::move(service)), m_db(std::move(db)) {}

std::unique_ptr<Store> Store::Open(const std::string& service) {
    const std::string path = PathFor(service);
    if (!Exists(service)) throw NoStore(service);
    // A user who may only read the store reads it as it is: what a store
    // made before some internal table lacks is added by the next program
    // that may write it.
    const bool writable = MayWriteFile(path);
    if (writable) RemoveReadersLogs(path);
    // Taken before the file is opened: a file put at the path in between
    // counts as another store.
    std::string identity = lurstore::StoreFileIdentity(ServiceName(service));
    std::unique_ptr<Store> store(new Store(service, std::make_unique<Database>(path, false, !writable)));
    store->m_fileIdentity = std::move(identity);
    if (writable) {
        store->AddMissingInternalTables();
    } else {
        store->StandInForMissingInternalTables();
    }
    // Test hook: the pages this connection lets the store grow to (SQLite's
    // max_page_count), so that a write meets a full store.
    if (const char* pages = std::getenv("LURDB_TEST_MAX_PAGE_COUNT"); pages != nullptr && *pages != '\0') {
        store->m_db->Exec("PRAGMA max_page_count = " + std::to_string(std::strtoll(pages, nullptr, 10)));
    }
    return store;
}

bool Store::StillTheServicesStore() const {
    return !m_fileIdentity.empty() && lurstore::StoreFileIdentity(ServiceName(m_service)) == m_fileIdentity;
}

bool Store::HasSchemaObject(const char* type, const std::string& name) {
    Statement& exists = m_db->Cached("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");
    const bool found = exists.Bind(1, std::string(type)).Bind(2, name).Step();
    exists.Reset();
    return found;
}

void Store::AddMissingInternalTables() {
    const auto triggers = SpentSequenceTriggers();
    // Looked up first: a store that has them is not written to.
    bool complete = true;
    for (const InternalTable& table : kLaterTables) complete = complete && HasSchemaObject("table", table.name);
    for (const auto& [name, trigger] : triggers) complete = complete && HasSchemaObject("trigger", name);
    if (complete) return;
    // Several programs may open such a store at the same moment (the first
    // runs after an update): under the write lock one at a time makes what
    // is still missing, and the others find it made.
    InWriteTransaction(*m_db, [&] {
        for (const InternalTable& table : kLaterTables) m_db->Exec(CreateStatement(table));  // each IF NOT EXISTS
        for (const auto& [name, trigger] : triggers) m_db->Exec("CREATE TRIGGER IF NOT EXISTS " + name + " " + trigger);
        return true;
    });
}

void Store::StandInForMissingInternalTables() {
    for (const InternalTable& table : kLaterTables) {
        if (HasSchemaObject("table", table.name)) continue;
        // An empty table of the connection's own: no raw data, no change
        // times, no spent sequences. Its triggers touch a table of the
        // store, so that a write to it fails as every write of this
        // connection does (read-only), instead of being kept nowhere.
        m_db->Exec(CreateStatement(table, true));
        for (const char* change : {"INSERT", "UPDATE", "DELETE"}) {
            m_db->Exec(std::string("CREATE TEMP TRIGGER IF NOT EXISTS ") + table.name + "_" + change + " BEFORE " +
                       change + " ON " + table.name + " BEGIN DELETE FROM _lur_params WHERE 0; END");
        }
        m_standIns.emplace_back(table.name);
    }
}

void Store::RetireStandIns() {
    for (auto standIn = m_standIns.begin(); standIn != m_standIns.end();) {
        // A name finds the connection's temporary table before the store's:
        // once the store has its own, the stand-in (and its triggers) goes,
        // and the statements that named it are prepared anew on the store's.
        if (HasSchemaObject("table", *standIn)) {
            m_db->Exec("DROP TABLE temp." + *standIn);
            standIn = m_standIns.erase(standIn);
        } else {
            ++standIn;
        }
    }
}

namespace {

// Whether the store file holds nothing: an empty file, or a database
// without a table, as a creation killed before its commit leaves it. A
// file that is no store holds something not ours.
bool HoldsNothing(const std::string& path) {
    try {
        Database db(path, false);
        Statement& tables = db.Cached("SELECT count(*) FROM sqlite_master");
        tables.Step();
        const bool empty = tables.ColumnInt(0) == 0;
        tables.Reset();
        return empty;
    } catch (const StoreError& error) {
        if (error.status == kNotAStore) return false;
        throw;
    }
}

// The store file of a creation, under the folder's lock: made new (O_EXCL,
// exactly 0600: any local user could otherwise copy it and read every table
// past the login; SQLite gives its -wal and -shm files the store's mode), or
// found holding nothing (a creation killed before its commit). Anything
// else stays as it is.
void ClaimForCreation(const std::string& service, const std::string& path) {
    if (CreateEmptyFile(path, 0600)) return;
    if (errno != EEXIST) throw StoreError{kNoStore, "cannot create " + path + ": " + std::strerror(errno)};
    if (!HoldsNothing(path)) {
        throw StoreError{kLockedOrDuplicate,
                         "the service \"" + win::Cp1250ToUtf8(service) + "\" already has a store, " + path};
    }
}

}  // namespace

std::unique_ptr<Store> Store::Create(const std::string& service, uint32_t volumeId,
                                     const std::function<void(Store&)>& complete) {
    const std::string path = PathFor(service);
    MakeDirectories(DataDirectory());
    // Held from the claim of the file to the creation's end (the Store's),
    // so that a store a live creation is making, which holds nothing yet,
    // is never taken for a killed one's.
    std::optional<lurstore::FolderLock> lock;
    try {
        lock.emplace(lurstore::FolderLock::Take());
    } catch (const lurstore::FolderLockError& error) {
        throw StoreError{kNoStore, error.what()};
    }
    ClaimForCreation(service, path);
    win::HaltPointForTests("store-claimed");
    std::unique_ptr<Store> store;
    try {
        store.reset(new Store(service, std::make_unique<Database>(path, true)));
        InWriteTransaction(store->Db(), [&] {
            Fill(*store, volumeId);
            if (complete) complete(*store);
            win::HaltPointForTests("store-filling");
            return true;
        });
    } catch (...) {
        store.reset();
        Discard(service);  // under the lock, before it goes
        throw;
    }
    win::HaltPointForTests("store-made");
    store->m_creationLock = lock->Release();
    return store;
}

Store::~Store() {
    m_db.reset();
    if (m_creationLock >= 0) close(m_creationLock);
}

uint32_t Store::NewVolumeId() { return std::random_device{}(); }

bool Store::Exists(const std::string& service) { return lurstore::StoreFileExists(ServiceName(service)); }

StoreError Store::NoStore(const std::string& service) {
    return StoreError{kNoStore, "no store for service \"" + win::Cp1250ToUtf8(service) + "\" (" +
                                    lurstore::DescribeStoreFile(service) + ")"};
}

StoreError Store::DroppedMeanwhile(const std::string& service, const std::string& opener) {
    return StoreError{kNoStore, win::Cp1250ToUtf8(ServiceName(service)) + " was dropped after " + opener +
                                    " opened it (its store " + PathFor(service) + " is gone, or is another store now)"};
}

void Store::Discard(const std::string& service) {
    const std::string path = PathFor(service);
    for (const char* suffix : kStoreFileSuffixes) {
        unlink((path + suffix).c_str());
    }
}

void Store::Remove(const std::string& service) {
    const std::string path = PathFor(service);
    const auto failure = [](const std::string& file, int error, const std::string& what) {
        const int32_t status = error == EACCES || error == EPERM || error == EROFS ? kStoreReadOnly : kStoreError;
        return StoreError{status, "cannot remove " + file + ": " + std::strerror(error) + what};
    };
    // The store file goes first: without it the service is gone, and what
    // is left beside it is no use to anyone.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        throw failure(path, error, "; nothing of the store was removed");
    }
    win::HaltPointForTests("drop-store-file-removed");
    std::optional<StoreError> first;
    for (const char* suffix : kStoreFileSuffixes) {
        const std::string file = path + suffix;
        if (*suffix != '\0' && unlink(file.c_str()) != 0 && errno != ENOENT && !first) {
            const int error = errno;
            first = failure(file, error, "; the store file itself is removed");
        }
    }
    if (first) {
        throw *first;
    }
}

void Store::Fill(Store& store, uint32_t volumeId) {
    Database& db = store.Db();
    InWriteTransaction(db, [&] {
        db.Exec(
            "CREATE TABLE _lur_tablespaces (dbno INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
            "schema TEXT NOT NULL)");
        db.Exec("CREATE TABLE _lur_counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        db.Exec("CREATE TABLE _lur_params (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
        db.Exec("CREATE TABLE _lur_blobs (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL)");
        db.Exec(CreateStatement(kDataTable));
        db.Exec(CreateStatement(kChangesTable));
        db.Exec(CreateStatement(kSpentTable));  // read by every draw, the catalogue's own ids too
        // One row per lock and owner (process and handle).
        db.Exec(
            "CREATE TABLE _lur_locks (dbno INTEGER NOT NULL, rectype INTEGER NOT NULL, mode TEXT NOT NULL, "
            "pid INTEGER NOT NULL, handle INTEGER NOT NULL, user TEXT NOT NULL, holder TEXT NOT NULL, "
            "PRIMARY KEY (dbno, rectype, pid, handle))");
        store.SetParam("volumeid", std::to_string(volumeId));
        store.CreateTablespace(SysdbSchema());
        store.AddMissingInternalTables();  // the triggers of the spent sequences' marks, which need SYSDB
        store.AddSystemPrivileges();
        return true;
    });
}

std::optional<TablespaceDef> Store::FindTablespace(const std::string& name) {
    Statement& query = m_db->Cached("SELECT schema FROM _lur_tablespaces WHERE name = ?");
    if (!query.Bind(1, win::Cp1250ToUtf8(name)).Step()) {
        return std::nullopt;
    }
    const std::string schema = query.ColumnText(0);
    query.Reset();
    return ParseStoredSchema(win::Utf8ToCp1250(schema));
}

std::optional<TablespaceDef> Store::FindTablespace(int32_t number) {
    Statement& query = m_db->Cached("SELECT schema FROM _lur_tablespaces WHERE dbno = ?");
    if (!query.Bind(1, static_cast<long long>(number)).Step()) {
        return std::nullopt;
    }
    const std::string schema = query.ColumnText(0);
    query.Reset();
    return ParseStoredSchema(win::Utf8ToCp1250(schema));
}

std::vector<TablespaceDef> Store::Tablespaces() {
    std::vector<TablespaceDef> all;
    Statement& query = m_db->Cached("SELECT schema FROM _lur_tablespaces ORDER BY dbno");
    while (query.Step()) {
        all.push_back(ParseStoredSchema(win::Utf8ToCp1250(query.ColumnText(0))));
    }
    return all;
}

void Store::CreateTablespace(const TablespaceDef& tablespace) {
    InWriteTransaction(*m_db, [&] {
        m_db->Cached("INSERT INTO _lur_tablespaces (dbno, name, schema) VALUES (?, ?, ?)")
            .Bind(1, static_cast<long long>(tablespace.number))
            .Bind(2, win::Cp1250ToUtf8(tablespace.name))
            .Bind(3, win::Cp1250ToUtf8(FormatSchema(tablespace)))
            .Run();
        for (const TableDef& table : tablespace.tables) {
            for (const std::string& statement : CreateTableStatements(tablespace, table)) {
                m_db->Exec(statement);
            }
        }
        AddCatalogueRows(tablespace);
        return true;
    });
}

void Store::AddSystemPrivileges() {
    const TablespaceDef& sysdb = SysdbSchema();
    for (const char* privilege : kSystemPrivileges) {
        InsertRow(*m_db, sysdb, SysdbTable("sysprivilegdict"),
                  {{"spid", std::to_string(NextId("sysdb_sysprivilegdict"))}, {"spname", privilege}});
    }
}

void Store::AddCatalogueRows(const TablespaceDef& tablespace) {
    const TablespaceDef& sysdb = SysdbSchema();
    InsertRow(*m_db, sysdb, SysdbTable("tablespace"),
              {{"dbid", std::to_string(tablespace.number)},
               {"name", tablespace.name},
               {"vermajor", std::to_string(tablespace.version[0])},
               {"verminor", std::to_string(tablespace.version[1])},
               {"versub", std::to_string(tablespace.version[2])},
               {"verbuild", std::to_string(tablespace.version[3])}});
    for (size_t r = 0; r < tablespace.tables.size(); ++r) {
        const TableDef& table = tablespace.tables[r];
        const std::string tableId = std::to_string(NextId("sysdb_tables"));
        InsertRow(*m_db, sysdb, SysdbTable("tables"),
                  {{"tableid", tableId},
                   {"tspname", tablespace.name},
                   {"tabname", table.name},
                   {"rectype", std::to_string(kFirstRecordType + static_cast<int32_t>(r))}});
        for (const FieldDef& field : table.fields) {
            InsertRow(*m_db, sysdb, SysdbTable("fields"),
                      {{"tableid", tableId},
                       {"tspname", tablespace.name},
                       {"tabname", table.name},
                       {"fldname", field.name},
                       {"fldtype", std::string(1, field.type)},
                       {"sqltype", std::to_string(field.sqlType != 0 ? field.sqlType : DefaultSqlType(field))},
                       {"length", std::to_string(field.sqlLength)},
                       {"precision", std::to_string(field.precision)}});
        }
    }
}

void Store::NoteChange(int32_t dbNo, int32_t recType) {
    m_db->Cached(
            "INSERT INTO _lur_changes (dbno, rectype, time) VALUES (?, ?, ?) "
            "ON CONFLICT(dbno, rectype) DO UPDATE SET time = excluded.time")
        .Bind(1, static_cast<long long>(dbNo))
        .Bind(2, static_cast<long long>(recType))
        .Bind(3, static_cast<long long>(static_cast<uint32_t>(std::time(nullptr))))
        .Run();
}

uint32_t Store::ChangeTime(int32_t dbNo, int32_t recType) {
    RetireStandIns();
    Statement& query = m_db->Cached("SELECT time FROM _lur_changes WHERE dbno = ? AND rectype = ?");
    if (!query.Bind(1, static_cast<long long>(dbNo)).Bind(2, static_cast<long long>(recType)).Step()) {
        return 0;
    }
    const auto time = static_cast<uint32_t>(query.ColumnInt(0));
    query.Reset();
    return time;
}

uint32_t Store::NewestChangeTime() {
    RetireStandIns();
    Statement& query = m_db->Cached("SELECT coalesce(max(time), 0) FROM _lur_changes");
    query.Step();
    const auto time = static_cast<uint32_t>(query.ColumnInt(0));
    query.Reset();
    return time;
}

std::optional<std::string> Store::Param(const std::string& name) {
    Statement& query = m_db->Cached("SELECT value FROM _lur_params WHERE name = ?");
    if (!query.Bind(1, win::Cp1250ToUtf8(name)).Step()) {
        return std::nullopt;
    }
    const std::string value = query.ColumnText(0);
    query.Reset();
    return win::Utf8ToCp1250(value);
}

void Store::SetParam(const std::string& name, const std::string& value) {
    m_db->Cached(
            "INSERT INTO _lur_params (name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET value = "
            "excluded.value")
        .Bind(1, win::Cp1250ToUtf8(name))
        .Bind(2, win::Cp1250ToUtf8(value))
        .Run();
}

int32_t Store::NextId(const std::string& counter) {
    // Read and write in one write transaction, so that no other process
    // draws the same value in between.
    return InWriteTransaction(*m_db, [&] {
        if (const std::optional<int32_t> drawn = DrawFromSequence(counter)) {
            return *drawn;
        }
        Statement& next = m_db->Cached(
            "INSERT INTO _lur_counters (name, value) VALUES (?, 1) "
            "ON CONFLICT(name) DO UPDATE SET value = value + 1 RETURNING value");
        next.Bind(1, win::Cp1250ToUtf8(counter));
        next.Step();
        const auto value = static_cast<int32_t>(next.ColumnInt(0));
        next.Run();
        return value;
    });
}

std::optional<int32_t> Store::DrawFromSequence(const std::string& name) {
    const TablespaceDef& sysdb = SysdbSchema();
    const int index = sysdb.TableIndex("sequencies");
    const std::string table = QuoteName(SqlTableName(sysdb, sysdb.tables[static_cast<size_t>(index)]));
    // Sequence names are stored upper case by the code page's table (and
    // seq_name compares ASCII letters without case anyway).
    Statement& query = m_db->Cached(
        "SELECT rowid, seq_step, seq_id, seq_max, seq_min, seq_recycle, seq_name, EXISTS (SELECT 1 FROM "
        "_lur_spent_sequences AS spent WHERE spent.seq_name = sequence.seq_name) FROM " +
        table + " AS sequence WHERE seq_name = ?");
    if (!query.Bind(1, win::Cp1250ToUtf8(win::crt::UpperCp1250(name))).Step()) {
        return std::nullopt;
    }
    const long long rowid = query.ColumnInt(0);
    const SequenceRow row{query.ColumnInt(1), query.ColumnInt(2), query.ColumnInt(3),
                          query.ColumnInt(4), query.ColumnInt(5), query.ColumnInt(7) != 0};
    const std::string storedName = query.ColumnText(6);
    query.Reset();
    if (const std::string fault = SequenceFault(row.step, row.min, row.max, row.recycle == 1); !fault.empty()) {
        throw StoreError{kSequenceUnusable,
                         "the sequence " + win::Cp1250ToUtf8(name) + " cannot be drawn from (seq_step " +
                             std::to_string(row.step) + ", seq_min " + std::to_string(row.min) + ", seq_max " +
                             std::to_string(row.max) + ", seq_recycle " + std::to_string(row.recycle) + "): " + fault};
    }
    const std::optional<SequenceDraw> drawn = Draw(row);
    if (!drawn) {
        throw StoreError{kSequenceExhausted, ExhaustedDetail(name, row)};
    }
    m_db->Cached("UPDATE " + table + " SET seq_id = ? WHERE rowid = ?")
        .Bind(1, static_cast<long long>(drawn->next.value_or(drawn->value)))
        .Bind(2, rowid)
        .Run();
    // Set here, not left to the triggers: the new seq_id may equal the old one.
    if (!drawn->next) {
        m_db->Cached("INSERT OR IGNORE INTO _lur_spent_sequences (seq_name) VALUES (?)").Bind(1, storedName).Run();
    } else if (row.spent) {
        m_db->Cached("DELETE FROM _lur_spent_sequences WHERE seq_name = ?").Bind(1, storedName).Run();
    }
    NoteChange(kSysdbNumber, kFirstRecordType + index);
    return drawn->value;
}

namespace {

// The text values give a field (the last one naming it); "" for none.
std::string GivenText(const FieldDef& field, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text;
    for (const auto& [name, value] : values) {
        if (EqualsIgnoreCase(name, field.name)) {
            text = value;
        }
    }
    return text;
}

}  // namespace

void InsertRow(Database& db, const TablespaceDef& tablespace, const TableDef& table,
               const std::vector<std::pair<std::string, std::string>>& values) {
    const std::vector<SqlValue> row = RowValues(table, values);
    std::vector<ColumnView> views;
    views.reserve(row.size());
    for (const SqlValue& value : row) {
        views.push_back(ViewOf(value));
    }
    InsertValues(db, tablespace, table, views);
}

std::vector<SqlValue> RowValues(const TableDef& table, const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<SqlValue> row;
    for (const FieldDef& field : table.fields) {
        if (!field.HasValue()) {
            continue;
        }
        row.push_back(TextToSql(field, GivenText(field, values)));
    }
    for (const auto& [name, value] : values) {
        if (table.FieldIndex(name) < 0) {
            throw StoreError{kUnknownField,
                             "no field " + win::Cp1250ToUtf8(name) + " in " + win::Cp1250ToUtf8(table.name)};
        }
    }
    return row;
}

void InsertValues(Database& db, const TablespaceDef& tablespace, const TableDef& table,
                  std::span<const ColumnView> row) {
    Statement& insert = db.Cached(InsertStatement(tablespace, table));
    for (size_t i = 0; i < row.size(); ++i) {
        insert.Bind(static_cast<int>(i + 1), row[i]);
    }
    insert.Run();
}

std::optional<std::string> TakenUniqueKey(Database& db, const TablespaceDef& tablespace, const TableDef& table,
                                          const std::vector<std::pair<std::string, std::string>>& values) {
    for (const FieldDef& key : table.fields) {
        if (!key.IsUnique()) {
            continue;
        }
        const std::vector<std::string> columns = key.type == 'k' ? key.components : std::vector<std::string>{key.name};
        std::string condition;
        std::string named;
        std::vector<SqlValue> bound;
        for (const std::string& column : columns) {
            const FieldDef& field = table.fields[static_cast<size_t>(table.FieldIndex(column))];
            const std::string text = GivenText(field, values);
            // Compared as the key's index compares them: the column's collation.
            condition += (condition.empty() ? "" : " AND ") + QuoteName(field.name) + " = ?";
            bound.push_back(TextToSql(field, text));
            named += (named.empty() ? "" : ", ") + win::Cp1250ToUtf8(field.name) + " = " +
                     win::Cp1250ToUtf8(lurquote::QuotedValue(text, '"'));
        }
        Statement& probe = db.Cached("SELECT 1 FROM " + QuoteName(SqlTableName(tablespace, table)) + " WHERE " +
                                     condition + " LIMIT 1");
        for (size_t i = 0; i < bound.size(); ++i) {
            probe.Bind(static_cast<int>(i + 1), bound[i]);
        }
        const bool taken = probe.Step();
        probe.Reset();
        if (taken) {
            return columns.size() == 1 ? named : win::Cp1250ToUtf8(key.name) + " (" + named + ")";
        }
    }
    return std::nullopt;
}

}  // namespace lurdbcli
