// DbDescMap: opening tablespaces, loading their descriptions into the
// description cache, and handing them out.
#include "DbDescMap.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "ClientBlock.h"
#include "DbDescError.h"
#include "FunctionLoader.h"
#include "LurMsgBox.h"
#include "LurResources.h"
#include "LurStrings.h"
#include "RdmTable.h"

namespace {

// Raised by the name and position lookups below when no description is stored under the upper-case
// key, or when an index is out of range.
constexpr int kNotOpen = 2000;
// Client status that GetDescription reads as "not open for this handle"; NoteFailure also reuses
// it as the code of a load that was refused or never arrived.
constexpr int32_t kNoDescription = 10011;
// The second status that GetDescription treats as "not open" and answers with false instead of
// raising.
constexpr int32_t kTablespaceNotOpen = 10004;
// OpenDb treats this like success: a tablespace that the server already has open still needs its
// description loaded into this map.
constexpr int32_t kAlreadyOpen = 10020;
// No current record after a list search, so that ListNext starts at the first.
constexpr int kNoCurrent = 5;
// Reports show at most this much of an exception's text.
constexpr size_t kReportTextLimit = 512;

// Every error raised in this file carries this location, with the line number taken from __LINE__.
constexpr ThrowSource Here{"GenModules\\LurCliStl\\DbDescMap"};

// One flag for the whole process, not per map; ReportError reads it through IsInteractive.
bool g_interactive = true;

// The process-wide description cache: per client handle, per upper-case
// tablespace name, the one structure that every description and copy of
// that tablespace shares. The descriptions own the structure together; the
// cache only finds it, so a structure goes with the last description of its
// connection, and a handle number that the client library hands out again
// later starts without structures (its tablespaces may have another layout).
using CachedStructures = std::map<int32_t, std::map<std::string, std::weak_ptr<DbStruct>>>;

// A function-local static, built on the first call and shared by every DbDescMap in the process,
// whatever its handle.
CachedStructures& DescriptionCache() {
    static CachedStructures cache;
    return cache;
}

// Forgets the structures whose last description has gone, and handles left
// without any, so that a server that connects and disconnects all day keeps
// a cache of what is in use.
void ForgetUnusedStructures() {
    // Each handle is pruned in two steps: expired weak pointers go first, then the handle itself
    // goes if nothing is left. Example: handle 7 holding {SYSDB: live, X: expired} keeps only
    // SYSDB, while handle 9 holding only expired entries is erased whole.
    CachedStructures& cache = DescriptionCache();
    for (auto handle = cache.begin(); handle != cache.end();) {
        std::erase_if(handle->second, [](const auto& entry) { return entry.second.expired(); });
        // map::erase returns the next iterator, so the loop moves forward in both branches and
        // never uses an erased iterator.
        handle = handle->second.empty() ? cache.erase(handle) : std::next(handle);
    }
}

// Whether two parses lay records out alike: a description built on one can
// then safely work on the other.
bool SameLayout(const DbStruct& a, const DbStruct& b) {
    // Copies the descriptor vectors of both structures. The sizes are compared before the memcmp
    // calls, so memcmp never reads past the shorter vector.
    const std::vector<RecordDesc> recordsA = a.GetRecordDescs(), recordsB = b.GetRecordDescs();
    const std::vector<FieldDesc> fieldsA = a.GetAllFieldDescs(), fieldsB = b.GetAllFieldDescs();
    // Record and field descriptors are compared byte for byte, then the table and field name
    // lists. Any difference makes LoadDescription refuse the reload.
    return recordsA.size() == recordsB.size() && fieldsA.size() == fieldsB.size() &&
           std::memcmp(recordsA.data(), recordsB.data(), recordsA.size() * sizeof(RecordDesc)) == 0 &&
           std::memcmp(fieldsA.data(), fieldsB.data(), fieldsA.size() * sizeof(FieldDesc)) == 0 &&
           a.GetTableNames() == b.GetTableNames() && a.GetAllFieldNames() == b.GetAllFieldNames();
}

// The name is upper-cased first, so "sysdb" and "SysDb" both count as the catalogue.
bool IsCatalogue(const std::string& name) { return lurutils::ToUpper(name) == DbDescMap::kCatalogueName; }

}  // namespace

