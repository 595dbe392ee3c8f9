// The pre-orders contract run on the SQL store, and what only the job database does: the
// rows that processing writes (orders, items, components, images, totals, retouches), its
// batches, its all-or-nothing run and its locks against a second workstation, unprocessing,
// the order keys it draws, the retouches it adds later, the customers that pre-orders make,
// the prices the database functions give, and the removal of a set with its pre-orders.

#include "preorderscontract.h"

#include "designer/designfile.h"
#include "designer/designs.h"
#include "document/core/documentsql.h"
#include "document/core/jobdesigns.h"
#include "document/core/jobpaths.h"
#include "document/core/sqljobmaker.h"
#include "document/store/documentruntime.h"
#include "platform/random.h"
#include "support/answeringprompt.h"
#include "sql/mysql.h"
#include "sql/rows.h"
#include "sql/transaction.h"
#include "sqltest/testdatabase.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace preorderstest {

class SqlPreOrdersStoreMaker : public SqlJobMaker {};

// The job database keeps the rows as they are written: SetPreOrder removes through
// RemovePreOrders, which announces itself; objects are listed once per set; a move adds to
// the target and keeps the moved set's row.
template <>
struct PreOrderStoreWays<SqlPreOrdersStoreMaker> {
    static constexpr bool setAnnouncesRemoval = true;
    static constexpr bool objectsPerCustomer = false;
    static constexpr bool moveReplacesTarget = false;
    // The ordered products part of the SQL store answers them once it is built.
    static constexpr bool countsOrderedTemplates = false;
    static constexpr bool processes = true;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sql, PreOrdersContract, ::testing::Types<SqlPreOrdersStoreMaker>);

namespace {

class PreOrdersSql : public PreOrdersContract<SqlPreOrdersStoreMaker> {
protected:
    void SetUp() override
    {
        PreOrdersContract<SqlPreOrdersStoreMaker>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        job = Sql().GetJobId();
        MakeOffer();
    }

    sqltest::TestDatabase& Database() { return m_maker->Database(); }
    sql::MySql& Admin() { return Database().Admin(); }
    CTheDocumentSQL& Sql() { return m_maker->Store(); }

