// Comma-separated values as lurdbadm reads and writes them: fields separated
// by commas, a field in double quotes may hold commas, line breaks and
// doubled quotes.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// The most one record may have, so that an input without line breaks (a
// device, a file that is no CSV) is refused in bounded memory: fixed caps
// far above any record of a table, which holds at most 32767 bytes in at
// most 1000 fields (as CSV text, every byte a 3-byte UTF-8 character,
// quoted and separated: about 100 KB). The bytes count its line breaks and
// quotes.
inline constexpr size_t kMaxCsvRecordBytes = size_t(4) << 20;
inline constexpr size_t kMaxCsvRecordFields = 1000;

// Skips a UTF-8 byte-order mark at the start of the input, as some editors
// write one.
void SkipByteOrderMark(std::istream& in);

// Reads one record; false at the end of the input. line counts the input
// lines consumed (for messages). Throws std::runtime_error for an
// unterminated quote, a read that fails, a NUL byte (no text holds one) and
// a record past the caps above.
bool ReadCsvRecord(std::istream& in, std::vector<std::string>& fields, int& line);

// One record as a line (without the line break), quoting where needed.
std::string FormatCsvRecord(const std::vector<std::string>& fields);
// One field of such a line appended to it, quoted where needed (a comma, a
// quote or a line break in it, or a leading blank).
void AppendCsvField(std::string& line, std::string_view field);
