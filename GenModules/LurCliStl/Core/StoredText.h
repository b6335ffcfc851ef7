// Which field texts are equal: the store's rule, the one the client follows
// wherever it decides equality itself (RdmFld's == and !=, and through them
// FindNotEqual, the list finds and a detail table's filters; the bulk detail
// loader's matching).
//
// The store compares a text field (keys, =, list searches) byte for byte
// except that ASCII letters match without regard to case (the stand-in's
// text columns are COLLATE NOCASE): 'arpad' is 'ARPAD', but 'árpád' is not
// 'Árpád' nor 'arpad'. A raw field compares its bytes as they are. The
// session's locale never makes two texts equal: it only orders them (ORDER
// BY, list sorts, maximum and minimum), so a row is found by = exactly when
// <> leaves it out, in every session.
//
// A text field declared `exact` in a schema compares byte for byte in the
// store, but the description the client reads does not say so: the client
// holds it to this rule as well.
#pragma once

#include <string_view>

namespace lurclistl {

// A byte as the store's text comparison sees it: ASCII letters in upper case.
constexpr char StoredCaseFold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the store holds the two texts equal.
constexpr bool SameStoredText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (StoredCaseFold(a[i]) != StoredCaseFold(b[i])) return false;
    }
    return true;
}

}  // namespace lurclistl
