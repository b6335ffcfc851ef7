/*
 * Tests the locale-dependent character functions of the runtime layer: choosing a locale by name,
 * character classes, case mapping, case-insensitive comparison and collation. Tests may switch the
 * locale with SetLocale, and the fixture's TearDown puts back the C locale and a user default LCID
 * of 0, so no test inherits another's state. The collation tests check fixed tables of pairs, a
 * sort of the shared dictionary list against its expected order, and, over every pair and triple
 * of a word set, that both collations give the strict weak order std::sort relies on.
 */
#include "Crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CodePage.h"
#include "HungarianWords.h"
#include "Locale.h"

namespace {

using namespace win::crt;

class CrtTest : public ::testing::Test {
protected:
    // Runs after every test, failed or not, so a locale or user default chosen in one test never
    // reaches the next; StartsInTheCLocale depends on this.
    void TearDown() override {
        SetLocale("C");
        win::SetUserDefaultLCID(0);
    }
};

TEST_F(CrtTest, StartsInTheCLocale) { EXPECT_STREQ("C", LocaleName()); }

TEST_F(CrtTest, LocaleNamesInEverySpellingSelectTheSameLocale) {
    // Each spelling is tried from the C locale, so a pass cannot come from the previous iteration
    // having already selected the locale.
    for (const char* name : {"Hungarian_Hungary.1250", "hu_HU", "hu_HU.UTF-8", "hungarian", "HUN", "hu"}) {
        SetLocale("C");
        ASSERT_NE(nullptr, SetLocale(name)) << name;
        EXPECT_STREQ("Hungarian_Hungary.1250", LocaleName()) << name;
    }
    EXPECT_STREQ("English_United Kingdom.1252", SetLocale("en_GB"));
    // A name that matches no locale answers null and leaves the current locale as it was, which
    // the next check confirms.
    EXPECT_EQ(nullptr, SetLocale("xx_YY"));
    EXPECT_STREQ("English_United Kingdom.1252", LocaleName());  // unchanged
    EXPECT_STREQ("C", SetLocale("C"));
}

// The empty name takes the locale from the user default LCID; TearDown sets it back to 0
// afterwards.
TEST_F(CrtTest, EmptyNameSelectsTheUserDefault) {
    win::SetUserDefaultLCID(win::LCID_GERMAN);
    EXPECT_STREQ("German_Germany.1252", SetLocale(""));
}

// With no SetLocale the C locale holds: bytes from 0x80 up get no class and no case mapping, so
// only ASCII letters fold in StrICmp, and -1 gets no class either.
TEST_F(CrtTest, CLocaleKnowsOnlyAscii) {
    EXPECT_EQ('A', ToUpper('a'));
    EXPECT_EQ(0xE1, ToUpper(0xE1));
    EXPECT_EQ(0, CharClass(0xE1));
    EXPECT_EQ(kSpace | kBlank, CharClass(' '));
    EXPECT_EQ(kSpace | kBlank | kControl, CharClass('\t'));
    EXPECT_EQ(kDigit | kHex, CharClass('7'));
    EXPECT_EQ(kUpper | kHex | kAlpha, CharClass('F'));
    EXPECT_EQ(kPunct, CharClass('_'));
    EXPECT_EQ(0, CharClass(-1));
    EXPECT_NE(0, StrICmp("\xE1rv\xEDz", "\xC1RV\xCDZ"));
    EXPECT_EQ(0, StrICmp("Alma", "aLMA"));
}

TEST_F(CrtTest, HungarianLettersHaveTheirCasePairs) {
    SetLocale("hu_HU");
    // upper, lower: Á É Í Ó Ö Ő Ú Ü Ű Š Ž Ł Ą Ż Ľ Ţ
    const unsigned char pairs[][2] = {
        {0xC1, 0xE1}, {0xC9, 0xE9}, {0xCD, 0xED}, {0xD3, 0xF3}, {0xD6, 0xF6}, {0xD5, 0xF5}, {0xDA, 0xFA}, {0xDC, 0xFC},
        {0xDB, 0xFB}, {0x8A, 0x9A}, {0x8E, 0x9E}, {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAF, 0xBF}, {0xBC, 0xBE}, {0xDE, 0xFE}};
    // Each pair is checked in both directions, so the upper and lower tables must agree on the
    // same two bytes.
    for (const auto& p : pairs) {
        EXPECT_EQ(p[0], ToUpper(p[1])) << int(p[1]);
        EXPECT_EQ(p[1], ToLower(p[0])) << int(p[0]);
        EXPECT_TRUE(IsType(p[0], kUpper));
        EXPECT_TRUE(IsType(p[1], kLower));
        EXPECT_TRUE(IsType(p[1], kAlpha));
    }
    EXPECT_EQ(0xC1, ToUpper(static_cast<char>(0xE1)));  // a signed char is taken as its byte
    EXPECT_EQ(0xDF, ToUpper(0xDF));                     // ß has no upper case
    EXPECT_EQ(kPunct, CharClass(0xD7));                 // ×
    EXPECT_EQ(kSpace | kBlank, CharClass(0xA0));        // no-break space
    // StrUpr and StrLwr change the buffer in place and answer it, so the text must be a writable
    // array, and the second call turns the upper-cased text back.
    char text[] = "\xE1rv\xEDzt\xFBr\xF5";
    EXPECT_STREQ("\xC1RV\xCDZT\xDBR\xD5", StrUpr(text));
    EXPECT_STREQ("\xE1rv\xEDzt\xFBr\xF5", StrLwr(text));
    EXPECT_EQ(0, StrICmp("\xE1rv\xEDz", "\xC1RV\xCDZ"));
    // With a count of 5 only the first five bytes are compared, and they match up to case; at 6
    // the last letters differ even without case.
    EXPECT_EQ(0, StrNICmp("\xE1rv\xEDzA", "\xC1RV\xCDZb", 5));
    EXPECT_NE(0, StrNICmp("\xE1rv\xEDzA", "\xC1RV\xCDZb", 6));
}

// Over all 256 byte values: every upper-case letter lowers to a lower-case letter that raises back
// to it, and every non-letter is left alone by both mappings.
TEST_F(CrtTest, CaseTablesAreConsistentForEveryByte) {
    SetLocale("hu_HU");
    for (int c = 0; c < 256; ++c) {
        if (IsType(c, kUpper)) {
            EXPECT_TRUE(IsType(ToLower(c), kLower)) << c;
            EXPECT_EQ(c, ToUpper(ToLower(c))) << c;
        }
        if (!IsType(c, kAlpha)) {
            EXPECT_EQ(c, ToUpper(c)) << c;
            EXPECT_EQ(c, ToLower(c)) << c;
        }
    }
}

// Collation answers are compared by sign only, since any negative or positive number is a valid
// answer.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST_F(CrtTest, HungarianCollationOrdersAccentedLetters) {
    SetLocale("Hungarian_Hungary.1250");
    struct Case {
        const char* a;
        const char* b;
        int coll;   // sign of StrColl
        int icoll;  // sign of StrIColl
    };
    const Case cases[] = {
        {"alma", "\xE1lom", -1, -1},  // á shares a's place: l-m before l-o
        {"a", "\xE1", -1, -1},        // the plain letter first
        {"\xE1", "b", -1, -1},
        {"oz",
         "\xF6"
         "a",
         -1, -1},               // ö is a letter after o
        {"\xF5", "p", -1, -1},  // ő before p
        {"uz",
         "\xFC"
         "a",
         -1, -1},
        {"alma", "Alma", -1, 0},  // lower case first; equal without case
        {"\xC1LMA", "\xE1lma", 1, 0},
        {"1", "a", -1, -1},  // digits before letters
        {"ab", "abc", -1, -1},
        {"\x8A"
         "a",
         "sz", -1, -1},  // Š with s
        {"", "", 0, 0},
    };
    // StrColl is checked in both argument orders, so swapping the texts must flip the sign;
    // StrIColl is checked one way, with 0 where the texts differ only in case.
    for (const Case& c : cases) {
        EXPECT_EQ(c.coll, Sign(StrColl(c.a, c.b))) << c.a << " / " << c.b;
        EXPECT_EQ(-c.coll, Sign(StrColl(c.b, c.a))) << c.b << " / " << c.a;
        EXPECT_EQ(c.icoll, Sign(StrIColl(c.a, c.b))) << c.a << " / " << c.b;
    }
}

