// lurdbadm: creates a service of the client library stand-in (its registry
// key, its store with the catalogue SYSDB and a first user), creates
// tablespaces from schema files, loads rows from CSV and dumps tables; it
// also writes a tablespace's description file and shows one, and archives
// and restores a service's store.
// Files, the command line and the console are UTF-8; the arguments are taken
// in code page 1250 once, in main, and names and texts are handled in code
// page 1250 inside, as the client library sees them. Messages are UTF-8.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "CheckedOutput.h"
#include "CodePage.h"
#include "CommandLine.h"
#include "ConnectInfo.h"
#include "Crt.h"
#include "Csv.h"
#include "DataFolderLock.h"
#include "DbStruct.h"
#include "LastError.h"
#include "LoadInput.h"
#include "LockFile.h"
#include "LuConn.h"
#include "LurExceptBase.h"
#include "QuotedValue.h"
#include "RecordCodec.h"
#include "Registry.h"
#include "Schema.h"
#include "Store.h"
#include "StringScrambler.h"
#include "SystemErrorText.h"
#include "TestHalt.h"
#include "TextFile.h"
#include "lurdbcli.h"

using namespace lurdbcli;

namespace {

// What the commands print: a failure is kept there and told at the end.
win::CheckedOutput& Out() { return win::StandardOutput(); }

constexpr const char* kUsage =
    "usage:\n"
    "  lurdbadm create-service <service> <user> <password> [--server <name>] [--volumeid <n>]\n"
    "  lurdbadm create-tablespace <service> <schema-file>\n"
    "  lurdbadm load <service> <tablespace> <table> <csv-file|->\n"
    "  lurdbadm dump <service> <tablespace> <table>\n"
    "  lurdbadm dbd-save <service> <tablespace> <dir>\n"
    "  lurdbadm dbd-show <file>\n"
    "  lurdbadm add-user <service> <user> <password>\n"
    "  lurdbadm disable-user <service> <user>\n"
    "  lurdbadm remove-user <service> <user>\n"
    "  lurdbadm archive <service>\n"
    "  lurdbadm restore <service> <archive>\n";

// Tells a failure on stderr. Messages quote input (file names, field
// names, values), so a control character or a byte that is no UTF-8 is
// shown escaped, never sent to the terminal as it is.
void Complain(const std::string& message, const char* after = "") {
    std::fprintf(stderr, "lurdbadm: %s\n%s", lurquote::ShownUtf8(message).c_str(), after);
}

// A command line that cannot be carried out as given: exit status 2.
struct CommandLineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command line of the wrong form: exit status 2 with the usage.
struct UsageError : CommandLineError {
    using CommandLineError::CommandLineError;
};

// A valid UTF-8 character for a message: itself quoted and its code point.
std::string DescribeCharacter(const std::string& character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    const size_t length = character.size();
    uint32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        point = point << 6 | (static_cast<unsigned char>(character[k]) & 0x3Fu);
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", point);
    return "\"" + character + "\", " + code;
}

// A text of a CSV file (a field name or a value) in code page 1250, by the
// one rule of the text the system takes (lursql's files keep it too): UTF-8
// whose every character code page 1250 holds. Anything else is refused
// with where it stands (where() gives it, only then: "line 2, field
// CU_CITY"), never stored as "?"; input names the file.
template <class Where>
std::string Cp1250CsvText(const std::string& utf8, const Where& where, const std::string& input) {
    win::StrictCp1250 converted = win::Utf8ToCp1250Strict(utf8);
    if (converted.fault == win::Utf8Fault::None) return std::move(converted.text);
    std::string message =
        where() + ": " + lurquote::QuotedUtf8Value(utf8) + " " + win::Utf8FaultText(converted.fault, converted.offset);
    if (converted.fault == win::Utf8Fault::InvalidUtf8) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[converted.offset]));
        // Most often a file saved in the code page itself.
        message += std::string(" (the byte ") + byte + "); " + input +
                   " is not UTF-8: convert a file written in code page 1250 with iconv -f CP1250 -t UTF-8";
    } else if (converted.fault == win::Utf8Fault::NotInCp1250) {
        const size_t end = win::Utf8CharacterEnd(utf8, converted.offset);
        message += " (" + DescribeCharacter(utf8.substr(converted.offset, end - converted.offset)) + ")";
    }
    throw std::runtime_error(message);
}

