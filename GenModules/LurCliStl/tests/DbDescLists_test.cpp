// Record lists of DbDesc: the list searches on the server, moving through
// the list and its position rules, and the aggregates over it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DbDesc.h"
#include "DbErrorCode.h"
#include "RuntimeLocaleScope.h"
#include "ServiceFixture.h"

namespace {

// Tablespace number 6 here must match the number SetUp passes to LoadDesc. CODE has no column in
// kRows, so it only gets values from the raw blocks that AggregatesOverEmptyNegativeAndTextValues
// writes.
constexpr const char* kSchema =
    "tablespace Lists 6\n"
    "table Item\n"
    "  field ID     l 4  u\n"
    "  field GRP    l 4  d\n"
    "  field NAME   c 11 d\n"
    "  field NOTE   c 11 n\n"
    "  field AMOUNT F 8  n\n"
    "  field CODE   c 4  n\n";

// The insertion order 3, 1, 4, 2 is what an unfiltered FindList returns. NOTE is "x" in every row,
// which makes the last NotEqual case find nothing. AMOUNT gives a sum of -3-1-2+0 = -6, a mean of
// -1.5, a maximum of 0 and a minimum of -3. The capital in Charlie exercises comparison without
// regard to case.
constexpr const char* kRows =
    "ID,GRP,NAME,NOTE,AMOUNT\n"
    "3,2,bravo,x,-3\n"
    "1,1,alpha,x,-1\n"
    "4,2,Charlie,x,-2\n"
    "2,1,delta,x,0\n";

using lurtest::ErrorCode;

// Each test gets a fresh service and a fresh description, so list contents and positions never
// carry over between tests.
class DbDescListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows go to the service before the description is fetched, so every search in these
        // tests runs over the same four records.
        service.Load("Lists", "Item", kRows);
        service.LoadDesc(desc, "Lists", 6);
    }

    // The IDs of the list's records, in list order; the position is restored.
    std::vector<std::string> ListIds() {
        // Each SetListPos loads that list entry into the record buffer, which is what lets
        // Text("ID") read it.
        std::vector<std::string> ids;
        const int32_t position = desc.GetListPos("Item");
        for (int32_t i = 0; i < desc.GetListCount("Item"); ++i) {
            desc.SetListPos("Item", i);
            ids.push_back(Text("ID"));
        }
        // The old position is put back only when it lies in -1..count-1, the only values
        // SetListPos accepts. A position such as 5, reached by ListNext past the end, is left
        // where the loop ended.
        if (position >= -1 && position < desc.GetListCount("Item")) desc.SetListPos("Item", position);
        return ids;
    }
    // Reads from the record buffer of the current list position, not from the list itself.
    std::string Text(const char* field) const { return desc.GetFieldText("Item", field); }
    void Set(const char* field, const std::string& text) { desc.SetFieldText("Item", field, text); }

    // The service is declared before desc and built from the same schema text, and SetUp uses
    // both.
    lurtest::ServiceFixture service{kSchema};
    DbDesc desc;
};

using Ids = std::vector<std::string>;

}  // namespace

