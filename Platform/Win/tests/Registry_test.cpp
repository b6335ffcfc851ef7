/*
 * Tests the registry calls that keep HKEY_LOCAL_MACHINE keys in a text file in .reg format, named
 * by LUR_REGISTRY. Each test gets a fresh temporary folder and points LUR_REGISTRY at a file
 * inside a subfolder that does not exist yet, so the first write must create both. The tests cover
 * reading values back, case-insensitive names (code page 1250 accents included), UTF-8 text in the
 * file, error codes, enumeration and deletion, and keeping lines the parser does not know. They
 * also cover concurrent writer processes, whole-key write/read/replace that only proceeds when the
 * key holds what was expected, replacement through a temporary file, symbolic links, and the
 * message describing the file.
 */
#include "Registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EnvScope.h"
#include "LastError.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so tmpl then holds the folder it created.
        char tmpl[] = "/tmp/lur_registry_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // The sub folder is deliberately absent. Only WriteFile or the registry code creates it.
        m_file = m_dir + "/sub/registry.reg";
        ::setenv("LUR_REGISTRY", m_file.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("LUR_REGISTRY");
        // remove_all takes the registry file together with any .lock or .tmp file left beside it.
        fs::remove_all(m_dir);
    }

    // Reads the whole registry file as bytes. A missing file yields empty text.
    std::string FileText() const {
        std::ifstream in(m_file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteFile(const std::string& text) const {
        // The parent folder is created first because the fixture leaves it absent.
        fs::create_directories(fs::path(m_file).parent_path());
        std::ofstream(m_file) << text;
    }

    HKEY Create(const char* path) {
        HKEY key = nullptr;
        // Creates the key, or opens it if it exists, with full access so the tests can write
        // through the handle.
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    void SetString(HKEY key, const char* name, const std::string& text) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                                 static_cast<uint32_t>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    void SetDword(HKEY key, const char* name, uint32_t n) {
        uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, bytes, 4), ERROR_SUCCESS);
    }
    // Returns exactly the number of bytes the call reports in size. A value over 260 bytes fails
    // the EXPECT instead (see QueryFailures).
    std::string Query(HKEY key, const char* name, uint32_t* type = nullptr) {
        uint8_t buf[260];
        uint32_t size = sizeof buf;
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, type, buf, &size), ERROR_SUCCESS);
        return std::string(reinterpret_cast<char*>(buf), size);
    }

    std::string m_dir;
    std::string m_file;
};

TEST_F(RegistryTest, WrittenValuesReadBackAndFileIsRegFormat) {
    HKEY key = Create("software\\ludbclients\\CARDB");
    SetString(key, "server", "db\"host\\1");
    SetDword(key, "timeout", 300);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    std::string text = FileText();
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\software\\ludbclients\\CARDB]"), std::string::npos);
    // In the file, a quote and a backslash inside a string are each escaped with a backslash.
    EXPECT_NE(text.find("\"server\"=\"db\\\"host\\\\1\""), std::string::npos);
    // A DWORD is written as eight lowercase hex digits, so 300 appears as 0000012c.
    EXPECT_NE(text.find("\"timeout\"=dword:0000012c"), std::string::npos);

    // Key and value names are case-insensitive.
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\LudbClients\\cardb", 0, KEY_READ, &again), ERROR_SUCCESS);
    uint32_t type = 0;
    EXPECT_EQ(Query(again, "SERVER", &type), std::string("db\"host\\1", 10));
    EXPECT_EQ(type, uint32_t(REG_SZ));
    EXPECT_EQ(Query(again, "timeout", &type), std::string("\x2c\x01\x00\x00", 4));
    EXPECT_EQ(type, uint32_t(REG_DWORD));
    RegCloseKey(again);

    // Accented letters fold too (code page 1250), whatever the locale:
    // "ÁRVÍZ" opens the key written as "árvíz".
    RegCloseKey(Create("software\\ludbclients\\\xE1rv\xEDz"));
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\ludbclients\\\xC1RV\xCDZ", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    RegCloseKey(again);
}

