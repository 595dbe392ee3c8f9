// The orders contract run on the SQL store, and what only the SQL store does: the rows a
// downloaded order leaves, the order cache's reloads and misses, orders and identifications
// written by another workstation, the replacing of an order in one transaction, keys of other
// jobs, the events of failed writes, pack pages leaving their queues, the orders filter by
// pre-orders, the item texts and the look-up of scanned keys.

#include "orderscontract.h"
#include "ordersstoremakers.h"

#include "document/core/documentsql.h"
#include "document/orders/ordercachesql.h"
#include "document/store/selectevents.h"
#include "platform/prompt.h"
#include "sql/rows.h"

#include <stdexcept>
#include <string>

namespace orderstest {

// The candidates' suite is instantiated with the identification's own tests.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, OrdersContract, ::testing::Types<SqlOrdersStoreMaker>);

namespace {

// The order events with the queue events and the item text events.
class SqlOrderEventLog : public OrderEventLog {
protected:
    // Turns an event into the text the tests compare, for example QueueRemove(12,7) for page 12
    // leaving queue 7. A type not matched here goes on to the base class, so the order events keep
    // the wording of the shared contract.
    QString Describe(Event& event) override
    {
        if (auto* e = EventCast<QueueRemoveEvent>(event))
            return QStringLiteral("QueueRemove(%1,%2)").arg(e->page.toQString(), e->queue.toQString());
        if (auto* e = EventCast<OrderItemChangedEvent>(event))
            return QStringLiteral("OrderItemChanged(%1,%2)").arg(Q(e->orderKey), Q(e->itemKey));
        if (auto* e = EventCast<OrderSelectEvent>(event))
            return QStringLiteral("OrderSelect(%1,%2)").arg(e->id.toQString()).arg(e->mode);
        if (auto* e = EventCast<ItemSelectEvent>(event))
            return QStringLiteral("ItemSelect(%1,%2)").arg(e->id.toQString()).arg(e->mode);
        return OrderEventLog::Describe(event);
    }
};

// Runs single tests on the contract's fixture with the SQL store, and adds direct statements
// beside it. A test can thus prepare or inspect rows without the store taking part.
class OrdersSql : public OrdersContract<SqlOrdersStoreMaker> {
protected:
    void SetUp() override
    {
        OrdersContract<SqlOrdersStoreMaker>::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for here
        // before the maker's document is used.
        if (IsSkipped())
            return;
        events.Attach(m_maker->Document());
    }

    SqlOrdersStoreMaker& Maker() { return *m_maker; }
    CTheDocumentSQL& Sql() { return Maker().Store(); }
    std::string Job() { return std::to_string(Sql().GetJobId()); }
    std::string Single(const std::string& query) { return Maker().Single(CStringA(query)); }
    std::vector<std::string> Rows(const std::string& query) { return Maker().Rows(CStringA(query)); }
    // Statements are put together as plain text, so the values the tests pass in must not contain
    // a quote.
    void Exec(const std::string& statement) { Maker().Exec(CStringA(statement)); }
    // An order row with one item for the subject, as another workstation writes it; the
    // item's id.
    std::string OrderWrittenElsewhere(const std::string& orderKey, const std::string& itemKey)
    {
        // The row goes past the store, whose caches are not told of it. That is what makes the
        // order look like the work of another workstation.
        Exec("INSERT INTO Orders (OrderKey,JobID,Source) VALUES ('" + orderKey + "'," + Job() + ",1)");
        // The id has to be fetched before the next insert, because the item row needs it and
        // LastId then moves on to the item.
        const std::string order = Maker().LastId();
        Exec("INSERT INTO OrderItems (OrderID,OrderItemKey,SubjectID) VALUES (" + order + ",'" + itemKey + "',"
             + subject.key.toQString().toStdString() + ")");
        return Maker().LastId();
    }
    // A pre-order of the subject in the set (empty: the default set); its id.
    CObjectID PreOrder(const std::string& set = std::string())
    {
        // NULL has to stand unquoted in the statement. The row carries no job of its own; it
        // belongs to one through its subject.
        Exec("INSERT INTO PreOrders (PreOrderSetID,SubjectID) VALUES (" + (set.empty() ? std::string("NULL") : set)
             + "," + subject.key.toQString().toStdString() + ")");
        return CObjectID(QString::fromStdString(Maker().LastId()));
    }
    std::string NewSet()
    {
        Exec("INSERT INTO PreOrderSets (JobID,Name) VALUES (" + Job() + ",'set')");
        return Maker().LastId();
    }
    // A second job of the database, with an order of the key.
    std::string OtherJobWithOrder(const std::string& orderKey)
    {
        // The job key is fixed, so a test can call this only once if job keys are to stay
        // distinct. The note 'theirs' lets a test see later that the foreign order was not
        // touched.
        Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
        const std::string job = Maker().LastId();
        Exec("INSERT INTO Orders (OrderKey,JobID,Source,Notes) VALUES ('" + orderKey + "'," + job + ",1,'theirs')");
        return job;
    }
    // The search is not limited to the job, so it finds the other job's order as well. It relies
    // on the key occurring once in the table.
    std::string OrderId(const char* key) { return Single(std::string("SELECT OrderID FROM Orders WHERE OrderKey='") + key + "'"); }

