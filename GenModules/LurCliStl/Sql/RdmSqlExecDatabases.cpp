// CREATE DATABASE, DROP DATABASE and ALTER DATABASE ADD/DROP BLOBFILE.
// A database is created and dropped on the server through the client
// library; its client settings (the registry key named like the database)
// are written after a creation and deleted after a drop. Blob files are rows
// of SYSDB's "fileblobs", changed over a private copy of the SYSDB
// description.
#include <optional>
#include <string>

#include "ConnectInfo.h"
#include "DbDescError.h"
#include "FunctionLoader.h"
#include "LuConn.h"
#include "LurStrings.h"
#include "LurWinUtils.h"
#include "RdmSqlExec.h"
#include "Registry.h"
#include "StoreLocation.h"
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

// The registry's Windows code as its text, without the line end.
std::string RegistryFailureText(int32_t failure) {
    return lurutils::TrimRight(lurutils::GetSystemErrorText(failure, ""), "\r\n");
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
    const std::string keyText = LuConn::SettingsKeyText(name) + " in " + win::DescribeRegistryFile();

    // The key is marked with this data folder before anything is removed and
    // deleted last, so a drop cut short at any step is finished by running
    // it again here. The registry file is shared by every data folder: a
    // key is touched only while its store is here or its mark names here.
    if (const std::optional<std::string> folder = LuConn::DropUnderWayFrom(name)) {
        if (*folder != LuConn::ThisDataFolder())
            throw DbDescError(lurdbcli::kFunctionMissing, Here(__LINE__),
                              StrVector(name)
                                  << LuConn::UnfinishedDropText(name) + "; the key " + keyText + " is left alone");
    } else {
        if (const char* fault = lurdbcli::ServiceNameFault(service))
            throw DbDescError(lurdbcli::kBadServiceName, Here(__LINE__),
                              StrVector(name) << "the service \"" + service + "\" its key registers: " + fault);
        if (!lurstore::StoreFileExists(service))
            throw WithArgument(LuConn::StoreCallError(lurdbcli::kNoStore, StrVector(), service, Here(__LINE__)),
                               "the key " + keyText +
                                   " is left alone, as it may be a service of another data folder; remove it from "
                                   "that file if no data folder holds its store");
        if (const int32_t failure = LuConn::MarkDropUnderWay(name); failure != win::ERROR_SUCCESS)
            throw DbDescError(lurdbcli::kFunctionMissing, Here(__LINE__),
                              StrVector(name) << "nothing is dropped: the drop cannot be noted in the key " + keyText +
                                                     ": " + RegistryFailureText(failure));
    }
    win::HaltPointForTests("drop-key-marked");
    const int32_t status = dropDatabase(m_descs.GetHandle(), service.c_str());
    // 10007 now: a drop cut short removed the store already.
    if (status != 0 && status != lurdbcli::kNoStore) {
        const bool whole = lurstore::StoreFileExists(service);
        if (whole) LuConn::ClearDropMark(name);  // refused with nothing removed: the service stays as it was
        throw WithArgument(LuConn::StoreCallError(status, StrVector(), service, Here(__LINE__)),
                           whole ? "nothing is dropped"
                                 : "the store is partly removed: run DROP DATABASE " + name +
                                       " again once the cause is mended to finish it");
    }
    win::HaltPointForTests("drop-store-removed");
    // A key left behind would send every later login to a store that is gone.
    if (int32_t failure = 0; !LuConn::DeleteClientSettings(name, &failure) && failure != win::ERROR_FILE_NOT_FOUND)
        throw DbDescError(lurdbcli::kFunctionMissing, Here(__LINE__),
                          StrVector(name) << "the store is dropped, but its key stays in " +
                                                 win::DescribeRegistryFile() + ": " + RegistryFailureText(failure) +
                                                 " Run DROP DATABASE " + name +
                                                 " again once that file can be written to finish it.");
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