// ": " and the English text of a Windows code (the messages are English);
// "" for success or a code without one.
std::string CodeReason(uint32_t code) {
    const std::string text = code == win::ERROR_SUCCESS ? "" : win::EnglishSystemText(code);
    return text.empty() ? "" : ": " + win::Cp1250ToUtf8(text);
}

// ": " and why the last call of the platform's stand-ins failed: the
// system's text of the errno behind it, else its Windows code's text.
std::string LastFailureReason() {
    if (const int err = win::GetLastErrno(); err != 0) return std::string(": ") + std::strerror(err);
    return CodeReason(win::GetLastError());
}

// The refusal of a name the registry file holds already (registered: what
// LuConn::RegisteredAlreadyText says of it): the file is shared by every
// data folder, and another service's entry is never overwritten.
std::runtime_error RegisteredAlready(const std::string& service, const std::string& registered) {
    return std::runtime_error(win::Cp1250ToUtf8(
        service + " is " + registered + "; nothing was created: choose another name, or remove the key " +
        LuConn::SettingsKeyText(service) + " from that file when its service is gone"));
}

// The service's key with the connect settings the login reads, written whole
// and made new (never over another's), or found as this command writes it
// (a creation killed after its key); made tells which.
ConnectInfo WriteRegistryKey(const std::string& service, const std::string& server, const std::string& user,
                             bool& made) {
    ConnectInfo settings;
    settings.SetText(ConnectInfo::kService, service);
    settings.SetText(ConnectInfo::kServer, server);
    settings.SetText(ConnectInfo::kUser, user);
    settings.SetText(ConnectInfo::kOpenMode, "s");
    int32_t failure = 0;
    if (LuConn::CreateClientSettings(service, settings, &failure, &made)) return settings;
    if (const std::string registered = LuConn::RegisteredAlreadyText(service);
        failure == win::ERROR_ALREADY_EXISTS && !registered.empty()) {
        if (Store::Exists(service)) {
            throw std::runtime_error(win::Cp1250ToUtf8(service) + " already has a store, " + Store::PathFor(service) +
                                     ", and is " + win::Cp1250ToUtf8(registered) + "; nothing was created");
        }
        throw RegisteredAlready(service, registered);
    }
    throw std::runtime_error("cannot create the registry key " + std::string(LuConn::kSettingsRoot) + service + " in " +
                             win::RegistryFilePath() + " (error " + std::to_string(failure) + ")" +
                             CodeReason(static_cast<uint32_t>(failure)));
}

// This program as a user of the service, as a login is one: kept in the
// store's companion file until the program ends, so that DROP DATABASE
// refuses to drop the store under it. A user who may only read the store
// uses it unrecorded, as a login does; so does one whose record cannot be
// written (a file-size limit, a companion file another user made): the
// command's own work tells its own failures, and a load finds a store
// dropped meanwhile by itself.
void CountAsUser(const std::string& service) {
    if (!LockFile::Usable(service)) return;
    static std::vector<std::unique_ptr<LockFile>> uses;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    try {
        auto use = std::make_unique<LockFile>(service);
        use->RecordLogin(0, "lurdbadm", host);
        uses.push_back(std::move(use));
    } catch (const StoreError&) {
        // unrecorded, as above
    }
}

// The service's store, with this program counted as its user. A service
// without one is told with where its store was looked for and whether the
// registry file in use holds the service: the programs find it only with
// the LURDB_DATA and LUR_REGISTRY it was made with.
std::unique_ptr<Store> OpenStore(const std::string& service) {
    try {
        std::unique_ptr<Store> store = Store::Open(service);
        CountAsUser(service);
        win::HaltPointForTests("admin-store-opened");
        return store;
    } catch (StoreError& error) {
        if (error.status != kNoStore) throw;
        const std::string name = win::Cp1250ToUtf8(Store::ServiceName(service));
        const std::string registry = win::Cp1250ToUtf8(win::DescribeRegistryFile());
        win::HKEY key = nullptr;
        if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, (LuConn::kSettingsRoot + service).c_str(), 0, win::KEY_READ,
                               &key) == win::ERROR_SUCCESS) {
            win::RegCloseKey(key);
            error.detail += "; " + name + " is registered in " + registry;
            if (const std::string unfinished = LuConn::UnfinishedDropText(service); !unfinished.empty())
                error.detail += "; " + win::Cp1250ToUtf8(unfinished);
            else if (const std::string elsewhere = LuConn::OtherDataFolderText(service); !elsewhere.empty())
                error.detail += "; " + win::Cp1250ToUtf8(elsewhere);
        } else {
            error.detail += "; " + name + " is not in " + registry + "; lurdbadm create-service makes a service";
        }
        throw;
    }
}

