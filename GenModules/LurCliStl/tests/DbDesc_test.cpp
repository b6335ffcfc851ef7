// DbDesc: the object, its copies, record buffers, field values as text and
// table options.
#include "DbDesc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DbDescError.h"
#include "DbErrorCode.h"
#include "DescBlob.h"
#include "ServiceFixture.h"

using lurtest::BlobDesc;
using lurtest::FieldSpec;
using lurtest::TableSpec;

namespace {

// Passed as the fifth spec element. On the 'c' fields it makes C1R read back a zero byte and lets
// CR4 report 4 usable characters. On the number fields it changes how out-of-range text is stored.
constexpr int16_t kRaw = FieldDesc::kUnsigned;

// One table with a field of every letter, then a second table.
std::vector<TableSpec> TypesSchema() {
    // Types is 1+1+10+4+4*5+2*2+4+8 bytes, because the group G adds no length. Other is 4+10 = 14
    // bytes, and KEY is a key, not a field.
    return {
        {"Types",
         {{"C1", 'c', 1},
          {"C1R", 'c', 1, 'n', kRaw},
          {"C10", 'c', 10},
          {"CR4", 'c', 4, 'n', kRaw},
          {"D", 'd', 4},
          {"I", 'i', 4},
          {"IU", 'i', 4, 'n', kRaw},
          {"L", 'l', 4},
          {"LU", 'l', 4, 'n', kRaw},
          {"S", 's', 2},
          {"SU", 's', 2, 'n', kRaw},
          {"F", 'f', 4},
          {"FF", 'F', 8},
          {"G", 'g'}},
         {}},
        {"Other", {{"ID", 'l', 4, 'u'}, {"NAME", 'c', 10}}, {{"KEY", 'u', {"ID", "NAME"}}}},
    };
}

// blob is declared first, so it is built before desc binds to the description it holds.
class DbDescTest : public ::testing::Test {
protected:
    BlobDesc blob{TypesSchema()};
    DbDesc& desc = blob.Desc();
};

using lurtest::ErrorCode;

// ---- text <-> value, one table per type letter -----------------------------

struct TextCase {
    const char* field;
    std::string written;
    std::string read;       // what the field reads back
    // The codes come from DbDescError::GetCode, and the test compares them as plain numbers.
    int error = 0;          // the DbDescError of the write, 0 when none
    // The error's arguments always start with "TYPES" and the field name; said is compared only
    // when it is not empty.
    std::string said = "";  // what its arguments say after the table and field
};

class FieldTextTest : public DbDescTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FieldTextTest, WritesAndReadsBack) {
    const TextCase& c = GetParam();
    if (c.error) {
        // Clearing the field first gives a known value, so the test can check that a refused write
        // leaves the buffer unchanged.
        desc.SetFieldText("Types", c.field, "");
        const std::string before = desc.GetFieldText("Types", c.field);
        try {
            desc.SetFieldText("Types", c.field, c.written);
            FAIL() << "no error for " << c.written;
        } catch (const DbDescError& e) {
            EXPECT_EQ(e.GetCode(), c.error);
            StrVector args = StrVector("TYPES") << c.field;
            if (!c.said.empty()) args << c.said;
            EXPECT_EQ(e.GetArgs(), args);
        }
        EXPECT_EQ(desc.GetFieldText("Types", c.field), before) << "buffer changed";
    } else {
        desc.SetFieldText("Types", c.field, c.written);
        EXPECT_EQ(desc.GetFieldText("Types", c.field), c.read) << c.written;
    }
}

// A one-byte field takes a single character, two hex digits, or hex with a 0x or 0X prefix: "4A",
// "0x4a" and "0X4A" all store the byte read back as "J". "00" reads back as empty on C1, while the
// raw C1R returns the zero byte itself.
INSTANTIATE_TEST_SUITE_P(OneByteText, FieldTextTest,
                         ::testing::Values(TextCase{"C1", "", ""}, TextCase{"C1", "J", "J"}, TextCase{"C1", "4A", "J"},
                                           TextCase{"C1", "0x4a", "J"}, TextCase{"C1", "0X4A", "J"},
                                           TextCase{"C1", "00", ""}, TextCase{"C1", "XX", "", 2004},
                                           TextCase{"C1", "0xXX", "", 2004}, TextCase{"C1", "4G", "", 2004},
                                           TextCase{"C1", "0Y4A", "", 2004}, TextCase{"C1", "ABC", "", 2004},
                                           TextCase{"C1R", "", std::string(1, '\0')},
                                           TextCase{"C1R", "0x00", std::string(1, '\0')}, TextCase{"C1R", "z", "z"}));

