// DbDesc: record changes, the table keys, client transactions, locks,
// counters, record counts, blobs by id and by field, raw data and the
// server parameters.
#include <cstring>
#include <memory>

#include "ClientBlock.h"
#include "DbDesc.h"
#include "DbDescError.h"
#include "FunctionLoader.h"
#include "LurStrings.h"
#include "RdmFld.h"
#include "ScopedKey.h"

namespace {

constexpr int kNoSuchField = 2003;
constexpr int kNoUniqueKey = 10028;
constexpr int32_t kNotFound = lurdbcli::kNotFound;
constexpr int32_t kLocked = lurdbcli::kLockedOrDuplicate;
constexpr int32_t kTransactionOpen = lurdbcli::kTransactionOpen;
constexpr int32_t kUniqueKeyFirst = 0;  // table option: changes select by the unique key
constexpr int32_t kDeferBlobs = 6;      // table option: field blob changes wait for the record change

constexpr ThrowSource Here{"GenModules\\LurCliStl\\DbDesc"};

StrVector BlobIdArg(int32_t id) { return StrVector("ID: " + lurutils::ToString(id)); }

// ModRec and DelRec: with option 0 the unique key selects the record for
// the call, and the key current before is put back whatever happens.
template <class Send>
bool ChangeSelected(DbDesc& desc, const std::string& table, bool strict, Send send) {
    // ModRec and DelRec funnel through here and differ only in the change code their lambda passes
    // to SendRecordChange; the table name is upper-cased once, and that form is both what send
    // receives and what goes into any error.
    const lurutils::UpperName upper(table);
    int32_t status = 0;
    if (desc.HasTableOption(upper, kUniqueKeyFirst)) {
        // If option 0 is set but the table has no unique key, the call throws kNoUniqueKey before
        // the current key is touched or anything is sent.
        const std::string uniqueKey = desc.GetUniqueKeyName(upper);
        if (uniqueKey.empty()) throw DbDescError(kNoUniqueKey, Here(__LINE__), StrVector(upper));
        ScopedKey key(desc, upper);
        desc.DefineKey(upper, uniqueKey);
        status = send(upper);
        key.Restore();
    } else {
        status = send(upper);
    }
    // Only not-found can be downgraded to a false return, and only when strict is off; every other
    // non-zero status throws. For example, with strict false, status kNotFound gives false, and
    // with strict true it throws.
    if (status == kNotFound && !strict) return false;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(upper));
    return true;
}

}  // namespace

// ---- record changes ---------------------------------------------------------------

void DbDesc::NewRec(const std::string& table) {
    const lurutils::UpperName upper(table);
    // A new record never goes through the unique-key selection that ModRec and DelRec use, so
    // option 0 has no effect here.
    const int32_t status = SendRecordChange(0, upper);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(upper));
}

bool DbDesc::ModRec(const std::string& table, bool strict) {
    return ChangeSelected(*this, table, strict,
                          [this](const std::string& upper) { return SendRecordChange(1, upper); });
}

bool DbDesc::DelRec(const std::string& table, bool strict) {
    return ChangeSelected(*this, table, strict,
                          [this](const std::string& upper) { return SendRecordChange(2, upper); });
}

void DbDesc::TruncateFile(const std::string& table) {
    int32_t recType = -1;
    // An empty table name skips the record-type lookup and sends record type -1; a non-empty
    // unknown name throws instead of reaching the server.
    if (!table.empty()) recType = RecTypeOrThrow(lurutils::ToUpper(table), Here, __LINE__);
    const int32_t status = LUR_CLIENT_FUNCTION(TruncateFile, "DbDesc")(m_handle, GetDbNo(), recType);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table));
}

// ---- keys ---------------------------------------------------------------------------

int32_t DbDesc::GetUniqueKey(int32_t recType) const {
    // An unknown record type gives -1 rather than an error, and callers below treat -1 as "no
    // unique key".
    if (RecordIndex(recType) < 0) return -1;
    return GetStruct().GetUniqueKey(recType);
}

int32_t DbDesc::GetUniqueKeyByName(const std::string& table) const {
    return GetUniqueKey(GetRecType(lurutils::ToUpper(table)));
}

std::string DbDesc::GetUniqueKeyName(const std::string& table) const {
    const int32_t key = GetUniqueKeyByName(table);
    // An empty string means the table has no unique key; UseUniqueKey and ChangeSelected rely on
    // this.
    return key == -1 ? std::string() : GetFieldName(key);
}

