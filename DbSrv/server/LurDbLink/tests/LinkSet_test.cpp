// The link set against two services of the client library stand-in. The
// client functions of the replay and of the transactions are wrapped by
// recorders that note every call and can refuse one of them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ConnectInfo.h"
#include "DbDescError.h"
#include "DbDescMap.h"
#include "EnvScope.h"
#include "FunctionLoader.h"
#include "InteractiveScope.h"
#include "LinkSet.h"
#include "LuConn.h"
#include "ServiceFixture.h"

namespace {

// Two tables in tablespace number 7. The tests below show that the first field of Vehicle is its
// unique key (KeyFieldOf gives 0) and that Note has none (KeyFieldOf gives -1). The field widths
// add up to the record sizes used below: 4 + 11 + 31 for Vehicle and 4 + 40 for Note.
constexpr const char* kSchema =
    "tablespace Garage 7 1.0.0.1\n"
    "table Vehicle\n"
    "  field VehId l 4  u\n"
    "  field Plate c 11 n\n"
    "  field Owner c 31 n\n"
    "table Note\n"
    "  field VehId l 4  d\n"
    "  field Text  c 40 n\n";
constexpr int32_t kGarage = 7;
constexpr int32_t kVehicle = 10000;
constexpr int32_t kNote = 10001;
// The field number that DefineKey is expected to receive before each modify or delete of a
// Vehicle.
constexpr int32_t kVehicleKey = 0;  // VehId
constexpr int32_t kVehicleSize = 4 + 11 + 31;

// Lays out a Vehicle record: the id goes at offset 0 in host byte order, the plate at offset 4 and
// the owner at offset 15. Only strlen bytes are copied and no terminator. The zero-filled vector
// pads the rest, so Vehicle(2, "", "") carries only the id.
std::vector<unsigned char> Vehicle(int32_t id, const char* plate, const char* owner) {
    std::vector<unsigned char> record(kVehicleSize, 0);
    std::memcpy(record.data(), &id, 4);
    std::memcpy(record.data() + 4, plate, std::strlen(plate));
    std::memcpy(record.data() + 15, owner, std::strlen(owner));
    return record;
}

// ---- recorders of the client calls ------------------------------------------

struct ClientCall {
    std::string function;
    int32_t handle;
    int32_t value;  // record type; DefineKey: the key field; EndTransaction: the commit flag
    // The defaulted comparison checks all three fields, so the expected call lists must match
    // function, handle and value exactly, in order.
    bool operator==(const ClientCall&) const = default;
};

// Lets gtest print each call readably when a comparison of call vectors fails.
std::ostream& operator<<(std::ostream& out, const ClientCall& call) {
    return out << call.function << "(" << call.handle << ", " << call.value << ")";
}

// Every recorded client call since the last clear, in call order, across all connections.
std::vector<ClientCall> g_calls;
// A call to refuse: the function on the handle, after `skip` calls that pass.
struct Refusal {
    std::string function;
    int32_t handle = 0;
    int skip = 0;
    int32_t code = 0;
} g_refusal;
// Holds the real functions that StartRecording took out of the loader, so the recorders can pass
// each call on to them.
FunctionLoader g_real(false);  // the library's own functions while the recorders stand in

// Notes the call first, so a refused call still shows in g_calls. The skip counter is decremented
// only when function and handle both match, thanks to short-circuit evaluation. Example: skip 1 on
// NewRec for B lets B's first NewRec pass (1 becomes 0) and refuses the second (0 becomes -1).
// From then on the counter stays negative, so no later call is refused.
template <class Call>
int32_t Record(const char* function, int32_t handle, int32_t value, Call real) {
    g_calls.push_back({function, handle, value});
    if (g_refusal.function == function && g_refusal.handle == handle && g_refusal.skip-- == 0) return g_refusal.code;
    return real();
}

// Each recorder passes on a different value: the record type for the record functions, the key
// field for DefineKey, 0 for BeginTransaction and the commit flag for EndTransaction.
int32_t NewRec(int32_t h, int32_t db, int32_t rt, int32_t size, char* record) {
    return Record("NewRec", h, rt, [&] { return g_real.pfNewRec(h, db, rt, size, record); });
}
int32_t ModRec(int32_t h, int32_t db, int32_t rt, int32_t size, char* record) {
    return Record("ModRec", h, rt, [&] { return g_real.pfModRec(h, db, rt, size, record); });
}
int32_t DelRec(int32_t h, int32_t db, int32_t rt, int32_t size, char* record) {
    return Record("DelRec", h, rt, [&] { return g_real.pfDelRec(h, db, rt, size, record); });
}
int32_t DefineKey(int32_t h, int32_t db, int32_t rt, int32_t key) {
    return Record("DefineKey", h, key, [&] { return g_real.pfDefineKey(h, db, rt, key); });
}
int32_t BeginTransaction(int32_t h, const char* name, int32_t a, int32_t b) {
    return Record("BeginTransaction", h, 0, [&] { return g_real.pfBeginTransaction(h, name, a, b); });
}
int32_t EndTransaction(int32_t h, int32_t commit) {
    return Record("EndTransaction", h, commit, [&] { return g_real.pfEndTransaction(h, commit); });
}

// ---- fixture -------------------------------------------------------------------

class LinkSetTest : public ::testing::Test {
protected:
    // LINKA comes from the ServiceFixture member. Here LINKB is created with the same schema, so
    // both services hold an empty Garage tablespace. Recorder state is reset, because the globals
    // outlive each test.
    void SetUp() override {
        WriteSchema();
        ASSERT_EQ(m_services.RunAdmin("create-service LINKB ADMIN SECRET"), 0);
        ASSERT_EQ(m_services.RunAdmin("create-tablespace LINKB " + SchemaPath()), 0);
        g_calls.clear();
        g_refusal = Refusal();
    }
    // Restores the loader even when a test stopped at a failed assertion. Otherwise the recorders
    // would stay installed in the loader that every later test and LinkSet itself use.
    void TearDown() override { StopRecording(); }

