/*
 * Tests the host file readers on in-memory streams: word splitting, the link list, and scripts
 * checked against a small schema. kSchema gives tablespace 7 a Vehicle table, with a 4-byte VehId
 * and a 31-byte Owner text, and a Note table with a 1-byte Flag. Record images and the store's
 * value errors can therefore be checked byte by byte and word for word. The fault tests seed the
 * output vectors with one element to show that a failing read leaves them as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "HostFiles.h"

namespace {

// Vehicle's record is 35 bytes, 4 for VehId and 31 for Owner; Note's one-byte Flag refuses the
// three-character value in the fault test.
const std::vector<lurdbcli::TablespaceDef> kSchema = lurdbcli::ParseSchema(
    "tablespace Garage 7\n"
    "table Vehicle\n"
    "  field VehId l 4  u\n"
    "  field Owner c 31 n\n"
    "table Note\n"
    "  field Flag  c 1  n\n");

TEST(HostFiles, SplitsWordsWithQuotesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // The cases cover tabs and padding, a trailing comment, a '#' kept inside quotes that open
    // mid-word, doubled quotes, an empty quoted word and a carriage return.
    for (const Case& c :
         {Case{"  a\tb  ", {"a", "b"}}, Case{"a # comment", {"a"}},
          Case{"Owner=\"Kis # Anna\" x", {"Owner=Kis # Anna", "x"}}, Case{"\"say \"\"hi\"\"\"", {"say \"hi\""}},
          Case{"\"\" b", {"", "b"}}, Case{"end\r", {"end"}}}) {
        std::vector<std::string> words;
        EXPECT_TRUE(SplitWords(c.line, words)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
    std::vector<std::string> words;
    // An unclosed quote is the only way SplitWords fails.
    EXPECT_FALSE(SplitWords("a \"open", words));
}

TEST(HostFiles, ReadsTheLinkList) {
    // The comment line and the blank line are skipped, so only two links are read; the quoted
    // password keeps its space.
    std::istringstream in("# links\nfirst LINKA ADMIN SECRET\n\nsecond LINKB ADMIN \"S P\" 0\n");
    std::vector<DbLink> links;
    std::string error;
    ASSERT_TRUE(ReadLinkList(in, links, error)) << error;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].name, "first");
    EXPECT_EQ(links[0].enabled, 1);
    EXPECT_EQ(links[1].service, "LINKB");
    EXPECT_EQ(links[1].password, "S P");
    EXPECT_EQ(links[1].enabled, 0);
}

TEST(HostFiles, LinkListFaultsNameTheLine) {
    // The cases are three words, an enabled value of 2, six words and an unclosed quote; in the
    // second case the good first line must not be kept.
    for (const char* text : {"a b c\n", "ok S U P\nbad S U P 2\n", "a b c d e f\n", "a \"b c d\n"}) {
        std::istringstream in(text);
        // Seeded with one link so the test can see that the reader replaced nothing.
        std::vector<DbLink> links(1);
        std::string error;
        EXPECT_FALSE(ReadLinkList(in, links, error)) << text;
        // rfind at position 0 checks that the message starts with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        EXPECT_EQ(links.size(), 1u);
    }
}

TEST(HostFiles, ReadsTransactionsWithRecordImages) {
    std::istringstream in(
        "begin\n"
        "insert Garage.Vehicle VehId=258 Owner=\"Kis Anna\"\n"
        "delete garage.vehicle VehId=3\n"
        "commit\n"
        "begin\n"
        "abort\n");
    std::vector<ScriptTransaction> script;
    std::string error;
    // The lowercase "garage.vehicle" shows that tablespace and table names match regardless of
    // case.
    ASSERT_TRUE(ReadScript(in, kSchema, script, error)) << error;
    ASSERT_EQ(script.size(), 2u);
    EXPECT_TRUE(script[0].commit);
    EXPECT_FALSE(script[1].commit);
    EXPECT_TRUE(script[1].changes.empty());
    ASSERT_EQ(script[0].changes.size(), 2u);

    const ScriptChange& insert = script[0].changes[0];
    EXPECT_EQ(insert.line, 2);
    EXPECT_EQ(insert.type, TransactionElem::kNew);
    EXPECT_EQ(insert.dbNo, 7);
    // The first table of a tablespace gets record type 10000.
    EXPECT_EQ(insert.recType, 10000);
    // 35 bytes: VehId's 4, then Owner's 31.
    ASSERT_EQ(insert.record.size(), 35u);
    int32_t id = 0;
    // VehId sits at offset 0 in native byte order; 258 needs more than one byte, so a misplaced or
    // truncated value would not read back.
    std::memcpy(&id, insert.record.data(), 4);
    EXPECT_EQ(id, 258);
    // Owner follows at offset 4 and reads as a string because its unused bytes stay zero.
    EXPECT_STREQ(reinterpret_cast<const char*>(insert.record.data() + 4), "Kis Anna");
    EXPECT_EQ(script[0].changes[1].type, TransactionElem::kDelete);
}

// The readers take code page 1250 text as the host converted it on load:
// accented names match and values are not converted again.
TEST(HostFiles, ReadsCodePage1250TextAsItIs) {
    // "Műhely", "Jármű", "Tulajdonos"; the script says "műhely.jármű" and "Őri".
    const std::vector<lurdbcli::TablespaceDef> schema =
        lurdbcli::ParseSchema("tablespace M\xFBhely 8\ntable J\xE1rm\xFB\n  field Tulajdonos c 8 n\n");
    // The field is named in capitals and still matches, and the value's bytes are stored as read,
    // without a second conversion.
    std::istringstream in("begin\ninsert m\xFBhely.j\xE1rm\xFB TULAJDONOS=\xD5ri\ncommit\n");
    std::vector<ScriptTransaction> script;
    std::string error;
    ASSERT_TRUE(ReadScript(in, schema, script, error)) << error;
    ASSERT_EQ(script.at(0).changes.size(), 1u);
    EXPECT_EQ(script[0].changes[0].dbNo, 8);
    EXPECT_STREQ(reinterpret_cast<const char*>(script[0].changes[0].record.data()), "\xD5ri");

    std::istringstream linkIn("\xE1g LINKA ADMIN JELSZ\xD3\n");
    std::vector<DbLink> links;
    ASSERT_TRUE(ReadLinkList(linkIn, links, error)) << error;
    EXPECT_EQ(links.at(0).name, "\xE1g");
    EXPECT_EQ(links[0].password, "JELSZ\xD3");
}

TEST(HostFiles, ScriptFaultsNameTheLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string longValue(100, '9');  // quoted short, with its length
    const std::string owner(31, 'O');       // Owner is "c 31": 30 characters and the zero
    for (const Case& c : {
             // Each case must fail with exactly this text, so the order of checks in ReadScript
             // decides which message a faulty line gets.
             Case{"insert Garage.Vehicle VehId=1\n", "line 1: insert outside a transaction"},
             Case{"begin\nbegin\n", "line 2: begin inside a transaction"},
             Case{"commit\n", "line 1: commit without begin"},
             Case{"begin\nupdate Garage.Vehicle\ncommit\n", "line 2: unknown command \"update\""},
             Case{"begin\ninsert Garage.Lorry VehId=1\ncommit\n", "line 2: no table \"Garage.Lorry\" in the schema"},
             Case{"begin\ninsert Garage.Vehicle Colour=red\ncommit\n", "line 2: table Vehicle has no field \"Colour\""},
             // The store's words for a value a field cannot hold, as lurdbadm gives them.
             Case{"begin\ninsert Garage.Vehicle VehId=x1\ncommit\n",
                  "line 2: field VehId: bad value \"x1\", not a whole number from -2147483648 to 2147483647"},
             Case{"begin\ninsert Garage.Vehicle VehId\ncommit\n", "line 2: expected <field>=<value>, found \"VehId\""},
             Case{"begin\ninsert Garage.Note Flag=abc\ncommit\n",
                  "line 2: field Flag: bad value \"abc\" (the value has 3 characters)"},
             // A text too long for its field: the field's width and the value's length.
             Case{"begin\ninsert Garage.Vehicle Owner=" + owner + "\ncommit\n",
                  "line 2: field Owner: bad value \"" + owner +
                      "\", longer than the field's 30 characters (the value has 31 characters)"},
             Case{"begin\ninsert Garage.Vehicle Owner=" + longValue + "\ncommit\n",
                  "line 2: field Owner: bad value \"" + longValue.substr(0, 60) +
                      "\"... (100 characters), longer than the field's 30 characters"},
             Case{"begin\ninsert Garage.Vehicle VehId=" + longValue + "\ncommit\n",
                  "line 2: field VehId: bad value \"" + longValue.substr(0, 60) +
                      "\"... (100 characters), not a whole number from -2147483648 to 2147483647"},
             Case{"begin\n", "the end of the file: the last transaction has no commit or abort"},
         }) {
        std::istringstream in(c.text);
        // Seeded with one transaction to show that a failing read leaves the caller's script as it
        // was.
        std::vector<ScriptTransaction> script(1);
        std::string error;
        EXPECT_FALSE(ReadScript(in, kSchema, script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(script.size(), 1u);
    }
}

}  // namespace
