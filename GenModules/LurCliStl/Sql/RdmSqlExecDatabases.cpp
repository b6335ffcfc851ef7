// CREATE DATABASE, DROP DATABASE and ALTER DATABASE ADD/DROP BLOBFILE.
// A database is created and dropped on the server through the client
// library; its client settings (the registry key named like the database)
// are written after a creation and deleted after a drop. Blob files are rows
// of SYSDB's "fileblobs", changed over a private copy of the SYSDB
// description.
#include <optional>
#include <string>

#include "CodePage.h"
#include "ConnectInfo.h"
#include "DataFolderLock.h"
#include "DbDescError.h"
#include "FunctionLoader.h"
#include "LuConn.h"
#include "LurStrings.h"
#include "LurWinUtils.h"
#include "RdmSqlExec.h"
#include "Registry.h"
#include "ServiceKey.h"
#include "StoreLocation.h"
#include "SystemErrorText.h"
#include "TestHalt.h"
#include "lurdbcli.h"

namespace {

constexpr ThrowSource Here{"GenModules\\LurCliStl\\RdmSqlExec"};

// The server CREATE DATABASE reaches without an ON clause.
constexpr const char* kLocalHost = "localhost";
constexpr const char* kBlobFileTable = "fileblobs";
constexpr const char* kBlobFileCounter = "sysdb_fileblobs";
constexpr int kBadValue = 2022;

// The reason a host name or a blob file alias cannot be used, or "" when it
// can: each fills a text field (of the client settings, of "fileblobs").
std::string NameRefusal(const std::string& name, const char* what) {
    if (name.empty()) return std::string("Empty ") + what + "!";
    if (name.size() >= ConnectInfo::kTextSize)
        return std::string("Too long ") + what + " (at most " + std::to_string(ConnectInfo::kTextSize - 1) +
               " characters): " + name;
    return "";
}

// The registry's Windows code as its text, without the line end: in
// English, as the causes that quote it are.
std::string RegistryFailureText(int32_t failure) {
    const std::string text = win::EnglishSystemText(static_cast<uint32_t>(failure));
    return text.empty() ? "error " + std::to_string(failure) + "." : text;
}

// The refusal of a name the registry holds (registered: what
// LuConn::RegisteredAlreadyText says of it): the key may be a service's
// elsewhere, so it is never overwritten.
DbDescError RegisteredAlready(const std::string& name, const std::string& registered, const ErrorLocation& where) {
    return DbDescError(lurdbcli::kLockedOrDuplicate, where, StrVector(name) << registered + "; nothing was created");
}

// The error with one more argument after the ones it has.
DbDescError WithArgument(DbDescError error, const std::string& text) {
    error.GetArgs() << text;
    return error;
}

// The refusal of a drop that removed nothing: code, the database's name and why.
DbDescError NothingDropped(int32_t code, const std::string& name, const std::string& why, const ErrorLocation& where) {
    return DbDescError(code, where, StrVector(name) << why);
}

// The registry key of name as this drop's own, marked with token (which
// this program holds while it lives) and the store it will remove: written
// only once the key is sure to be this data folder's and no live program
// drops it, and only over the key as it was read, so that of programs
// dropping one name at once one marks it and the others meet its mark. A
// mark whose writer is gone (a drop cut short) is taken over, with the
// store it named. service is the service the key registers; keyText names
// the key for messages.
servicekey::DropMark MarkKeyForDrop(const std::string& name, const std::string& service,
                                    std::optional<lurstore::LiveToken>& token, const std::string& keyText) {
    for (;;) {
        servicekey::Key key;
        const int32_t read = servicekey::Read(name, key);
        if (read == win::ERROR_FILE_NOT_FOUND) throw LuConn::NoClientSettings(name, Here(__LINE__));
        if (read != win::ERROR_SUCCESS)
            throw NothingDropped(
                lurdbcli::kFunctionMissing, name,
                "nothing is dropped: the key " + keyText + " cannot be read: " + RegistryFailureText(read),
                Here(__LINE__));
        servicekey::DropMark mark{servicekey::ThisDataFolder(), "", ""};
        if (const std::optional<servicekey::DropMark> earlier = key.Mark()) {
            if (earlier->WriterLives())
                throw NothingDropped(
                    lurdbcli::kServiceInUse, name,
                    servicekey::DropMarkText(name, *earlier, true) + "; nothing is dropped by this one",
                    Here(__LINE__));
            if (earlier->folder != mark.folder)
                throw NothingDropped(
                    lurdbcli::kFunctionMissing, name,
                    servicekey::DropMarkText(name, *earlier, false) + "; the key " + keyText + " is left alone",
                    Here(__LINE__));
            // A drop cut short here: this one finishes it, on the store it
            // marked (a mark of an earlier version names none: the store
            // the path holds now).
            mark.store = earlier->writer.empty() ? lurstore::StoreFileIdentity(service) : earlier->store;
        } else {
            if (const std::optional<std::string> folder = key.Folder(); folder && *folder != mark.folder) {
                if (const std::string gone = LuConn::GoneDataFolderText(name, *folder); !gone.empty())
                    throw NothingDropped(lurdbcli::kFunctionMissing, name, gone + "; nothing is dropped",
                                         Here(__LINE__));
                throw NothingDropped(lurdbcli::kFunctionMissing, name,
                                     "the service of the data folder " + *folder + " (so says its key " + keyText +
                                         "): DROP DATABASE " + name +
                                         " drops it only with that data folder; the key is left alone",
                                     Here(__LINE__));
            }
            mark.store = lurstore::StoreFileIdentity(service);
            if (mark.store.empty())
                throw WithArgument(LuConn::StoreCallError(lurdbcli::kNoStore, StrVector(), service, Here(__LINE__)),
                                   "the key " + keyText +
                                       " is left alone, as it may be a service of another data folder; remove it "
                                       "from that file if no data folder holds its store");
        }
        if (!token) {
            try {
                token.emplace(lurstore::LiveToken::Take());
            } catch (const lurstore::FolderLockError& error) {
                throw NothingDropped(lurdbcli::kFunctionMissing, name,
                                     "nothing is dropped: " + win::Utf8ToCp1250(error.what()), Here(__LINE__));
            }
        }
        mark.writer = token->Text();
        const int32_t written = servicekey::ReplaceMark(name, key, mark);
        if (written == win::ERROR_SUCCESS) return mark;
        // Changed or deleted by another program since it was read: look again.
        if (written == win::ERROR_ALREADY_EXISTS || written == win::ERROR_FILE_NOT_FOUND) continue;
        throw NothingDropped(
            lurdbcli::kFunctionMissing, name,
            "nothing is dropped: the drop cannot be noted in the key " + keyText + ": " + RegistryFailureText(written),
            Here(__LINE__));
    }
}

// Applies change (its answer as ReplaceMark's or Delete's) to the key of
// name while it holds this drop's mark, looking again while other programs
// change its other values; false when the key is gone or holds no mark of
// this drop's (nothing done), or when the registry cannot be written
// (failure holds the code).
template <class Change>
bool WhileMarked(const std::string& name, const servicekey::DropMark& mark, int32_t& failure, Change change) {
    for (;;) {
        servicekey::Key key;
        failure = servicekey::Read(name, key);
        if (failure != win::ERROR_SUCCESS) return false;
        const std::optional<servicekey::DropMark> held = key.Mark();
        if (!held || held->writer != mark.writer) return false;
        failure = change(key);
        if (failure != win::ERROR_ALREADY_EXISTS) return failure == win::ERROR_SUCCESS;
    }
}

// A database name is a service's name: the one rule of the client library
// (which also keeps ":" out, since the server reads a collation after it).
std::string DatabaseNameRefusal(const std::string& name) {
    if (const char* fault = lurdbcli::ServiceNameFault(name)) return "Invalid database name \"" + name + "\": " + fault;
    return "";
}

}  // namespace

