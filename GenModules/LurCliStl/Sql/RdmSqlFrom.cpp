// FROM: the statement's tables as one view, the master at the root and each
// other table below the table that a WHERE condition links it to.
#include <map>
#include <vector>

#include "DbDescError.h"
#include "RdmSqlBase.h"
#include "SqlAscii.h"

namespace {

constexpr ThrowSource Here{"GenModules\\LurCliStl\\RdmSqlBase"};

constexpr int kBadValue = 2006;
constexpr int kBadCondition = 2021;
constexpr int kNoWhereForJoin = 2023;
constexpr int kUnsupportedOperator = 2024;
constexpr int kNoLink = 2025;

// A one-character text field takes the character that the description makes
// of a longer text.
void FitOneCharacter(const FieldDesc& desc, std::string& value) {
    // Any other field or value is left unchanged.
    if (desc.type == 'c' && desc.length == 1 && value.size() > 1) value = std::string(1, DbDesc::CharFromText(value));
}

}  // namespace

// The lists from an earlier statement are cleared first. FROM tables may be separated by commas or
// simply follow one another.
void RdmSqlBase::ParseFromWhere(SqlTokenIterator from, SqlTokenIterator fromEnd, SqlTokenIterator where,
                                SqlTokenIterator whereEnd, bool likeAllowed) {
    m_fromList.clear();
    m_fromNames.clear();
    while (from != fromEnd) {
        std::string tablespace, table;
        ResolveTable(from->text, tablespace, table, from);
        m_fromList.emplace_back(tablespace, table);
        m_fromNames.push_back(from->text);
        ++from;
        if (from != fromEnd && from->Matches(",")) ++from;
    }
    if (m_fromList.size() > 1 && where == whereEnd) ThrowSyntaxError(kNoWhereForJoin, "", where, Here(__LINE__));
    if (m_fromList.size() == 1) {
        m_masterTablespace = m_fromList.front().first;
        m_masterTable = m_fromList.front().second;
        m_view.AddTable("", m_masterTablespace, m_masterTable, "", "", "", "");
        // With one table there are no links, so it is the master before any condition is parsed.
        ParseCondition(where, whereEnd);
    } else {
        // With several tables, conditions are parsed first, because the link conditions decide
        // which table is the master.
        ParseCondition(where, whereEnd);
        // The master and each table that gets linked are removed from rest, so whatever is left
        // could not be reached.
        TablePairs rest = m_fromList;
        FindMasterTable(rest, where);
        m_view.AddTable("", m_masterTablespace, m_masterTable, "", "", "", "");
        AddLinkedTables(m_masterTablespace, m_masterTable, rest, where);
        // Joining a table to nothing would repeat every row for each of its rows.
        if (!rest.empty())
            ThrowSyntaxError(kNoLink, "No link reaches the table " + rest.front().first + "." + rest.front().second,
                             where, Here(__LINE__));
    }
    // Value conditions go to the search last, once every table of the view exists.
    ConditionsToSearch(where, likeAllowed);
}

// A table on the left side of any link is a detail. Exactly one table may be on no left side, and
// it becomes the master. Zero or two such tables is an error. The master is removed from tables.
void RdmSqlBase::FindMasterTable(TablePairs& tables, SqlTokenIterator at) {
    TablePairs free = tables;
    for (const SqlCondition& link : m_linkConditions) RemoveTablePair(link.left.tablespace, link.left.table, free);
    if (free.size() != 1) ThrowSyntaxError(kNoLink, "", at, Here(__LINE__));
    m_masterTablespace = free.front().first;
    m_masterTable = free.front().second;
    RemoveTablePair(m_masterTablespace, m_masterTable, tables);
}

// Tables are added depth first. Each pass takes a link whose right side is the parent, adds its
// left table below that parent, goes down into that table's own links, and then looks for the
// parent's next link. It returns when no link is left from this parent.
void RdmSqlBase::AddLinkedTables(const std::string& parentTablespace, const std::string& parentTable,
                                 TablePairs& tables, SqlTokenIterator at) {
    while (!tables.empty()) {
        auto link = m_linkConditions.begin();
        while (link != m_linkConditions.end() &&
               !(link->right.tablespace == parentTablespace && link->right.table == parentTable))
            ++link;
        if (link == m_linkConditions.end()) return;

        const std::string tablespace = link->left.tablespace;
        const std::string table = link->left.table;
        const std::string linkField = link->left.field;
        const std::string parentField = link->right.field;
        // The link field comes first with no value, then the equality conditions on this detail.
        // ChooseLinkKey counts matches from this front.
        LinkColumns columns{{linkField, ""}};
        std::vector<const SqlCondition*> valueConditions;
        for (const SqlCondition& condition : m_conditions) {
            if (condition.kind != SqlCondition::kValue || condition.left.tablespace != tablespace ||
                condition.left.table != table)
                continue;
            // A detail's value becomes part of its link key or a filter, which
            // both keep equal values only: another operator would be answered
            // as "=".
            if (condition.op.value != "=")
                ThrowSyntaxError(kUnsupportedOperator, condition.op.value, IteratorOf(condition.op.token),
                                 Here(__LINE__));
            columns.emplace_back(condition.left.field, condition.right.value);
            valueConditions.push_back(&condition);
        }

        // With the link field alone, the detail is linked through that field, with no key and no
        // filters.
        if (columns.size() == 1) {
            m_view.AddTable("", tablespace, table, linkField, parentTable, parentField, "");
        } else {
            const std::string key = ChooseLinkKey(tablespace, table, linkField, columns, at);
            m_view.AddTable("", tablespace, table, linkField, parentTable, parentField, key);
            RdmStoreTab& detail = m_view.Table(table);
            // A number field takes only a number it can hold, as on the master.
            for (const SqlCondition* condition : valueConditions) {
                const std::string refusal = detail.Fld(condition->left.field).Refusal(condition->right.value);
                if (!refusal.empty())
                    ThrowSyntaxError(kBadValue, refusal, IteratorOf(condition->right.token), Here(__LINE__));
            }
            SetLinkValues(detail, key, linkField, columns, at);
        }
        m_detailTables.emplace_back(tablespace, table);
        // The link is erased before recursing, so neither the recursion nor the next pass can take
        // it again.
        m_linkConditions.erase(link);
        RemoveTablePair(tablespace, table, tables);
        AddLinkedTables(tablespace, table, tables, at);
    }
}

