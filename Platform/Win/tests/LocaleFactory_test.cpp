/*
 * Tests how win::TableLocale builds std::locale objects for named locales and what those locales
 * do. Several spellings of one locale must give an equal locale. An unknown name throws
 * std::runtime_error. An empty name follows the user default LCID. NameOfLocale reports the
 * Windows spelling of a locale. The ctype and collate facets must follow the runtime's tables for
 * their own locale, not the runtime locale in force. The Collate helper runs a locale's collate
 * facet over whole strings, and the sort tests use it.
 */
#include "LocaleFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Crt.h"
#include "HungarianWords.h"
#include "Locale.h"

namespace {

// Returns the facet's compare result, which is negative, zero or positive. It passes each string's
// full byte range, including any embedded zero bytes, so the last test can show that the facet
// itself stops at the first zero.
int Collate(const std::locale& loc, const std::string& a, const std::string& b) {
    return std::use_facet<std::collate<char>>(loc).compare(a.data(), a.data() + a.size(), b.data(),
                                                           b.data() + b.size());
}

TEST(LocaleFactory, EverySpellingGivesTheSameLocaleObject) {
    const std::locale hungarian = win::TableLocale("hu_HU");
    for (const char* name : {"hu_HU", "Hungarian_Hungary.1250", "hu_HU.UTF-8", "HUN"}) {
        // Every alias must resolve to a locale equal to the one built from "hu_HU". The streamed
        // name tells which alias failed.
        EXPECT_TRUE(win::TableLocale(name) == hungarian) << name;
    }
    EXPECT_TRUE(win::TableLocale("C") == win::TableLocale("POSIX"));
    EXPECT_FALSE(win::TableLocale("C") == hungarian);
    EXPECT_FALSE(win::TableLocale("en_GB") == hungarian);
    EXPECT_THROW(win::TableLocale("xx_YY"), std::runtime_error);

    // An empty name takes the user default LCID. Resetting it to 0 afterwards keeps the German
    // default from leaking into later tests.
    win::SetUserDefaultLCID(win::LCID_GERMAN);
    EXPECT_TRUE(win::TableLocale("") == win::TableLocale("de_DE"));
    win::SetUserDefaultLCID(0);
}

TEST(LocaleFactory, NameFacetHoldsTheWindowsSpelling) {
    EXPECT_EQ(win::NameOfLocale(win::TableLocale("hu_HU")), "Hungarian_Hungary.1250");
    EXPECT_EQ(win::NameOfLocale(win::TableLocale("en_GB.UTF-8")), "English_United Kingdom.1252");
    EXPECT_EQ(win::NameOfLocale(win::TableLocale("C")), "C");
    EXPECT_EQ(win::NameOfLocale(std::locale::classic()), "C");
}

// The facets follow the runtime's tables of their own locale, whatever
// runtime locale is in force, and building them leaves that one selected.
TEST(LocaleFactory, CtypeFacetUsesTheRuntimeTablesOfItsLocale) {
    win::crt::SetLocale("de_DE");
    const std::locale hungarian = win::TableLocale("hu_HU");
    const std::locale c = win::TableLocale("C");
    // Building two locales while German was selected must leave the runtime locale German.
    EXPECT_STREQ(win::crt::LocaleName(), "German_Germany.1252");
    // With the runtime in "C", the Hungarian checks below can only pass if the facet reads its own
    // locale's tables.
    win::crt::SetLocale("C");

    const auto& hu = std::use_facet<std::ctype<char>>(hungarian);
    const auto& plain = std::use_facet<std::ctype<char>>(c);
    std::string text = "\xE1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p";  // árvíztűrő tükörfúrógép
    hu.toupper(text.data(), text.data() + text.size());
    EXPECT_EQ(text, "\xC1RV\xCDZT\xDBR\xD5 T\xDCK\xD6RF\xDAR\xD3G\xC9P");
    EXPECT_EQ(hu.tolower('\xD5'), '\xF5');
    // In "C", bytes above 0x7F have no case mapping, so only ASCII letters change.
    EXPECT_EQ(plain.toupper('\xF5'), '\xF5');
    EXPECT_EQ(plain.toupper('a'), 'A');

    EXPECT_TRUE(hu.is(std::ctype_base::alpha | std::ctype_base::upper, '\xD5'));
    EXPECT_TRUE(hu.is(std::ctype_base::print, ' '));
    // A tab counts as space but not as print, so print is not simply "not a control byte plus
    // space".
    EXPECT_FALSE(hu.is(std::ctype_base::print, '\t'));
    EXPECT_TRUE(hu.is(std::ctype_base::space, '\xA0'));
    EXPECT_FALSE(plain.is(std::ctype_base::alpha, '\xF5'));
    EXPECT_TRUE(plain.is(std::ctype_base::xdigit, 'f'));
}

TEST(LocaleFactory, CollateFacetUsesTheCollationOfItsLocale) {
    // In Hungarian ö is a letter after o; elsewhere an accented o; "C" compares bytes.
    EXPECT_GT(Collate(win::TableLocale("hu_HU"),
                      "\xF6"
                      "a",
                      "ob"),
              0);
    EXPECT_LT(Collate(win::TableLocale("en_US"),
                      "\xF6"
                      "a",
                      "ob"),
              0);
    EXPECT_LT(Collate(win::TableLocale("hu_HU"), "\xF6z", "p"), 0);
    // "C" compares raw bytes, and 0xF6 is greater than 'p' (0x70), so the result is positive even
    // though Hungarian sorts ö before p.
    EXPECT_GT(Collate(win::TableLocale("C"), "\xF6z", "p"), 0);
    EXPECT_LT(Collate(win::TableLocale("hu_HU"), "alma", "Alma"), 0);  // lower case first
    EXPECT_EQ(Collate(win::TableLocale("hu_HU"), "alma", "alma"), 0);
}

// The facet sorts like the runtime's collation, and its sort keys sort the
// same way, whatever runtime locale is in force.
TEST(LocaleFactory, CollateFacetAndItsSortKeysFollowTheHungarianAlphabet) {
    std::vector<std::string> dictionary;
    // The facet works on single bytes, so the UTF-8 words are converted to code page 1250 first.
    for (const std::string& word : lurtest::HungarianDictionaryOrder()) dictionary.push_back(win::Utf8ToCp1250(word));
    std::vector<std::string> words = dictionary;
    // These extra words probe how the cs digraph and letter case are ordered, plus the empty
    // string.
    for (const char* more : {"csaba", "CSaba", "Ccs", "ccs", "cscs", "ccscs", "csccs", ""}) words.push_back(more);
    const auto& collate = std::use_facet<std::collate<char>>(win::TableLocale("hu_HU"));
    const auto key = [&collate](const std::string& text) {
        return collate.transform(text.data(), text.data() + text.size());
    };

    // Sorting a reversed copy forces the sort to reorder everything. Getting the dictionary back
    // proves the facet's order matches dictionary order.
    std::vector<std::string> sorted(dictionary.rbegin(), dictionary.rend());
    std::sort(sorted.begin(), sorted.end(),
              [&](const std::string& a, const std::string& b) { return Collate(win::TableLocale("hu_HU"), a, b) < 0; });
    EXPECT_EQ(dictionary, sorted);
    for (const std::string& a : words) {
        for (const std::string& b : words) {
            const int compared = Collate(win::TableLocale("hu_HU"), a, b);
            // For every pair, including a word with itself, the sign of compare must equal the
            // sign of comparing the transform keys.
            EXPECT_EQ((compared > 0) - (compared < 0), (key(a) > key(b)) - (key(a) < key(b))) << a << " / " << b;
        }
    }
    // A text ends at its first zero character for the comparison, the key and the hash alike.
    const std::string tail1("kasza\0a", 7);
    // Both strings are 7 bytes long and differ only after the zero byte.
    const std::string tail2("kasza\0b", 7);
    EXPECT_EQ(Collate(win::TableLocale("hu_HU"), tail1, tail2), 0);
    EXPECT_EQ(key(tail1), key(tail2));
    EXPECT_EQ(collate.hash(tail1.data(), tail1.data() + tail1.size()),
              collate.hash(tail2.data(), tail2.data() + tail2.size()));
}

}  // namespace