    // Attached to the document in SetUp. Tests call Take just before the step they examine, to
    // drop the events of their own preparation.
    SqlOrderEventLog events;
};

// ---- the rows of a downloaded order --------------------------------------------------------

TEST_F(OrdersSql, ADownloadedOrderLeavesItsRowsWithEmptyTextsAndZeroChargesAsNull)
{
    GiveOffer();
    // Only PK2 gets this type. The order below has one component of PK and one of PK2, and exactly
    // one row in Retouches is expected at the end.
    Exec("UPDATE Products SET Type=5 WHERE ProductKey='PK2'");
    Exec("INSERT INTO Images (JobID,Type,Number,Name,ImageKey) VALUES (" + Job() + ",-2,1,'a','IMG1')");
    // BG1 is the only background inserted here. The second image of the component names "none",
    // which therefore finds no row and leaves its BackgroundID null.
    Exec("INSERT INTO Backgrounds (JobID,BackgroundKey) VALUES (" + Job() + ",'BG1')");
    COrder order = Order("O1", 1, {});
    order.Language = u"de";
    // The second number counts ten-thousandths: (1, 2500) is stored as 1.2500, and (0, 5000)
    // further down as 0.5000.
    order.Surcharge = COleCurrency(1, 2500);
    // The stored number keeps only its last four digits. The spaces go and the twelve digits
    // before them become stars, giving ************1234.
    order.PmtCcNumber = u"4111 1111 1111 1234";
    order.Notes = u"call first";
    order.Costs = {COrderCharge{u"SHIP", COleCurrency(3, 0)}, COrderCharge{u"WRAP", COleCurrency(0, 5000)}};
    order.Surcharges = {COrderCharge{u"FAST", COleCurrency(2, 0)}};
    order.Taxes = {COrderTax{u"VAT", 19.0, COleCurrency(10, 0), COleCurrency(1, 9000)}};
    COrderItem item = Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 2, "<size>8x10</size>");
    item.ContactNotes = u"notes alone are no contact";
    item.Identification = std::make_shared<COrderItemIdentifiyFolder>(u"Class 1", u"", u"", u"");
    COrderComponent plain;
    plain.ProductKey = u"PK";
    plain.Copies = 1;
    // The images are given with sequence 2 before sequence 1 on purpose. The rows keep the order
    // of this list, while reading sorts by sequence, and both are checked below.
    plain.Images = {COrderComponentImage{2, u"IMG1", u"BG1"}, COrderComponentImage{1, u"IMG1", u"none"}};
    COrderComponent retouch;
    retouch.ProductKey = u"PK2";
    retouch.Copies = 1;
    retouch.DigitalDPI = 300;
    item.Components = {plain, retouch};
    item.Texts[u"Name"] = u"Ann";
    // 9 is none of the target kinds, so the key KS is not looked up as a subject. The item is
    // still stored and reads back as TargetNone.
    COrderItem other = Item("I2", 9, u"KS", "P-B", 1);
    order.Items = {item, other};
    Store().AddOrder(order);

