// lurdbadm as its users run it: services, schemas, CSV in and out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodePage.h"
#include "EnvScope.h"
#include "Registry.h"
#include "RunProgram.h"
#include "Store.h"
#include "TestService.h"
#include "TextFile.h"

using namespace lurdbcli;
using testsupport::RunAdmin;

namespace {

class LurdbadmTest : public ::testing::Test {
protected:
    std::string WriteFile(const std::string& name, const std::string& text) {
        const std::string path = dir.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The rows of a table as lurdbadm dumps them.
    std::string Dump(const std::string& arguments) {
        std::string output;
        EXPECT_EQ(RunAdmin("dump " + arguments, &output), 0) << output;
        return output;
    }

    testsupport::TempServiceDir dir;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RegistryText(const std::string& service, const char* value) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, ("software\\ludbclients\\" + service).c_str(), 0, win::KEY_READ,
                           &key) != 0) {
        return "<no key>";
    }
    char data[260] = {};
    uint32_t size = sizeof data;
    uint32_t type = 0;
    const int32_t rc = win::RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<uint8_t*>(data), &size);
    win::RegCloseKey(key);
    if (rc != 0) {
        return "<no value>";
    }
    if (type == win::REG_DWORD) {
        uint32_t number = 0;
        std::memcpy(&number, data, 4);
        return "dword:" + std::to_string(number);
    }
    return data;
}

TEST_F(LurdbadmTest, CreatesServiceWithRegistryKeyCatalogueAndFirstUser) {
    std::string output;
    ASSERT_EQ(RunAdmin("create-service Cardb Admin Secret --server dbhost --volumeid 42", &output), 0) << output;
    EXPECT_EQ(RegistryText("CARDB", "service"), "CARDB");
    EXPECT_EQ(RegistryText("cardb", "server"), "dbhost");
    EXPECT_EQ(RegistryText("CARDB", "defaultuser"), "ADMIN");
    EXPECT_EQ(RegistryText("CARDB", "timeout"), "dword:0");

    EXPECT_EQ(Dump("cardb sysdb tablespace"), "dbid,name,vermajor,verminor,versub,verbuild\n19,SYSDB,1,0,0,0\n");
    const std::string users = Dump("CARDB SYSDB dbuser");
    EXPECT_EQ(users.substr(0, 29), "userid,type,name,psw,enabled\n");
    EXPECT_EQ(users.substr(users.size() - 5), "0x01\n");
    EXPECT_EQ(users.find("ADMIN"), std::string::npos);  // kept scrambled
    EXPECT_EQ(*Store::Open("CARDB")->Param("volumeid"), "42");

    // A second creation and unusable names are refused.
    EXPECT_EQ(RunAdmin("create-service CARDB a b", &output), 1);
    EXPECT_NE(output.find("already has a store"), std::string::npos);
    for (const char* name : {"../up", "a/b", "a\\\\b", "x..y"}) {
        EXPECT_EQ(RunAdmin(std::string("create-service '") + name + "' a b", &output), 1) << name;
        EXPECT_NE(output.find("invalid service name"), std::string::npos) << output;
    }
    EXPECT_EQ(RegistryText("x..y", "service"), "<no key>");
    EXPECT_EQ(RunAdmin("create-service CARDB2 a", &output), 2);  // usage
}