// Runs work in one write transaction of the store, once it is sure that
// the store is still the service's: a DROP DATABASE that checked the
// store's users before this program counted as one may have removed it (and
// a store may have been made at its path again); what work wrote would be
// lost with it. nothing says what is then left undone ("; nothing of
// rows.csv was loaded").
template <class Work>
void WriteToStore(Store& store, const std::string& nothing, Work&& work) {
    InWriteTransaction(store.Db(), [&] {
        if (!store.StillTheServicesStore()) {
            throw std::runtime_error(Store::DroppedMeanwhile(store.Service(), "lurdbadm").detail + nothing);
        }
        work();
        return true;
    });
}

// A user name or password as the catalogue takes it: upper case, 1 to 31
// characters (the login's fields hold 31 and a zero).
std::string Credential(const std::string& argument, const char* what) {
    const std::string text = win::crt::UpperCp1250(argument);
    if (text.empty() || text.size() > 31) {
        throw UsageError(std::string(what) + " needs 1 to 31 characters");
    }
    return text;
}

void InsertUser(Store& store, const std::string& user, const std::string& password) {
    const TablespaceDef& sysdb = SysdbSchema();
    const TableDef& dbuser = sysdb.tables[static_cast<size_t>(sysdb.TableIndex("dbuser"))];
    InsertRow(store.Db(), sysdb, dbuser,
              {{"userid", std::to_string(store.NextId("sysdb_dbuser"))},
               {"type", "0x00"},
               {"name", ScrambledCredential(user)},
               {"psw", ScrambledCredential(password)},
               {"enabled", "0x01"}});
}

void CreateService(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        throw UsageError("create-service needs <service> <user> <password>");
    }
    const std::string service = Store::ServiceName(args[0]);
    const std::string user = Credential(args[1], "a user name");
    const std::string password = Credential(args[2], "a password");
    std::string server = "localhost";
    uint32_t volumeId = Store::NewVolumeId();
    for (size_t i = 3; i < args.size(); i += 2) {
        if (args[i] != "--server" && args[i] != "--volumeid") {
            throw UsageError("unknown option " + lurquote::QuotedUtf8Value(win::Cp1250ToUtf8(args[i])));
        }
        if (i + 1 >= args.size()) {
            throw UsageError("option " + args[i] + " needs a value");
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--server") {
            server = value;
        } else {
            uint32_t number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
                throw CommandLineError("--volumeid needs a whole number from 0 to 4294967295, not " +
                                       lurquote::QuotedUtf8Value(win::Cp1250ToUtf8(value)));
            }
            volumeId = number;
        }
    }
    for (const std::string* text : std::initializer_list<const std::string*>{&user, &password, &server}) {
        if (text->empty() || text->size() > 31) {
            throw UsageError("user, password and server need 1 to 31 characters");
        }
    }

    // The key first, whole, then the store with its user in one transaction:
    // wherever a run is killed, the same command run again finds its own key
    // and a store that holds nothing, and completes the service. Under the
    // lock of the name's creations the key is this run's alone until it
    // ends: another creator of the name waits, never takes it over.
    const lurstore::CreationLock creation = lurstore::CreationLock::Take(service, [&] {
        Complain("another program is creating " + win::Cp1250ToUtf8(service) + "; waiting for it to end");
    });
    bool madeKey = false;
    const ConnectInfo settings = WriteRegistryKey(service, server, user, madeKey);
    try {
        Store::Create(service, volumeId, [&](Store& store) { InsertUser(store, user, password); });
    } catch (const StoreError& error) {
        if (madeKey) LuConn::DeleteCreatedClientSettings(service, settings);
        if (error.status != kLockedOrDuplicate) throw;
        throw std::runtime_error(win::Cp1250ToUtf8(service + " " + LuConn::ExistingStoreText(service, madeKey)));
    } catch (...) {
        if (madeKey) LuConn::DeleteCreatedClientSettings(service, settings);
        throw;
    }
    Out().Print("service %s created: %s\n", win::Cp1250ToUtf8(service).c_str(), Store::PathFor(service).c_str());
}

