// Which field texts are equal is the store's rule for the field in every
// session (ASCII letters without case, every other byte as it is; byte for
// byte in a field declared exact), and the session's locale only orders
// them. Over a table of twin spellings, each in a plain and in an exact
// field, in the default and in a Hungarian session: "=" and "<>" split the
// rows, a condition finds the same rows on the master and on a join's detail
// (a filter), a link hands each master row the detail rows that "=" on the
// detail's field finds, the list finds of a table and of a stored table find
// what the server's "=" finds, and DELETE or UPDATE ... <> then ... = reach
// every row once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "ConnectionFixture.h"
#include "RdmFileImport.h"
#include "RdmTable.h"
#include "RuntimeLocaleScope.h"

namespace {

using Ids = std::vector<std::string>;

// CODEX and MARKX hold CODE's and MARK's values, compared byte for byte.
constexpr const char* kSchema =
    "tablespace Twins 6\n"
    "table Owner\n"
    "  field OID    l 4  u\n"
    "  field OCODE  c 21 n\n"
    "  field OCODEX c 21 n exact\n"
    "table Person\n"
    "  field ID    l 4  u\n"
    "  field OID   l 4  d\n"
    "  field CODE  c 21 d\n"
    "  field MARK  c 1  d\n"
    "  field CODEX c 21 d exact\n"
    "  field MARKX c 1  d exact\n";

// Owners whose codes link them to persons, on either field.
constexpr const char* kOwners =
    "OID,OCODE,OCODEX\n"
    "1,Éva,Éva\n"
    "2,arpad,arpad\n"
    "3,ARPAD,ARPAD\n"
    "4,Árpád,Árpád\n"
    "5,árpÁd,árpÁd\n";

// Twins of two names: accented capitals and small letters, and ASCII
// triplets; each code and mark also in the exact fields.
constexpr const char* kPersons =
    "ID,OID,CODE,MARK,CODEX,MARKX\n"
    "1,1,Árpád,á,Árpád,á\n"
    "2,1,árpád,Á,árpád,Á\n"
    "3,1,ÁRPÁD,a,ÁRPÁD,a\n"
    "4,1,arpad,A,arpad,A\n"
    "5,1,ARPAD,b,ARPAD,b\n"
    "6,1,Arpad,é,Arpad,é\n"
    "7,1,Éva,É,Éva,É\n"
    "8,1,éva,e,éva,e\n"
    "9,1,ÉVA,E,ÉVA,E\n"
    "10,1,eva,ö,eva,ö\n"
    "11,1,Eva,Ö,Eva,Ö\n"
    "12,1,Őze,ő,Őze,ő\n";

struct Session {
    const char* name;
    const char* alter;  // the statement that sets it, "" for the default
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

class TextEqualityTest : public ::testing::TestWithParam<Session> {
protected:
    static void SetUpTestSuite() {
        fixture_ = std::make_unique<lurtest::ConnectionFixture>(kSchema, "TWINS");
        fixture_->Load("Twins", "Owner", kOwners);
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

    // The IDs a SELECT lists, in its order (with the owner's OID before each
    // when the owner is the master); its status when it fails.
    Ids Select(const std::string& text, bool withOwner = false) {
        const std::string status = Run(text);
        if (status != "SELECT:SUCCESS:0") return {status};
        Ids ids;
        RdmView& view = session.GetView();
        view.StartIteration();
        while (view.NextRecord()) {
            const std::string id = view.Table("PERSON").Fld("ID").GetString();
            ids.push_back(withOwner ? view.Table("OWNER").Fld("OID").GetString() + ":" + id : id);
        }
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
        for (const char* exact : {"", "x"}) {
            const std::string field = probe.field + std::string(exact);
            const std::string condition = field + " = '" + probe.value + "'";
            const std::string where = " WHERE " + field + " <> '" + probe.value + "';";
            const Ids equal = Sorted(Select("SELECT id FROM person WHERE " + condition + ";"));
            const Ids notEqual = Sorted(Select("SELECT id FROM person" + where));
            Ids both = equal;
            both.insert(both.end(), notEqual.begin(), notEqual.end());
            EXPECT_EQ(Sorted(both), kAll) << condition << ": = finds " << ::testing::PrintToString(equal)
                                          << ", <> finds " << ::testing::PrintToString(notEqual);
            EXPECT_EQ(Sorted(Select("SELECT person.id FROM owner, person WHERE person.oid = owner.oid AND person." +
                                    condition + ";")),
                      equal)
                << condition << " on the detail";
        }
    }
    // What the store holds equal, whatever the session: ASCII letters without
    // case, byte for byte in the exact fields.
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE code = 'árpád';")), (Ids{"2"}));
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE code = 'arpad';")), (Ids{"4", "5", "6"}));
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE mark = 'a';")), (Ids{"3", "4"}));
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE codex = 'arpad';")), (Ids{"4"}));
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE codex <> 'Arpad';")).size(), kAll.size() - 1);
    EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE markx = 'a';")), (Ids{"3"}));
}

// A link hands each owner the persons that "=" on the person's field finds
// with the owner's value: the rule is the detail's field's, which the store
// searches, whatever the owner's field.
TEST_P(TextEqualityTest, ALinkComparesByTheDetailFieldsRule) {
    const std::vector<std::pair<std::string, std::string>> owners{
        {"1", "Éva"}, {"2", "arpad"}, {"3", "ARPAD"}, {"4", "Árpád"}, {"5", "árpÁd"}};
    for (const char* detail : {"code", "codex"}) {
        for (const char* master : {"ocode", "ocodex"}) {
            Ids expected;
            for (const auto& [oid, value] : owners) {
                for (const std::string& id :
                     Select("SELECT id FROM person WHERE " + std::string(detail) + " = '" + value + "';"))
                    expected.push_back(oid + ":" + id);
            }
            std::sort(expected.begin(), expected.end());
            Ids linked = Select("SELECT owner.oid, person.id FROM owner, person WHERE person." + std::string(detail) +
                                    " = owner." + master + ";",
                                true);
            std::sort(linked.begin(), linked.end());
            EXPECT_EQ(linked, expected) << "person." << detail << " = owner." << master;
        }
    }
}

TEST_P(TextEqualityTest, DeletingWhatDiffersThenWhatIsEqualLeavesNothing) {
    for (const char* field : {"code", "codex"}) {
        for (const char* value : {"árpád", "ARPAD", "Arpad", "Éva"}) {
            const std::string where = std::string(" WHERE ") + field;
            const std::string label = where + " " + value;
            EXPECT_EQ(Run("DELETE FROM person" + where + " <> '" + value + "';"), "DELETE:SUCCESS:0") << label;
            EXPECT_EQ(Run("DELETE FROM person" + where + " = '" + value + "';"), "DELETE:SUCCESS:0") << label;
            EXPECT_EQ(Select("SELECT id FROM person;"), Ids{}) << label;
            ASSERT_EQ(Run("ROLLBACK;"), "ROLLBACK:SUCCESS:0");
            ASSERT_EQ(Sorted(Select("SELECT id FROM person;")), kAll);
        }
    }
}

// UPDATE ... <> then UPDATE ... = change every row, the second exactly the
// rows "=" finds.
TEST_P(TextEqualityTest, UpdatingWhatDiffersThenWhatIsEqualReachesEveryRowOnce) {
    const struct {
        const char* field;
        const char* value;
    } probes[] = {
        {"code", "árpád"}, {"code", "Arpad"}, {"codex", "árpád"}, {"codex", "Arpad"},
        {"mark", "a"},     {"mark", "Á"},     {"markx", "a"},     {"markx", "Á"},
    };
    for (const auto& probe : probes) {
        const std::string where = std::string(" WHERE ") + probe.field;
        const std::string label = where + " " + probe.value;
        const Ids equal = Sorted(Select("SELECT id FROM person" + where + " = '" + probe.value + "';"));
        EXPECT_EQ(Run("UPDATE person SET oid = 2" + where + " <> '" + probe.value + "';"), "UPDATE:SUCCESS:0") << label;
        EXPECT_EQ(Run("UPDATE person SET oid = 3" + where + " = '" + probe.value + "';"), "UPDATE:SUCCESS:0") << label;
        EXPECT_EQ(Select("SELECT id FROM person WHERE oid = 1;"), Ids{}) << label;
        EXPECT_EQ(Sorted(Select("SELECT id FROM person WHERE oid = 3;")), equal) << label;
        ASSERT_EQ(Run("ROLLBACK;"), "ROLLBACK:SUCCESS:0");
        ASSERT_EQ(Sorted(Select("SELECT id FROM person WHERE oid = 1;")), kAll);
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
    ASSERT_EQ(Sorted(Select("SELECT id, code, codex FROM person;")), kAll);
    RdmStoreTab& stored = session.GetView().Table("PERSON");
    for (const char* field : {"CODE", "CODEX"}) {
        for (const char* value : {"Árpád", "árpád", "ARPAD", "Arpad", "ÉVA", "Őze"}) {
            const std::string text = win::Utf8ToCp1250(value);
            Ids inList, inStored;
            for (int32_t at = table.FindInList(field, text, 0); at >= 0; at = table.FindInList(field, text, at + 1)) {
                table.SetListPos(at);
                inList.push_back(table.Fld("ID").GetString());
            }
            for (int32_t at = stored.FindInList(field, text, 0); at >= 0; at = stored.FindInList(field, text, at + 1)) {
                stored.SetListPos(at);
                inStored.push_back(stored.Fld("ID").GetString());
            }
            Ids found;
            searched.Fld(field).SetString(text);
            if (searched.FindList(field, DbDesc::kMoveReset))
                while (searched.ListNext()) found.push_back(searched.Fld("ID").GetString());
            EXPECT_EQ(Sorted(inList), Sorted(found)) << field << " " << value;
            EXPECT_EQ(Sorted(inStored), Sorted(found)) << field << " " << value;
        }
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