TEST_F(LurdbadmTest, ServiceWhoseRegistryKeyFailsIsNotLeftBehind) {
    const std::string blocker = WriteFile("blocker", "a file, not a directory");
    setenv("LUR_REGISTRY", (blocker + "/registry.reg").c_str(), 1);
    std::string output;
    EXPECT_EQ(RunAdmin("create-service CARDB a b", &output), 1);
    EXPECT_NE(output.find("registry"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(Store::PathFor("CARDB")));
    setenv("LUR_REGISTRY", (dir.Path() + "/registry.reg").c_str(), 1);
    EXPECT_EQ(RunAdmin("create-service CARDB a b", &output), 0) << output;
}

// The registry file is shared by every data folder: a name it holds for a
// service elsewhere is refused before anything is made, and that service's
// entry stays as it was, byte for byte.
TEST_F(LurdbadmTest, ANameTheRegistryHoldsIsRefusedAndItsEntryKept) {
    std::string output;
    ASSERT_EQ(RunAdmin("create-service XDB owner key --server dbhost", &output), 0) << output;
    const std::string registry = dir.Path() + "/registry.reg";
    const std::string before = ReadText(registry);
    const std::string other = dir.Path() + "/other";
    std::filesystem::create_directory(other);
    {
        const lurtest::EnvScope otherFolder("LURDB_DATA", other);
        EXPECT_EQ(RunAdmin("create-service xdb clerk pass", &output), 1) << output;
        EXPECT_EQ(output, "lurdbadm: XDB is registered already in the registry file " + registry +
                              " that LUR_REGISTRY names, for the server dbhost, with its store in the data folder " +
                              std::filesystem::canonical(dir.Path() + "/data").string() +
                              "; nothing was created: choose another name, or remove the key "
                              "[HKEY_LOCAL_MACHINE\\software\\ludbclients\\XDB] from that file when its service "
                              "is gone\n");
        EXPECT_FALSE(std::filesystem::exists(Store::PathFor("XDB")));
    }
    EXPECT_EQ(ReadText(registry), before);
    EXPECT_EQ(Dump("XDB SYSDB tablespace"), "dbid,name,vermajor,verminor,versub,verbuild\n19,SYSDB,1,0,0,0\n");
}

// The rows "| spid | spname |" of the README's table of system privileges,
// as lurdbadm dumps the dictionary.
std::string ReadmePrivilegeRows() {
    std::istringstream readme(ReadText(std::string(LUR_SOURCE_DIR) + "/Platform/lurdbadm/README.md"));
    std::string rows = "spid,spname\n";
    for (std::string line; std::getline(readme, line);) {
        if (line.size() > 2 && line.compare(0, 2, "| ") == 0 && std::isdigit(static_cast<unsigned char>(line[2]))) {
            const size_t bar = line.find(" | ", 2);
            rows += line.substr(2, bar - 2) + "," + line.substr(bar + 3, line.size() - bar - 5) + "\n";
        }
    }
    return rows;
}

TEST_F(LurdbadmTest, ANewServiceOffersTheSystemPrivilegesTheReadmeLists) {
    const std::string expected = ReadmePrivilegeRows();
    EXPECT_NE(expected.find("\n1,CREATE SESSION\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find(",SELECT ANY TABLE\n"), std::string::npos) << expected;
    ASSERT_EQ(RunAdmin("create-service privs admin secret"), 0);
    EXPECT_EQ(Dump("privs SYSDB sysprivilegdict"), expected);
}

TEST_F(LurdbadmTest, CreatesTablespacesAndKeepsTheCatalogueInStep) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    std::string output;
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema"), &output), 0)
        << output;
    EXPECT_EQ(Dump("GARAGE SYSDB tablespace"),
              "dbid,name,vermajor,verminor,versub,verbuild\n19,SYSDB,1,0,0,0\n7,Garage,2,1,0,15\n");
    const std::string tables = Dump("GARAGE SYSDB tables");
    EXPECT_NE(tables.find(",Garage,Vehicle,10000\n"), std::string::npos) << tables;
    EXPECT_NE(tables.find(",Garage,ServiceLog,10001\n"), std::string::npos);
    const std::string fields = Dump("GARAGE SYSDB fields");
    EXPECT_NE(fields.find(",Garage,Vehicle,Plate,c,1,0,0\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find(",Garage,Vehicle,Volume,F,2,0,0\n"), std::string::npos);
    EXPECT_NE(fields.find(",Garage,ServiceLog,VehSrv,k,0,0,0\n"), std::string::npos);

    // A file whose second tablespace clashes creates neither.
    const std::string clash = WriteFile("clash.schema",
                                        "tablespace Fresh 8\ntable T\n field F c 4 n\n"
                                        "tablespace garage 9\ntable T\n field F c 4 n\n");
    EXPECT_EQ(RunAdmin("create-tablespace GARAGE " + clash, &output), 2);
    EXPECT_FALSE(Store::Open("GARAGE")->FindTablespace("Fresh").has_value());
    // So does one whose second tablespace fails while it is written, after
    // the first is in: its name passes the file's checks but is too long for
    // the catalogue's 32-byte name field.
    const std::string catalogue = Dump("GARAGE SYSDB tablespace");
    const std::string longName(40, 'N');
    const std::string tooLong = "tablespace " + longName + " 9\ntable T\n field F c 4 n\n";
    const std::string failing = WriteFile("failing.schema", "tablespace Fresh 8\ntable T\n field F c 4 n\n" + tooLong);
    EXPECT_EQ(RunAdmin("create-tablespace GARAGE " + failing, &output), 1);
    EXPECT_NE(output.find(longName), std::string::npos) << output;
    EXPECT_FALSE(Store::Open("GARAGE")->FindTablespace("Fresh").has_value());
    EXPECT_FALSE(Store::Open("GARAGE")->FindTablespace(longName).has_value());
    EXPECT_EQ(Dump("GARAGE SYSDB tablespace"), catalogue);
    const std::string bad = WriteFile("bad.schema", "tablespace X 8\ntable T\n field F q 4 n\n");
    EXPECT_EQ(RunAdmin("create-tablespace GARAGE " + bad, &output), 1);
    EXPECT_NE(output.find("line 3"), std::string::npos) << output;
}

TEST_F(LurdbadmTest, LoadsCsvAndDumpsItBack) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    const std::string csv =
        "VehId,Plate,Owner,Power,Mass,Volume,Ratio,Flag,Code\n"
        "1,ABC-123,\"Kovács, Ödön\",75,4000000000,1.5,0.25,Y,00FF10\n"
        "2,XYZ-9,\"say \"\"hi\"\"\",-3,0,0,0,0x01,\n"
        "\n";
    std::string output;
    ASSERT_EQ(RunAdmin("load GARAGE Garage vehicle " + WriteFile("v.csv", csv), &output), 0) << output;
    EXPECT_NE(output.find("2 rows loaded"), std::string::npos);
    EXPECT_EQ(Dump("GARAGE GARAGE Vehicle"),
              "VehId,Plate,Owner,Power,Mass,Volume,Ratio,Flag,Code\n"
              "1,ABC-123,\"Kovács, Ödön\",75,4000000000,1.5,0.25,Y,00FF100000000000\n"
              "2,XYZ-9,\"say \"\"hi\"\"\",-3,0,0,0,0x01,0000000000000000\n");

    // One bad row loads nothing and names its line; a key taken, in the
    // table (compared as its index compares) or on an earlier line, is named
    // with its values.
    struct Case {
        const char* rows;
        std::string message;
    };
    const std::string nothing = "; nothing of " + dir.Path() + "/bad.csv was loaded";
    const Case cases[] = {
        // Too long for 10 characters and a zero, and for 8 raw bytes.
        {"VehId,Plate\n3,AAA\n4,BBBBBBBBBBB\n",
         "lurdbadm: line 3: field Plate: bad value \"BBBBBBBBBBB\", longer than the field's 10 characters\n"},
        {"VehId,Code\n3,00\n4,00112233445566778\n",
         "lurdbadm: line 3: field Code: bad value \"00112233445566778\", longer than the field's 8 bytes\n"},
        {"VehId,Plate\n3,AAA\nx,BBB\n", "line 3"},
        {"VehId,Plate\n3,AAA\n1,NEW\n",
         "lurdbadm: line 3: Garage.Vehicle has a row with the unique key VehId = \"1\" already" + nothing + "\n"},
        {"VehId,Plate,Owner\n3,abc-123,\"Kovács, Ödön\"\n",
         "lurdbadm: line 2: Garage.Vehicle has a row with the unique key PlateOwner (Plate = \"abc-123\", Owner = "
         "\"Kovács, Ödön\") already" +
             nothing + "\n"},
        {"VehId,Plate\n3,AAA\n4,BBB\n3,CCC\n", "lurdbadm: line 4: an earlier line of " + dir.Path() +
                                                   "/bad.csv has the unique key VehId = \"3\" of Garage.Vehicle too" +
                                                   nothing + "\n"},
        {"VehId,Colour\n3,red\n", "no value field Colour"},
        {"VehId,Plate\n3\n", "line 2"},
        {"VehId,Plate\n3,\"open\n", "unterminated"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(RunAdmin("load GARAGE Garage Vehicle " + WriteFile("bad.csv", test.rows), &output), 1) << test.rows;
        EXPECT_NE(output.find(test.message), std::string::npos) << output;
    }
    EXPECT_EQ(Dump("GARAGE GARAGE Vehicle").find("\n3,"), std::string::npos);
    EXPECT_EQ(RunAdmin("dump GARAGE Garage Nowhere", &output), 1);
    EXPECT_EQ(RunAdmin("dump NOSERVICE Garage Vehicle", &output), 1);
    EXPECT_NE(output.find("no store"), std::string::npos);
}

// A quote opens a quoted value only as its first character; elsewhere it is
// a character of the value, as spreadsheets read it. Text after a closing
// quote is refused where it stands. dump quotes such values, so that what
// it writes loads back exactly.
TEST_F(LurdbadmTest, AQuoteInsideAValueIsACharacterOfIt) {
    for (const char* service : {"GARAGE", "COPY"}) {
        ASSERT_EQ(RunAdmin(std::string("create-service ") + service + " admin secret"), 0);
        ASSERT_EQ(RunAdmin(std::string("create-tablespace ") + service + " " +
                           testsupport::FixturePath("lurdbcli_garage.schema")),
                  0);
    }
    const std::string coordinate =
        "37\xC2\xB0"
        "36'37.8\"N 121\xC2\xB0"
        "2'17.9\"W";
    std::string output;
    ASSERT_EQ(RunAdmin("load GARAGE Garage Vehicle " +
                           WriteFile("quotes.csv", "VehId,Plate,Owner\n1,ab\"c,d\"e\n2,o,\"x\"\r\n3,A,\"\"\n4,B," +
                                                       coordinate + "\n"),
                       &output),
              0)
        << output;
    const std::string dumped = Dump("GARAGE Garage Vehicle");
    EXPECT_NE(dumped.find("\n1,\"ab\"\"c\",\"d\"\"e\","), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("\n2,o,x,"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("\n3,A,,"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("\n4,B,\"37\xC2\xB0"
                          "36'37.8\"\"N 121\xC2\xB0"
                          "2'17.9\"\"W\","),
              std::string::npos)
        << dumped;
    ASSERT_EQ(RunAdmin("load COPY Garage Vehicle " + WriteFile("dumped.csv", dumped), &output), 0) << output;
    EXPECT_EQ(Dump("COPY Garage Vehicle"), dumped);

    const std::string file = dir.Path() + "/bad.csv";
    const struct {
        const char* csv;
        std::string message;
    } refusals[] = {
        // Four values, ab"c and d"e, for three fields.
        {"VehId,Plate,Owner\n5,ab\"c,d\"e,f\n", "lurdbadm: line 2: 4 values for 3 fields\n"},
        {"VehId,Plate,Owner\n5,\"ab\"cd,e\n",
         "lurdbadm: line 2, field Plate: text after the closing quote of a quoted value (a quote inside a quoted "
         "value is written twice, \"\")\n"},
        {"VehId,Plate,Owner\n5,\"a\nb\" ,e\n", "lurdbadm: line 3, field Plate: text after the closing quote"},
        {"VehId,Plate\n5,a,\"b\"c\n", "lurdbadm: line 2, field 3: text after the closing quote"},
        {"VehId,\"Plate\"s\n5,a\n", "lurdbadm: line 1, header field 2: text after the closing quote"},
        // A CR alone after a quoted value of a line that is not the header:
        // the header ended in a line feed, so the lines do too.
        {"VehId,Plate\n5,\"a\"\r6,\"b\"\n", "lurdbadm: line 2, field Plate: text after the closing quote"},
        {"\"VehId\",\"Plate\"\n5,\"a\"\r\n6,\"b\"\r7,c\n",
         "lurdbadm: line 3, field Plate: text after the closing quote"},
    };
    for (const auto& c : refusals) {
        EXPECT_EQ(RunAdmin("load GARAGE Garage Vehicle " + WriteFile("bad.csv", c.csv), &output), 1) << c.csv;
        EXPECT_EQ(output.find(c.message), 0u) << output;
    }
    EXPECT_EQ(Dump("GARAGE Garage Vehicle"), dumped);
}

// A line of "" is one empty value, never a blank line: dump writes it for a
// row whose only value is empty, and load takes it back, so dump and load
// copy a table of one field exactly. A blank line is skipped.
TEST_F(LurdbadmTest, AnEmptyValueOfAOneFieldTableSurvivesDumpAndLoad) {
    const std::string schema = WriteFile("one.schema",
                                         "tablespace One 8\ntable Text\n  field V c 10 n\n"
                                         "table Row\n  field G g 0 n\n  field V c 10 n\n");
    for (const char* service : {"GARAGE", "COPY"}) {
        ASSERT_EQ(RunAdmin(std::string("create-service ") + service + " admin secret"), 0);
        ASSERT_EQ(RunAdmin(std::string("create-tablespace ") + service + " " + schema), 0);
        ASSERT_EQ(RunAdmin(std::string("create-tablespace ") + service + " " +
                           testsupport::FixturePath("lurdbcli_garage.schema")),
                  0);
    }
    std::string output;
    for (const char* table : {"Text", "Row"}) {
        SCOPED_TRACE(table);
        ASSERT_EQ(RunAdmin(std::string("load GARAGE One ") + table + " " +
                               WriteFile("one.csv", "V\na\n\"\"\n\r\n\nb\n\"\"\"\"\n\" \"\n"),
                           &output),
                  0);
        EXPECT_EQ(output, std::string("5 rows loaded into One.") + table + "\n");
        const std::string dumped = Dump(std::string("GARAGE One ") + table);
        EXPECT_EQ(dumped, "V\na\n\"\"\nb\n\"\"\"\"\n\" \"\n");
        ASSERT_EQ(RunAdmin(std::string("load COPY One ") + table + " " + WriteFile("dumped.csv", dumped), &output), 0)
            << output;
        EXPECT_EQ(Dump(std::string("COPY One ") + table), dumped);
    }
    // In a table of several fields, "" is one value too few.
    EXPECT_EQ(RunAdmin("load GARAGE Garage Vehicle " + WriteFile("few.csv", "VehId,Plate\n1,a\n\"\"\n"), &output), 1);
    EXPECT_EQ(output, "lurdbadm: line 3: 1 values for 2 fields, none for Plate\n");
    EXPECT_EQ(Dump("GARAGE Garage Vehicle"), "VehId,Plate,Owner,Power,Mass,Volume,Ratio,Flag,Code\n");
}

TEST_F(LurdbadmTest, UsersWhoseScrambledNamesDifferOnlyInCaseStayApart) {
    // "AAAAAA" and "AAAAAÁ" scramble to texts that differ only in the case
    // of their sixth letter.
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    std::string output;
    ASSERT_EQ(RunAdmin("add-user GARAGE AAAAAA one", &output), 0) << output;
    ASSERT_EQ(RunAdmin("add-user GARAGE AAAAAÁ two", &output), 0) << output;
    EXPECT_EQ(RunAdmin("remove-user GARAGE AAAAAÁ"), 0);
    EXPECT_EQ(RunAdmin("remove-user GARAGE AAAAAÁ"), 1);
    EXPECT_EQ(RunAdmin("remove-user GARAGE AAAAAA"), 0);
}

TEST_F(LurdbadmTest, UserCommandsChangeOnlyUsersThatExist) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("add-user GARAGE clerk pass"), 0);
    ASSERT_EQ(RunAdmin("add-user GARAGE temp pass"), 0);
    ASSERT_EQ(RunAdmin("disable-user garage Clerk"), 0);  // names in any case
    ASSERT_EQ(RunAdmin("remove-user GARAGE temp"), 0);
    // The first user enabled, the clerk kept but disabled, temp gone.
    const std::string users = Dump("GARAGE SYSDB dbuser");
    EXPECT_EQ(std::count(users.begin(), users.end(), '\n'), 3) << users;
    EXPECT_NE(users.find("0x01\n"), std::string::npos) << users;
    EXPECT_EQ(users.find("0x01\n"), users.rfind("0x01\n")) << users;

    struct Case {
        const char* arguments;
        int status;
        const char* message;
    };
    const Case refusals[] = {
        {"add-user GARAGE CLERK other", 1, "exists already"},
        {"disable-user GARAGE nobody", 1, "no user"},
        {"remove-user GARAGE temp", 1, "no user"},
        {"add-user NOSERVICE someone pass", 1, "no store"},
        {"add-user GARAGE 12345678901234567890123456789012 pass", 2, "1 to 31 characters"},
        {"add-user GARAGE someone 12345678901234567890123456789012", 2, "1 to 31 characters"},
        {"disable-user GARAGE", 2, "needs <service> <user>"},
    };
    for (const Case& c : refusals) {
        std::string output;
        EXPECT_EQ(RunAdmin(c.arguments, &output), c.status) << c.arguments;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
    }
    EXPECT_EQ(Dump("GARAGE SYSDB dbuser"), users);  // the refusals changed nothing
}

// Bad input of every kind is refused with exit status 1 (a file or value
// that cannot be used) or 2 (a command line that cannot be carried out), a
// message that says why, and no change to any store.
TEST_F(LurdbadmTest, BadInputIsRefusedClearlyAndChangesNothing) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    ASSERT_EQ(RunAdmin("load GARAGE Garage Vehicle " + WriteFile("v.csv", "VehId,Plate\n1,ABC-123\n")), 0);
    const std::string longText(100, 'x');
    const std::string longValue = "\"" + std::string(60, 'x') + "\"... (100 characters)";
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        // Schema files that define nothing, and limits of the store.
        {"create-tablespace GARAGE " + WriteFile("empty.schema", ""), 1, "defines no tablespace"},
        {"create-tablespace GARAGE " + WriteFile("comments.schema", "# nothing yet\n\n   # really\n"), 1,
         "defines no tablespace"},
        {"create-tablespace GARAGE " + dir.Path(), 1, "is a directory"},
        {"create-tablespace GARAGE " + WriteFile("long.schema", "tablespace Big 8\ntable T\n field F c 40000 n\n"), 1,
         "limit of 32767 bytes"},
        // Tablespaces already there, by name or by number.
        {"create-tablespace GARAGE " + WriteFile("name.schema", "tablespace garage 8\ntable T\n field F c 4 n\n"), 2,
         "already has a tablespace garage"},
        {"create-tablespace GARAGE " + WriteFile("number.schema", "tablespace Other 7\ntable T\n field F c 4 n\n"), 2,
         "number 7 of Other is taken by Garage"},
        // CSV headers and values.
        // Schema files are UTF-8 taken whole, and their own words are quoted in UTF-8.
        {"create-tablespace GARAGE " + WriteFile("latin1.schema", "tablespace \xC1rv 8\ntable T\n field F c 4 n\n"), 1,
         dir.Path() + "/latin1.schema is not valid UTF-8 at byte 11"},
        {"create-tablespace GARAGE " +
             WriteFile("cjk.schema", "tablespace Big 8\ntable \xE6\x97\xA5\n field F c 4 n\n"),
         1, dir.Path() + "/cjk.schema holds a character that code page 1250 lacks at byte 23"},
        {"create-tablespace GARAGE " + WriteFile("bare.schema", "tablespace \xC3\x81rv 8\ntable J\xC3\xA1rm\xC5\xB1\n"),
         1, "table J\xC3\xA1rm\xC5\xB1 has no fields"},
        {"load GARAGE Garage Vehicle " + WriteFile("twice.csv", "VehId,Plate,vehid\n2,A,3\n"), 1,
         "names the field \"vehid\" twice"},
        // Text that is not UTF-8 or that code page 1250 cannot hold, in the
        // header or a value, wherever its bad byte stands: nothing of the
        // file is loaded, nothing is stored as "?".
        {"load GARAGE Garage Vehicle " + WriteFile("cjk.csv",
                                                   "VehId,Owner\n2,Kov\xC3\xA1"
                                                   "cs\n3,\xE6\x97\xA5\xE6\x9C\xAC\n"),
         1,
         "lurdbadm: line 3, field Owner: \"\xE6\x97\xA5\xE6\x9C\xAC\" holds a character that code page 1250 lacks "
         "at byte 0 (\"\xE6\x97\xA5\", U+65E5)\n"},
        {"load GARAGE Garage Vehicle " + WriteFile("latin1.csv", "VehId,Owner\n2,\xE1rv\n"), 1,
         "lurdbadm: line 2, field Owner: \"\\xe1rv\" is not valid UTF-8 at byte 0 (the byte 0xE1); " + dir.Path() +
             "/latin1.csv is not UTF-8: convert a file written in code page 1250 with iconv -f CP1250 -t UTF-8\n"},
        {"load GARAGE Garage Vehicle " + WriteFile("cp1250.csv",
                                                   "VehId,Owner\n2,Kov\xC3\xA1"
                                                   "cs\n3,Ko\x9A"
                                                   "ice\n"),
         1, "lurdbadm: line 3, field Owner: \"Ko\\x9aice\" is not valid UTF-8 at byte 2 (the byte 0x9A); "},
        {"load GARAGE Garage Vehicle " + WriteFile("header.csv",
                                                   "VehId,Own\x9A"
                                                   "r\n2,x\n"),
         1, "lurdbadm: line 1, header field 2: \"Own\\x9ar\" is not valid UTF-8 at byte 3 (the byte 0x9A); "},
        {"load GARAGE Garage Vehicle " + WriteFile("cjkheader.csv", "VehId,\xE6\x97\xA5\n2,x\n"), 1,
         "lurdbadm: line 1, header field 2: \"\xE6\x97\xA5\" holds a character that code page 1250 lacks"},
        // A NUL byte is no text, in a value or in the header.
        {"load GARAGE Garage Vehicle " + WriteFile("nulheader.csv", std::string("VehId,Ow\0ner\n2,x\n", 17)), 1,
         "lurdbadm: line 1 holds a NUL byte at byte 8\n"},
        {"load GARAGE Garage Vehicle " + WriteFile("nulflag.csv", std::string("VehId,Flag\n2,A\n3,\0\n", 19)), 1,
         "lurdbadm: line 3 holds a NUL byte at byte 2\n"},
        {"load GARAGE Garage Vehicle " + WriteFile("empty.csv", ""), 1,
         "lurdbadm: " + dir.Path() + "/empty.csv is empty: a load needs a header line naming the fields\n"},
        {"load GARAGE Garage Vehicle " + WriteFile("blankheader.csv", "\nVehId,Plate\n2,x\n"), 1,
         "lurdbadm: line 1, header field 1 is empty: the first line of " + dir.Path() +
             "/blankheader.csv names a field of Vehicle for each value\n"},
        {"load GARAGE Garage Vehicle " + WriteFile("longvalue.csv", "VehId,Power\n2," + longText + "\n"), 1,
         "bad value " + longValue + ", not a whole number from"},
        // Lines ended by a carriage return alone run into one.
        {"load GARAGE Garage Vehicle " + WriteFile("cr.csv", "VehId,Plate,Owner\r500,a,b\r501,c,d\r"), 1,
         "lurdbadm: no value field Owner\\x0d500 in Vehicle: the lines of " + dir.Path() +
             "/cr.csv end in a carriage return alone (CR, as old spreadsheets write them); convert them to line "
             "feeds (tr '\\r' '\\n' < old.csv > new.csv) and load that\n"},
        // A header quoted as spreadsheets write it: its last quote is
        // followed by the lone CR.
        {"load GARAGE Garage Vehicle " + WriteFile("crquoted.csv", "\"VehId\",\"Plate\"\r5,\"a\"\r"), 1,
         "lurdbadm: line 1, header field 2: the lines of " + dir.Path() +
             "/crquoted.csv end in a carriage return alone (CR, as old spreadsheets write them); convert them to "
             "line feeds (tr '\\r' '\\n' < old.csv > new.csv) and load that\n"},
        {"load GARAGE Garage Vehicle " + WriteFile("crlastquoted.csv", "VehId,Plate,\"Owner\"\r5,a,\"b\"\r"), 1,
         "lurdbadm: line 1, header field 3: the lines of " + dir.Path() +
             "/crlastquoted.csv end in a carriage return alone"},
        {"load GARAGE Garage Vehicle " + WriteFile("few.csv", "VehId,Plate,Owner,Power\n2,A,B,1\n3,C\n"), 1,
         "lurdbadm: line 3: 2 values for 4 fields, none for Owner and Power\n"},
        // Every line is checked before anything is written: a bad last line
        // after good ones, from a file or from standard input.
        {"load GARAGE Garage Vehicle " + WriteFile("lastbad.csv", "VehId,Power\n2,1\n3,2\n4,3\n5,x\n"), 1,
         "lurdbadm: line 5: field Power: bad value \"x\", not a whole number"},
        {"load GARAGE Garage Vehicle - < " + WriteFile("lastbadin.csv", "VehId,Plate\n2,A\n3,B\n4,C\n5,D,E\n"), 1,
         "lurdbadm: line 5: 3 values for 2 fields\n"},
        // Command lines.
        {"create-service NEWSVC a b --verbose", 2, "unknown option \"--verbose\""},
        {"create-service NEWSVC a b --volumeid 12x", 2, "--volumeid needs a whole number from 0 to 4294967295"},
        {"create-service NEWSVC a b --volumeid 4294967296", 2, "--volumeid needs a whole number"},
        {"create-service \"$(printf 'a\\377b')\" a b", 2,
         "lurdbadm: argument 2 (a?b) is not valid UTF-8 at byte 1\nusage:"},
        {"add-user GARAGE clerk pass\xE6\x97\xA5", 2, "argument 4 (pass?) holds a character that code page 1250 lacks"},
        {"create-service NEWSVC a b --server \xC3\xA9\xE6\x97\xA5", 2, "argument 6 (\xC3\xA9?) holds a character"},
        // Service names that select another file or break the registry file.
        {"create-service .hidden a b", 1, "may not start with"},
        {"create-service -- a b", 1, "may not start with"},
        {"create-service 'a]b' a b", 1, "invalid service name"},
        {"create-service '[x' a b", 1, "invalid service name"},
        {"create-service \"$(printf 'a\\001b')\" a b", 1, "invalid service name"},
    };
    auto state = [&] {
        std::string files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/data")) {
            files += entry.path().filename().string() + "\n";
        }
        return files + Dump("GARAGE SYSDB tablespace") + Dump("GARAGE SYSDB tables") + Dump("GARAGE SYSDB fields") +
               Dump("GARAGE Garage Vehicle") + ReadText(dir.Path() + "/registry.reg");
    };
    const std::string before = state();
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(RunAdmin(c.arguments, &output), c.status) << c.arguments << ": " << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
        EXPECT_EQ(output.find("stoull"), std::string::npos) << output;
        EXPECT_EQ(output.find("UNIQUE constraint"), std::string::npos) << output;
    }
    EXPECT_EQ(state(), before);
}

