// lursql --import as a user runs it: a CSV file written as UTF-8 into a
// table of a service made with lurdbadm, the message and the exit status.
#include <gtest/gtest.h>

#include <string>

#include "LurSqlFixture.h"

namespace {

constexpr const char* kSchema =
    "tablespace Car 7 1.0.0.0\n"
    "table Gepjarmu\n"
    "  field GJ_ID l 4 u\n"
    "  field Rendszam c 11 d\n"
    "table Meres\n"
    "  field M_ID l 4 u\n"
    "  field M_ERTEK l 4 n\n"
    "  field M_MEGJ c 11 n\n";

class LurSqlImportTest : public lurtest::LurSqlFixture {
protected:
    LurSqlImportTest() : LurSqlFixture(kSchema) {}
    lurtest::ProgramRun Import(const std::string& target, const std::string& file) const {
        return LurSql({"--import", target, "GARAGE", file});
    }
};

TEST_F(LurSqlImportTest, ImportsAFileAndReportsLeftovers) {
    // The blank line at the end is an empty value left over.
    lurtest::ProgramRun result =
        Import("Car.Gepjarmu", Write("cars.csv", "1,\"AAA,111\"\r\n2,\xC3\xA1rv\xC3\xADz\r\n\r\n"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 record imported.\n1 values after the last whole record were not imported.\n");
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam\n1,\"AAA,111\"\n2,\xC3\xA1rv\xC3\xADz\n");

    // The imported rows as a query finds them.
    const std::string select = Write("select.sql", "SELECT GJ_ID, Rendszam FROM Gepjarmu WHERE GJ_ID >= 2;\n");
    result = LurSql({"GARAGE", select});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "GJ_ID,RENDSZAM\n2,\xC3\xA1rv\xC3\xADz\n1 row selected.\n");
}

TEST_F(LurSqlImportTest, ValuesOutOfStepWithTheFieldsImportNothing) {
    // A blank or a short line in the middle would shift the values after it
    // into other fields (a blank line made an invented record (0,2,'20')
    // and dropped 200).
    ASSERT_EQ(Import("Car.Meres", Write("first.csv", "9,90,kilenc\n")).status, 0);
    const std::string before = Dump("Car", "Meres");
    const struct {
        const char* file;
        std::string says;
    } cases[] = {
        {"1,10,100\n\n2,20,200\n",
         "1 value is left after the last whole record, and line 3 is the first that does not begin a record"},
        {"1,10\n2,20,200\n",
         "2 values are left after the last whole record, and line 2 is the first that does not begin a record"},
        // The last record cut short after its last comma: its line is named.
        {"1,10,100\n931,1,", "2 values are left after the last whole record, on line 2"},
        // Values left over that end in an empty one are no blank lines.
        {"1,10,100\n931,\n", "2 values are left after the last whole record, on line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const lurtest::ProgramRun result = Import("Car.Meres", Write("shifted.csv", c.file));
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("lursql: error 2013: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("(the file's values are out of step with the table's 3 fields: " + c.says +
                                  "; nothing was imported)"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(Dump("Car", "Meres"), before);
    }
}

TEST_F(LurSqlImportTest, ARefusedImportKeepsNothing) {
    // The same id twice: the server refuses the second record, the whole
    // import is aborted.
    lurtest::ProgramRun result = Import("Car.Gepjarmu", Write("twice.csv", "1,A\n2,B\n1,C\n"));
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("lursql: error 10005"), std::string::npos) << result.err;
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam\n");

    result = Import("Gepjarmu", Write("one.csv", "1,A\n"));
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find("lursql: error 2000"), std::string::npos) << result.err;
    result = Import("Car.Gepjarmu", service.Dir() + "/missing.csv");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(Run("lursql", {"--import", "Car.Gepjarmu", "GARAGE"}).status, 2);
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam\n");
}

}  // namespace
