// The input of a load read twice: a stream's bytes held, to the bound of a
// stream and not one byte past it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "LoadInput.h"
#include "TestService.h"
#include "TextFile.h"

namespace {

// What the writer sends: a run of a prime length, so that a block of the
// held bytes given again out of its place would not match.
constexpr size_t kPeriod = 251;
const std::string& Pattern() {
    static const std::string pattern = [] {
        std::string bytes((size_t(1) << 20) + kPeriod, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i % kPeriod) * 7 + 1);
        return bytes;
    }();
    return pattern;
}
const char* PatternAt(uint64_t offset) { return Pattern().data() + offset % kPeriod; }

// Reads in to its end; the count of bytes read, and whether they were the
// pattern's.
uint64_t ReadPattern(std::istream& in, bool& asSent) {
    std::string chunk(size_t(1) << 20, '\0');
    uint64_t offset = 0;
    asSent = true;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        asSent = asSent && std::memcmp(chunk.data(), PatternAt(offset), got) == 0;
        offset += got;
    }
    return offset;
}

// A FIFO whose writer sends size bytes of the pattern, then ends it.
class PatternFifo {
public:
    PatternFifo(const std::string& path, uint64_t size) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        m_writer = std::thread([path, size] {
            const int fd = open(path.c_str(), O_WRONLY);
            for (uint64_t offset = 0; fd >= 0 && offset < size;) {
                const size_t length = static_cast<size_t>(std::min<uint64_t>(size_t(1) << 16, size - offset));
                const ssize_t written = write(fd, PatternAt(offset), length);
                if (written <= 0) break;
                offset += static_cast<uint64_t>(written);
            }
            if (fd >= 0) close(fd);
        });
    }
    ~PatternFifo() { m_writer.join(); }

private:
    std::thread m_writer;
};

TEST(LoadInputTest, AStreamOfTheBoundIsHeldWholeAndGivenAgain) {
    testsupport::TempServiceDir dir;
    const std::string path = dir.Path() + "/rows.fifo";
    PatternFifo fifo(path, win::kMaxStreamBytes);
    LoadInput input(path);
    bool asSent = false;
    EXPECT_EQ(ReadPattern(input.FromStart(), asSent), win::kMaxStreamBytes);
    EXPECT_TRUE(asSent);
    EXPECT_EQ(ReadPattern(input.FromStart(), asSent), win::kMaxStreamBytes);
    EXPECT_TRUE(asSent);
    EXPECT_TRUE(input.SameAsFirst());
}

TEST(LoadInputTest, AStreamOneBytePastTheBoundIsRefused) {
    testsupport::TempServiceDir dir;
    const std::string path = dir.Path() + "/rows.fifo";
    PatternFifo fifo(path, win::kMaxStreamBytes + 1);
    LoadInput input(path);
    bool asSent = false;
    try {
        ReadPattern(input.FromStart(), asSent);
        ADD_FAILURE() << "read past the bound";
    } catch (const win::TextFileError& error) {
        EXPECT_EQ(std::string(error.what()), path +
                                                 " is longer than 256 MiB (268435456 bytes), the most read from a "
                                                 "pipe or a device; give it as a file; nothing was loaded");
    }
}

}  // namespace