// "lurdbadm load GARAGE Garage Vehicle -" whose producer pauses after the
// header and the first rows (VehId 1000 on, plate P and the id), until the
// test lets it write the last row (1,LAST) and end the input. The pipe
// itself paces the producer: a write of more than the pipe and the
// loader's read block can hold returns only once the loader has read past
// its header into the rows, where a load that wrote as it read would hold
// the store's write lock.
class PausedLoad {
public:
    explicit PausedLoad(const std::string& dir)
        : m_fifo(dir + "/rows.fifo"),
          m_call(testsupport::BinDir() + "/lurdbadm", {"load", "GARAGE", "Garage", "Vehicle", "-"}, dir + "/load.out",
                 dir + "/load.err") {
        m_call.inputFile = m_fifo;
    }
    ~PausedLoad() {
        if (m_producer > 0) kill(m_producer, SIGKILL), waitpid(m_producer, nullptr, 0);
        if (m_loader > 0) kill(m_loader, SIGKILL), waitpid(m_loader, nullptr, 0);
    }
    PausedLoad(const PausedLoad&) = delete;
    PausedLoad& operator=(const PausedLoad&) = delete;

    // Starts both; true once the loader has taken the first rows and waits
    // for more.
    bool Start() {
        int channel[2];
        if (mkfifo(m_fifo.c_str(), 0600) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) return false;
        // For 'a' the header and the first rows, 'r' back once they are
        // written; for 'b' the last row and the end of the input. (A socket
        // to the test, so that neither side is killed by writing to the other
        // after it has gone.)
        m_producer = fork();
        if (m_producer == 0) {
            close(channel[0]);
            const int fd = open(m_fifo.c_str(), O_WRONLY);  // waits for the loader
            const int capacity = fd >= 0 ? fcntl(fd, F_GETPIPE_SZ) : -1;
            char command = 0;
            if (capacity <= 0 || read(channel[1], &command, 1) != 1 || command != 'a') _exit(1);
            std::string first = "VehId,Plate\n";
            for (int id = 1000; first.size() <= static_cast<size_t>(capacity) + win::kStandardInputBlock + 64; ++id) {
                first += std::to_string(id) + ",P" + std::to_string(id) + "\n";
            }
            if (!WriteAll(fd, first) || send(channel[1], "r", 1, MSG_NOSIGNAL) != 1) _exit(1);
            if (read(channel[1], &command, 1) != 1 || command != 'b') _exit(1);
            _exit(WriteAll(fd, "1,LAST\n") && close(fd) == 0 ? 0 : 1);
        }
        close(channel[1]);
        m_toProducer = channel[0];
        if (m_producer < 0) return false;
        m_loader = lurtest::StartProgram(m_call);
        // Readable once the loader has ended.
        const int loaderEnded = m_loader > 0 ? static_cast<int>(syscall(SYS_pidfd_open, m_loader, 0)) : -1;
        pollfd answer[2] = {{m_toProducer, POLLIN, 0}, {loaderEnded, POLLIN, 0}};
        char taken = 0;
        const bool waiting = loaderEnded >= 0 && send(m_toProducer, "a", 1, MSG_NOSIGNAL) == 1 &&
                             poll(answer, 2, -1) > 0 && (answer[0].revents & POLLIN) != 0 &&
                             read(m_toProducer, &taken, 1) == 1 && taken == 'r';
        if (loaderEnded >= 0) close(loaderEnded);
        return waiting;
    }

