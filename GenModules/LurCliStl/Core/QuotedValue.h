// The one rule for quoting a user's value in a message (SQL values, imported
// records, lurdbadm's CSV values and arguments): a value of at most
// kQuotedCharacters characters is quoted whole; a longer one is cut after
// that many characters and says how long it was, so that a refused 1 MB
// value makes a short message:
//
//   value 'ABC'
//   value 'AAAA...A'... (1048576 characters)
//          (its first kQuotedCharacters characters between the marks)
//
// The cut falls between characters: code page 1250 text has one byte per
// character, UTF-8 text is never cut inside a character (a byte sequence
// that is no UTF-8 counts as one character, as it shows as one replacement
// mark), and neither form is cut between the CR and LF of a line break (the
// console writes the pair as one). A NUL byte is shown as \0 (one
// character), since a message ends at its first zero.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lurquote {

// How many characters of a long value a message quotes.
inline constexpr size_t kQuotedCharacters = 60;

// A code page 1250 value between two marks, cut by the rule above.
std::string QuotedValue(std::string_view cp1250, char mark = '\'');
// The same for a UTF-8 value, counted in UTF-8 characters.
std::string QuotedUtf8Value(std::string_view utf8, char mark = '"');

// UTF-8 text as a message shows it on a terminal: each byte of a control
// character (below U+0020, U+007F to U+009F) or of a sequence that is no
// UTF-8 as \xhh (lower-case hex digits; a NUL byte as \0, as above), the
// rest as it is. No byte of a user's input then moves the cursor, clears or
// recolours the terminal, and the bytes a file holds can be told apart.
std::string ShownUtf8(std::string_view utf8);

// A count with its English noun, as a message says it: "1 value", "3 values".
std::string Counted(size_t count, std::string_view noun);

}  // namespace lurquote