// C10 is 10 bytes long but holds 9 characters. The error's third argument gives the written length
// and the limit.
INSTANTIATE_TEST_SUITE_P(
    Text, FieldTextTest,
    ::testing::Values(TextCase{"C10", "", ""}, TextCase{"C10", "123456789", "123456789"},
                      TextCase{"C10", "1234567890", "", 2040, "10 characters, longer than the field's 9 characters"},
                      TextCase{"CR4", "abc", "abc"},
                      TextCase{"CR4", "abcd", "", 2040, "4 characters, longer than the field's 3 characters"}));

// Signed numbers ('i', 's', 'l' without kUnsigned) saturate at the 32-bit
// signed limits like atol; 'd' and unsigned 'l' read like strtoul, so their
// whole 32-bit range round-trips.
INSTANTIATE_TEST_SUITE_P(
    Integers, FieldTextTest,
    ::testing::Values(TextCase{"D", "4294967295", "4294967295"}, TextCase{"D", "-1", "4294967295"},
                      TextCase{"D", "123", "123"}, TextCase{"D", "99999999999", "4294967295"},
                      TextCase{"D", "-3000000000", "1294967296"}, TextCase{"I", "4294967295", "2147483647"},
                      TextCase{"I", "3000000000", "2147483647"}, TextCase{"I", "-3000000000", "-2147483648"},
                      TextCase{"I", "-2147483648", "-2147483648"}, TextCase{"I", " 12abc", "12"},
                      TextCase{"I", "abc", "0"}, TextCase{"I", "99999999999", "2147483647"}, TextCase{"IU", "-1", "-1"},
                      TextCase{"IU", "3000000000", "2147483647"}, TextCase{"L", "-5", "-5"},
                      TextCase{"L", "2147483648", "2147483647"}, TextCase{"L", "3000000000", "2147483647"},
                      TextCase{"L", "99999999999", "2147483647"}, TextCase{"L", "-3000000000", "-2147483648"},
                      TextCase{"LU", "-1", "4294967295"}, TextCase{"LU", "4294967295", "4294967295"},
                      TextCase{"LU", "3000000000", "3000000000"}, TextCase{"LU", "99999999999", "4294967295"},
                      TextCase{"S", "65535", "-1"}, TextCase{"S", "-2", "-2"}, TextCase{"S", "70000", "4464"},
                      TextCase{"S", "3000000000", "-1"}, TextCase{"SU", "-1", "65535"},
                      TextCase{"SU", "40000", "40000"}));

// A 4-byte float reads back as all of its integer digits, and empty text stores 0.
INSTANTIATE_TEST_SUITE_P(Floats, FieldTextTest,
                         // The 4-byte maximum as printed with nine digits is the largest float, not infinity.
                         ::testing::Values(TextCase{"F", "1.5", "1.5"}, TextCase{"F", "-0.25", "-0.25"},
                                           TextCase{"F", "3.40282347e+38", "340282346638529000000000000000000000000"},
                                           TextCase{"FF", "3.25", "3.25"}, TextCase{"FF", "123456.789", "123456.789"},
                                           TextCase{"FF", "", "0"}));

TEST_F(DbDescTest, GroupsHaveNoText) {
    const int32_t group = desc.GetFieldNo("Types", "G");
    // A group has no value of its own: the write returns false and the read gives empty text.
    EXPECT_FALSE(desc.SetFieldText(group, "1"));
    EXPECT_EQ(desc.GetFieldText(group), "");
}

TEST_F(DbDescTest, TextFieldIsNotReadPastItsLength) {
    std::vector<char> record;
    ASSERT_TRUE(desc.CopyRecord(record, "Types"));
    const int32_t offset = desc.FieldOffset("Types", "CR4");
    // "QQ" spills into the field after CR4, so a read that went past CR4's 4 bytes would return
    // more than "wxyz".
    std::memcpy(record.data() + offset, "wxyzQQ", 6);  // 4 bytes of the field, no zero
    ASSERT_TRUE(desc.SetRecord(record.data(), "Types"));
    EXPECT_EQ(desc.GetFieldText("Types", "CR4"), "wxyz");
}