    // The rest of the input and its end; the loader's run, with whether the
    // producer wrote all.
    lurtest::ProgramRun Finish(bool& produced) {
        (void)!send(m_toProducer, "b", 1, MSG_NOSIGNAL);
        close(m_toProducer);
        const lurtest::ProgramRun run = lurtest::Finish(m_call, m_loader);
        m_loader = -1;
        int status = 0;
        produced = waitpid(m_producer, &status, 0) == m_producer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_producer = -1;
        return run;
    }

private:
    static bool WriteAll(int fd, const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    std::string m_fifo;
    lurtest::ProgramCall m_call;
    pid_t m_producer = -1;
    pid_t m_loader = -1;
    int m_toProducer = -1;
};

// A load reads and checks all of its input before it writes, so while its
// producer pauses, other writers of the store go on (a load that wrote as
// it read would keep them out with its write lock until the input ended).
TEST_F(LurdbadmTest, ALoadWaitingForItsInputKeepsNoOtherWriterOut) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    PausedLoad load(dir.Path());
    EXPECT_TRUE(load.Start());
    // Meanwhile another writer, which would give up at once on a locked store.
    std::string other;
    {
        lurtest::EnvScope shortWait("LURDB_BUSY_TIMEOUT_MS", "50");
        EXPECT_EQ(RunAdmin("load GARAGE Garage Vehicle " + WriteFile("other.csv", "VehId,Plate\n5,OTHER\n"), &other), 0)
            << other;
    }
    EXPECT_EQ(other, "1 rows loaded into Garage.Vehicle\n");
    bool produced = false;
    const lurtest::ProgramRun run = load.Finish(produced);
    EXPECT_TRUE(produced);