TEST_F(DbDescListsTest, ServerSearchesByValueRangeAndDifference) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<bool()> search;
        bool found;
        Ids ids;
    };
    // The value a search compares against is taken from the record buffer, or from the list for
    // Between and Or. For example, ID 3 with FindGreater keeps 3 and 4 in ID order. "nobody" in
    // the Or list matches no record, so only bravo (3) and delta (2) come back. Set("NOTE", "X")
    // equals every stored "x" when case is ignored, so NotEqual finds nothing.
    const std::vector<Case> cases = {
        {"every record, insertion order",
         [] {},
         [&] { return desc.FindList("Item", "", 0); },
         true,
         {"3", "1", "4", "2"}},
        {"equal value, then insertion order",
         [&] { Set("GRP", "2"); },
         [&] { return desc.FindList("Item", "GRP", 0); },
         true,
         {"3", "4"}},
        {"text without regard to case",
         [&] { Set("NAME", "CHARLIE"); },
         [&] { return desc.FindList("Item", "NAME", 0); },
         true,
         {"4"}},
        {"nothing equal", [&] { Set("GRP", "9"); }, [&] { return desc.FindList("Item", "GRP", 0); }, false, {}},
        {"greater or equal, in field order",
         [&] { Set("ID", "3"); },
         [&] { return desc.FindGreater("Item", "ID", 0); },
         true,
         {"3", "4"}},
        {"less or equal, in field order",
         [&] { Set("ID", "2"); },
         [&] { return desc.FindLess("Item", "ID", 0); },
         true,
         {"1", "2"}},
        {"between, inclusive",
         [&] {
             // FindBetween takes its two bounds from the records in the list, here the records
             // with ID 2 and ID 3.
             desc.ClearList("Item");
             desc.AddToListWithValue("Item", "ID", {"2", "3"});
         },
         [&] { return desc.FindBetween("Item", "ID", 0); },
         true,
         {"2", "3"}},
        {"any of the private list's values",
         [&] {
             // The values for FindListOr go into a private list, and the search is checked to
             // leave its results in the main list.
             desc.BeginPrivateList("Item");
             desc.AddToListWithValue("Item", "NAME", {"DELTA", "bravo", "nobody"});
         },
         [&] { return desc.FindListOr("Item", "NAME", 0); },
         true,
         {"3", "2"}},
        {"not equal", [&] { Set("GRP", "1"); }, [&] { return desc.FindNotEqual("Item", "GRP", 0); }, true, {"3", "4"}},
        {"not equal, when every record holds the value",
         [&] { Set("NOTE", "X"); },
         [&] { return desc.FindNotEqual("Item", "NOTE", 0); },
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is cleared before each case so fields that prepare does not set stay at zero
        // and cannot leak from the case before.
        desc.ClearRecord("Item");
        c.prepare();
        EXPECT_EQ(c.search(), c.found);
        EXPECT_FALSE(desc.UsesPrivateList(0));  // results land in the main list
        EXPECT_EQ(ListIds(), c.ids);
        if (c.found) {
            EXPECT_EQ(desc.GetListPos("Item"), 0);
            EXPECT_EQ(Text("ID"), c.ids.front());
        } else {
            // A failed search leaves the position at -1 and empties the buffer, so ID reads "0".
            EXPECT_EQ(desc.GetListPos("Item"), -1);
            EXPECT_EQ(Text("ID"), "0");
        }
    }
}

TEST_F(DbDescListsTest, AppendFormsAndRefusals) {
    // With 5 as the last argument the whole table is listed but nothing is selected: the position
    // stays -1 and the buffer stays clear.
    ASSERT_TRUE(desc.FindList("Item", "", 5));
    EXPECT_EQ(desc.GetListPos("Item"), -1);
    EXPECT_EQ(Text("ID"), "0");
    // The Add form needs a current record, so the first entry is made current here before
    // FindListAdd appends to the list.
    ASSERT_TRUE(desc.ListMove(2, "Item"));
    Set("GRP", "1");
    EXPECT_TRUE(desc.FindListAdd("Item", "GRP"));
    // The GRP 1 records, 1 and 2, are appended after the four already listed, making 6 entries,
    // and the position goes back to 0.
    EXPECT_EQ(ListIds(), (Ids{"3", "1", "4", "2", "1", "2"}));
    EXPECT_EQ(desc.GetListPos("Item"), 0);
    // Not found appends nothing and keeps the list.
    Set("GRP", "9");
    EXPECT_FALSE(desc.FindListAdd("Item", "GRP"));
    EXPECT_EQ(desc.GetListCount("Item"), 6);
    // The greater/less Add forms empty the selected list first.
    Set("ID", "4");
    EXPECT_TRUE(desc.FindGreaterAdd("Item", "ID"));
    EXPECT_EQ(ListIds(), (Ids{"4"}));

    desc.ClearList("Item");
    desc.AddToListWithValue("Item", "ID", {"1"});
    // A Between search over a list with a single record has no upper bound and must raise 2039.
    EXPECT_EQ(ErrorCode([&] { desc.FindBetween("Item", "ID", 0); }), 2039);
    EXPECT_EQ(ErrorCode([&] { desc.FindList("Item", "NOPE", 0); }), 2003);
    // An unknown table raises 2002, while an unknown field raises 2003.
    EXPECT_EQ(ErrorCode([&] { desc.FindList("Nope", "ID", 0); }), 2002);
    EXPECT_EQ(ErrorCode([&] { desc.FindNotEqual("Item", "NOPE", 0); }), 2003);
}