void AddUser(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        throw UsageError("add-user needs <service> <user> <password>");
    }
    const std::string user = Credential(args[1], "a user name");
    const std::string password = Credential(args[2], "a password");
    std::unique_ptr<Store> store = OpenStore(args[0]);
    try {
        WriteToStore(*store, "; no user was added", [&] { InsertUser(*store, user, password); });
    } catch (const StoreError& error) {
        if (error.status == kLockedOrDuplicate) {
            throw std::runtime_error("user " + win::Cp1250ToUtf8(args[1]) + " exists already");
        }
        throw;
    }
    Out().Print("user %s added\n", win::Cp1250ToUtf8(user).c_str());
}

// Disables (enabled byte 0) or removes the user's catalogue row.
void ChangeUser(const std::vector<std::string>& args, bool remove) {
    if (args.size() != 2) {
        throw UsageError(std::string(remove ? "remove-user" : "disable-user") + " needs <service> <user>");
    }
    const std::string user = Credential(args[1], "a user name");
    std::unique_ptr<Store> store = OpenStore(args[0]);
    const std::string sql = remove ? "DELETE FROM \"SYSDB.DBUSER\" WHERE \"name\" = ?"
                                   : "UPDATE \"SYSDB.DBUSER\" SET \"enabled\" = ? WHERE \"name\" = ?";
    WriteToStore(*store, "; no user was changed", [&] {
        Statement& change = store->Db().Cached(sql);
        int index = 1;
        if (!remove) {
            change.Bind(index++, std::string());  // a one-byte text field holding 0 is stored empty
        }
        change.Bind(index, win::Cp1250ToUtf8(ScrambledCredential(user))).Run();
        if (sqlite3_changes(store->Db().Raw()) == 0) {
            throw std::runtime_error("no user " + win::Cp1250ToUtf8(args[1]));
        }
    });
    Out().Print("user %s %s\n", win::Cp1250ToUtf8(user).c_str(), remove ? "removed" : "disabled");
}

void CreateTablespaces(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        throw UsageError("create-tablespace needs <service> <schema-file>");
    }
    std::vector<TablespaceDef> tablespaces;
    try {
        tablespaces = ParseSchema(win::ReadUtf8TextFile(args[1]));
    } catch (StoreError& error) {
        error.detail = win::Cp1250ToUtf8(error.detail);  // it quotes the schema's own words
        throw;
    }
    if (tablespaces.empty()) {
        throw std::runtime_error(win::Cp1250ToUtf8(args[1]) +
                                 " defines no tablespace (it is empty or holds only comments)");
    }
    std::unique_ptr<Store> store = OpenStore(args[0]);
    for (const TablespaceDef& tablespace : tablespaces) {
        const std::string name = win::Cp1250ToUtf8(tablespace.name);
        if (store->FindTablespace(tablespace.name)) {
            throw CommandLineError("the service already has a tablespace " + name + "; nothing was created");
        }
        if (std::optional<TablespaceDef> other = store->FindTablespace(tablespace.number)) {
            throw CommandLineError("tablespace number " + std::to_string(tablespace.number) + " of " + name +
                                   " is taken by " + win::Cp1250ToUtf8(other->name) + "; nothing was created");
        }
    }
    // All tablespaces of the file or none.
    WriteToStore(*store, "; nothing was created", [&] {
        for (const TablespaceDef& tablespace : tablespaces) {
            store->CreateTablespace(tablespace);
        }
    });
    for (const TablespaceDef& tablespace : tablespaces) {
        Out().Print("tablespace %s (%d) created with %zu tables\n", win::Cp1250ToUtf8(tablespace.name).c_str(),
                    tablespace.number, tablespace.tables.size());
    }
}

struct TableInStore {
    std::unique_ptr<Store> store;
    TablespaceDef tablespace;
    const TableDef* table = nullptr;
};

