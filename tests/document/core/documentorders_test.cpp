/*
 * Exercises the document's order functions: the texts made from pre-orders, their entry from codes
 * and lists, retouch images, the processing of pending pre-orders and the download of an order
 * background. Tests on the DocumentOrdersTest fixture put data into OrdersStore, an in-memory
 * store that OrdersDocument installs through the store factory, call the document, and compare the
 * resulting texts, stored codes or recorded calls. The order items summary is read from an SQL
 * job, the downloads talk to a local HTTP server, and the last test enters pre-orders in a job
 * file and reads them again after reopening.
 */
#include "document/core/document.h"
#include "import/importproxies.h"
#include "document/store/ordercode.h"
#include "foundation/options.h"
#include "platform/prompt.h"
#include "platform/httpclient.h"
#include "busyrecorder.h"
#include "infostore.h"
#include "sqljobmaker.h"
#include "support/optionsscope.h"
#include "platform/localhttpserver.h"
#include "wkzjobmaker.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Pre-orders kept per object, as a store keeps them; item keys "K1", "K2", ... in the
// order items arrive.
class OrdersStore : public InfoStore {
public:
    using InfoStore::InfoStore;

    // Three levels: the object, then the pair of set and customer, then the item key with its
    // order code. An empty set id is the default set and an empty customer means none.
    std::map<COrderObject, CPreOrders> preOrders;
    QList<CObjectID> sets;
    std::map<CObjectID, CStringW> setNames;
    std::map<CObjectID, CCustomerRecord> customers;
    // The answer CheckPackageCodes gives for any code.
    bool packageCodesKnown = true;
    // Counts on for the life of the store. A test that puts in "K1" by hand shares the key space
    // with the generated keys, and an insert under the same key replaces the code.
    int nextKey = 1;

    // An object without pre-orders gets an empty entry here, so asking for it gives an empty
    // result rather than an error.
    CPreOrders GetPreOrders(const COrderObject& object) override { return preOrders[object]; }
    CPreOrder GetPreOrder(const COrderObject& object, const CStringW& customer, const CObjectID& set) override
    {
        // The pair holds the set before the customer, the reverse of the parameter order. A pair
        // that is not there gives an empty pre-order.
        return preOrders[object].value({set, customer});
    }
    QList<CObjectID> GetOrderSets() override { return sets; }
    CStringW GetOrderSetName(const CObjectID& set) override { return setNames[set]; }
    // Throws for a customer that was not entered; the test on failures needs this to raise an
    // error in the middle of a summary.
    CCustomerRecord GetCustomer(const CObjectID& customer) override { return customers.at(customer); }
    CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code, const CStringW& customer,
                              const CObjectID& set) override
    {
        Record("AddPreOrderItem", object.kind, object.key, customer, set);
        const CObjectID key(QStringLiteral("K%1").arg(nextKey++));
        preOrders[object][{set, customer}].insert(key, code);
        return key;
    }
    CObjectID SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customer,
                          const CObjectID& set) override
    {
        // Drops all items of this set and customer before adding the one new item, which gets a
        // new key. In the call log this appears as AddPreOrderItem.
        preOrders[object].remove({set, customer});
        return AddPreOrderItem(object, code, customer, set);
    }
    void SetPreOrderItem(const CObjectID& key, const COrderCode& code) override
    {
        Record("SetPreOrderItem", key);
        // The call names only the item, so all objects and all their pre-orders are searched. An
        // unknown key changes nothing.
        for (auto& object : preOrders) {
            for (CPreOrder& preOrder : object.second) {
                if (preOrder.contains(key))
                    preOrder[key] = code;
            }
        }
    }
    bool CheckPackageCodes(const COrderCode&) override { return packageCodesKnown; }
    void ProcessPreOrders(const CStringW& set) override
    {
        Record("ProcessPreOrders", set);
        // Runs before the failure below, so a test can see that processing was reached even in a
        // run that then throws.
        if (onProcess)
            onProcess();
        if (failProcessing)
            throw std::runtime_error("the server went away");
    }
    bool failProcessing = false;
    std::function<void()> onProcess;

    // Every item code of the object, in item-key order.
    QList<COrderCode> Codes(const COrderObject& object)
    {
        QList<COrderCode> codes;
        for (const CPreOrder& preOrder : preOrders[object])
            codes += preOrder.values();
        return codes;
    }
};

// Owns a document that works on an OrdersStore. The factory is replaced before the document is
// created, because the document gets its store from there, and the earlier factory is kept for the
// destructor.
class OrdersDocument {
public:
    OrdersDocument() : m_profile(m_dir.filePath(QStringLiteral("profile.ini")))
    {
        m_previous = CTheDocument::SetStoreFactory(
            CTheDocument::StoreJobFile,
            {[](CTheDocument* owner) { return QSharedPointer<CTheDocumentImpl>(new OrdersStore(owner)); }, nullptr,
             {}});
        document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        // The cast holds because the factory set above creates an OrdersStore for this store type.
        // The pointer does not own the store and is valid as long as the document lives.
        store = static_cast<OrdersStore*>(document->GetImpl().data());
    }
    ~OrdersDocument()
    {
        // The document is the first member and would otherwise be destroyed last, after the
        // profile override and the directory. It is released here, before the earlier factory is
        // put back.
        document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, m_previous);
    }

    std::unique_ptr<CTheDocument> document;
    OrdersStore* store = nullptr;

