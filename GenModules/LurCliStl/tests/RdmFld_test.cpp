// RdmFld: typed values of bound and detached fields, and their comparison.
#include "RdmFld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DbDesc.h"
#include "DbErrorCode.h"
#include "DescBlob.h"
#include "RdmTable.h"
#include "RuntimeLocaleScope.h"

namespace {

// Short alias for the unsigned flag, used as the fifth entry of the field rows below.
constexpr int16_t kUnsignedFlag = FieldDesc::kUnsigned;

using lurtest::ErrorCode;

class RdmFldTest : public ::testing::Test {
protected:
    // Each field row gives the name, type letter and length; rows with a fifth entry also carry
    // flags, here the unsigned flag, and 'G' gives no length at all.
    lurtest::BlobDesc blob{{
        {"T",
         {{"CH", 'c', 1},
          {"RAWCH", 'c', 1, 'n', kUnsignedFlag},
          {"NAME", 'c', 10},
          {"RAW", 'c', 4, 'n', kUnsignedFlag},
          {"I", 'i', 4},
          {"L", 'l', 4},
          {"LU", 'l', 4, 'n', kUnsignedFlag},
          {"S", 's', 2},
          {"D", 'd', 4},
          {"F", 'f', 4},
          {"FF", 'F', 8},
          {"G", 'g'}},
         {{"K", 'u', {"I", "L"}}}},
    }};
    // Declared after blob so that blob is built first, since members initialise in declaration
    // order; desc refers into blob and lives only as long as the fixture.
    DbDesc& desc = blob.Desc();