TableInStore OpenTable(const std::string& service, const std::string& tablespaceName, const std::string& tableName) {
    TableInStore found;
    found.store = OpenStore(service);
    std::optional<TablespaceDef> tablespace = found.store->FindTablespace(tablespaceName);
    if (!tablespace) {
        throw std::runtime_error("no tablespace " + win::Cp1250ToUtf8(tablespaceName));
    }
    found.tablespace = std::move(*tablespace);
    const int index = found.tablespace.TableIndex(tableName);
    if (index < 0) {
        throw std::runtime_error("no table " + win::Cp1250ToUtf8(tableName) + " in " +
                                 win::Cp1250ToUtf8(tablespaceName));
    }
    found.table = &found.tablespace.tables[static_cast<size_t>(index)];
    return found;
}

// The texts of a held row by field name (code page 1250), as InsertRow and
// TakenUniqueKey take them: the stored values' text form, which converts
// back to the same values.
std::vector<std::pair<std::string, std::string>> RowTexts(const TableDef& table, std::span<const ColumnView> row) {
    std::vector<std::pair<std::string, std::string>> texts;
    size_t next = 0;
    for (const FieldDef& field : table.fields) {
        if (field.HasValue()) {
            texts.emplace_back(field.name, SqlToText(field, ValueOf(row[next++])));
        }
    }
    return texts;
}

// Why the store refused a row of a load for a key, in the system's words,
// after the load's transaction was rolled back: the unique key and its
// value, where it is taken (the table, or an earlier line of the input),
// and that nothing was loaded. detail is the store's own words, for a
// refusal no unique key explains.
std::string RefusedKey(const TableInStore& target, std::span<const ColumnView> row, const std::string& input,
                       const std::string& detail) {
    Database& db = target.store->Db();
    const std::vector<std::pair<std::string, std::string>> values = RowTexts(*target.table, row);
    const std::optional<std::string> key = TakenUniqueKey(db, target.tablespace, *target.table, values);
    db.Exec("ROLLBACK");
    const std::string table = win::Cp1250ToUtf8(target.tablespace.name + "." + target.table->name);
    const std::string nothing = "; nothing of " + input + " was loaded";
    if (!key) {
        return table + " refuses the row (" + detail + ")" + nothing;
    }
    if (TakenUniqueKey(db, target.tablespace, *target.table, values)) {
        return table + " has a row with the unique key " + *key + " already" + nothing;
    }
    return "an earlier line of " + input + " has the unique key " + *key + " of " + table + " too" + nothing;
}

// A field of a record, as a message names it: "line 2, field Owner" (by
// the header's name for it, code page 1250), or by its place where the
// record has more values than the header names.
std::string FieldPlace(int line, size_t field, const std::vector<std::string>& header) {
    return "line " + std::to_string(line) + ", field " +
           (field >= 1 && field <= header.size() ? win::Cp1250ToUtf8(header[field - 1]) : std::to_string(field));
}

// What to do about an input whose lines end in a carriage return alone:
// read as CSV it runs into one line, which its header shows.
std::string CrOnlyLinesHint(const std::string& input) {
    return "the lines of " + input +
           " end in a carriage return alone (CR, as old spreadsheets write them); convert them to "
           "line feeds (tr '\\r' '\\n' < old.csv > new.csv) and load that";
}

// The field names of a load's header line, in code page 1250: each a value
// field of the table, named once.
std::vector<std::string> ReadHeader(std::istream& in, int& line, const TableDef& table, const std::string& tableName,
                                    const std::string& input) {
    std::vector<std::string> header;
    SkipByteOrderMark(in);
    try {
        if (!ReadCsvRecord(in, header, line)) {
            throw std::runtime_error(input + " is empty: a load needs a header line naming the fields");
        }
    } catch (const CsvFieldError& error) {
        // A quoted name followed by a lone CR: a header as spreadsheets
        // quote it, on lines that end in a CR alone.
        throw std::runtime_error("line " + std::to_string(error.line) + ", header field " +
                                 std::to_string(error.field) + ": " +
                                 (error.loneCarriageReturn ? CrOnlyLinesHint(input) : error.fault));
    }
    if (header.empty()) header.emplace_back();  // a blank first line: told as its one empty name
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string name = Cp1250CsvText(
            header[i], [&] { return "line 1, header field " + std::to_string(i + 1); }, input);
        if (name.empty()) {  // a blank first line, or ",," in the header
            throw std::runtime_error("line 1, header field " + std::to_string(i + 1) + " is empty: the first line of " +
                                     input + " names a field of " + tableName + " for each value");
        }
        const int index = table.FieldIndex(name);
        if (index < 0 || !table.fields[static_cast<size_t>(index)].HasValue()) {
            std::string message = "no value field " + header[i] + " in " + tableName;
            if (header[i].find('\r') != std::string::npos) {
                // No name holds one: the line went on past it.
                message += ": " + CrOnlyLinesHint(input);
            }
            throw std::runtime_error(message);
        }
        for (size_t earlier = 0; earlier < i; ++earlier) {
            if (EqualsIgnoreCase(header[earlier], name)) {
                throw std::runtime_error("the header names the field " + lurquote::QuotedUtf8Value(header[i]) +
                                         " twice");
            }
        }
        header[i] = name;
    }
    return header;
}