TEST_F(DbDescTest, FieldNumbersOutsideTheirTableAreRefused) {
    const int32_t last = desc.GetFieldNo("Types", "G");  // the table's last field
    // Each number is tried on all six field-number accessors, and each must raise 2003.
    for (int32_t fieldNo : {last + 1 /* reaches the next table */, -1, 1003, 2000}) {
        EXPECT_EQ(ErrorCode([&] { desc.GetFieldText(fieldNo); }), 2003) << fieldNo;
        EXPECT_EQ(ErrorCode([&] { desc.SetFieldText(fieldNo, "1"); }), 2003) << fieldNo;
        char bytes[16] = {};
        std::vector<char> record(static_cast<size_t>(desc.GetRecordSize("Types")));
        EXPECT_EQ(ErrorCode([&] { desc.GetFieldBytes(record.data(), bytes, fieldNo); }), 2003) << fieldNo;
        EXPECT_EQ(ErrorCode([&] { desc.SetFieldBytes(record.data(), bytes, fieldNo); }), 2003) << fieldNo;
        std::string text;
        EXPECT_EQ(ErrorCode([&] { desc.ValueToText(bytes, text, fieldNo); }), 2003) << fieldNo;
        EXPECT_EQ(ErrorCode([&] { desc.TextToValue(bytes, "1", fieldNo); }), 2003) << fieldNo;
    }
    EXPECT_EQ(ErrorCode([&] { desc.GetFieldText("Types", "NAME"); }), 2003);
    // Through this overload an unknown table raises 2003, not the 2002 seen from the list
    // searches.
    EXPECT_EQ(ErrorCode([&] { desc.SetFieldText("Nope", "NAME", "x"); }), 2003);
}

TEST_F(DbDescTest, FieldBytesCopyBetweenRecordAndCaller) {
    std::vector<char> record(static_cast<size_t>(desc.GetRecordSize("Other")), '\0');
    const int32_t id = 123456;
    // SetFieldBytes writes only into the caller's record, which SetRecord then copies into the
    // buffer.
    desc.SetFieldBytes(record.data(), &id, "Other", "ID");
    ASSERT_TRUE(desc.SetRecord(record.data(), "Other"));
    EXPECT_EQ(desc.GetFieldText("Other", "ID"), "123456");
    int32_t back = 0;
    desc.GetFieldBytes(record.data(), &back, desc.GetFieldNo("Other", "ID"));
    EXPECT_EQ(back, id);
    // KEY names a key, not a field, so it is refused like an unknown field.
    EXPECT_EQ(ErrorCode([&] { desc.GetFieldBytes(record.data(), &back, "Other", "KEY"); }), 2003);
}

TEST(DbDescBytes, OneByteTexts) {
    // The text is always 0x followed by two upper-case hex digits, including for 0x00.
    EXPECT_EQ(DbDesc::ByteToText(0x4A), "0x4A");
    EXPECT_EQ(DbDesc::ByteToText(0x00), "0x00");
    EXPECT_EQ(DbDesc::ByteToText(0xFF), "0xFF");
    EXPECT_EQ(DbDesc::CharFromText(DbDesc::ByteToText(0xE9)), static_cast<char>(0xE9));
    try {
        DbDesc::CharFromText("0Y4A");
        FAIL();
    } catch (const DbDescError& e) {
        EXPECT_EQ(e.GetCode(), 2004);
        // The refused text is the error's first argument.
        EXPECT_EQ(e.GetArgs()[0], "0Y4A");
    }
}

// ---- the object ----------------------------------------------------------------

TEST(DbDescObject, FreshDescriptionIsEmpty) {
    DbDesc desc;
    EXPECT_EQ(desc.GetRecType("ANY"), -1);
    // 10014 and -1 are the handle and database number of a description that has not been loaded.
    EXPECT_EQ(desc.GetHandle(), 10014);
    EXPECT_EQ(desc.GetDbNo(), -1);
    EXPECT_STREQ(desc.GetDbName(), "");
    EXPECT_FALSE(desc.ClearRecord("ANY"));
    // The empty structure is shared by every new object: never loaded into.
    const std::string blob = lurtest::BuildDescBlob(TypesSchema());
    EXPECT_EQ(ErrorCode([&] { desc.LoadBlob(blob.data(), static_cast<int32_t>(blob.size()), "X", 1, nullptr); }),
              10011);
}