    // Runs a statement on the admin connection, as another workstation or the lab would.
    std::uint64_t Exec(const char* text, const sql::Params& values = {})
    {
        const std::unique_ptr<sql::PreparedStmt> statement = Admin().Prepare(text, int(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            statement->Bind(unsigned(i), values[i]);
        statement->Execute();
        return Admin().GetLastInsertId();
    }
    // Column 0 of the first row as text ("NULL" for NULL, "" for no row).
    QString Cell(const char* text, const sql::Params& values = {})
    {
        const std::unique_ptr<sql::PreparedStmt> statement = Admin().Prepare(text, int(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            statement->Bind(unsigned(i), values[i]);
        const std::unique_ptr<sql::Result> result = statement->Execute();
        QString cell;
        if (result->Next())
            cell = result->GetColumn(0, nullptr) ? sql::ReadQString(*result, 0) : QStringLiteral("NULL");
        sql::Drain(result.get());
        return cell;
    }
    sql::Value Job() const { return sql::JobValue(job); }
    static sql::Value Id(const CObjectID& id) { return sql::Value(id.text()); }

    // The job's offer: package A (10.00, a portrait print of two copies and a retouch) and
    // package B (5.00, a composite), and package X whose print comes 60000 to a package.
    void MakeOffer()
    {
        offer = Exec("INSERT INTO Offers (JobID,Description) VALUES (?,'Offer')", {Job()});
        Exec("UPDATE Jobs SET OfferID=? WHERE JobID=?", {sql::Value(std::int32_t(offer)), Job()});
        const auto product = [&](const char* key, int type, const char* templateKey) {
            return Exec("INSERT INTO Products (ProductKey,Code,Type,TemplateKey) VALUES (?,?,?,?)",
                        {sql::Value(key), sql::Value(key), sql::Value(std::int32_t(type)),
                         templateKey ? sql::Value(templateKey) : sql::Value()});
        };
        const std::uint64_t print = product("print", 1, "T1"), retouch = product("retouch", 5, nullptr),
                            composite = product("composite", 2, nullptr);
        int sequence = 0;
        const auto package = [&](const char* code, const char* price) {
            const std::uint64_t id =
                Exec("INSERT INTO Packages (OfferID,PackageKey,Sequence,Code,Name) VALUES (?,?,?,?,?)",
                     {sql::Value(std::int32_t(offer)), sql::Value(QStringLiteral("key-%1").arg(code)),
                      sql::Value(std::int32_t(sequence++)), sql::Value(code), sql::Value(code)});
            Exec("INSERT INTO PackagePrices (PackageID,Quantity,Price) VALUES (?,1,?)",
                 {sql::Value(std::int32_t(id)), sql::Value(price)});
            return id;
        };
        const auto line = [&](std::uint64_t package, int sequence, std::uint64_t product, int copies) {
            Exec("INSERT INTO PackageProducts (PackageID,Sequence,ProductID,Copies) VALUES (?,?,?,?)",
                 {sql::Value(std::int32_t(package)), sql::Value(std::int32_t(sequence)),
                  sql::Value(std::int32_t(product)), sql::Value(std::int32_t(copies))});
        };
        const std::uint64_t a = package("A", "10.00"), b = package("B", "5.00"), x = package("X", "1.00");
        line(a, 0, print, 2);
        line(a, 1, retouch, 1);
        line(b, 0, composite, 1);
        line(x, 0, print, 60000);
        packageA = QString::number(a);
    }

    // What the job's orders hold, for comparing before and after.
    QString Snapshot()
    {
        return Cell("SELECT CONCAT_WS('/',(SELECT COUNT(*) FROM Orders WHERE JobID=?),(SELECT COUNT(*) FROM OrderItems),"
                    "(SELECT COUNT(*) FROM OrderComponents),(SELECT COUNT(*) FROM OrderComponentImages),"
                    "(SELECT COUNT(*) FROM Retouches),(SELECT SUM(Processed) FROM PreOrders))",
                    {Job()});
    }
    // The item counts of the job's orders, smallest first.
    QString ItemsPerOrder()
    {
        return Cell("SELECT GROUP_CONCAT(n ORDER BY n) FROM (SELECT COUNT(OrderItemID) n FROM Orders LEFT JOIN "
                    "OrderItems USING (OrderID) WHERE Orders.JobID=? GROUP BY OrderID) t",
                    {Job()});
    }
    QString Processed(const CObjectID& preOrder)
    {
        return Cell("SELECT Processed FROM PreOrders WHERE PreOrderID=?", {Id(preOrder)});
    }
    QStringList Take() { return log.Take(); }

    int job = 0;
    std::uint64_t offer = 0;
    QString packageA;
};

const QStringList kProcessed = {"ProcessOrdersBeginEvent", "ProcessOrdersEndEvent"};

TEST_F(PreOrdersSql, ProcessingMakesPricedItemsWithTheirPackagesProductsImagesAndRetouches)
{
    CTheDocumentImpl& store = Store();
    const std::uint64_t image = Exec("INSERT INTO Images (JobID,Type,Number) VALUES (?,0,1)", {Job()});
    Exec("INSERT INTO ImagePoses (ImageID,SubjectID,Pose) VALUES (?,?,'5')",
         {sql::Value(std::int32_t(image)), Id(subject.key)});
    const CObjectID first = store.AddPreOrderItem(subject, Packages({u"A.2/P12%k1%5"}), CStringW(), CObjectID());
    store.AddPreOrderItem(other, Packages({u"B"}), CStringW(), CObjectID());
    ASSERT_TRUE(store.HasUnprocessedPreOrders(CStringW()));
    Take();

    store.ProcessPreOrders(u"*");
    EXPECT_EQ(Take(), kProcessed);
    EXPECT_FALSE(store.HasUnprocessedPreOrders(CStringW()));
    EXPECT_EQ(Processed(first), "1");
    EXPECT_EQ(ItemsPerOrder(), "1,1");
    EXPECT_EQ(Cell("SELECT CONCAT_WS('|',o.Source,i.PackageID,i.Copies,i.Cost,i.PackageOptions,o.ProductsCost,"
                   "o.Discount,LENGTH(o.OrderKey),LENGTH(i.OrderItemKey)) FROM OrderItems i JOIN Orders o USING (OrderID) "
                   "WHERE i.SubjectID=?",
                   {Id(subject.key)}),
              QStringLiteral("0|%1|2|20.0000|<portrait>item-key=k1,pose=5</portrait>|20.0000|0.0000|8|8").arg(packageA));
    // Copies of a product are the package's times the line's; the pose picks the image.
    EXPECT_EQ(Cell("SELECT GROUP_CONCAT(CONCAT_WS(':',p.ProductKey,IFNULL(c.ProductOptions,'-'),IFNULL(c.TemplateCode,"
                   "'-'),c.Copies,IFNULL(ci.ImageID,'-')) ORDER BY c.OrderComponentID SEPARATOR ' ') FROM "
                   "OrderComponents c JOIN OrderItems i USING (OrderItemID) JOIN Products p USING (ProductID) LEFT JOIN "
                   "OrderComponentImages ci USING (OrderComponentID) WHERE i.SubjectID=?",
                   {Id(subject.key)}),
              QStringLiteral("print:item=k1,pose=5:T1:4:%1 retouch:-:-:2:%1").arg(image));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Retouches r JOIN Orders o USING (OrderID) WHERE o.JobID=? AND r.SubjectID=?",
                   {Job(), Id(subject.key)}),
              "1");
    // The composite of B takes its raw section, empty here.
    EXPECT_EQ(Cell("SELECT c.ProductOptions FROM OrderComponents c JOIN OrderItems i USING (OrderItemID) "
                   "WHERE i.SubjectID=?",
                   {Id(other.key)}),
              "composite=");

    // Nothing left: no events, no transaction.
    store.ProcessPreOrders(u"*");
    EXPECT_TRUE(Take().isEmpty());
}

// A run whose items belong to a subject, a family with a customer and a folder, and whose
// print has a resolution where its retouch has none, keeps each row's own values: the
// columns a batch leaves out are only those it has no value for.
TEST_F(PreOrdersSql, ARunMixingObjectsCustomersAndResolutionsKeepsEachRowsValues)
{
    CTheDocumentImpl& store = Store();
    Exec("UPDATE PackageProducts SET DigitalDPI=300 WHERE PackageID=? AND Sequence=0", {sql::Value(packageA)});
    store.AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    store.AddPreOrderItem(family, Packages({u"A"}), c1, CObjectID());
    store.AddPreOrderItem(folder, Packages({u"A"}), CStringW(), CObjectID());

    store.ProcessPreOrders(u"*");
    // Per item: its subject, family and folder, its order's customer, its components' resolutions.
    EXPECT_EQ(Cell("SELECT GROUP_CONCAT(x ORDER BY x SEPARATOR ' ') FROM (SELECT CONCAT(IF(i.SubjectID=?,'s','-'),"
                   "IF(i.FamilyID=?,'f','-'),IF(i.FolderID=?,'g','-'),'|',IFNULL(o.Lastname,'-'),'|',(SELECT "
                   "GROUP_CONCAT(IFNULL(c.DigitalDPI,'-') ORDER BY c.OrderComponentID) FROM OrderComponents c WHERE "
                   "c.OrderItemID=i.OrderItemID)) x FROM OrderItems i JOIN Orders o USING (OrderID) WHERE o.JobID=?) t",
                   {Id(subject.key), Id(family.key), Id(folder.key), Job()}),
              "--g|-|300,- -f-|Ames|300,- s--|-|300,-");
    EXPECT_EQ(Cell("SELECT CONCAT_WS('/',SUM(SubjectID=?),SUM(FamilyID=?)) FROM Retouches", {Id(subject.key), Id(family.key)}),
              "1/1");
}

// An order's total is summed exactly from its items' prices, whatever their copies and
// fractions; its retouch requests carry its creation.
TEST_F(PreOrdersSql, AnOrdersTotalIsTheExactSumOfItsItemsAndItsRetouchesCarryItsCreation)
{
    CTheDocumentImpl& store = Store();
    const std::uint64_t fraction =
        Exec("INSERT INTO Packages (OfferID,PackageKey,Sequence,Code,Name) VALUES (?,'key-F',9,'F','F')",
             {sql::Value(std::int32_t(offer))});
    Exec("INSERT INTO PackagePrices (PackageID,Quantity,Price) VALUES (?,1,'0.1001')",
         {sql::Value(std::int32_t(fraction))});
    store.AddPreOrderItem(subject, Packages({u"F.3", u"A"}), c1, CObjectID());
    store.AddPreOrderItem(other, Packages({u"F"}), c1, CObjectID());
    store.ProcessPreOrders(u"*");

    EXPECT_EQ(ItemsPerOrder(), "3");
    EXPECT_EQ(Cell("SELECT GROUP_CONCAT(i.Cost ORDER BY i.Cost) FROM OrderItems i JOIN Orders o USING (OrderID) "
                   "WHERE o.JobID=?",
                   {Job()}),
              "0.1001,0.3003,10.0000");
    EXPECT_EQ(Cell("SELECT CONCAT_WS('|',ProductsCost,Discount) FROM Orders WHERE JobID=?", {Job()}), "10.4004|0.0000");
    EXPECT_EQ(Cell("SELECT CONCAT_WS('|',COUNT(*),SUM(r.RetouchDate=o.OrderCreated),SUM(r.SubjectID=?)) FROM Retouches r "
                   "JOIN Orders o USING (OrderID) WHERE o.JobID=?",
                   {Id(subject.key), Job()}),
              "1|1|1");
}

TEST_F(PreOrdersSql, ItemKeysResolveToTheJobsDesignThatCarriesThem)
{
    // A plate design with the key k1 in the job's templates folder.
    QTemporaryDir templates;
    auto plate = NewDesign(DESIGN_PACK_PLATE_SIZED);
    plate->m_key = u"K1";
    ASSERT_TRUE(plate->SaveTo(CDesignSource::FromFile(templates.filePath("Passport.pit"))));
    CDesigns::StartWatching();
    SetJobTemplateSearchPaths({templates.path()}, 1);
    Sql().GetOrCreateDesigns()->SetDefaultFolders();
    EXPECT_EQ(BuildDesignKeyMaps(Sql().GetOrCreateDesigns()).FindItem(u"k1"), u"Passport");

    CTheDocumentImpl& store = Store();
    store.AddPreOrderItem(subject, Packages({u"A.2/P12%k1%5"}), CStringW(), CObjectID());
    store.ProcessPreOrders(u"*");
    CDesigns::StopWatching();
    SetJobTemplateSearchPaths({}, 1);
    EXPECT_EQ(Cell("SELECT c.ProductOptions FROM OrderComponents c JOIN OrderItems i USING (OrderItemID) JOIN "
                   "Products p USING (ProductID) WHERE i.SubjectID=? AND p.ProductKey='print'",
                   {Id(subject.key)}),
              "item=Passport,pose=5");
}

TEST_F(PreOrdersSql, OneCustomersPreOrdersGoInBatchesOfAHundredEachMakingOneOrder)
{
    CTheDocumentImpl& store = Store();
    const CObjectID set = store.AddOrderSet(u"Fall");
    for (int i = 0; i < 150; ++i)
        store.AddPreOrderItem(i % 2 ? subject : other, Packages({u"B"}), c1, set);
    EXPECT_FALSE(store.HasUnprocessedPreOrders(CStringW()));
    EXPECT_FALSE(store.HasUnprocessedPreOrders(u"*")); // names a set "*", which no job has
    Take();
    store.ProcessPreOrders(set.text());
    EXPECT_EQ(Take(), kProcessed);
    EXPECT_EQ(ItemsPerOrder(), "50,100");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM PreOrders WHERE Processed=0"), "0");
    EXPECT_EQ(Cell("SELECT GROUP_CONCAT(DISTINCT CONCAT(CustomerID,':',Lastname)) FROM Orders WHERE JobID=?", {Job()}),
              QString::fromStdU16String(c1) + ":Ames");
}

// Processing reads a set's pre-orders, their lines and whether their objects have pictures
// with one SELECT: three times the pre-orders (three batches of five hundred) add no SELECT,
// where a read a batch, a part of a hundred, a kind of new row or a picture would. The orders
// come out whole, the components of subjects with a picture of their pose with it.
TEST_F(PreOrdersSql, ASetsPreOrdersAreReadWithOneSelectHoweverMany)
{
    CTheDocumentImpl& store = Store();
    const std::uint64_t image = Exec("INSERT INTO Images (JobID,Type,Number) VALUES (?,0,1)", {Job()});
    sql::Server& connection = *Sql().Connection();
    const auto selects = [&connection] { return sqltest::SelectsSent(connection); };
    // That many new subjects of the folder, each with a pre-order of package A (the portrait
    // of pose 1); every tenth has a picture of that pose.
    int made = 0;
    const auto selectsToProcess = [&](int count) {
        CStringA subjects = "INSERT INTO Subjects (JobID,SubjectKey,FolderID) VALUES ";
        sql::Params values;
        for (int i = 0; i < count; ++i) {
            subjects += i == 0 ? "(?,?,?)" : ",(?,?,?)";
            values.insert(values.end(), {Job(), sql::Value(QStringLiteral("bulk%1").arg(made + i)), Id(folder.key)});
        }
        const std::uint64_t first = Exec(subjects.c_str(), values);
        const sql::Value from(static_cast<std::int32_t>(first));
        const sql::Value to(static_cast<std::int32_t>(first + std::uint64_t(count) - 1));
        Exec("INSERT INTO PreOrders (SubjectID) SELECT SubjectID FROM Subjects WHERE SubjectID BETWEEN ? AND ?",
             {from, to});
        Exec("INSERT INTO PreOrderItems (PreOrderID,Sequence,PackageCode,Options,Copies) SELECT PreOrderID,0,'A',"
             "'<portrait>pose=1</portrait>',1 FROM PreOrders WHERE SubjectID BETWEEN ? AND ?",
             {from, to});
        Exec("INSERT INTO ImagePoses (ImageID,SubjectID,Pose) SELECT ?,SubjectID,'1' FROM Subjects WHERE SubjectID "
             "BETWEEN ? AND ? AND SubjectID % 10=0",
             {sql::Value(std::int32_t(image)), from, to});
        made += count;
        const long long before = selects();
        store.ProcessPreOrders(u"*");
        return selects() - before;
    };
    // A first run reads what the store keeps from then on.
    selectsToProcess(1);
    const long long few = selectsToProcess(500);
    const long long many = selectsToProcess(1500);
    // At most one more, for the way the server numbers new rows, which a busy server may be
    // asked again.
    EXPECT_LE(many - few, 1) << few << " SELECTs for one batch, " << many << " for three";
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM PreOrders WHERE Processed=0"), "0");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems i JOIN Orders o USING (OrderID) WHERE o.JobID=?", {Job()}), "2001");
    // Two components an item (the print and the retouch), each with the picture of its
    // subject's pose where there is one.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderComponents"), "4002");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderComponentImages"),
              Cell("SELECT 2*COUNT(*) FROM ImagePoses WHERE SubjectID IS NOT NULL"));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderComponentImages ci JOIN OrderComponents c USING (OrderComponentID) JOIN "
                   "OrderItems i USING (OrderItemID) LEFT JOIN ImagePoses p ON p.SubjectID=i.SubjectID AND "
                   "p.ImageID=ci.ImageID WHERE p.ImagePoseID IS NULL"),
              "0");
}