    // Binds a field of table T to the description, so reads and writes go through the
    // description's record buffer until Detach.
    RdmFld Bound(const std::string& field) { return RdmFld(&desc, "T", field, false); }
};

TEST_F(RdmFldTest, BoundFieldsReadAndWriteTheRecordBuffer) {
    // Lookup finds NAME from "name", yet GetFullName keeps the spelling that was passed in.
    RdmFld name = Bound("name");
    name.SetString("abc");
    EXPECT_EQ(desc.GetFieldText("T", "NAME"), "abc");
    desc.SetFieldText("T", "NAME", "xyz");
    EXPECT_EQ(name.GetString(), "xyz");
    EXPECT_STREQ(name.GetCStr(), "xyz");
    // NAME is the third row of T, so its number is 2 when counted from zero.
    EXPECT_EQ(name.GetFieldNo(), 2);
    EXPECT_EQ(name.GetFullName(), "TESTDB.T.name");

    // After Detach the field keeps its own copy: writes no longer reach the record, which still
    // reads "xyz", and the database name becomes empty.
    name.Detach();
    name.SetString("kept");
    EXPECT_EQ(desc.GetFieldText("T", "NAME"), "xyz");
    EXPECT_EQ(name.GetString(), "kept");
    EXPECT_EQ(name.GetDbName(), "");
}

TEST_F(RdmFldTest, RefusedWriteLeavesTheValue) {
    RdmFld name = Bound("NAME");
    name.SetString("before");
    // "far too long" is 12 characters and does not fit the 10-character NAME, so the write is
    // refused and the earlier value stays.
    EXPECT_EQ(ErrorCode([&] { name.SetString("far too long"); }), 2040);
    EXPECT_EQ(name.GetString(), "before");
    RdmFld ch = Bound("CH");
    // A one-character field also refuses a two-character string.
    EXPECT_EQ(ErrorCode([&] { ch.SetString("XX"); }), 2004);
}

TEST_F(RdmFldTest, NumberGetters) {
    RdmFld ch = Bound("CH");
    ch.SetChar('A');
    EXPECT_EQ(ch.GetLong(), 65);
    EXPECT_EQ(ch.GetDouble(), 65.0);
    ch.SetChar('\xE9');
    EXPECT_EQ(ch.GetLong(), -23);  // sign-extended, as a char of the original platform
    EXPECT_EQ(ch.GetUChar(), 0xE9);
    ch.SetChar('\0');
    EXPECT_EQ(ch.GetLong(), 0);
    EXPECT_EQ(ch.GetString(), "");

    RdmFld lu = Bound("LU");
    // 4294967295 is all 32 bits set, so the unsigned getter returns it and the signed getter reads
    // the same bits as -1.
    lu.SetString("4294967295");
    EXPECT_EQ(lu.GetULong(), 4294967295u);
    EXPECT_EQ(lu.GetLong(), -1);
    RdmFld s = Bound("S");
    // -2 held in 16 bits reads back as 65534 unsigned, that is 65536 - 2.
    s.SetLong(-2);
    EXPECT_EQ(s.GetShort(), -2);
    EXPECT_EQ(s.GetUShort(), 65534);
    RdmFld ff = Bound("FF");
    ff.SetDouble(2.5);
    EXPECT_EQ(ff.GetDouble(), 2.5);
    EXPECT_EQ(ff.GetString(), "2.5");
    RdmFld f = Bound("F");
    f.SetFloat(0.75f);
    EXPECT_EQ(f.GetFloat(), 0.75f);
    RdmFld i = Bound("I");
    // The int32_t assignment stores the text "42", so GetChar returns its first character '4'
    // rather than the byte 42.
    i = int32_t{42};
    EXPECT_EQ(i.GetChar(), '4');
    EXPECT_EQ(i.GetInt(), 42);
    // The int16_t overload of assignment is sign-extended on read: -7 comes back as -7.
    i = int16_t{-7};
    EXPECT_EQ(i.GetLong(), -7);
}

// Integer fields are read and written without their text: every letter,
// signed and unsigned, must give what the text gives.
TEST(RdmFldIntegers, IntegerAccessMatchesTheText) {
    // The values sit on and just past the 16-bit and 32-bit limits, so truncation and sign
    // handling are exercised for each width.
    const std::vector<int32_t> values{0,      1,     -1,    42,     -7,         32767,          32768,
                                      -32768, 65535, 70000, -70000, 2147483647, -2147483647 - 1};
    lurtest::BlobDesc numbers{{
        {"N",
         {{"I", 'i', 4},
          {"IU", 'i', 4, 'n', kUnsignedFlag},
          {"L", 'l', 4},
          {"LU", 'l', 4, 'n', kUnsignedFlag},
          {"S", 's', 2},
          {"SU", 's', 2, 'n', kUnsignedFlag},
          {"D", 'd', 4}},
         {}},
    }};
    DbDesc& numberDesc = numbers.Desc();
    // For each integer letter, the direct read must equal DecimalToLong of the stored text, and a
    // direct write must leave the same stored text that writing the decimal text did.
    for (const char* name : {"I", "IU", "L", "LU", "S", "SU", "D"}) {
        RdmFld field(&numberDesc, "N", name, false);
        FieldDesc fieldDesc;
        field.GetFieldDesc(fieldDesc);
        for (const int32_t value : values) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
            numberDesc.SetFieldText("N", name, std::to_string(value));
            const std::string stored = numberDesc.GetFieldText("N", name);
            EXPECT_EQ(field.GetLong(), DbDesc::DecimalToLong(stored, fieldDesc));
            // GetShort must match the 16-bit truncation of the decimal value, e.g. 70000 gives
            // 4464.
            EXPECT_EQ(field.GetShort(), static_cast<int16_t>(DbDesc::DecimalToLong(stored, fieldDesc)));
            // Resetting to "0" first means the comparison after SetLong can only pass if SetLong
            // itself wrote the value.
            numberDesc.SetFieldText("N", name, "0");
            field.SetLong(value);
            EXPECT_EQ(numberDesc.GetFieldText("N", name), stored);
        }
    }
}

// A detached field keeps the value of its last read or write, also when
// that was an integer one.
TEST_F(RdmFldTest, DetachKeepsTheLastIntegerValue) {
    RdmFld s = Bound("S");
    // 70000 does not fit 16 bits: 70000 - 65536 = 4464 is what the record keeps.
    s.SetLong(70000);
    EXPECT_EQ(desc.GetFieldText("T", "S"), "4464");
    // The copy, detached at once, keeps the text that was written, not the truncated record value.
    RdmFld written = s;
    written.Detach();
    EXPECT_EQ(written.GetString(), "70000");  // the text written, not the 16 bits kept

    desc.SetFieldText("T", "S", "-5");
    // This read is what the field keeps; the later "9" in the record is never read, so Detach
    // keeps -5.
    EXPECT_EQ(s.GetLong(), -5);
    desc.SetFieldText("T", "S", "9");
    s.Detach();
    EXPECT_EQ(s.GetString(), "-5");
    EXPECT_EQ(s.GetLong(), -5);
    // Writing to the detached field leaves the record's "9" untouched.
    s.SetLong(12);
    EXPECT_EQ(desc.GetFieldText("T", "S"), "9");
    EXPECT_EQ(s.GetString(), "12");
}

