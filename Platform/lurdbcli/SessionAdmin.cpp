// The administration calls of a handle: services made and dropped,
// tablespaces made, archives written and restored, and what the server tells
// of a service's tablespaces and data files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "CodePage.h"
#include "Session.h"
#include "TestHalt.h"
#include "lurdbcli.h"

namespace lurdbcli {

namespace {

constexpr size_t kMaxTablespaceName = 31;  // SYSDB "tablespace" holds 31 characters and the zero

void AppendInt32(std::string& block, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        block += static_cast<char>((bits >> shift) & 0xFF);
    }
}

int32_t ReadInt32(const char* bytes) {
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) {
        bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return static_cast<int32_t>(bits);
}

// A connection to the store holding its write lock (waiting for a writer
// as long as any change would); null for a file SQLite cannot take as a
// store (a damaged one, which a drop removes all the same).
std::unique_ptr<Database> TakeWriteLock(const std::string& path) {
    try {
        auto db = std::make_unique<Database>(path, false);
        db->Exec("BEGIN IMMEDIATE");
        return db;
    } catch (const StoreError& error) {
        if (error.status == kStoreBusy) throw;
        return nullptr;
    }
}

}  // namespace

void Session::CreateDatabase(const std::string& nameAndCollation, const std::string& databasePath,
                             const std::string& archivePath) {
    RequireConnected();
    const size_t colon = nameAndCollation.find(':');
    const std::string service = Store::ServiceName(nameAndCollation.substr(0, colon));
    const std::string collation = colon == std::string::npos ? std::string() : nameAndCollation.substr(colon + 1);
    // In the creation's one transaction: a store killed before its commit
    // holds nothing, and the same call takes it over.
    Store::Create(service, Store::NewVolumeId(), [&](Store& store) {
        store.SetParam("collation", collation);
        store.SetParam("databasepath", databasePath);
        store.SetParam("archivepath", archivePath);
    });
}

void Session::DropDatabase(const std::string& name) {
    RequireConnected();
    const std::string service = Store::ServiceName(name);
    if (!Store::Exists(service)) {
        // What a drop cut short left beside the store goes now.
        Store::Remove(service);
        throw Store::NoStore(service);
    }
    if (m_store && Store::ServiceName(m_store->Service()) == service) {
        throw StoreError{kServiceInUse, "the handle is logged in to " + win::Cp1250ToUtf8(service)};
    }
    // From the check of its users to its removal the drop holds the logins'
    // write transaction, then the store's write lock, in the order a restore
    // takes them: a login waits for it and then finds the store gone (a
    // login records itself in that transaction and checks there that its
    // store is still the service's), and a program that opens the store
    // meanwhile (lurdbadm) finds it gone inside its own write transaction,
    // never writes to a removed file.
    const std::optional<std::string> login = LockFile(service).RunWithoutLogins([&] {
        const std::unique_ptr<Database> writer = TakeWriteLock(Store::PathFor(service));
        win::HaltPointForTests("drop-users-checked");
        Store::Remove(service);
    });
    if (login) {
        throw StoreError{kServiceInUse, *login + " is logged in to " + win::Cp1250ToUtf8(service)};
    }
}

std::string Session::AllDescriptions(const std::string& service) const {
    RequireConnected();
    std::unique_ptr<Store> store = Store::Open(service);
    const std::vector<TablespaceDef> tablespaces = store->Tablespaces();
    std::string block;
    AppendInt32(block, static_cast<int32_t>(tablespaces.size()));
    for (const TablespaceDef& tablespace : tablespaces) {
        std::string name = tablespace.name.substr(0, kDescriptorNameSize - 1);
        name.resize(kDescriptorNameSize, '\0');
        const std::string description = BuildDescriptionBlob(tablespace);
        block += name;
        AppendInt32(block, static_cast<int32_t>(description.size()));
        block += description;
    }
    return block;
}

Session::FileInfo Session::DataFileInfo(const std::string& service, const char* fileEntry) const {
    RequireConnected();
    if (fileEntry == nullptr) {
        throw StoreError{kBadArgument, "no file entry"};
    }
    const int32_t recType = ReadInt32(fileEntry + file_entry::kRecordType);
    const int32_t dbNo = ReadInt32(fileEntry + file_entry::kTablespace);
    std::unique_ptr<Store> store = Store::Open(service);
    const std::optional<TablespaceDef> tablespace = store->FindTablespace(dbNo);
    if (!tablespace) {
        throw StoreError{kUnknownTablespace, "no tablespace numbered " + std::to_string(dbNo)};
    }
    const long long index = static_cast<long long>(recType) - kFirstRecordType;
    if (index < 0 || index >= static_cast<long long>(tablespace->tables.size())) {
        throw StoreError{kUnknownRecordType, "no record type " + std::to_string(recType)};
    }
    const TableDef& table = tablespace->tables[static_cast<size_t>(index)];
    Statement& count = store->Db().Cached("SELECT count(*) FROM " + QuoteName(SqlTableName(*tablespace, table)));
    count.Step();
    FileInfo info;
    info.records = static_cast<int32_t>(count.ColumnInt(0));
    count.Run();
    info.lastChange = static_cast<int32_t>(store->ChangeTime(dbNo, recType));
    return info;
}

void Session::RestoreTimestamps(const std::string& service, const std::string& user,
                                const std::string& password) const {
    RequireConnected();
    std::unique_ptr<Store> store = Store::Open(service);
    CheckCredentials(*store, user, password);
    const uint32_t newest = store->NewestChangeTime();
    if (newest == 0) {
        return;  // no table was ever changed: the file keeps its time
    }
    const std::string path = Store::PathFor(service);
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(newest), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw StoreError{kStoreError, "cannot set the time of " + path};
    }
}

void Session::CreateTablespace(const std::string& name) {
    Store& store = Writable();
    if (!ValidName(name) || name.size() > kMaxTablespaceName) {
        throw StoreError{kBadArgument, "\"" + win::Cp1250ToUtf8(name) + "\" cannot name a tablespace"};
    }
    if (store.FindTablespace(name)) {
        throw StoreError{kLockedOrDuplicate, "the service has a tablespace " + win::Cp1250ToUtf8(name) + " already"};
    }
    std::set<int32_t> taken;
    for (const TablespaceDef& tablespace : store.Tablespaces()) {
        taken.insert(tablespace.number);
    }
    TablespaceDef tablespace;
    tablespace.name = name;
    tablespace.number = 1;
    while (taken.count(tablespace.number) != 0) {
        ++tablespace.number;
    }
    store.CreateTablespace(tablespace);
}

void Session::ArchiveDb() {
    Store& store = LoggedIn();
    if (m_transaction) {
        throw StoreError{kTransactionOpen, "no archive inside a transaction"};
    }
    store.Archive();
}

void Session::RestoreArchive(const std::string& archive) {
    Store& store = LoggedIn();
    if (m_transaction) {
        throw StoreError{kTransactionOpen, "no restore inside a transaction"};
    }
    store.RestoreArchive(archive);
    // Positions and server objects of the old content mean nothing now, nor
    // does the SQL built for its tables: the archive may lay a table out
    // otherwise.
    ForgetRecentTables();
    m_positions.clear();
    m_tableSql.clear();
    m_cursors.clear();
    m_bookmarks.clear();
    for (auto open = m_open.begin(); open != m_open.end();) {
        std::optional<TablespaceDef> restored = store.FindTablespace(open->first);
        if (restored) {
            open->second = std::move(*restored);
            ++open;
        } else {
            open = m_open.erase(open);
        }
    }
}

}  // namespace lurdbcli