// This picks the index the detail is read through. A plain field, or a key whose keyKind is 'n',
// counts as one match if it is among the columns. A compound key counts the columns, from the link
// field on, that are its components, and stops at the first that is not. Keys with more components
// than columns are skipped.
std::string RdmSqlBase::ChooseLinkKey(const std::string& tablespace, const std::string& table,
                                      const std::string& linkField, const LinkColumns& columns, SqlTokenIterator at) {
    m_linkKeyName.clear();
    const DbDesc desc = m_descs.GetDescCopy(tablespace);
    std::vector<FieldDesc> fieldDescs;
    std::vector<std::string> names;
    desc.GetFieldDescsByName(table, fieldDescs, true);
    desc.GetFieldNamesByName(table, names, true);
    const auto isColumn = [&](const std::string& name) {
        for (const auto& column : columns)
            if (lurclistl::EqualsIgnoringAsciiCase(column.first, name)) return true;
        return false;
    };

    // emplace keeps the first key seen for each count, and begin() is the lowest count.
    std::map<size_t, std::string> candidates;  // matched columns -> the first key with that many
    bool exact = false;
    for (size_t i = 0; i < fieldDescs.size() && i < names.size() && !exact; ++i) {
        const FieldDesc& field = fieldDescs[i];
        if (field.type != 'k' || field.keyKind == 'n') {
            if (isColumn(names[i])) candidates.emplace(1, names[i]);
            continue;
        }
        std::vector<std::string> components;
        desc.GetKeyFields(table, names[i], components);
        // This skips any key with more components than there are columns.
        if (columns.size() < components.size()) continue;
        size_t count = 0;
        for (const auto& column : columns) {
            bool component = false;
            for (const std::string& name : components)
                component |= lurclistl::EqualsIgnoringAsciiCase(name, column.first);
            if (!component) break;
            ++count;
        }
        if (count == 0) continue;
        candidates.emplace(count, names[i]);
        // Columns (id, status) and a key of exactly (id, status) give count 2, an exact match, and
        // the scan stops. A key (id, date) counts 1.
        if (count == columns.size() && count == components.size()) {
            m_linkKeyName = names[i];
            exact = true;
        }
    }
    if (candidates.empty()) {
        std::string text = "Missing link index for the following columns: ";
        for (const auto& column : columns) text += column.first + " ";
        ThrowSyntaxError(kNoLink, text, at, Here(__LINE__));
    }
    if (!exact) {
        const auto& [count, name] = *candidates.begin();
        // A best count of 1 links through the link field itself.
        m_linkKeyName = count == 1 ? linkField : name;
    }
    return m_linkKeyName;
}

// columns is a copy because its entries are erased as they are used. For key (id, status) and
// columns {(id,""), (status,"A"), (kind,"x")}, status is set to "A" as the key value, id is left
// to the parent, and only kind remains to become a filter.
void RdmSqlBase::SetLinkValues(RdmStoreTab& detail, const std::string& key, const std::string& linkField,
                               LinkColumns columns, SqlTokenIterator at) {
    const DbDesc* desc = detail.GetDesc();
    std::vector<std::string> keyFields;
    // A 'k' field stands for its component fields. Any other field is its own single key field.
    if (desc->GetFieldDescByName(detail.GetName(), key).type == 'k')
        detail.GetKeyFields(key, keyFields);
    else
        keyFields.push_back(key);
    for (const std::string& keyField : keyFields) {
        auto column = columns.begin();
        while (column != columns.end() && !lurclistl::EqualsIgnoringAsciiCase(column->first, keyField)) ++column;
        // Every key field must be among the columns.
        if (column == columns.end()) ThrowSyntaxError(kBadCondition, keyField, at, Here(__LINE__));
        // The link field's value comes from the parent row, so only the other key fields are set
        // here.
        if (!lurclistl::EqualsIgnoringAsciiCase(keyField, linkField)) {
            FitOneCharacter(desc->GetFieldDescByName(detail.GetName(), keyField), column->second);
            detail.SetColumnValue(keyField, column->second);
        }
        columns.erase(column);
    }
    for (auto& [field, value] : columns) FitOneCharacter(desc->GetFieldDescByName(detail.GetName(), field), value);
    detail.SetFilters(columns);
}

// Only the first matching pair is removed.
void RdmSqlBase::RemoveTablePair(const std::string& tablespace, const std::string& table, TablePairs& tables) {
    for (auto pair = tables.begin(); pair != tables.end(); ++pair) {
        if (pair->first == tablespace && pair->second == table) {
            tables.erase(pair);
            return;
        }
    }
}
