/*
 * Parses the host's two text inputs, a link list and a transaction script, into DbLink entries and
 * ScriptTransaction records. Both readers split each line with SplitWords and count lines from 1
 * for their messages. Each fills a local vector that replaces the caller's only after the whole
 * stream is read, so a failure leaves the output as it was. ReadScript resolves each change's
 * "<tablespace>.<table>" against the parsed schema with FindTable. It then lays the change's field
 * assignments into a zero-filled record image with BuildRecord, whose value errors are the store's
 * own text converted to code page 1250.
 */
#include "HostFiles.h"

#include <utility>

#include "CodePage.h"
#include "QuotedValue.h"
#include "RecordCodec.h"
#include "Sqlite.h"

namespace {

std::string AtLine(int line, const std::string& message) { return "line " + std::to_string(line) + ": " + message; }

// A change's table by "<tablespace>.<table>"; false when the schema has none.
bool FindTable(const std::vector<lurdbcli::TablespaceDef>& schema, const std::string& name,
               const lurdbcli::TablespaceDef*& tablespace, int& tableIndex) {
    // Only the first dot splits, so "a.b.c" looks for table "b.c" in tablespace "a"; a name
    // without a dot finds nothing.
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    for (const lurdbcli::TablespaceDef& candidate : schema) {
        // Tablespace names compare without regard to case. The first tablespace whose name matches
        // decides: a table missing there returns false without trying later ones.
        if (!lurdbcli::EqualsIgnoreCase(candidate.name, name.substr(0, dot))) continue;
        tableIndex = candidate.TableIndex(name.substr(dot + 1));
        if (tableIndex < 0) return false;
        tablespace = &candidate;
        return true;
    }
    return false;
}

// Fills the record from "<field>=<value>" words; fields not named stay zero.
bool BuildRecord(const lurdbcli::TableDef& table, const std::vector<std::string>& assignments,
                 std::vector<unsigned char>& record, std::string& error) {
    // Every byte starts at zero, so fields not named, and the tail of a short text, hold zeros.
    record.assign(static_cast<size_t>(table.RecordSize()), 0);
    for (const std::string& assignment : assignments) {
        // The value is everything after the first '=', so "Owner=a=b" assigns "a=b".
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            error = "expected <field>=<value>, found " + lurquote::QuotedValue(assignment, '"');
            return false;
        }
        const std::string fieldName = assignment.substr(0, equals);
        const int index = table.FieldIndex(fieldName);
        // A field that HasValue rejects is reported exactly like a name the table lacks.
        if (index < 0 || !table.fields[static_cast<size_t>(index)].HasValue()) {
            error = "table " + table.name + " has no field \"" + fieldName + "\"";
            return false;
        }
        const lurdbcli::FieldDef& field = table.fields[static_cast<size_t>(index)];
        try {
            // The text is parsed by the field's type first, then written into the record at the
            // field's place; either step may throw StoreError.
            const lurdbcli::SqlValue value = lurdbcli::TextToSql(field, assignment.substr(equals + 1));
            lurdbcli::SqlToField(field, value, reinterpret_cast<char*>(record.data()));
        } catch (const lurdbcli::StoreError& failure) {
            // The store's words say why, as lurdbadm gives them for the same
            // value: a text too long for its field names the field's width.
            error = win::Utf8ToCp1250(failure.detail);
            // A long value's quote says its length already.
            const size_t length = assignment.size() - equals - 1;
            // Only text fields get the length, and only when the value is short enough to be
            // quoted whole. In the tests, a 31-character Owner gets "(the value has 31
            // characters)", while a 100-character one, whose quote is cut and already gives its
            // length, gets nothing added.
            if (field.type == 'c' && length <= lurquote::kQuotedCharacters)
                error += " (the value has " + lurquote::Counted(length, "character") + ")";
            return false;
        }
    }
    return true;
}

// Maps a script command to its TransactionElem change type; 0 marks a word that is none of the
// three, which ReadScript reports as an unknown command.
int16_t ChangeType(const std::string& word) {
    if (word == "insert") return TransactionElem::kNew;
    if (word == "delete") return TransactionElem::kDelete;
    if (word == "modify") return TransactionElem::kModify;
    return 0;
}

}  // namespace

// Splits at spaces, tabs and carriage returns, the last so CRLF lines read cleanly. A double quote
// starts quoting anywhere, even mid-word, and inside quotes a doubled quote gives one quote
// character. A '#' outside quotes ends the line. The function returns false only for a quote left
// open, and the words are cleared first either way.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                word += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                word += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // Setting inWord here makes an empty quoted pair a word of its own: "\"\" b" gives ""
            // and "b".
            quoted = inWord = true;
        } else if (c == '#') {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // std::exchange hands the word over and leaves it empty for the next one.
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return false;
    if (inWord) words.push_back(word);
    return true;
}

