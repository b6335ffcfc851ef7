// Which field texts are equal is the store's rule in every session (ASCII
// letters without case, every other byte as it is), and the session's locale
// only orders them. Over a table of twin spellings, in the default and in a
// Hungarian session: "=" and "<>" split the rows, a condition finds the same
// rows on the master and on a join's detail (a filter), the list finds of a
// table and of a stored table find what the server's "=" finds, and DELETE
// ... <> then DELETE ... = leave nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "ConnectionFixture.h"
#include "RdmFileImport.h"
#include "RdmTable.h"
#include "RuntimeLocaleScope.h"

namespace {

using Ids = std::vector<std::string>;

constexpr const char* kSchema =
    "tablespace Twins 6\n"
    "table Owner\n"
    "  field OID  l 4  u\n"
    "table Person\n"
    "  field ID   l 4  u\n"
    "  field OID  l 4  d\n"
    "  field CODE c 21 d\n"
    "  field MARK c 1  d\n";

// Twins of two names: accented capitals and small letters, and ASCII pairs.
constexpr const char* kPersons =
    "ID,OID,CODE,MARK\n"
    "1,1,Árpád,á\n"
    "2,1,árpád,Á\n"
    "3,1,ÁRPÁD,a\n"
    "4,1,arpad,A\n"
    "5,1,ARPAD,b\n"
    "6,1,Arpad,é\n"
    "7,1,Éva,É\n"
    "8,1,éva,e\n"
    "9,1,ÉVA,E\n"
    "10,1,eva,ö\n"
    "11,1,Eva,Ö\n"
    "12,1,Őze,ő\n";

struct Session {
    const char* name;
    const char* alter;  // the statement that sets it, "" for the default
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

class TextEqualityTest : public ::testing::TestWithParam<Session> {
protected:
    static void SetUpTestSuite() {
        fixture_ = std::make_unique<lurtest::ConnectionFixture>(kSchema, "TWINS");
        fixture_->Load("Twins", "Owner", "OID\n1\n");
        fixture_->Load("Twins", "Person", kPersons);
    }
    static void TearDownTestSuite() { fixture_.reset(); }

    TextEqualityTest() {
        session.SetSession(fixture_->Tablespaces(), false);
        if (*GetParam().alter != '\0') {
            EXPECT_EQ(Run(GetParam().alter), "ALTER SESSION:SUCCESS:0");
        }
    }

    // Runs statements written in UTF-8; the status of the last.
    std::string Run(const std::string& text) {
        session.RunText(win::Utf8ToCp1250(text).c_str());
        return session.GetStatus();
    }

    // The IDs a SELECT lists, in its order; its status when it fails.
    Ids Select(const std::string& text) {
        const std::string status = Run(text);
        if (status != "SELECT:SUCCESS:0") return {status};
        Ids ids;
        RdmView& view = session.GetView();
        view.StartIteration();
        while (view.NextRecord()) ids.push_back(view.Table("PERSON").Fld("ID").GetString());
        view.EndIteration();
        return ids;
    }

    // The CODE column of a SELECT, in UTF-8.
    std::vector<std::string> Codes(const std::string& text) {
        std::vector<std::string> codes;
        if (Run(text) != "SELECT:SUCCESS:0") return codes;
        RdmView& view = session.GetView();
        view.StartIteration();
        while (view.NextRecord()) codes.push_back(win::Cp1250ToUtf8(view.Table("PERSON").Fld("CODE").GetString()));
        view.EndIteration();
        return codes;
    }