private:
    // Stands before m_profile, whose constructor needs the path of the directory; in reverse order
    // the directory also outlives the override.
    QTemporaryDir m_dir;
    ProfileFileOverride m_profile;
    testsupport::OptionsScope m_options;
    CTheDocument::StoreFactory m_previous;
};

// The kinds used here are 1, 2 and 3. They appear as pp, cmp and grp in summaries and as P, C and
// G in order codes.
COrderCodeItem Item(int kind, const char16_t* code, int copies = 1)
{
    COrderCodeItem item;
    item.kind = kind;
    item.code = code;
    item.copies = copies;
    return item;
}

// An empty package text makes a line whose items stand on their own.
COrderCodeLine Line(const char16_t* package, int copies, QList<COrderCodeItem> items = {})
{
    COrderCodeLine line;
    line.packageCode = package;
    line.copies = copies;
    line.items = std::move(items);
    return line;
}

COrderCode Code(QList<COrderCodeLine> lines)
{
    COrderCode code;
    code.lines = std::move(lines);
    return code;
}

COrderCode Parsed(const CStringW& text, bool strict)
{
    COrderCode code;
    // EXPECT rather than ASSERT, because an ASSERT leaves with a plain return and cannot be used
    // in a function that returns a value. A failed parse marks the test as failed, but the code is
    // still handed back.
    EXPECT_TRUE(code.Parse(text, strict)) << QString::fromStdU16String(text).toStdString();
    return code;
}

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

const COrderObject kSubject(COrderObject::Subject, u"S1");

class DocumentOrdersTest : public ::testing::Test {
protected:
    CTheDocument& document() { return *m_job.document; }
    OrdersStore& store() { return *m_job.store; }
    // One pre-order item of the subject in the default set, without customer.
    void Give(const CObjectID& key, const COrderCode& code, const CObjectID& set = CObjectID(),
              const CStringW& customer = CStringW())
    {
        // Writes straight into the store, so no call is recorded and the document's pending flag
        // stays as it was.
        store().preOrders[kSubject][{set, customer}].insert(key, code);
    }

    OrdersDocument m_job;
};

// Texts of one item

struct TextCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must differ between cases.
    const char* name;
    COrderCode code;
    bool sqlJob;
    const char16_t* summary;
    const char16_t* description;
    const char16_t* orderCode;
};

// googletest calls this to print the parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrderTextsTest : public DocumentOrdersTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(OrderTextsTest, SummaryDescriptionAndCode)
{
    const TextCase& c = GetParam();
    store().sqlJob = c.sqlJob;
    // Only "K" has a description. Other package codes are described as "Package" followed by the
    // code.
    store().packages.AddPackage(u"K", u"Keepsake set", COleCurrency(10, 0));
    Give(u"I1", c.code);
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"")), Q(c.summary));
    EXPECT_EQ(Q(document().GetOrdersDescription(kSubject, u"")), Q(c.description));
    EXPECT_EQ(Q(document().GetOrderCode(kSubject, u"")), Q(c.orderCode));
}

// In the first case package A is ordered twice, with a portrait "1%2" and three composites without
// a code. A count above 1 is written ".2", a count of 1 is left out, and an item without a code
// gets no parentheses. The percent sign is a bullet in the summary but stays in the order code,
// giving "A.2/P1%2/C.3". An SQL job leaves out the space after the package part. In TwoLines the
// codes "/C" and "/P3%a.4" are joined by "//", which puts three slashes in a row.
const TextCase kTextCases[] = {
    {"PackageWithItems",
     Code({Line(u"A", 2, {Item(1, u"1%2"), Item(2, u"", 3)})}),
     false, u"[A].2 pp(1\u20222) cmp.3", u"Package A", u"A.2/P1%2/C.3"},
    {"PackageWithItemsInSqlJob",
     Code({Line(u"A", 2, {Item(1, u"1%2"), Item(2, u"", 3)})}),
     true, u"[A].2pp(1\u20222) cmp.3", u"Package A", u"A.2/P1%2/C.3"},
    {"KnownPackageIsDescribed", Code({Line(u"K", 1)}), false, u"[K] ", u"Keepsake set", u"K"},
    {"ItemsWithoutPackage",
     Code({Line(u"", 1, {Item(1, u"7"), Item(3, u"B", 2)})}),
     false, u"pp(7) grp(B).2", u"Portrait Pack 7 / Traditional Group x 2", u"/P7/G.2"},
    {"TwoLines",
     Code({Line(u"", 1, {Item(2, u"x")}), Line(u"", 1, {Item(1, u"3%a", 4)})}),
     false, u"cmp(x) / pp(3\u2022a).4", u"Composite Group / Portrait Pack 3\u2022a x 4", u"/C///P3%a.4"},
    {"PercentInPackageBecomesABulletOnceAnItemFollows",
     Code({Line(u"A%B", 1, {Item(3, u"")})}),
     false, u"[A\u2022B] grp", u"Package A%B", u"A%B/G"},
    {"PercentInPackageStaysWithoutItems", Code({Line(u"A%B", 1)}), false, u"[A%B] ", u"Package A%B", u"A%B"},
};

