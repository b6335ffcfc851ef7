// lursql changing data as a user runs it: INSERT, UPDATE and DELETE scripts
// checked with lurdbadm dump, a refused WHERE, the transaction a script
// leaves open, and a nested script's COMMIT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LurSqlFixture.h"

namespace {

constexpr const char* kSchema =
    "tablespace Car 7 1.0.0.0\n"
    "table Gepjarmu\n"
    "  field GJ_ID l 4 u\n"
    "  field Rendszam c 11 d\n"
    "  field Tomeg l 4 n\n";

class LurSqlDataTest : public lurtest::LurSqlFixture {
protected:
    LurSqlDataTest() : LurSqlFixture(kSchema) {}
};

TEST_F(LurSqlDataTest, InsertsUpdatesAndDeletes) {
    lurtest::ProgramRun result = Script(
        "INSERT INTO Gepjarmu VALUES (1, 'AAA-111', 1200);\n"
        "INSERT INTO Car.Gepjarmu (GJ_ID, Rendszam) VALUES (2, '\xC3\x81RV-1');\n"
        "INSERT INTO Gepjarmu (GJ_ID, Tomeg) VALUES (3, 900);\n"
        "UPDATE Gepjarmu SET Tomeg = 1500 WHERE Rendszam = '\xC3\x81RV-1';\n"
        "DELETE FROM Gepjarmu WHERE GJ_ID = 3;\n"
        "COMMIT;\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "1 record inserted.\n1 record inserted.\n1 record inserted.\n1 record updated.\n"
              "1 record deleted.\nTransaction commited.\n");
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam,Tomeg\n1,AAA-111,1200\n2,\xC3\x81RV-1,1500\n");

    // OR cannot be one search: refused, and nothing deleted.
    result = Script("DELETE FROM Gepjarmu WHERE GJ_ID = 1 OR GJ_ID = 2;\nCOMMIT;\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(0, 18), "DELETE:ERROR:2024\n") << result.err;
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam,Tomeg\n1,AAA-111,1200\n2,\xC3\x81RV-1,1500\n");
}

TEST_F(LurSqlDataTest, ChangesWithoutCommitAreRolledBack) {
    lurtest::ProgramRun result = Script("INSERT INTO Gepjarmu VALUES (1, 'A', 1);\nDELETE FROM Gepjarmu;\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "1 record inserted.\n1 record deleted.\n");
    EXPECT_NE(result.err.find("it was rolled back"), std::string::npos) << result.err;
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam,Tomeg\n");

    // A nested script's COMMIT ends the transaction the outer script began.
    Write("commit.sql", "COMMIT;\n");
    result = Script("INSERT INTO Gepjarmu VALUES (2, 'B', 2);\n@ 'commit.sql';\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam,Tomeg\n2,B,2\n");
}

// A SET value is checked when a row is written: an UPDATE that finds no row
// refuses nothing, yet like every UPDATE it begins a transaction, which a
// run that ends there rolls back (exit 1).
TEST_F(LurSqlDataTest, AnUpdateThatFindsNoRowRefusesNothingAndBeginsATransaction) {
    const std::string update = "UPDATE Gepjarmu SET Tomeg = 'abc' WHERE GJ_ID = 99;\n";
    const struct {
        std::string script;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {update, 1, "0 record updated.\n", "lursql: the script left its transaction open; it was rolled back\n"},
        {update + "COMMIT;\n", 0, "0 record updated.\nTransaction commited.\n", ""},
    };
    for (const auto& c : cases) {
        const lurtest::ProgramRun result = Script(c.script);
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.out, c.out) << c.script;
        EXPECT_EQ(result.err, c.err) << c.script;
    }
}

TEST_F(LurSqlDataTest, ANestedCommitKeepsWhatCameBeforeItOnly) {
    // The outer script's transaction ends with the nested COMMIT; what the
    // outer script changes after it is a new transaction, left open and
    // rolled back at the end.
    Write("commit.sql", "UPDATE Gepjarmu SET Tomeg = 150 WHERE GJ_ID = 1;\nCOMMIT;\n");
    const lurtest::ProgramRun result = Script(
        "INSERT INTO Gepjarmu VALUES (1, 'A', 100);\n"
        "INSERT INTO Gepjarmu VALUES (2, 'B', 200);\n"
        "@ 'commit.sql';\n"
        "INSERT INTO Gepjarmu VALUES (3, 'C', 300);\n"
        "UPDATE Gepjarmu SET Tomeg = 999 WHERE GJ_ID = 1;\n"
        "DELETE FROM Gepjarmu WHERE GJ_ID = 2;\n");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out,
              "1 record inserted.\n1 record inserted.\n1 record updated.\nTransaction commited.\n"
              "1 record inserted.\n1 record updated.\n1 record deleted.\n");
    EXPECT_NE(result.err.find("it was rolled back"), std::string::npos) << result.err;
    EXPECT_EQ(Dump(), "GJ_ID,Rendszam,Tomeg\n1,A,150\n2,B,200\n");
}

// A transaction outgrows the file-size limit at an INSERT in its middle (the
// page cache holds more than the limit lets the store's log take), and the
// store rolls it back whole: the INSERT says so, the changes after it go into
// a new transaction, and ROLLBACK or COMMIT then ends just that one.
TEST_F(LurSqlDataTest, AnInsertThatMeetsTheFileSizeLimitEndsTheTransaction) {
    Write("wide.schema", "tablespace Wide 13 1.0.0.0\ntable Row\n  field Id l 4 u\n  field Text c 1000 n\n");
    ASSERT_EQ(Run("lurdbadm", {"create-tablespace", "GARAGE", "wide.schema"}).status, 0);
    // About 3 MB of rows: the limit is met after some 2.7 MB, and what
    // follows then commits under it.
    constexpr int kRows = 3000;
    std::string rows;
    for (int id = 1; id <= kRows; ++id)
        rows += "INSERT INTO Wide.Row VALUES (" + std::to_string(id) + ", '" + std::string(990, 'x') + "');\n";
    rows += "INSERT INTO Wide.Row VALUES (100001, 'after');\n";
    const std::string failed =
        "INSERT:ERROR:10034\nFile too large: a file of the database store cannot grow past the file-size limit.\n"
        " (Error in the row ";
    const std::string rolledBack =
        "The store rolled the whole transaction back: nothing of it was kept.\nTransaction aborted.\n";
    for (const std::string end : {"ROLLBACK;", "COMMIT;"}) {
        SCOPED_TRACE(end);
        Write("big.sql", rows + end + "\n");
        lurtest::ProgramCall call{lurtest::BinDir() + "/lursql",
                                  {"-u", "owner", "-p", "key", "GARAGE", "big.sql"},
                                  service.Dir() + "/stdout.txt",
                                  service.Dir() + "/stderr.txt"};
        call.workDir = Work();
        call.fileSizeLimit = 1024 * 1024;
        const lurtest::ProgramRun run = lurtest::RunProgram(call);
        EXPECT_EQ(run.status, 1);
        // One INSERT met the limit; the rows after it were kept apart from what it rolled back.
        const size_t at = run.err.find(failed);
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(failed, at + 1), std::string::npos) << run.err;
        const int failedRow = std::atoi(run.err.c_str() + at + failed.size());
        EXPECT_GT(failedRow, 1);
        EXPECT_NE(run.err.find(")\n" + rolledBack, at), std::string::npos) << run.err;
        std::string kept = "Id,Text\n";
        if (end == "COMMIT;") {
            EXPECT_TRUE(run.out.ends_with("1 record inserted.\nTransaction commited.\n"));
            for (int id = failedRow + 1; id <= kRows; ++id)
                kept += std::to_string(id) + "," + std::string(990, 'x') + "\n";
            kept += "100001,after\n";
        } else {
            EXPECT_TRUE(run.out.ends_with("1 record inserted.\nTransaction aborted.\n"));
        }
        EXPECT_EQ(Dump("Wide", "Row"), kept);
    }
}

}  // namespace
