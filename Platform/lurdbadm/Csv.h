// Comma-separated values as lurdbadm reads and writes them: fields separated
// by commas, a field in double quotes may hold commas, line breaks and
// doubled quotes. A quote opens a quoted field only as its first character;
// anywhere else in an unquoted field it is a character of it, as
// spreadsheets read it. A blank line is a record of no fields; a line of
// "" is one empty field.
#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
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

// A field whose text goes on after its closing quote (`"ab"cd`): where it
// is, so that a reader can name the field its own way, and what is wrong.
// what() is "line L, field N: <fault>".
class CsvFieldError : public std::runtime_error {
public:
    CsvFieldError(int line, size_t field, std::string fault, bool loneCarriageReturn);
    int line;
    size_t field;  // from 1
    std::string fault;
    // What follows the quote is a carriage return without a line feed after
    // it: the line most likely ends there, in the way of old spreadsheets.
    bool loneCarriageReturn;
};

// Reads one record; false at the end of the input. A blank line gives no
// fields. line counts the input lines consumed (for messages). Throws
// CsvFieldError as above, std::runtime_error for an unterminated quote, a
// read that fails, a NUL byte (no text holds one) and a record past the
// caps above.
bool ReadCsvRecord(std::istream& in, std::vector<std::string>& fields, int& line);

// One record as a line (without the line break), quoting where needed; a
// record of one empty field is "", which reads back as that field, not as
// a blank line.
std::string FormatCsvRecord(const std::vector<std::string>& fields);
// One field of such a line appended to it, quoted where needed (a comma, a
// quote or a line break in it, or a leading blank).
void AppendCsvField(std::string& line, std::string_view field);
// The one field of a record of one field: as AppendCsvField, but an empty
// field is written "", since an empty line is a blank line.
void AppendLoneCsvField(std::string& line, std::string_view field);