INSTANTIATE_TEST_SUITE_P(Texts, OrderTextsTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentOrdersTest, AttributeLinesShowTheirKeyTexts)
{
    const COrderCodeLine line(u"", u"P55", u"<portrait>item-key=55,pose=3</portrait><group>subtype=x</group>", 2);
    // Without attributes this would be an ordinary line and the rest of the test would prove
    // nothing.
    ASSERT_FALSE(line.GetAttributesText().empty());
    Give(u"I1", Code({line}));
    // The numbers are the item kinds, 1 for portrait and 3 for group. The expected texts are built
    // from these key texts, so the test does not fix how attributes are turned into a key text.
    const CStringW portrait = line.GetKeyText(1);
    const CStringW group = line.GetKeyText(3);
    ASSERT_FALSE(portrait.empty());
    ASSERT_FALSE(group.empty());
    // The summary shows each percent sign as a bullet, while the order code below keeps the key
    // text as it is.
    CStringW bulleted = portrait;
    for (auto& c : bulleted)
        if (c == u'%')
            c = u'\u2022';
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"")),
              Q(u"[P55].2 pp(" + bulleted + u") grp(" + group + u") "));
    EXPECT_EQ(Q(document().GetOrderCode(kSubject, u"")), Q(u"P55.2/P" + portrait + u"/G" + group));
}

TEST_F(DocumentOrdersTest, ItemsOfAPreOrderAreJoinedByABar)
{
    Give(u"I1", Code({Line(u"A", 1)}));
    Give(u"I2", Code({Line(u"C", 1)}));
    // Two spaces stand before the bar because in a job file "[A] " ends with a space of its own
    // and the separator adds another. The SQL job at the end of the test has no such space.
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"")), QStringLiteral("[A]  | [C] "));
    EXPECT_EQ(Q(document().GetOrderCode(kSubject, u"")), QStringLiteral("A//C"));
    EXPECT_EQ(Q(document().GetOrdersDescription(kSubject, u"")), QStringLiteral("Package A / Package C"));
    store().sqlJob = true;
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"")), QStringLiteral("[A] | [C]"));
}

TEST_F(DocumentOrdersTest, OrderNumberCustomersPrefixEveryLine)
{
    CCustomerRecord customer;
    // What follows "Order" becomes the prefix, here "#123 ". It is repeated on each line of the
    // item, so the first item reads "#123 [A]  / #123 pp(2)".
    customer.Username = u"Order#123";
    store().customers[u"C1"] = customer;
    CCustomerRecord other;
    other.Username = u"order#9"; // the prefix is compared exactly
    store().customers[u"C2"] = other;
    Give(u"I1", Code({Line(u"A", 1), Line(u"", 1, {Item(1, u"2")})}), CObjectID(), u"C1");
    Give(u"I2", Code({Line(u"B", 1)}), CObjectID(), u"C2");
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"")), QStringLiteral("#123 [A]  / #123 pp(2) | [B] "));
}

TEST_F(DocumentOrdersTest, EverySetSummaryNamesTheSets)
{
    // S-2 has a name but no pre-orders, so "Empty" must not appear in the summary.
    store().sets = {u"S-2", u"S-1", u"S-3"};
    store().setNames = {{u"S-1", u"Fall"}, {u"S-2", u"Empty"}, {u"S-3", u"Spring"}};
    Give(u"I1", Code({Line(u"X", 1)}));
    Give(u"I2", Code({Line(u"Y", 1)}), u"S-1");
    Give(u"I3", Code({Line(u"Z", 1)}), u"S-3");
    // The default set comes first and without a name; each further set is led by its name and a
    // colon.
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"*")), QStringLiteral("[X]  Fall: [Y]  Spring: [Z] "));
    // When one set is asked for, its name is left out.
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"S-1")), QStringLiteral("[Y] "));
    // Description and code take every set in set-id order.
    EXPECT_EQ(Q(document().GetOrderCode(kSubject, u"*")), QStringLiteral("X//Y//Z"));
    // An empty set text means the default set, not every set.
    EXPECT_EQ(Q(document().GetOrderCode(kSubject, u"")), QStringLiteral("X"));

    // Without the default set the text must start with "Fall", with no space left over from the
    // missing part.
    store().preOrders[kSubject].remove({CObjectID(), CStringW()});
    EXPECT_EQ(Q(document().GetOrdersSummary(kSubject, u"*")), QStringLiteral("Fall: [Y]  Spring: [Z] "));
}

TEST_F(DocumentOrdersTest, NoPreOrdersAndFailuresGiveEmptyTexts)
{
    EXPECT_TRUE(document().GetOrdersSummary(kSubject, u"*").empty());
    EXPECT_TRUE(document().GetOrdersDescription(kSubject, u"*").empty());
    EXPECT_TRUE(document().GetOrderCode(kSubject, u"*").empty());
    // A customer the store does not know raises inside: the summary is empty, not an error.
    Give(u"I1", Code({Line(u"A", 1)}), CObjectID(), u"missing");
    // The error comes from customers.at() in the store, since "missing" was never entered.
    EXPECT_TRUE(document().GetOrdersSummary(kSubject, u"").empty());
}