// Each non-blank line is <name> <service> <user> <password> with an optional fifth word, 1 or 0,
// for enabled. A four-word line keeps DbLink's default enabled value, which the test expects to be
// 1.
bool ReadLinkList(std::istream& in, std::vector<DbLink>& links, std::string& error) {
    std::vector<DbLink> read;
    std::string text;
    std::vector<std::string> words;
    for (int line = 1; std::getline(in, text); ++line) {
        if (!SplitWords(text, words)) {
            error = AtLine(line, "a quote is not closed");
            return false;
        }
        if (words.empty()) continue;
        if (words.size() != 4 && words.size() != 5) {
            error = AtLine(line, "expected <name> <service> <user> <password> [<enabled>]");
            return false;
        }
        DbLink link;
        link.name = words[0];
        link.service = words[1];
        link.user = words[2];
        link.password = words[3];
        if (words.size() == 5) {
            if (words[4] != "0" && words[4] != "1") {
                error = AtLine(line, "enabled is 1 or 0, not \"" + words[4] + "\"");
                return false;
            }
            link.enabled = words[4] == "1" ? 1 : 0;
        }
        read.push_back(std::move(link));
    }
    links = std::move(read);
    return true;
}

// Accepts begin, then insert, delete or modify lines, then commit or abort. Transactions may not
// nest, and the stream must not end inside one.
bool ReadScript(std::istream& in, const std::vector<lurdbcli::TablespaceDef>& schema,
                std::vector<ScriptTransaction>& script, std::string& error) {
    std::vector<ScriptTransaction> read;
    bool open = false;
    std::string text;
    std::vector<std::string> words;
    int line = 1;
    for (; std::getline(in, text); ++line) {
        if (!SplitWords(text, words)) {
            error = AtLine(line, "a quote is not closed");
            return false;
        }
        if (words.empty()) continue;
        const std::string& command = words[0];
        if (command == "begin" || command == "commit" || command == "abort") {
            if (words.size() != 1) {
                error = AtLine(line, command + " takes no arguments");
                return false;
            }
            // One check covers both misuses: begin while a transaction is open, or commit/abort
            // while none is. It also guarantees that read.back() below exists.
            if ((command == "begin") == open) {
                error = AtLine(line, open ? "begin inside a transaction" : command + " without begin");
                return false;
            }
            if (command == "begin") {
                read.push_back(ScriptTransaction{line, false, {}});
            } else {
                // An abort keeps the transaction with commit false, so aborted and empty
                // transactions are still returned.
                read.back().commit = command == "commit";
            }
            open = command == "begin";
            continue;
        }
        ScriptChange change;
        change.line = line;
        change.type = ChangeType(command);
        // The command is checked before the open state, so an unknown word outside a transaction
        // is reported as unknown.
        if (change.type == 0) {
            error = AtLine(line, "unknown command \"" + command + "\"");
            return false;
        }
        if (!open) {
            error = AtLine(line, command + " outside a transaction");
            return false;
        }
        if (words.size() < 2) {
            error = AtLine(line, command + " needs <tablespace>.<table>");
            return false;
        }
        const lurdbcli::TablespaceDef* tablespace = nullptr;
        int tableIndex = -1;
        if (!FindTable(schema, words[1], tablespace, tableIndex)) {
            error = AtLine(line, "no table \"" + words[1] + "\" in the schema");
            return false;
        }
        const lurdbcli::TableDef& table = tablespace->tables[static_cast<size_t>(tableIndex)];
        std::string recordError;
        // The words after the table name are the assignments; a change with none gets an all-zero
        // record.
        if (!BuildRecord(table, {words.begin() + 2, words.end()}, change.record, recordError)) {
            error = AtLine(line, recordError);
            return false;
        }
        change.table = words[1];
        change.dbNo = tablespace->number;
        // Record types count from kFirstRecordType by the table's place in its tablespace; the
        // test expects 10000 for the first table.
        change.recType = lurdbcli::kFirstRecordType + tableIndex;
        read.back().changes.push_back(std::move(change));
    }
    if (open) {
        // This message has no line prefix, since it belongs to the end of the stream.
        error = "the end of the file: the last transaction has no commit or abort";
        return false;
    }
    script = std::move(read);
    return true;
}