    const std::string rows = Dump("GARAGE Garage Vehicle");
    const auto lines = std::count(rows.begin(), rows.end(), '\n');
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(lines - 2) + " rows loaded into Garage.Vehicle\n");
    EXPECT_GT(lines, 1000);
    EXPECT_NE(rows.find("\n5,OTHER,"), std::string::npos);
    EXPECT_NE(rows.find("\n1000,P1000,"), std::string::npos);
    EXPECT_NE(rows.find("\n1,LAST,"), std::string::npos);
}

// The rows were checked against the table as it was when the load began: a
// table another program changed while the input was read (here a restore
// of an archive whose Plate holds 3 characters, too few for the rows, which
// the store would take all the same) is refused, and nothing is loaded.
TEST_F(LurdbadmTest, ATableChangedWhileTheInputIsReadTakesNothing) {
    // The same tablespace, but Plate holds 3 characters.
    std::string schema = ReadText(testsupport::FixturePath("lurdbcli_garage.schema"));
    const size_t plate = schema.find("field Plate   c 11 d");
    ASSERT_NE(plate, std::string::npos);
    const std::string narrow = WriteFile("narrow.schema", schema.replace(plate, 20, "field Plate   c 4 d"));
    ASSERT_EQ(RunAdmin("create-service OTHER admin secret --volumeid 42"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace OTHER " + narrow), 0);
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret --volumeid 42"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    const std::string archive = Store::Open("OTHER")->Archive();
    PausedLoad load(dir.Path());
    EXPECT_TRUE(load.Start());
    Store::Open("GARAGE")->RestoreFrom(archive);
    bool produced = false;
    const lurtest::ProgramRun run = load.Finish(produced);
    EXPECT_TRUE(produced);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "lurdbadm: Garage.Vehicle was changed while standard input was read; nothing of standard input was "
              "loaded\n");
    const std::string rows = Dump("GARAGE Garage Vehicle");
    EXPECT_EQ(rows.substr(0, 200), "VehId,Plate,Owner,Power,Mass,Volume,Ratio,Flag,Code\n");
}

// A regular file is checked in a first reading and read again inside the
// write: changed in between (the load stopped there, LUR_TEST_HALT_AT), it
// is refused and nothing of it is loaded, named or given on standard input.
TEST_F(LurdbadmTest, AFileChangedBetweenItsCheckAndItsWriteLoadsNothing) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    const std::string empty = Dump("GARAGE Garage Vehicle");
    const std::string rows = "VehId,Plate\n5,AAA\n6,BBB\n";
    const struct {
        const char* change;
        std::string text;  // the file's text once changed
        bool standardInput;
        std::string message;
    } cases[] = {
        {"same size", "VehId,Plate\n5,ZZZ\n6,BBB\n", false, ""},
        {"a row more", rows + "7,CCC\n", false, ""},
        {"cut short", "VehId,Plate\n5,AAA\n6", false, " (line 3: 1 values for 2 fields, none for Plate)"},
        {"on standard input", "VehId,Plate\n5,AAA\n6,BBX\n", true, ""},
        {"unchanged", rows, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string path = WriteFile("rows.csv", rows);
        lurtest::ProgramCall call(testsupport::BinDir() + "/lurdbadm",
                                  {"load", "GARAGE", "Garage", "Vehicle", c.standardInput ? "-" : path},
                                  dir.Path() + "/load.out", dir.Path() + "/load.err");
        if (c.standardInput) call.inputFile = path;
        call.environment = {{"LUR_TEST_HALT_AT", "load-checked:stop"}};
        const pid_t loader = lurtest::StartProgram(call);
        ASSERT_TRUE(lurtest::WaitStopped(loader));
        {
            // Rewritten in place, as an editor that keeps the file's inode does.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file << c.text;
        }
        std::filesystem::resize_file(path, c.text.size());
        kill(loader, SIGCONT);
        const lurtest::ProgramRun run = lurtest::Finish(call, loader);
        if (c.text == rows) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(Dump("GARAGE Garage Vehicle").substr(empty.size(), 8), "5,AAA,,0");
            continue;
        }
        const std::string input = c.standardInput ? "standard input" : path;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "lurdbadm: " + input +
                               " was changed while it was loaded (its bytes differ from those "
                               "checked); nothing of " +
                               input + " was loaded" + c.message + "\n");
        EXPECT_EQ(Dump("GARAGE Garage Vehicle"), empty);
    }
}