// "line 2: 6 values for 8 fields", and for too few the fields left without
// one (values fill the header's fields in order).
std::string CountMismatch(int line, size_t values, const std::vector<std::string>& header) {
    std::string message = "line " + std::to_string(line) + ": " + std::to_string(values) + " values for " +
                          std::to_string(header.size()) + " fields";
    if (values >= header.size()) return message;
    constexpr size_t kNamedAtMost = 10;
    const size_t lacking = header.size() - values;
    message += ", none for ";
    for (size_t i = values; i < header.size() && i < values + kNamedAtMost; ++i) {
        if (i != values) message += i + 1 == header.size() ? " and " : ", ";
        message += win::Cp1250ToUtf8(header[i]);
    }
    if (lacking > kNamedAtMost) message += " and " + std::to_string(lacking - kNamedAtMost) + " more";
    return message;
}

// Reads a load's input: its header, then every record after it, checked as
// far as the input alone can be (UTF-8 and code page 1250, the count of
// values, each value by its field's type and width) and converted to the
// values the insert binds, which visit(line, values) is given. The number
// of rows.
size_t ReadRows(std::istream& in, const TableDef& table, const std::string& tableName, const std::string& input,
                const std::function<void(int, const std::vector<SqlValue>&)>& visit) {
    int line = 0;
    const std::vector<std::string> header = ReadHeader(in, line, table, tableName, input);
    size_t rows = 0;
    std::vector<std::pair<std::string, std::string>> values;  // by field name, as RowValues takes them
    for (const std::string& name : header) values.emplace_back(name, std::string());
    std::vector<std::string> fields;
    for (;;) {
        try {
            if (!ReadCsvRecord(in, fields, line)) break;
        } catch (const CsvFieldError& error) {
            throw std::runtime_error(FieldPlace(error.line, error.field, header) + ": " + error.fault);
        }
        if (fields.empty()) {
            continue;  // blank line
        }
        if (fields.size() != header.size()) {
            throw std::runtime_error(CountMismatch(line, fields.size(), header));
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            values[i].second = Cp1250CsvText(
                fields[i], [&] { return FieldPlace(line, i + 1, header); }, input);
        }
        std::vector<SqlValue> row;
        try {
            row = RowValues(table, values);
        } catch (const StoreError& error) {
            throw std::runtime_error("line " + std::to_string(line) + ": " + error.detail);
        }
        visit(line, row);
        ++rows;
    }
    return rows;
}

// A row the store did not take: no fault of the input.
struct RowNotWritten : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Load(const std::vector<std::string>& args) {
    if (args.size() != 4) {
        throw UsageError("load needs <service> <tablespace> <table> <csv-file|->");
    }
    TableInStore target = OpenTable(args[0], args[1], args[2]);
    LoadInput source(args[3]);
    const std::string& input = source.Name();
    const std::string tableName = win::Cp1250ToUtf8(args[2]);
    const std::string table = win::Cp1250ToUtf8(target.tablespace.name + "." + target.table->name);
    const std::string nothing = "; nothing of " + input + " was loaded";
    // All of the input is checked before the store is taken for writing.
    const size_t rows = ReadRows(source.FromStart(), *target.table, tableName, input, [](int, const auto&) {});
    win::HaltPointForTests("load-checked");