struct FailureCase {
    const char* name;
    int failingItem; // 0-based, of 150 pre-orders of one customer
};

TEST_F(PreOrdersSql, AFailureAtAnyItemLeavesTheDatabaseAsItWasAndEndsTheBracket)
{
    for (const FailureCase& c : {FailureCase{"FirstItem", 0}, FailureCase{"TenthItem", 9},
                                 FailureCase{"LastItemInTheSecondBatch", 149}}) {
        SCOPED_TRACE(c.name);
        Exec("DELETE PreOrders FROM PreOrders JOIN Subjects USING (SubjectID) WHERE Subjects.JobID=?", {Job()});
        Sql().ResetCaches();
        CTheDocumentImpl& store = Store();
        // A package of 60000 prints ordered 40000 times makes a count no column holds.
        for (int i = 0; i < 150; ++i)
            store.AddPreOrderItem(subject, Packages({i == c.failingItem ? u"X.40000" : u"A"}), c1, CObjectID());
        const QString before = Snapshot();
        Take();
        EXPECT_THROW(store.ProcessPreOrders(u"*"), sql::MySql::Error);
        EXPECT_EQ(Take(), kProcessed);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(store.HasUnprocessedPreOrders(CStringW()));
        EXPECT_EQ(sql::Transaction::Depth(*Sql().Connection()), 0);
    }
}