void RdmSqlExec::CreateDatabase(SqlTokenIterator& it) {
    m_resultMessage = "Can not create database";
    if (it->IsStatementEnd()) ThrowSyntaxError(2020, "Missing database name!", it, Here(__LINE__));
    const SqlTokenIterator nameToken = it;
    const std::string name = it->text;
    Advance(it);

    struct Clause {
        const char* keyword;
        const char* missingValue;
        std::string value;
    };
    Clause clauses[] = {
        {"ON", "Missing value after ON clausure!", ""},
        {"COLLATE", "Missing value after COLLATE clausure!", ""},
        {"DBPATH", "Missing value after DBPATH clausure!", ""},
        {"ARCHIVE", "Missing value after ARCHIVE clausure!", ""},
    };
    for (Clause& clause : clauses) {
        if (!it->Matches(clause.keyword)) continue;
        Advance(it);
        if (it->IsStatementEnd()) ThrowSyntaxError(2020, clause.missingValue, it, Here(__LINE__));
        clause.value = it->text;
        Advance(it);
    }
    // Clauses out of order or repeated stop the statement before anything is made.
    RequireClauseEnd(it);
    if (const std::string refusal = DatabaseNameRefusal(name); !refusal.empty())
        ThrowSyntaxError(kBadValue, refusal, nameToken, Here(__LINE__));
    std::string host = clauses[0].value;
    if (host.empty()) host = kLocalHost;
    if (const std::string refusal = NameRefusal(host, "host name"); !refusal.empty())
        ThrowSyntaxError(kBadValue, refusal, nameToken, Here(__LINE__));

    const std::string& collation = clauses[1].value;
    std::string databasePath = clauses[2].value;
    if (databasePath.empty()) databasePath = "%DBHOME%\\" + name;
    std::string archivePath = clauses[3].value;
    if (archivePath.empty()) archivePath = "%ARCHIVEHOME%\\" + name;

    // The key first, whole, then the store in one transaction: wherever a
    // run is killed, the same statement run again finds its own key and a
    // store that holds nothing, and completes the database. A key of other
    // settings (a service of another data folder) is refused before
    // anything is made, and never overwritten or deleted.
    ConnectInfo settings;
    settings.SetText(ConnectInfo::kService, name);
    settings.SetText(ConnectInfo::kServer, host);
    settings.SetText(ConnectInfo::kOpenMode, "s");
    // Under the lock of the name's creations the key is this statement's
    // alone until it ends: another creator of the name waits, never takes
    // it over.
    std::optional<lurstore::CreationLock> creation;
    try {
        creation.emplace(lurstore::CreationLock::Take(name));
    } catch (const lurstore::FolderLockError& error) {
        throw DbDescError(lurdbcli::kNoStore, Here(__LINE__),
                          StrVector(name) << win::Utf8ToCp1250(error.what()) + "; the database is not created");
    }
    bool madeKey = false;
    if (int32_t failure = 0; !LuConn::CreateClientSettings(name, settings, &failure, &madeKey)) {
        if (const std::string registered = LuConn::RegisteredAlreadyText(name);
            failure == win::ERROR_ALREADY_EXISTS && !registered.empty())
            throw RegisteredAlready(name, registered, Here(__LINE__));
        throw DbDescError(lurdbcli::kNoClientSettings, Here(__LINE__),
                          StrVector(name) << "not written to " + win::DescribeRegistryFile() + ": " +
                                                 RegistryFailureText(failure) + " The database is not created.");
    }
    try {
        LuConn().CreateDatabase(host, collation.empty() ? name : name + ":" + collation, databasePath, archivePath);
    } catch (const DbDescError& error) {
        // Without its database the key would send every login to a store
        // that is not there; a key the statement found stays.
        if (madeKey) LuConn::DeleteCreatedClientSettings(name, settings);
        if (error.GetCode() != lurdbcli::kLockedOrDuplicate) throw;
        throw DbDescError(lurdbcli::kLockedOrDuplicate, Here(__LINE__),
                          StrVector(name) << LuConn::ExistingStoreText(name, madeKey));
    }
    m_resultMessage = "Database " + name + " created.\n";
}