TEST_F(RegistryTest, TextsAreCp1250InsideAndUtf8InTheFile) {
    HKEY key = Create("software\\x");
    SetString(key, "name", "\xE1rv\xED\x7A");  // "árvíz" in code page 1250
    RegCloseKey(key);
    // The file holds the UTF-8 form of the code page 1250 text: 0xE1 becomes C3 A1 and 0xED
    // becomes C3 AD.
    EXPECT_NE(FileText().find("\"name\"=\"\xC3\xA1rv\xC3\xADz\""), std::string::npos);
    key = Create("software\\x");
    // The query returns code page 1250 again: five letters plus the zero make 6 bytes.
    EXPECT_EQ(Query(key, "name"), std::string("\xE1rv\xEDz", 6));
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryFailures) {
    HKEY key = Create("software\\q");
    SetString(key, "long", std::string(300, 'x'));
    uint8_t buf[260];
    uint32_t size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "long", nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
    // On ERROR_MORE_DATA, size reports the bytes needed: 300 characters plus the zero give 301.
    EXPECT_EQ(size, 301u);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\nothere", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the handle null.
    EXPECT_EQ(none, nullptr);

    // A key opened for reading cannot be written.
    HKEY ro = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\q", 0, KEY_READ, &ro), ERROR_SUCCESS);
    uint8_t one[4] = {1, 0, 0, 0};
    // A handle opened with KEY_READ refuses writes.
    EXPECT_EQ(RegSetValueExA(ro, "x", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(ro);
}

TEST_F(RegistryTest, EnumerateAndDeleteSubkeys) {
    HKEY parent = nullptr;
    // The parent key does not exist yet. Creating a deeper path makes every missing key along the
    // way.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\ludbclients", 0, KEY_READ, &parent), ERROR_FILE_NOT_FOUND);
    RegCloseKey(Create("software\\ludbclients\\beta"));
    RegCloseKey(Create("software\\ludbclients\\ALPHA\\deeper"));
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\ludbclients", 0, KEY_READ, &parent), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[260];
    // Enumeration runs until the first non-success code. size comes back as the name's length, so
    // the zero is not copied into names.
    for (uint32_t i = 0;; ++i) {
        uint32_t size = sizeof name;
        if (RegEnumKeyExA(parent, i, name, &size) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    // Names come back in the case they were created with.
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "beta"}));

    EXPECT_EQ(RegDeleteKeyA(parent, "alpha"), ERROR_ACCESS_DENIED);  // has a subkey
    // A delete path may reach several levels down. Subkeys must go before their parent.
    EXPECT_EQ(RegDeleteKeyA(parent, "ALPHA\\DEEPER"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, "alpha"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, "alpha"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_INVALID_PARAMETER);
    uint32_t size = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &size), ERROR_SUCCESS);
    EXPECT_STREQ(name, "beta");
    size = sizeof name;
    // With one subkey left, index 1 is past the end.
    EXPECT_EQ(RegEnumKeyExA(parent, 1, name, &size), ERROR_NO_MORE_ITEMS);
    RegCloseKey(parent);
}

// A value goes alone: the key, its other values and the other keys stay.
TEST_F(RegistryTest, DeleteValueRemovesThatValueAlone) {
    HKEY key = Create("software\\ludbclients\\S1");
    SetString(key, "server", "dbhost");
    SetString(key, "Dropping", "/data");
    RegCloseKey(Create("software\\ludbclients\\S2"));
    const std::string before = FileText();
    SetString(key, "other", "x");
    EXPECT_EQ(RegDeleteValueA(key, "OTHER"), ERROR_SUCCESS);  // names compare without case
    // Adding and then deleting a value restores the file byte for byte. The deletion leaves the
    // other values, the other key and the layout untouched.
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(RegDeleteValueA(key, "dropping"), ERROR_SUCCESS);
    // Null data and size pointers are accepted, and the call still reports whether the value
    // exists.
    EXPECT_EQ(RegQueryValueExA(key, "dropping", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "dropping"), ERROR_FILE_NOT_FOUND);
    uint32_t size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "server", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // With null data, size reports the length: "dbhost" plus the zero is 7 bytes.
    EXPECT_EQ(size, 7u);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\ludbclients\\S1", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(readOnly, "server"), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\ludbclients\\S1"), ERROR_SUCCESS);
    // The key was deleted through another path while this handle was open. The old handle then
    // finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "server"), ERROR_FILE_NOT_FOUND);  // the key is gone
    RegCloseKey(key);
}

