// RdmTable: record changes, transactions, locks, counters and counts, and
// the table object's named server bookmarks and cursors. All forward to the
// description.
#include <string>
#include <vector>

#include "DbDesc.h"
#include "DbDescError.h"
#include "LurStrings.h"
#include "QuotedValue.h"
#include "RdmTable.h"
#include "lurdbcli.h"

namespace {

// Name errors raised for this table object's bookmarks and cursors; any non-zero code from opening
// or moving one is passed on as it is.
constexpr int kNoBookmark = 2034;
constexpr int kBookmarkTaken = 2036;
constexpr int kNoCursor = 2037;
constexpr int kCursorTaken = 2038;

constexpr ThrowSource Here{"GenModules\\LurCliStl\\RdmTable"};

}  // namespace

// ---- record changes ---------------------------------------------------------------

bool RdmTable::NewRec() {
    // The description's answer is not used: NewRec answers true whenever the call returns.
    GetDesc(Here, __LINE__)->NewRec(m_name);
    return true;
}

bool RdmTable::ModRec(bool strict) { return GetDesc(Here, __LINE__)->ModRec(m_name, strict); }

bool RdmTable::DelRec(bool strict) { return GetDesc(Here, __LINE__)->DelRec(m_name, strict); }

void RdmTable::TruncateFile() { GetDesc(Here, __LINE__)->TruncateFile(m_name); }

bool RdmTable::ClearRecord() { return GetDesc(Here, __LINE__)->ClearRecord(m_name); }

bool RdmTable::ReadCurrentRec(bool strict) { return GetDesc(Here, __LINE__)->ReadCurrentRec(m_name, strict); }

// The values come from the record buffer through this table's field objects.
std::string RdmTable::UniqueKeyValues() const {
    const DbDesc& desc = *GetDesc(Here, __LINE__);
    const std::string table = lurutils::ToUpper(m_name);
    std::vector<std::string> names;
    // The table name is upper-cased for the description's lookups, and compound keys are included
    // because they are what group several fields into one unique key.
    desc.GetFieldNamesByName(table, names, true);  // with the compound keys
    std::string text;
    for (const std::string& name : names) {
        // Only entries whose keyKind is 'u' count as unique keys; every other field or key is
        // passed over.
        if (desc.GetFieldDescByName(table, name).keyKind != 'u') continue;
        std::vector<std::string> components;
        desc.GetKeyFieldNames(table, name, components);
        std::string key;
        for (const std::string& component : components) {
            // Fld resolves each component through aliases, so a component missing from the current
            // field set, for example after SetFields narrowed it, raises 2003 here.
            const RdmFld& field = Fld(component);
            // For a unique key over T.A and T.B, the key's text is "key T.A = " and A's quoted
            // value, then ", T.B = " and B's quoted value.
            key += (key.empty() ? "key " : ", ") + field.GetTableName() + "." + field.GetName() + " = " +
                   lurquote::QuotedValue(field.GetString());
        }
        // "; " goes only between keys, so a table without a unique key yields "".
        text += (text.empty() ? "" : "; ") + key;
    }
    return text;
}

// SaveChanges never returns normally on a server table; only a derived table that replaces it can
// answer.
bool RdmTable::SaveChanges() { throw DbDescError(lurdbcli::kFunctionMissing, Here(__LINE__), StrVector()); }

// ---- transactions, locks, counters ----------------------------------------------------

bool RdmTable::BeginTrans(const std::string& name, bool strict) {
    return GetDesc(Here, __LINE__)->BeginTrans(name, strict);
}

void RdmTable::EndTrans(bool commit) { GetDesc(Here, __LINE__)->EndTrans(commit); }

bool RdmTable::LockRecord(int32_t mode, std::string& holder) {
    return GetDesc(Here, __LINE__)->LockRecord(m_name, mode, holder);
}

bool RdmTable::UnlockRecord(int32_t mode) { return GetDesc(Here, __LINE__)->UnlockRecord(m_name, mode); }

bool RdmTable::WhoMadeLock(int32_t mode, std::string& holder) {
    return GetDesc(Here, __LINE__)->WhoMadeLock(m_name, mode, holder);
}

int32_t RdmTable::GetNextId() { return GetDesc(Here, __LINE__)->GetNextId(GetNextIdName()); }

int32_t RdmTable::GetCount() { return GetDesc(Here, __LINE__)->GetCount(m_name); }

// ---- bookmarks --------------------------------------------------------------------------

bool RdmTable::CreateBookmark(const std::string& name) {
    // The name is checked before anything is opened, so a taken name opens no server bookmark.
    if (m_bookmarks.count(name) != 0) throw DbDescError(kBookmarkTaken, Here(__LINE__), StrVector(name));
    RdmBookmark bookmark;
    const int32_t code = bookmark.Open(GetDesc(Here, __LINE__), m_name);
    if (code != 0) throw DbDescError(code, Here(__LINE__), StrVector(name));
    // The bookmark is stored only after it opened without error, so a failed create leaves the
    // name free.
    m_bookmarks.emplace(name, bookmark);
    return true;
}

// Dropping an unknown name does nothing, unlike GoToBookmark and MarkBookmark, which raise 2034.
void RdmTable::DropBookmark(const std::string& name) { m_bookmarks.erase(name); }

bool RdmTable::GoToBookmark(const std::string& name) {
    const auto found = m_bookmarks.find(name);
    if (found == m_bookmarks.end()) throw DbDescError(kNoBookmark, Here(__LINE__), StrVector(name));
    const int32_t code = found->second.GoTo();
    if (code != 0) throw DbDescError(code, Here(__LINE__), StrVector(name));
    return true;
}

bool RdmTable::MarkBookmark(const std::string& name) {
    const auto found = m_bookmarks.find(name);
    if (found == m_bookmarks.end()) throw DbDescError(kNoBookmark, Here(__LINE__), StrVector(name));
    const int32_t code = found->second.Mark();
    if (code != 0) throw DbDescError(code, Here(__LINE__), StrVector(name));
    return true;
}

// ---- cursors ------------------------------------------------------------------------------

bool RdmTable::CreateCursor(const std::string& name, const std::string& key) {
    if (m_cursors.count(name) != 0) throw DbDescError(kCursorTaken, Here(__LINE__), StrVector(name));
    RdmCursor cursor;
    // The key is resolved from an alias to its field before the open, and any other name is passed
    // on unchanged.
    const int32_t code = cursor.Open(GetDesc(Here, __LINE__), m_name, ResolveKeyName(key));
    if (code != 0) throw DbDescError(code, Here(__LINE__), StrVector(name));
    m_cursors.emplace(name, cursor);
    return true;
}

void RdmTable::DropCursor(const std::string& name) { m_cursors.erase(name); }

bool RdmTable::CursorMove(const std::string& name, int32_t code, int) {
    const auto found = m_cursors.find(name);
    if (found == m_cursors.end()) throw DbDescError(kNoCursor, Here(__LINE__), StrVector(name));
    // Only lurdbcli::kNotFound becomes false; any other non-zero status raises ClientError, which
    // carries no name, not DbDescError. The trailing int argument is ignored.
    const int32_t status = found->second.Move(code);
    if (status == lurdbcli::kNotFound) return false;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector());
    return true;
}