// A pre-order that names a package the offer lacks makes no order item without its package:
// it stays unprocessed as a whole, with its codes, and the run names the code; the other
// pre-orders of the run become orders. Once the offer has the package it is processed.
TEST_F(PreOrdersSql, APreOrderNamingAPackageTheOfferLacksStaysUnprocessedUntilTheOfferHasIt)
{
    CTheDocumentImpl& store = Store();
    const CObjectID known = store.AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    const CObjectID kept = store.AddPreOrderItem(other, Packages({u"B", u"ZZ.2"}), CStringW(), CObjectID());
    Take();
    testsupport::AnsweringPrompt prompt;

    store.ProcessPreOrders(u"*");

    EXPECT_EQ(Take(), kProcessed);
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Can't process order: ZZ\n\nThe job's offer has no package of "
                                                       "that code: the pre-orders stay unprocessed, with their codes.")});
    EXPECT_EQ(Processed(known), "1");
    EXPECT_EQ(Processed(kept), "0");
    EXPECT_EQ(ItemsPerOrder(), "1");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems WHERE PackageID IS NULL"), "0");
    EXPECT_EQ(Shown(store.GetPreOrder(other, CStringW(), CObjectID())), "B//ZZ.2");
    EXPECT_TRUE(store.HasUnprocessedPreOrders(CStringW()));

    Exec("INSERT INTO Packages (OfferID,PackageKey,Sequence,Code,Name) VALUES (?,'key-ZZ',9,'ZZ','ZZ')",
         {sql::Value(std::int32_t(offer))});
    prompt.texts.clear();
    store.ProcessPreOrders(u"*");
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
    EXPECT_EQ(Processed(kept), "1");
    EXPECT_EQ(ItemsPerOrder(), "1,2");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems WHERE PackageID IS NULL"), "0");
}

// Only the pre-orders processed are marked, however their ids lie among those of another
// set and of pre-orders that stay unprocessed; each way of writing a code finds the package
// the server's comparison finds.
TEST_F(PreOrdersSql, ProcessingMarksExactlyTheSetsPreOrdersItProcessed)
{
    CTheDocumentImpl& store = Store();
    const CObjectID fall = store.AddOrderSet(u"Fall");
    struct Line {
        const char16_t* code;
        bool inFall;
        const char* processed;
        const char* package; // the package code its item takes; empty for none
    };
    const Line lines[] = {
        {u"A", false, "1", "A"},  {u"a", false, "1", "A"}, {u"B", true, "0", ""},  {u"ZZ", false, "0", ""},
        {u"B", false, "1", "B"},  {u"A", true, "0", ""},   {u"b", false, "1", "B"}, {u"A", false, "1", "A"},
    };
    std::vector<CObjectID> preOrders;
    for (const Line& line : lines)
        preOrders.push_back(store.AddPreOrderItem(subject, Packages({line.code}), CStringW(), line.inFall ? fall : CObjectID()));
    testsupport::AnsweringPrompt prompt;

    store.ProcessPreOrders(CStringW());

    for (std::size_t i = 0; i < preOrders.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Processed(preOrders[i]), lines[i].processed);
        EXPECT_EQ(Cell("SELECT IFNULL(GROUP_CONCAT(p.Code),'') FROM OrderItems i JOIN Packages p USING (PackageID) "
                       "WHERE i.PreOrderID=?",
                       {Id(preOrders[i])}),
                  lines[i].package);
    }
    EXPECT_EQ(prompt.texts.size(), 1);
}