TEST_F(CrtTest, OtherLocalesKeepUmlautsWithTheirBaseLetter) {
    // Here the umlaut collates with its base letter, so "oz" follows the umlaut word, unlike the
    // Hungarian table above.
    SetLocale("German_Germany");
    EXPECT_GT(StrColl("oz",
                      "\xF6"
                      "a"),
              0);
    EXPECT_LT(StrColl("o", "\xF6"), 0);
}

TEST_F(CrtTest, CLocaleCollatesByByte) {
    // In the C locale StrColl compares bytes: 'Z' (0x5A) precedes 'a' (0x61) and a byte above 0x7F
    // follows 'b', while StrIColl still folds ASCII case.
    EXPECT_LT(StrColl("Z", "a"), 0);
    EXPECT_GT(StrColl("\xE1", "b"), 0);
    EXPECT_EQ(0, StrIColl("ABC", "abc"));
}

TEST_F(CrtTest, SortingHungarianWords) {
    SetLocale("hu_HU");
    std::vector<std::string> words = {"\xFCveg", "zab", "\xF6r\xF6m", "orr",    "\xC1gnes",
                                      "agy",     "Ede", "\xE9let",    "\xF3ra", "utca"};
    // std::sort needs only the sign of StrColl; the expected list spells out the whole order.
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b) { return StrColl(a.c_str(), b.c_str()) < 0; });
    // Á shares a's place, so Ágnes (g-n) precedes agy (g-y); likewise óra, orr.
    const std::vector<std::string> expected = {"\xC1gnes", "agy",        "Ede",  "\xE9let", "\xF3ra",
                                               "orr",      "\xF6r\xF6m", "utca", "\xFCveg", "zab"};
    EXPECT_EQ(expected, words);
}