FieldDesc DbDesc::GetUniqueKeyDesc(const std::string& table) const {
    return GetStruct().GetUniqueKeyDesc(lurutils::ToUpper(table));
}

bool DbDesc::UseUniqueKey(const std::string& table) {
    const std::string name = GetUniqueKeyName(table);
    // When there is no unique key, the current key is left unchanged and the caller gets false.
    if (name.empty()) return false;
    DefineKey(table, name);
    return true;
}

bool DbDesc::IsUniqueKey(const std::string& table, const std::string& field) const {
    // An empty field answers false without a lookup, but an unknown non-empty field throws from
    // FieldNoOrThrow.
    if (field.empty()) return false;
    const int32_t fieldNo = FieldNoOrThrow(lurutils::ToUpper(table), lurutils::ToUpper(field), Here(__LINE__));
    return GetFieldDesc(fieldNo).keyKind == 'u';
}

bool DbDesc::IsInUniqueKey(const std::string& table, const std::string& field) const {
    const int32_t key = GetUniqueKeyByName(table);
    if (key == -1) return false;
    // For a compound key ('k'), membership means matching one of its component names; otherwise
    // the field must be the key itself. The field is compared exactly as given, whereas
    // KeyHasField upper-cases it first.
    if (GetFieldDesc(key).type == 'k') {
        std::vector<std::string> components;
        GetKeyComponentNames(key, components);
        for (const std::string& name : components)
            if (name == field) return true;
        return false;
    }
    return GetFieldName(key) == field;
}

bool DbDesc::IsCompoundKey(const std::string& table, const std::string& field) const {
    return IsCompoundKey(FieldNoOrThrow(lurutils::ToUpper(table), lurutils::ToUpper(field), Here(__LINE__)));
}

bool DbDesc::IsCompoundKey(int32_t fieldNo) const { return GetFieldDesc(fieldNo).type == 'k'; }

bool DbDesc::KeyHasField(const std::string& table, const std::string& key, const std::string& field) const {
    // This lookup does not use FieldNoOrThrow, unlike IsCompoundKey; the overload below answers
    // false for a key number of -1.
    return KeyHasField(GetFieldNo(lurutils::ToUpper(table), lurutils::ToUpper(key)), field);
}

bool DbDesc::KeyHasField(int32_t keyNo, const std::string& field) const {
    // A key that is not compound answers false even when its own name equals field, because only
    // components are searched.
    if (keyNo == -1 || GetFieldDesc(keyNo).type != 'k') return false;
    std::vector<std::string> components;
    GetKeyComponentNames(keyNo, components);
    const std::string upper = lurutils::ToUpper(field);
    for (const std::string& name : components)
        if (name == upper) return true;
    return false;
}

void DbDesc::GetKeyFields(const std::string& table, const std::string& key, std::vector<std::string>& out) const {
    GetStruct().GetKeyFields(lurutils::ToUpper(table), lurutils::ToUpper(key), out);
}

void DbDesc::GetKeyFieldNames(const std::string& table, const std::string& field, std::vector<std::string>& out) const {
    const int32_t fieldNo = FieldNoOrThrow(lurutils::ToUpper(table), lurutils::ToUpper(field), Here(__LINE__));
    // Names are appended to out, which is not cleared. A compound key contributes its component
    // names, and any other field contributes itself, in the case the caller passed.
    if (IsCompoundKey(fieldNo))
        GetKeyComponentNames(fieldNo, out);
    else
        out.push_back(field);
}

std::string DbDesc::FindKeyByFields(const std::string& table, const std::vector<std::string>& names) const {
    return GetStruct().FindKeyByFields(lurutils::ToUpper(table), names);
}

// ---- transactions, counters, counts -------------------------------------------------

bool DbDesc::BeginTrans(const std::string& name, bool strict) {
    const int32_t status = LUR_CLIENT_FUNCTION(BeginTransaction, "DbDesc")(m_handle, name.c_str(), 0, 0);
    if (status == 0) return true;
    // Not strict means an already open transaction is reported as false, not as an error; every
    // other failure throws with the transaction name.
    if (status == kTransactionOpen && !strict) return false;
    throw lurclistl::ClientError(status, Here(__LINE__), StrVector(name));
}