// Without an offer nothing is processed: every pre-order of every set keeps its codes, and
// the run names each code once and says why. With the offer back they become orders.
TEST_F(PreOrdersSql, AJobWithoutAnOfferProcessesNothingAndNamesEachCodeOnce)
{
    Exec("UPDATE Jobs SET OfferID=NULL WHERE JobID=?", {Job()});
    CTheDocumentImpl& store = Store();
    const CObjectID fall = store.AddOrderSet(u"Fall");
    const CObjectID first = store.AddPreOrderItem(subject, Packages({u"A", u"B.3"}), CStringW(), CObjectID());
    const CObjectID second = store.AddPreOrderItem(other, Packages({u"A"}), CStringW(), fall);
    const QString before = Snapshot();
    testsupport::AnsweringPrompt prompt;

    store.ProcessPreOrders(u"*");

    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Can't process order: A, B\n\nThe job has no offer: the "
                                                       "pre-orders stay unprocessed, with their codes, until it has one.")});
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Shown(store.GetPreOrder(subject, CStringW(), CObjectID())), "A//B.3");
    EXPECT_EQ(Shown(store.GetPreOrder(other, CStringW(), fall)), "A");

    Exec("UPDATE Jobs SET OfferID=? WHERE JobID=?", {sql::Value(std::int32_t(offer)), Job()});
    prompt.texts.clear();
    store.ProcessPreOrders(u"*");
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
    EXPECT_EQ(Processed(first), "1");
    EXPECT_EQ(Processed(second), "1");
    EXPECT_EQ(ItemsPerOrder(), "1,2");
}