// A record may have as many values as a table may have fields, 1000, and
// no more.
TEST_F(LurdbadmTest, ARecordOfAThousandValuesLoadsAndOneMoreIsRefused) {
    std::string schema = "tablespace Wide 8\ntable T\n";
    std::string header;
    std::string values;
    for (int i = 1; i <= 1000; ++i) {
        schema += " field F" + std::to_string(i) + " c 1 n\n";
        header += (i == 1 ? "F" : ",F") + std::to_string(i);
        values += (i == 1 ? "" : ",") + std::string(1, static_cast<char>('a' + i % 26));
    }
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    std::string output;
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + WriteFile("wide.schema", schema), &output), 0) << output;
    const struct {
        std::string csv;
        int status;
        std::string message;
    } cases[] = {
        {header + "\n" + values + "\n", 0, "1 rows loaded into Wide.T\n"},
        {header + "\n" + values + ",x\n", 1, "lurdbadm: line 2: a record of more than 1000 values"},
        {header + ",F1001\n" + values + ",x\n", 1, "lurdbadm: line 1: a record of more than 1000 values"},
        {header + "\na,b\n", 1,
         "lurdbadm: line 2: 2 values for 1000 fields, none for F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 and 988 "
         "more\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunAdmin("load GARAGE Wide T " + WriteFile("wide.csv", c.csv), &output), c.status) << output;
        EXPECT_EQ(output.find(c.message), 0u) << output;
    }
    EXPECT_EQ(Dump("GARAGE Wide T"), header + "\n" + values + "\n");
}