// Converts the UTF-8 word lists to the single-byte code page the collation functions read.
std::vector<std::string> InCodePage(const std::vector<std::string>& utf8) {
    std::vector<std::string> texts;
    for (const std::string& text : utf8) texts.push_back(win::Utf8ToCp1250(text));
    return texts;
}

// Scrambles the list before sorting so an input already in order cannot pass by chance: reversed,
// then rotated left by a third of its size, e.g. for 9 words the first 3 move to the end;
// stable_sort then keeps words that compare equal in that scrambled order.
std::vector<std::string> SortedBy(std::vector<std::string> words, int (*collate)(const char*, const char*)) {
    std::reverse(words.begin(), words.end());
    std::rotate(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(words.size() / 3), words.end());
    std::stable_sort(words.begin(), words.end(), [collate](const std::string& a, const std::string& b) {
        return collate(a.c_str(), b.c_str()) < 0;
    });
    return words;
}

TEST_F(CrtTest, HungarianDoubleLettersFollowTheirFirstLetter) {
    const std::vector<std::string> dictionary = InCodePage(lurtest::HungarianDictionaryOrder());
    SetLocale("hu_HU");
    // The dictionary order must come out of both Hungarian collations; in the C locale StrIColl
    // must give the order of the second list.
    EXPECT_EQ(dictionary, SortedBy(dictionary, StrColl));
    EXPECT_EQ(dictionary, SortedBy(dictionary, StrIColl));
    SetLocale("C");
    EXPECT_EQ(InCodePage(lurtest::HungarianWordsInCodePageOrder()), SortedBy(dictionary, StrIColl));
}