// A second workstation holds the set's pre-orders locked while it processes them: the run
// waits for it and then finds them processed, so each pre-order makes one order item.
TEST_F(PreOrdersSql, TwoWorkstationsProcessingOneSetProcessEachPreOrderOnce)
{
    CTheDocumentImpl& store = Store();
    for (int i = 0; i < 3; ++i)
        store.AddPreOrderItem(subject, Packages({u"A"}), c1, CObjectID());
    Take();
    Admin().Query("START TRANSACTION");
    sql::Drain(Admin().Query("SELECT PreOrderID FROM PreOrders WHERE Processed=0 FOR UPDATE").get());

    std::atomic<bool> done{false};
    std::string failure;
    std::thread run([&] {
        try {
            store.ProcessPreOrders(CStringW());
        } catch (const std::exception& error) {
            failure = error.what();
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(done.load()) << "the run did not wait for the locked pre-orders";
    Exec("UPDATE PreOrders SET Processed=1");
    Exec("INSERT INTO Orders (OrderKey,JobID,Source) VALUES ('OTHER',?,0)", {Job()});
    Admin().Query("COMMIT");
    run.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems"), "0");
    EXPECT_EQ(Take(), kProcessed);
}

// Two stores on two connections process the same job at once: the pre-orders one of them
// locked are processed once, by that one.
TEST_F(PreOrdersSql, TwoStoresProcessingOneJobAtOnceMakeOneItemPerPreOrder)
{
    for (int i = 0; i < 300; ++i)
        Store().AddPreOrderItem(i % 2 ? subject : other, Packages({u"A"}), i % 3 ? c1 : CStringW(), CObjectID());
    const std::unique_ptr<CTheDocument> document = m_maker->OpenElsewhere();
    CTheDocument& workstation = *document;

    std::string failures;
    std::mutex failed;
    const auto process = [&](CTheDocumentImpl& store) {
        try {
            store.ProcessPreOrders(u"*");
        } catch (const std::exception& error) {
            std::lock_guard<std::mutex> lock(failed);
            failures += error.what();
        }
    };
    std::thread first([&] { process(Store()); });
    std::thread second([&] { process(workstation.Impl()); });
    first.join();
    second.join();
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Cell("SELECT CONCAT(COUNT(*),'/',COUNT(DISTINCT PreOrderID)) FROM OrderItems"), "300/300");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM PreOrders WHERE Processed=0"), "0");
    workstation.CloseFile();
}

// A families-only or folders-only run: each kind's pre-order found and processed when it is
// the only one left to process.
TEST_F(PreOrdersSql, APreOrderOfEachKindIsProcessedWhenItIsTheOnlyOneLeft)
{
    CTheDocumentImpl& store = Store();
    int items = 0;
    for (const COrderObject& object : {family, folder, subject}) {
        const CObjectID preOrder = store.AddPreOrderItem(object, Packages({u"B"}), CStringW(), CObjectID());
        store.ProcessPreOrders(u"*");
        EXPECT_EQ(Processed(preOrder), "1") << "kind " << object.kind;
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems"), QString::number(++items)) << "kind " << object.kind;
    }
}

// Another job of the database, open on another workstation, holds its own pre-orders and
// their lines locked (its subject's, family's and folder's) while it writes an order from
// one of them: this job's run, its undoing and the move of its default set read and lock
// only this job's pre-orders and items, so none of them waits for that workstation, and what
// it holds stays unprocessed in its set.
TEST_F(PreOrdersSql, AnotherJobsLockedPreOrdersHoldUpNoRunUndoingOrMoveOfThisJobs)
{
    const std::unique_ptr<CTheDocument> elsewhere = m_maker->NewJobElsewhere(u"SQL:Second");
    CTheDocumentImpl& second = elsewhere->Impl();
    const CObjectID secondFolder = second.AddFolder(CObjectID(), u"Class 9", CDetailsValues());
    const COrderObject theirs[] = {
        COrderObject(COrderObject::Subject, second.AddItemWithValues(secondFolder, u"Cy", CDetailsValues())),
        COrderObject(COrderObject::Family, second.AddFamily(CObjectID(), CObjectID(), u"Lund", CDetailsValues())),
        COrderObject(COrderObject::Folder, secondFolder)};
    QStringList theirPreOrders;
    for (const COrderObject& object : theirs)
        theirPreOrders << Text(second.AddPreOrderItem(object, Packages({u"A"}), CStringW(), CObjectID()));

    CTheDocumentImpl& store = Store();
    const CObjectID ours[] = {store.AddPreOrderItem(subject, Packages({u"A"}), c1, CObjectID()),
                              store.AddPreOrderItem(family, Packages({u"B"}), CStringW(), CObjectID()),
                              store.AddPreOrderItem(folder, Packages({u"B"}), CStringW(), CObjectID())};
    Take();

    Sql().Connection()->Query("SET SESSION innodb_lock_wait_timeout=1");
    const std::shared_ptr<sql::MySql> connection = Database().Connect();
    connection->Query("START TRANSACTION");
    // One by one: over a list, the server may read, and so lock, the whole small table.
    for (const QString& preOrder : theirPreOrders) {
        sql::Drain(
            connection->Query(CStringA("SELECT PreOrderID FROM PreOrders WHERE PreOrderID=") + preOrder.toStdString() +
                              " FOR UPDATE")
                .get());
        sql::Drain(connection
                       ->Query(CStringA("SELECT PackageCode FROM PreOrderItems WHERE PreOrderID=") +
                               preOrder.toStdString() + " ORDER BY Sequence FOR UPDATE")
                       .get());
    }
    // And it is writing an order of its own from the first of them, not yet committed.
    const int secondJob = qobject_cast<CTheDocumentSQL*>(elsewhere->GetImpl().data())->GetJobId();
    connection->Query(CStringA("INSERT INTO Orders (OrderKey,JobID,Source) VALUES ('THEIRS',") +
                      std::to_string(secondJob) + ",0)");
    connection->Query(CStringA("INSERT INTO OrderItems (OrderID,PreOrderID) VALUES (LAST_INSERT_ID(),") +
                      theirPreOrders.first().toStdString() + ")");
    EXPECT_NO_THROW(store.ProcessPreOrders(u"*"));
    EXPECT_EQ(Take(), kProcessed);
    for (const CObjectID& preOrder : ours)
        EXPECT_EQ(Processed(preOrder), "1") << Text(preOrder).toStdString();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems"), "3");

    EXPECT_NO_THROW(store.UnprocessPreOrders(u"*"));
    for (const CObjectID& preOrder : ours)
        EXPECT_EQ(Processed(preOrder), "0") << Text(preOrder).toStdString();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems"), "0");

    const CObjectID fall = store.AddOrderSet(u"Fall");
    EXPECT_NO_THROW(store.MoveOrderSet(fall, CObjectID()));
    for (const CObjectID& preOrder : ours)
        EXPECT_EQ(Cell("SELECT PreOrderSetID FROM PreOrders WHERE PreOrderID=?", {Id(preOrder)}), Text(fall));
    connection->Query("ROLLBACK");

    const QString left = "SELECT CONCAT(SUM(Processed),'/',COUNT(PreOrderSetID)) FROM PreOrders WHERE PreOrderID IN (" +
                         theirPreOrders.join(',') + ")";
    EXPECT_EQ(Cell(left.toUtf8().constData()), "0/0");
    elsewhere->CloseFile();
}

TEST_F(PreOrdersSql, AMadeUpOrderKeyThatIsTakenIsDrawnAgainAndNeverJoinsThatOrder)
{
    SeededRandomSource seeded(7);
    CStringW taken;
    {
        ScopedRandomSource use(seeded);
        taken = MakeRandomKey();
    }
    Exec("INSERT INTO Orders (OrderKey,JobID,Source,Lastname) VALUES (?,?,1,'Web')", {sql::Value(taken), Job()});
    Store().AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    SeededRandomSource again(7);
    ScopedRandomSource use(again);
    Store().ProcessPreOrders(CStringW());
    EXPECT_EQ(Cell("SELECT CONCAT_WS('|',Source,Lastname,(SELECT COUNT(*) FROM OrderItems i WHERE i.OrderID=o.OrderID)) "
                   "FROM Orders o WHERE OrderKey=?",
                   {sql::Value(taken)}),
              "1|Web|0");
    EXPECT_EQ(ItemsPerOrder(), "0,1");
}

// A customer named "Order#<key>" orders into that order from every set; unprocessing one set
// takes that order whole and makes every pre-order it held unprocessed again, so the next
// run makes it again, whole.
TEST_F(PreOrdersSql, UnprocessingASetTakesWholeOrdersAndFreesEveryPreOrderTheyHeld)
{
    CTheDocumentImpl& store = Store();
    CCustomerRecord record;
    record.Username = u"Order#MERGED";
    record.Lastname = u"Cole";
    const CStringW merged = store.AddCustomer(record, true).text();
    const CObjectID fall = store.AddOrderSet(u"Fall");
    const CObjectID inDefault = store.AddPreOrderItem(subject, Packages({u"A"}), merged, CObjectID());
    const CObjectID inFall = store.AddPreOrderItem(subject, Packages({u"B"}), merged, fall);
    const CObjectID otherInDefault = store.AddPreOrderItem(other, Packages({u"B"}), CStringW(), CObjectID());
    // An order received whole that fulfils a pre-order of the set stays, and so does the mark.
    const CObjectID fulfilled = store.AddPreOrderItem(family, Packages({u"B"}), CStringW(), fall);
    Exec("UPDATE PreOrders SET Processed=1 WHERE PreOrderID=?", {Id(fulfilled)});
    const std::uint64_t web = Exec("INSERT INTO Orders (OrderKey,JobID,Source) VALUES ('WEB1',?,1)", {Job()});
    Exec("INSERT INTO OrderItems (OrderID,PreOrderID,FamilyID) VALUES (?,?,?)",
         {sql::Value(std::int32_t(web)), Id(fulfilled), Id(family.key)});

    store.ProcessPreOrders(u"*");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems JOIN Orders USING (OrderID) WHERE OrderKey='MERGED'"), "2");
    EXPECT_EQ(Cell("SELECT Lastname FROM Orders WHERE OrderKey='MERGED'"), "Cole");
    const QString page = QString::number(Exec(
        "INSERT INTO PackPages (QueueID,OrderComponentID) SELECT 7,MIN(OrderComponentID) FROM OrderComponents JOIN "
        "OrderItems USING (OrderItemID) JOIN Orders USING (OrderID) WHERE OrderKey='MERGED'"));
    Take();

    store.UnprocessPreOrders(fall.text());
    EXPECT_EQ(Take(), QStringList({"UnprocessOrdersBeginEvent", "QueueRemoveEvent(" + page + ",7)",
                                   "UnprocessOrdersEndEvent"}));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Orders WHERE OrderKey='MERGED'"), "0");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM PackPages"), "0");
    EXPECT_EQ(Processed(inDefault), "0");
    EXPECT_EQ(Processed(inFall), "0");
    EXPECT_EQ(Processed(otherInDefault), "1"); // its order held nothing of the set
    EXPECT_EQ(Processed(fulfilled), "1");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems WHERE OrderID=?", {sql::Value(std::int32_t(web))}), "1");

    store.ProcessPreOrders(u"*");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM OrderItems JOIN Orders USING (OrderID) WHERE OrderKey='MERGED'"), "2");
}

