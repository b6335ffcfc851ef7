// Script files as the SQL session reads them: UTF-8 converted once to code
// page 1250, or code page 1250 taken byte for byte; a file that cannot be
// used gives its fault and no text at all.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>

#include "ScratchDir.h"
#include "SqlTextFile.h"
#include "TextFile.h"

namespace {

class SqlTextFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    lurtest::ScratchDir dir{"sqltext"};
};

TEST_F(SqlTextFileTest, ReadsUtf8AsCodePage1250OrBytesAsTheyAre) {
    // "árvíztűrő" in UTF-8 and in code page 1250; the byte-order mark goes.
    const std::string utf8 = "\xEF\xBB\xBFPRINT '\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91';";
    const std::string cp1250 = "PRINT '\xE1rv\xEDzt\xFBr\xF5';";
    SqlTextFile fromUtf8 = ReadSqlTextFile(Write("utf8.sql", utf8), SqlFileEncoding::Utf8);
    EXPECT_EQ(fromUtf8.fault, SqlTextFile::kNone);
    EXPECT_EQ(fromUtf8.text, cp1250);

    SqlTextFile raw = ReadSqlTextFile(Write("cp1250.sql", cp1250), SqlFileEncoding::Cp1250);
    EXPECT_EQ(raw.fault, SqlTextFile::kNone);
    EXPECT_EQ(raw.text, cp1250);
}

TEST_F(SqlTextFileTest, RefusesWhatCannotBeUsedWithItsFault) {
    const std::string badUtf8 = Write("bad.sql", "PRINT 'ok';\nPRINT '\xE1';");
    SqlTextFile bad = ReadSqlTextFile(badUtf8, SqlFileEncoding::Utf8);
    EXPECT_EQ(bad.fault, SqlTextFile::kBadText);
    EXPECT_TRUE(bad.text.empty());
    EXPECT_NE(bad.faultText.find(badUtf8), std::string::npos) << bad.faultText;
    EXPECT_NE(bad.faultText.find("byte 19"), std::string::npos) << bad.faultText;
    // The same bytes are a code page 1250 script.
    EXPECT_EQ(ReadSqlTextFile(badUtf8, SqlFileEncoding::Cp1250).fault, SqlTextFile::kNone);

    EXPECT_EQ(ReadSqlTextFile(Write("empty.sql", ""), SqlFileEncoding::Utf8).fault, SqlTextFile::kReadError);
    EXPECT_EQ(ReadSqlTextFile(dir.Path() + "/missing.sql", SqlFileEncoding::Utf8).fault, SqlTextFile::kCannotOpen);

    SqlTextFile input = DecodeSqlText("\xFF", SqlFileEncoding::Utf8, "standard input");
    EXPECT_EQ(input.fault, SqlTextFile::kBadText);
    EXPECT_EQ(input.faultText.rfind("standard input ", 0), 0u) << input.faultText;

    // A NUL byte would cut the text: refused in either encoding, by its offset.
    const std::string nul = Write("nul.sql", std::string("PRINT 'b\0c';\n", 13));
    for (SqlFileEncoding encoding : {SqlFileEncoding::Utf8, SqlFileEncoding::Cp1250}) {
        SqlTextFile refused = ReadSqlTextFile(nul, encoding);
        EXPECT_EQ(refused.fault, SqlTextFile::kBadText);
        EXPECT_TRUE(refused.text.empty());
        EXPECT_EQ(refused.faultText, nul + " holds a NUL byte at byte 8");
    }
}

TEST_F(SqlTextFileTest, BytesThatReadAsCodePage1250SayHowToTakeThem) {
    const struct {
        std::string bytes;
        std::string says;
    } cases[] = {
        {"PRINT '\xE1';", "f is not valid UTF-8 at byte 7; if it is code page 1250 text, give --encoding cp1250"},
        // Not code page 1250 text either: a NUL byte after the fault.
        {std::string("PRINT '\xE1';\0", 11), "f is not valid UTF-8 at byte 7"},
        // Valid UTF-8, of a character code page 1250 lacks.
        {"PRINT '\xE2\x9C\x93';", "f holds a character that code page 1250 lacks at byte 7"},
    };
    for (const auto& c : cases) {
        const SqlTextFile decoded = DecodeSqlText(c.bytes, SqlFileEncoding::Utf8, "f");
        EXPECT_EQ(decoded.fault, SqlTextFile::kBadText);
        EXPECT_EQ(decoded.faultText, c.says);
    }
}

