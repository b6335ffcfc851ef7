// DbDesc: moves on the server along a table's current key, the current key
// itself, and finds of single records by the key value in the record buffer.
// Every result also becomes the table's main list, so that the list
// operations see what was read.
#include "ClientBlock.h"
#include "DbDesc.h"
#include "DbDescError.h"
#include "FunctionLoader.h"
#include "LurStrings.h"

namespace {

constexpr int kBadMoveCode = 2005;
constexpr int kNoSuchField = 2003;
constexpr int kNotAKey = 2009;
// A not-found status is answered with false, not with an error.
constexpr int kNotFound = lurdbcli::kNotFound;
// An option code in a table's option set: when present, a failed replacing find also clears the
// table's record buffer.
constexpr int32_t kClearOnFailedFind = 5;

constexpr ThrowSource Here{"GenModules\\LurCliStl\\DbDesc"};

}  // namespace

bool DbDesc::Move(int32_t code, const std::string& table) {
    // The table name is resolved to its record type; an unknown table raises.
    return MoveImpl(code, RecTypeOrThrow(table, Here, __LINE__), table);
}

bool DbDesc::Move(int32_t code, const std::string& table, int32_t recType) {
    // Takes a record type that the caller kept, checked against the table before use.
    return MoveImpl(code, KeptRecTypeOrThrow(recType, table, Here, __LINE__), table);
}

bool DbDesc::MoveImpl(int32_t code, int32_t recType, const std::string& table) {
    // The list index is the record type less kRecTypeBase.
    const int32_t index = recType - kRecTypeBase;
    // The main list is switched before the code is checked, so a rejected code still leaves this
    // table's list as the main one.
    SelectMainList(index);
    if (code < kMoveFirst || code > kMoveReread) throw DbDescError(kBadMoveCode, Here(__LINE__), StrVector(table));

    // The record size is taken from the shared structure and passed as the size of the record to
    // read.
    const int32_t size = GetStruct().GetRecordSizeOf(recType);
    char* raw = nullptr;
    int32_t status = 0;
    LUR_CLIENT_FUNCTION(FreePtr, "DbDesc");  // before the block exists, so none is lost
    switch (code) {
        case kMoveFirst:
            status = LUR_CLIENT_FUNCTION(FirstRec, "DbDesc")(m_handle, GetDbNo(), recType, size, &raw);
            break;
        case kMovePrev:
            status = LUR_CLIENT_FUNCTION(PrevRec, "DbDesc")(m_handle, GetDbNo(), recType, size, &raw);
            break;
        case kMoveNext:
            status = LUR_CLIENT_FUNCTION(NextRec, "DbDesc")(m_handle, GetDbNo(), recType, size, &raw);
            break;
        case kMoveLast:
            status = LUR_CLIENT_FUNCTION(LastRec, "DbDesc")(m_handle, GetDbNo(), recType, size, &raw);
            break;
        case kMoveReread:
            status = LUR_CLIENT_FUNCTION(ReadCurrentRec, "DbDesc")(m_handle, GetDbNo(), recType, size, &raw);
            break;
        default: throw DbDescError(kBadMoveCode, Here(__LINE__), StrVector(table));
    }
    // Held from here, so the block goes back on every return and throw below.
    const ClientBlock block(raw);

    if (status == kNotFound) {
        // Nothing first or last means an empty table; a failed step keeps
        // the record where it was.
        if (code == kMoveFirst || code == kMoveLast) {
            ClearRecord(table);
            ClearListAt(index);
        }
        return false;
    }
    // Any other nonzero status raises, leaving the buffer and the list as they were.
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table));

    // The read record is copied into the table's slot at index.
    TakeRecordAt(index, ReturnedBytes(block, true, Here, __LINE__, table), size);
    return true;
}

bool DbDesc::MoveByKey(int32_t code, const std::string& key, const std::string& table) {
    // A bad key raises before any move. The key stays defined afterwards, even if the move fails.
    DefineKey(table, key);
    return Move(code, table);
}

void DbDesc::DefineKey(const std::string& table, const std::string& key) {
    const int32_t recType = RecTypeOrThrow(table, Here, __LINE__);
    // An empty key sends -1 to the client and stores -1, so GetCurrentKey then returns an empty
    // string.
    int32_t fieldNo = -1;
    if (!key.empty()) {
        fieldNo = GetStruct().GetFieldNoIn(recType, key);
        // The field must belong to this record type (2003), and fields whose keyKind is 'n' are
        // refused (2009).
        if (fieldNo < 0) throw DbDescError(kNoSuchField, Here(__LINE__), StrVector(table) << key);
        if (GetFieldDesc(fieldNo).keyKind == 'n') throw DbDescError(kNotAKey, Here(__LINE__), StrVector(table) << key);
    }
    const int32_t status = LUR_CLIENT_FUNCTION(DefineKey, "DbDesc")(m_handle, GetDbNo(), recType, fieldNo);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table + "." + key));
    // The key is stored locally only after the client has accepted it.
    StateOf(table).currentKey = fieldNo;
}

std::string DbDesc::GetCurrentKey(const std::string& table) const {
    const std::string upper = lurutils::ToUpper(table);
    const auto state = m_tableStates.find(upper);
    // A table with no entry in m_tableStates raises 2002.
    if (state == m_tableStates.end()) throw DbDescError(2002, Here(__LINE__), StrVector(upper));
    return state->second.currentKey == -1 ? std::string() : GetFieldName(state->second.currentKey);
}

