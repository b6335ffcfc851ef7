// The rows of a load between the reading of its input and their write: a
// load reads and checks all of its input before it takes the store's write
// lock, so that other writers go on while a slow producer writes. Each row
// is kept as the values the insert binds, packed one after another (a type
// byte, then a number or a length and the bytes) in blocks of a few MiB,
// so that the rows cost about as much memory as the input, with no copy per
// value and no copy of all of them when a buffer grows.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Sqlite.h"

class HeldRows {
public:
    // Keeps a row: its values and the input line it ended on (for messages).
    void Add(int line, const std::vector<lurdbcli::SqlValue>& values);
    size_t Count() const { return m_count; }
    // Calls visit(line, values) for each row in the order they were added;
    // the views point into the held bytes.
    void ForEach(const std::function<void(int, std::span<const lurdbcli::ColumnView>)>& visit) const;

private:
    std::vector<std::string> m_blocks;  // whole rows; a block is never grown past the room it was made with
    std::string m_row;                  // the row being packed
    size_t m_count = 0;
};