TEST_F(DbDescTest, LoadedDescriptionNamesAndNumbers) {
    // The name is stored in upper case.
    EXPECT_STREQ(desc.GetDbName(), "TESTDB");
    EXPECT_EQ(desc.GetDbNo(), 7);
    // Lookups ignore case. Other, the second table, gets 10001, and its second field gets 1001.
    EXPECT_EQ(desc.GetRecType("other"), 10001);
    EXPECT_EQ(desc.GetFieldNo("Other", "name"), 1001);
    EXPECT_EQ(desc.GetRecordSize("Types"), 1 + 1 + 10 + 4 + 4 * 5 + 2 * 2 + 4 + 8);
    EXPECT_EQ(desc.FieldOffset("Other", "NAME"), 4);
    // With true, a text field's length leaves out one byte for a terminator (9 of C10's 10), a raw
    // field keeps all 4, and a one-byte field stays 1.
    EXPECT_EQ(desc.GetFieldLength("Types", "C10", true), 9);
    EXPECT_EQ(desc.GetFieldLength("Types", "C10", false), 10);
    EXPECT_EQ(desc.GetFieldLength("Types", "CR4", true), 4);
    EXPECT_EQ(desc.GetFieldLength("Types", "C1", true), 1);
}

TEST_F(DbDescTest, CopyOwnsBuffersAndSharesStructure) {
    desc.SetHandle(3);
    desc.SetFieldText("Other", "NAME", "source");
    desc.AddTableOption("Other", 0);
    DbDesc copy(desc);
    // The copy points at the same structure object but gets its own record buffers and lists.
    EXPECT_EQ(&copy.GetStruct(), &desc.GetStruct());
    EXPECT_EQ(copy.GetHandle(), 3);
    EXPECT_STREQ(copy.GetDbName(), "TESTDB");
    // Other starts with option 5, so adding 0 gives {0, 5}.
    EXPECT_EQ(copy.GetTableOptions("Other"), (TableOptions{0, 5}));
    EXPECT_EQ(copy.GetFieldText("Other", "NAME"), "source");

    copy.SetFieldText("Other", "NAME", "copy");
    copy.AddCurrentToList("Other");
    // Writing to the copy's buffer and list changes neither of the source's.
    EXPECT_EQ(desc.GetFieldText("Other", "NAME"), "source");
    EXPECT_EQ(desc.GetListCount("Other"), 0);
    EXPECT_EQ(copy.GetListCount("Other"), 1);
}

TEST_F(DbDescTest, AssignmentKeepsTheTargetsListSelection) {
    DbDesc target(desc);
    target.SetPrivateList("Other", true);
    desc.AddCurrentToList("Other");
    // Assignment copies the lists but keeps the target's choice of the private list for Other.
    target = desc;
    EXPECT_TRUE(target.UsesPrivateList(1));
    EXPECT_EQ(target.GetListCount("Other"), 0);  // its private list
    target.SetPrivateList("Other", false);
    EXPECT_EQ(target.GetListCount("Other"), 1);  // the copied main list

    desc.SetPrivateList("Other", true);
    const DbDesc fresh(desc);
    // Copy construction does not take over the source's private list selection.
    EXPECT_FALSE(fresh.UsesPrivateList(1));
}

TEST_F(DbDescTest, BufferOperations) {
    // Both calls fail on the unknown table before any record is read.
    EXPECT_FALSE(desc.SetRecord("", "Nope"));
    std::vector<char> record;
    EXPECT_FALSE(desc.CopyRecord(record, "Nope"));
    desc.SetFieldText("Other", "ID", "42");
    ASSERT_TRUE(desc.CopyRecord(record, "Other"));
    // CopyRecord sizes the vector to Other's record size, 4 + 10 bytes.
    EXPECT_EQ(record.size(), 14u);
    EXPECT_TRUE(desc.ClearRecord("Other"));
    EXPECT_EQ(desc.GetFieldText("Other", "ID"), "0");
    EXPECT_TRUE(desc.SetRecord(record.data(), "other"));
    EXPECT_EQ(desc.GetFieldText("Other", "ID"), "42");

    std::vector<std::string> texts{"stale"};
    // The earlier contents of texts are replaced, and the results follow the order of the names
    // asked for.
    desc.GetFieldTexts("Other", {"NAME", "ID"}, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "42"}));
}

