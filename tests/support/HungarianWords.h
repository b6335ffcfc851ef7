// Test support: words in Hungarian dictionary order (UTF-8), where the
// double letters cs, dz, dzs, gy, ly, ny, sz, ty, zs are letters of their own
// that follow their first letter, a doubled one written short (ccs, ddzs,
// ggy, ...) counts as two of it, and vowel length decides only between
// words of the same letters. No two words differ only in case. The second
// list is the same words in the order of the code page 1250 bytes with ASCII
// letters folded, the order of a session that set no locale.
#pragma once

#include <string>
#include <vector>

namespace lurtest {

inline const std::vector<std::string>& HungarianDictionaryOrder() {
    static const std::vector<std::string> words = {
        "Anna",   "anyja",   "bridzs",   "briddzsel", "Cukor",       "Czuczor", "Csaba",     "csak",   "Dávid",
        "dzéta",  "dzsem",   "dzsungel", "edény",     "eddzen",      "edző",    "Gzip",      "Gyula",  "hatvan",
        "hattyú", "kalap",   "kályha",   "kasza",     "kassza",      "kor",     "kór",       "korall", "lusta",
        "lyuk",   "megy",    "meggy",    "menet",     "menyasszony", "mennyi",  "Nzérékoré", "Nyúl",   "rizottó",
        "rizs",   "rizzsel", "Sütő",     "Szabó",     "tükör",       "tyúk",    "Zugló",     "Zsolt",
    };
    return words;
}

inline const std::vector<std::string>& HungarianWordsInCodePageOrder() {
    static const std::vector<std::string> words = {
        "Anna",     "anyja",   "briddzsel", "bridzs", "Csaba",  "csak",        "Cukor",  "Czuczor",   "dzsem",
        "dzsungel", "dzéta",   "Dávid",     "eddzen", "edző",   "edény",       "Gyula",  "Gzip",      "hattyú",
        "hatvan",   "kalap",   "kassza",    "kasza",  "kor",    "korall",      "kályha", "kór",       "lusta",
        "lyuk",     "meggy",   "megy",      "menet",  "mennyi", "menyasszony", "Nyúl",   "Nzérékoré", "rizottó",
        "rizs",     "rizzsel", "Szabó",     "Sütő",   "tyúk",   "tükör",       "Zsolt",  "Zugló",
    };
    return words;
}

}  // namespace lurtest