// Another workstation holds an order of the second set: the lock wait fails the run, and
// what the first set's part of it did is undone with the rest.
TEST_F(PreOrdersSql, AFailingUnprocessLeavesEverySetAsItWasAndEndsTheBracket)
{
    CTheDocumentImpl& store = Store();
    const CObjectID fall = store.AddOrderSet(u"Fall");
    store.AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    const CObjectID locked = store.AddPreOrderItem(other, Packages({u"B"}), CStringW(), fall);
    store.ProcessPreOrders(u"*");
    const QString before = Snapshot();
    ASSERT_EQ(before.section('/', 0, 0), "2");
    Take();

    Sql().Connection()->Query("SET SESSION innodb_lock_wait_timeout=1");
    Admin().Query("START TRANSACTION");
    sql::Drain(Admin()
                   .Query(CStringA("SELECT * FROM Orders WHERE OrderID=(SELECT OrderID FROM OrderItems WHERE PreOrderID=") +
                          locked.toQString().toStdString() + ") FOR UPDATE")
                   .get());
    EXPECT_THROW(store.UnprocessPreOrders(u"*"), sql::MySql::Error);
    Admin().Query("ROLLBACK");
    EXPECT_EQ(Take(), QStringList({"UnprocessOrdersBeginEvent", "UnprocessOrdersEndEvent"}));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(sql::Transaction::Depth(*Sql().Connection()), 0);
}

// Rows without lines (payment marks are kept in pre-order rows) are no pre-orders to show
// and make no order, but processing marks them.
TEST_F(PreOrdersSql, APreOrderRowWithoutLinesIsListedAndMarkedButMakesNoOrder)
{
    const std::uint64_t row = Exec("INSERT INTO PreOrders (SubjectID) VALUES (?)", {Id(subject.key)});
    CTheDocumentImpl& store = Store();
    EXPECT_FALSE(store.HasPreOrder(subject, u"*"));
    EXPECT_EQ(store.GetPreOrderObjects(CObjectID()), QList<COrderObject>({subject}));
    EXPECT_TRUE(store.GetPreOrderObjects(u"*").isEmpty());
    EXPECT_TRUE(store.HasUnprocessedPreOrders(CStringW()));
    store.ProcessPreOrders(u"*");
    EXPECT_EQ(Processed(CObjectID(QString::number(row))), "1");
    EXPECT_EQ(ItemsPerOrder(), "NULL"); // no order at all
}

TEST_F(PreOrdersSql, TheStoreReadsTheOrdersThatProcessingMade)
{
    CTheDocumentImpl& store = Store();
    const CObjectID preOrder = store.AddPreOrderItem(subject, Packages({u"A.2/P12%k1%5", u"B"}), c1, CObjectID());
    EXPECT_TRUE(store.GetOrders().isEmpty());
    store.ProcessPreOrders(CStringW());
    const QList<CStringW> keys = store.GetOrders();
    ASSERT_EQ(keys.size(), 1);
    const COrder order = store.GetOrder(keys.at(0));
    EXPECT_EQ(order.Source, 0);
    EXPECT_EQ(order.ProductsCost.Format(), "25");
    ASSERT_EQ(order.Items.size(), 2);
    EXPECT_EQ(order.Items.at(0).PackageCode, CStringW(u"A"));
    EXPECT_EQ(order.Items.at(0).Copies, 2);
    EXPECT_EQ(order.Items.at(0).PreOrderID, preOrder);
    EXPECT_EQ(order.Items.at(0).Components.size(), 2);
    EXPECT_EQ(order.Items.at(1).PackageCode, CStringW(u"B"));
}

// Setting an object's pre-order replaces the orders made from the one before; when the new
// pre-order cannot be written, the removed orders are back.
TEST_F(PreOrdersSql, SettingAPreOrderReplacesTheOrdersOfTheOneBeforeOrNothingAtAll)
{
    CTheDocumentImpl& store = Store();
    store.AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    store.ProcessPreOrders(CStringW());
    const QList<CStringW> keys = store.GetOrders();
    ASSERT_EQ(keys.size(), 1);
    Take();

    // A package code longer than the column holds is refused.
    const std::u16string tooLong(80, u'Z');
    EXPECT_THROW(store.SetPreOrder(subject, Packages({tooLong.c_str()}), CStringW(), CObjectID()), sql::MySql::Error);
    EXPECT_EQ(store.GetOrders(), keys);
    EXPECT_EQ(Shown(store.GetPreOrder(subject, CStringW(), CObjectID())), "A");
    Take();

    const CObjectID replaced = store.SetPreOrder(subject, Packages({u"B"}), CStringW(), CObjectID());
    EXPECT_TRUE(store.GetOrders().isEmpty());
    EXPECT_EQ(store.GetPreOrder(subject, CStringW(), CObjectID()).keys(), QList<CObjectID>({replaced}));
    const QString change = ChangeEvent(subject, CObjectID());
    EXPECT_EQ(Take(), QStringList({"ProcessOrdersBeginEvent", "ProcessOrdersEndEvent", change, change}));
    EXPECT_TRUE(store.HasUnprocessedPreOrders(CStringW()));
}

