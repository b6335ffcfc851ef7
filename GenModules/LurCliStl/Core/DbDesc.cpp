// DbDesc: the object, its loading, the structure accessors, the record
// buffers, field values as text and the table options.
#include "DbDesc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "DbDescError.h"
#include "FieldNumberText.h"
#include "LurNumbers.h"
#include "LurStrings.h"
#include "QuotedValue.h"

namespace {

// Codes handed to DbDescError: kFieldNotFound for field numbers or names that do not resolve,
// kBadByteText for byte text CharFromText refuses, kTextTooLong for text past a character field's
// room; TextToValue compares GetCode with kBadByteText to rethrow that one error with the table
// and field named.
constexpr int kNoDescription = 10011;
constexpr int kFieldNotFound = 2003;
constexpr int kBadByteText = 2004;
constexpr int kTextTooLong = 2040;

// Source tag for every DbDescError this file throws; each throw adds its own line through
// Here(line).
constexpr ThrowSource Here{"GenModules\\LurCliStl\\DbDesc"};

bool IsUnsigned(const FieldDesc& desc) { return (desc.flags & FieldDesc::kUnsigned) != 0; }

// Only upper-case digits are read, which is enough because CharFromText upper-cases its text
// first; "1f" becomes "1F", giving 1 and 15, and any other character gives -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Load and Store copy through memcpy, so a field at any offset inside a record buffer can be read
// or written without casting the byte pointer to the value's type.
template <class T>
T Load(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void Store(char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// The four integer types that GetFieldInteger and SetFieldInteger accept; LoadInteger,
// StoreInteger and the text conversions handle the same four.
bool IsInteger(const FieldDesc& desc) {
    return desc.type == 'd' || desc.type == 'i' || desc.type == 'l' || desc.type == 's';
}

// Whether DecimalToLong reads the field's text as an unsigned number.
bool IsUnsignedNumber(const FieldDesc& desc) { return desc.type == 'd' || (desc.type == 'l' && IsUnsigned(desc)); }

// The value of an integer field: 'd' unsigned, 'i' signed, 'l' and 's' by
// the unsigned flag.
int64_t LoadInteger(const char* at, const FieldDesc& desc) {
    // For an 's' field holding the bytes FF FF, the unsigned flag gives 65535 and its absence
    // gives -1; 'd' ignores the flag and reads unsigned, while 'i' falls to the default and reads
    // signed 32 bits.
    const bool isUnsigned = IsUnsigned(desc);
    switch (desc.type) {
        case 'd': return Load<uint32_t>(at);
        case 'l': return isUnsigned ? int64_t{Load<uint32_t>(at)} : int64_t{Load<int32_t>(at)};
        case 's': return isUnsigned ? int64_t{Load<uint16_t>(at)} : int64_t{Load<int16_t>(at)};
        default: return Load<int32_t>(at);
    }
}

// The 32 bits of a number into an integer field; 's' keeps the low 16.
void StoreInteger(char* at, int32_t number, const FieldDesc& desc) {
    // For example, 70000 (0x11170) stored in an 's' field keeps 0x1170, so the field then reads
    // back as 4464.
    if (desc.type == 's')
        Store(at, static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFFu));
    else
        Store(at, number);
}

}  // namespace

// ---- object -----------------------------------------------------------------

DbDesc::DbDesc() = default;

// Copies every member that SwapCopiedState exchanges, the four version numbers included, so the
// copy operator= builds is complete before anything in this object changes.
DbDesc::DbDesc(const DbDesc& other)
    : m_records(other.m_records),
      m_lists(other.m_lists),
      m_privateLists(other.m_privateLists),
      m_tableStates(other.m_tableStates),
      m_sortedStates(other.m_sortedStates),
      m_handle(other.m_handle),
      m_struct(other.m_struct) {
    std::copy(std::begin(other.m_version), std::end(other.m_version), std::begin(m_version));
}

// Copy and swap: everything that can fail happens on the copy, so a failed
// assignment leaves this object as it was (self-assignment included).
DbDesc& DbDesc::operator=(const DbDesc& other) {
    DbDesc copy(other);
    SwapCopiedState(copy);
    return *this;
}

// noexcept matters: operator= calls it after the copy has succeeded, and the strong guarantee
// holds only if this step cannot fail. It must name the same members the copy constructor copies,
// or an assignment would keep this object's old value for the one left out.
void DbDesc::SwapCopiedState(DbDesc& other) noexcept {
    std::swap(m_version, other.m_version);
    m_records.swap(other.m_records);
    m_lists.swap(other.m_lists);
    m_privateLists.swap(other.m_privateLists);
    m_tableStates.swap(other.m_tableStates);
    std::swap(m_sortedStates, other.m_sortedStates);
    std::swap(m_handle, other.m_handle);
    std::swap(m_struct, other.m_struct);
}

DbDesc::~DbDesc() = default;

// A single instance built on first call and shared by every caller; it is const, so nothing can be
// written into it.
const DbStruct& DbDesc::EmptyStruct() {
    static const DbStruct empty;
    return empty;
}

// Loading needs a structure of its own to fill; without one it throws kNoDescription naming the
// database, and the caller's line goes into the error.
DbStruct* DbDesc::WritableStruct(int line) {
    if (!m_struct)
        throw DbDescError(kNoDescription, Here(line),
                          StrVector("no description structure for " + std::string(GetDbName())));
    return m_struct.get();
}

void DbDesc::SetVersion(int32_t major, int32_t minor, int32_t sub, int32_t build) {
    m_version[0] = major;
    m_version[1] = minor;
    m_version[2] = sub;
    m_version[3] = build;
}

// ---- loading ----------------------------------------------------------------

int32_t DbDesc::LoadBlob(const char* blob, int32_t length, const std::string& name, int32_t dbNo, DbDesc* catalogue) {
    // The structure is checked first, so a missing one throws before any buffer changes;
    // BuildBuffers then parses and sizes the buffers, and only after that are the number, the
    // upper-cased name and the system tables set. An empty name leaves the structure's name
    // unchanged.
    DbStruct* structure = WritableStruct(__LINE__);
    BuildBuffers(blob, length);
    structure->SetDbNo(dbNo);
    if (!name.empty()) structure->SetDbName(lurutils::ToUpper(name));
    structure->ReadSysTables(dbNo, catalogue);
    // Returns 0 on every path that completes; failures reach the caller as exceptions, not as
    // results.
    return 0;
}

int32_t DbDesc::LoadFile(const char* path, const std::string& name, int32_t dbNo) {
    // The block belongs to the unique_ptr and is freed when LoadFile returns, after LoadBlob has
    // parsed it. A nonzero result from ReadDbdFile is passed back unchanged, and no catalogue is
    // given to LoadBlob.
    std::unique_ptr<char[]> block;
    int length = 0;
    if (const int result = DbStruct::ReadDbdFile(path, block, length); result != 0) return result;
    return LoadBlob(block.get(), length, name, dbNo, nullptr);
}

// Clears only the three per-record vectors; m_tableStates and the options it holds stay as they
// are.
void DbDesc::FreeBuffers() {
    m_records.clear();
    m_lists.clear();
    m_privateLists.clear();
}

void DbDesc::BuildBuffers(const char* blob, int32_t length) {
    // The parse comes first: it leaves the structure as it was when the blob
    // is bad, and this object then keeps its buffers too.
    DbStruct* structure = WritableStruct(__LINE__);
    structure->ParseBlob(blob, length);
    // Reached only when the parse succeeded, so a bad blob throws before any of the old buffers
    // are freed.
    FreeBuffers();

    const std::vector<std::string> tables = structure->GetTableNames();
    // Every table the new structure names gets a state with the default options. m_tableStates is
    // never cleared here, so states of tables from an earlier blob remain.
    for (const std::string& table : tables) m_tableStates.Add(table, TableState{-1, "", DefaultTableOptions()});

    const std::vector<RecordDesc> records = structure->GetRecordDescs();
    for (const RecordDesc& record : records) {
        // A record's buffer holds only its data part: with recordLength 120 and dataOffset 8 it is
        // 112 zero bytes. m_records, m_lists and m_privateLists are filled in the same order, so
        // one record index addresses all three.
        const int32_t size = record.recordLength - record.dataOffset;
        m_records.emplace_back(static_cast<size_t>(size), '\0');
        RecordList list;
        list.recordSize = size;
        m_lists.push_back(list);
        m_privateLists.push_back(list);
    }
}

// ---- structure accessors ------------------------------------------------------

const char* DbDesc::GetDbName() const { return GetStruct().GetDbName(); }
// These accessors forward to the structure that GetStruct returns; the vector forms assign the
// structure's returned vector to out.
std::string DbDesc::GetTableName(int32_t recType) const { return GetStruct().GetTableName(recType); }
int32_t DbDesc::GetFieldNo(const std::string& table, const std::string& field) const {
    return GetStruct().GetFieldNo(table, field);
}
std::string DbDesc::GetFieldName(int32_t fieldNo, std::string* tableOut) const {
    return GetStruct().GetFieldName(fieldNo, tableOut);
}
// HasTable and HasField rely on -1 as the not-found value of GetRecType and GetFieldNo.
bool DbDesc::HasTable(const std::string& table) const { return GetRecType(table) != -1; }
bool DbDesc::HasField(const std::string& table, const std::string& field) const {
    return GetFieldNo(table, field) != -1;
}
RecordDesc DbDesc::GetRecDescByName(const std::string& table) const { return GetStruct().GetRecDescByName(table); }
FieldDesc DbDesc::GetFieldDescByName(const std::string& table, const std::string& field) const {
    return GetStruct().GetFieldDescByName(table, field);
}
FieldDesc DbDesc::GetFieldDescAt(int32_t index) const { return GetStruct().GetFieldDescAt(index); }
void DbDesc::GetFieldDescs(int32_t recType, std::vector<FieldDesc>& out, bool withGroups) const {
    GetStruct().GetFieldDescs(recType, out, withGroups);
}
void DbDesc::GetFieldDescsByName(const std::string& table, std::vector<FieldDesc>& out, bool withGroups) const {
    GetStruct().GetFieldDescsByName(table, out, withGroups);
}
void DbDesc::GetFieldNames(int32_t recType, std::vector<std::string>& out, bool withGroups) const {
    GetStruct().GetFieldNames(recType, out, withGroups);
}
void DbDesc::GetFieldNamesByName(const std::string& table, std::vector<std::string>& out, bool withGroups) const {
    GetStruct().GetFieldNamesByName(table, out, withGroups);
}
DbStruct::Header DbDesc::GetHeader() const { return GetStruct().GetHeader(); }
FileDesc DbDesc::GetFileDesc(int32_t index) const { return GetStruct().GetFileDesc(index); }
void DbDesc::GetFileDescs(std::vector<FileDesc>& out) const { out = GetStruct().GetFileDescs(); }
void DbDesc::GetTableNames(std::vector<std::string>& out) const { out = GetStruct().GetTableNames(); }
void DbDesc::GetRecordDescs(std::vector<RecordDesc>& out) const { out = GetStruct().GetRecordDescs(); }
void DbDesc::GetAllFieldDescs(std::vector<FieldDesc>& out) const { out = GetStruct().GetAllFieldDescs(); }
void DbDesc::GetAllFieldNames(std::vector<std::string>& out) const { out = GetStruct().GetAllFieldNames(); }
void DbDesc::GetKeyComponents(int32_t fieldNo, std::vector<KeyDesc>& out) const {
    GetStruct().GetKeyComponents(fieldNo, out);
}
void DbDesc::GetKeyComponentDescs(int32_t fieldNo, std::vector<FieldDesc>& out) const {
    GetStruct().GetKeyComponentDescs(fieldNo, out);
}
void DbDesc::GetKeyComponentNames(int32_t fieldNo, std::vector<std::string>& out) const {
    GetStruct().GetKeyComponentNames(fieldNo, out);
}
FieldSqlInfo DbDesc::GetFieldSqlInfo(int32_t fieldNo) const { return GetStruct().GetFieldSqlInfo(fieldNo); }
FieldSqlInfo DbDesc::GetFieldSqlInfoByName(const std::string& table, const std::string& field) const {
    return GetStruct().GetFieldSqlInfoByName(table, field);
}
int32_t DbDesc::GetFileBlobId(const std::string& alias, bool strict) const {
    return GetStruct().GetBlobFileId(alias, strict);
}

// ---- record buffers -------------------------------------------------------------

bool DbDesc::SetRecord(const void* bytes, const std::string& table) {
    // Returns false when the table's record type gives a negative index.
    return SetRecordAt(RecordIndex(GetRecType(table)), bytes);
}

bool DbDesc::SetRecord(const void* bytes, const std::string& table, int32_t recType) {
    // The given recType is used only when the structure confirms it belongs to the table;
    // otherwise the type is looked up by the table's name.
    return SetRecordAt(RecordIndex(GetStruct().IsRecTypeOf(recType, table) ? recType : GetRecType(table)), bytes);
}

// Copies exactly the buffer's size from bytes, so the caller must supply at least that many. A
// record with no data bytes copies nothing and still returns true.
bool DbDesc::SetRecordAt(int32_t index, const void* bytes) {
    if (index < 0) return false;
    std::vector<char>& buffer = RecordBufferAt(index);
    if (!buffer.empty()) std::memcpy(buffer.data(), bytes, buffer.size());
    return true;
}

// An allocation failure while copying is reported as false and does not propagate; an unknown
// table also gives false.
bool DbDesc::CopyRecord(std::vector<char>& out, const std::string& table) const {
    const int32_t index = RecordIndex(GetRecType(table));
    if (index < 0) return false;
    try {
        out = RecordBufferAt(index);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The view points into this object's buffer and lasts only until BuildBuffers, FreeBuffers or an
// assignment replaces the buffers; an unknown table gives an empty view.
std::string_view DbDesc::RecordView(const std::string& table) const {
    const int32_t index = RecordIndex(GetRecType(table));
    if (index < 0) return {};
    const std::vector<char>& buffer = RecordBufferAt(index);
    return {buffer.data(), buffer.size()};
}

// The length is count times record size: 3 records of 112 bytes give a 336-byte view of the list's
// data.
std::string_view DbDesc::ListView(const std::string& table) const {
    const int32_t index = RecordIndex(GetRecType(table));
    if (index < 0) return {};
    const RecordList& list = GetListAt(index);
    return {list.data.data(), static_cast<size_t>(list.Count()) * static_cast<size_t>(list.recordSize)};
}

// Zero-fills the buffer, keeping its size; an unknown table gives false.
bool DbDesc::ClearRecord(const std::string& table) {
    const int32_t index = RecordIndex(GetRecType(table));
    if (index < 0) return false;
    std::vector<char>& buffer = RecordBufferAt(index);
    std::fill(buffer.begin(), buffer.end(), '\0');
    return true;
}

int32_t DbDesc::GetRecordSize(const std::string& table) const { return GetStruct().GetRecordSize(table); }

int32_t DbDesc::GetFieldLength(const std::string& table, const std::string& field, bool asText) const {
    return GetStruct().GetFieldLength(table, field, asText);
}

// ---- field places -------------------------------------------------------------

void DbDesc::ThrowFieldNo(int32_t fieldNo, int line) const {
    throw DbDescError(kFieldNotFound, Here(line),
                      StrVector(std::string(GetDbName()) + ".fld: " + std::to_string(fieldNo)));
}

// A negative number is refused before the lookup; the division then ties each number to its
// record, so a number whose record is n must lie between n and n+1 times kFieldsPerTable.
FieldDesc DbDesc::OwnFieldDesc(int32_t fieldNo) const {
    // The structure checks only the record and the global index, so a number
    // past its table's last field would reach the next table's field: the
    // field must belong to the table its number names.
    if (fieldNo < 0) ThrowFieldNo(fieldNo, __LINE__);
    const FieldDesc desc = GetStruct().GetFieldDesc(fieldNo);
    if (desc.record != fieldNo / kFieldsPerTable) ThrowFieldNo(fieldNo, __LINE__);
    return desc;
}

// The quick lookup gives the field and its record's data offset. A null result from this function
// means the field has no bytes in the buffer: 'g' and 'k' types (desc is still filled), a record
// past m_records, or an offset outside the buffer. For position 20 and dataOffset 8 the value
// starts at 12, and a 4-byte field needs at least 16 bytes.
const char* DbDesc::ValueInBuffer(int32_t fieldNo, FieldDesc& desc) const {
    int32_t dataOffset = 0;
    const FieldDesc* field = GetStruct().OwnField(fieldNo, dataOffset);
    if (!field) {
        OwnFieldDesc(fieldNo);  // raises, as for every number the quick lookup refuses
        ThrowFieldNo(fieldNo, __LINE__);
    }
    desc = *field;
    if (desc.type == 'g' || desc.type == 'k') return nullptr;
    const int32_t recordIndex = desc.record;
    if (recordIndex >= static_cast<int32_t>(m_records.size())) return nullptr;
    const int32_t offset = desc.position - dataOffset;
    const std::vector<char>& buffer = RecordBufferAt(recordIndex);
    if (offset < 0 || static_cast<size_t>(offset) + desc.length > buffer.size()) return nullptr;
    return buffer.data() + offset;
}

// Reuses the const lookup; the cast is sound because the pointer leads into buffers owned by this
// non-const object.
char* DbDesc::ValueInBuffer(int32_t fieldNo, FieldDesc& desc) {
    return const_cast<char*>(std::as_const(*this).ValueInBuffer(fieldNo, desc));
}

// For callers' own record images: the full ownership check, no 'k' or 'g' fields, and an offset
// relative to the record's data part, as in the buffers.
void DbDesc::CheckRawField(int32_t fieldNo, FieldDesc& desc, int32_t& offset) const {
    desc = OwnFieldDesc(fieldNo);
    if (desc.type == 'k' || desc.type == 'g') ThrowFieldNo(fieldNo, __LINE__);
    offset = desc.position - GetRecDescAt(desc.record).dataOffset;
}

// ---- field values as text ---------------------------------------------------------

std::string DbDesc::GetFieldText(int32_t fieldNo) const {
    std::string text;
    GetFieldText(fieldNo, text);
    return text;
}

// 'g' and 'k' fields give empty text without an error; any other field without a place in the
// buffer throws.
void DbDesc::GetFieldText(int32_t fieldNo, std::string& text) const {
    FieldDesc desc;
    const char* value = ValueInBuffer(fieldNo, desc);
    if (desc.type == 'g' || desc.type == 'k') {
        text.clear();  // no value of their own
        return;
    }
    if (!value) ThrowFieldNo(fieldNo, __LINE__);
    ValueToText(value, text, desc);
}

// A name that does not resolve throws with the table and field named, instead of passing -1 on.
std::string DbDesc::GetFieldText(const std::string& table, const std::string& field) const {
    const int32_t fieldNo = GetFieldNo(table, field);
    if (fieldNo == -1) throw DbDescError(kFieldNotFound, Here(__LINE__), StrVector(table) << field);
    return GetFieldText(fieldNo);
}

// False when the field has no place in the buffer or its type has no text form; bad text still
// throws from TextToValue.
bool DbDesc::SetFieldText(int32_t fieldNo, const std::string& text) {
    FieldDesc desc;
    char* value = ValueInBuffer(fieldNo, desc);
    return value && TextToValue(value, text, desc, fieldNo);
}

void DbDesc::SetFieldText(const std::string& table, const std::string& field, const std::string& text) {
    const int32_t fieldNo = GetFieldNo(table, field);
    if (fieldNo == -1) throw DbDescError(kFieldNotFound, Here(__LINE__), StrVector(table) << field);
    SetFieldText(fieldNo, text);
}

// texts is cleared first; if a field throws, texts keeps the values read before it.
void DbDesc::GetFieldTexts(const std::string& table, const std::vector<std::string>& fields,
                           std::vector<std::string>& texts) const {
    texts.clear();
    for (const std::string& field : fields) texts.push_back(GetFieldText(table, field));
}

// number is left untouched when the field has no place or is not an integer.
bool DbDesc::GetFieldInteger(int32_t fieldNo, int64_t& number) const {
    FieldDesc desc;
    const char* value = ValueInBuffer(fieldNo, desc);
    if (!value || !IsInteger(desc)) return false;
    number = LoadInteger(value, desc);
    return true;
}

bool DbDesc::SetFieldInteger(int32_t fieldNo, int32_t value) {
    FieldDesc desc;
    char* bytes = ValueInBuffer(fieldNo, desc);
    if (!bytes || !IsInteger(desc)) return false;
    // DecimalToLong gives any 32-bit value back from its decimal text (an
    // unsigned reading wraps a negative one to the same bits).
    StoreInteger(bytes, value, desc);
    return true;
}

// For a 'd' field, 4294967295 keeps its bits and returns -1; for an 'i' field, 3000000000
// saturates to 2147483647, while numbers at or below that pass unchanged.
int32_t DbDesc::IntegerToLong(int64_t number, const FieldDesc& desc) {
    // The number lies between the 32-bit signed minimum and the unsigned
    // maximum: an unsigned reading keeps its low 32 bits, a signed one
    // saturates at the signed maximum.
    if (IsUnsignedNumber(desc)) return static_cast<int32_t>(static_cast<uint32_t>(number));
    return static_cast<int32_t>(std::min<int64_t>(number, std::numeric_limits<int32_t>::max()));
}

// record must be laid out as the field's table's data part; exactly desc.length bytes are copied.
void DbDesc::GetFieldBytes(const void* record, void* destination, int32_t fieldNo) const {
    FieldDesc desc;
    int32_t offset = 0;
    CheckRawField(fieldNo, desc, offset);
    std::memcpy(destination, static_cast<const char*>(record) + offset, static_cast<size_t>(desc.length));
}

void DbDesc::SetFieldBytes(void* record, const void* source, int32_t fieldNo) const {
    FieldDesc desc;
    int32_t offset = 0;
    CheckRawField(fieldNo, desc, offset);
    std::memcpy(static_cast<char*>(record) + offset, source, static_cast<size_t>(desc.length));
}

// The name forms resolve the field or throw through FieldNoOrThrow, then use the checked number
// form.
void DbDesc::GetFieldBytes(const void* record, void* destination, const std::string& table,
                           const std::string& field) const {
    GetFieldBytes(record, destination, FieldNoOrThrow(table, field, Here(__LINE__)));
}

void DbDesc::SetFieldBytes(void* record, const void* source, const std::string& table, const std::string& field) const {
    SetFieldBytes(record, source, FieldNoOrThrow(table, field, Here(__LINE__)));
}

// The caller's value lies in a record of the field's own table: a number
// past that table's last field is refused like every buffer access.
bool DbDesc::ValueToText(const char* value, std::string& text, int32_t fieldNo) const {
    return ValueToText(value, text, OwnFieldDesc(fieldNo));
}

bool DbDesc::TextToValue(char* value, const std::string& text, int32_t fieldNo) const {
    return TextToValue(value, text, OwnFieldDesc(fieldNo), fieldNo);
}

// Unknown types return false with text empty. A one-byte 'c' field holding zero gives empty text,
// unless it has the unsigned flag, in which case it gives one character holding that zero byte.
bool DbDesc::ValueToText(const char* value, std::string& text, const FieldDesc& desc) {
    text.clear();
    const bool isUnsigned = IsUnsigned(desc);
    switch (desc.type) {
        case 'F': text = lurutils::ToString(Load<double>(value), static_cast<short>(-1)); return true;
        case 'f':
            text = lurutils::ToString(static_cast<double>(Load<float>(value)), static_cast<short>(-1));
            return true;
        case 'c':
            if (desc.length == 1) {
                if (isUnsigned || value[0] != '\0') text.assign(1, value[0]);
            } else {
                // Never past the field, even when its bytes hold no zero.
                const auto* end = static_cast<const char*>(std::memchr(value, '\0', static_cast<size_t>(desc.length)));
                text.assign(value, end ? static_cast<size_t>(end - value) : static_cast<size_t>(desc.length));
            }
            return true;
        case 'd':
        case 'i':
        case 'l':
        case 's': text = std::to_string(LoadInteger(value, desc)); return true;
        default: return false;
    }
}

// The table and field names are looked up only when an error is thrown, not on every conversion.
bool DbDesc::TextToValue(char* value, const std::string& text, const FieldDesc& desc, int32_t fieldNo) const {
    const auto tableAndField = [&] {
        std::string table;
        const std::string field = GetFieldName(fieldNo, &table);
        return StrVector(table) << field;
    };
    switch (desc.type) {
        case 'F': Store(value, lurutils::StringToDouble(text, true)); return true;
        case 'f': Store(value, DoubleToFloat(lurutils::StringToDouble(text, true))); return true;
        case 'c':
            if (desc.length == 1) {
                try {
                    value[0] = CharFromText(text);
                } catch (const DbDescError& e) {
                    if (e.GetCode() != kBadByteText) throw;
                    throw DbDescError(kBadByteText, Here(__LINE__), tableAndField());
                }
            } else {
                // One byte of a multi-byte field always stays for a zero: a 10-byte field takes at
                // most 9 characters, and 9 characters leave one zero byte after them.
                const size_t room = static_cast<size_t>(desc.length) - 1;
                // Both lengths: a value from a file or from SUBSTR is not in
                // sight to count.
                if (text.size() > room)
                    throw DbDescError(kTextTooLong, Here(__LINE__),
                                      tableAndField() << lurquote::Counted(text.size(), "character") +
                                                             ", longer than the field's " +
                                                             lurquote::Counted(room, "character"));
                // The rest of the field is zeroed, so record images stay
                // free of earlier values' leftovers.
                std::memcpy(value, text.data(), text.size());
                std::memset(value + text.size(), 0, static_cast<size_t>(desc.length) - text.size());
            }
            return true;
        case 'd':
        case 'l':
        case 'i':
        case 's': StoreInteger(value, DecimalToLong(text, desc), desc); return true;
        default: return false;
    }
}

// Upper-case hex with a 0x prefix: 175 gives "0xAF", the form CharFromText reads back.
std::string DbDesc::ByteToText(uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

// Empty text gives a zero byte and one character is taken as it is; otherwise two hex digits, with
// or without a 0x prefix, in either case: "7f" and "0X7F" both give 127, while a three-character
// text such as "x7F" is refused.
char DbDesc::CharFromText(const std::string& text) {
    if (text.empty()) return '\0';
    if (text.size() == 1) return text[0];
    std::string hex = lurutils::ToUpper(text);
    if (hex.size() == 4) {
        if (hex[0] != '0' || hex[1] != 'X') throw DbDescError(kBadByteText, Here(__LINE__), StrVector(text));
        hex.erase(0, 2);
    }
    if (hex.size() != 2) throw DbDescError(kBadByteText, Here(__LINE__), StrVector(text));
    const int high = HexDigit(hex[0]);
    if (high < 0) throw DbDescError(kBadByteText, Here(__LINE__), StrVector(text));
    const int low = HexDigit(hex[1]);
    if (low < 0) throw DbDescError(kBadByteText, Here(__LINE__), StrVector(text));
    return static_cast<char>(high * 16 + low);
}

// An unsigned field's text is parsed as unsigned and then reinterpreted: "4294967295" is stored as
// the bits of -1.
int32_t DbDesc::DecimalToLong(const std::string& text, const FieldDesc& desc) {
    return IsUnsignedNumber(desc) ? static_cast<int32_t>(lurutils::StringToULong(text)) : lurutils::StringToLong(text);
}

float DbDesc::DoubleToFloat(double value) { return lurfieldnumber::NearestFloat(value); }

// ---- table options ----------------------------------------------------------------

TableState& DbDesc::StateOf(const std::string& table) { return m_tableStates.Get(lurutils::UpperName(table)); }

// Table names are looked up in their upper-case form, so callers may pass any case.
const TableState& DbDesc::StateOf(const std::string& table) const {
    return m_tableStates.Get(lurutils::UpperName(table));
}

void DbDesc::AddTableOption(const std::string& table, int32_t code) { StateOf(table).options.Add(code); }
void DbDesc::RemoveTableOption(const std::string& table, int32_t code) { StateOf(table).options.Remove(code); }
void DbDesc::AddTableOptions(const std::string& table, const TableOptions& codes) {
    StateOf(table).options.AddAll(codes);
}
void DbDesc::RemoveTableOptions(const std::string& table, const TableOptions& codes) {
    StateOf(table).options.RemoveAll(codes);
}
void DbDesc::SetTableOptions(const std::string& table, const TableOptions& codes) { StateOf(table).options = codes; }
TableOptions DbDesc::GetTableOptions(const std::string& table) const { return StateOf(table).options; }
bool DbDesc::HasTableOption(const std::string& table, int32_t code) const {
    return StateOf(table).options.Contains(code);
}

// The all-table forms change every state in m_tableStates, tables kept from an earlier blob
// included.
void DbDesc::AddOptionToAll(int32_t code) {
    for (auto& [name, state] : m_tableStates) state.options.Add(code);
}
void DbDesc::RemoveOptionFromAll(int32_t code) {
    for (auto& [name, state] : m_tableStates) state.options.Remove(code);
}
void DbDesc::AddOptionsToAll(const TableOptions& codes) {
    for (auto& [name, state] : m_tableStates) state.options.AddAll(codes);
}
void DbDesc::RemoveOptionsFromAll(const TableOptions& codes) {
    for (auto& [name, state] : m_tableStates) state.options.RemoveAll(codes);
}
void DbDesc::SetOptionsForAll(const TableOptions& codes) {
    for (auto& [name, state] : m_tableStates) state.options = codes;
}

// The set each table's state starts with in BuildBuffers.
TableOptions DbDesc::DefaultTableOptions() { return TableOptions{5}; }
