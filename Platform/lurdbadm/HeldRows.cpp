/*
 * Packs rows into a compact byte form and reads them back as column views. Add encodes a row into
 * m_row as its line, its value count, then per value a type byte and its payload, and appends it
 * whole to the last block. ForEach walks the blocks in order and decodes the same layout. Encoder
 * and decoder must therefore agree field by field. Each block holds only whole rows.
 */
#include "HeldRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <variant>

using lurdbcli::Bytes;
using lurdbcli::ColumnView;
using lurdbcli::SqlValue;

namespace {

// The room of a new block; a longer row gets a block of its own size.
constexpr size_t kBlockBytes = size_t(4) << 20;

// Unsigned numbers take 7 bits a byte, most field values one or two.
void PutNumber(std::string& out, uint64_t number) {
    // Low 7 bits first, with the high bit set while more bytes follow: 300 is written 0xAC 0x02.
    for (; number >= 0x80; number >>= 7) out += static_cast<char>((number & 0x7F) | 0x80);
    out += static_cast<char>(number);
}

uint64_t TakeNumber(const char*& in) {
    uint64_t number = 0;
    for (int shift = 0;; shift += 7) {
        // Advances in past the number's last byte, the first one below 0x80.
        const auto byte = static_cast<unsigned char>(*in++);
        number |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return number;
    }
}

// Signed numbers zigzagged, so that small negative ones stay short too.
uint64_t Zigzag(long long value) {
    // Maps -1 to 1, 1 to 2 and -2 to 3, so small magnitudes of either sign take one byte.
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value < 0 ? -1 : 0);
}

long long Unzigzag(uint64_t number) {
    // Undoes Zigzag: 3 gives 1 ^ -1 = -2.
    return static_cast<long long>(number >> 1) ^ -static_cast<long long>(number & 1);
}

void PutBytes(std::string& out, const void* data, size_t size) {
    PutNumber(out, size);
    out.append(static_cast<const char*>(data), size);
}

}  // namespace

void HeldRows::Add(int line, const std::vector<SqlValue>& values) {
    m_row.clear();
    PutNumber(m_row, static_cast<uint32_t>(line));
    PutNumber(m_row, values.size());
    for (const SqlValue& value : values) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, long long>) {
                    m_row += static_cast<char>(SQLITE_INTEGER);
                    PutNumber(m_row, Zigzag(v));
                } else if constexpr (std::is_same_v<T, double>) {
                    m_row += static_cast<char>(SQLITE_FLOAT);
                    // The double's raw bytes are stored as they are; ForEach copies them back with
                    // memcpy, since they need not be aligned.
                    m_row.append(reinterpret_cast<const char*>(&v), sizeof v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    m_row += static_cast<char>(SQLITE_TEXT);
                    PutBytes(m_row, v.data(), v.size());
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    m_row += static_cast<char>(SQLITE_BLOB);
                    PutBytes(m_row, v.data(), v.size());
                } else {
                    m_row += static_cast<char>(SQLITE_NULL);
                }
            },
            value);
    }
    // A row that does not fit the spare room of the last block starts a new one. A block is
    // reserved for at least its first row, so appending never reallocates a block or splits a row.
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < m_row.size()) {
        m_blocks.emplace_back().reserve(std::max(kBlockBytes, m_row.size()));
    }
    m_blocks.back() += m_row;
    ++m_count;
}

void HeldRows::ForEach(const std::function<void(int, std::span<const ColumnView>)>& visit) const {
    std::vector<ColumnView> row;
    for (const std::string& block : m_blocks) {
        for (const char* in = block.data(); in != block.data() + block.size();) {
            const auto line = static_cast<int>(TakeNumber(in));
            row.resize(TakeNumber(in));
            for (ColumnView& view : row) {
                // Reset, so that a field set for an earlier row's value does not linger in this
                // one.
                view = ColumnView{};
                view.type = static_cast<unsigned char>(*in++);
                switch (view.type) {
                    case SQLITE_INTEGER: view.integer = Unzigzag(TakeNumber(in)); break;
                    case SQLITE_FLOAT:
                        std::memcpy(&view.real, in, sizeof view.real);
                        in += sizeof view.real;
                        break;
                    case SQLITE_TEXT:
                    case SQLITE_BLOB:
                        view.size = TakeNumber(in);
                        // The text or blob bytes are not copied: data points into the block.
                        view.data = in;
                        in += view.size;
                        break;
                    // SQLITE_NULL has no payload after its type byte.
                    default: break;
                }
            }
            visit(line, row);
        }
    }
}