TEST_F(RegistryTest, HandEditedFileIsReadAndUnknownLinesSurviveAWrite) {
    // A hand-written file with CRLF line ends, a comment, a hex value continued over two lines, a
    // hex(7) value and an unrecognised line.
    WriteFile(
        "Windows Registry Editor Version 5.00\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\software\\ludbclients\\S1]\r\n"
        "\"blob\"=hex:01,02,\\\r\n"
        "  ff\r\n"
        "\"multi\"=hex(7):41,00,00\r\n"
        "something odd\r\n");
    HKEY key = Create("software\\ludbclients\\S1");
    uint32_t type = 0;
    // The continuation line joins "01,02," to "ff".
    EXPECT_EQ(Query(key, "blob", &type), std::string("\x01\x02\xff", 3));
    EXPECT_EQ(type, uint32_t(REG_BINARY));
    EXPECT_EQ(Query(key, "multi", &type), std::string("A\0\0", 3));
    // A hex(7) value keeps its numeric type 7.
    EXPECT_EQ(type, 7u);
    SetDword(key, "new", 1);
    RegCloseKey(key);
    std::string text = FileText();
    // After a write, the unrecognised line and the hex(7) value are kept as written, while the
    // continued hex value is rewritten on one line.
    EXPECT_NE(text.find("something odd"), std::string::npos);
    EXPECT_NE(text.find("\"multi\"=hex(7):41,00,00"), std::string::npos);
    EXPECT_NE(text.find("\"blob\"=hex:01,02,ff"), std::string::npos);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    RegCloseKey(Create("software\\conc"));
    constexpr int kWriters = 4;
    constexpr int kValues = 15;
    std::vector<pid_t> writers;
    // Four forked processes each write 15 DWORDs to one key. The parent then checks all 60, which
    // fails if one writer's rewrite of the file drops values another wrote.
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY key = nullptr;
            // Each child stops at the first failing call and exits with that code, so a nonzero
            // status names the failure.
            int bad = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\conc", 0, KEY_ALL_ACCESS, &key);
            for (int i = 0; i < kValues && bad == 0; ++i) {
                std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                uint8_t d[4] = {uint8_t(i), 0, 0, 0};
                bad = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, d, 4);
            }
            ::_exit(bad);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = Create("software\\conc");
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            // The initializer list builds the 4 bytes of DWORD i, little-endian.
            EXPECT_EQ(Query(key, name.c_str()), std::string({char(i), 0, 0, 0})) << name;
        }
    RegCloseKey(key);
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(fs::path(m_file).parent_path()))
        EXPECT_TRUE(entry.path() == m_file || entry.path().string() == m_file + ".lock") << entry.path();
}