TEST_F(DbDescTest, TableOptions) {
    EXPECT_EQ(desc.GetTableOptions("Types"), DbDesc::DefaultTableOptions());
    EXPECT_EQ(desc.GetTableOptions("other"), TableOptions{5});
    desc.AddTableOption("Types", 0);
    // Types ends up as {0}, so after these two calls only the added 0 is left.
    desc.RemoveTableOption("Types", 5);
    EXPECT_EQ(desc.GetTableOptions("TYPES"), TableOptions{0});
    desc.AddTableOptions("Types", {6, 7});
    desc.RemoveTableOptions("Types", {0, 7});
    EXPECT_EQ(desc.GetTableOptions("Types"), TableOptions{6});
    // Other goes from {5} to {2, 5}.
    desc.AddOptionToAll(2);
    EXPECT_EQ(desc.GetTableOptions("Other"), (TableOptions{2, 5}));
    desc.SetOptionsForAll({1});
    desc.AddOptionsToAll({3, 4});
    desc.RemoveOptionsFromAll({3});
    desc.RemoveOptionFromAll(1);
    // Traced: {1}, then {1, 3, 4}, then {1, 4}, then {4}.
    EXPECT_EQ(desc.GetTableOptions("Types"), TableOptions{4});
    desc.SetTableOptions("Other", {9});
    EXPECT_EQ(desc.GetTableOptions("Other"), TableOptions{9});
    try {
        desc.AddTableOption("Nope", 1);
        FAIL();
    } catch (const LuMapExcept& e) {
        // An unknown table here raises LuMapExcept with code 8, not a DbDescError.
        EXPECT_EQ(e.GetCode(), 8);
    }
}

TEST_F(DbDescTest, ReloadKeepsTableStatesAndRebuildsBuffers) {
    desc.AddTableOption("Other", 0);
    desc.SetFieldText("Other", "ID", "7");
    const std::string blob = lurtest::BuildDescBlob(TypesSchema());
    // Reloading the same blob under a lower-case name keeps each table's options but rebuilds the
    // buffers, so ID reads back as 0.
    desc.LoadBlob(blob.data(), static_cast<int32_t>(blob.size()), "testdb", 7, nullptr);
    EXPECT_EQ(desc.GetTableOptions("Other"), (TableOptions{0, 5}));
    EXPECT_EQ(desc.GetFieldText("Other", "ID"), "0");
}

TEST_F(DbDescTest, BadBlobLeavesTheDescriptionAsItWas) {
    desc.SetFieldText("Other", "ID", "7");
    const char shortBlob[4] = {};
    // A 4-byte blob is refused with 10011, before the name, the number or any buffer is replaced.
    EXPECT_EQ(ErrorCode([&] { desc.LoadBlob(shortBlob, 4, "X", 1, nullptr); }), 10011);
    EXPECT_EQ(desc.GetFieldText("Other", "ID"), "7");
    EXPECT_STREQ(desc.GetDbName(), "TESTDB");
}

// ---- a description from the client library's stand-in ------------------------------

TEST(DbDescService, LoadsTheDescriptionOfAService) {
    lurtest::ServiceFixture service(
        "tablespace Car 7 1.0.0.3\n"
        "table Gepjarmu\n"
        "  field GJ_ID l 4 u\n"
        "  field GJ_RENDSZ c 11 d\n"
        "  field GJ_TELJ s 2 n unsigned\n"
        "  key GJ_KEY u GJ_RENDSZ GJ_ID\n");
    DbDesc desc;
    service.LoadDesc(desc, "Car", 7);
    // The tablespace name comes back in upper case, and its number and the service's handle are
    // copied into the description.
    EXPECT_STREQ(desc.GetDbName(), "CAR");
    EXPECT_EQ(desc.GetDbNo(), 7);
    EXPECT_EQ(desc.GetHandle(), service.Handle());
    // The first table gets record type 10000.
    EXPECT_EQ(desc.GetRecType("gepjarmu"), 10000);
    EXPECT_EQ(desc.GetRecordSize("Gepjarmu"), 4 + 11 + 2);
    // The unsigned marker makes the 2-byte field keep 65535 instead of reading it back as -1.
    desc.SetFieldText("Gepjarmu", "GJ_TELJ", "65535");
    EXPECT_EQ(desc.GetFieldText("Gepjarmu", "GJ_TELJ"), "65535");
    // The 11-character text is one more than a c 11 field holds.
    EXPECT_EQ(ErrorCode([&] { desc.SetFieldText("Gepjarmu", "GJ_RENDSZ", "ABC-1234567"); }), 2040);
}

}  // namespace