    Database& db = target.store->Db();
    // Every row or none, into the store the rows were checked for: a
    // service dropped (and perhaps made again) meanwhile loads nothing.
    WriteToStore(*target.store, nothing, [&] {
        // The rows were checked against the table as it was when the read
        // began; one changed or gone meanwhile would take them otherwise.
        const std::optional<TablespaceDef> now = target.store->FindTablespace(target.tablespace.name);
        if (!now || now->number != target.tablespace.number || FormatSchema(*now) != FormatSchema(target.tablespace)) {
            throw std::runtime_error(table + " was changed while " + input + " was read" + nothing);
        }
        const std::string changed = input + " was changed while it was loaded (its bytes differ from those checked)";
        std::vector<ColumnView> views;
        try {
            ReadRows(source.FromStart(), *target.table, tableName, input,
                     [&](int rowLine, const std::vector<SqlValue>& row) {
                         views.clear();
                         for (const SqlValue& value : row) views.push_back(ViewOf(value));
                         try {
                             InsertValues(db, target.tablespace, *target.table, views);
                         } catch (const StoreError& error) {
                             throw RowNotWritten("line " + std::to_string(rowLine) + ": " +
                                                 (error.status == kLockedOrDuplicate
                                                      ? RefusedKey(target, views, input, error.detail)
                                                      : error.detail));
                         }
                     });
        } catch (const RowNotWritten&) {
            throw;
        } catch (const win::TextFileError&) {
            throw;
        } catch (const std::runtime_error& fault) {
            // The same bytes passed every check before the write.
            throw std::runtime_error(changed + nothing + " (" + fault.what() + ")");
        }
        if (!source.SameAsFirst()) throw std::runtime_error(changed + nothing);
        if (rows > 0) {
            const auto index = static_cast<int32_t>(target.table - target.tablespace.tables.data());
            target.store->NoteChange(target.tablespace.number, kFirstRecordType + index);
        }
    });
    Out().Print("%zu rows loaded into %s.%s\n", rows, win::Cp1250ToUtf8(args[1]).c_str(),
                win::Cp1250ToUtf8(args[2]).c_str());
}

void Dump(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        throw UsageError("dump needs <service> <tablespace> <table>");
    }
    TableInStore source = OpenTable(args[0], args[1], args[2]);
    std::vector<std::string> names;
    std::vector<const FieldDef*> fields;
    std::string columns;
    for (const FieldDef& field : source.table->fields) {
        if (field.HasValue()) {
            names.push_back(win::Cp1250ToUtf8(field.name));
            fields.push_back(&field);
            columns += (columns.empty() ? "" : ", ") + QuoteName(field.name);
        }
    }
    Out().Write(FormatCsvRecord(names) + '\n');
    Statement& query = source.store->Db().Cached(
        "SELECT " + columns + " FROM " + QuoteName(SqlTableName(source.tablespace, *source.table)) + " ORDER BY rowid");
    while (query.Step()) {
        std::vector<std::string> values;
        for (size_t i = 0; i < fields.size(); ++i) {
            values.push_back(win::Cp1250ToUtf8(SqlToText(*fields[i], query.Column(static_cast<int>(i)))));
        }
        // A dump that can no longer be written stops: the rest is lost as well.
        if (!Out().Write(FormatCsvRecord(values) + '\n')) return;
    }
}

// Writes the tablespace's description, as the service hands it to the
// client library, as <dir>/<NAME>.dbd.
void SaveDescription(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        throw UsageError("dbd-save needs <service> <tablespace> <dir>");
    }
    std::optional<TablespaceDef> tablespace = OpenStore(args[0])->FindTablespace(args[1]);
    if (!tablespace) {
        throw std::runtime_error("no tablespace " + win::Cp1250ToUtf8(args[1]));
    }
    const std::string blob = BuildDescriptionBlob(*tablespace);
    DbStruct description;
    description.LoadImage(blob.data(), static_cast<int>(blob.size()), tablespace->name, tablespace->number);
    std::string prefix = args[2];
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') {
        prefix += '/';
    }
    const std::string path = win::Cp1250ToUtf8(prefix + description.GetDbName() + ".dbd");
    if (description.SaveDbd(prefix.c_str()) != 0) {
        throw std::runtime_error("cannot write " + path + LastFailureReason());
    }
    Out().Print("description of %s written to %s\n", win::Cp1250ToUtf8(description.GetDbName()).c_str(), path.c_str());
}

// Writes a consistent archive of the service's store while other programs
// go on using it; prints its path, alone on the last line, for scripts.
void ArchiveService(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw UsageError("archive needs <service>");
    }
    const std::string path = OpenStore(args[0])->Archive();
    Out().Print("%s\n", path.c_str());
}