// Messages show the input they quote (field names, values, file names,
// arguments) with control characters and bytes that are no UTF-8 escaped,
// so that a file never writes its bytes to the terminal as they are.
TEST_F(LurdbadmTest, MessagesShowControlAndStrayBytesEscaped) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    const std::string load = "load GARAGE Garage Vehicle ";
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {load + WriteFile("esc.csv", "VehId,Power\n2,\x1b[2J\n"), "line 2: field Power: bad value \"\\x1b[2J\""},
        {load + WriteFile("bell.csv", "VehId,Power\n2,\"1\x07\r\n2\"\n"),
         "line 3: field Power: bad value \"1\\x07\\x0d\\x0a2\", not"},
        {load + WriteFile("c1.csv",
                          "VehId,Owner\n2,\xC2\x9B"
                          "31m\n"),
         "\"\\xc2\\x9b31m\" holds a character that code page 1250 lacks at byte 0 (\"\\xc2\\x9b\", U+009B)"},
        {load + WriteFile("header.csv",
                          "VehId,Col\x1b"
                          "our\n2,x\n"),
         "no value field Col\\x1bour in Vehicle"},
        {load + WriteFile("del.csv", "VehId,\x7f\n2,x\n"), "no value field \\x7f in Vehicle"},
        {load + WriteFile("stray.csv", "VehId,Owner\n2,\xff\x1b\n"),
         "line 2, field Owner: \"\\xff\\x1b\" is not valid UTF-8 at byte 0 (the byte 0xFF)"},
        {load + "'" + dir.Path() +
             "/no\x1b"
             "file.csv'",
         "cannot read " + dir.Path() + "/no\\x1bfile.csv"},
        {"load GARAGE Garage 'Veh\x1b' -", "no table Veh\\x1b in Garage"},
        {"create-service NEWSVC a b --\x1b", "unknown option \"--\\x1b\""},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_NE(RunAdmin(c.arguments + " </dev/null", &output), 0) << c.arguments;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(output.find_first_of("\x1b\x07\r\x7f\xff"), std::string::npos) << output;
        EXPECT_EQ(output.find("\xC2\x9B"), std::string::npos) << output;
    }
}