    std::string SchemaPath() const { return m_services.Dir() + "/link.schema"; }
    void WriteSchema() const { std::ofstream(SchemaPath()) << kSchema; }

    // Links "a" to LINKA and "b" to LINKB, given in the opposite order.
    int32_t ConnectBoth() { return m_set.CreateLinks(5, {Link("b", "LINKB"), Link("a", "LINKA")}, nullptr); }
    // DbLink defaults to enabled, so every link made here is connected unless a test clears
    // enabled.
    static DbLink Link(const std::string& name, const std::string& service, const std::string& password = "SECRET") {
        DbLink link;
        link.name = name;
        link.service = service;
        link.user = "ADMIN";
        link.password = password;
        return link;
    }

    // Swaps the six client functions that LinkSet calls through GetFunctionLoader for the
    // recorders and keeps the originals in g_real. Only calls made after this point are recorded,
    // so connecting happens unrecorded.
    void StartRecording() {
        FunctionLoader& client = GetFunctionLoader();
        g_real.pfNewRec = std::exchange(client.pfNewRec, &NewRec);
        g_real.pfModRec = std::exchange(client.pfModRec, &ModRec);
        g_real.pfDelRec = std::exchange(client.pfDelRec, &DelRec);
        g_real.pfDefineKey = std::exchange(client.pfDefineKey, &DefineKey);
        g_real.pfBeginTransaction = std::exchange(client.pfBeginTransaction, &BeginTransaction);
        g_real.pfEndTransaction = std::exchange(client.pfEndTransaction, &EndTransaction);
        m_recording = true;
    }
    // Does nothing unless StartRecording ran, so TearDown never writes g_real's values into the
    // loader for a test that did not record.
    void StopRecording() {
        if (!m_recording) return;
        FunctionLoader& client = GetFunctionLoader();
        client.pfNewRec = g_real.pfNewRec;
        client.pfModRec = g_real.pfModRec;
        client.pfDelRec = g_real.pfDelRec;
        client.pfDefineKey = g_real.pfDefineKey;
        client.pfBeginTransaction = g_real.pfBeginTransaction;
        client.pfEndTransaction = g_real.pfEndTransaction;
        m_recording = false;
    }

    // Every change made through this helper is a Vehicle record of Garage, and its size is taken
    // from the vector (46 for Vehicle()).
    int32_t Add(int16_t type, int32_t trId, const std::vector<unsigned char>& record, int mode = 0) {
        return m_set.AddElem(type, trId, kGarage, kVehicle, static_cast<int32_t>(record.size()), record.data(), mode);
    }
    // The Vehicle table of a service as lurdbadm dumps it, header line first.
    std::string Stored(const std::string& service) const {
        // The dump's exit code is checked in place, and the text is returned either way so the
        // caller's comparison still shows what was read.
        std::string output;
        EXPECT_EQ(m_services.RunAdmin("dump " + service + " Garage Vehicle", &output), 0) << output;
        return output;
    }
    // The handles are looked up on each call because CreateLinks makes new ones. A value saved
    // earlier is stale after any CreateLinks or DestroyLinks.
    int32_t A() const { return m_set.GetLinkHandle("a"); }
    int32_t B() const { return m_set.GetLinkHandle("b"); }