TEST_F(CrtTest, HungarianDoubleLettersInEveryCase) {
    SetLocale("hu_HU");
    struct Case {
        const char* before;
        const char* after;
        bool sameWithoutCase;
    };
    const Case cases[] = {
        {"csaba", "cSaba", true},  // then case, lower first, character by character
        {"cSaba", "Csaba", true},    {"Csaba", "CSaba", true},
        {"CSaba", "CSABA", true},    {"Cu", "Ccs", false},  // a doubled letter in any case: cs cs
        {"CU", "CCS", false},        {"cCu", "cCs", false},
        {"cz", "cS", false},         {"Kasza", "KASSZA", false},
        {"Dzeta", "DZSEM", false},   {"ddz", "ddzs", false},
        {"\xE8sa", "csa", false},  // accented letters make no double letter: č s
        {"kor", "Kor", true},      // vowel length before case
        {"Kor", "k\xF3r", false},    {"k\xF3r", "K\xF3r", true},
        {"k\xF3r", "korall", false},  // letters before vowel length
        {"ccs", "cscs", false},       // the same letters: the text decides
        {"ccscs", "csccs", false},
    };
    // Each pair must be strictly ordered both ways by StrColl; StrIColl must find it equal when
    // sameWithoutCase holds and otherwise keep the same strict order.
    for (const Case& c : cases) {
        EXPECT_LT(StrColl(c.before, c.after), 0) << c.before << " / " << c.after;
        EXPECT_GT(StrColl(c.after, c.before), 0) << c.after << " / " << c.before;
        if (c.sameWithoutCase) {
            EXPECT_EQ(StrIColl(c.before, c.after), 0) << c.before << " / " << c.after;
        } else {
            EXPECT_LT(StrIColl(c.before, c.after), 0) << c.before << " / " << c.after;
            EXPECT_GT(StrIColl(c.after, c.before), 0) << c.after << " / " << c.before;
        }
    }
}

// Sorting needs a total preorder: antisymmetric, transitive, and equal only
// for the same text (the same text up to case when case is ignored).
TEST_F(CrtTest, HungarianCollationIsAStrictWeakOrder) {
    // Adds words around the double-letter cases, single letters and the empty text to the
    // dictionary, so the property checks below cover them.
    std::vector<std::string> words = InCodePage(lurtest::HungarianDictionaryOrder());
    for (const char* more :
         {"csaba", "cSaba", "CSABA", "Ccs",  "ccs", "cscs", "ccscs", "csccs", "CSCCS", "c", "cs",    "C",    "d",
          "dz",    "dzs",   "ddz",   "ddzs", "dzz", "sz",   "ssz",   "s",     "",      "1", "\xE8s", "z\xF6"}) {
        words.push_back(more);
    }
    SetLocale("hu_HU");
    // Folds case with StrLwr on a copy, in the Hungarian locale just set, so equality up to case
    // is judged by the same tables StrIColl uses.
    const auto folded = [](std::string text) { return std::string(StrLwr(text.data())); };
    struct Order {
        int (*collate)(const char*, const char*);
        bool ignoresCase;
    };
    // For each collation every pair is checked for antisymmetry and for answering 0 only on equal
    // texts (equal up to case for StrIColl), and every triple with a at or below b and b at or
    // below c for transitivity; ASSERT stops the cubic loop at the first failure.
    for (const auto& [collate, ignoresCase] : {Order{StrColl, false}, Order{StrIColl, true}}) {
        for (const std::string& a : words) {
            for (const std::string& b : words) {
                const int ab = Sign(collate(a.c_str(), b.c_str()));
                ASSERT_EQ(ab, -Sign(collate(b.c_str(), a.c_str()))) << a << " / " << b;
                ASSERT_EQ(ab == 0, ignoresCase ? folded(a) == folded(b) : a == b) << a << " / " << b;
                if (ab > 0) continue;
                for (const std::string& c : words) {
                    const int bc = Sign(collate(b.c_str(), c.c_str()));
                    if (bc > 0) continue;
                    const int ac = Sign(collate(a.c_str(), c.c_str()));
                    // With ab and bc each -1 or 0, a must be below c when either step is strict
                    // and equal only when both are; e.g. ab -1 and bc 0 give a sum of -1, so ac
                    // must be -1.
                    ASSERT_EQ(ac, ab + bc < 0 ? -1 : 0) << a << " / " << b << " / " << c;
                }
            }
        }
    }
}

}  // namespace