bool DbDesc::ReadCurrentRec(const std::string& table, bool strict) {
    const int32_t recType = RecTypeOrThrow(table, Here, __LINE__);
    char* raw = nullptr;
    LUR_CLIENT_FUNCTION(FreePtr, "DbDesc");
    const int32_t status =
        LUR_CLIENT_FUNCTION(ReadCurrentRec, "DbDesc")(m_handle, GetDbNo(), recType, GetRecordSize(table), &raw);
    const ClientBlock block(raw);
    // With strict unset, not-found becomes false; with strict set, it raises like any other
    // status.
    if (status == kNotFound && !strict) return false;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table));
    SetRecord(ReturnedBytes(block, true, Here, __LINE__, table), table);
    return true;
}

// ---- finds ----------------------------------------------------------------------

bool DbDesc::FindRecImpl(int32_t recType, const std::string& table, bool replace, FindDirection direction) {
    const int32_t index = recType - kRecTypeBase;

    // The copy carries the key value; the client writes the found record into it.
    std::vector<char>& record = m_exchange;
    // A copy of the table's buffer goes into m_exchange, so the client writes into the copy and
    // the table's own buffer changes only through the calls below.
    record = RecordBufferAt(index);
    // The size passed to the client is the buffer's own length.
    const auto size = static_cast<int32_t>(record.size());
    int32_t status = 0;
    switch (direction) {
        case FindDirection::kEqual:
            status = LUR_CLIENT_FUNCTION(FindRec, "DbDesc")(m_handle, GetDbNo(), recType, size, record.data());
            break;
        case FindDirection::kNext:
            status = LUR_CLIENT_FUNCTION(FindRecNext, "DbDesc")(m_handle, GetDbNo(), recType, size, record.data());
            break;
        case FindDirection::kPrev:
            status = LUR_CLIENT_FUNCTION(FindRecPrev, "DbDesc")(m_handle, GetDbNo(), recType, size, record.data());
            break;
    }
    // The main list is selected after the call and before the status is checked, so a failed find
    // also switches it.
    SelectMainList(index);

    if (status != 0) {
        // The record is cleared only for replacing finds with code 5 in the table's options. The
        // list at index is cleared on every failure, not-found included.
        if (replace && StateOf(table).options.Contains(kClearOnFailedFind)) ClearRecord(table);
        ClearListAt(index);
        if (status == kNotFound) return false;
        throw lurclistl::ClientError(status, Here(__LINE__), StrVector(lurutils::ToUpper(table)));
    }
    if (replace) {
        // Replacing finds take the found record as the table's record at index.
        TakeRecordAt(index, record.data(), size);
    } else {
        // The Add variants append the found record to the list at index instead of replacing the
        // table's record.
        AddToListAt(index, record.data(), size);
    }
    return true;
}

bool DbDesc::FindRec(const std::string& table) {
    return FindRecImpl(RecTypeOrThrow(table, Here, __LINE__), table, true, FindDirection::kEqual);
}
bool DbDesc::FindRec(const std::string& table, int32_t recType) {
    return FindRecImpl(KeptRecTypeOrThrow(recType, table, Here, __LINE__), table, true, FindDirection::kEqual);
}
bool DbDesc::FindRecNext(const std::string& table) {
    return FindRecImpl(RecTypeOrThrow(table, Here, __LINE__), table, true, FindDirection::kNext);
}
bool DbDesc::FindRecPrev(const std::string& table) {
    return FindRecImpl(RecTypeOrThrow(table, Here, __LINE__), table, true, FindDirection::kPrev);
}
bool DbDesc::FindRecAdd(const std::string& table) {
    return FindRecImpl(RecTypeOrThrow(table, Here, __LINE__), table, false, FindDirection::kEqual);
}
bool DbDesc::FindRecNextAdd(const std::string& table) {
    return FindRecImpl(RecTypeOrThrow(table, Here, __LINE__), table, false, FindDirection::kNext);
}
bool DbDesc::FindRecPrevAdd(const std::string& table) {
    return FindRecImpl(RecTypeOrThrow(table, Here, __LINE__), table, false, FindDirection::kPrev);
}

bool DbDesc::FindRecByKey(const std::string& table, const std::string& key) {
    // The ByKey variants define the key on the server first, so a bad key raises before the find.
    // The key stays defined afterwards.
    DefineKey(table, key);
    return FindRec(table);
}

bool DbDesc::FindRecNextByKey(const std::string& table, const std::string& key) {
    DefineKey(table, key);
    return FindRecNext(table);
}

bool DbDesc::FindRecPrevByKey(const std::string& table, const std::string& key) {
    DefineKey(table, key);
    return FindRecPrev(table);
}

bool DbDesc::FindRecByKeyAdd(const std::string& table, const std::string& key) {
    DefineKey(table, key);
    return FindRecAdd(table);
}

bool DbDesc::FindRecNextByKeyAdd(const std::string& table, const std::string& key) {
    DefineKey(table, key);
    return FindRecNextAdd(table);
}

bool DbDesc::FindRecPrevByKeyAdd(const std::string& table, const std::string& key) {
    DefineKey(table, key);
    return FindRecPrevAdd(table);
}