// A key written whole: made new, or found holding exactly the values given
// (in any case of its name), else refused with the file as it was; its undo
// deletes only a key holding exactly those values.
TEST_F(RegistryTest, AKeyIsWrittenWholeAndUndoneOnlyAsWritten) {
    // The string "here" is stored with its terminating zero, 5 bytes in all.
    const std::vector<RegKeyValue> mine = {{"server", REG_SZ, std::string("here", 5)},
                                           {"timeout", REG_DWORD, std::string(4, '\0')}};
    uint32_t disposition = 0;
    ASSERT_EQ(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", mine, true, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const std::string written = FileText();
    // The key is written as one block: values in the given order, lines ending in a bare \n.
    EXPECT_NE(written.find("[HKEY_LOCAL_MACHINE\\software\\k\\A]\n\"server\"=\"here\"\n\"timeout\"=dword:00000000\n"),
              std::string::npos)
        << written;
    // A path in another case finds the key holding exactly these values. With onlyNew that still
    // succeeds, reporting an existing key.
    ASSERT_EQ(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "SOFTWARE\\K\\a", mine, true, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // Each case differs from mine in one way. Both the write and the undo must refuse it with
    // ERROR_ALREADY_EXISTS and leave the file unchanged.
    const struct {
        const char* what;
        std::vector<RegKeyValue> values;
    } others[] = {
        {"another text", {mine[0], {"timeout", REG_DWORD, std::string("\1\0\0\0", 4)}}},
        {"another type", {{"server", REG_BINARY, std::string("here", 5)}, mine[1]}},
        {"a value fewer", {mine[0]}},
        {"a value more", {mine[0], mine[1], {"uselock", REG_DWORD, std::string(4, '\0')}}},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        EXPECT_EQ(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", other.values, true, nullptr),
                  ERROR_ALREADY_EXISTS);
        EXPECT_EQ(RegDeleteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", other.values), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(FileText(), written);
    }
    // A REG_DWORD given only 2 bytes is rejected.
    EXPECT_EQ(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\B", {{"n", REG_DWORD, "12"}}, true, nullptr),
              ERROR_INVALID_PARAMETER);
    // An empty path is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "", mine, true, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(FileText(), written);

    // Without onlyNew an existing key takes the values, keeping its others.
    ASSERT_EQ(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", {others[3].values[2]}, false, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // After the merge the key holds three values. Undoing with the original two fails, while
    // undoing with all three succeeds once.
    EXPECT_EQ(RegDeleteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", mine), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(RegDeleteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", others[3].values), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", others[3].values), ERROR_FILE_NOT_FOUND);
}

// A key read whole is replaced only while it holds what was read: a change
// another program made in between is kept.
TEST_F(RegistryTest, AKeyIsReplacedOnlyAsItWasRead) {
    const std::vector<RegKeyValue> read = {{"server", REG_SZ, std::string("here", 5)}};
    ASSERT_EQ(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", read, true, nullptr), ERROR_SUCCESS);
    std::vector<RegKeyValue> held;
    // A path in another case still reads the key, and the value keeps the name it was stored with.
    ASSERT_EQ(RegReadKeyWhole(HKEY_LOCAL_MACHINE, "SOFTWARE\\k\\a", held), ERROR_SUCCESS);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].name, "server");
    EXPECT_EQ(held[0].data, read[0].data);

    const std::vector<RegKeyValue> marked = {read[0], {"mark", REG_SZ, std::string("1", 2)}};
    // The replacement goes ahead because the key still holds exactly held.
    ASSERT_EQ(RegReplaceKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", held, marked), ERROR_SUCCESS);
    const std::string written = FileText();
    EXPECT_NE(written.find("[HKEY_LOCAL_MACHINE\\software\\k\\A]\n\"server\"=\"here\"\n\"mark\"=\"1\"\n"),
              std::string::npos)
        << written;
    // What was read is no longer what the key holds.
    EXPECT_EQ(RegReplaceKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", held, read), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(FileText(), written);
    // Replaced by fewer values: the others go.
    ASSERT_EQ(RegReplaceKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", marked, read), ERROR_SUCCESS);
    ASSERT_EQ(RegReadKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\A", held), ERROR_SUCCESS);
    EXPECT_EQ(held.size(), 1u);
    EXPECT_EQ(RegReadKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\B", held), ERROR_FILE_NOT_FOUND);
    // A missing key cannot be replaced, even with an empty expected list.
    EXPECT_EQ(RegReplaceKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\B", {}, read), ERROR_FILE_NOT_FOUND);
}

// Runs change in a child process that stops itself (SIGSTOP) each time a
// new text of the registry file is written and synced but not yet in
// place; at each stop the parent calls seen. The child's exit status.
template <class Change, class Seen>
int RunStoppingAtEachReplacement(Change change, Seen seen) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LUR_TEST_HALT_AT", "registry-replace:stop", 1);
        ::_exit(change());
    }
    int status = 0;
    // WUNTRACED makes waitpid also report stops. The loop ends at the first status that is not a
    // stop.
    while (::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
        seen();
        ::kill(child, SIGCONT);
    }
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A key is written whole in one replacement of the file: a reader (or a
// kill) between two replacements would otherwise find part of it.
TEST_F(RegistryTest, AKeyIsWrittenInOneReplacement) {
    // The file exists as empty text, so anything else seen at a stop would mean a partial write
    // reached it.
    WriteFile("");
    const std::vector<RegKeyValue> values = {{"service", REG_SZ, std::string("ONE", 4)},
                                             {"server", REG_SZ, std::string("here", 5)},
                                             {"timeout", REG_DWORD, std::string(4, '\0')}};
    int replacements = 0;
    const int status = RunStoppingAtEachReplacement(
        [&] { return RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\ONE", values, true, nullptr); },
        [&] {
            ++replacements;
            EXPECT_EQ(FileText(), "");  // the new text is not in place yet
        });
    EXPECT_EQ(status, 0);
    // Three values written whole must cost exactly one replacement.
    EXPECT_EQ(replacements, 1);
    std::vector<RegKeyValue> held;
    ASSERT_EQ(RegReadKeyWhole(HKEY_LOCAL_MACHINE, "software\\k\\ONE", held), ERROR_SUCCESS);
    EXPECT_EQ(held.size(), values.size());
}

// A writer killed before its new text is in place leaves its temporary
// file beside the registry file; the next writer, under the same lock,
// replaces it and renames it away, and the killed change is not made.
TEST_F(RegistryTest, AKilledWritersTemporaryFileGoesWithTheNextWrite) {
    WriteFile("");
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LUR_TEST_HALT_AT", "registry-replace", 1);
        ::_exit(RegWriteKeyWhole(HKEY_LOCAL_MACHINE, "software\\killed", {}, true, nullptr));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The killed writer's new text stays in the .tmp file beside the registry file.
    EXPECT_TRUE(fs::exists(m_file + ".tmp"));

    // The next write must leave no .tmp behind, and the killed key must not appear.
    RegCloseKey(Create("software\\next"));
    for (const auto& entry : fs::directory_iterator(fs::path(m_file).parent_path()))
        EXPECT_TRUE(entry.path() == m_file || entry.path().string() == m_file + ".lock") << entry.path();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\killed", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\next", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A registry file that is a symbolic link stays one: a write replaces the
// file it names, in that file's folder, so that every program reading
// either path sees every change.
TEST_F(RegistryTest, ALinkedRegistryFileIsWrittenThroughItsLink) {
    const std::string real = m_dir + "/real/registry.reg";
    fs::create_directories(m_dir + "/real");
    fs::create_directories(fs::path(m_file).parent_path());
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link, the text it holds
        bool targetExists;
    } cases[] = {
        {"an absolute link", {{m_file, real}}, true},
        {"a relative link", {{m_file, "../real/registry.reg"}}, true},
        {"a link to a link", {{m_file, m_dir + "/middle.reg"}, {m_dir + "/middle.reg", "real/registry.reg"}}, true},
        {"a link to no file yet", {{m_file, real}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts fresh. When targetExists, the target is seeded with a key named kept so
        // the test can see the old contents were read.
        fs::remove(real);
        if (c.targetExists)
            std::ofstream(real) << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\kept]\n";
        for (const auto& [link, text] : c.links) {
            fs::remove(link);
            // Relative link texts resolve against the link's own folder: from sub, "../real"
            // reaches m_dir/real, and from m_dir, "real/registry.reg" does.
            fs::create_symlink(text, link);
        }
        RegCloseKey(Create("software\\through"));
        // The write must leave every link a link.
        for (const auto& [link, text] : c.links) EXPECT_TRUE(fs::is_symlink(link)) << link;
        std::ifstream in(real);
        std::stringstream written;
        written << in.rdbuf();
        EXPECT_NE(written.str().find("[HKEY_LOCAL_MACHINE\\software\\through]"), std::string::npos) << written.str();
        // kept survives only when the target existed before the write.
        EXPECT_EQ(written.str().find("kept") != std::string::npos, c.targetExists) << written.str();
        // Reading through the link must show the same text as the real file.
        EXPECT_EQ(FileText(), written.str());
        // Neither the link's folder nor the target's folder may keep a .tmp file.
        for (const std::string& folder : {m_dir + "/real", fs::path(m_file).parent_path().string()})
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A message about a key that is not there names the file read, what chose
// it, and whether it could be read at all.
TEST_F(RegistryTest, DescribesTheFileItReads) {
    // Pointing XDG_CONFIG_HOME into the temporary folder makes the default path below predictable.
    const lurtest::EnvScope config("XDG_CONFIG_HOME", m_dir + "/config");
    const std::string named = "the registry file " + m_file + " that LUR_REGISTRY names";
    EXPECT_EQ(DescribeRegistryFile(), named + ", which does not exist");
    WriteFile("");
    EXPECT_EQ(DescribeRegistryFile(), named);
    fs::remove(m_file);
    fs::create_directory(m_file);
    // A folder in place of the file gives the system's error text "Is a directory".
    EXPECT_EQ(DescribeRegistryFile(), named + ", which cannot be read: Is a directory");
    // Both an unset and an empty LUR_REGISTRY fall back to the default path.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        const lurtest::EnvScope registry("LUR_REGISTRY", unset);
        EXPECT_EQ(DescribeRegistryFile(), "the registry file " + m_dir +
                                              "/config/lur/registry.reg (the default, as LUR_REGISTRY is not set), "
                                              "which does not exist");
    }
}

}  // namespace
