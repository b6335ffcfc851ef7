#include "Csv.h"

#include <cstring>
#include <ios>
#include <stdexcept>
#include <streambuf>
#include <system_error>

#include "CodePage.h"

namespace {

// The bytes of one record of the input one by one, with the line they
// stand on and where in it, refusing what no CSV text can be.
class CsvInput {
public:
    CsvInput(std::istream& in, int& line) : m_buffer(*in.rdbuf()), m_line(line), m_recordLine(line + 1) {}

    // The next byte, EOF at the end of the input.
    int Next() {
        const int c = Read([this] { return m_buffer.sbumpc(); });
        if (c == EOF) return c;
        if (m_column == 0) ++m_line;
        if (c == '\0') {
            throw std::runtime_error("line " + std::to_string(m_line) + " " +
                                     win::Utf8FaultText(win::Utf8Fault::NulByte, m_column));
        }
        if (++m_recordBytes > kMaxCsvRecordBytes) {
            throw std::runtime_error("line " + std::to_string(m_recordLine) + ": a record longer than " +
                                     std::to_string(kMaxCsvRecordBytes >> 20) + " MiB (" +
                                     std::to_string(kMaxCsvRecordBytes) +
                                     " bytes), far longer than any record of a table can be");
        }
        m_column = c == '\n' ? 0 : m_column + 1;
        return c;
    }

    int Peek() {
        return Read([this] { return m_buffer.sgetc(); });
    }

    int RecordLine() const { return m_recordLine; }

private:
    // A call of the stream's buffer: the stream's own calls guard each
    // byte, which costs as much as all the rest of the reading. A read that
    // fails is no end: what follows it would be left out without a word. A
    // file's buffer raises std::ios_base::failure with the system's error;
    // the programs' own inputs raise their win::TextFileError, which goes on
    // as it is.
    template <class Call>
    int Read(const Call& call) {
        try {
            return call();
        } catch (const std::ios_base::failure& failure) {
            const std::error_code error = failure.code();
            const bool told = error.value() != 0 && (error.category() == std::generic_category() ||
                                                     error.category() == std::system_category());
            throw std::runtime_error("line " + std::to_string(m_line + (m_column == 0 ? 1 : 0)) + " cannot be read" +
                                     (told ? std::string(": ") + std::strerror(error.value()) : std::string()));
        }
    }

    std::streambuf& m_buffer;
    int& m_line;
    size_t m_column = 0;  // bytes of the current line read; 0 before its first
    size_t m_recordBytes = 0;
    const int m_recordLine;
};

}  // namespace

void SkipByteOrderMark(std::istream& in) {
    constexpr char kMark[] = "\xEF\xBB\xBF";
    for (size_t i = 0; i < 3; ++i) {
        if (in.peek() != static_cast<unsigned char>(kMark[i])) {
            for (; i > 0; --i) {
                in.unget();  // a partial mark is data
            }
            return;
        }
        in.get();
    }
}

CsvFieldError::CsvFieldError(int line, size_t field, std::string fault, bool loneCarriageReturn)
    : std::runtime_error("line " + std::to_string(line) + ", field " + std::to_string(field) + ": " + fault),
      line(line),
      field(field),
      fault(std::move(fault)),
      loneCarriageReturn(loneCarriageReturn) {}

bool ReadCsvRecord(std::istream& in, std::vector<std::string>& fields, int& line) {
    fields.clear();
    CsvInput input(in, line);
    int c = input.Next();
    if (c == EOF) {
        return false;
    }
    // Where the reading stands in the current field.
    enum class In { Start, Unquoted, Quoted, AfterQuote } state = In::Start;
    std::string field;
    for (; c != EOF; c = input.Next()) {
        if (state == In::Quoted) {
            if (c != '"') {
                field += static_cast<char>(c);  // a line break too: a quoted field goes on over it
            } else if (input.Peek() == '"') {
                field += static_cast<char>(input.Next());
            } else {
                state = In::AfterQuote;
            }
        } else if (c == '\n') {
            break;
        } else if (c == '\r' && (input.Peek() == '\n' || input.Peek() == EOF)) {
            // a CR that ends the line is no part of it
        } else if (c == ',') {
            if (fields.size() + 1 == kMaxCsvRecordFields) {
                throw std::runtime_error("line " + std::to_string(input.RecordLine()) + ": a record of more than " +
                                         std::to_string(kMaxCsvRecordFields) +
                                         " values, more than any table has fields");
            }
            fields.push_back(std::move(field));
            field.clear();
            state = In::Start;
        } else if (state == In::AfterQuote) {
            // A quote inside a quoted field is doubled; text after the
            // closing one belongs to no field a spreadsheet would read. A
            // carriage return here is one without a line feed (the branch
            // above took the others).
            throw CsvFieldError(line, fields.size() + 1,
                                "text after the closing quote of a quoted value (a quote inside a quoted value "
                                "is written twice, \"\")",
                                c == '\r');
        } else if (c == '"' && state == In::Start) {
            state = In::Quoted;
        } else {
            field += static_cast<char>(c);
            state = In::Unquoted;
        }
    }
    if (state == In::Quoted) {
        throw std::runtime_error("line " + std::to_string(input.RecordLine()) + ": unterminated quote");
    }
    if (state != In::Start || !fields.empty()) {
        fields.push_back(std::move(field));  // else a blank line: no field at all
    }
    return true;
}

void AppendCsvField(std::string& line, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos && (field.empty() || field.front() != ' ')) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

void AppendLoneCsvField(std::string& line, std::string_view field) {
    if (field.empty()) {
        line += "\"\"";  // not a blank line
        return;
    }
    AppendCsvField(line, field);
}

std::string FormatCsvRecord(const std::vector<std::string>& fields) {
    std::string line;
    if (fields.size() == 1) {
        AppendLoneCsvField(line, fields[0]);
        return line;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) {
            line += ',';
        }
        AppendCsvField(line, fields[i]);
    }
    return line;
}
