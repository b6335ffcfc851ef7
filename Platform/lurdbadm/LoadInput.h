// The CSV input of a load, read twice: once to check all of it before the
// store is taken for writing, so that a slow producer keeps no other writer
// waiting, and once more inside the write for the rows it inserts.
// A regular file (named, or standard input given with "<") is read from the
// file both times, a block at a time, so that a file of any size loads in
// bounded memory; the second reading must give the very bytes of the first
// (their count and a checksum of them), else the load is refused: the file
// was changed in between. Anything else (a pipe, a FIFO, a device) cannot
// be read again: its bytes are held as they come, as they are (so rows cost
// the memory their text takes), and at most win::kMaxStreamBytes of them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

class LoadInput : private std::streambuf {
public:
    // "-" for standard input, else the path of a file (code page 1250, as
    // the command line gave it). Throws win::TextFileError for a file that
    // cannot be opened or is a directory.
    explicit LoadInput(const std::string& argument);
    ~LoadInput() override;
    LoadInput(const LoadInput&) = delete;
    LoadInput& operator=(const LoadInput&) = delete;

    // The input as messages name it (UTF-8): "standard input" or the path.
    const std::string& Name() const { return m_name; }

    // The input from its start: the first call reads it from its source,
    // the second reads it again. A read that fails, or a stream longer than
    // win::kMaxStreamBytes, raises win::TextFileError from the stream's call.
    std::istream& FromStart();

    // Once the second reading has reached the end: whether it gave the
    // bytes of the first.
    bool SameAsFirst() const;

private:
    int_type underflow() override;
    int_type ReadFile();
    int_type HoldStream();
    int_type ReplayHeld();
    [[noreturn]] void Fail(int error) const;

    // A block of a stream's bytes as they came.
    struct HeldBlock {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
    };

    std::string m_name;
    std::string m_nameCp1250;  // for win::TextFileError, whose text is code page 1250
    int m_fd = -1;             // closed at the end unless standard input
    bool m_standardInput = false;
    bool m_regular = false;  // read by position, from m_start, each time
    off_t m_start = 0;
    off_t m_offset = 0;
    int m_reading = 0;  // 1 the first, 2 the second
    std::vector<char> m_block;
    // The bytes a reading of a regular file gave: count and checksum.
    uint64_t m_bytes = 0;
    uint64_t m_checksum = 0;
    uint64_t m_firstBytes = 0;
    uint64_t m_firstChecksum = 0;
    std::vector<HeldBlock> m_held;
    size_t m_heldBytes = 0;
    size_t m_replayed = 0;  // held blocks given again
    std::istream m_stream{this};
};