TEST_F(RdmFldTest, DetachedTextConversions) {
    // Free-standing field with table, name, type letter, length and unsigned flag; length 0 is
    // accepted for 'l' because numeric letters take their width from the type.
    RdmFld l("T", "N", 'l', 0, false);
    // Leading digits are read and the rest ignored; text with no leading digits reads as 0.
    l.SetString("12abc");
    EXPECT_EQ(l.GetLong(), 12);
    l.SetString("abc");
    EXPECT_EQ(l.GetLong(), 0);
    // A null C string is stored as empty text.
    l.SetCStr(nullptr);
    EXPECT_EQ(l.GetString(), "");
    l.SetString("70000");
    EXPECT_EQ(l.GetShort(), 4464);  // kept to 16 bits
}

// Each getter or constructor below must fail with the error code given.
TEST_F(RdmFldTest, TypeRefusals) {
    RdmFld name = Bound("NAME");
    RdmFld group = Bound("G");
    RdmFld key = Bound("K");
    EXPECT_EQ(ErrorCode([&] { name.GetLong(); }), 2006);
    EXPECT_EQ(ErrorCode([&] { name.GetDouble(); }), 2006);
    EXPECT_EQ(ErrorCode([&] { group.GetString(); }), 2006);
    EXPECT_EQ(ErrorCode([&] { key.GetChar(); }), 2006);
    EXPECT_EQ(ErrorCode([&] { key.GetCStr(); }), 2006);
    // A text field needs a positive length, so 0 and -3 are both refused, as is the unknown letter
    // 'x'.
    EXPECT_EQ(ErrorCode([] { RdmFld("T", "N", 'c', 0, false); }), 2006);
    EXPECT_EQ(ErrorCode([] { RdmFld("T", "N", 'c', -3, false); }), 2006);
    EXPECT_EQ(ErrorCode([] { RdmFld("T", "N", 'x', 4, false); }), 2006);
    // An unknown field or an unknown table gives a different code from the type refusals above.
    EXPECT_EQ(ErrorCode([&] { RdmFld(&desc, "T", "NOPE", false); }), 2003);
    EXPECT_EQ(ErrorCode([&] { RdmFld(&desc, "NOPE", "NAME", false); }), 2003);
}

// Numeric letters ignore the given length ('F' with 1 gives 8, 's' with 9 gives 2) while 'c' keeps
// it; the bool becomes the unsigned flag.
TEST_F(RdmFldTest, FreeStandingFieldsHaveTheirTypesWidth) {
    FieldDesc fd;
    RdmFld("T", "N", 'F', 1, false).GetFieldDesc(fd);
    EXPECT_EQ(fd.length, 8);
    RdmFld("T", "N", 's', 9, true).GetFieldDesc(fd);
    EXPECT_EQ(fd.length, 2);
    EXPECT_EQ(fd.flags, FieldDesc::kUnsigned);
    RdmFld("T", "N", 'c', 30, false).GetFieldDesc(fd);
    EXPECT_EQ(fd.length, 30);
    // A free-standing field has no database name, so its full name starts with the dot.
    EXPECT_EQ(RdmFld("T", "N", 'c', 5, false).GetFullName(), ".T.N");
}

