/*
 * Tests how LuConn keeps client settings in a registry file: reading turns stored values into
 * ConnectInfo fields by their size rules, and writing, reading, listing and deleting work on
 * service keys found in any case of their name. Creation refuses a key that already exists and
 * leaves nothing behind when the file cannot take the key with its values. Writing fails when the
 * file cannot be created at all. SetUp points LUR_REGISTRY at a file in a fresh temporary
 * directory, and TearDown unsets it and removes the directory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "LuConn.h"
#include "Registry.h"

namespace fs = std::filesystem;

namespace {

class ClientSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template must be a writable array rather than
        // a literal.
        char tmpl[] = "/tmp/lur_settings_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_file = m_dir + "/registry.reg";
        ::setenv("LUR_REGISTRY", m_file.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("LUR_REGISTRY");
        fs::remove_all(m_dir);
    }
    // Writes a registry holding one service key with the given value lines.
    void WriteService(const std::string& service, const std::string& valueLines) const {
        // Opening the ofstream truncates the file, so each call leaves only this one service key;
        // the loop below therefore never sees an earlier case's values.
        std::ofstream(m_file) << "Windows Registry Editor Version 5.00\n\n"
                              << "[HKEY_LOCAL_MACHINE\\software\\ludbclients\\" << service << "]\n"
                              << valueLines;
    }

    std::string Registry() const {
        std::ifstream in(m_file, std::ios::binary);
        // The file is read as raw bytes so the tests can compare whole files for exact equality.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_dir;
    std::string m_file;
};

TEST_F(ClientSettingsTest, ValuesAreTakenAsTheRulesSay) {
    struct Case {
        const char* what;
        std::string lines;
        std::function<void(const ConnectInfo&)> check;
    };
    // 31 and 32 characters bracket the longest server text that is kept; one more character leaves
    // the field empty rather than cut.
    const std::string s31(31, 's');
    const std::string s32(32, 's');
    const std::vector<Case> cases = {
        {"text of 31 characters is taken", "\"server\"=\"" + s31 + "\"\n",
         [&](const ConnectInfo& i) { EXPECT_EQ(i.GetText(ConnectInfo::kServer), s31); }},
        {"text of 32 characters leaves the field empty", "\"server\"=\"" + s32 + "\"\n",
         [](const ConnectInfo& i) { EXPECT_EQ(i.GetText(ConnectInfo::kServer), ""); }},
        {"page counts keep their low byte", "\"regdbpages\"=dword:0000012c\n\"regowlpages\"=dword:000000ff\n",
         [](const ConnectInfo& i) {
             // dword 0x12c is 300, and only its low byte 0x2c, which is 44, is kept; 0xff is kept
             // whole as 255.
             EXPECT_EQ(i.GetInt(ConnectInfo::kRegDbPages), 44);
             EXPECT_EQ(i.GetInt(ConnectInfo::kRegOwlPages), 255);
         }},
        {"timeout is taken whole", "\"timeout\"=dword:0000012c\n",
         [](const ConnectInfo& i) { EXPECT_EQ(i.GetInt(ConnectInfo::kTimeout), 300); }},
        {"a flag stored as text takes its first byte", "\"useblob\"=\"1\"\n",
         [](const ConnectInfo& i) { EXPECT_EQ(i.GetFlag(ConnectInfo::kUseBlob), 0x31); }},
        {"flags take the first byte of a number", "\"uselock\"=dword:00000101\n\"enableevents\"=dword:00000002\n",
         [](const ConnectInfo& i) {
             // dword 0x101 keeps its first byte, 1; a flag stored as the text "1" keeps that
             // character's code 0x31.
             EXPECT_EQ(i.GetFlag(ConnectInfo::kUseLock), 1);
             EXPECT_EQ(i.GetFlag(ConnectInfo::kEnableEvents), 2);
         }},
        // Only the bytes a query returned count.
        {"an empty value leaves its flag zero", "\"useblob\"=hex:\n",
         [](const ConnectInfo& i) { EXPECT_EQ(i.GetFlag(ConnectInfo::kUseBlob), 0); }},
        {"a short number counts only its bytes", "\"timeout\"=hex:2c,01\n",
         [](const ConnectInfo& i) { EXPECT_EQ(i.GetInt(ConnectInfo::kTimeout), 300); }},
        {"a text without its zero is the bytes returned", "\"openmode\"=hex(1):72,77\n",
         [](const ConnectInfo& i) { EXPECT_EQ(i.GetText(ConnectInfo::kOpenMode), "rw"); }},
        {"missing values leave their fields zero", "",
         [](const ConnectInfo& i) {
             EXPECT_EQ(i.GetText(ConnectInfo::kUser), "");
             EXPECT_EQ(i.GetInt(ConnectInfo::kTimeout), 0);
             EXPECT_EQ(i.GetFlag(ConnectInfo::kUseBlob), 0);
         }},
    };
    // Every case rewrites the file and reads into a fresh block, so the cases do not depend on
    // each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteService("CARDB", c.lines);
        ConnectInfo info;
        // Filling the block with 0xAA means any field the read leaves untouched shows up as
        // non-zero; the "missing values" case therefore shows that the read zeroes the block
        // itself.
        std::memset(info.Data(), 0xAA, ConnectInfo::kSize);
        LuConn conn;
        ASSERT_TRUE(conn.ReadClientSettings("CARDB", info));
        // Block size, the constant and the process id are filled in whatever the registry holds,
        // and the password and empty text always come back empty.
        EXPECT_EQ(info.GetInt(ConnectInfo::kBlockSize), 251);
        EXPECT_EQ(info.GetInt(ConnectInfo::kConstant4), 4);
        EXPECT_EQ(info.GetInt(ConnectInfo::kProcessId), static_cast<int32_t>(::getpid()));
        EXPECT_EQ(info.GetText(ConnectInfo::kEmpty), "");
        EXPECT_EQ(info.GetText(ConnectInfo::kPassword), "");
        c.check(info);
    }
}

TEST_F(ClientSettingsTest, MissingKeyGivesFalseAndAZeroBlock) {
    ConnectInfo info;
    std::memset(info.Data(), 0xAA, ConnectInfo::kSize);
    LuConn conn;
    EXPECT_FALSE(conn.ReadClientSettings("NOSUCH", info));
    // On a missing key the whole block comes back zero, not only the fields that were checked.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.Data()), ConnectInfo::kSize),
              std::string(ConnectInfo::kSize, '\0'));
}

TEST_F(ClientSettingsTest, WriteReadDeleteAndList) {
    // ListClientServices appends to the list rather than replacing it, which is why "kept"
    // survives and why the list is cleared before the second call.
    std::vector<std::string> list{"kept"};
    LuConn::ListClientServices(list);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});  // nothing configured: unchanged

    ConnectInfo info;
    info.SetText(ConnectInfo::kService, "CARDB");
    info.SetText(ConnectInfo::kServer, "dbhost");
    info.SetText(ConnectInfo::kUser, "ADMIN");
    info.SetText(ConnectInfo::kOpenMode, "rw");
    info.SetText(ConnectInfo::kPassword, "SECRET");
    info.SetFlag(ConnectInfo::kUseBlob, 1);
    info.SetFlag(ConnectInfo::kUseLock, 1);
    info.SetInt(ConnectInfo::kTimeout, 300);
    info.SetInt(ConnectInfo::kRegDbPages, 20);
    ASSERT_TRUE(LuConn::WriteClientSettings("CARDB", info));
    ASSERT_TRUE(LuConn::WriteClientSettings("OTHER", info));

    LuConn conn;
    ConnectInfo read;
    // The key was written as "CARDB" but is found through "cardb".
    ASSERT_TRUE(conn.ReadClientSettings("cardb", read));  // key names ignore case
    EXPECT_EQ(read.GetText(ConnectInfo::kService), "CARDB");
    EXPECT_EQ(read.GetText(ConnectInfo::kServer), "dbhost");
    EXPECT_EQ(read.GetText(ConnectInfo::kUser), "ADMIN");
    EXPECT_EQ(read.GetText(ConnectInfo::kOpenMode), "rw");
    // A password that was set before writing reads back empty.
    EXPECT_EQ(read.GetText(ConnectInfo::kPassword), "");  // never stored
    EXPECT_EQ(read.GetFlag(ConnectInfo::kUseBlob), 1);
    EXPECT_EQ(read.GetFlag(ConnectInfo::kUseLock), 1);
    EXPECT_EQ(read.GetFlag(ConnectInfo::kEnableEvents), 0);
    EXPECT_EQ(read.GetInt(ConnectInfo::kTimeout), 300);
    EXPECT_EQ(read.GetInt(ConnectInfo::kRegDbPages), 20);
    // The registered service is "CARDB", as written, even though the read asked for "cardb".
    EXPECT_EQ(conn.GetRegisteredService(), "CARDB");
    // Only a bound on the computer name's length is checked, since its value depends on the host.
    EXPECT_LT(read.GetText(ConnectInfo::kComputer).size(), 16u);

    list.clear();
    LuConn::ListClientServices(list);
    EXPECT_EQ(list, (std::vector<std::string>{"CARDB", "OTHER"}));

    EXPECT_TRUE(LuConn::DeleteClientSettings("CARDB"));
    EXPECT_FALSE(LuConn::DeleteClientSettings("CARDB"));
    EXPECT_FALSE(conn.ReadClientSettings("CARDB", read));
}

TEST_F(ClientSettingsTest, CreateMakesANewKeyOnlyAndLeavesNothingOfOneItCannotWrite) {
    ConnectInfo theirs;
    theirs.SetText(ConnectInfo::kService, "CARDB");
    theirs.SetText(ConnectInfo::kServer, "elsewhere");
    theirs.SetText(ConnectInfo::kUser, "CLERK");
    ASSERT_TRUE(LuConn::WriteClientSettings("CARDB", theirs));
    const std::string before = Registry();
    ConnectInfo mine;
    mine.SetText(ConnectInfo::kServer, "localhost");

    // Another service's key, in any case of its name, is left as it is.
    int32_t failure = 0;
    // "cardb" matches the existing "CARDB" key, so creation fails with ERROR_ALREADY_EXISTS and
    // the file stays byte for byte the same.
    EXPECT_FALSE(LuConn::CreateClientSettings("cardb", mine, &failure));
    EXPECT_EQ(failure, win::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Registry(), before);

    ASSERT_TRUE(LuConn::CreateClientSettings("NEWDB", mine));
    LuConn conn;
    ConnectInfo read;
    ASSERT_TRUE(conn.ReadClientSettings("NEWDB", read));
    EXPECT_EQ(read.GetText(ConnectInfo::kServer), "localhost");
    ASSERT_TRUE(LuConn::DeleteClientSettings("NEWDB"));
    // Creating and then deleting a key returns the file to exactly its earlier bytes.
    ASSERT_EQ(Registry(), before);

    // Files that may not grow past the key alone: the key and its values
    // are one write, so nothing of the key is written.
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "software\\ludbclients\\NEWDB", 0, "",
                                   win::REG_OPTION_NON_VOLATILE, win::KEY_WRITE, nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    // The file's size with the bare key is measured, and the key is then deleted; a limit of that
    // size allows the key alone but not the key with its values.
    const auto keyAlone = static_cast<rlim_t>(fs::file_size(m_file));
    ASSERT_TRUE(LuConn::DeleteClientSettings("NEWDB"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{keyAlone, keyAlone};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(!LuConn::CreateClientSettings("NEWDB", mine, &failure) && failure == win::ERROR_FILE_TOO_LARGE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // No part of the key is left: the key and its values are one write, and it did not happen.
    EXPECT_EQ(Registry(), before);
}

TEST_F(ClientSettingsTest, WriteFailsWhenTheRegistryCannotBeWritten) {
    // The registry's directory is a plain file, so nothing can be created.
    std::ofstream(m_dir + "/blocker") << "x";
    ::setenv("LUR_REGISTRY", (m_dir + "/blocker/registry.reg").c_str(), 1);
    ConnectInfo info;
    EXPECT_FALSE(LuConn::WriteClientSettings("CARDB", info));
    EXPECT_FALSE(LuConn::DeleteClientSettings("CARDB"));
}

}  // namespace
