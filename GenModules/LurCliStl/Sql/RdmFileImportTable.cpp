// The table import of the SQL session: comma-separated values into one table.
#include <string>
#include <vector>

#include "DbDescError.h"
#include "QuotedValue.h"
#include "RdmFileImport.h"
#include "SqlAscii.h"
#include "lurdbcli.h"

namespace {

constexpr ThrowSource Here{"GenModules\\LurCliStl\\RdmFileImport"};

constexpr int kTablespaceNotOpen = 2000;
constexpr int kFieldNotFound = 2003;
constexpr int kBadValue = 2006;
constexpr int kRecordRefused = 2013;

}  // namespace

void RdmFileImport::ReadValue() {
    m_currentValue.clear();
    bool quoted = false;
    const size_t size = m_text.size();
    size_t pos = m_readPosition;
    while (pos < size) {
        const char c = m_text[pos];
        if (c == '\r' || c == '\n' || (c == m_separator && !quoted)) break;
        ++pos;
        if (c == m_escape) {
            // A backslash as the text's last byte has nothing to escape: it
            // stands for itself.
            m_currentValue += pos < size ? m_text[pos++] : c;
        } else if (c == m_quote) {
            quoted = !quoted;
        } else {
            m_currentValue += c;
        }
    }
    if (pos < size) {
        // A carriage return takes the line feed after it along, and only then.
        const bool crLf = m_text[pos] == '\r' && pos + 1 < size && m_text[pos + 1] == '\n';
        pos += crLf ? 2 : 1;
    }
    m_readPosition = static_cast<uint32_t>(pos);
}

void RdmFileImport::RequireWholeRecords(int fieldCount) {
    size_t values = 0;
    bool textLeftOver = false;  // in the values after the last whole record
    int line = 1;
    int firstLineOutOfStep = 0;
    int lastRecordLine = 1;  // where the values after the last whole record begin
    size_t lineEndsCounted = 0;
    m_readPosition = 0;
    while (m_readPosition < m_text.size()) {
        const size_t start = m_readPosition;
        for (; lineEndsCounted < start; ++lineEndsCounted) {
            const char c = m_text[lineEndsCounted];
            if (c == '\n' || (c == '\r' && m_text[lineEndsCounted + 1] != '\n')) ++line;
        }
        const bool recordStarts = values % static_cast<size_t>(fieldCount) == 0;
        const bool lineStarts = start == 0 || m_text[start - 1] == '\n' || m_text[start - 1] == '\r';
        if (lineStarts && !recordStarts && firstLineOutOfStep == 0) firstLineOutOfStep = line;
        ReadValue();
        if (recordStarts) {
            textLeftOver = false;
            lastRecordLine = line;
        }
        textLeftOver = textLeftOver || !m_currentValue.empty();
        ++values;
    }
    m_readPosition = 0;
    const size_t leftOver = values % static_cast<size_t>(fieldCount);
    // Empty values left over are blank lines at the end, dropped with a note;
    // any other value left over means that a line had too few or too many
    // values: one before it, and every record after that would be shifted,
    // or else the last, a record cut short (its line is named).
    if (leftOver == 0 || !textLeftOver) return;
    std::string cause = "the file's values are out of step with the table's " +
                        lurquote::Counted(static_cast<size_t>(fieldCount), "field") + ": " +
                        lurquote::Counted(leftOver, "value") + (leftOver == 1 ? " is" : " are") +
                        " left after the last whole record";
    if (firstLineOutOfStep != 0) {
        cause += ", and line " + std::to_string(firstLineOutOfStep) + " is the first that does not begin a record";
    } else {
        cause += ", on line " + std::to_string(lastRecordLine);
    }
    const DbDescError refusal(kRecordRefused, Here(__LINE__), StrVector(cause + "; nothing was imported"));
    m_message = refusal.what();
    throw refusal;
}

void RdmFileImport::ImportTable() {
    const size_t dot = m_target.find('.');
    if (dot == std::string::npos || dot == 0)
        throw DbDescError(kTablespaceNotOpen, Here(__LINE__),
                          StrVector(m_target + ": expected TS.TABLE (tablespace.table)"));
    const std::string tablespace = lurclistl::AsciiUpper(m_target.substr(0, dot));
    const std::string tableName = m_target.substr(dot + 1);
    DbDesc desc = GetDescCopy(tablespace);
    RdmTable table(&desc, tableName);
    const int fieldCount = table.FldCount();
    // Records are counted in fields: without any, no value could ever end one.
    if (fieldCount == 0) throw DbDescError(kFieldNotFound, Here(__LINE__), StrVector(m_target));
    const StrVector names = table.GetFieldNames();
    RequireWholeRecords(fieldCount);

    table.BeginTrans("IMPORT", true);
    int32_t records = 0;
    int field = 0;
    m_readPosition = 0;
    try {
        while (m_readPosition < m_text.size()) {
            if (field == 0) table.ClearRecord();
            ReadValue();
            // A value dropped or stored otherwise would leave a record the
            // file never held: the import stops and keeps nothing.
            RdmFld& target = table.FldAt(static_cast<int16_t>(field));
            const auto record = [&records] { return "record " + std::to_string(records + 1); };
            if (const std::string refusal = target.Refusal(m_currentValue); !refusal.empty())
                throw DbDescError(kBadValue, Here(__LINE__), StrVector(record() + ": " + refusal));
            try {
                target.SetString(m_currentValue);
            } catch (const DbDescError& error) {
                // What the field said past its table and name (of a text too
                // long, both lengths) follows the value.
                const StrVector& said = error.GetArgs();
                std::string detail;
                for (size_t i = 2; i < said.size(); ++i) detail += (detail.empty() ? ": " : ", ") + said[i];
                throw DbDescError(error.GetCode(), Here(__LINE__),
                                  StrVector(record() + ", field " + names[field] + ", value " +
                                            lurquote::QuotedValue(m_currentValue) + detail));
            }
            if (++field == fieldCount) {
                try {
                    table.NewRec();
                } catch (const DbDescError& error) {
                    // A record the table refuses (a duplicate key) is named
                    // by its number and its keys; any other refusal by its
                    // number and its own cause (a busy store: the wait).
                    if (error.GetCode() != lurdbcli::kLockedOrDuplicate) {
                        StrVector args(record());
                        for (const std::string& arg : error.GetArgs()) args << arg;
                        throw DbDescError(error.GetCode(), Here(__LINE__), args);
                    }
                    const std::string keys = table.UniqueKeyValues();
                    throw DbDescError(error.GetCode(), Here(__LINE__),
                                      StrVector(record() + (keys.empty() ? "" : ": " + keys)));
                }
                ++records;
                field = 0;
            }
        }
        table.EndTrans(true);
    } catch (const LurExceptBase& error) {
        try {
            table.EndTrans(false);
        } catch (const LurExceptBase&) {
            // the first failure is the one to report
        }
        m_message = error.what();
        throw;
    }
    m_message = std::to_string(records) + " record imported.";
    if (field != 0) {
        m_message += "\r\n" + std::to_string(field) + " values after the last whole record were not imported.";
    }
}