// The summary of an object's order items, from the orders an SQL job holds.
TEST(DocumentOrdersSqlTest, OrderItemsSummaryGroupsByOrder)
{
    // A text here says why an SQL job cannot be made on this machine; the test is then skipped
    // with that reason instead of failing.
    if (!SqlJobMaker::Missing().empty())
        GTEST_SKIP() << SqlJobMaker::Missing();
    SqlJobMaker maker;
    CTheDocument& document = maker.Document();
    CTheDocumentImpl& store = document.Impl();
    const CObjectID folder = store.AddFolder(CObjectID(), u"Class", CDetailsValues());
    const CObjectID subject = store.AddItemWithValues(folder, u"Ann", CDetailsValues());
    // Order items name their subject by this key and not by its id, so it has to match the "KS"
    // given to each item below.
    store.SetItemKey(subject, u"KS");
    // Packages that belong to no offer: their codes are what the items read.
    maker.Database().Exec("INSERT INTO Packages (PackageKey,Code) VALUES ('pa','A'),('pb','B'),('pc','C')");
    // Makes an order from a key, a source number and pairs of package key and copies, with all its
    // items aimed at the subject.
    const auto order = [](const char16_t* key, int source, QList<std::pair<const char16_t*, int>> packages) {
        COrder made(source, QDateTime(QDate(2024, 5, 6), QTime(9, 0), Qt::UTC), QDate(2024, 5, 6), key, CStringW(),
                    COrderObject());
        // Numbers the items within the order, so order 7 gets the item keys "7-1" and "7-2".
        int item = 0;
        for (const auto& [package, copies] : packages)
            made.Items.append(COrderItem(key + CStringW(u"-") + QString::number(++item).toStdU16String(), key,
                                         COrderItem::TargetSubject, u"KS", package, CStringW(), CStringW(),
                                         CStringW(), CStringW(), copies, COleCurrency(), CObjectID()));
        return made;
    };
    store.AddOrder(order(u"7", 0, {{u"pa", 1}, {u"pb", 2}}));
    store.AddOrder(order(u"8", 0, {{u"pc", 1}}));
    // Same package as in order 7 but source 1, so the first question, which asks for source 0,
    // must leave it out.
    store.AddOrder(order(u"9", 1, {{u"pa", 1}}));
    const COrderObject object(COrderObject::Subject, subject);
    // Items of one order follow each other after its number, and " x 2" appears only for more than
    // one copy. The package keys pa, pb and pc are shown as their codes.
    EXPECT_EQ(Q(document.GetOrderItemsSummary(object, {0}, {})), QStringLiteral("#7 [A] [B] x 2 / #8 [C]"));
    // A subject without order items gives an empty text.
    EXPECT_EQ(Q(document.GetOrderItemsSummary(COrderObject(COrderObject::Subject, u"0"), {}, {})), QString());

    // With an offer the package codes come from the offer's packages.
    COffer offer;
    offer.Present = true;
    offer.Key = u"OF";
    offer.Code = u"OF";
    offer.Currency = u"EUR";
    // The same package keys with other codes, so the summary shows which of the two places the
    // code was read from.
    offer.Packages = {COfferPackage{u"pa", u"PA", u"", {}}, COfferPackage{u"pb", u"PB", u"", {}},
                      COfferPackage{u"pc", u"PC", u"", {}}};
    ASSERT_TRUE(store.SetOffer(offer, COfferScope{}));
    // An empty list of sources lets every source through, which brings in order 9.
    EXPECT_EQ(Q(document.GetOrderItemsSummary(object, {}, {})),
              QStringLiteral("#7 [PA] [PB] x 2 / #8 [PC] / #9 [PA]"));
}

// Entry of pre-orders

struct ListsCase {
    const char* name;
    // Chooses the syntax for the document's entry as well as for the expected texts.
    bool strict;
    const char16_t* codes;
    // Poses, views and copies are lists separated by spaces and matched with the package codes by
    // position.
    const char16_t* poses;
    const char16_t* views;
    const char16_t* copies;
    // One order code for each package code, in the order they were entered.
    QList<const char16_t*> expected;
};