// Makes the service's content the archive's, in one step; refused while
// another program is logged in to the service.
void RestoreService(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        throw UsageError("restore needs <service> <archive>");
    }
    std::unique_ptr<Store> store = OpenStore(args[0]);
    const std::string path = store->RestoreArchive(args[1]);
    Out().Print("service %s restored from %s\n", win::Cp1250ToUtf8(store->Service()).c_str(), path.c_str());
}

// Prints the tables, fields and keys of a description file as the schema
// file's lines. The file holds no tablespace name or number, no SQL
// information, and its names are upper case.
void ShowDescription(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw UsageError("dbd-show needs <file>");
    }
    win::RefuseDirectory(args[0]);
    DbStruct description;
    try {
        if (description.LoadDbd(args[0].c_str(), "", 0) != 0) {
            throw std::runtime_error("cannot read " + win::Cp1250ToUtf8(args[0]) + LastFailureReason());
        }
    } catch (const LurExceptBase&) {
        throw std::runtime_error(win::Cp1250ToUtf8(args[0]) + " is no description file");
    }
    TablespaceDef shown;
    const std::vector<std::string> tables = description.GetTableNames();
    for (size_t r = 0; r < tables.size(); ++r) {
        TableDef& table = shown.tables.emplace_back();
        table.name = tables[r];
        const int recType = DbStruct::kRecTypeBase + static_cast<int>(r);
        std::vector<FieldDesc> descs;
        std::vector<std::string> names;
        description.GetFieldDescs(recType, descs, true);
        description.GetFieldNames(recType, names, true);
        for (size_t f = 0; f < descs.size(); ++f) {
            FieldDef& field = table.fields.emplace_back();
            field.name = names[f];
            field.type = descs[f].type;
            field.length = descs[f].length;
            field.keyKind = descs[f].keyKind;
            field.flags = descs[f].flags;
            field.exact = field.type == 'c' && (descs[f].flags & FieldDesc::kExact) != 0;
            if (field.type == 'k') {
                const int fieldNo = static_cast<int>(r) * DbStruct::kFieldsPerTable + static_cast<int>(f);
                description.GetKeyComponentNames(fieldNo, field.components);
            }
        }
    }
    // The schema text less its tablespace line, which the file cannot fill.
    const std::string text = FormatSchema(shown);
    Out().Write(win::Cp1250ToUtf8(text.substr(text.find('\n') + 1)));
}

// Carries out the command; its exit status, with the failure's message on
// stderr.
int Execute(const std::string& command, const std::vector<std::string>& args) {
    try {
        if (command == "create-service") {
            CreateService(args);
        } else if (command == "create-tablespace") {
            CreateTablespaces(args);
        } else if (command == "load") {
            Load(args);
        } else if (command == "dump") {
            Dump(args);
        } else if (command == "dbd-save") {
            SaveDescription(args);
        } else if (command == "dbd-show") {
            ShowDescription(args);
        } else if (command == "add-user") {
            AddUser(args);
        } else if (command == "disable-user") {
            ChangeUser(args, false);
        } else if (command == "remove-user") {
            ChangeUser(args, true);
        } else if (command == "archive") {
            ArchiveService(args);
        } else if (command == "restore") {
            RestoreService(args);
        } else if (command == "help" || command == "--help" || command == "-h") {
            Out().Write(kUsage);
        } else {
            throw UsageError("unknown command " + win::Cp1250ToUtf8(command));
        }
        return 0;
    } catch (const UsageError& error) {
        Complain(error.what(), kUsage);
        return 2;
    } catch (const CommandLineError& error) {
        Complain(error.what());
        return 2;
    } catch (const StoreError& error) {
        Complain(error.detail);
        return 1;
    } catch (const win::TextFileError& error) {
        Complain(win::Cp1250ToUtf8(error.what()));
        return 1;
    } catch (const std::exception& error) {
        Complain(error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    win::FailWritesPastFileSizeLimit();
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::string> args;
    try {
        args = win::CommandLineArguments(argc, argv);
    } catch (const win::CommandLineError& error) {
        Complain(win::Cp1250ToUtf8(error.what()), kUsage);
        return 2;
    }
    const std::string command = args[1];
    args.erase(args.begin(), args.begin() + 2);  // the program's path and the command
    return win::CloseStandardOutput("lurdbadm", Execute(command, args));
}