    lurtest::InteractiveScope m_noUser{false};  // as inside the database server
    // Members are destroyed in reverse order, so m_set ends its connections before the services it
    // reaches are torn down.
    lurtest::ServiceFixture m_services{kSchema, "LINKA"};
    LinkSet m_set;
    bool m_recording = false;
};

// A dump of an empty Vehicle table: only the header line.
const std::string kEmpty = "VehId,Plate,Owner\n";

// ---- links -------------------------------------------------------------------

TEST_F(LinkSetTest, ConnectsEnabledLinksAndVisitsThemInNameOrder) {
    // Links are given as b, off, a. The disabled link names a service that does not exist and is
    // skipped without error. The set still lists a before b because it keys connections by name.
    std::vector<DbLink> links = {Link("b", "LINKB"), Link("off", "NOSUCH"), Link("a", "LINKA")};
    links[1].enabled = 0;
    ASSERT_EQ(m_set.CreateLinks(5, links, nullptr), 0);
    EXPECT_EQ(m_set.GetLinkId(), 5);
    EXPECT_EQ(m_set.GetLinkNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(A(), LinkConnection::kNoHandle);
    EXPECT_NE(B(), LinkConnection::kNoHandle);
    EXPECT_TRUE(m_set.ServesDatabase(kGarage));
    EXPECT_EQ(m_set.KeyFieldOf(kGarage, kVehicle), kVehicleKey);
    EXPECT_EQ(m_set.KeyFieldOf(kGarage, kNote), -1);

    StartRecording();
    EXPECT_EQ(m_set.BeginTransaction(), 0);
    // BeginTransaction follows the name order, so a's handle comes first although "b" was given
    // first.
    EXPECT_EQ(g_calls, (std::vector<ClientCall>{{"BeginTransaction", A(), 0}, {"BeginTransaction", B(), 0}}));
}

// A refused login, a second link of a name and a service whose tablespaces
// cannot be opened end the walk with 10015, and the report function hears
// nothing of them: it is told of exceptions only. The links before stay.
TEST_F(LinkSetTest, RefusedLinksEndTheWalkWithoutAReport) {
    // LINKC's catalogue lists no tablespace, so opening them answers false.
    ASSERT_EQ(m_services.RunAdmin("create-service LINKC ADMIN SECRET"), 0);
    sqlite3* store = nullptr;
    ASSERT_EQ(sqlite3_open((std::string(std::getenv("LURDB_DATA")) + "/LINKC.lurdb").c_str(), &store), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(store, "DELETE FROM \"SYSDB.TABLESPACE\"", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(store);

    // The counter is static because a lambda that captures nothing is needed to convert to the
    // plain function pointer LinkReportCallback. The same holds for the other report lambdas
    // below.
    static int reports = 0;
    const LinkReportCallback count = [](int32_t, char*) -> int32_t {
        ++reports;
        return 0;
    };
    const struct {
        const char* refused;
        std::vector<DbLink> links;
    } cases[] = {
        {"wrong password", {Link("a", "LINKA"), Link("b", "LINKB", "WRONG"), Link("c", "LINKB")}},
        {"a second link of a name", {Link("a", "LINKA"), Link("a", "LINKB"), Link("c", "LINKB")}},
        {"no tablespaces to open", {Link("a", "LINKA"), Link("b", "LINKC"), Link("c", "LINKB")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        reports = 0;
        // Each CreateLinks first ends what the previous case connected, so every case starts from
        // an empty set.
        EXPECT_EQ(m_set.CreateLinks(5, c.links, count), LinkSet::kLinkRefused);
        EXPECT_EQ(reports, 0);
        // The walk stops at the second link: the first link "a" stays connected and the third is
        // never tried.
        EXPECT_EQ(m_set.GetLinkNames(), (std::vector<std::string>{"a"}));  // the third is not tried
    }
}

// A second link to a service the set reaches already (by its name in any
// case, or by another settings key naming it) would wait for the first one's
// transaction at every replay. It is refused with a report naming both
// links, and the set goes on replaying through the links it kept, at once.
TEST_F(LinkSetTest, ASecondLinkToOneServiceIsRefusedNamingBoth) {
    // Without the refusal the replay below waits this long for each record.
    const lurtest::EnvScope shortWait("LURDB_BUSY_TIMEOUT_MS", "300");
    {
        // Copies LINKA's client settings under the key TWIN, so a link to TWIN reaches the same
        // service under another settings key.
        LuConn settings;
        ConnectInfo info;
        ASSERT_TRUE(settings.ReadClientSettings("LINKA", info));
        ASSERT_TRUE(LuConn::WriteClientSettings("TWIN", info));
    }
    static std::string reported;
    const LinkReportCallback keep = [](int32_t, char* text) -> int32_t {
        reported = text;
        return 0;
    };
    int32_t id = 0;
    for (const char* service : {"LINKA", "linka", "TWIN"}) {
        SCOPED_TRACE(service);
        reported.clear();
        const std::vector<DbLink> links = {Link("a", "LINKA"), Link("b", "LINKB"), Link("second", service)};
        // The refused third link makes CreateLinks answer kLinkRefused, yet a and b stay connected
        // and usable below.
        EXPECT_EQ(m_set.CreateLinks(5, links, keep), LinkSet::kLinkRefused);
        EXPECT_EQ(reported,
                  "Cannot create datalink second (10015 - The links a and second name the same service LINKA.)\n");
        EXPECT_EQ(m_set.GetLinkNames(), (std::vector<std::string>{"a", "b"}));

        // Each round commits one Vehicle with a new id (1, 2, 3) through a and b. With the short
        // timeout set above, a second connection to LINKA would make these replays slow to wait
        // instead of passing at once.
        ++id;
        ASSERT_EQ(m_set.BeginTransaction(), 0);
        ASSERT_EQ(Add(TransactionElem::kNew, id, Vehicle(id, "AAA", "Anna")), 0);
        EXPECT_EQ(m_set.EndTransaction(id, true), 0);
    }
    for (const char* service : {"LINKA", "LINKB"}) {
        // Three rounds each added one record through link a and one through link b, so each
        // service holds ids 1 to 3 and no duplicates.
        EXPECT_EQ(Stored(service), kEmpty + "1,AAA,Anna\n2,AAA,Anna\n3,AAA,Anna\n");
    }
}

TEST_F(LinkSetTest, ServiceWithoutSettingsIsReportedWithItsCode) {
    static std::string reported;
    static int32_t reportedId = 0;
    const LinkReportCallback keep = [](int32_t linkId, char* text) -> int32_t {
        reportedId = linkId;
        reported = text;
        return 0;
    };
    const std::vector<DbLink> links = {Link("a", "LINKA"), Link("lost", "NOSUCH")};
    // A service with no client settings raises while connecting, so the report is sent and the
    // answer is the exception's code rather than kLinkRefused.
    EXPECT_EQ(m_set.CreateLinks(9, links, keep), lurdbcli::kNoClientSettings);
    EXPECT_EQ(reportedId, 9);
    // rfind at position 0 checks only the prefix, since the client library's text after the code
    // is not fixed here.
    EXPECT_EQ(reported.rfind("Cannot create datalink lost (10039 - ", 0), 0u) << reported;
    EXPECT_EQ(reported.back(), '\n');
    // The report handed to the callback and the set's stored error text are the same string.
    EXPECT_EQ(reported, m_set.GetErrorText());
    // Link a, connected before the failure, stays in the set.
    EXPECT_EQ(m_set.GetLinkNames(), (std::vector<std::string>{"a"}));

    // A long link name is reported whole.
    const std::string longName(600, 'n');
    // A 600-character name must come out whole in the report, so the text is not cut at any fixed
    // length.
    EXPECT_EQ(m_set.CreateLinks(9, {Link(longName, "NOSUCH")}, keep), lurdbcli::kNoClientSettings);
    EXPECT_EQ(reported.rfind("Cannot create datalink " + longName + " (10039 - ", 0), 0u);

    // Without a report function the failure is only answered.
    LinkSet quiet;
    EXPECT_EQ(quiet.CreateLinks(9, {Link("lost", "NOSUCH")}, nullptr), lurdbcli::kNoClientSettings);
}

// A failure that is no exception of the system's family still names the
// link it met.
TEST_F(LinkSetTest, FailureOfAnyOtherKindIsReportedNamingTheLink) {
    static std::string reported;
    const LinkReportCallback keep = [](int32_t, char* text) -> int32_t {
        reported = text;
        return 0;
    };
    FunctionLoader& client = GetFunctionLoader();
    // The replaced function throws an exception of no known family, which CreateLinks answers with
    // kUnknownException. The real function is restored before any check, so a failed expectation
    // cannot leave the throwing one installed.
    const lurdbcli::CreateDbHandlerFn real = std::exchange(
        client.pfCreateDbHandler, [](int32_t*) -> int32_t { throw std::runtime_error("not of the family"); });
    const int32_t answer = m_set.CreateLinks(9, {Link("a", "LINKA")}, keep);
    client.pfCreateDbHandler = real;
    EXPECT_EQ(answer, LinkSet::kUnknownException);
    // Such a failure carries no code or client text, so the report names only the link.
    EXPECT_EQ(reported, "Cannot create datalink a\n");
}

TEST_F(LinkSetTest, CreateLinksAgainEndsTheFirstConnections) {
    ASSERT_EQ(ConnectBoth(), 0);
    const int32_t oldHandle = A();
    ASSERT_EQ(Add(TransactionElem::kNew, 1, Vehicle(1, "AAA", "Anna")), 0);
    // Connecting again drops the recorded lists too: the change of transaction 1 is gone with the
    // old connections.
    ASSERT_EQ(m_set.CreateLinks(5, {Link("b", "LINKB")}, nullptr), 0);
    EXPECT_EQ(m_set.GetLinkNames(), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(m_set.HasList(1));
    // The old handle was released.
    EXPECT_EQ(GetFunctionLoader().pfEndTransaction(oldHandle, 0), lurdbcli::kNoHandle);
}

TEST_F(LinkSetTest, DestroyLinksDisconnectsEveryLink) {
    ASSERT_EQ(ConnectBoth(), 0);
    const int32_t a = A(), b = B();
    ASSERT_EQ(Add(TransactionElem::kNew, 1, Vehicle(1, "AAA", "Anna")), 0);
    EXPECT_EQ(m_set.DestroyLinks(), 0);
    EXPECT_TRUE(m_set.GetLinkNames().empty());
    EXPECT_FALSE(m_set.HasList(1));
    for (int32_t handle : {a, b}) EXPECT_EQ(GetFunctionLoader().pfEndTransaction(handle, 0), lurdbcli::kNoHandle);
}

TEST_F(LinkSetTest, ConnectingAndDisconnectingLeavesTheDescriptionCacheAsItWas) {
    // The count of description structures cached by DbDescMap, shared across sets, so it is
    // compared against its value before any connection.
    const int32_t before = DbDescMap::CachedStructureCount();
    ASSERT_EQ(ConnectBoth(), 0);
    EXPECT_GT(DbDescMap::CachedStructureCount(), before);
    // A server makes and ends links all day: nothing of the ended ones may stay.
    for (int cycle = 0; cycle < 1000; ++cycle) {
        // A thousand connect and destroy cycles: a structure left behind by each one would show as
        // a count above before.
        ASSERT_EQ(m_set.CreateLinks(5, {Link("a", "LINKA")}, nullptr), 0) << cycle;
        ASSERT_EQ(m_set.DestroyLinks(), 0) << cycle;
    }
    EXPECT_EQ(DbDescMap::CachedStructureCount(), before);
    EXPECT_FALSE(m_set.ServesDatabase(kGarage));
}

TEST_F(LinkSetTest, FailedDisconnectKeepsTheLinksNotYetDeleted) {
    ASSERT_EQ(ConnectBoth(), 0);
    const int32_t b = B();
    FunctionLoader& client = GetFunctionLoader();
    // With FreeDbHandler missing, the disconnect of the first connection raises DbDescError.
    // LinkSet itself does not turn this into a code; the exports do.
    const lurdbcli::FreeDbHandlerFn freeDbHandler = std::exchange(client.pfFreeDbHandler, nullptr);
    try {
        m_set.DestroyLinks();
        ADD_FAILURE() << "DestroyLinks went through without FreeDbHandler";
    } catch (const DbDescError& error) {
        EXPECT_EQ(error.GetCode(), lurdbcli::kFunctionMissing);
    }
    client.pfFreeDbHandler = freeDbHandler;
    // The raise stopped the walk before either connection was deleted from the map.
    EXPECT_EQ(m_set.GetLinkNames(), (std::vector<std::string>{"a", "b"}));

    // The failed one was closed already; the next walk deletes both.
    EXPECT_EQ(m_set.DestroyLinks(), 0);
    EXPECT_TRUE(m_set.GetLinkNames().empty());
    EXPECT_EQ(client.pfEndTransaction(b, 0), lurdbcli::kNoHandle);
}

// ---- transactions --------------------------------------------------------------

TEST_F(LinkSetTest, CommitReplaysEveryElementToEveryLinkInNameOrder) {
    ASSERT_EQ(ConnectBoth(), 0);
    StartRecording();
    ASSERT_EQ(m_set.BeginTransaction(), 0);
    ASSERT_EQ(Add(TransactionElem::kNew, 1, Vehicle(1, "AAA", "Anna")), 0);
    ASSERT_EQ(Add(TransactionElem::kNew, 1, Vehicle(2, "BBB", "Bela")), 0);
    ASSERT_EQ(Add(TransactionElem::kModify, 1, Vehicle(1, "AAA", "Cecil")), 0);
    // Only the id is filled, since a delete selects its record by the unique key alone.
    ASSERT_EQ(Add(TransactionElem::kDelete, 1, Vehicle(2, "", "")), 0);
    // Clearing here keeps the BeginTransaction and recording calls out of the expected list;
    // nothing is sent while changes are only recorded.
    g_calls.clear();

    EXPECT_EQ(m_set.EndTransaction(1, true), 0);
    const int32_t a = A(), b = B();
    // Each element goes to a and then b before the next element. A modify or delete first defines
    // key field 0 on every connection. The commits come last, a before b.
    EXPECT_EQ(g_calls, (std::vector<ClientCall>{{"NewRec", a, kVehicle},
                                                {"NewRec", b, kVehicle},
                                                {"NewRec", a, kVehicle},
                                                {"NewRec", b, kVehicle},
                                                {"DefineKey", a, kVehicleKey},
                                                {"DefineKey", b, kVehicleKey},
                                                {"ModRec", a, kVehicle},
                                                {"ModRec", b, kVehicle},
                                                {"DefineKey", a, kVehicleKey},
                                                {"DefineKey", b, kVehicleKey},
                                                {"DelRec", a, kVehicle},
                                                {"DelRec", b, kVehicle},
                                                {"EndTransaction", a, 1},
                                                {"EndTransaction", b, 1}}));
    // Traced: ids 1 and 2 are inserted, 1's owner becomes Cecil and 2 is deleted, so only
    // 1,AAA,Cecil remains in both services.
    for (const char* service : {"LINKA", "LINKB"}) EXPECT_EQ(Stored(service), kEmpty + "1,AAA,Cecil\n");

    // The list is emptied but kept.
    std::vector<TransactionElem> list(1);
    EXPECT_EQ(m_set.GetList(1, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(LinkSetTest, AbortSendsNoChangeAndEndsEveryLink) {
    ASSERT_EQ(ConnectBoth(), 0);
    StartRecording();
    struct Case {
        const char* name;
        bool recordChange;
    };
    // With or without a recorded change, an abort sends no record call and ends both connections
    // with commit flag 0.
    for (const Case& c : {Case{"with a change", true}, Case{"without any change", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_set.BeginTransaction(), 0);
        if (c.recordChange) {
            ASSERT_EQ(Add(TransactionElem::kNew, 3, Vehicle(1, "AAA", "Anna")), 0);
        }
        g_calls.clear();
        EXPECT_EQ(m_set.EndTransaction(3, false), 0);
        EXPECT_EQ(g_calls, (std::vector<ClientCall>{{"EndTransaction", A(), 0}, {"EndTransaction", B(), 0}}));
    }
    for (const char* service : {"LINKA", "LINKB"}) EXPECT_EQ(Stored(service), kEmpty);
}

TEST_F(LinkSetTest, ReplayStopsAtTheFirstFailureAndAbortsEveryLink) {
    ASSERT_EQ(ConnectBoth(), 0);
    StartRecording();
    ASSERT_EQ(m_set.BeginTransaction(), 0);
    for (int32_t id = 1; id <= 3; ++id) ASSERT_EQ(Add(TransactionElem::kNew, 1, Vehicle(id, "X", "Y")), 0);
    // Refusal traced with skip 1: element 1 passes on a and b; element 2 passes on a and is
    // refused on b; element 3 is never sent. The replay then aborts both connections.
    g_refusal = {"NewRec", B(), 1, lurdbcli::kLockedOrDuplicate};
    g_calls.clear();

    // The answer is the refusal's code. Both stores stay empty because everything that reached a
    // or b was aborted.
    EXPECT_EQ(m_set.EndTransaction(1, true), lurdbcli::kLockedOrDuplicate);
    const int32_t a = A(), b = B();
    EXPECT_EQ(g_calls, (std::vector<ClientCall>{{"NewRec", a, kVehicle},
                                                {"NewRec", b, kVehicle},
                                                {"NewRec", a, kVehicle},
                                                {"NewRec", b, kVehicle},
                                                {"EndTransaction", a, 0},
                                                {"EndTransaction", b, 0}}));
    for (const char* service : {"LINKA", "LINKB"}) EXPECT_EQ(Stored(service), kEmpty);
    std::vector<TransactionElem> list;
    // The list of the failed transaction is emptied, not removed.
    EXPECT_EQ(m_set.GetList(1, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(LinkSetTest, FailedCommitOnOneLinkAbortsItAndTheLinksAfterIt) {
    ASSERT_EQ(ConnectBoth(), 0);
    StartRecording();
    ASSERT_EQ(m_set.BeginTransaction(), 0);
    ASSERT_EQ(Add(TransactionElem::kNew, 1, Vehicle(1, "AAA", "Anna")), 0);
    // Skip 0 refuses a's very first EndTransaction, which is its commit. BeginTransaction is
    // recorded under a different name, so it passes.
    g_refusal = {"EndTransaction", A(), 0, lurdbcli::kStoreError};
    g_calls.clear();

    EXPECT_EQ(m_set.EndTransaction(1, true), lurdbcli::kStoreError);
    const int32_t a = A(), b = B();
    // After the two NewRec calls, a's refused commit is followed by an abort of a. Then b is
    // aborted instead of committed, because the first failure already decided the transaction.
    EXPECT_EQ(std::vector<ClientCall>(g_calls.begin() + 2, g_calls.end()),
              (std::vector<ClientCall>{{"EndTransaction", a, 1}, {"EndTransaction", a, 0}, {"EndTransaction", b, 0}}));
    // LINKB holds nothing, which shows that b was aborted and not committed.
    EXPECT_EQ(Stored("LINKB"), kEmpty);
}

// Among several links the answer alone does not say which one refused: the
// report function of CreateLinks hears the link's name and service, what it
// refused and the client library's text. Links that answer 0 are not reported.
TEST_F(LinkSetTest, ALinkThatRefusesIsReportedByName) {
    static std::vector<std::string> reports;
    const LinkReportCallback keep = [](int32_t linkId, char* text) -> int32_t {
        reports.push_back(std::to_string(linkId) + ":" + text);
        return 0;
    };
    reports.clear();
    // Each kind of refusal below comes with exactly one report and leaves both stores empty. Every
    // path ends with all connections aborted.
    ASSERT_EQ(m_set.CreateLinks(5, {Link("b", "LINKB"), Link("a", "LINKA")}, keep), 0);
    StartRecording();
    struct Case {
        const char* name;
        const char* function;
        bool inA;  // else in b
        int16_t type;
        int mode;  // kApplyAtOnce, or recorded and then ended with commit
        bool commit;
        int32_t code;
        std::string report;
    };
    const Case cases[] = {
        {"a change refused by b", "NewRec", false, TransactionElem::kNew, 0, true, lurdbcli::kLockedOrDuplicate,
         "5:Datalink b (service LINKB) refused a change (10005 - The record is locked or its key already exists.)\n"},
        {"the key of a change refused by a", "DefineKey", true, TransactionElem::kModify, 0, true,
         lurdbcli::kUnknownField,
         "5:Datalink a (service LINKA) refused a change (10010 - Unknown field or not a key.)\n"},
        {"a change applied at once refused by b", "NewRec", false, TransactionElem::kNew, kApplyAtOnce, true,
         lurdbcli::kLockedOrDuplicate,
         "5:Datalink b (service LINKB) refused a change (10005 - The record is locked or its key already exists.)\n"},
        {"the commit refused by a", "EndTransaction", true, TransactionElem::kNew, 0, true, lurdbcli::kStoreError,
         "5:Datalink a (service LINKA) could not commit (10001 - The database store reported an error.)\n"},
        {"the abort refused by b", "EndTransaction", false, TransactionElem::kNew, 0, false, lurdbcli::kStoreError,
         "5:Datalink b (service LINKB) could not abort (10001 - The database store reported an error.)\n"},
    };
    int32_t trId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++trId;
        ASSERT_EQ(m_set.BeginTransaction(), 0);
        // The refusal is set after BeginTransaction and targets one connection with skip 0, so the
        // first matching call in the case is the refused one.
        g_refusal = {c.function, c.inA ? A() : B(), 0, c.code};
        reports.clear();
        // The kModify case refuses DefineKey on a, so ModRec is never reached and the missing
        // record of that id does not matter.
        const int32_t added = Add(c.type, trId, Vehicle(trId, "AAA", "Anna"), c.mode);
        if (c.mode == kApplyAtOnce) {
            EXPECT_EQ(added, c.code);
        } else {
            ASSERT_EQ(added, 0);
            // A change recorded without kApplyAtOnce sends nothing yet, so no refusal can be
            // reported before EndTransaction.
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(m_set.EndTransaction(trId, c.commit), c.code);
        }
        EXPECT_EQ(reports, std::vector<std::string>{c.report});
        // substr(2) drops the "5:" that the callback above put in front of the link id, leaving
        // the set's own stored text.
        EXPECT_EQ(m_set.GetErrorText(), c.report.substr(2));
        g_refusal = Refusal();
    }
    for (const char* service : {"LINKA", "LINKB"}) EXPECT_EQ(Stored(service), kEmpty);
}

// A report function that raises is the server's fault; the replay it
// interrupts still aborts every link, so nothing it sent can be committed.
TEST_F(LinkSetTest, AReportThatRaisesStillAbortsEveryLink) {
    // The throw is caught inside ReportRefusal, which is noexcept. The replay therefore still
    // reaches its abort and answers the refusal's code.
    const LinkReportCallback raise = [](int32_t, char*) -> int32_t { throw std::runtime_error("server's own fault"); };
    ASSERT_EQ(m_set.CreateLinks(5, {Link("b", "LINKB"), Link("a", "LINKA")}, raise), 0);
    StartRecording();
    ASSERT_EQ(m_set.BeginTransaction(), 0);
    for (int32_t id = 1; id <= 2; ++id) ASSERT_EQ(Add(TransactionElem::kNew, 1, Vehicle(id, "X", "Y")), 0);
    // With two elements and skip 1, b refuses the second element's NewRec after a has taken it, so
    // a holds a change that must be aborted.
    g_refusal = {"NewRec", B(), 1, lurdbcli::kLockedOrDuplicate};
    g_calls.clear();

    EXPECT_EQ(m_set.EndTransaction(1, true), lurdbcli::kLockedOrDuplicate);
    const int32_t a = A(), b = B();
    // Only the last two calls are checked: they are the aborts of a and b that follow the refusal.
    EXPECT_EQ(std::vector<ClientCall>(g_calls.end() - 2, g_calls.end()),
              (std::vector<ClientCall>{{"EndTransaction", a, 0}, {"EndTransaction", b, 0}}));
    for (const char* service : {"LINKA", "LINKB"}) EXPECT_EQ(Stored(service), kEmpty);
}

TEST_F(LinkSetTest, ImmediateModeReplaysAtOnceAndEmptiesTheList) {
    ASSERT_EQ(ConnectBoth(), 0);
    StartRecording();
    // No EndTransaction follows, and the record already shows in both services. The list of
    // transaction 4 is emptied right after the replay.
    ASSERT_EQ(Add(TransactionElem::kNew, 4, Vehicle(1, "AAA", "Anna"), kApplyAtOnce), 0);
    EXPECT_EQ(g_calls, (std::vector<ClientCall>{{"NewRec", A(), kVehicle}, {"NewRec", B(), kVehicle}}));
    for (const char* service : {"LINKA", "LINKB"}) EXPECT_EQ(Stored(service), kEmpty + "1,AAA,Anna\n");

    // An unknown type shows at the replay, and the list is emptied anyway.
    g_calls.clear();
    // Type 7 is none of kNew, kDelete and kModify. It is recorded without checks and fails only at
    // the replay, which answers kBadElementType and aborts both connections without any record
    // call.
    EXPECT_EQ(Add(7, 4, Vehicle(2, "BBB", "Bela"), kApplyAtOnce), LinkSet::kBadElementType);
    EXPECT_EQ(g_calls, (std::vector<ClientCall>{{"EndTransaction", A(), 0}, {"EndTransaction", B(), 0}}));
    std::vector<TransactionElem> list;
    EXPECT_EQ(m_set.GetList(4, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(LinkSetTest, ChangesThatCannotSelectTheirRecordAreRefusedUnsent) {
    ASSERT_EQ(ConnectBoth(), 0);
    StartRecording();
    // 44 bytes is the width of a Note record, 4 + 40.
    const std::vector<unsigned char> note(44, 0);
    struct Case {
        int16_t type;
        int32_t dbNo;
        int32_t recType;
        int32_t expected;
    };
    // Note has no unique key, and record type 10099 is unknown in a served tablespace: both give
    // key field -1 and kNoUniqueKey. Number 8 is served by no connection and answers
    // kNoTablespace, which is checked before the key.
    for (const Case& c : {Case{TransactionElem::kDelete, kGarage, kNote, LinkSet::kNoUniqueKey},
                          Case{TransactionElem::kModify, kGarage, kNote, LinkSet::kNoUniqueKey},
                          Case{TransactionElem::kModify, kGarage, 10099, LinkSet::kNoUniqueKey},
                          Case{TransactionElem::kDelete, 8, kVehicle, LinkSet::kNoTablespace},
                          Case{TransactionElem::kModify, 8, kVehicle, LinkSet::kNoTablespace}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.dbNo << " " << c.recType);
        EXPECT_EQ(m_set.AddElem(c.type, 1, c.dbNo, c.recType, 44, note.data(), kApplyAtOnce), c.expected);
    }
    // The checks come before anything is recorded, so even kApplyAtOnce sends nothing and no list
    // is created for transaction 1.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(m_set.HasList(1));
}

TEST_F(LinkSetTest, GetListGivesIndependentCopies) {
    ASSERT_EQ(ConnectBoth(), 0);
    const std::vector<unsigned char> first = Vehicle(1, "AAA", "Anna");
    ASSERT_EQ(Add(TransactionElem::kNew, 2, first), 0);
    // Without data the element keeps no bytes but keeps its size, as the checks on list[1] below
    // show.
    ASSERT_EQ(m_set.AddElem(TransactionElem::kNew, 2, kGarage, kVehicle, kVehicleSize, nullptr, 0), 0);

    std::vector<TransactionElem> list;
    ASSERT_EQ(m_set.GetList(2, list), 0);
    ASSERT_EQ(list.size(), 2u);
    // The key field is looked up at AddElem time and stored in the element, so the copy carries 0
    // for Vehicle.
    EXPECT_EQ(list[0].GetKeyField(), kVehicleKey);
    EXPECT_EQ(std::vector<unsigned char>(list[0].GetData(), list[0].GetData() + kVehicleSize), first);
    EXPECT_EQ(list[1].GetData(), nullptr);
    EXPECT_EQ(list[1].GetSize(), kVehicleSize);

    // Writing into the copy's first plate byte leaves the recorded element unchanged: a second
    // GetList still reads 'A' there.
    list[0].GetData()[4] = 'Z';
    std::vector<TransactionElem> again;
    ASSERT_EQ(m_set.GetList(2, again), 0);
    EXPECT_EQ(again[0].GetData()[4], 'A');

    // An unknown transaction answers kNotFound and leaves the three default elements of the output
    // in place.
    std::vector<TransactionElem> untouched(3);
    EXPECT_EQ(m_set.GetList(77, untouched), lurdbcli::kNotFound);
    EXPECT_EQ(untouched.size(), 3u);
}

TEST_F(LinkSetTest, SetWithoutConnectionsRecordsNothing) {
    // An empty vector of links leaves the set with no connections. Every operation below then
    // answers 0 at once, and even the delete is accepted without its checks.
    ASSERT_EQ(m_set.CreateLinks(5, {}, nullptr), 0);
    EXPECT_EQ(Add(TransactionElem::kNew, 1, Vehicle(1, "AAA", "Anna")), 0);
    EXPECT_EQ(Add(TransactionElem::kDelete, 1, Vehicle(1, "AAA", "Anna")), 0);
    EXPECT_EQ(m_set.BeginTransaction(), 0);
    EXPECT_EQ(m_set.EndTransaction(1, true), 0);
    EXPECT_EQ(m_set.EndTransaction(1, false), 0);
    std::vector<TransactionElem> list;
    // Nothing was recorded, so transaction 1 has no list at all and GetList answers kNotFound.
    EXPECT_EQ(m_set.GetList(1, list), lurdbcli::kNotFound);
}

}  // namespace
