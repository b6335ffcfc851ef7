// SELECT through lursql: a join of two tables printed as CSV, ORDER BY, a
// refused OR, and the server parameters.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HungarianWords.h"
#include "LurSqlFixture.h"

namespace {

// Vehicle's VE_OWNER holds an Owner's OW_ID, which is the link the join test uses; Word stays
// empty until the ORDER BY test loads it.
constexpr const char* kSchema =
    "tablespace Car 7 1.0.0.0\n"
    "table Owner\n"
    "  field OW_ID   l 4  u\n"
    "  field OW_NAME c 20 d\n"
    "table Vehicle\n"
    "  field VE_ID    l 4  u\n"
    "  field VE_OWNER l 4  d\n"
    "  field VE_PLATE c 11 d\n"
    "table Word\n"
    "  field WO_ID   l 4  u\n"
    "  field WO_TEXT c 20 d\n";

class LurSqlSelectTest : public lurtest::LurSqlFixture {
protected:
    LurSqlSelectTest() : LurSqlFixture(kSchema) {
        // Owner 1 gets the accented name that the join filters on. Vehicles 10 and 12 point to
        // owner 1, so the join gives two rows; vehicle 11 belongs to owner 2.
        service.Load("Car", "Owner", "OW_ID,OW_NAME\n1,\xC3\x81rp\xC3\xA1\x64\n2,Bea\n");
        service.Load("Car", "Vehicle", "VE_ID,VE_OWNER,VE_PLATE\n10,1,AAA-111\n11,2,BBB-222\n12,1,CCC-333\n");
    }
};

TEST_F(LurSqlSelectTest, PrintsAJoinOfTwoTables) {
    // In the second statement, ve_id >= 11 keeps vehicles 11 and 12 (BBB-222 and CCC-333), and
    // DESC puts CCC-333 first.
    const lurtest::ProgramRun run = Script(
        "SELECT ow_name AS name, ve_plate FROM owner, vehicle WHERE vehicle.ve_owner = owner.ow_id "
        "AND owner.ow_name = '\xC3\x81rp\xC3\xA1\x64';\n"
        "SELECT ve_plate FROM vehicle WHERE ve_id >= 11 ORDER BY ve_plate DESC;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The alias "name" is printed as written, while the unaliased column comes out upper-cased as
    // VE_PLATE. The count line says "row" even for 2 rows.
    EXPECT_EQ(run.out,
              "name,VE_PLATE\n\xC3\x81rp\xC3\xA1\x64,AAA-111\n\xC3\x81rp\xC3\xA1\x64,CCC-333\n2 row selected.\n"
              "VE_PLATE\nCCC-333\nBBB-222\n2 row selected.\n")
        << run.err;
}

TEST_F(LurSqlSelectTest, RefusesWhatOneSearchCannotAnswer) {
    // An OR of two key values is refused with SELECT:ERROR:2024 and a nonzero status, and nothing
    // reaches standard output.
    const lurtest::ProgramRun run = Script("SELECT ve_plate FROM vehicle WHERE ve_id = 10 OR ve_id = 11;\n");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("SELECT:ERROR:2024"), std::string::npos) << run.err;
}

TEST_F(LurSqlSelectTest, ReadsServerParameters) {
    const lurtest::ProgramRun run = Script("SELECT volumeid FROM system;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind at position 0 checks that the output starts with the volumeid header. The value itself
    // is not checked, only that exactly one row is reported.
    ASSERT_EQ(run.out.rfind("volumeid\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\n1 row selected.\n"), std::string::npos) << run.out;
}

// ORDER BY in the session's order: the Hungarian alphabet after ALTER
// SESSION, the code page's order in a session that set none.
TEST_F(LurSqlSelectTest, OrderByFollowsTheHungarianAlphabetOfTheSession) {
    const std::vector<std::string>& dictionary = lurtest::HungarianDictionaryOrder();
    std::string rows = "WO_ID,WO_TEXT\n";
    // Stored in an order of their own: every seventh word in turn.
    for (size_t i = 0, word = 0; i < dictionary.size(); ++i, word = (word + 7) % dictionary.size())
        rows += std::to_string(i + 1) + "," + dictionary[word] + "\n";
    service.Load("Car", "Word", rows);
    const auto listed = [](const std::vector<std::string>& words) {
        std::string out = "WO_TEXT\n";
        for (const std::string& word : words) out += word + "\n";
        return out + std::to_string(words.size()) + " row selected.\n";
    };
    constexpr const char* kSelect = "SELECT wo_text FROM word ORDER BY wo_text;\n";

    lurtest::ProgramRun run = Script(std::string("ALTER SESSION SET NLS_TERRITORY = hu_HU;\n") + kSelect);
    EXPECT_EQ(run.status, 0) << run.err;
    // The ALTER reports a change from C, so the session starts in C; after it, the SELECT must
    // return exactly the dictionary's order.
    EXPECT_EQ(run.out, "Session altered: NLS_TERRITORY set from C to hu_HU.\n" + listed(dictionary)) << run.err;

    // This second Script call has no ALTER SESSION, so the same SELECT sorts in code page order.
    run = Script(kSelect);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listed(lurtest::HungarianWordsInCodePageOrder())) << run.err;
}

}  // namespace