// A regular file is read under a lock of the bytes each read takes: the
// bytes it holds, then past its end, where it would be read on had it
// grown. A range another writer holds locked refuses the whole file.
TEST_F(SqlTextFileTest, AFileIsReadUnderALockOfItsBytes) {
    const std::string text = "PRINT 'whole';\n";
    const std::string path = Write("locked.sql", text);
    for (const off_t start : {off_t(6), off_t(text.size())}) {
        SCOPED_TRACE(start);
        // Another open file description of it, as another process's.
        const int writer = open(path.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = 1;
        ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &lock), 0);
        const SqlTextFile refused = ReadSqlTextFile(path, SqlFileEncoding::Utf8);
        EXPECT_EQ(refused.fault, SqlTextFile::kReadError);
        EXPECT_TRUE(refused.text.empty());
        EXPECT_EQ(refused.faultText.rfind(path + " cannot be read: ", 0), 0u) << refused.faultText;
        close(writer);  // and its lock with it
        const SqlTextFile read = ReadSqlTextFile(path, SqlFileEncoding::Utf8);
        EXPECT_EQ(read.fault, SqlTextFile::kNone) << read.faultText;
        EXPECT_EQ(read.text, text);
    }
}

TEST_F(SqlTextFileTest, ReadsAStreamToItsEnd) {
    // By name: a device is read as a stream, not by its size (which is 0).
    SqlTextFile zero = ReadSqlTextFile("/dev/zero", SqlFileEncoding::Utf8);
    EXPECT_EQ(zero.fault, SqlTextFile::kBadText);
    EXPECT_EQ(zero.faultText, "/dev/zero holds a NUL byte at byte 0");
    EXPECT_EQ(ReadSqlTextFile("/dev/null", SqlFileEncoding::Utf8).faultText, "/dev/null is empty");
    // A file that says its size is 0 and holds text is read to its end too.
    SqlTextFile status = ReadSqlTextFile("/proc/self/status", SqlFileEncoding::Utf8);
    EXPECT_EQ(status.fault, SqlTextFile::kNone) << status.faultText;
    EXPECT_TRUE(status.text.starts_with("Name:")) << status.text;

    // Given a reader: converted as a file; nothing at all is an empty text.
    const std::string utf8 = "PRINT '\xC3\xA1';";
    size_t served = 0;
    const auto serve = [&](char* buffer, size_t size) -> long long {
        const size_t n = std::min(size, utf8.size() - served);
        utf8.copy(buffer, n, served);
        served += n;
        return static_cast<long long>(n);
    };
    SqlTextFile read = ReadSqlTextStream(serve, SqlFileEncoding::Utf8, "standard input");
    EXPECT_EQ(read.fault, SqlTextFile::kNone);
    EXPECT_EQ(read.text, "PRINT '\xE1';");
    SqlTextFile empty = ReadSqlTextStream(serve, SqlFileEncoding::Utf8, "standard input");
    EXPECT_EQ(empty.fault, SqlTextFile::kNone);
    EXPECT_EQ(empty.text, "");
    const auto failing = [](char*, size_t) -> long long {
        errno = EISDIR;
        return -1;
    };
    EXPECT_EQ(ReadSqlTextStream(failing, SqlFileEncoding::Utf8, "standard input").faultText,
              "standard input is a directory, not a file");
}

TEST_F(SqlTextFileTest, AFileLongerThanTheSessionCountsIsRefusedBeforeItIsRead) {
    // The session counts places in a text with 32 bits: a regular file (on
    // standard input here) larger than that would run cut short.
    bool read = false;
    const auto reader = [&read](char*, size_t) -> long long {
        read = true;
        return 0;
    };
    const win::ReadBound fiveGiB{SIZE_MAX, size_t(5) << 30};
    const SqlTextFile refused = ReadSqlTextStream(reader, SqlFileEncoding::Utf8, "standard input", fiveGiB);
    EXPECT_EQ(refused.fault, SqlTextFile::kReadError);
    EXPECT_EQ(refused.faultText,
              "standard input is longer than 4294967295 bytes (4 GiB), the most a script or an import file may hold");
    EXPECT_FALSE(read);

    // The same for a file named: a sparse one of 5 GiB, never read.
    const std::string big = Write("big.sql", "");
    ASSERT_EQ(truncate(big.c_str(), off_t(5) << 30), 0);
    const SqlTextFile named = ReadSqlTextFile(big, SqlFileEncoding::Utf8);
    EXPECT_EQ(named.fault, SqlTextFile::kReadError);
    EXPECT_EQ(named.faultText,
              big + " is longer than 4294967295 bytes (4 GiB), the most a script or an import file may hold");
}

}  // namespace