TEST_F(DbDescListsTest, ListPositionRules) {
    ASSERT_TRUE(desc.FindList("Item", "", 0));
    // Reset, then next is the first record.
    EXPECT_TRUE(desc.ListMove(5, "Item"));
    EXPECT_EQ(desc.GetListPos("Item"), -1);
    EXPECT_TRUE(desc.ListMove(2, "Item"));
    EXPECT_EQ(Text("ID"), "3");
    // Previous at the first record: false, buffer cleared, position kept.
    EXPECT_FALSE(desc.ListMove(1, "Item"));
    EXPECT_EQ(Text("ID"), "0");
    EXPECT_EQ(desc.GetListPos("Item"), 0);
    EXPECT_EQ(ErrorCode([&] { desc.ListMove(4, "Item"); }), 2005);
    // ListNext past the end keeps raising the position.
    EXPECT_TRUE(desc.ListMove(3, "Item"));
    EXPECT_FALSE(desc.ListNext("Item"));
    EXPECT_EQ(desc.GetListPos("Item"), 4);
    EXPECT_FALSE(desc.ListNext("Item"));
    EXPECT_EQ(desc.GetListPos("Item"), 5);
    EXPECT_EQ(Text("ID"), "0");
    // SetListPos: -1 clears the buffer; the count or below -1 changes nothing.
    EXPECT_TRUE(desc.SetListPos("Item", 2));
    // Index 2 of the list order 3, 1, 4, 2 is the record with ID 4.
    EXPECT_EQ(Text("ID"), "4");
    // 4 equals the count, one past the last index, so it is refused and the buffer keeps ID 4.
    EXPECT_FALSE(desc.SetListPos("Item", 4));
    EXPECT_FALSE(desc.SetListPos(-2, "Item"));
    EXPECT_EQ(Text("ID"), "4");
    EXPECT_TRUE(desc.SetListPos("Item", -1));
    EXPECT_EQ(Text("ID"), "0");
    // An empty list: every move is false, even an unknown code.
    desc.ClearList("Item");
    EXPECT_TRUE(desc.IsListEmpty("Item"));
    EXPECT_FALSE(desc.ListMove(4, "Item"));
    EXPECT_FALSE(desc.ListMove(0, "Item"));
    // A zero-length list sits at position 0.
    desc.SetList("Item", nullptr, 0);
    EXPECT_EQ(desc.GetListPos("Item"), 0);
    EXPECT_EQ(desc.GetListCount("Item"), 0);
}