    const std::string id = OrderId("O1");
    EXPECT_EQ(Rows("SELECT JobID,Source,Language,Surcharge,CcSurcharge,PmtAmount,PmtCcNumber,Currency,Existence "
                   "FROM Orders WHERE OrderID=" + id),
              std::vector<std::string>({Job() + "|1|de|1.2500|NULL|NULL|************1234|NULL|0"}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderNoteReads WHERE OrderID=" + id), "1");
    EXPECT_EQ(Rows("SELECT Code,Amount FROM OrderCosts WHERE OrderID=" + id + " ORDER BY OrderCostID"),
              std::vector<std::string>({"SHIP|3.0000", "WRAP|0.5000"}));
    EXPECT_EQ(Rows("SELECT Code,Amount FROM OrderSurcharges WHERE OrderID=" + id),
              std::vector<std::string>({"FAST|2.0000"}));
    EXPECT_EQ(Rows("SELECT Type,TaxRate,ExTaxAmount,TaxAmount FROM OrderTaxes WHERE OrderID=" + id),
              std::vector<std::string>({"VAT|19.000000|10.0000|1.9000"}));
    // The second item names no kind of object: none of its object columns is set.
    EXPECT_EQ(Rows("SELECT OrderItemKey,SubjectID IS NOT NULL,FamilyID,FolderID,TicketID,JobID,PackageOptions,Copies "
                   "FROM OrderItems WHERE OrderID=" + id + " ORDER BY OrderItemID"),
              std::vector<std::string>({"I1|1|NULL|NULL|NULL|NULL|<size>8x10</size>|2", "I2|0|NULL|NULL|NULL|NULL|NULL|1"}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderItemIdentifyContacts"), "0");
    // The folder identification was made with a name alone; its empty ID becomes null instead of
    // an empty text.
    EXPECT_EQ(Rows("SELECT Name,ID FROM OrderItemIdentifyFolders"), std::vector<std::string>({"Class 1|NULL"}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderItemIdentifyStatus"), "0");
    // Both components start with status 1. The first never had a DigitalDPI set and is stored with
    // null, the second keeps its 300.
    EXPECT_EQ(Rows("SELECT Status,DigitalDPI FROM OrderComponents ORDER BY OrderComponentID"),
              std::vector<std::string>({"1|NULL", "1|300"}));
    // A background of no job's is no background.
    EXPECT_EQ(Rows("SELECT Sequence,ImageID IS NOT NULL,BackgroundID IS NOT NULL FROM OrderComponentImages ORDER BY "
                   "OrderComponentImageID"),
              std::vector<std::string>({"2|1|1", "1|1|0"}));
    EXPECT_EQ(Rows("SELECT Name,Value FROM OrderItemText"), std::vector<std::string>({"Name|Ann"}));
    EXPECT_EQ(Rows("SELECT OrderID,SubjectID,RetouchDate FROM Retouches"),
              std::vector<std::string>({id + "|" + subject.key.toQString().toStdString() + "|2024-05-06T09:30:15Z"}));

    // Read back: the images in their order, the options kept.
    Maker().Reopen();
    const COrder read = Store().GetOrder(u"O1");
    // The sizes are asserted, not just expected, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(read.Items.size(), 2);
    ASSERT_EQ(read.Items[0].Components.size(), 2);
    const QList<COrderComponentImage> images = read.Items[0].Components[0].Images;
    ASSERT_EQ(images.size(), 2);
    // Sequence 1 was written as the second row and must come first now, which leaves the image
    // with BG1 at index 1.
    EXPECT_EQ(images[0].Sequence, 1);
    EXPECT_EQ(Q(images[1].BackgroundKey), "BG1");
    EXPECT_EQ(Q(read.Items[0].PackageOptions), "<size>8x10</size>");
    EXPECT_EQ(read.Items[1].TargetKind, COrderItem::TargetNone);
}

TEST_F(OrdersSql, AnItemForATicketOrTheJobIsReadBackButIndexedForNoObject)
{
    Exec("INSERT INTO Tickets (TicketKey,JobID) VALUES ('T-1'," + Job() + ")");
    // An item names its target by key, not by id, so the key of the running job is fetched from
    // its row.
    const CStringW jobKey = sql::AsCString(QString::fromStdString(Single("SELECT JobKey FROM Jobs WHERE JobID=" + Job())));
    Store().AddOrder(Order("O1", 1, {Item("I1", COrderItem::TargetTicket, u"T-1", "P-A", 1),
                                     Item("I2", COrderItem::TargetJob, jobKey, "P-A", 1)}));
    Maker().Reopen();
    const COrder read = Store().GetOrder(u"O1");
    ASSERT_EQ(read.Items.size(), 2);
    EXPECT_EQ(read.Items[0].TargetKind, COrderItem::TargetTicket);
    EXPECT_EQ(Q(read.Items[0].TargetKey), "T-1");
    EXPECT_EQ(read.Items[1].TargetKind, COrderItem::TargetJob);
    // The table holds a single ticket, so the query needs no condition. The object index has no
    // entry for it although the order itself reads back with the item.
    EXPECT_EQ(ItemsOf(COrderObject(COrderObject::Ticket, CObjectID(QString::fromStdString(Single("SELECT TicketID FROM Tickets"))))),
              QStringList());
    EXPECT_EQ(ItemsOf(subject), QStringList());
}

// ---- the cache -------------------------------------------------------------------------------

TEST_F(OrdersSql, AMissingOrderRaisesOnceFromAStaleCacheThenReadsAsTheEmptyOrder)
{
    // Both key lists are read first and the miss after them still raises, so loading the lists
    // does not make the order cache valid.
    EXPECT_EQ(Keys(Store().GetOrders()), QStringList());
    EXPECT_EQ(Keys(Store().GetFilteredOrders()), QStringList());
    try {
        Store().GetOrder(u"NONE");
        ADD_FAILURE() << "a stale cache's miss raises";
    } catch (const std::invalid_argument& error) {
        // The whole text of the message is compared, so a change to its wording in the cache
        // breaks this test.
        EXPECT_STREQ(error.what(), "Invalid argument for CTheDocumentSQL::COrderCache::operator[]()");
    }
    // The key that has just raised now gives an order with Source -1, because the cache became
    // valid in the failed call. Callers must be ready for both outcomes of a missing key.
    for (const char16_t* key : {u"NONE", u""}) {
        const COrder empty = Store().GetOrder(key);
        EXPECT_EQ(empty.Source, -1);
        EXPECT_TRUE(empty.OrderKey.empty());
        EXPECT_TRUE(empty.Items.isEmpty());
    }
    EXPECT_TRUE(Store().GetOrderItem(u"NONE").OrderItemKey.empty());
}

TEST_F(OrdersSql, AnOrderWrittenElsewhereIsFoundByItsKeyAfterOneReload)
{
    Store().AddOrder(Order("O1", 1, {Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    EXPECT_EQ(Q(Store().GetOrder(u"O1").OrderKey), "O1"); // the cache is valid from here on
    // From here on the database has an order that the valid cache does not know. Asking for it by
    // key must lead to a reload and not to the empty order.
    OrderWrittenElsewhere("O2", "I2");
    // value(0) gives a default item if the list is empty, so a failed reload shows up as a wrong
    // key and not as a crash.
    EXPECT_EQ(Q(Store().GetOrder(u"O2").Items.value(0).TargetKey), "KS");
    EXPECT_EQ(Q(Store().GetOrderItem(u"I2").OrderKey), "O2");
    // The key list and the object index were loaded before: they see it after a reset.
    Sql().ResetCaches();
    EXPECT_EQ(Keys(Store().GetOrders()), QStringList({"O1", "O2"}));
    EXPECT_EQ(ItemsOf(subject), QStringList({"O1:I1", "O2:I2"}));
}

TEST_F(OrdersSql, AnOrderWithoutItemsReadsWithOneEmptyItem)
{
    Exec("INSERT INTO Orders (OrderKey,JobID,Source) VALUES ('EMPTY'," + Job() + ",3)");
    const COrder read = Store().GetOrder(u"EMPTY");
    // Code that counts items cannot tell this order from one with a single item by the size alone.
    // The empty item key, TargetNone and the status -1 mark the placeholder.
    ASSERT_EQ(read.Items.size(), 1);
    EXPECT_EQ(read.Items[0].TargetKind, COrderItem::TargetNone);
    EXPECT_EQ(read.Items[0].IdentifyStatus, -1);
    EXPECT_TRUE(read.Items[0].Texts.empty());
    EXPECT_TRUE(read.Items[0].OrderItemKey.empty());
}

// One case of the test below: which identification tables get a row for the item, and what type
// and status must then be read.
struct IdentifyCase {
    const char* name;
    std::vector<const char*> tables; // identification rows of the item
    int type;                        // of the identification read back
    // The test stores status 2 in every case, so -1 here means that the stored status is not
    // picked up.
    int status;
};
// GoogleTest finds this by the type's namespace and uses it to show the parameter in its messages;
// moved to another namespace it would no longer be found.
void PrintTo(const IdentifyCase& c, std::ostream* out) { *out << c.name; }

class OrdersSqlIdentifyRows : public OrdersSql, public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(OrdersSqlIdentifyRows, TheFolderWinsOverTheFamilyAndTheFamilyOverTheSubject)
{
    const std::string item = OrderWrittenElsewhere("O1", "I1");
    // The status row is written in all cases, also where no other identification row follows. That
    // is how the first case shows that a status alone has no effect.
    Exec("INSERT INTO OrderItemIdentifyStatus (OrderItemID,Status) VALUES (" + item + ",2)");
    for (const char* table : GetParam().tables)
        Exec(std::string("INSERT INTO ") + table + " (OrderItemID) VALUES (" + item + ")");
    const COrderItem read = Store().GetOrderItem(u"I1");
    EXPECT_EQ(read.GetIdentification().GetType(), GetParam().type);
    EXPECT_EQ(read.IdentifyStatus, GetParam().status);
}

// Read with the test above, a folder row gives type 1, a family row 4 and a subject row 2, and
// with several rows the folder comes first, then the family. A contact row alone leaves the type
// at 0 but is enough for the status 2 to be read.
const IdentifyCase kIdentifyCases[] = {
    {"StatusAloneIsNotRead", {}, 0, -1},
    {"ContactAloneReadsTheStatus", {"OrderItemIdentifyContacts"}, 0, 2},
    {"Subject", {"OrderItemIdentifySubjects"}, 2, 2},
    {"SubjectAndFamily", {"OrderItemIdentifySubjects", "OrderItemIdentifyFamilies"}, 4, 2},
    {"AllThree", {"OrderItemIdentifySubjects", "OrderItemIdentifyFamilies", "OrderItemIdentifyFolders"}, 1, 2},
};
// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, OrdersSqlIdentifyRows, ::testing::ValuesIn(kIdentifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderCacheSql, TheItemIndexIsBuiltOnFirstUseAndKeptByInsertAndErase)
{
    COrderCache cache;
    // The look-up in the empty cache is the first use and builds the index. The inserts that
    // follow must therefore keep it up to date themselves.
    EXPECT_THROW(cache.find_order_item(u"I1"), std::invalid_argument);
    COrder first = Order("O1", 1, {Item("I1", 0, u"", "P", 1), Item("I2", 0, u"", "P", 1)});
    cache.insert(first);
    // The result is the order's key and the item's position in that order, counted from 0: I2 is
    // the second item of O1, hence 1.
    EXPECT_EQ(cache.find_order_item(u"I2"), std::make_pair(CStringW(u"O1"), 1));
    // An item key indexed already keeps its entry; an order cached already stays as it was.
    cache.insert(Order("O2", 1, {Item("I2", 0, u"", "P", 1)}));
    cache.insert(Order("O1", 3, {}));
    // The second O1 came with source 3 and was ignored. To replace a cached order it has to be
    // erased first.
    EXPECT_EQ(cache[u"O1"].Source, 1);
    EXPECT_EQ(cache.find_order_item(u"I2").first, u"O1");
    cache.erase(u"O1");
    // Erasing the order takes its items out of the index too; otherwise the look-up would still
    // point to an order that is gone.
    EXPECT_THROW(cache.find_order_item(u"I1"), std::invalid_argument);
    // A second erase of the same key raises, so callers must know that the order is cached before
    // they erase it.
    EXPECT_THROW(cache.erase(u"O1"), std::invalid_argument);
    EXPECT_THROW(cache[u"O1"], std::invalid_argument);
    cache.clear();
    EXPECT_FALSE(cache.contains(u"O2"));
    // The index stays built: an insert after the clear is indexed at once.
    cache.insert(first);
    EXPECT_EQ(cache.find_order_item(u"I1").second, 0);
}

// ---- removing, replacing, refusing -------------------------------------------------------------

TEST_F(OrdersSql, RemovingAnOrderTakesItsPackPagesWithTheirEventsItsPreOrdersAndItsDeliveryEntry)
{
    // The only pre-order in this test, so a count of 0 after the removal proves that the order's
    // own pre-order went with it.
    const CObjectID preOrder = PreOrder();
    COrderItem item = Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1);
    item.PreOrderID = preOrder;
    COrderComponent component;
    component.ProductKey = u"PK";
    item.Components = {component, component};
    Store().AddOrder(Order("O1", 0, {item}));
    Store().AddOrder(Order("O2", 1, {Item("I2", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    // This loads the object index before the removal. The check further down then shows that
    // RemoveOrder takes the order out of a loaded index and leaves O2 in it.
    EXPECT_EQ(ItemsOf(subject), QStringList({"O1:I1", "O2:I2"}));
    const std::string id = OrderId("O1");
    const std::vector<std::string> components =
        Rows("SELECT OrderComponentID FROM OrderComponents INNER JOIN OrderItems USING (OrderItemID) WHERE OrderID=" + id);
    ASSERT_EQ(components.size(), 2u);
    // Three pages over two components, each in a queue of its own. The events can then show that a
    // component with several pages has every one of them reported, with the right queue.
    Exec("INSERT INTO PackPages (QueueID,OrderComponentID) VALUES (7," + components[0] + "),(8," + components[1] + "),(9,"
         + components[1] + ")");
    const std::vector<std::string> pages = Rows("SELECT PackPageID FROM PackPages ORDER BY PackPageID");
    Exec("INSERT INTO DigitalDeliveryQueue (OrderID) VALUES (" + id + ")");
    events.Take();

    Store().RemoveOrder(u"O1");
    // The pages leave their queues before the bracket opens. When an order is replaced, the same
    // event comes inside the bracket, so the two paths differ in this order.
    EXPECT_EQ(events.Take(), QStringList({"QueueRemove(" + QString::fromStdString(pages[0]) + ",7)",
                                          "QueueRemove(" + QString::fromStdString(pages[1]) + ",8)",
                                          "QueueRemove(" + QString::fromStdString(pages[2]) + ",9)",
                                          "ProcessOrdersBegin", "ProcessOrdersEnd"}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM PackPages"), "0");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM DigitalDeliveryQueue"), "0");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM PreOrders"), "0");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderComponents"), "0");
    EXPECT_EQ(ItemsOf(subject), QStringList({"O2:I2"}));

    // A key of no order of the job does nothing, also one of another job's order.
    OtherJobWithOrder("THEIRS");
    Store().RemoveOrder(u"O1");
    Store().RemoveOrder(u"THEIRS");
    // Neither call may open a bracket, so a removal that finds no order of this job stays silent
    // for all listeners.
    EXPECT_EQ(events.Take(), QStringList());
    EXPECT_EQ(Single("SELECT Notes FROM Orders WHERE OrderKey='THEIRS'"), "theirs");
}

TEST_F(OrdersSql, StoringAnOrderAgainReplacesItInOneBracketAndKeepsItsPreOrders)
{
    const CObjectID preOrder = PreOrder();
    COrderItem item = Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1);
    item.PreOrderID = preOrder;
    COrderComponent component;
    component.ProductKey = u"PK";
    item.Components = {component};
    Store().AddOrder(Order("O1", 1, {item}));
    // The object index and the order cache are both filled before the replacement, so the checks
    // after it fail if either keeps the old order.
    EXPECT_EQ(ItemsOf(subject), QStringList({"O1:I1"}));
    EXPECT_EQ(Q(Store().GetOrder(u"O1").OrderKey), "O1");
    // The order has one component, so this gives exactly one page, in queue 4.
    Exec("INSERT INTO PackPages (QueueID,OrderComponentID) SELECT 4,OrderComponentID FROM OrderComponents");
    const std::string page = Single("SELECT PackPageID FROM PackPages");
    events.Take();

    // The new version has another source, a new item for the folder in first place, and the old
    // item I1 moved to second place.
    COrder again = Order("O1", 2, {Item("I9", COrderItem::TargetFolder, u"KD", "P-B", 3), item});
    Store().AddOrder(again);
    // One bracket covers both the removal of the old order and the storing of the new one, so
    // listeners see a single change.
    EXPECT_EQ(events.Take(), QStringList({"ProcessOrdersBegin", "QueueRemove(" + QString::fromStdString(page) + ",4)",
                                          "ProcessOrdersEnd"}));
    // Unlike RemoveOrder, a replacement must not delete the pre-order, since the new version still
    // refers to it. It stays in the table and is marked as processed.
    EXPECT_EQ(Rows("SELECT Processed FROM PreOrders WHERE PreOrderID=" + preOrder.toQString().toStdString()),
              std::vector<std::string>({"1"}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Orders"), "1");
    // Two rows are the items of the new version alone; a third would be the old I1 left behind.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderItems"), "2");
    EXPECT_EQ(Store().GetOrder(u"O1").Source, 2);
    EXPECT_EQ(ItemsOf(subject), QStringList({"O1:I1"}));
    EXPECT_EQ(ItemsOf(folder), QStringList({"O1:I9"}));
    EXPECT_EQ(Q(Store().GetOrderItem(u"I9").OrderKey), "O1");
    Maker().Reopen();
    // After the reopen the index is filled from the tables, so this checks the stored rows where
    // the earlier look-ups could be answered from memory.
    EXPECT_EQ(ItemsOf(subject), QStringList({"O1:I1"}));
    EXPECT_EQ(Q(Store().GetOrderItem(u"I1").PreOrderID.text()), Q(preOrder.text()));
}

// Describes one reason to refuse an order. Each case sets a single flag, so the refusal can be
// traced to it.
struct RefusalCase {
    const char* name;
    bool otherJobsKey;     // the order's key is another job's order's
    bool otherJobsPreOrder; // an item names a pre-order of another job
    bool tooLongItemKey;   // the server refuses the second item
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class OrdersSqlRefusals : public OrdersSql, public ::testing::WithParamInterface<RefusalCase> {};

// Whatever refuses the order, nothing of it stays, what was there stays, and the bracket
// of its events is closed.
TEST_P(OrdersSqlRefusals, ARefusedOrderLeavesTheJobAsItWasAndEndsItsBracket)
{
    const RefusalCase& c = GetParam();
    const CObjectID ours = PreOrder();
    Store().AddOrder(Order("KEPT", 1, {Item("K1", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    // Fills the object index with the kept order, so that a rollback which leaves entries of the
    // refused items in it would be noticed at the end.
    EXPECT_EQ(ItemsOf(subject), QStringList({"KEPT:K1"}));
    const std::string otherJob = OtherJobWithOrder("THEIRS");
    // A pre-order row names no job, only a subject. To get one of another job the test needs a
    // subject of that job first.
    Exec("INSERT INTO Subjects (JobID,SubjectKey) VALUES (" + otherJob + ",'OTHERS')");
    Exec("INSERT INTO PreOrders (SubjectID) VALUES (" + Maker().LastId() + ")");
    const CObjectID theirPreOrder(QString::fromStdString(Maker().LastId()));
    events.Take();

    // Except in the case of the foreign pre-order, this item is valid and names our own pre-order.
    // Its work has to be undone when the order is refused for another reason.
    COrderItem first = Item("N1", COrderItem::TargetSubject, u"KS", "P-A", 1);
    first.PreOrderID = c.otherJobsPreOrder ? theirPreOrder : ours;
    COrderItem second = Item("N2", COrderItem::TargetSubject, u"KS", "P-A", 1);
    // The key of 100 characters is on the second item, behind a valid one, so the order fails as a
    // whole and not at its first item.
    if (c.tooLongItemKey)
        second.OrderItemKey = CStringW(100, u'x');
    COrder order = Order(c.otherJobsKey ? "THEIRS" : "NEW", 1, {first, second});
    // Only the foreign key has a fixed exception type and a message that must mention another job.
    // For the other two cases it is enough that something is thrown.
    if (c.otherJobsKey) {
        try {
            Store().AddOrder(order);
            ADD_FAILURE() << "stored under another job's key";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("another job"), std::string::npos) << error.what();
        }
    } else {
        EXPECT_ANY_THROW(Store().AddOrder(order));
    }
    // The end must follow the begin even when AddOrder throws, or listeners would wait for a
    // bracket that never closes.
    EXPECT_EQ(events.Take(), QStringList({"ProcessOrdersBegin", "ProcessOrdersEnd"}));
    EXPECT_EQ(Rows("SELECT OrderKey,JobID,Notes FROM Orders ORDER BY OrderKey"),
              std::vector<std::string>({"KEPT|" + Job() + "|NULL", "THEIRS|" + otherJob + "|theirs"}));
    // Neither pre-order may count as processed: storing an order marks the pre-orders it fulfils,
    // and that mark has to be rolled back with the rest.
    EXPECT_EQ(Single("SELECT SUM(Processed) FROM PreOrders"), "0");
    EXPECT_EQ(Keys(Store().GetOrders()), QStringList({"KEPT"}));
    EXPECT_EQ(ItemsOf(subject), QStringList({"KEPT:K1"}));
}

const RefusalCase kRefusals[] = {
    {"KeyOfAnotherJobsOrder", true, false, false},
    {"PreOrderOfAnotherJob", false, true, false},
    {"ItemTheServerRefuses", false, false, true},
};
INSTANTIATE_TEST_SUITE_P(Orders, OrdersSqlRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrdersSql, AnOrderWithoutAKeyIsRefusedBeforeAnythingHappens)
{
    // The key is checked before the bracket opens, so here no events come at all, in contrast to
    // the refusals above, which give a begin and an end.
    EXPECT_THROW(Store().AddOrder(Order("", 1, {})), std::invalid_argument);
    EXPECT_EQ(events.Take(), QStringList());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Orders"), "0");
}

// ---- the orders filter by pre-orders ----------------------------------------------------------

TEST_F(OrdersSql, TheFilterFindsOrdersThroughThePreOrdersOfTheirItems)
{
    const std::string setA = NewSet();
    const std::string setB = NewSet();
    // Makes an item for the same subject each time, so the orders below differ for the filter only
    // in their source and pre-orders.
    const auto from = [](const char* itemKey, const CObjectID& preOrder) {
        COrderItem item = Item(itemKey, COrderItem::TargetSubject, u"KS", "P-A", 1);
        item.PreOrderID = preOrder;
        return item;
    };
    Store().AddOrder(Order("DEF", 0, {from("D1", PreOrder())}));
    // Its two items come from different sets, so the order must be found under either of them, and
    // only once when all pre-orders count.
    Store().AddOrder(Order("TWO", 0, {from("T1", PreOrder(setA)), from("T2", PreOrder(setB))}));
    // A download that fulfils a pre-order counts as made from it.
    Store().AddOrder(Order("WEB", 1, {from("W1", PreOrder(setB))}));
    // This order has an item but no pre-order behind it, and no case below may list it.
    Store().AddOrder(Order("LOOSE", 0, {Item("L1", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    Store().AddOrder(Order("THIRD", 3, {}));
    Store().AddOrder(Order("FOURTH", 4, {}));
    const testsupport::OptionsScope options;
    // Mode 1 takes orders from any pre-order, mode 2 only those of the chosen set. Without a
    // chosen set mode 2 means the default set, so it finds DEF alone; with setB it finds TWO
    // through T2 and WEB through W1.
    const struct {
        int mode;
        std::string set;
        const char* keys;
    } cases[] = {{1, "", "DEF TWO WEB"}, {2, "", "DEF"}, {2, setA, "TWO"}, {2, setB, "TWO WEB"},
                 // The fifth choice is the downloads of source 3 alone.
                 {4, "", "THIRD"}};
    for (const auto& c : cases) {
        GetOptions().OrdersFilter = c.mode;
        OrdersFilter::SetChosenSet(CObjectID(QString::fromStdString(c.set)));
        QStringList keys = Keys(Store().GetFilteredOrders());
        // Sorting makes the comparison independent of the order in which the store lists the keys.
        keys.sort();
        EXPECT_EQ(keys.join(' '), c.keys) << c.mode << " " << c.set;
    }
    // The chosen set is set through the class and not through an object of this test, so it is put
    // back by hand to keep it from reaching later tests.
    OrdersFilter::SetChosenSet(CObjectID());
    // An order with items from two sets reports just one of them, here setA, the set of its first
    // item T1.
    EXPECT_EQ(Store().GetOrder(u"TWO").PreOrderSetID.toQString().toStdString(), setA);
}

// ---- item texts --------------------------------------------------------------------------------

TEST_F(OrdersSql, AnItemTextIsReplacedWhateverTheLetterCaseOfItsName)
{
    COrderItem item = Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1);
    item.Texts[u"Note"] = u"old";
    Store().AddOrder(Order("O1", 1, {item}));
    // Reading the order puts it into the cache, so the write below has to change the cached texts
    // as well as the row.
    EXPECT_EQ(Store().GetOrder(u"O1").Items.value(0).Texts.size(), 1u);
    events.Take();

    Store().SetOrderItemText(u"I1", u"NOTE", u"new");
    EXPECT_EQ(events.Take(), QStringList({"OrderItemChanged(O1,I1)"}));
    const COrderItemTexts cached = Store().GetOrderItem(u"I1").Texts;
    ASSERT_EQ(cached.size(), 1u);
    // The text takes over the spelling of the last write. One entry remains, so "Note" and "NOTE"
    // are the same text both in the cache and in the table.
    EXPECT_EQ(Q(cached.begin()->first), "NOTE");
    EXPECT_EQ(Q(cached.begin()->second), "new");
    EXPECT_EQ(Rows("SELECT Name,Value FROM OrderItemText"), std::vector<std::string>({"NOTE|new"}));
    // An empty value is stored as a text of its own and does not delete the entry; it is still
    // there after the reopen.
    Store().SetOrderItemText(u"I1", u"Other", u"");
    Maker().Reopen();
    EXPECT_EQ(Store().GetOrderItem(u"I1").Texts, (COrderItemTexts{{u"NOTE", u"new"}, {u"Other", u""}}));

    // An item of no order of the job: nothing written, nothing fired.
    events.Take();
    Store().SetOrderItemText(u"NONE", u"Note", u"x");
    EXPECT_EQ(events.Take(), QStringList());
    // The two rows are NOTE and Other from before; the call for the unknown item added none.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderItemText"), "2");
}

// Another workstation changed the text since this one showed it: the text is not written
// over, the item shows the stored text and the user is told.
TEST_F(OrdersSql, AnItemTextChangedOnAnotherWorkstationIsNotWrittenOver)
{
    COrderItem item = Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1);
    item.Texts[u"Note"] = u"shown";
    Store().AddOrder(Order("O1", 1, {item}));
    // This read is needed: it fixes "shown" as the text this workstation knows, and the later
    // write is judged against it.
    ASSERT_EQ(Store().GetOrderItem(u"I1").Texts.at(u"Note"), u"shown");
    Exec("UPDATE OrderItemText SET Value='theirs' WHERE Name='Note'");

    // The scripted answer has to be in place before the write, because the message comes up inside
    // SetOrderItemText.
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    Store().SetOrderItemText(u"I1", u"Note", u"mine");

    EXPECT_EQ(Rows("SELECT Name,Value FROM OrderItemText"), std::vector<std::string>({"Note|theirs"}));
    // The cached item takes over the stored text. That is why the same write succeeds when it is
    // repeated below.
    EXPECT_EQ(Q(Store().GetOrderItem(u"I1").Texts.at(u"Note")), "theirs");
    ASSERT_EQ(prompts.asked().size(), 1u);
    const QString told = prompts.asked().front().text;
    // The message must give all three texts: the one now stored, the one the user wanted to write
    // and the one shown before.
    EXPECT_TRUE(told.contains("theirs") && told.contains("mine") && told.contains("shown")) << told.toStdString();

    // Over the text it now shows, the write goes through.
    Store().SetOrderItemText(u"I1", u"Note", u"mine");
    EXPECT_EQ(Rows("SELECT Name,Value FROM OrderItemText"), std::vector<std::string>({"Note|mine"}));
}

// ---- keys and scanned keys ------------------------------------------------------------------------

TEST_F(OrdersSql, KeysAndIdsConvertOverEveryJob)
{
    const std::string item = OrderWrittenElsewhere("O1", "I1");
    const std::string otherJob = OtherJobWithOrder("THEIRS");
    const std::string id = OrderId("O1");
    const std::string theirs = OrderId("THEIRS");
    EXPECT_EQ(Q(Store().GetOrderIDByKey(u"O1")).toStdString(), id);
    // These conversions look beyond the running job, whereas RemoveOrder ignores a key of another
    // job. A key that converts to an id is therefore no proof that the order belongs to this job.
    EXPECT_EQ(Q(Store().GetOrderIDByKey(u"THEIRS")).toStdString(), theirs);
    EXPECT_EQ(Q(Store().GetOrderKeyByID(sql::AsCString(QString::fromStdString(id)))), "O1");
    EXPECT_EQ(Q(Store().GetOrderItemIDByKey(u"I1")).toStdString(), item);
    EXPECT_EQ(Q(Store().GetOrderItemKeyByID(sql::AsCString(QString::fromStdString(item)))), "I1");
    // An empty or unknown value gives an empty text and no exception. The same two values serve as
    // a key in the first call and as an id in the second.
    for (const char16_t* none : {u"", u"999999"}) {
        EXPECT_EQ(Q(Store().GetOrderIDByKey(none)), "");
        EXPECT_EQ(Q(Store().GetOrderItemKeyByID(none)), "");
    }
    EXPECT_TRUE(Sql().OrderKeyExists(u"THEIRS"));
    EXPECT_FALSE(Sql().OrderKeyExists(u"NOSUCH"));
    EXPECT_FALSE(Sql().OrderKeyExists(u""));
    EXPECT_EQ(std::to_string(Sql().GetJobOfOrder(u"THEIRS")), otherJob);
}

TEST_F(OrdersSql, AScannedKeyOpensItsSubjectBeforeAnOrder)
{
    // The first order gets the key of the fixture's subject, so that one scanned key fits both a
    // subject and an order.
    Exec("INSERT INTO Orders (OrderKey,JobID) VALUES ('KS'," + Job() + "),('ORD1'," + Job() + ")");
    events.Take();
    // The subject's key is also an order's: the subject is opened.
    EXPECT_TRUE(Sql().OpenScannedKey(u"KS"));
    EXPECT_EQ(events.Take(), QStringList({"ItemSelect(" + subject.key.toQString() + ",2)"}));
    EXPECT_TRUE(Sql().OpenScannedKey(u"ORD1"));
    // The order event carries the order's key, while the item event above carries the subject's
    // id. Listeners cannot treat the two ids alike.
    EXPECT_EQ(events.Take(), QStringList({"OrderSelect(ORD1,2)"}));
    // The return value is the only sign of a key that fits nothing, as no event is sent for it.
    EXPECT_FALSE(Sql().OpenScannedKey(u"NOSUCH"));
    EXPECT_EQ(events.Take(), QStringList());
}

} // namespace
} // namespace orderstest