void PrintTo(const ListsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreOrdersFromListsTest : public DocumentOrdersTest, public ::testing::WithParamInterface<ListsCase> {};

TEST_P(PreOrdersFromListsTest, OneItemPerPackageCode)
{
    const ListsCase& c = GetParam();
    // Here the option turns on the strict syntax, while the store still says that this is a job
    // file. SqlJobsParseStrictly takes the other way, through the store.
    GetOptions().JobSentToSQL = c.strict;
    document().AddPreOrdersFromLists(kSubject, c.codes, c.poses, c.views, c.copies, CObjectID());
    QList<COrderCode> expected;
    for (const char16_t* text : c.expected)
        expected.append(Parsed(text, c.strict));
    // Parsed codes are compared instead of texts, so two spellings of the same code count as
    // equal.
    EXPECT_EQ(store().Codes(kSubject), expected);
}

// Poses and views go to the package codes by position. A list too short for a code is given to it
// whole: with poses "1 2" the third code becomes "/PC%1 2". Copies work differently: with "3 0"
// the second code takes the first count, 3. Counts stop at 9999, so "12000 -1" gives 9999 twice,
// and a single "0" gives one copy. The lenient syntax writes the code as a portrait, "/PA%1", the
// strict one as a package with a portrait, "A.2/P%1%v".
const ListsCase kListsCases[] = {
    {"LenientPoses", false, u"A B", u"1 2", u"", u"", {u"/PA%1", u"/PB%2"}},
    {"ShortPoseListGivesTheWholeList", false, u"A B C", u"1 2", u"", u"", {u"/PA%1", u"/PB%2", u"/PC%1 2"}},
    {"LenientViewsAndDefaultCopies", false, u"A B", u"", u"v w", u"3 0", {u"/PA%%v.3", u"/PB%%w.3"}},
    {"ShortViewListGivesTheWholeList", false, u"A B C", u"", u"v w", u"", {u"/PA%%v", u"/PB%%w", u"/PC%%v w"}},
    {"StrictPoseViewAndCopies", true, u"A B", u"1 2", u"v", u"2 5", {u"A.2/P%1%v", u"B.5/P%2%v"}},
    {"StrictPlain", true, u"A", u"", u"", u"", {u"A"}},
    {"CopiesCapped", false, u"A B", u"", u"", u"12000 -1", {u"/PA.9999", u"/PB.9999"}},
    {"ZeroCopiesTextGivesOne", false, u"A", u"", u"", u"0", {u"/PA"}},
};

INSTANTIATE_TEST_SUITE_P(Lists, PreOrdersFromListsTest, ::testing::ValuesIn(kListsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentOrdersTest, NoPackageCodesAddNothing)
{
    // The package codes decide how many items are made, so the other lists add nothing by
    // themselves.
    document().AddPreOrdersFromLists(kSubject, u"", u"1", u"v", u"2", CObjectID());
    EXPECT_TRUE(store().preOrders[kSubject].isEmpty());
}

TEST_F(DocumentOrdersTest, AmendingNeedsAnExistingPreOrder)
{
    // Put down first, so that the checks below show what the call itself did to the flag.
    document().SetPreOrdersPending(false);
    // A text starting with "+" changes an existing item. With none in the set the call returns an
    // empty key, stores nothing and leaves the flag down.
    EXPECT_TRUE(document().AddPreOrderFromCode(kSubject, u"+/P3", u"", u"SET").IsEmpty());
    EXPECT_TRUE(store().preOrders[kSubject].isEmpty());
    EXPECT_FALSE(document().ArePreOrdersPending());

    Give(u"K1", Parsed(u"/P1", false), u"SET");
    Give(u"K2", Parsed(u"/P2", false), u"SET");
    // Of the two items the one with the first key is amended, and its key comes back rather than a
    // new one.
    EXPECT_EQ(document().AddPreOrderFromCode(kSubject, u"+/P3", u"", u"SET"), CObjectID(u"K1"));
    EXPECT_TRUE(document().ArePreOrdersPending());
    COrderCode amended = Parsed(u"/P1", false);
    // Parsing a "+" text into a code that already holds "/P1" adds to it, which is how the
    // expected result is made.
    ASSERT_TRUE(amended.Parse(u"+/P3", false));
    const CPreOrder preOrder = store().preOrders[kSubject].value({u"SET", u""});
    EXPECT_EQ(preOrder.value(u"K1"), amended);
    EXPECT_EQ(preOrder.value(u"K2"), Parsed(u"/P2", false));
}

TEST_F(DocumentOrdersTest, TextThatDoesNotParseStoresNothing)
{
    Give(u"K1", Parsed(u"/P1", false));
    document().SetPreOrdersPending(false);
    for (const CStringW& text : {CStringW(u"/Q"), CStringW(u"/P1.x")}) {
        COrderCode probe;
        // Makes sure that the text really is unreadable before the document's answer to it is
        // judged.
        ASSERT_FALSE(probe.Parse(text, false)) << QString::fromStdU16String(text).toStdString();
        EXPECT_TRUE(document().AddPreOrderFromCode(kSubject, text, u"", CObjectID()).IsEmpty());
        EXPECT_TRUE(document().SetPreOrderFromCode(kSubject, text, u"", CObjectID()).IsEmpty());
        EXPECT_FALSE(document().IsValidOrderCode(text));
    }
    EXPECT_FALSE(document().ArePreOrdersPending());
    // SetPreOrderFromCode replaces what is there, so it has to read the text before it removes
    // anything. The old item still being present shows that order.
    EXPECT_EQ(store().Codes(kSubject), QList<COrderCode>{Parsed(u"/P1", false)});
}

TEST_F(DocumentOrdersTest, SetPreOrderFromCodeReplacesThePreOrder)
{
    Give(u"K0", Parsed(u"/P1", false));
    document().SetPreOrdersPending(false);
    const CObjectID key = document().SetPreOrderFromCode(kSubject, u"/P5.2", u"", CObjectID());
    EXPECT_FALSE(key.IsEmpty());
    EXPECT_TRUE(document().ArePreOrdersPending());
    // The earlier "/P1" is gone; AddPreOrderFromCode would have kept it next to the new item.
    EXPECT_EQ(store().Codes(kSubject), QList<COrderCode>{Parsed(u"/P5.2", false)});
}

TEST_F(DocumentOrdersTest, ValidOrderCodes)
{
    // Texts that begin with "+", "%" or "$" are accepted as well as plain order codes.
    EXPECT_TRUE(document().IsValidOrderCode(u"+/P2"));
    EXPECT_TRUE(document().IsValidOrderCode(u"%3"));
    EXPECT_TRUE(document().IsValidOrderCode(u"$P2x"));
    EXPECT_TRUE(document().IsValidOrderCode(u"/P1"));
    // The store now rejects any package code, which affects plain codes but not amendments.
    store().packageCodesKnown = false;
    EXPECT_FALSE(document().IsValidOrderCode(u"/P1"));
    EXPECT_TRUE(document().IsValidOrderCode(u"+/P2")); // amendments are not checked
}

TEST_F(DocumentOrdersTest, SqlJobsParseStrictly)
{
    // A text only one of the two syntaxes reads tells which one the document used.
    const CStringW text = u"A.2/P%1";
    COrderCode lenient, strict;
    const bool lenientReads = lenient.Parse(text, false);
    ASSERT_TRUE(strict.Parse(text, true));
    // If both syntaxes gave the same code, the comparison at the end could not tell which one was
    // used.
    ASSERT_FALSE(lenientReads && lenient == strict);
    store().sqlJob = true;
    EXPECT_FALSE(document().AddPreOrderFromCode(kSubject, text, u"", CObjectID()).IsEmpty());
    EXPECT_EQ(store().Codes(kSubject), QList<COrderCode>{strict});
}

TEST_F(DocumentOrdersTest, PreOrderLinesAndObjectsOfAKind)
{
    // K2 is put in before K1, but the lines come in the order of the keys: A from K1, then B and C
    // from K2.
    Give(u"K2", Code({Line(u"B", 1), Line(u"C", 1)}));
    Give(u"K1", Code({Line(u"A", 1)}));
    const QList<COrderCodeLine> lines = document().GetPreOrderLines(kSubject, u"", CObjectID());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(Q(lines[0].packageCode), "A");
    EXPECT_EQ(Q(lines[2].packageCode), "C");

    store().SetAnswer("GetPreOrderObjects", QList<COrderObject>{{2, u"S2"}, {4, u"F1"}, {2, u"S1"}});
    // Only ids of kind 2 are kept, in the order the store gave them.
    EXPECT_EQ(document().GetPreOrderObjectsOfKind(2, u"SET"), (QList<CObjectID>{u"S2", u"S1"}));
    // The set is passed on to the store, which is asked once; picking the kind is left to the
    // document.
    EXPECT_EQ(store().calls.back().args, QStringList({"SET"}));
}

TEST_F(DocumentOrdersTest, RetouchImagesOfTheOpenJobOnly)
{
    CRetouch onImage;
    onImage.Object = {COrderObject::Image, u"I9"};
    CRetouch onFolder;
    onFolder.Object = {COrderObject::Folder, u"F1"};
    onFolder.OrderKey = u"ORD1";
    // Set by hand, its mark cleared since (the store answers false).
    CRetouch onSubject;
    onSubject.Object = {COrderObject::Subject, u"S1"};
    // The three entries cover different paths: an image counts as itself, a folder stands for its
    // matched images, and the subject is dropped because its mark is no longer set.
    store().SetAnswer("GetRetouchList", CRetouchList{{1, onImage}, {2, onFolder}, {3, onSubject}});
    store().SetAnswer("GetFolderMatchedImages", QList<CObjectID>{u"I1", u"I2"});
    store().SetAnswer("GetItemMatchedImages", QList<CObjectID>{u"I5"});
    const CObjectIDSet images = document().GetRetouchImages(128 | 1);
    // I5 is missing because it belongs to the subject whose mark was cleared.
    EXPECT_EQ(images.ToList(), (QList<CObjectID>{u"I1", u"I2", u"I9"}));
    EXPECT_EQ(store().calls.front().name, "GetRetouchList");
    // The call was made with 128 | 1, but the store receives 1, so the document takes the 128 out
    // before it asks.
    EXPECT_EQ(store().calls.front().args, QStringList({"1"}));
    EXPECT_TRUE(store().CallNames().contains(QStringLiteral("IsObjectRetouchPending")));

    CRetouch onCustomer;
    onCustomer.Object = {COrderObject::Customer, u"C1"};
    store().SetAnswer("GetRetouchList", CRetouchList{{1, onCustomer}});
    // An entry for a customer cannot be turned into images and raises an error instead of being
    // passed over.
    EXPECT_THROW(document().GetRetouchImages(1), std::invalid_argument);
}

TEST_F(DocumentOrdersTest, CompositeAndGroupOptionsAskForTheirProductType)
{
    const COrderedProductOptions options{{u"sub", {{u"v1", 2}}}};
    store().SetAnswer("GetObjectOrderedProductOptions", options);
    EXPECT_EQ(document().GetObjectOrderedCompositeOptions(kSubject), options);
    // Both functions give the same canned answer, so only the recorded second argument tells them
    // apart: 2 for composites and 3 for groups, the same numbers as the item kinds.
    EXPECT_EQ(store().calls.back().args.value(1), "2");
    EXPECT_EQ(document().GetObjectOrderedGroupOptions(kSubject), options);
    EXPECT_EQ(store().calls.back().args.value(1), "3");
}

TEST_F(DocumentOrdersTest, ProcessingPendingPreOrdersNeedsAnSqlJobWithAnOffer)
{
    document().SetPreOrdersPending(true);
    // Two conditions must hold before anything is processed: the job is an SQL job and it has an
    // offer. While one is missing the flag stays up, so the pre-orders are not forgotten.
    document().ProcessPendingPreOrders(true); // job file: nothing, the flag stays
    EXPECT_TRUE(document().ArePreOrdersPending());

    store().sqlJob = true;
    document().ProcessPendingPreOrders(true); // no offer
    EXPECT_TRUE(document().ArePreOrdersPending());
    EXPECT_FALSE(store().CallNames().contains("ProcessPreOrders"));

    COffer offer;
    offer.Present = true;
    store().SetAnswer("GetOffer", offer);
    // Runs without being forced because the flag is up, and a successful run takes it down.
    document().ProcessPendingPreOrders(false);
    EXPECT_FALSE(document().ArePreOrdersPending());
    ASSERT_EQ(store().CallNames().filter("ProcessPreOrders").size(), 1);
    // "*" asks the store to process the pre-orders of every set.
    EXPECT_EQ(store().calls.back().args, QStringList({"*"}));

    document().ProcessPendingPreOrders(false); // nothing pending
    EXPECT_EQ(store().CallNames().filter("ProcessPreOrders").size(), 1);
    document().AddOrder(COrder()); // a stored order makes the next run process
    document().ProcessPendingPreOrders(false);
    EXPECT_EQ(store().CallNames().filter("ProcessPreOrders").size(), 2);
}

TEST_F(DocumentOrdersTest, ProcessingFailureKeepsTheFlag)
{
    store().sqlJob = true;
    COffer offer;
    offer.Present = true;
    store().SetAnswer("GetOffer", offer);
    store().failProcessing = true;
    document().SetPreOrdersPending(false);
    // The flag is down, yet the store is reached and throws: passing true processes even when
    // nothing is pending.
    EXPECT_THROW(document().ProcessPendingPreOrders(true), std::runtime_error);
    document().SetPreOrdersPending(true);
    EXPECT_THROW(document().ProcessPendingPreOrders(false), std::runtime_error);
    // The flag stays up after a failure, so a later call tries again.
    EXPECT_TRUE(document().ArePreOrdersPending());
}

TEST_F(DocumentOrdersTest, ProcessingRunsUnderTheBusyIndicatorEvenWhenItFails)
{
    BusyRecorder busy;
    store().sqlJob = true;
    COffer offer;
    offer.Present = true;
    store().SetAnswer("GetOffer", offer);
    // Processing writes to the same log as the busy indicator, so the order of the entries shows
    // that the work happens between begin and end.
    store().onProcess = [&] { busy.log << QStringLiteral("process"); };
    document().ProcessPendingPreOrders(true);
    const QStringList once = {"begin Processing orders ... please wait. 1", "process",
                              "end Processing orders ... please wait."};
    EXPECT_EQ(busy.log, once);

    busy.log.clear();
    store().failProcessing = true;
    EXPECT_THROW(document().ProcessPendingPreOrders(true), std::runtime_error);
    // The end entry is there although processing threw, so a failed run does not leave the
    // indicator showing.
    EXPECT_EQ(busy.log, once);

    busy.log.clear();
    store().sqlJob = false;
    document().ProcessPendingPreOrders(true); // nothing to do: nothing shown
    EXPECT_TRUE(busy.log.isEmpty());
}

TEST_F(DocumentOrdersTest, ProxiesAddPreOrdersToTheirObject)
{
    // Supplies only a kind and an id. The base class uses these two to name the owner of the
    // pre-orders it adds.
    class Proxy : public ObjectWithOrders {
    public:
        Proxy(CTheDocument* document, int kind, const CObjectID& id)
            : ObjectWithOrders(nullptr, document), m_kind(kind), m_id(id)
        {
        }
        int GetObjectType() const override { return m_kind; }
        CObjectID GetObjectID() const override { return m_id; }
        QString GetKey() const override { return QString(); }

    private:
        int m_kind;
        CObjectID m_id;
    };
    Proxy family(&document(), ObjectWithDetails::KindFamily, u"F7");
    // The proxy was given ObjectWithDetails::KindFamily, so the lookup below works only as long as
    // both enumerations use the same number for a family.
    const COrderObject owner(COrderObject::Family, u"F7");
    const CObjectID key = family.AddPreOrder(u"/P4", u"C1", u"SET");
    EXPECT_FALSE(key.IsEmpty());
    EXPECT_EQ(store().preOrders[owner].value({u"SET", u"C1"}).value(key), Parsed(u"/P4", false));
    // There is no pre-order for this customer, so the amendment finds nothing to change and the
    // key is empty.
    EXPECT_TRUE(family.AddPreOrder(u"+/P1", u"nobody", u"SET").IsEmpty());

    Proxy folder(&document(), ObjectWithDetails::KindFolder, u"D1");
    // The single pose and the single count are used for both package codes, so each becomes
    // "%1.2".
    folder.AddPreOrders(u"A B", u"1", u"", u"2", u"SET");
    EXPECT_EQ(store().Codes({COrderObject::Folder, u"D1"}),
              (QList<COrderCode>{Parsed(u"/PA%1.2", false), Parsed(u"/PB%1.2", false)}));
}

// The background download, against a server on the loopback interface

class BackgroundDownloadTest : public ::testing::Test {
protected:
    // The path is written as it arrives at the server. In the key and the name a space is "%20", a
    // slash inside the name is "%2f" and the accented letter is the single byte "%e9".
    LocalHttpServer m_server{{{"/ixd/offers/Fall%2026/backgrounds/Blue%20sky%2fnight%e9.jpg",
                               {200, "OK", "image/jpeg", QByteArray("\xff\xd8jpeg", 6)}}}};
    // Declared after the server because it takes its address from it.
    CurlHttpClient m_client{m_server.BaseUrl()};
};

TEST_F(BackgroundDownloadTest, FetchesTheBackgroundWithEncodedKeyAndName)
{
    ScriptedPrompts prompts;
    QByteArray bytes;
    EXPECT_TRUE(DownloadOrderBackground(m_client, u"Fall 26", u"Blue sky/night\u00e9.jpg", bytes));
    EXPECT_EQ(bytes, QByteArray("\xff\xd8jpeg", 6));
    // A successful download shows no message.
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(BackgroundDownloadTest, AnOfferKeyCannotLeaveItsSegment)
{
    ScriptedPrompts prompts;
    // The server has no answer for this path, so an error message appears and the script has to
    // close it.
    prompts.answer(IDOK);
    QByteArray bytes("before");
    EXPECT_FALSE(DownloadOrderBackground(m_client, u"../../admin", u"x.jpg", bytes));
    // The slashes inside the key are encoded, so the key remains one segment of the path and
    // "backgrounds" still follows it directly.
    EXPECT_EQ(m_server.Requests().back(), QByteArray("/ixd/offers/..%2f..%2fadmin/backgrounds/x.jpg"));
    EXPECT_EQ(bytes, QByteArray("before"));
}

TEST_F(BackgroundDownloadTest, ErrorStatusShowsTheMessageAndLeavesTheBytes)
{
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    QByteArray bytes("before");
    EXPECT_FALSE(DownloadOrderBackground(m_client, u"Fall 26", u"missing.jpg", bytes));
    EXPECT_EQ(bytes, QByteArray("before"));
    ASSERT_EQ(prompts.asked().size(), 1u);
    // The message consists of a fixed sentence, an empty line, the status with its reason, and the
    // body the server sent.
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("Unable to read background from the server.\n\nHTTP 404 - Not Found\nno such thing"));
    // The mask picks the icon out of the style, so the choice of buttons does not matter here.
    EXPECT_EQ(prompts.asked()[0].style & MB_ICONMASK, MB_ICONERROR);
}

TEST(BackgroundDownloadOfflineTest, NoServerGivesFalseWithoutMessage)
{
    quint16 port = 0;
    {
        // Port 0 lets the system choose a free port. The probe closes at the end of the block,
        // which leaves a port number where nothing is listening.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    CurlHttpClient client("http://127.0.0.1:" + QByteArray::number(port), 5);
    ScriptedPrompts prompts;
    QByteArray bytes("before");
    EXPECT_FALSE(DownloadOrderBackground(client, u"o", u"b.jpg", bytes));
    EXPECT_EQ(bytes, QByteArray("before"));
    // Unlike an error status, a server that cannot be reached shows no message; the caller gets
    // only false and its bytes are unchanged.
    EXPECT_TRUE(prompts.asked().empty());
}

} // namespace

// The same operations on a job file, through its own pre-order store

namespace {

TEST(DocumentOrdersJobFileTest, PreOrdersEnteredAsTextReadBackAfterReopening)
{
    WkzJobMaker job;
    // The checks below use this reference again after Reopen(), so the reopened job has to live in
    // the same document object.
    CTheDocument& document = job.Document();
    const CObjectID ann = document.AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    const COrderObject subject(COrderObject::Subject, ann);
    const CObjectID fall = document.AddOrderSet(u"Fall");

    const CObjectID first = document.AddPreOrderFromCode(subject, u"/P1.2", u"", CObjectID());
    ASSERT_FALSE(first.IsEmpty());
    // The one pose is used for both codes, which gives the Fall set "/PA%3" and "/PB%3".
    document.AddPreOrdersFromLists(subject, u"A B", u"3", u"", u"", fall);
    // This set has no pre-order to amend, so nothing is added that could change the texts checked
    // later.
    EXPECT_TRUE(document.AddPreOrderFromCode(subject, u"+/P9", u"", u"nothing-here").IsEmpty());
    COrderCode amended = Parsed(u"/P1.2", false);
    ASSERT_TRUE(amended.Parse(u"+/P7", false));
    // Returns the key of the item entered first, because an amendment changes that item and makes
    // no new one.
    EXPECT_EQ(document.AddPreOrderFromCode(subject, u"+/P7", u"", CObjectID()), first);

    // Run before and after reopening, so what was saved is held to exactly the same expectations
    // as what was in memory.
    const auto expectTexts = [&] {
        EXPECT_EQ(document.GetPreOrder(subject, u"", CObjectID()).value(first), amended);
        // A set id that does not exist gives an empty text; it does not fall back to the default
        // set.
        EXPECT_EQ(Q(document.GetOrderCode(subject, u"Fall-less")), QString());
        // "/PA%3" and "/PB%3" joined by "//", hence the three slashes in a row.
        EXPECT_EQ(Q(document.GetOrderCode(subject, fall.text())), QStringLiteral("/PA%3///PB%3"));
        EXPECT_EQ(Q(document.GetOrdersSummary(subject, fall.text())), QStringLiteral("pp(A\u20223) | pp(B\u20223)"));
        // The default set stands before Fall in this text, so only the end of it is compared.
        const CStringW every = document.GetOrdersSummary(subject, u"*");
        EXPECT_TRUE(QString::fromStdU16String(every).endsWith(QStringLiteral(" Fall: pp(A\u20223) | pp(B\u20223)")))
            << Q(every).toStdString();
        EXPECT_EQ(document.GetPreOrderObjectsOfKind(COrderObject::Subject, fall), QList<CObjectID>{ann});
        EXPECT_EQ(document.GetPreOrderLines(subject, u"", CObjectID()), amended.lines);
    };
    expectTexts();
    job.Reopen();
    // The same lines now run a second time; this note in a failure message tells the two runs
    // apart.
    SCOPED_TRACE("reopened");
    expectTexts();
}

} // namespace
