/*
 * Reads and writes one field's value as text, either in a table description's record buffer (a
 * bound field) or only in the object (a detached field), and converts that text to and from
 * numbers by the field's type letter. The integer getters and setters can skip the text: the
 * number goes to m_number, and CachedText writes it out as text only when asked for text. Compare
 * orders values and Equals decides equality, each by this field's letter and flags. A text operand
 * is first copied into a detached twin of this field, so it is read with this field's type. The
 * SQL width getters use the catalogue's length when it is above 0, and otherwise work the width
 * out from the type letter and the SQL type number.
 */
#include "RdmFld.h"

#include <cstring>
#include <string_view>

#include "Crt.h"
#include "DbDesc.h"
#include "DbDescError.h"
#include "FieldNumberText.h"
#include "LurNumbers.h"
#include "QuotedValue.h"
#include "RdmTable.h"
#include "StoredText.h"

namespace {

// Error numbers raised through DbDescError: a name the description lacks, a type letter the call
// cannot handle, a letter and SQL type pair with no width, and a negative catalogue length.
constexpr int kFieldNotFound = 2003;
constexpr int kBadType = 2006;
constexpr int kNoWidth = 2022;
constexpr int kBadLength = 2040;

constexpr ThrowSource Here{"GenModules\\LurCliStl\\RdmFld"};

// memcpy reads a value that may sit unaligned in a record image without breaking alignment or
// aliasing rules.
template <class T>
T Load(const void* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Uses only <, so a NaN is neither less nor greater than any value and compares as 0.
template <class T>
int CompareValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The first character of a text as the signed char of the original platform.
signed char FirstChar(const std::string& text) { return text.empty() ? 0 : static_cast<signed char>(text[0]); }

}  // namespace

// ---- construction -------------------------------------------------------------

RdmFld::RdmFld() = default;

// Detached from the start: m_desc stays null, so IsBound is false and the value lives only in
// m_text.
RdmFld::RdmFld(const std::string& table, const std::string& field, char type, int16_t length, bool isUnsigned)
    : m_table(table), m_name(field) {
    // Fixed-width letters replace the length they were given, so ('F', 3) is stored with length 8;
    // only 'c' keeps the length passed in.
    switch (type) {
        case 'F': length = 8; break;
        case 'd':
        case 'f':
        case 'i':
        case 'l': length = 4; break;
        case 's': length = 2; break;
        case 'c':
            // A negative length is refused too: the raw form is read up to it.
            if (length > 0) break;
            [[fallthrough]];
        // 'g', 'k', any unknown letter, and a 'c' of length 0 or below end here, before any member
        // but the names is set.
        default: throw DbDescError(kBadType, Here(__LINE__), StrVector(table) << field);
    }
    m_fieldDesc.type = type;
    m_fieldDesc.length = length;
    m_fieldDesc.flags = isUnsigned ? FieldDesc::kUnsigned : 0;
}

RdmFld::RdmFld(DbDesc* desc, const std::string& table, const std::string& field, bool detached)
    : m_table(table), m_name(field), m_detached(detached) {
    // A null description counts as an unknown field, so the throw comes before desc is used.
    m_fieldNo = desc ? desc->GetFieldNo(table, field) : -1;
    if (m_fieldNo == -1) throw DbDescError(kFieldNotFound, Here(__LINE__), StrVector(table) << field);
    m_desc = desc;
    m_fieldDesc = desc->GetFieldDesc(m_fieldNo);
    m_sqlInfo = desc->GetFieldSqlInfo(m_fieldNo);
}

RdmFld::RdmFld(const RdmTable& table, const std::string& field, bool detached)
    : RdmFld(table.GetDesc(Here, __LINE__), table.GetName(), field, detached) {}

// m_compare is not copied and stays null, so each copy makes its own comparison twin when it needs
// one.
RdmFld::RdmFld(const RdmFld& other)
    : m_desc(other.m_desc),
      m_table(other.m_table),
      m_name(other.m_name),
      m_fieldNo(other.m_fieldNo),
      m_fieldDesc(other.m_fieldDesc),
      m_text(other.m_text),
      m_number(other.m_number),
      m_detached(other.m_detached),
      m_sqlInfo(other.m_sqlInfo) {}

RdmFld& RdmFld::operator=(const RdmFld& other) {
    if (this == &other) return *this;
    // Clears the target's own twin, so the twin that TextOperand assigns into never ends up
    // holding a twin of its own.
    m_compare.reset();
    m_desc = other.m_desc;
    m_table = other.m_table;
    m_name = other.m_name;
    m_fieldNo = other.m_fieldNo;
    m_fieldDesc = other.m_fieldDesc;
    m_text = other.m_text;
    m_number = other.m_number;
    m_detached = other.m_detached;
    m_sqlInfo = other.m_sqlInfo;
    return *this;
}

RdmFld::~RdmFld() = default;

// ---- getters --------------------------------------------------------------------

const std::string& RdmFld::Value() const {
    // A bound field reads the buffer again on every access; the fresh text replaces any number
    // left by an integer access.
    if (IsBound()) {
        m_desc->GetFieldText(m_fieldNo, m_text);
        m_number.reset();
    }
    return CachedText();
}

const std::string& RdmFld::CachedText() const {
    // Only reached with a number still pending when a field was detached after an integer access:
    // SetLong(7), then Detach(), then Value() gives "7".
    if (m_number) {
        m_text = std::to_string(*m_number);
        m_number.reset();
    }
    return m_text;
}

void RdmFld::ThrowType(int line, const char* source) const {
    throw DbDescError(kBadType, lurclistl::ThrowSite(source, line), StrVector(m_table) << m_name);
}

int32_t RdmFld::GetLong() const {
    RefuseGroupsAndTexts(__LINE__);
    // An integer field's number without the detour through its text.
    int64_t number = 0;
    // The fast path is skipped for 'c', whose value is a character code and not a number; if the
    // description has no integer for the field, the text is converted instead.
    if (IsBound() && m_fieldDesc.type != 'c' && m_desc->GetFieldInteger(m_fieldNo, number)) {
        m_number = number;
        return DbDesc::IntegerToLong(number, m_fieldDesc);
    }
    const std::string& text = Value();
    // Only a 'c' of length 1 or less gets here; for byte 0x80 and above, FirstChar gives a
    // negative code.
    return m_fieldDesc.type == 'c' ? FirstChar(text) : DbDesc::DecimalToLong(text, m_fieldDesc);
}

int RdmFld::GetInt() const { return GetLong(); }

// 70000 keeps 70000 & 0xFFFF = 4464, and -1 becomes 0xFFFF, which is -1 again as int16_t.
int16_t RdmFld::GetShort() const {
    // The decimal text kept to its low 16 bits.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(GetLong()) & 0xFFFFu));
}

float RdmFld::GetFloat() const { return DbDesc::DoubleToFloat(GetDouble()); }

double RdmFld::GetDouble() const {
    RefuseGroupsAndTexts(__LINE__);
    const std::string& text = Value();
    // A one-byte 'c' gives its signed character code, as GetLong does; other letters parse the
    // text.
    return m_fieldDesc.type == 'c' ? FirstChar(text) : lurutils::StringToDouble(text, true);
}

char RdmFld::GetChar() const {
    RefuseGroups(__LINE__);
    return FirstChar(Value());
}

const char* RdmFld::GetCStr() const {
    RefuseGroups(__LINE__);
    return Value().c_str();
}

std::string RdmFld::GetString() const {
    RefuseGroups(__LINE__);
    return Value();
}

// ---- setters --------------------------------------------------------------------

void RdmFld::SetString(const std::string& text) {
    // The buffer is written before the cache, so if that write throws, m_text and m_number stay as
    // they were.
    if (IsBound()) m_desc->SetFieldText(m_fieldNo, text);
    m_text = text;
    m_number.reset();
}

std::string RdmFld::Refusal(const std::string& text) const {
    // kTakes gives "", kOutOfRange gives the "cannot hold" text, and kRefused breaks out to the
    // "takes ..., not ..." text.
    switch (lurfieldnumber::Judge(m_fieldDesc.type, IsUnsigned(), text)) {
        case lurfieldnumber::Verdict::kTakes: return "";
        case lurfieldnumber::Verdict::kOutOfRange:
            return m_table + "." + m_name + " cannot hold " + lurquote::QuotedValue(text) + ": " +
                   lurfieldnumber::kOutOfRangeText;
        case lurfieldnumber::Verdict::kRefused: break;
    }
    return m_table + "." + m_name + " takes " + lurfieldnumber::WhatItTakes(m_fieldDesc.type, IsUnsigned()) + ", not " +
           lurquote::QuotedValue(text);
}

void RdmFld::SetCheckedString(const std::string& text) {
    // The refusal is worked out once and thrown before SetString, so a refused text changes
    // neither the buffer nor the cache.
    if (const std::string refusal = Refusal(text); !refusal.empty())
        throw DbDescError(kBadType, Here(__LINE__), StrVector(refusal));
    SetString(text);
}

void RdmFld::SetCStr(const char* text) { SetString(text ? text : ""); }

// If SetFieldInteger takes the value, only m_number is set, and text is produced later, when it is
// read; a detached field, or one the description refuses, stores the decimal text (-5 becomes
// "-5").
void RdmFld::SetLong(int32_t value) {
    // An integer field takes the number as it would take its decimal text.
    if (IsBound() && m_desc->SetFieldInteger(m_fieldNo, value)) {
        m_number = value;
        return;
    }
    SetString(std::to_string(value));
}

void RdmFld::SetInt(int value) { SetLong(value); }

void RdmFld::SetShort(int16_t value) { SetLong(value); }

void RdmFld::SetFloat(float value) { SetDouble(static_cast<double>(value)); }

void RdmFld::SetDouble(double value) { SetString(lurutils::ToString(value, static_cast<short>(-1))); }

// The character 0 stores "", and FirstChar of "" gives 0 back, so this round trip keeps its value.
void RdmFld::SetChar(char value) { SetString(value == '\0' ? std::string() : std::string(1, value)); }

// bytes must point at as many bytes as the letter's width; a 'c' field reads at most its length.
void RdmFld::SetRaw(const void* bytes) {
    switch (m_fieldDesc.type) {
        case 'F': SetDouble(Load<double>(bytes)); break;
        case 'c': {
            // A raw 'c' field is refused before any byte is read.
            if (IsUnsigned()) ThrowType(__LINE__, "RdmFld");
            const auto* text = static_cast<const char*>(bytes);
            if (m_fieldDesc.length == 1) {
                SetChar(text[0]);
            } else {
                // A field without its terminating zero ends at its length.
                const auto length = static_cast<size_t>(m_fieldDesc.length);
                // A field of length 4 holding "abcd" with no zero byte gives "abcd"; "ab\0d" gives
                // "ab".
                const auto* end = static_cast<const char*>(std::memchr(text, '\0', length));
                SetString(std::string(text, end ? static_cast<size_t>(end - text) : length));
            }
            break;
        }
        // 'd' and 'l' both read four bytes as int32_t and store them through SetLong.
        case 'd':
        case 'l': SetLong(Load<int32_t>(bytes)); break;
        case 'f': SetFloat(Load<float>(bytes)); break;
        case 'i': SetInt(Load<int32_t>(bytes)); break;
        case 's': SetShort(Load<int16_t>(bytes)); break;
        default: ThrowType(__LINE__, "RdmFld");
    }
}

RdmFld& RdmFld::operator=(int32_t value) {
    SetLong(value);
    return *this;
}

RdmFld& RdmFld::operator=(int16_t value) {
    SetShort(value);
    return *this;
}

RdmFld& RdmFld::operator=(char value) {
    SetChar(value);
    return *this;
}

// ---- comparison -----------------------------------------------------------------

int RdmFld::Compare(const RdmFld& other) const {
    // The flag and letter come from this field only; other is read through the same typed getters,
    // whatever its own type.
    const bool isUnsigned = IsUnsigned();
    switch (m_fieldDesc.type) {
        case 'F': return CompareValues(GetDouble(), other.GetDouble());
        case 'f': return CompareValues(GetFloat(), other.GetFloat());
        case 'c':
            // Signed, as on the original platform, whatever char is here.
            if (m_fieldDesc.length == 1)
                return CompareValues(static_cast<signed char>(GetChar()), static_cast<signed char>(other.GetChar()));
            // The session's order; equality is the store's (Equals).
            return win::crt::StrIColl(GetCStr(), other.GetCStr());
        case 'i':
            // With the unsigned flag, -1 is read as 4294967295 and sorts after 1.
            return isUnsigned ? CompareValues(GetUInt(), other.GetUInt()) : CompareValues(GetInt(), other.GetInt());
        case 'l':
            return isUnsigned ? CompareValues(GetULong(), other.GetULong()) : CompareValues(GetLong(), other.GetLong());
        case 's':
            return isUnsigned ? CompareValues(GetUShort(), other.GetUShort())
                              : CompareValues(GetShort(), other.GetShort());
        // ThrowType never returns, so no value is missing here; 'd', 'g' and 'k' all end here,
        // which is why Equals handles 'd' itself.
        default: ThrowType(__LINE__, "rdmfld");
    }
}

bool RdmFld::Equals(const RdmFld& other) const {
    switch (m_fieldDesc.type) {
        case 'c': {
            // This field's rule: the store searches this field's column.
            const lurclistl::StoredTextRule rule = m_fieldDesc.TextRule();
            if (m_fieldDesc.length == 1) {
                return lurclistl::StoredCaseFold(GetChar(), rule) == lurclistl::StoredCaseFold(other.GetChar(), rule);
            }
            return lurclistl::SameStoredText(GetCStr(), other.GetCStr(), rule);
        }
        // 'd' is compared as an unsigned 32-bit number, because Compare has no case for it.
        case 'd': return GetULong() == other.GetULong();
        default: return Compare(other) == 0;
    }
}

const RdmFld& RdmFld::TextOperand(const std::string& text) const {
    // The twin is built once and reused, so the reference returned is only good until the next
    // comparison with a text.
    if (!m_compare) m_compare = std::make_unique<RdmFld>();
    *m_compare = *this;
    // Detached, so the twin never reads this field's buffer and holds the given text under this
    // field's type and flags.
    m_compare->m_detached = true;
    m_compare->m_text = text;
    m_compare->m_number.reset();
    return *m_compare;
}

bool RdmFld::operator<(const RdmFld& other) const { return Compare(other) < 0; }
bool RdmFld::operator>(const RdmFld& other) const { return Compare(other) > 0; }
bool RdmFld::operator==(const RdmFld& other) const { return Equals(other); }
bool RdmFld::operator!=(const RdmFld& other) const { return !(*this == other); }
// A text operand goes through this field's getters: on an 'i' field, "12" is taken as the number
// 12.
bool RdmFld::operator<(const std::string& text) const { return Compare(TextOperand(text)) < 0; }
bool RdmFld::operator>(const std::string& text) const { return Compare(TextOperand(text)) > 0; }
bool RdmFld::operator==(const std::string& text) const { return Equals(TextOperand(text)); }
bool RdmFld::operator!=(const std::string& text) const { return !(*this == text); }

// ---- description ------------------------------------------------------------------

std::string RdmFld::GetDbName() const { return (m_detached || !m_desc) ? std::string() : m_desc->GetDbName(); }

// A detached field has no database name, so the result starts with the dot: ".TABLE.FIELD".
std::string RdmFld::GetFullName() const { return GetDbName() + "." + m_table + "." + m_name; }

// The description's list position -1 means there is no current record; a detached field always
// gives false here.
bool RdmFld::HasNoCurrentRecord() const { return IsBound() && m_desc->GetListPos(m_table) == -1; }

bool RdmFld::UpdateRecord() {
    // Raised for a detached field and for one without a description, before the description is
    // used.
    if (!IsBound()) throw DbDescError(2010, Here(__LINE__), StrVector(m_table) << m_name);
    return m_desc->ModRec(m_table, false);
}

// A catalogue length of 0 or below falls back to the description's length.
int32_t RdmFld::GetSqlLength() const { return m_sqlInfo.length > 0 ? m_sqlInfo.length : m_fieldDesc.length; }

int32_t RdmFld::GetPrecision() const {
    const StrVector fullName(m_table + "." + m_name);
    // Only a catalogue length of 0 goes on to the derivation below.
    if (m_sqlInfo.length > 0) return m_sqlInfo.length;
    if (m_sqlInfo.length < 0) throw DbDescError(kBadLength, Here(__LINE__), fullName);

    const char type = m_fieldDesc.type;
    const int32_t length = m_fieldDesc.length;
    const bool isText = type == 'c' && length >= 2;
    switch (m_sqlInfo.sqlType) {
        case 1:
            // A text keeps one byte for its terminating zero unless it is raw bytes: length 21
            // gives 20, or 21 when unsigned.
            if (isText) return IsUnsigned() ? length : length - 1;
            break;
        // 'F' and 'f' have their own widths here; other letters fall through to the integer widths
        // below.
        case 2:
            if (type == 'F') return 16;
            if (type == 'f') return 7;
            [[fallthrough]];
        case 8:
            if (type == 'c' && length == 1) return 5;
            if (type == 'i' || type == 'l') return 12;
            if (type == 's') return 7;
            break;
        // This SQL type has precision 0 whatever the letter.
        case 4: return 0;
        case 16:
            if (type == 'l') return 8;
            break;
        case 32:
            if (type == 'F') return 14;
            break;
        // Every other SQL type number, 0 included, takes its width from the letter alone, so this
        // branch never throws.
        default:
            switch (type) {
                case 'F': return 15;
                case 'c': return (isText && !IsUnsigned()) ? length - 1 : length;
                case 'f': return 6;
                case 'i':
                case 'l': return 12;
                case 's': return 7;
                default: return 0;
            }
    }
    throw DbDescError(kNoWidth, Here(__LINE__), fullName);
}

// A scale is only given when the catalogue precision is positive and the SQL type is 0 or 2; for
// those types a non-floating letter has no scale and throws.
int32_t RdmFld::GetScale() const {
    if (m_sqlInfo.precision <= 0) return 0;
    if (m_sqlInfo.sqlType != 0 && m_sqlInfo.sqlType != 2) return 0;
    if (m_fieldDesc.type == 'F' || m_fieldDesc.type == 'f') return m_sqlInfo.precision;
    throw DbDescError(kNoWidth, Here(__LINE__), StrVector(m_table + "." + m_name));
}