TEST_F(PreOrdersSql, LaterRetouchesAreCountedPerOrder)
{
    CTheDocumentImpl& store = Store();
    store.AddPreOrderItem(subject, Packages({u"A"}), c1, CObjectID());
    store.AddPreOrderItem(subject, Packages({u"A"}), c2, CObjectID());
    store.ProcessPreOrders(u"*");
    ASSERT_EQ(Cell("SELECT COUNT(DISTINCT OrderID) FROM Retouches"), "2");
    Exec("DELETE FROM Retouches WHERE OrderID=(SELECT MAX(OrderID) FROM Orders)");
    Take();
    store.CreateOrderRetouches();
    EXPECT_EQ(Take(), kProcessed);
    EXPECT_EQ(Cell("SELECT CONCAT(COUNT(*),'/',COUNT(DISTINCT OrderID)) FROM Retouches"), "2/2");
    store.CreateOrderRetouches();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Retouches"), "2");
}

TEST_F(PreOrdersSql, PricesComeFromTheJobsPackagesForEachCopy)
{
    CTheDocumentImpl& store = Store();
    const CObjectID fall = store.AddOrderSet(u"Fall");
    EXPECT_EQ(store.GetPreOrderPrice(subject, fall.text()).Format(), "0");
    store.AddPreOrderItem(subject, Packages({u"A.3", u"B"}), CStringW(), fall);
    store.AddPreOrderItem(subject, Packages({u"NOPE"}), CStringW(), fall);
    store.AddPreOrderItem(family, Packages({u"B"}), CStringW(), fall);
    EXPECT_EQ(store.GetPreOrderPrice(subject, fall.text()).Format(), "35");
    EXPECT_EQ(store.GetPreOrderPrice(family, fall.text()).Format(), "5");
    EXPECT_EQ(store.GetPreOrderPrice(subject, CStringW()).Format(), "0");
    // Loaded prices follow the set's writes.
    store.AddPreOrderItem(subject, Packages({u"B"}), CStringW(), fall);
    EXPECT_EQ(store.GetPreOrderPrice(subject, fall.text()).Format(), "40");
    store.RemovePreOrders(subject, fall);
    EXPECT_EQ(store.GetPreOrderPrice(subject, fall.text()).Format(), "0");
    // A moved set's prices are read again.
    store.MoveOrderSet(CObjectID(), fall);
    EXPECT_EQ(store.GetPreOrderPrice(family, CStringW()).Format(), "5");
    EXPECT_EQ(store.GetPreOrderPrice(family, fall.text()).Format(), "0");
}

TEST_F(PreOrdersSql, PreOrdersWithoutACustomerKeepOneCustomerRecordPerObject)
{
    CTheDocumentImpl& store = Store();
    store.AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    store.AddPreOrderItem(subject, Packages({u"B"}), CStringW(), CObjectID());
    store.AddPreOrderItem(family, Packages({u"B"}), CStringW(), CObjectID());
    const QString subjectUser = "Subject#" + QString::fromStdU16String(store.GetItemKey(subject.key));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Customers WHERE JobID=? AND Username=?", {Job(), sql::Value(subjectUser)}), "1");
    EXPECT_EQ(Cell("SELECT Lastname FROM Customers WHERE JobID=? AND Username LIKE 'Family#%'", {Job()}), "Smith");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM PreOrders WHERE CustomerID IS NOT NULL"), "0");
}

TEST_F(PreOrdersSql, RewritingAPreOrdersLinesKeepsTheirSequenceAndTouchesNoOtherPreOrder)
{
    CTheDocumentImpl& store = Store();
    const CObjectID first = store.AddPreOrderItem(subject, Packages({u"A", u"B", u"A.2"}), CStringW(), CObjectID());
    const CObjectID second = store.AddPreOrderItem(subject, Packages({u"B", u"B"}), CStringW(), CObjectID());
    const char* lines =
        "SELECT GROUP_CONCAT(CONCAT(Sequence,PackageCode,Copies) ORDER BY Sequence) FROM PreOrderItems WHERE PreOrderID=?";
    EXPECT_EQ(Cell(lines, {Id(first)}), "0A1,1B1,2A2");
    store.SetPreOrderItem(first, Packages({u"B.3"}));
    EXPECT_EQ(Cell(lines, {Id(first)}), "0B3");
    EXPECT_EQ(Cell(lines, {Id(second)}), "0B1,1B1");
    m_maker->Reopen();
    EXPECT_EQ(Shown(Store().GetPreOrder(subject, CStringW(), CObjectID())), "B.3;B//B");
}

// The set's pre-orders go with its row; the caches forget them too.
TEST_F(PreOrdersSql, RemovingASetRemovesItsPreOrders)
{
    CTheDocumentImpl& store = Store();
    const CObjectID fall = store.AddOrderSet(u"Fall");
    store.AddPreOrderItem(subject, Packages({u"A"}), CStringW(), fall);
    store.AddPreOrderItem(subject, Packages({u"B"}), CStringW(), CObjectID());
    EXPECT_TRUE(store.HasPreOrder(subject, fall.text()));
    store.RemoveOrderSet(fall);
    EXPECT_FALSE(store.HasPreOrder(subject, fall.text()));
    EXPECT_EQ(All(subject), QStringList({"|=B"}));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM PreOrders"), "1");
}

} // namespace
} // namespace preorderstest