TEST_F(DbDescListsTest, AggregatesOverEmptyNegativeAndTextValues) {
    struct Case {
        const char* field;
        int32_t kind;
        const char* expected;
    };
    std::string out;
    // The empty list.
    desc.ClearList("Item");
    // The kinds used are 0 count (field "*"), 1 sum, 2 mean, 3 maximum and 4 minimum. Over an
    // empty list each of them gives "0".
    for (const Case& c :
         std::vector<Case>{{"*", 0, "0"}, {"AMOUNT", 1, "0"}, {"AMOUNT", 2, "0"}, {"ID", 3, "0"}, {"ID", 4, "0"}}) {
        EXPECT_EQ(desc.Aggregate(out, "Item", c.field, c.kind), c.expected) << c.field << c.kind;
    }
    // Negative and zero amounts, texts by collation without regard to case.
    ASSERT_TRUE(desc.FindList("Item", "", 0));
    // The result is both returned and written to out. NAME uses collation without regard to case,
    // so Charlie sorts between alpha and delta.
    for (const Case& c : std::vector<Case>{{"*", 0, "4"},
                                           {"AMOUNT", 1, "-6"},
                                           {"AMOUNT", 2, "-1.5"},
                                           {"AMOUNT", 3, "0"},
                                           {"AMOUNT", 4, "-3"},
                                           {"ID", 3, "4"},
                                           {"NAME", 3, "delta"},
                                           {"NAME", 4, "alpha"}}) {
        EXPECT_EQ(desc.Aggregate(out, "Item", c.field, c.kind), c.expected) << c.field << c.kind;
        EXPECT_EQ(out, c.expected);
    }
    EXPECT_EQ(Text("ID"), "3");  // the buffer and position are not touched
    // Kind 7 is refused, "*" is accepted only for the count, and summing a text field raises 2006.
    EXPECT_EQ(ErrorCode([&] { desc.Aggregate(out, "Item", "ID", 7); }), 2007);
    EXPECT_EQ(ErrorCode([&] { desc.Aggregate(out, "Item", "*", 1); }), 2003);
    EXPECT_EQ(ErrorCode([&] { desc.Aggregate(out, "Item", "NAME", 1); }), 2006);

    // A text that fills its field without a terminating zero is read up to
    // the field's length, not beyond.
    const int32_t size = desc.GetRecordSize("Item");
    const int32_t offset = desc.FieldOffset("Item", "CODE");
    // Both records are filled with 'Z', so reading CODE past its 4 bytes would run into Z bytes
    // and change the expected maximum and minimum.
    std::vector<char> block(static_cast<size_t>(size) * 2, 'Z');
    std::memcpy(block.data() + offset, "abcd", 4);
    std::memcpy(block.data() + size + offset, "abce", 4);
    desc.SetList("Item", block.data(), static_cast<int32_t>(block.size()));
    // "abce" is greater than "abcd" in the fourth byte.
    EXPECT_EQ(desc.Aggregate(out, "Item", "CODE", 3), "abce");
    EXPECT_EQ(desc.Aggregate(out, "Item", "CODE", 4), "abcd");
}

// The list sort and the largest and smallest text follow the session's
// collation: the Hungarian double letters, or the code page's bytes.
TEST_F(DbDescListsTest, ListSortAndExtremesFollowTheSessionsAlphabet) {
    // The block is zero-filled, so each NAME ends at its terminator.
    const std::vector<std::string> names = {"Zugl\xF3", "Zsolt", "Gyula", "Gzip", "kassza", "kasza"};
    const auto size = static_cast<size_t>(desc.GetRecordSize("Item"));
    const auto offset = static_cast<size_t>(desc.FieldOffset("Item", "NAME"));
    std::vector<char> block(size * names.size(), '\0');
    for (size_t i = 0; i < names.size(); ++i)
        std::memcpy(block.data() + i * size + offset, names[i].data(), names[i].size());
    struct Session {
        const char* locale;
        std::vector<std::string> sorted;
    };
    // Under C, Gyula comes before Gzip because y sorts before z, while under hu_HU the expected
    // order puts Gzip first.
    for (const Session& session : {Session{"hu_HU", {"Gzip", "Gyula", "kasza", "kassza", "Zugl\xF3", "Zsolt"}},
                                   Session{"C", {"Gyula", "Gzip", "kassza", "kasza", "Zsolt", "Zugl\xF3"}}}) {
        // The locale applies only inside this loop pass and is restored when locale goes out of
        // scope.
        lurtest::RuntimeLocaleScope locale(session.locale);
        // The block is loaded again in each pass because SortList reorders the list left by the
        // pass before.
        desc.SetList("Item", block.data(), static_cast<int32_t>(block.size()));
        std::string out;
        // The maximum and minimum must equal the last and first entries of the same session's
        // sort.
        EXPECT_EQ(desc.Aggregate(out, "Item", "NAME", DbDesc::kAggregateMaximum), session.sorted.back())
            << session.locale;
        EXPECT_EQ(desc.Aggregate(out, "Item", "NAME", DbDesc::kAggregateMinimum), session.sorted.front())
            << session.locale;
        // With false the list comes out in the ascending order of session.sorted.
        desc.SortList("Item", "NAME", false);
        std::vector<std::string> sorted;
        for (int32_t i = 0; i < desc.GetListCount("Item"); ++i) {
            desc.SetListPos("Item", i);
            sorted.push_back(Text("NAME"));
        }
        EXPECT_EQ(sorted, session.sorted) << session.locale;
    }
}