void RdmSqlExec::DropDatabase(SqlTokenIterator& it) {
    m_resultMessage = "Can not drop database";
    if (it->IsStatementEnd()) ThrowSyntaxError(2020, "Missing database name!", it, Here(__LINE__));
    const SqlTokenIterator nameToken = it;
    const std::string name = it->text;
    Advance(it);
    RequireClauseEnd(it);
    if (const std::string refusal = DatabaseNameRefusal(name); !refusal.empty())
        ThrowSyntaxError(kBadValue, refusal, nameToken, Here(__LINE__));

    // The server drops the database the settings register as the service.
    ConnectInfo settings;
    LuConn settingsReader;
    if (!settingsReader.ReadClientSettings(name, settings)) throw LuConn::NoClientSettings(name, Here(__LINE__));
    auto dropDatabase = GetFunctionLoader().pfDropDatabase;
    if (dropDatabase == nullptr)
        throw DbDescError(lurdbcli::kFunctionMissing, Here(__LINE__), StrVector("pfDropDatabase"));
    const std::string service = settings.GetText(ConnectInfo::kService);
    if (const char* fault = lurdbcli::ServiceNameFault(service))
        throw DbDescError(lurdbcli::kBadServiceName, Here(__LINE__),
                          StrVector(name) << "the service \"" + service + "\" its key registers: " + fault);
    const std::string keyText = LuConn::SettingsKeyText(name) + " in " + win::DescribeRegistryFile();

    // The key is marked as this drop's before anything is removed and
    // deleted last, so that a drop cut short at any step is finished by
    // running it again here, and this drop removes only the store it marked
    // and only a key that still holds its mark (ServiceKey.h).
    std::optional<lurstore::LiveToken> token;
    const servicekey::DropMark mark = MarkKeyForDrop(name, service, token, keyText);
    win::HaltPointForTests("drop-key-marked");
    const auto clearMark = [&] {
        int32_t failure = 0;
        WhileMarked(name, mark, failure,
                    [&](const servicekey::Key& key) { return servicekey::ReplaceMark(name, key, std::nullopt); });
    };
    int32_t status = 0;
    try {
        // Under the data folder's lock no store is made: the store at the
        // path is the marked one or, once that is gone, another's.
        lurstore::FolderLock lock = lurstore::FolderLock::Take();
        const std::string now = lurstore::StoreFileIdentity(service);
        status =
            now.empty() || now == mark.store ? dropDatabase(m_descs.GetHandle(), service.c_str()) : lurdbcli::kNoStore;
    } catch (const lurstore::FolderLockError& error) {
        clearMark();
        throw NothingDropped(lurdbcli::kFunctionMissing, name, "nothing is dropped: " + win::Utf8ToCp1250(error.what()),
                             Here(__LINE__));
    }
    // 10007 now: the marked store is gone already (a drop cut short removed it).
    if (status != 0 && status != lurdbcli::kNoStore) {
        const bool whole = lurstore::StoreFileIdentity(service) == mark.store;
        if (whole) clearMark();  // refused with nothing removed: the service stays as it was
        const std::string inUse = status == lurdbcli::kServiceInUse
                                      ? ": a program uses it (a login, this session's own too, or a lurdbadm "
                                        "command at work on it); run DROP DATABASE " +
                                            name + " again once that has ended"
                                      : "";
        throw WithArgument(LuConn::StoreCallError(status, StrVector(), service, Here(__LINE__)),
                           whole ? "nothing is dropped" + inUse
                                 : "the store is partly removed: run DROP DATABASE " + name +
                                       " again once the cause is mended to finish it");
    }
    win::HaltPointForTests("drop-store-removed");
    // A key left behind would send every later login to a store that is gone.
    int32_t failure = 0;
    const bool deleted =
        WhileMarked(name, mark, failure, [&](const servicekey::Key& key) { return servicekey::Delete(name, key); });
    if (!deleted && failure != win::ERROR_SUCCESS && failure != win::ERROR_FILE_NOT_FOUND)
        throw DbDescError(lurdbcli::kFunctionMissing, Here(__LINE__),
                          StrVector(name) << "the store is dropped, but its key stays in " +
                                                 win::DescribeRegistryFile() + ": " + RegistryFailureText(failure) +
                                                 " Run DROP DATABASE " + name +
                                                 " again once that file can be written to finish it.");
    if (!deleted && failure == win::ERROR_SUCCESS)
        throw DbDescError(lurdbcli::kFunctionMissing, Here(__LINE__),
                          StrVector(name) << "the store is dropped, but the key " + keyText +
                                                 " no longer holds this drop's mark, so it is left alone");
    m_resultMessage = "Database " + name + " dropped.\n";
}

