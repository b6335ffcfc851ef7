/*
 * Exercises File on real files inside the FileScratch fixture. The tests cover how mode texts and
 * letters open files, which name is kept after a failure, and the error reports. They also cover
 * locked block transfers and appends, offsets above 2 GiB, appends racing across forked processes,
 * Recreate and directory creation. Raised errors are checked with ExpectRaiseAt against the source
 * text and the location values that File.cpp raises with.
 */
#include "File.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ExpectRaise.h"
#include "FileScratch.h"
#include "LastError.h"

namespace {

using testing_lurutils::ExpectRaiseAt;
// Must equal Here in File.cpp, the source that every raised error carries.
constexpr const char* kSource = "GenModules\\LurUtils\\File";

class FileTest : public testing_lurutils::FileScratch {};

// What a mode text does with an existing file ("abc") and with a missing one.
struct ModeCase {
    const char* mode;
    bool opensExisting;
    // truncates is checked through the size right after the open, 0 instead of 3. reads and writes
    // are checked with a one-byte ReadAt at 0 and a one-byte WriteAt at 5, past the end.
    bool truncates;
    bool createsMissing;
    bool reads;
    bool writes;
};

TEST_F(FileTest, ModeTextsOpenAsTheirLettersSay) {
    // The expectations follow ParseMode's letter-by-letter override rules; the rows with comments
    // are the orders where a later letter is skipped or wins.
    const ModeCase cases[] = {
        {"rs", true, false, false, true, false},
        {"Ws", true, true, true, false, true},
        {"W+", true, true, true, true, true},
        {"Wr", true, true, true, false, true},  // 'r' is skipped after 'W'
        {"rW", true, true, true, false, true},  // 'W' wins, and takes read away
        {"R+", true, false, true, true, true},
        {"R", true, false, true, true, false},
        {"r+", true, false, false, true, true},
        {"w", false, false, true, false, true},
        {"w+", false, false, true, true, true},
        {"Rw", false, false, true, false, true},  // a later 'w' overrides 'R'
        {"wR", true, false, true, true, true},    // 'R' overrides 'w'
        {"WR", true, true, true, false, true},    // 'R' is skipped after 'W'
        {"s+", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The previous round removed the file and may have recreated it empty, so "abc" is written
        // again.
        Write("f", "abc");
        {
            // Scoped so that the handle is closed before the file is removed below.
            File f(W("f").c_str(), c.mode, false, false);
            EXPECT_EQ(f.IsOpen(), c.opensExisting);
            EXPECT_EQ(f.GetName(), c.opensExisting ? W("f") : "");
            if (f.IsOpen()) {
                EXPECT_EQ(f.GetSize(false), c.truncates ? 0u : 3u);
                char byte;
                EXPECT_EQ(f.ReadAt(&byte, 1, 0, nullptr, false) == 0, c.reads);
                EXPECT_EQ(f.WriteAt("z", 5, 1, nullptr, false) == 0, c.writes);
            }
        }
        std::filesystem::remove(P("f"));
        // The same mode on a missing file: only a final disposition that creates a file should
        // produce one.
        File g(W("f").c_str(), c.mode, false, false);
        EXPECT_EQ(g.IsOpen(), c.createsMissing);
        EXPECT_EQ(Has("f"), c.createsMissing);
    }
    File none;
    // "s+" names no disposition, so the platform refuses the open.
    EXPECT_FALSE(none.Open(W("g").c_str(), "s+", false, false));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST_F(FileTest, OneLetterModes) {
    Write("f", "abc");
    {
        File f(W("f").c_str(), 'w', true);  // an existing file is opened, not truncated
        EXPECT_EQ(f.GetSize(true), 3u);
    }
    {
        File f(W("new").c_str(), 'w', true);  // a missing one is created
        EXPECT_TRUE(f.IsValid());
    }
    // With throwOnError false the object stays closed but keeps the name, and each call below
    // answers without raising.
    File missing(W("missing").c_str(), 'r', false);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetName(), W("missing"));  // kept although the open failed
    EXPECT_EQ(missing.GetSize(false), 0u);
    EXPECT_EQ(missing.Rewind(false), -1);
    EXPECT_TRUE(missing.Close(true));
    // 126 and 214 are the values File.cpp raises with for the letter open and the mode-text open.
    ExpectRaiseAt([&] { File f(W("missing").c_str(), 'r', true); }, win::ERROR_FILE_NOT_FOUND, kSource, 126,
                  StrVector(W("missing")));
    ExpectRaiseAt([&] { File f(W("missing").c_str(), "rs", false, true); }, win::ERROR_FILE_NOT_FOUND, kSource, 214,
                  StrVector(W("missing")));
    File reopened;
    EXPECT_TRUE(reopened.Open(W("f").c_str(), "rs", false, false));
    // This failed open first drops the file that was opened just before.
    EXPECT_FALSE(reopened.Open(W("missing").c_str(), "rs", false, false));
    EXPECT_EQ(reopened.GetName(), "");  // cleared by the failed mode-text open
}

TEST_F(FileTest, NamesOf260CharactersAreRefused) {
    // Padded so that the whole name is 259 characters, one under MAX_PATH.
    const std::string longName = W() + std::string(259 - W().size(), 'n');
    ASSERT_EQ(longName.size(), 259u);
    {
        File fits(longName.c_str(), "W+", false, false);
        EXPECT_TRUE(fits.IsOpen());
    }
    const std::string tooLong = longName + "x";
    File f;
    EXPECT_FALSE(f.Open(tooLong.c_str(), 'w', false));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(f.GetName(), tooLong);  // kept whole, not cut at 259
    // The mode-text path refuses the same name, with its own location value.
    ExpectRaiseAt([&] { File g(tooLong.c_str(), "W+", false, true); }, win::ERROR_FILENAME_EXCED_RANGE, kSource, 214,
                  StrVector(tooLong));
}

TEST_F(FileTest, BlocksAtOffsetsAndAppends) {
    File f(W("f").c_str(), "W+", false, true);
    // Each AppendLocked returns where its block started, 0 and then 10; Append then brings the
    // size to 22.
    EXPECT_EQ(f.AppendLocked("0123456789", 10), 0);
    EXPECT_EQ(f.AppendLocked("abcdefghij", 10), 10);
    uint32_t count = 0;
    EXPECT_EQ(f.Append("XY", 2, &count, true), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(f.GetSize(true), 22u);
    char buffer[100] = {};
    EXPECT_EQ(f.ReadLocked(buffer, 100, 2), 20u);  // short at the end
    EXPECT_EQ(std::string(buffer, 20), "23456789abcdefghijXY");
    // Overwrites "45" in place, so reading 6 bytes from offset 2 gives "23__67", and the file ends
    // as checked below.
    EXPECT_EQ(f.WriteAt("__", 4, 2, &count, true), 0u);
    EXPECT_EQ(f.ReadAt(buffer, 6, 2, &count, true), 0u);
    EXPECT_EQ(std::string(buffer, count), "23__67");
    EXPECT_EQ(f.Rewind(true), 0);
    EXPECT_TRUE(f.Close(true));
    EXPECT_EQ(f.GetName(), "");
    EXPECT_EQ(Read("f"), "0123__6789abcdefghijXY");
}

TEST_F(FileTest, OffsetsOf2GiBAndMoreAreReachedAsTheUnsignedValuesTheyAre) {
    // A sparse file: a hole of 3 GiB, then the bytes.
    File f(W("big").c_str(), "W+", false, true);
    // Both offsets are 2 GiB or more, so they would be negative as signed 32-bit values; the
    // second puts the last byte at 4 GiB - 1.
    for (const unsigned offset : {3u << 30, UINT32_MAX - 3}) {
        SCOPED_TRACE(offset);
        uint32_t count = 0;
        EXPECT_EQ(f.WriteAt("tail", offset, 4, &count, true), 0u);
        EXPECT_EQ(count, 4u);
        char buffer[8] = {};
        EXPECT_EQ(f.ReadLocked(buffer, 8, offset), 4u);
        EXPECT_EQ(std::string(buffer, 4), "tail");
        // At 4 GiB - 1 the position's low half is the failure value.
        EXPECT_EQ(f.ReadAt(buffer, 1, offset + 3, &count, true), 0u);
        EXPECT_EQ(std::string(buffer, count), "l");
    }
}

TEST_F(FileTest, LockedRangesRefuseTransfersAtOnce) {
    Write("f", std::string(20, 'x'));
    // 'w' opens the 20-byte file read-write without truncating it.
    File f(W("f").c_str(), 'w', true);
    const win::HANDLE other =
        win::CreateFileA(W("f").c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING, 0, 0);
    ASSERT_TRUE(win::LockFile(other, 5, 0, 30, 0));  // covers the end, where appends go
    char buffer[10];
    uint32_t count = 99;
    // Every transfer below overlaps bytes 5 to 34 and fails at once instead of waiting; count,
    // preset to 99, is reset to 0.
    EXPECT_EQ(f.ReadLocked(buffer, 10, 0), 0u);
    EXPECT_EQ(f.ReadAt(buffer, 10, 0, &count, false), win::ERROR_LOCK_VIOLATION);
    EXPECT_EQ(count, 0u);
    // The append would lock at the end, byte 20, which is inside the other handle's range.
    EXPECT_EQ(f.AppendLocked("a", 1), -1);
    EXPECT_EQ(f.Append("a", 1, nullptr, false), win::ERROR_LOCK_VIOLATION);
    ExpectRaiseAt([&] { f.WriteAt("a", 0, 10, nullptr, true); }, win::ERROR_LOCK_VIOLATION, kSource, 348,
                  StrVector(W("f")));
    ExpectRaiseAt([&] { f.ReadAt(buffer, 10, 0, nullptr, true); }, win::ERROR_LOCK_VIOLATION, kSource, 378,
                  StrVector(W("f")));
    // Rewind locks [0, 20), which overlaps the other lock.
    ExpectRaiseAt([&] { f.Rewind(true); }, win::ERROR_LOCK_VIOLATION, kSource, 428, StrVector(W("f")));
    EXPECT_EQ(f.ReadLocked(buffer, 5, 0), 5u);  // the range before the lock is free
    win::CloseHandle(other);
    // Once the other handle is closed, its lock is gone and the append lands at the end, byte 20.
    EXPECT_EQ(f.AppendLocked("a", 1), 20);
}

// Four processes append tagged records as fast as they can, in turn with
// AppendLocked and Append: every record must be in the file once, and every
// offset AppendLocked reports must hold its own record.
TEST_F(FileTest, ConcurrentAppendsNeitherOverwriteNorMisreport) {
    // Each record is the writer's letter, 14 digits and a newline, exactly kSize bytes; snprintf
    // needs the 17th byte for its terminator.
    constexpr int kWriters = 4;
    constexpr int kRecords = 1000;
    constexpr unsigned kSize = 16;
    { File create(W("log").c_str(), "W+", false, true); }
    // Each writer opens the log with 'w', which keeps the existing file, and alternates
    // AppendLocked on even records with Append on odd ones, retrying until one succeeds. Only
    // AppendLocked reports an offset, which is written with the record to the writer's own report
    // file.
    const auto appendAll = [&](int writer) {
        FILE* report = std::fopen(P("report" + std::to_string(writer)).c_str(), "w");
        File f(W("log").c_str(), 'w', true);
        for (int i = 0; i < kRecords; ++i) {
            char record[kSize + 1];
            std::snprintf(record, sizeof record, "%c%014d\n", 'a' + writer, i);
            for (;;) {  // a refused append changed nothing: try again
                if (i % 2 == 1) {
                    if (f.Append(record, kSize, nullptr, false) == 0) break;
                    continue;
                }
                const int32_t at = f.AppendLocked(record, kSize);
                if (at >= 0) {
                    std::fprintf(report, "%d %s", at, record);
                    break;
                }
            }
        }
        std::fclose(report);
    };
    pid_t children[kWriters - 1];
    for (int writer = 1; writer < kWriters; ++writer) {
        // Writers 1 to 3 run in forked children, and writer 0 runs in the test process itself.
        children[writer - 1] = fork();
        ASSERT_GE(children[writer - 1], 0);
        if (children[writer - 1] == 0) {
            appendAll(writer);
            // _exit ends the child without exit handlers or stdio flushing, so nothing of the test
            // framework runs twice.
            _exit(0);
        }
    }
    appendAll(0);
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A status of 0 means that the child exited normally with code 0.
        ASSERT_EQ(status, 0);
    }

    const std::string log = Read("log");
    // 4 writers x 1000 records x 16 bytes = 64000 bytes, so nothing was lost and nothing was
    // doubled.
    ASSERT_EQ(log.size(), size_t(kWriters) * kRecords * kSize);
    std::map<std::string, int> seen;
    // The keys leave out the newline; 4000 distinct keys means that no record overwrote another.
    for (size_t at = 0; at < log.size(); at += kSize) ++seen[log.substr(at, kSize - 1)];
    EXPECT_EQ(seen.size(), size_t(kWriters) * kRecords);
    for (int writer = 0; writer < kWriters; ++writer) {
        FILE* in = std::fopen(P("report" + std::to_string(writer)).c_str(), "r");
        int at = 0;
        char record[kSize + 1];
        // %15s stops at the newline, so record holds the same 15 characters as the keys above.
        while (std::fscanf(in, "%d %15s", &at, record) == 2) {
            EXPECT_EQ(log.substr(at, kSize - 1), record) << "at " << at;
        }
        std::fclose(in);
    }
}

TEST_F(FileTest, RecreateEmptiesTheFileUnderItsName) {
    Write("f", "abc");
    File f(W("f").c_str(), 'r', true);
    // The file was opened read-only with 'r'; Recreate empties it and makes it writable under the
    // same name.
    EXPECT_TRUE(f.Recreate());
    EXPECT_EQ(f.GetSize(true), 0u);
    EXPECT_EQ(f.GetName(), W("f"));
    EXPECT_EQ(f.WriteAt("x", 0, 1, nullptr, true), 0u);
}

TEST_F(FileTest, CreatesMissingDirectoriesOnlyForWriting) {
    File reader(W("a\\b\\f.txt").c_str(), "R", true, false);  // 'R' alone: read access only
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(Has("a"));
    // 'W' asks for write access, so a\b is created first and the open succeeds.
    File writer(W("a\\b\\f.txt").c_str(), "Ws", true, true);
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_TRUE(Has("a/b/f.txt"));
}

}  // namespace
