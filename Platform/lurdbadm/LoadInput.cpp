#include "LoadInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "CodePage.h"
#include "TextFile.h"

namespace {

// A read of a regular file; a stream's bytes are held in blocks of
// kHeldBlockBytes, which never grow, so holding them copies nothing.
constexpr size_t kFileBlockBytes = size_t(64) << 10;
constexpr size_t kHeldBlockBytes = size_t(4) << 20;

// 64-bit FNV-1a: any change of the bytes changes it, but by a chance of
// one in 2^64.
constexpr uint64_t kChecksumStart = 0xcbf29ce484222325ULL;
uint64_t Checksum(uint64_t checksum, const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        checksum = (checksum ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
    }
    return checksum;
}

}  // namespace

LoadInput::LoadInput(const std::string& argument) {
    m_standardInput = argument == "-";
    m_nameCp1250 = m_standardInput ? "standard input" : argument;
    m_name = win::Cp1250ToUtf8(m_nameCp1250);
    m_fd = m_standardInput ? STDIN_FILENO : win::OpenInputDescriptor(argument);
    struct stat status {};
    if (::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // Standard input from where the shell left it.
        m_start = m_standardInput ? ::lseek(m_fd, 0, SEEK_CUR) : 0;
        m_regular = m_start >= 0;
    }
    m_stream.exceptions(std::ios::badbit);  // a failed read comes out as its TextFileError
}

LoadInput::~LoadInput() {
    if (!m_standardInput) ::close(m_fd);
}

std::istream& LoadInput::FromStart() {
    ++m_reading;
    if (m_reading == 2) {
        m_firstBytes = m_bytes;
        m_firstChecksum = m_checksum;
    }
    m_bytes = 0;
    m_checksum = kChecksumStart;
    m_offset = m_start;
    m_replayed = 0;
    setg(nullptr, nullptr, nullptr);
    m_stream.clear();
    return m_stream;
}

bool LoadInput::SameAsFirst() const { return !m_regular || (m_bytes == m_firstBytes && m_checksum == m_firstChecksum); }

void LoadInput::Fail(int error) const { throw win::TextFileError(win::ReadFailureText(m_nameCp1250, error)); }

LoadInput::int_type LoadInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_regular) return ReadFile();
    return m_reading == 1 ? HoldStream() : ReplayHeld();
}

LoadInput::int_type LoadInput::ReadFile() {
    m_block.resize(kFileBlockBytes);
    ssize_t got;
    while ((got = ::pread(m_fd, m_block.data(), m_block.size(), m_offset)) < 0) {
        if (errno != EINTR) Fail(errno);
    }
    if (got == 0) {
        // Standard input left at the end, as a reader that read it all leaves it.
        if (m_standardInput) ::lseek(m_fd, m_offset, SEEK_SET);
        return traits_type::eof();
    }
    m_offset += got;
    m_bytes += static_cast<uint64_t>(got);
    m_checksum = Checksum(m_checksum, m_block.data(), static_cast<size_t>(got));
    setg(m_block.data(), m_block.data(), m_block.data() + got);
    return traits_type::to_int_type(*gptr());
}

LoadInput::int_type LoadInput::HoldStream() {
    if (m_held.empty() || m_held.back().used == kHeldBlockBytes) {
        m_held.push_back({std::make_unique_for_overwrite<char[]>(kHeldBlockBytes), 0});
    }
    HeldBlock& block = m_held.back();
    // One byte past the bound is asked for, to tell a stream of exactly the
    // bound from a longer one.
    const size_t room = std::min(kHeldBlockBytes - block.used, win::kMaxStreamBytes + 1 - m_heldBytes);
    ssize_t got;
    while ((got = ::read(m_fd, block.bytes.get() + block.used, room)) < 0) {
        if (errno != EINTR) Fail(errno);
    }
    if (got == 0) return traits_type::eof();
    m_heldBytes += static_cast<size_t>(got);
    if (m_heldBytes > win::kMaxStreamBytes) {
        throw win::TextFileError(m_nameCp1250 + " " + win::TooLongStreamText() + "; nothing was loaded");
    }
    // The block's earlier bytes stay in reach, for a reader's put-back.
    char* const bytes = block.bytes.get();
    setg(bytes, bytes + block.used, bytes + block.used + got);
    block.used += static_cast<size_t>(got);
    return traits_type::to_int_type(*gptr());
}

LoadInput::int_type LoadInput::ReplayHeld() {
    if (m_replayed == m_held.size()) return traits_type::eof();
    HeldBlock& block = m_held[m_replayed++];
    if (block.used == 0) return traits_type::eof();
    setg(block.bytes.get(), block.bytes.get(), block.bytes.get() + block.used);
    return traits_type::to_int_type(*gptr());
}
