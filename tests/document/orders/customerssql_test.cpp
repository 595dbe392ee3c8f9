// The customers of an SQL job: the contract, the rows the statements write, full Unicode
// both ways, the search's patterns, user names, and what the key and record caches keep.

#include "customerscontract.h"
#include "customersstoremakers.h"

#include "document/core/documentsql.h"
#include "foundation/myexception.h"
#include "sql/rows.h"

#include <map>
#include <string>
#include <vector>

namespace customerstest {
namespace {

// Runs the shared contract on the SQL store. The tests below add what only this store does: its
// rows, its search and its caches.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, CustomersContract, ::testing::Types<SqlCustomerStoreMaker>);

// Built on the contract's fixture with the SQL maker filled in, so it takes over the skip when the
// store cannot run, the event log and the maker's way of giving a customer an order.
class CustomersSql : public CustomersContract<SqlCustomerStoreMaker> {
protected:
    // A connection beside the store's own. What is written through it bypasses the store's caches,
    // and what is read through it shows the rows as they really are.
    sql::MySql& Admin() { return MakerRef().Database().Admin(); }
    // The concrete store, for calls used here beyond the customer operations, such as ResetCaches
    // and GetJobId.
    CTheDocumentSQL& Sql() { return MakerRef().Store(); }
    std::string Job() { return std::to_string(Sql().GetJobId()); }

    // Column texts of the customer's row as the admin connection reads them; "NULL" for NULL.
    QStringList Row(const CObjectID& id, const char* columns)
    {
        // The column list and the id are pasted into the statement as they are, so the id must be
        // a non-empty number.
        const auto result = Admin().Query(CStringA("SELECT ") + columns + " FROM Customers WHERE CustomerID="
                                          + QString::fromStdU16String(id.text()).toStdString());
        // A missing row gives an empty list, which differs from a row whose columns are all NULL:
        // that gives one "NULL" per column.
        QStringList cells;
        if (!result->Next())
            return cells;
        for (unsigned i = 0; i < result->GetColumnCount(); ++i)
            cells << (result->GetColumn(i, nullptr) ? sql::ReadQString(*result, i) : QStringLiteral("NULL"));
        sql::Drain(result.get());
        return cells;
    }