void DbDesc::EndTrans(bool commit) {
    // The commit flag goes to the client as 1 for commit and 0 for rollback, and a failure of
    // either is thrown as TransactionEndError carrying that flag.
    const int32_t status = LUR_CLIENT_FUNCTION(EndTransaction, "DbDesc")(m_handle, commit ? 1 : 0);
    if (status != 0) throw lurclistl::TransactionEndError(status, commit, Here(__LINE__));
}

int32_t DbDesc::GetNextId(const std::string& counter) {
    int32_t value = 0;
    const int32_t status = LUR_CLIENT_FUNCTION(GetNextId, "DbDesc")(m_handle, counter.c_str(), &value);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(counter));
    return value;
}

int32_t DbDesc::GetCount(const std::string& table) {
    const int32_t recType = RecTypeOrThrow(lurutils::ToUpper(table), Here, __LINE__);
    int32_t count = 0;
    const int32_t status = LUR_CLIENT_FUNCTION(GetCount, "DbDesc")(m_handle, GetDbNo(), recType, &count);
    // A not-found status counts as an empty table and gives 0 rather than an error.
    if (status == kNotFound) return 0;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table));
    return count;
}

// ---- locks --------------------------------------------------------------------------

bool DbDesc::LockRecord(const std::string& table, int32_t mode, std::string& holder) {
    // Checked like every other table operation: an unknown table would
    // otherwise go to the server as record type -1.
    const int32_t recType = RecTypeOrThrow(lurutils::ToUpper(table), Here, __LINE__);
    const int32_t status = LUR_CLIENT_FUNCTION(LockRecord, "DbDesc")(m_handle, GetDbNo(), recType, mode);
    if (status == 0) return true;
    // When the record is already locked, the holder's text is fetched into holder before false is
    // returned. If that lock is gone by then, WhoMadeLock returns false and holder keeps its
    // previous value.
    if (status == kLocked) {
        WhoMadeLock(table, mode, holder);
        return false;
    }
    throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table));
}

bool DbDesc::UnlockRecord(const std::string& table, int32_t mode) {
    const int32_t recType = RecTypeOrThrow(lurutils::ToUpper(table), Here, __LINE__);
    const int32_t status = LUR_CLIENT_FUNCTION(UnlockRecord, "DbDesc")(m_handle, GetDbNo(), recType, mode);
    if (status == 0) return true;
    // Unlocking something not locked gives false; other failures throw.
    if (status == kNotFound) return false;
    throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table));
}

bool DbDesc::WhoMadeLock(const std::string& table, int32_t mode, std::string& holder) {
    const int32_t recType = RecTypeOrThrow(lurutils::ToUpper(table), Here, __LINE__);
    // The zero-filled buffer makes the text empty or terminated whenever the client writes less
    // than the whole buffer.
    char text[lurdbcli::kHolderTextSize] = {};
    const int32_t status = LUR_CLIENT_FUNCTION(WhoMadeLock, "DbDesc")(m_handle, GetDbNo(), recType, mode, text);
    // No lock found gives false and leaves holder untouched.
    if (status == kNotFound) return false;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(table));
    // The client need not terminate a holder that fills the buffer.
    holder.assign(text, strnlen(text, sizeof text));
    return true;
}

void DbDesc::GetLockList(std::vector<LockEntry>& out) {
    const auto getLocks = RequireFunction(GetFunctionLoader().pfGetLockList, "pfGetLockList", Here(__LINE__));
    LUR_CLIENT_FUNCTION(FreePtr, "DbDesc");
    int32_t length = 0;
    char* raw = nullptr;
    const int32_t status = getLocks(m_handle, &length, &raw);
    // The returned block is wrapped before the status is checked, so that it is held even on the
    // path that throws.
    const ClientBlock block(raw);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector());
    const char* entries = ReturnedBytes(block, length > 0, Here(__LINE__), StrVector());
    // The entry count rounds down, so trailing bytes short of a full entry are ignored. For
    // example, a length of 2.5 entries' worth of bytes gives 2 entries, and a length of zero or
    // less gives none. Entries are appended to out.
    const size_t count = length > 0 ? static_cast<size_t>(length) / lurdbcli::kLockEntrySize : 0;
    for (size_t i = 0; i < count; ++i) {
        LockEntry entry;
        std::memcpy(entry.data(), entries + i * entry.size(), entry.size());
        out.push_back(entry);
    }
}