TEST_F(RdmFldTest, SetRawTakesTheBinaryFormOfEveryType) {
    // A local record sized like T, filled by TextToValue at each field's offset, gives the binary
    // form SetRaw has to read.
    std::vector<char> record(static_cast<size_t>(desc.GetRecordSize("T")), '\0');
    const auto put = [&](const char* field, const std::string& text) {
        desc.TextToValue(record.data() + desc.FieldOffset("T", field), text, desc.GetFieldNo("T", field));
    };
    struct Case {
        const char* field;
        std::string stored;
        std::string read;
    } cases[] = {{"CH", "Q", "Q"},    {"NAME", "hello", "hello"}, {"I", "-3", "-3"},
                 {"L", "77", "77"},   {"S", "-9", "-9"},          {"D", "5", "5"},
                 {"F", "0.5", "0.5"}, {"FF", "1.25", "1.25"}};
    for (const Case& c : cases) {
        put(c.field, c.stored);
        RdmFld field = Bound(c.field);
        // Detaching first means GetString reads the value SetRaw kept, not the description's
        // record buffer.
        field.Detach();
        field.SetRaw(record.data() + desc.FieldOffset("T", c.field));
        EXPECT_EQ(field.GetString(), c.read) << c.field;
    }
    // Unsigned text, the 'g' field and the key all refuse SetRaw.
    for (const char* refused : {"RAW", "RAWCH", "G", "K"}) {
        RdmFld field = Bound(refused);
        EXPECT_EQ(ErrorCode([&] { field.SetRaw(record.data()); }), 2006) << refused;
    }
}

TEST_F(RdmFldTest, TextWithoutTerminatorEndsAtTheFieldLength) {
    // Ten bytes with no terminating zero: reading must stop at the field length of 10 and not run
    // past the array.
    const char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    RdmFld name("T", "N", 'c', 10, false);
    name.SetRaw(bytes);
    EXPECT_EQ(name.GetString(), "0123456789");
}

struct CompareCase {
    char type;
    int16_t length;
    bool isUnsigned;
    std::string left;
    std::string right;
    // Each case builds two free-standing fields of the same type, length and sign.
    int expected;  // -1 less, 0 equal, 1 greater
};

class RdmFldCompareTest : public ::testing::TestWithParam<CompareCase> {};

// Checks the field-to-field operators and also the field-to-string ones, where the string is read
// with the left field's type.
TEST_P(RdmFldCompareTest, ComparesByTheTypeLetter) {
    const CompareCase& c = GetParam();
    RdmFld left("T", "A", c.type, c.length, c.isUnsigned);
    RdmFld right("T", "B", c.type, c.length, c.isUnsigned);
    left.SetString(c.left);
    right.SetString(c.right);
    EXPECT_EQ(left < right, c.expected < 0);
    EXPECT_EQ(left > right, c.expected > 0);
    EXPECT_EQ(left == right, c.expected == 0);
    EXPECT_EQ(left != right, c.expected != 0);
    EXPECT_EQ(left == c.right, c.expected == 0);
    EXPECT_EQ(left != c.right, c.expected != 0);
    EXPECT_EQ(left < c.right, c.expected < 0);
}

// Text is equal without regard to ASCII case; a one-character field orders 'a' after 'B' by byte
// value; unsigned 'l' and 's' read "-1" as their largest value, so it sorts above 1; signed 'l'
// still expects "3000000000" above -1.
INSTANTIATE_TEST_SUITE_P(
    Letters, RdmFldCompareTest,
    ::testing::Values(CompareCase{'c', 10, false, "abc", "ABC", 0}, CompareCase{'c', 10, false, "abc", "abd", -1},
                      CompareCase{'c', 10, false, "b", "A", 1}, CompareCase{'c', 1, false, "a", "B", 1},
                      CompareCase{'F', 8, false, "1.5", "1.25", 1}, CompareCase{'f', 4, false, "-1", "0.5", -1},
                      CompareCase{'l', 4, false, "-1", "1", -1}, CompareCase{'l', 4, true, "-1", "1", 1},
                      CompareCase{'l', 4, false, "3000000000", "-1", 1},
                      CompareCase{'l', 4, true, "3000000000", "2147483647", 1},
                      CompareCase{'i', 4, true, "4294967295", "1", 1}, CompareCase{'i', 4, false, "7", "7", 0},
                      CompareCase{'s', 2, false, "-1", "1", -1}, CompareCase{'s', 2, true, "-1", "1", 1}));

TEST(RdmFldCompare, LettersWithoutOrderAreRefused) {
    RdmFld a("T", "A", 'd', 4, false);
    RdmFld b("T", "B", 'd', 4, false);
    // 'd' has no order, so < and > are refused, whether the other side is a field or a string.
    EXPECT_EQ(ErrorCode([&] { (void)(a < b); }), 2006);
    EXPECT_EQ(ErrorCode([&] { (void)(a > "1"); }), 2006);
    // Equality is the store's, which compares 'd' by value.
    a.SetString("4294967295");
    EXPECT_TRUE(a == "4294967295");
    EXPECT_TRUE(a != "1");
}