void RdmSqlExec::AlterDatabase(SqlTokenIterator& it) {
    DbDesc catalogue = m_descs.GetDescCopy(DbDescMap::kCatalogueName);
    RdmTable blobFiles(&catalogue, kBlobFileTable);
    m_resultMessage = "Cannot alter database.";
    std::string alias;
    std::string action;
    if (it->Matches("ADD")) {
        action = "added.";
        Advance(it);
        if (!AcceptKeyword(it, "BLOBFILE"))
            ThrowSyntaxError(2020, "Need 'blobfile' keyword after add", it, Here(__LINE__));
        const std::string fileName = it->text;
        Advance(it);
        if (!AcceptKeyword(it, "AS")) ThrowSyntaxError(2020, "Need 'as' keyword after filename", it, Here(__LINE__));
        const SqlTokenIterator aliasToken = it;
        alias = it->text;
        Advance(it);
        RequireClauseEnd(it);
        // A longer alias would be cut to the field and could name another row.
        if (const std::string refusal = NameRefusal(alias, "blobfile alias"); !refusal.empty())
            ThrowSyntaxError(kBadValue, refusal, aliasToken, Here(__LINE__));
        blobFiles.ClearRecord();
        blobFiles.SetNextIdName(kBlobFileCounter);
        blobFiles.Fld("fb_id").SetInt(blobFiles.GetNextId());
        blobFiles.Fld("fb_alias").SetString(alias);
        blobFiles.Fld("fb_filename").SetString(fileName);
        try {
            blobFiles.NewRec();
        } catch (const DbDescError& error) {
            if (error.GetCode() != 10005) throw;
            ThrowSyntaxError(2020, "Following blobfile exist, cannot create: " + alias, aliasToken, Here(__LINE__));
        }
    } else if (it->Matches("DROP")) {
        action = "dropped.";
        Advance(it);
        if (!AcceptKeyword(it, "BLOBFILE"))
            ThrowSyntaxError(2020, "Need 'blobfile' keyword after drop", it, Here(__LINE__));
        const SqlTokenIterator aliasToken = it;
        alias = it->text;
        Advance(it);
        RequireClauseEnd(it);
        blobFiles.DefineKey("fb_alias");
        blobFiles.ClearRecord();
        blobFiles.Fld("fb_alias").SetString(alias);
        if (!blobFiles.DelRec())
            ThrowSyntaxError(2020, "Following blobfile not found: " + alias, aliasToken, Here(__LINE__));
    } else {
        ThrowSyntaxError(2018, it->text, it, Here(__LINE__));
    }
    m_resultMessage = "Database altered " + alias + " blobfile " + action;
}