namespace lurclistl {

void SetInteractive(bool interactive) { g_interactive = interactive; }
bool IsInteractive() { return g_interactive; }

void ReportError(const LurExceptBase& error) {
    const std::string additional = lurutils::GetTextFromResource(24050, "Additional datas:", nullptr, false, true);
    const std::string codeLabel = lurutils::GetTextFromResource(24051, "ErrCode:", nullptr, false, true);
    // Three label and value pairs separated by tabs; the last value is an integer.
    const std::string location = error.FormatLocation("%s\t%s\n%s\t%s\n%s\t%d");
    // Only the first 512 bytes of the exception text are kept, for both stdout and the message
    // box.
    const std::string text = std::string(error.what()).substr(0, kReportTextLimit);
    // Without a user, the same content goes to stdout and is flushed at once, so it is not held in
    // a buffer behind later output.
    if (!IsInteractive()) {
        std::printf("%s\n-------------------------------------------------\n\n%s\n%s\t%d\n%s\n", text.c_str(),
                    additional.c_str(), codeLabel.c_str(), error.GetCode(), location.c_str());
        std::fflush(stdout);
        return;
    }
    // The caption is fetched only on the message-box path, because stdout output has no caption.
    const std::string caption = lurutils::GetTextFromResource(24052, "Error occured:", nullptr, false, true);
    const std::string details =
        additional + "\n" + codeLabel + "\t" + std::to_string(error.GetCode()) + "\n" + location;
    // The truncated exception text goes in the first text block and the labelled code and location
    // in the second.
    lurutils::ShowMsgBox(nullptr, caption, lurutils::_TextInfo(text, lurutils::_FontInf("", 14, 1, 0xA4, 255)),
                         lurutils::_TextInfo(details, lurutils::_FontInf("", 0, 0x400, lurutils::kSystemColour, 255)),
                         win::MB_TOPMOST, nullptr);
}

}  // namespace lurclistl

// ---- opening and loading --------------------------------------------------------

bool DbDescMap::OpenAll() {
    // Failures are cleared at the start, so GetOpenFailures afterwards lists only the failures of
    // this run and of any quiet opens made since.
    m_openFailures.clear();
    // The catalogue is opened quietly unless it is already stored. If that open fails, the result
    // is false and the reason is kept in m_openFailures.
    if (!HasDesc(kCatalogueName) && !OpenDb(kCatalogueName, kCatalogueNumber, 0, true)) return false;
    // The RdmTable works on this copy rather than on the map entry; the copy shares the entry's
    // cached structure.
    DbDesc catalogue = GetDescCopy(kCatalogueName);
    RdmTable tablespaces(&catalogue, "TABLESPACE");
    // kNoCurrent leaves no current row, so the first ListNext lands on the first row. An empty
    // list returns false.
    if (!tablespaces.FindList("", kNoCurrent)) return false;
    while (tablespaces.ListNext()) {
        const std::string name = lurutils::ToUpper(tablespaces.Fld("name").GetString());
        // Each open is quiet and its result is ignored: a tablespace that fails to open adds an
        // entry to m_openFailures and the loop goes on.
        OpenDb(name.c_str(), tablespaces.Fld("dbid").GetLong(), 0, true);
    }
    return true;
}

bool DbDescMap::OpenTablespace(const char* name, int32_t dbNo, char mode, bool quiet) {
    // Same precondition as OpenAll: the catalogue must be stored before its table can be searched.
    if (!HasDesc(kCatalogueName) && !OpenDb(kCatalogueName, kCatalogueNumber, 0, true)) return false;
    // A null name counts as empty. Names are compared in upper case.
    const std::string wanted = lurutils::ToUpper(name ? name : "");
    // The catalogue is not looked up in its own table; its dbNo is passed on unchanged.
    if (wanted != kCatalogueName) {
        DbDesc catalogue = GetDescCopy(kCatalogueName);
        RdmTable tablespaces(&catalogue, "tablespace");
        if (tablespaces.FindList("", kNoCurrent)) {
            while (tablespaces.ListNext()) {
                // The first matching row supplies the number. With no match, the caller's dbNo
                // stays as it was.
                if (lurutils::ToUpper(tablespaces.Fld("name").GetString()) == wanted) {
                    dbNo = tablespaces.Fld("dbid").GetLong();
                    break;
                }
            }
        }
    }
    // The name is passed as the caller gave it; the map and cache keys are upper-cased further
    // down.
    return OpenDb(name, dbNo, mode, quiet);
}