// Equality is the store's in every session: text byte for byte but ASCII
// letters without case (one character too), raw bytes as they are, numbers
// by value. The session only orders.
struct EqualityCase {
    // Type, length and unsigned flag of both free-standing fields in a case.
    char type;
    int16_t length;
    bool isUnsigned;
    const char* left;  // code page 1250
    const char* right;
    // Expected result of ==; != must always give the opposite.
    bool equal;
};

TEST(RdmFldCompare, EqualityIsTheStoresInEverySession) {
    const EqualityCase cases[] = {
        {'c', 10, false, "arpad", "ARPAD", true},
        {'c', 10, false, "\xC1RP\xC1\x44", "\xC1rp\xC1\x64", true},   // ÁRPÁD, ÁrpÁd: ASCII letters without case
        {'c', 10, false, "\xC1rp\xE1\x64", "\xE1rp\xE1\x64", false},  // Árpád, árpád
        {'c', 10, false, "\xE1rp\xE1\x64", "arpad", false},           // árpád, arpad
        {'c', 10, false, "\xF5ze", "\xF6ze", false},                  // őze, öze
        {'c', 1, false, "a", "A", true},
        {'c', 1, false, "\xE1", "\xC1", false},  // á, Á
        {'c', 1, true, "a", "A", false},
        {'c', 4, true, "ab", "AB", false},
        {'c', 4, true, "ab", "ab", true},
        {'d', 4, false, "4294967295", "4294967295", true},
        {'F', 8, false, "1.50", "1.5", true},
        {'l', 4, false, "7", "-7", false},
    };
    // The same table runs under both locales; equality must not change between them.
    for (const char* locale : {"C", "Hungarian_Hungary.1250"}) {
        const lurtest::RuntimeLocaleScope session(locale);
        for (const EqualityCase& c : cases) {
            RdmFld left("T", "A", c.type, c.length, c.isUnsigned);
            RdmFld right("T", "B", c.type, c.length, c.isUnsigned);
            left.SetString(c.left);
            right.SetString(c.right);
            const std::string label = std::string(locale) + ": '" + c.left + "' " + c.type + " '" + c.right + "'";
            EXPECT_EQ(left == right, c.equal) << label;
            EXPECT_EQ(left != right, !c.equal) << label;
            EXPECT_EQ(left == c.right, c.equal) << label;
            EXPECT_EQ(left != c.right, !c.equal) << label;
        }
    }
}

// A text field the description marks exact is equal byte for byte, one
// character too; one without the mark (every description made before it)
// keeps the ASCII rule.
TEST(RdmFldCompare, EqualityFollowsTheRuleTheDescriptionGivesTheField) {
    // EXACT and EXACTCH carry the exact flag, PLAIN and PLAINCH do not; both lengths are covered,
    // 10 and 1.
    lurtest::BlobDesc blob{{
        {"T",
         {{"PLAIN", 'c', 10},
          {"EXACT", 'c', 10, 'd', FieldDesc::kExact},
          {"PLAINCH", 'c', 1},
          {"EXACTCH", 'c', 1, 'n', FieldDesc::kExact}},
         {}},
    }};
    const struct {
        const char* field;
        const char* left;  // code page 1250
        const char* right;
        bool equal;
    } cases[] = {
        {"PLAIN", "Abc", "ABC", true},
        {"EXACT", "Abc", "ABC", false},
        {"EXACT", "Abc", "abc", false},
        {"EXACT", "Abc", "Abc", true},
        {"EXACT", "\xC1rp\xE1\x64", "\xE1rp\xE1\x64", false},  // Árpád, árpád
        {"PLAINCH", "a", "A", true},
        {"EXACTCH", "a", "A", false},
        {"EXACTCH", "a", "a", true},
    };
    for (const auto& c : cases) {
        RdmFld left(&blob.Desc(), "T", c.field, false);
        left.SetString(c.left);
        // The copy carries the same description and flags, then Detach gives it its own value, so
        // the two sides can differ while the left stays bound.
        RdmFld right(left);
        right.Detach();
        right.SetString(c.right);
        const std::string label = std::string(c.field) + ": '" + c.left + "' '" + c.right + "'";
        EXPECT_EQ(left == right, c.equal) << label;
        EXPECT_EQ(left != right, !c.equal) << label;
        EXPECT_EQ(left == c.right, c.equal) << label;
        EXPECT_EQ(left != c.right, !c.equal) << label;
    }
}

