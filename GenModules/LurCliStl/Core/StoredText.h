// Which field texts are equal: the store's rule, the one the client follows
// wherever it decides equality itself (RdmFld's == and !=, and through them
// FindNotEqual, the list finds and a detail table's filters; the bulk detail
// loader's matching).
//
// The store compares a text field (keys, =, list searches) by one of two
// rules, which the field's description names (FieldDesc::TextRule):
// - ASCII letters without case, every other byte as it is (the stand-in's
//   text columns are COLLATE NOCASE): 'arpad' is 'ARPAD', but 'árpád' is
//   not 'Árpád' nor 'arpad'. Every text field of a description that says
//   nothing else.
// - Byte for byte: a text field its schema declares `exact` ('abc' is not
//   'ABC'), and a raw field.
// The session's locale never makes two texts equal: it only orders them
// (ORDER BY, list sorts, maximum and minimum), so a row is found by = exactly
// when <> leaves it out, in every session.
#pragma once

#include <cstdint>
#include <string_view>

namespace lurclistl {

enum class StoredTextRule : uint8_t {
    kAsciiCaseless,  // ASCII letters without case
    kBytes,          // byte for byte
};

// A byte as the store's text comparison sees it under a rule: ASCII letters
// in upper case, or the byte itself.
constexpr char StoredCaseFold(char c, StoredTextRule rule) {
    return rule == StoredTextRule::kAsciiCaseless && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the store holds the two texts equal under a rule.
constexpr bool SameStoredText(std::string_view a, std::string_view b, StoredTextRule rule) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (StoredCaseFold(a[i], rule) != StoredCaseFold(b[i], rule)) return false;
    }
    return true;
}

}  // namespace lurclistl