// ---- blobs by id ----------------------------------------------------------------------

bool DbDesc::ReadBlob(int32_t id, char*& block, int32_t& length) {
    LurBuf buffer;
    if (!ReadBlobToBuf(id, buffer)) return false;
    // At least one byte is allocated, so an empty blob still hands back a non-null block with
    // length 0. The caller owns the array and must release it with delete[].
    auto copy = std::make_unique<char[]>(buffer.GetLength() > 0 ? buffer.GetLength() : 1);
    if (buffer.GetLength() > 0) std::memcpy(copy.get(), buffer.GetData(), buffer.GetLength());
    length = static_cast<int32_t>(buffer.GetLength());
    block = copy.release();
    return true;
}

bool DbDesc::ReadBlobToBuf(int32_t id, LurBuf& out) {
    // An id of -1 means no blob; it answers false without calling the client, the same as a
    // not-found blob.
    if (id == -1) return false;
    const auto findBlob = LUR_CLIENT_FUNCTION(FindBlob, "DbDesc");
    LUR_CLIENT_FUNCTION(FreePtr, "DbDesc");
    int32_t length = 0;
    char* raw = nullptr;
    const int32_t status = findBlob(m_handle, id, &length, &raw);
    const ClientBlock block(raw);
    if (status == kNotFound) return false;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), BlobIdArg(id));
    const char* bytes = ReturnedBytes(block, length > 0, Here(__LINE__), BlobIdArg(id));
    // A negative length is treated as 0, so out is emptied rather than given a wrapped size.
    out.Assign(bytes, length > 0 ? static_cast<uint32_t>(length) : 0);
    return true;
}

bool DbDesc::WriteBlob(int32_t* id, const void* data, int32_t length, bool replace) {
    const auto newBlob = LUR_CLIENT_FUNCTION(NewBlob, "DbDesc");
    int32_t written = -1;
    // The new blob is always created first, with a fresh id; the caller's id is only read here.
    const int32_t status = newBlob(m_handle, &written, length, static_cast<const char*>(data));
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), BlobIdArg(*id));
    // The old blob goes only once the new one is stored, so a failed write
    // never loses it; a failed delete takes the new blob back.
    if (replace && *id != -1) {
        int32_t old = *id;
        try {
            // DeleteBlob returns false for a not-found old blob instead of throwing, so a missing
            // old blob still lets the replacement finish. For example, *id 5 with a new blob 9
            // ends with *id 9 whether blob 5 existed or not.
            DeleteBlob(&old);
        } catch (...) {
            try {
                DeleteBlob(&written);
            } catch (...) {
                // The first failure is the one to report.
            }
            throw;
        }
    }
    *id = written;
    return true;
}

bool DbDesc::WriteBlobFromBuf(int32_t* id, const LurBuf& data, bool replace) {
    return WriteBlob(id, data.GetData(), static_cast<int32_t>(data.GetLength()), replace);
}

bool DbDesc::DeleteBlob(int32_t* id) {
    // The id -1 stands for no blob and counts as already deleted.
    if (*id == -1) return true;
    const int32_t status = LUR_CLIENT_FUNCTION(DelBlob, "DbDesc")(m_handle, *id);
    // Not found gives false and leaves *id unchanged; only a real delete resets it to -1.
    if (status == kNotFound) return false;
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), BlobIdArg(*id));
    *id = -1;
    return true;
}

// ---- blobs by field ---------------------------------------------------------------------

bool DbDesc::ReadBlob(const std::string& table, const std::string& field, char*& block, int32_t& length) {
    // The field's long value is taken as the blob id, so a field holding -1 reads as no blob.
    return ReadBlob(RdmFld(this, table, field, false).GetLong(), block, length);
}

bool DbDesc::WriteBlob(const std::string& table, const std::string& field, const void* data, int32_t length,
                       bool replace) {
    const std::string upper = lurutils::ToUpper(table);
    // With option 6 the write is queued for the record change and nothing is sent now; a negative
    // length is queued as 0.
    if (m_tableStates.Get(upper).options.Contains(kDeferBlobs))
        return RecordBlobChange(upper, field, data, length > 0 ? static_cast<unsigned>(length) : 0,
                                replace ? PendingBlobChange::kReplace : PendingBlobChange::kWrite);
    RdmFld blobField(this, upper, field, false);
    int32_t id = blobField.GetLong();
    WriteBlob(&id, data, length, replace);
    // The field is given the id of the newly written blob, which may differ from the id it held
    // before.
    blobField.SetLong(id);
    return true;
}