TEST(RdmFldCompare, TheSessionOrdersTexts) {
    RdmFld caba("T", "A", 'c', 10, false);
    RdmFld zoltan("T", "B", 'c', 10, false);
    caba.SetString("\xC8\x61\x62\x61");  // Čaba
    zoltan.SetString("Zolt\xE1n");       // Zoltán
    RdmFld small("T", "C", 'c', 10, false);
    RdmFld capital("T", "D", 'c', 10, false);
    small.SetString("\xE1rp\xE1\x64");    // árpád
    capital.SetString("\xC1rp\xE1\x64");  // Árpád
    {
        // Under "C" bytes decide: 0xC8 sorts after 'Z' (0x5A), and 0xC1 sorts before 0xE1.
        const lurtest::RuntimeLocaleScope session("C");  // the code page's bytes
        EXPECT_TRUE(zoltan < caba);
        EXPECT_TRUE(capital < small);
    }
    {
        const lurtest::RuntimeLocaleScope session("Hungarian_Hungary.1250");
        EXPECT_TRUE(caba < zoltan);
        // Neither before the other without regard to case, yet not equal.
        EXPECT_FALSE(capital < small);
        EXPECT_FALSE(capital > small);
        EXPECT_TRUE(capital != small);
    }
}

TEST(RdmFldCompare, CopiesAndSelfComparison) {
    RdmFld a("T", "A", 'c', 10, false);
    a.SetString("same");
    // ASCII letters compare without case, so "same" equals "SAME".
    EXPECT_TRUE(a == "SAME");  // makes the comparison copy
    RdmFld copy(a);
    EXPECT_TRUE(copy == a);
    EXPECT_TRUE(a == a);
    // Copy assignment onto an existing copy must keep the text.
    copy = a;
    EXPECT_EQ(copy.GetString(), "same");
}

TEST(RdmFldWidth, PrecisionAndScaleWithoutSqlInformation) {
    // With no SQL information, precision depends on type and length: 'c' 10 gives one less than
    // its length, while unsigned 'c' 4 and 'c' 1 give their full length, and 'd' gives 0.
    EXPECT_EQ(RdmFld("T", "A", 'F', 8, false).GetPrecision(), 15);
    EXPECT_EQ(RdmFld("T", "A", 'c', 10, false).GetPrecision(), 9);
    EXPECT_EQ(RdmFld("T", "A", 'c', 4, true).GetPrecision(), 4);
    EXPECT_EQ(RdmFld("T", "A", 'c', 1, false).GetPrecision(), 1);
    EXPECT_EQ(RdmFld("T", "A", 'f', 4, false).GetPrecision(), 6);
    EXPECT_EQ(RdmFld("T", "A", 'l', 4, false).GetPrecision(), 12);
    EXPECT_EQ(RdmFld("T", "A", 's', 2, false).GetPrecision(), 7);
    EXPECT_EQ(RdmFld("T", "A", 'd', 4, false).GetPrecision(), 0);
    EXPECT_EQ(RdmFld("T", "A", 'F', 8, false).GetScale(), 0);
    EXPECT_EQ(RdmFld("T", "A", 'c', 10, false).GetSqlLength(), 10);
}

TEST_F(RdmFldTest, HasNoCurrentRecordFollowsTheList) {
    RdmFld name = Bound("NAME");
    // No position has been set in the description's list yet, so there is no current record.
    EXPECT_TRUE(name.HasNoCurrentRecord());
    desc.AddCurrentToList("T");
    desc.GetListAt(0).position = 0;
    // Once the list holds an entry whose position is 0, a current record exists.
    EXPECT_FALSE(name.HasNoCurrentRecord());
    name.Detach();
    // The answer is still false after Detach.
    EXPECT_FALSE(name.HasNoCurrentRecord());
}

}  // namespace