bool DbDescMap::OpenDb(const char* name, int32_t dbNo, char mode, bool quiet) {
    // If the server already has the tablespace open for this handle, loading the description is
    // enough and no open call is made.
    if (GetDescription(dbNo, name)) return true;
    // The mode goes through unsigned char, so a mode byte above 127 arrives as 128..255 and not as
    // a negative number.
    const int32_t status = LUR_CLIENT_FUNCTION(OpenDbExA, "DbDescMap")(
        m_handle, dbNo, name, static_cast<int32_t>(static_cast<unsigned char>(mode)));
    if (status == 0 || status == kAlreadyOpen) {
        // After a successful open the description must be fetchable. If it is not, the failure is
        // recorded and false is returned even when the call is not quiet.
        if (GetDescription(dbNo, name)) return true;
        NoteFailure(name, dbNo, kNoDescription, "opened, but its description was not given or not taken");
        return false;
    }
    if (quiet) {
        NoteFailure(name, dbNo, status, "the tablespace did not open");
        return false;
    }
    // A non-quiet failure raises a client error with the server's status and the name.
    throw lurclistl::ClientError(status, Here(__LINE__), StrVector(name ? name : ""));
}

bool DbDescMap::GetDescription(int32_t dbNo, const char* name) {
    char* block = nullptr;
    int32_t length = 0;
    // The client library allocates the block and reports its length.
    const int32_t status = LUR_CLIENT_FUNCTION(GetDbDescription, "DbDescMap")(m_handle, dbNo, &block, &length);
    // Both statuses mean "not open for this handle", which lets OpenDb go on to open the
    // tablespace.
    if (status == kNoDescription || status == kTablespaceNotOpen) return false;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(name ? name : ""));
    // The block is the library's: it goes back whatever the load does.
    const ClientBlock owned(block);
    const char* description = ReturnedBytes(owned, true, Here(__LINE__), StrVector(name ? name : ""));
    const bool ok = LoadDescription(description, length, name, dbNo);
    LUR_CLIENT_FUNCTION(FreePtr, "DbDescMap");
    return ok;
}

bool DbDescMap::LoadDescription(const char* blob, int32_t length, const char* name, int32_t dbNo) {
    const std::string given = name ? name : "";
    // The given name is kept for the description, while the cache uses the upper-case key.
    const std::string key = lurutils::ToUpper(given);

    // The catalogue first: a non-catalogue description needs it (2000).
    std::unique_ptr<DbDesc> catalogue;
    // The catalogue copy is taken before parsing and stays null for SYSDB itself, which then reads
    // its version row from its own description.
    if (!IsCatalogue(given)) catalogue = std::make_unique<DbDesc>(GetDescCopy(kCatalogueName));

    // Parse aside; a cached structure changes only once the parse and the
    // catalogue step have succeeded.
    auto fresh = std::make_shared<DbStruct>();
    // desc is tied to the fresh structure, not the cached one, so a LoadBlob that raises leaves
    // every existing description and copy untouched.
    DbDesc desc;
    desc.SetHandle(m_handle);
    desc.SetStruct(fresh);
    desc.LoadBlob(blob, length, given, dbNo, catalogue.get());

    // Pruning before the lookup makes an entry whose holders have all gone read as absent, and
    // that entry is then replaced.
    ForgetUnusedStructures();
    // operator[] creates an empty weak pointer for a handle or name seen for the first time.
    std::weak_ptr<DbStruct>& cached = DescriptionCache()[m_handle][key];
    // lock succeeds only while some description or copy still holds the structure.
    if (const std::shared_ptr<DbStruct> inUse = cached.lock()) {
        if (!SameLayout(*inUse, *fresh)) {
            NoteFailure(name, dbNo, kNoDescription,
                        "the new description lays its records out differently from the one in use");
            return false;
        }
        *inUse = std::move(*fresh);
        desc.SetStruct(inUse);
    } else {
        // The cache keeps only a weak reference; the descriptions keep the structure alive.
        cached = fresh;
    }

    // A failure to read the version is reported, not raised, and the description is still stored
    // without a version.
    try {
        ReadVersion(desc, catalogue ? *catalogue : desc, name);
    } catch (const LurExceptBase& error) {
        lurclistl::ReportError(error);
    }
    // Replaces any entry of the same name in this map.
    return StoreDesc(desc);
}