bool DbDesc::DeleteBlob(const std::string& table, const std::string& field) {
    const std::string upper = lurutils::ToUpper(table);
    // With option 6 the delete is queued like a deferred write and its queued result is returned.
    if (m_tableStates.Get(upper).options.Contains(kDeferBlobs))
        return RecordBlobChange(upper, field, nullptr, 0, PendingBlobChange::kDelete);
    RdmFld blobField(this, upper, field, false);
    int32_t id = blobField.GetLong();
    const bool deleted = DeleteBlob(&id);
    // The field is reset to -1 only when the blob was really deleted; a not-found blob leaves the
    // field's old id in place.
    if (deleted) blobField.SetLong(id);
    return deleted;
}

// ---- raw data and server parameters ----------------------------------------------------

int32_t DbDesc::CheckedDbNo(int32_t dbNo, int32_t mode) const {
    // An explicit database number passes through unchanged whatever the mode. -1 means the current
    // database, except in mode 2, where -1 throws kNoSuchField. For example, (-1, 0) gives
    // GetDbNo(), (3, 2) gives 3 and (-1, 2) throws.
    if (dbNo != -1) return dbNo;
    if (mode == 2) throw DbDescError(kNoSuchField, Here(__LINE__), StrVector() << -1);
    return GetDbNo();
}

int32_t DbDesc::FindData(int32_t firstKey, int32_t secondKey, void* destination, int32_t capacity, int32_t mode,
                         int32_t dbNo) {
    const int32_t number = CheckedDbNo(dbNo, mode);
    const auto findData = LUR_CLIENT_FUNCTION(FindData, "DbDesc");
    LUR_CLIENT_FUNCTION(FreePtr, "DbDesc");
    int32_t length = 0;
    char* raw = nullptr;
    // The client takes secondKey before firstKey, the reverse of this method's parameter order.
    const int32_t status = findData(m_handle, &length, &raw, secondKey, firstKey, number, mode);
    const ClientBlock block(raw);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector() << number);
    // The size is checked against capacity before anything is copied, so an oversize result throws
    // and leaves destination untouched. For example, capacity 100 with length 120 throws
    // kBadArgument.
    if (length < 0 || length > capacity)
        throw DbDescError(lurdbcli::kBadArgument, Here(__LINE__), StrVector() << number << length << capacity);
    const char* bytes = ReturnedBytes(block, length > 0, Here(__LINE__), StrVector() << number << length << capacity);
    // A zero length copies nothing and returns 0.
    if (length > 0) std::memcpy(destination, bytes, static_cast<size_t>(length));
    return length;
}

void DbDesc::WriteData(const void* data, int32_t length, int32_t key, int32_t mode, int32_t dbNo) {
    const int32_t number = CheckedDbNo(dbNo, mode);
    const char* bytes = static_cast<const char*>(data);
    // The client takes the address of the data pointer rather than the pointer itself, and -1 is
    // resolved through the same database-number rule as FindData.
    const int32_t status = LUR_CLIENT_FUNCTION(WriteData, "DbDesc")(m_handle, length, &bytes, key, number, mode);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector() << number);
}

void DbDesc::GetServerParam(const std::string& name, std::string& value) {
    const auto getParam = LUR_CLIENT_FUNCTION(GetServerParam, "DbDesc");
    LUR_CLIENT_FUNCTION(FreePtr, "DbDesc");
    char* raw = nullptr;
    const int32_t status = getParam(m_handle, name.c_str(), &raw);
    const ClientBlock block(raw);
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(name));
    // A block is required here even though no length is returned. The value is read as a C string,
    // so it ends at the first zero byte.
    value = ReturnedBytes(block, true, Here(__LINE__), StrVector(name));
}

void DbDesc::SetServerParam(const std::string& name, const std::string& value) {
    const int32_t status = LUR_CLIENT_FUNCTION(SetServerParam, "DbDesc")(m_handle, name.c_str(), value.c_str());
    if (status != 0) throw lurclistl::ClientError(status, Here(__LINE__), StrVector(name));
}