// A byte-order mark before the header is no part of the first field name.
TEST_F(LurdbadmTest, LoadSkipsAByteOrderMark) {
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + testsupport::FixturePath("lurdbcli_garage.schema")), 0);
    std::string output;
    ASSERT_EQ(RunAdmin("load GARAGE Garage Vehicle " + WriteFile("bom.csv", "\xEF\xBB\xBFVehId,Owner\n5,\xC5\x90s\n"),
                       &output),
              0)
        << output;
    EXPECT_NE(Dump("GARAGE Garage Vehicle").find("\n5,,\xC5\x90s,"), std::string::npos);
}

// Service names are upper-cased with the code page's case table, so every
// spelling reaches the one service.
TEST_F(LurdbadmTest, AccentedServiceNamesFoldToOneService) {
    std::string output;
    ASSERT_EQ(RunAdmin("create-service \xC3\xA1rv\xC3\xADz admin secret", &output), 0) << output;  // árvíz
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/data/\xC3\x81RV\xC3\x8DZ.lurdb"));          // ÁRVÍZ
    EXPECT_EQ(RegistryText(win::Utf8ToCp1250("\xC3\x81RV\xC3\x8DZ"), "service"),
              win::Utf8ToCp1250("\xC3\x81RV\xC3\x8DZ"));
    EXPECT_EQ(RunAdmin("add-user \xC3\x81RV\xC3\x8DZ clerk pass", &output), 0) << output;
    EXPECT_EQ(RunAdmin("create-service \xC3\x81rV\xC3\xADZ a b", &output), 1);
    EXPECT_NE(output.find("already has a store"), std::string::npos) << output;
}

// Names with accents travel whole both ways: from the command line and the
// files into the store, and back out in file names and messages. (Names
// match with ASCII letters in any case; accented letters as written.)
TEST_F(LurdbadmTest, AccentedNamesTravelFromArgumentsAndFilesAndBack) {
    // Árvíz / Jármű / Tulajdonos, under a directory "sémák" and file "garázs".
    std::filesystem::create_directory(dir.Path() + "/s\xC3\xA9m\xC3\xA1k");
    const std::string schema = WriteFile("s\xC3\xA9m\xC3\xA1k/gar\xC3\xA1zs.schema",
                                         "tablespace \xC3\x81rv\xC3\xADz 8\n"
                                         "table J\xC3\xA1rm\xC5\xB1\n"
                                         "  field Id l 4 u\n"
                                         "  field Tulajdonos c 20 n\n");
    const std::string csv = WriteFile("s\xC3\xA9m\xC3\xA1k/j\xC3\xA1rm\xC5\xB1.csv", "Id,Tulajdonos\n1,\xC5\x90ri\n");
    std::string output;
    ASSERT_EQ(RunAdmin("create-service GARAGE admin secret"), 0);
    ASSERT_EQ(RunAdmin("create-tablespace GARAGE " + schema, &output), 0) << output;
    EXPECT_EQ(output, "tablespace \xC3\x81rv\xC3\xADz (8) created with 1 tables\n");
    ASSERT_EQ(RunAdmin("load GARAGE \xC3\x81RV\xC3\xADZ j\xC3\xA1RM\xC5\xB1 " + csv, &output), 0) << output;
    EXPECT_EQ(output, "1 rows loaded into \xC3\x81RV\xC3\xADZ.j\xC3\xA1RM\xC5\xB1\n");
    EXPECT_EQ(Dump("GARAGE \xC3\x81rv\xC3\xADz J\xC3\xA1rm\xC5\xB1"), "Id,Tulajdonos\n1,\xC5\x90ri\n");

    EXPECT_EQ(RunAdmin("dump GARAGE \xC3\x81rv\xC3\xADz Aut\xC3\xB3", &output), 1);
    EXPECT_NE(output.find("no table Aut\xC3\xB3 in \xC3\x81rv\xC3\xADz"), std::string::npos) << output;
    EXPECT_EQ(
        RunAdmin("load GARAGE \xC3\x81rv\xC3\xADz J\xC3\xA1rm\xC5\xB1 " + dir.Path() + "/nincs_\xC5\xB1.csv", &output),
        1);
    EXPECT_NE(output.find("cannot read " + dir.Path() + "/nincs_\xC5\xB1.csv"), std::string::npos) << output;
}

}  // namespace