    // A customer row written by another workstation.
    CObjectID Insert(const char* key, const char* lastname, const char* firstname, bool withOrder = true)
    {
        const std::unique_ptr<sql::PreparedStmt> insert =
            Admin().Prepare("INSERT INTO Customers (CustomerKey,Lastname,Firstname) VALUES (?,?,?)", 3);
        // A null pointer is bound as SQL NULL, not as an empty text. The search tests depend on
        // this for the customer without a first name.
        const auto text = [](const char* t) { return t ? sql::Value(W(t)) : sql::Value(); };
        insert->Bind(0, text(key));
        insert->Bind(1, text(lastname));
        insert->Bind(2, text(firstname));
        insert->Execute();
        // The id has to be asked on the connection that did the insert, before that connection
        // inserts anything else.
        const CObjectID id(QString::number(Admin().GetLastInsertId()));
        // Without an order the row exists and its key can be found, but the job neither lists the
        // customer nor finds it by search.
        if (withOrder)
            MakerRef().GiveOrder(id);
        return id;
    }
};

TEST_F(CustomersSql, RowsCarryTheJobOnlyWhenLinkedAndNullForEmptyTexts)
{
    CCustomerRecord record;
    record.CustomerKey = u"K1";
    record.Lastname = u"Adams";
    const CObjectID linked = Document().AddCustomer(record, true);
    // The same record is added again with its key emptied and unlinked, so the second row must
    // read NULL for both JobID and CustomerKey and differ from the first in nothing else that is
    // read.
    record.CustomerKey.clear();
    const CObjectID unlinked = Document().AddCustomer(record, false);

    const char* columns = "JobID,CustomerKey,Username,Lastname,Firstname,Address,Email,Phone,Notes";
    EXPECT_EQ(Row(linked, columns), QStringList({QString::fromStdString(Job()), "K1", "NULL", "Adams", "NULL", "NULL",
                                                 "NULL", "NULL", "NULL"}));
    EXPECT_EQ(Row(unlinked, columns),
              QStringList({"NULL", "NULL", "NULL", "Adams", "NULL", "NULL", "NULL", "NULL", "NULL"}));
}

TEST_F(CustomersSql, NoPasswordIsKept)
{
    // Asks the server's catalogue instead of the table, limited to the current database because
    // information_schema covers the others as well.
    const auto result = Admin().Query("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE()"
                                      " AND TABLE_NAME='Customers' AND COLUMN_NAME='Password'");
    EXPECT_EQ(sql::Result::GetSingleValue(result.get()).ToInt(), 0);
}

TEST_F(CustomersSql, TextsOutsideLatin1TravelWholeBothWays)
{
    // Mixes several scripts with an emoji that takes two UTF-16 units and four bytes in UTF-8, so
    // a conversion that handles only short characters would damage it.
    const CStringW name = W("Łukasz Żółć 李小龍 Ωμέγα 😀");
    CCustomerRecord record;
    record.Lastname = name;
    const CObjectID added = Document().AddCustomer(record, true);
    EXPECT_EQ(Row(added, "Lastname"), QStringList{QString::fromStdU16String(name)});

    // The other direction: the first half writes through the store and reads the row, this half
    // writes the row and reads through the store.
    const CObjectID inserted = Insert("K-uni", "Łukasz Żółć 李小龍 Ωμέγα 😀", "Ωμέγα");
    const CCustomerRecord read = Document().GetCustomer(inserted);
    EXPECT_EQ(read.Lastname, name);
    EXPECT_EQ(read.Firstname, W("Ωμέγα"));
}

struct SearchCase {
    const char* name;
    const char* text;
    // The order counts. The answers come by last name, so Anna stands before Smith and Smith
    // before Stone.
    std::vector<const char*> found; // last names, in the order answered
};
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class CustomersSqlSearch : public CustomersSql, public ::testing::WithParamInterface<SearchCase> {};

// Smith Anna (key K-100), Stone with no first name (key -77), Anna Smith (key X1); Smyth Zed
// (key K-101) has no order in the job.
TEST_P(CustomersSqlSearch, FindsByKeyOrByNamesEitherWayRound)
{
    std::map<CObjectID, std::string> names;
    names[Insert("K-100", "Smith", "Anna")] = "Smith";
    names[Insert("-77", "Stone", nullptr)] = "Stone";
    names[Insert("X1", "Anna", "Smith")] = "Anna";
    names[Insert("K-101", "Smyth", "Zed", false)] = "Smyth";

    std::vector<std::string> found;
    // An id that was not inserted here would add an empty name through operator[] and so fail the
    // comparison.
    for (const CObjectID& id : Document().SearchCustomers(W(GetParam().text)))
        found.push_back(names[id]);
    EXPECT_EQ(found, std::vector<std::string>(GetParam().found.begin(), GetParam().found.end()));
}

// "Smith Anna" finds two customers because each word may begin either name: Smith, Anna and Anna,
// Smith. "S" finds Anna through her first name Smith. "K-1" fits K-100 and K-101, but the latter
// has no order in the job, so only Smith comes.
const SearchCase kSearches[] = {
    {"Empty", "", {}},
    // One character matches keys only from "-": in effect it searches the names.
    {"OneCharacter", "S", {"Anna", "Smith", "Stone"}},
    {"OneCharacterDash", "-", {"Stone"}},
    {"KeyPrefix", "K-1", {"Smith"}},
    {"KeyWithoutCase", "k-1", {"Smith"}},
    {"TwoWordsEitherWayRound", "Smith Anna", {"Anna", "Smith"}},
    {"TwoWordPrefixes", "Sm An", {"Anna", "Smith"}},
    {"TwoSpacesMatchNoName", "Smith  Anna", {}},
    // A first name stored as NULL is not matched by "%": Stone is found only by key.
    {"WordWithoutFirstName", "Stone", {}},
    {"KeyOfTheNamelessOne", "-7", {"Stone"}},
    {"PercentIsAWildcard", "%0", {"Smith"}},
    {"UnderscoreIsAWildcard", "_-", {"Smith"}},
    {"QuotedFirstWord", "\"Smith\" Anna", {"Anna", "Smith"}},
    {"NoMatch", "Zed", {}},
};
INSTANTIATE_TEST_SUITE_P(Texts, CustomersSqlSearch, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomersSql, KeysAreSeenAcrossJobsButOnlyCustomersWithOrdersAreListed)
{
    // The two rows differ in having an order. Key look-ups must see both, the list and the search
    // only the one with an order in this job.
    const CObjectID elsewhere = Insert("K-9", "Elsewhere", "Eve", false);
    const CObjectID here = Insert("K-8", "Here", "Hal");
    EXPECT_TRUE(Document().CustomerKeyExists(u"K-9"));
    EXPECT_TRUE(Document().CustomerKeyExists(u"k-9")) << "keys compare without case";
    EXPECT_EQ(Document().FindCustomerByKey(u"K-9"), elsewhere);
    EXPECT_EQ(Texts(Document().GetCustomers()), Texts({here}));
    EXPECT_EQ(Document().SearchCustomers(u"Elsewhere Eve"), QList<CObjectID>());
}

TEST_F(CustomersSql, AnUnknownKeyStaysUnknownUntilTheCachesGoOrThisStoreGivesIt)
{
    // This first look-up puts the empty answer into the key cache. The row inserted next goes past
    // the store, so the cache does not learn of it until it is reset.
    EXPECT_EQ(Document().FindCustomerByKey(u"LATE"), CObjectID());
    const CObjectID late = Insert("LATE", "Late", nullptr);
    EXPECT_EQ(Document().FindCustomerByKey(u"LATE"), CObjectID()) << "the empty answer is kept";
    EXPECT_TRUE(Document().CustomerKeyExists(u"LATE")) << "the count is always asked";
    Sql().ResetCaches();
    EXPECT_EQ(Document().FindCustomerByKey(u"late"), late);

    // Asked before the customer exists, so that an empty answer is already cached and AddCustomer
    // has to replace it. The look-up for SET does the same for SetCustomer.
    EXPECT_EQ(Document().FindCustomerByKey(u"NEW"), CObjectID());
    CCustomerRecord record;
    record.CustomerKey = u"NEW";
    const CObjectID added = Document().AddCustomer(record, false);
    EXPECT_EQ(Document().FindCustomerByKey(u"new"), added) << "adding sets the key, found without case";

    EXPECT_EQ(Document().FindCustomerByKey(u"SET"), CObjectID());
    record.CustomerKey = u"SET";
    Document().SetCustomer(late, record);
    EXPECT_EQ(Document().FindCustomerByKey(u"Set"), late);
}

TEST_F(CustomersSql, RecordsAreKeptUntilTheCachesGo)
{
    const CObjectID id = Insert("K-1", "Before", nullptr);
    // The first read fills the record cache. The update made behind the store's back then stays
    // unseen until ResetCaches, after which the row is read anew.
    EXPECT_EQ(Document().GetCustomer(id).Lastname, u"Before");
    Admin().Query("UPDATE Customers SET Lastname='After' WHERE CustomerID=" + id.toQString().toStdString());
    EXPECT_EQ(Document().GetCustomer(id).Lastname, u"Before");
    Sql().ResetCaches();
    EXPECT_EQ(Document().GetCustomer(id).Lastname, u"After");

    // An id without a row answers a default record.
    EXPECT_EQ(Document().GetCustomer(CObjectID(u"987654")), CCustomerRecord());
    EXPECT_EQ(Document().GetCustomer(CObjectID()), CCustomerRecord());
}

TEST_F(CustomersSql, UserNamesFindTheJobsOwnCustomers)
{
    CCustomerRecord record;
    record.Username = u"ann";
    const CObjectID linked = Document().AddCustomer(record, true);
    // The same user name is accepted a second time because this customer is not linked to the job.
    // For the same reason the search by user name answers only the linked one.
    Document().AddCustomer(record, false);
    EXPECT_EQ(Texts(Document().FindCustomersByUsername(u"ann")), Texts({linked}));
    EXPECT_EQ(Document().FindCustomersByUsername(u""), QList<CObjectID>());
    EXPECT_EQ(Document().FindCustomersByUsername(u"bob"), QList<CObjectID>());
}

// One customer per job and user name: a failing statement reaches the caller and leaves the
// caches and the events as they were.
TEST_F(CustomersSql, AUserNameTakenInTheJobIsRefusedAndChangesNothing)
{
    CCustomerRecord ann;
    ann.CustomerKey = u"A";
    ann.Username = u"ann";
    Document().AddCustomer(ann, true);
    CCustomerRecord bob;
    bob.CustomerKey = u"B";
    bob.Username = u"bob";
    const CObjectID b = Document().AddCustomer(bob, true);

    CCustomerRecord second = ann;
    second.CustomerKey = u"A2";
    EXPECT_ANY_THROW(Document().AddCustomer(second, true));
    // The refused add must not leave its key behind in the cache, so the look-up still answers the
    // empty id.
    EXPECT_EQ(Document().FindCustomerByKey(u"A2"), CObjectID());

    // Changes the key along with the user name, so the checks below can tell whether a failed
    // SetCustomer touched the cached record or the key look-up. Both must still show bob under the
    // key B.
    CCustomerRecord clash = bob;
    clash.Username = u"ann";
    clash.CustomerKey = u"B2";
    EXPECT_ANY_THROW(Document().SetCustomer(b, clash));
    EXPECT_EQ(Document().GetCustomer(b), Stored(bob, b));
    EXPECT_EQ(Document().FindCustomerByKey(u"B"), b);
    EXPECT_EQ(log.Take(), QStringList());
}

TEST_F(CustomersSql, OneCharacterPhoneIsKept)
{
    CCustomerRecord record;
    record.Phone = u"5";
    const CObjectID id = Document().AddCustomer(record, false);
    // Drops the cached record so that the phone is read from the row itself.
    Sql().ResetCaches();
    EXPECT_EQ(Document().GetCustomer(id).Phone, u"5");
}

} // namespace
} // namespace customerstest