    static Ids Sorted(Ids ids) {
        std::sort(ids.begin(), ids.end(),
                  [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
        return ids;
    }

    static inline std::unique_ptr<lurtest::ConnectionFixture> fixture_;
    lurtest::RuntimeLocaleScope locale;  // ALTER SESSION changes the process
    RdmFileImport session;
};

const Ids kAll{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};

// Every row on exactly one side of a value, and the detail on the master's.
TEST_P(TextEqualityTest, EqualAndNotEqualSplitTheTableOnMasterAndDetailAlike) {
    ASSERT_EQ(Sorted(Select("SELECT id FROM person;")), kAll);
    const struct {
        const char* field;
        const char* value;
    } probes[] = {
        {"code", "Árpád"}, {"code", "árpád"}, {"code", "ÁRPÁD"}, {"code", "ÁRpád"}, {"code", "arpad"},
        {"code", "éva"},   {"code", "EVA"},   {"code", "Őze"},   {"code", "őze"},   {"mark", "á"},
        {"mark", "Á"},     {"mark", "a"},     {"mark", "E"},     {"mark", "ö"},     {"mark", "ő"},
    };
    for (const auto& probe : probes) {
        const std::string condition = std::string(probe.field) + " = '" + probe.value + "'";
        const std::string where = std::string(" WHERE ") + probe.field + " <> '" + probe.value + "';";
        const Ids equal = Sorted(Select("SELECT id FROM person WHERE " + condition + ";"));
        const Ids notEqual = Sorted(Select("SELECT id FROM person" + where));
        Ids both = equal;
        both.insert(both.end(), notEqual.begin(), notEqual.end());
        EXPECT_EQ(Sorted(both), kAll) << condition << ": = finds " << ::testing::PrintToString(equal) << ", <> finds "
                                      << ::testing::PrintToString(notEqual);
        EXPECT_EQ(Sorted(Select("SELECT person.id FROM owner, person WHERE person.oid = owner.oid AND person." +
                                condition + ";")),
                  equal)
            << condition << " on the detail";
    }
    // What the store holds equal, whatever the session: ASCII letters without case.
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE code = 'árpád';")), (Ids{"2"}));
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE code = 'arpad';")), (Ids{"4", "5", "6"}));
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE mark = 'a';")), (Ids{"3", "4"}));
}

TEST_P(TextEqualityTest, DeletingWhatDiffersThenWhatIsEqualLeavesNothing) {
    for (const char* value : {"árpád", "ARPAD", "Éva"}) {
        EXPECT_EQ(Run(std::string("DELETE FROM person WHERE code <> '") + value + "';"), "DELETE:SUCCESS:0") << value;
        EXPECT_EQ(Run(std::string("DELETE FROM person WHERE code = '") + value + "';"), "DELETE:SUCCESS:0") << value;
        EXPECT_EQ(Select("SELECT id FROM person;"), Ids{}) << value;
        ASSERT_EQ(Run("ROLLBACK;"), "ROLLBACK:SUCCESS:0");
        ASSERT_EQ(Sorted(Select("SELECT id FROM person;")), kAll);
    }
}

// In memory, on the list of a table and on a stored table's rows, a value
// finds the rows the server's "=" finds.
TEST_P(TextEqualityTest, ListFindsFindWhatTheServerFinds) {
    // Each table on a description of its own: a search replaces its table's list.
    DbDesc desc = fixture_->Tablespaces().GetDescCopy("TWINS");
    DbDesc searchedDesc = fixture_->Tablespaces().GetDescCopy("TWINS");
    RdmTable table(&desc, "PERSON");
    RdmTable searched(&searchedDesc, "PERSON");
    ASSERT_TRUE(table.FindList("", DbDesc::kMoveReset));
    ASSERT_EQ(Sorted(Select("SELECT id, code FROM person;")), kAll);
    RdmStoreTab& stored = session.GetView().Table("PERSON");
    for (const char* value : {"Árpád", "árpád", "ARPAD", "ÉVA", "Őze"}) {
        const std::string text = win::Utf8ToCp1250(value);
        Ids inList, inStored;
        for (int32_t at = table.FindInList("CODE", text, 0); at >= 0; at = table.FindInList("CODE", text, at + 1)) {
            table.SetListPos(at);
            inList.push_back(table.Fld("ID").GetString());
        }
        for (int32_t at = stored.FindInList("CODE", text, 0); at >= 0; at = stored.FindInList("CODE", text, at + 1)) {
            stored.SetListPos(at);
            inStored.push_back(stored.Fld("ID").GetString());
        }
        Ids found;
        searched.Fld("CODE").SetString(text);
        if (searched.FindList("CODE", DbDesc::kMoveReset))
            while (searched.ListNext()) found.push_back(searched.Fld("ID").GetString());
        EXPECT_EQ(Sorted(inList), Sorted(found)) << value;
        EXPECT_EQ(Sorted(inStored), Sorted(found)) << value;
    }
}

// The session orders: in a Hungarian session the accented small é sorts
// among the e's, by the code page's bytes after Ő.
TEST_P(TextEqualityTest, OrderByFollowsTheSession) {
    const std::vector<std::string> codes = Codes("SELECT code FROM person WHERE id >= 7 ORDER BY code;");
    ASSERT_EQ(codes.size(), 6u);
    const auto place = [&](const char* code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
    const bool hungarian = *GetParam().alter != '\0';
    EXPECT_EQ(place("éva") < place("Őze"), hungarian) << ::testing::PrintToString(codes);
    EXPECT_EQ(codes.back(), hungarian ? "Őze" : "éva");
}

INSTANTIATE_TEST_SUITE_P(Sessions, TextEqualityTest,
                         ::testing::Values(Session{"Default", ""},
                                           Session{"Hungarian", "ALTER SESSION SET NLS_TERRITORY = hu_HU;"}),
                         [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

}  // namespace