void DbDescMap::ReadVersion(DbDesc& desc, DbDesc& catalogue, const char* name) {
    RdmTable tablespaces(&catalogue, "tablespace");
    // The key field is set in the catalogue's buffer before the find by that key.
    tablespaces.Fld("name").SetString(name ? name : "");
    // With no matching row, the version stays as it was and nothing is reported.
    if (!tablespaces.FindRecByKey("name", kNoCurrent)) return;
    desc.SetVersion(tablespaces.Fld("vermajor").GetLong(), tablespaces.Fld("verminor").GetLong(),
                    tablespaces.Fld("versub").GetLong(), tablespaces.Fld("verbuild").GetLong());
}

void DbDescMap::NoteFailure(const char* name, int32_t dbNo, int32_t status, const std::string& reason) {
    // A null name is stored as empty.
    m_openFailures.push_back(OpenFailure{name ? name : "", dbNo, status, reason});
}

int32_t DbDescMap::CachedStructureCount() {
    // Pruning first makes the count cover only structures that are still held. Example: two live
    // entries on handle 1 and one on handle 2 give 3.
    ForgetUnusedStructures();
    int32_t count = 0;
    for (const auto& entry : DescriptionCache()) count += static_cast<int32_t>(entry.second.size());
    return count;
}

// ---- entries ----------------------------------------------------------------------

bool DbDescMap::StoreDesc(const DbDesc& desc) {
    const std::string name = desc.GetDbName();
    // Erasing first frees the key, so the emplace that follows always inserts and the result is
    // true.
    RemoveDesc(name);
    return m_descs.emplace(lurutils::ToUpper(name), desc).second;
}

// True only when an entry existed under the upper-case name.
bool DbDescMap::RemoveDesc(std::string name) { return m_descs.erase(lurutils::ToUpper(name)) == 1; }

DbDesc* DbDescMap::GetDesc(std::string name) {
    // Delegates to the const lookup; casting the const away is valid because this map is not
    // const.
    return const_cast<DbDesc*>(static_cast<const DbDescMap*>(this)->GetDescConst(std::move(name)));
}

const DbDesc* DbDescMap::GetDescConst(std::string name) const {
    const std::string key = lurutils::ToUpper(name);
    const auto found = m_descs.find(key);
    // The error carries the upper-cased key.
    if (found == m_descs.end()) throw DbDescError(kNotOpen, Here(__LINE__), StrVector(key));
    return &found->second;
}

// A copy of the entry that shares the cached structure with it.
DbDesc DbDescMap::GetDescCopy(std::string name) const { return *GetDescConst(std::move(name)); }

DbDesc DbDescMap::GetDescAt(int32_t index) const {
    if (index < 0 || index >= Count())
        throw DbDescError(kNotOpen, Here(__LINE__), StrVector("index: " + std::to_string(index)));
    // Positions follow map order, which is the byte order of the upper-case names. Example: {A,
    // SYSDB, Z} gives SYSDB at index 1. std::next walks the map step by step from the start on
    // each call.
    return std::next(m_descs.begin(), index)->second;
}

DbDesc* DbDescMap::GetDescAtPtr(int32_t index) {
    if (index < 0 || index >= Count())
        throw DbDescError(kNotOpen, Here(__LINE__), StrVector("index: " + std::to_string(index)));
    return &std::next(m_descs.begin(), index)->second;
}

// std::map holds unique keys, so the count is 0 or 1.
bool DbDescMap::HasDesc(std::string name) const { return m_descs.count(lurutils::ToUpper(name)) == 1; }

void DbDescMap::AddOptionToAll(int32_t code) {
    // Each option call forwards to every stored description in name order.
    for (auto& entry : m_descs) entry.second.AddOptionToAll(code);
}
void DbDescMap::RemoveOptionFromAll(int32_t code) {
    for (auto& entry : m_descs) entry.second.RemoveOptionFromAll(code);
}
void DbDescMap::AddOptionsToAll(const TableOptions& codes) {
    for (auto& entry : m_descs) entry.second.AddOptionsToAll(codes);
}
void DbDescMap::RemoveOptionsFromAll(const TableOptions& codes) {
    for (auto& entry : m_descs) entry.second.RemoveOptionsFromAll(codes);
}
void DbDescMap::SetOptionsForAll(const TableOptions& codes) {
    for (auto& entry : m_descs) entry.second.SetOptionsForAll(codes);
}
