// The commercial side of merging one job into another: customers, pre-orders in their sets,
// the orders made from them and the backgrounds their images use, between every pair of
// stores; then the choices of a single merge (new keys, the parts, the offer) and the
// failures an order can meet, on job files.

#include "../core/documentwkz_testing.h"
#include "../images/imagecontract.h"

#include "document/core/document.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/merge/documentmerge.h"
#include "document/merge/mergesettings.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "foundation/comerror.h"
#include "platform/prompt.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Turns the wide text into a QString, which compares directly with a plain literal, as in the
// check of Q(order.CustomerKey) against "C1".
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

COrderObject Subject(const CObjectID& id)
{
    return COrderObject(COrderObject::Subject, id);
}

// One package line: the package and its copies.
COrderCode Code(const char16_t* package, int copies)
{
    COrderCodeLine line;
    line.packageCode = package;
    line.copies = copies;
    COrderCode code;
    code.Add(line);
    return code;
}

// The pre-order's items in key order, each as "package.copies" of its lines.
QStringList Lines(const CPreOrder& preOrder)
{
    QStringList items;
    // The loop goes through the values of the pre-order, which is keyed by item ID; the tests take
    // the ID itself with firstKey().
    for (const COrderCode& code : preOrder) {
        QStringList lines;
        for (const COrderCodeLine& line : code.ToAttributeForm().lines)
            lines << QStringLiteral("%1.%2").arg(Q(line.packageCode)).arg(line.copies);
        // One line of package A with 2 copies gives "A.2"; an item with several lines has them
        // joined with '+', so one string still stands for one item.
        items << lines.join('+');
    }
    return items;
}

// An order for a subject with one item for it; its one component shows `images` pictures
// on the background of the key.
COrder SubjectOrder(const char16_t* key, const CObjectID& subject, const CStringW& subjectKey,
                    const CObjectID& preOrderItem, const CObjectID& set, const CStringW& background, int images)
{
    // The customer key is C1 for every order. The tests on MergeOrdersTest add no such customer,
    // so their orders name one the source does not hold, and the merge must cope with that.
    COrder order(1, QDateTime(QDate(2024, 5, 6), QTime(9, 30), Qt::UTC), QDate(2024, 5, 6), key, u"C1",
                 Subject(subject));
    order.PreOrderSetID = set;
    order.Lastname = u"Smith";
    // The item key is derived from the order key, O-1 giving O-1-1, and the second argument ties
    // the item to its order. A merge with new keys has to change both together.
    COrderItem item(CStringW(key) + u"-1", key, COrderItem::TargetSubject, subjectKey, u"PKG", u"A", u"Package A",
                    CStringW(), CStringW(), 2, COleCurrency(12, 0), preOrderItem);
    COrderComponent component;
    component.ProductKey = u"PRINT";
    component.Copies = 1;
    // The pictures are numbered from 1 and differ only in that number. With images at 0 the list
    // stays empty and the background key is not used at all.
    for (int i = 1; i <= images; ++i)
        component.Images.append(COrderComponentImage{i, u"IMG-1", background});
    // The component must be complete before this, and the item before it goes into the order,
    // because both lists take copies.
    item.Components = {component};
    order.Items = {item};
    return order;
}

// ---- a job with pre-orders and an order, merged between every pair of stores -----------------

enum StoreKind { JobFile, Sql };

// One row of the store test: where the two jobs live and whether the merge gives new keys. The
// test passes newKeys to MergeFrom and also turns its key checks round by it.
struct StorePair {
    const char* name;
    StoreKind source;
    StoreKind target;
    // One database holds an order key once: a merge of SQL jobs gives the copies new keys.
    bool newKeys;
};

// GoogleTest finds this by argument lookup and shows the name of the pair in its messages rather
// than the bytes of the struct.
void PrintTo(const StorePair& pair, std::ostream* out)
{
    *out << pair.name;
}

// Holds an empty source and target job for the pair under test, along with the makers that give
// them a place to live. The SQL maker exists only when one side of the pair needs it.
class MergeOrdersBetweenStores : public ::testing::TestWithParam<StorePair> {
protected:
    void SetUp() override
    {
        const bool sql = GetParam().source == Sql || GetParam().target == Sql;
        // The skip returns from SetUp before anything is made. TearDown still runs then, on null
        // pointers, which reset() accepts.
        if (sql && !SqlJobMaker::Missing().empty())
            GTEST_SKIP() << SqlJobMaker::Missing();
        // Made for the pair of SQL jobs too, since AddBackground writes its picture file into this
        // maker's folder.
        m_jobFiles = std::make_unique<WkzJobMaker>();
        if (sql)
            m_sqlJobs = std::make_unique<SqlJobMaker>();
        source = NewJob(GetParam().source, "Source");
        target = NewJob(GetParam().target, "Target");
    }
    void TearDown() override
    {
        // The jobs go before the makers whose folder or database they use. Leaving this to the
        // destructor would turn the order round: members are destroyed last declared first, and
        // the makers are declared after the jobs.
        source.reset();
        target.reset();
        m_sqlJobs.reset();
        m_jobFiles.reset();
    }

    std::unique_ptr<CTheDocument> NewJob(StoreKind kind, const char* name)
    {
        const QString title = QString::fromLatin1(name);
        auto doc = std::make_unique<CTheDocument>(kind == Sql ? CTheDocument::StoreSql : CTheDocument::StoreJobFile);
        // "Source" becomes "SQL:Source" for an SQL job and Source.wkz in the maker's folder for a
        // job file.
        CStringW path = kind == Sql ? (u"SQL:" + title.toStdU16String())
                                    : (m_jobFiles->Dir() + '/' + title + QStringLiteral(".wkz")).toStdU16String();
        // Throwing ends SetUp, so no test body runs on a job that was not created.
        if (!doc->NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("no new job");
        return doc;
    }
    // A background read from a picture file, as the backgrounds of a job are added.
    void AddBackground(CTheDocument& doc, const char16_t* key, const QString& fileName)
    {
        const QString file = m_jobFiles->Dir() + '/' + fileName;
        const QByteArray bytes = imagetest::PngBytes(30, 20, Qt::cyan);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing writes out what the QFile still buffers, so the file on disk is whole before the
        // job is given its path.
        out.close();
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // goes on.
        ASSERT_FALSE(doc.AddBackgroundImage(key, fileName.toStdU16String(), file.toStdU16String(), bytes).IsEmpty());
    }
    // Gives the first set of that name, or an empty ID if there is none. Callers have to check for
    // the empty one, because an empty set ID stands for the default set.
    static CObjectID SetNamed(CTheDocument& doc, const CStringW& name)
    {
        for (const CObjectID& set : doc.GetOrderSets())
            if (doc.GetOrderSetName(set) == name)
                return set;
        return CObjectID();
    }

    std::unique_ptr<CTheDocument> source;
    std::unique_ptr<CTheDocument> target;

private:
    std::unique_ptr<WkzJobMaker> m_jobFiles;
    std::unique_ptr<SqlJobMaker> m_sqlJobs;
};

TEST_P(MergeOrdersBetweenStores, PreOrdersOrdersAndBackgroundsComeAcrossOnce)
{
    try {
        const CObjectID folder = source->AddFolder(CObjectID(), u"Class 1", CDetailsValues());
        const CObjectID ann = source->AddItemWithValues(folder, u"Ann", CDetailsValues());
        source->SetItemKey(ann, u"K-ANN");
        CCustomerRecord smith;
        smith.CustomerKey = u"C1";
        smith.Lastname = u"Smith";
        const CObjectID customer = source->AddCustomer(smith, false);
        const CObjectID fall = source->AddOrderSet(u"Fall");
        // The first of Ann's two pre-orders: for the customer, in the default set. The next one
        // has no customer and lies in the Fall set, so customer and set are each mapped on their
        // own.
        ASSERT_FALSE(source->AddPreOrderItem(Subject(ann), Code(u"A", 2), customer.text(), CObjectID()).IsEmpty());
        const CObjectID fallItem = source->AddPreOrderItem(Subject(ann), Code(u"B", 1), CStringW(), fall);
        ASSERT_FALSE(fallItem.IsEmpty());
        // The paid mark is kept under the text of the set's ID, so the merge has to translate it
        // to the ID of the target's set.
        source->SetObjectHasPaid(Subject(ann), true, fall.text());
        AddBackground(*source, u"BG-SKY", QStringLiteral("sky.png"));
        // Ten pictures on one background.
        source->AddOrder(SubjectOrder(u"O-1", ann, u"K-ANN", fallItem, fall, u"BG-SKY", 10));
        ASSERT_EQ(source->GetOrders().size(), 1);
        // Clears the target's pending mark first, so that finding it set after the merge shows
        // that the merge did it.
        target->SetPreOrdersPending(false);

        const bool newKeys = GetParam().newKeys;
        CDocumentMerge::MergeFrom(*target, *source, newKeys, false, false, false);

        ASSERT_EQ(target->GetItems().size(), 1);
        const CObjectID annCopy = target->GetItems()[0];
        const CStringW annKey = target->GetItemKey(annCopy);
        // Compares two truths: without new keys the copy must be K-ANN, with new keys it must be
        // anything else. The order and item keys below are checked the same way.
        EXPECT_EQ(annKey == u"K-ANN", !newKeys);
        const CObjectID customerCopy = target->FindCustomerByKey(u"C1");
        ASSERT_FALSE(customerCopy.IsEmpty());
        const CObjectID fallCopy = SetNamed(*target, u"Fall");
        ASSERT_FALSE(fallCopy.IsEmpty());
        // Looked up by the target's own customer and subject IDs, so it is found only if the merge
        // mapped both.
        EXPECT_EQ(Lines(target->GetPreOrder(Subject(annCopy), customerCopy.text(), CObjectID())),
                  QStringList({"A.2"}));
        const CPreOrder fallPreOrder = target->GetPreOrder(Subject(annCopy), CStringW(), fallCopy);
        ASSERT_EQ(Lines(fallPreOrder), QStringList({"B.1"}));
        EXPECT_TRUE(target->GetObjectHasPaid(Subject(annCopy), fallCopy.text()));
        EXPECT_TRUE(target->ArePreOrdersPending());

        const QList<CStringW> orders = target->GetOrders();
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders[0] == u"O-1", !newKeys);
        const COrder order = target->GetOrder(orders[0]);
        EXPECT_EQ(Q(order.CustomerKey), "C1");
        EXPECT_EQ(order.PreOrderSetID, fallCopy);
        ASSERT_EQ(order.Items.size(), 1);
        const COrderItem& item = order.Items[0];
        EXPECT_EQ(item.OrderItemKey == u"O-1-1", !newKeys);
        EXPECT_EQ(Q(item.TargetKey), Q(annKey)) << "the item names the subject's copy";
        // The copied Fall pre-order holds exactly one item, as checked above, so its first key is
        // the ID the order item must name.
        EXPECT_EQ(item.PreOrderID, fallPreOrder.firstKey()) << "the item names the copied pre-order item";
        ASSERT_EQ(item.Components.size(), 1);
        ASSERT_EQ(item.Components[0].Images.size(), 10);
        for (const COrderComponentImage& image : item.Components[0].Images)
            EXPECT_EQ(Q(image.BackgroundKey), "BG-SKY");
        const QList<CObjectID> backgrounds = target->GetBackgrounds();
        // Ten pictures name this background, yet it must be stored once.
        ASSERT_EQ(backgrounds.size(), 1);
        EXPECT_EQ(Q(target->GetBackgroundCode(backgrounds[0])), "sky.png");
        EXPECT_EQ(Q(target->GetBackgroundKey(backgrounds[0])), "BG-SKY");

        // The same merge again finds everything in place. (Under new keys the set's pre-order
        // is replaced, and the SQL job's order made from it with it.)
        CDocumentMerge::MergeFrom(*target, *source, newKeys, false, false, false);
        EXPECT_EQ(target->GetItems().size(), 1);
        EXPECT_EQ(target->GetOrders().size(), 1);
        EXPECT_EQ(target->GetCustomers().size(), 1);
        EXPECT_EQ(target->GetOrderSets().size(), 1);
        EXPECT_EQ(target->GetBackgrounds().size(), 1);
        // Uses the IDs found after the first merge, so it also shows that the second one kept the
        // subject, customer and set rather than making them anew.
        EXPECT_EQ(Lines(target->GetPreOrder(Subject(annCopy), customerCopy.text(), CObjectID())),
                  QStringList({"A.2"}));
        EXPECT_EQ(Lines(target->GetPreOrder(Subject(annCopy), CStringW(), fallCopy)), QStringList({"B.1"}));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

// Only SQL into SQL asks for new keys; the other pairs keep theirs and so can check for the very
// keys of the source.
const StorePair kStorePairs[] = {
    {"JobFileIntoJobFile", JobFile, JobFile, false},
    {"JobFileIntoSql", JobFile, Sql, false},
    {"SqlIntoJobFile", Sql, JobFile, false},
    {"SqlIntoSql", Sql, Sql, true},
};

// The names become part of the test names, so each must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Stores, MergeOrdersBetweenStores, ::testing::ValuesIn(kStorePairs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- one merge's choices and failures, on job files ------------------------------------------

class MergeOrdersTest : public wkztest::JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        source = NewJob(QStringLiteral("source.wkz"));
        target = NewJob(QStringLiteral("target.wkz"));
        ann = source->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
        // The fixed key is how the tests find Ann's copy in the target, whose object IDs are its
        // own.
        source->SetItemKey(ann, u"K-ANN");
    }
    void TearDown() override
    {
        // The jobs are released before the base fixture takes down what it set up for them.
        source.reset();
        target.reset();
        JobFileTest::TearDown();
    }
    void AddOrder(const char16_t* key, const CObjectID& preOrderItem = CObjectID(), const CObjectID& set = CObjectID(),
                  const CStringW& background = CStringW())
    {
        // An order without a background gets no pictures; one with a background gets two, so that
        // a single order already uses it twice.
        source->AddOrder(SubjectOrder(key, ann, u"K-ANN", preOrderItem, set, background, background.empty() ? 0 : 2));
    }
    std::unique_ptr<CTheDocument> source;
    std::unique_ptr<CTheDocument> target;
    CObjectID ann;
};

TEST_F(MergeOrdersTest, WithNewKeysEveryMergeCopiesTheOrdersUnderKeysOfTheirOwn)
{
    AddOrder(u"O-1");
    CDocumentMerge::MergeFrom(*target, *source, true, false, false, false);
    CDocumentMerge::MergeFrom(*target, *source, true, false, false, false);

    const QList<CStringW> keys = target->GetOrders();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_NE(keys[0], keys[1]);
    for (const CStringW& key : keys) {
        EXPECT_NE(Q(key), "O-1");
        const COrder order = target->GetOrder(key);
        ASSERT_EQ(order.Items.size(), 1);
        // The item must follow its order to the new key, or it would still point at O-1.
        EXPECT_EQ(order.Items[0].OrderKey, key);
        EXPECT_NE(Q(order.Items[0].OrderItemKey), "O-1-1");
    }
}

TEST_F(MergeOrdersTest, AnOrderTheTargetHasByKeyIsLeftAsTheTargetHasIt)
{
    AddOrder(u"O-1");
    // Same key as the source's order but another name and target, so the surname alone tells which
    // of the two survived: Jones is the target's, Smith the source's.
    COrder own = SubjectOrder(u"O-1", CObjectID(), u"K-OTHER", CObjectID(), CObjectID(), CStringW(), 0);
    own.Lastname = u"Jones";
    target->AddOrder(own);
    CDocumentMerge::MergeFrom(*target, *source, false, false, false, false);
    ASSERT_EQ(target->GetOrders().size(), 1);
    EXPECT_EQ(Q(target->GetOrder(u"O-1").Lastname), "Jones");
}

// A pre-order set that the merge did not map (the source's order names a set it no longer
// has) puts the order into the default set, and the merge goes on to the end; an item
// made from a pre-order item that was not copied loses that link.
TEST_F(MergeOrdersTest, AnUnmappedSetGivesTheDefaultSetAndAnUncopiedPreOrderItemNoLink)
{
    // Neither ID was ever given out by the source, so the merge has no mapping for them.
    AddOrder(u"O-1", CObjectID(u"removed item"), CObjectID(u"removed set"));
    // An ordinary second order: the count of two below shows that O-1 did not stop the merge.
    AddOrder(u"O-2");

    CDocumentMerge::MergeFrom(*target, *source, false, false, false, false);
    ASSERT_EQ(target->GetOrders().size(), 2);
    const COrder order = target->GetOrder(u"O-1");
    EXPECT_TRUE(order.PreOrderSetID.IsEmpty());
    ASSERT_EQ(order.Items.size(), 1);
    EXPECT_TRUE(order.Items[0].PreOrderID.IsEmpty());
    // The order's object is still mapped to Ann's copy, although its set and pre-order item were
    // not.
    EXPECT_EQ(target->GetOrder(u"O-1").Object, Subject(target->FindItemByKey(u"K-ANN")));
}

struct PartsCase {
    const char* name;
    int parts;
    bool copiesOrders;
};

void PrintTo(const PartsCase& c, std::ostream* out)
{
    *out << c.name;
}

// MergeOrdersTest is a fixture without parameters, so the parameter interface is added beside it
// to allow TEST_P.
class MergeOrdersParts : public MergeOrdersTest, public ::testing::WithParamInterface<PartsCase> {};

// The export to a job file copies the orders with "Include orders", whatever the offer's box.
TEST_P(MergeOrdersParts, TheOrdersComeWithThePreOrdersPart)
{
    const CObjectID item = source->AddPreOrderItem(Subject(ann), Code(u"A", 1), CStringW(), CObjectID());
    AddOrder(u"O-1", item);
    // The fifth argument, which asks for the offer, stays false in every case, so only the parts
    // decide about the orders.
    CDocumentMerge::CopyFrom(*target, *source, false, false, false, false, GetParam().parts);
    EXPECT_EQ(target->GetOrders().size(), GetParam().copiesOrders ? 1 : 0);
    const CObjectID copy = target->FindItemByKey(u"K-ANN");
    EXPECT_EQ(target->GetPreOrders(Subject(copy)).size(), GetParam().copiesOrders ? 1 : 0);
}

// The parts are bit flags. The last row sets two of them but not PartPreOrders, so neither orders
// nor pre-orders may arrive.
const PartsCase kPartsCases[] = {
    {"PreOrdersOnly", MergeData::PartPreOrders, true},
    {"Everything", MergeData::PartAll, true},
    {"ImagesAndOfferWithoutOrders", MergeData::PartImages | MergeData::PartOffer, false},
};

INSTANTIATE_TEST_SUITE_P(Parts, MergeOrdersParts, ::testing::ValuesIn(kPartsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeOrdersTest, AnOrderForAnObjectOfNoMappedKindEndsTheMerge)
{
    COrder order = SubjectOrder(u"O-1", ann, u"K-ANN", CObjectID(), CObjectID(), CStringW(), 0);
    // Only the order's object is changed; its item still targets Ann, so the failure comes from
    // the kind of the object.
    order.Object = COrderObject(COrderObject::Miscellaneous, CObjectID(u"X"));
    source->AddOrder(order);
    try {
        CDocumentMerge::MergeFrom(*target, *source, false, false, false, false);
        FAIL() << "the merge went on";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid object type in merge data::mapped()");
    }
    EXPECT_TRUE(target->GetOrders().isEmpty());
}

// Ignore copies the orders without the background and does not ask again for it; Abort
// ends the merge.
TEST_F(MergeOrdersTest, AnUnreadableBackgroundAsksOnceWithItsCode)
{
    const QByteArray bytes = imagetest::PngBytes(30, 20, Qt::cyan);
    // The path is empty and the picture is given as bytes.
    const CObjectID sky = source->AddBackgroundImage(u"BG-SKY", u"sky.png", CStringW(), bytes);
    AddOrder(u"O-1", CObjectID(), CObjectID(), u"BG-SKY");
    AddOrder(u"O-2", CObjectID(), CObjectID(), u"BG-SKY");
    // Takes the stored picture out of the job file but leaves the background listed, so the merge
    // finds its name and fails on reading it.
    DropFromJobFile(*source, QStringLiteral("source.wkz"), QStringLiteral("@Backgrounds"),
                    QStringLiteral("-") + sky.toQString());

    {
        ScriptedPrompts prompts;
        // Retry reads again, fails again and brings the second question; Ignore settles it. Two
        // orders with two pictures each use the background four times, yet there are two questions
        // in all.
        prompts.answer({IDRETRY, IDIGNORE});
        CDocumentMerge::MergeFrom(*target, *source, false, false, false, false);
        ASSERT_EQ(prompts.asked().size(), 2u);
        EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Cannot access background image file sky.png\n"
                                                       "The stored picture of background \"sky.png\" is missing from the job file."));
        EXPECT_EQ(target->GetOrders().size(), 2);
        EXPECT_TRUE(target->GetBackgrounds().isEmpty());
        // The image keeps the key it names.
        EXPECT_EQ(Q(target->GetOrder(u"O-2").Items[0].Components[0].Images[0].BackgroundKey), "BG-SKY");
    }

    // A fresh target, since the first one already has both orders by key.
    std::unique_ptr<CTheDocument> other = NewJob(QStringLiteral("other.wkz"));
    ScriptedPrompts prompts;
    prompts.answer(IDABORT);
    try {
        CDocumentMerge::MergeFrom(*other, *source, false, false, false, false);
        FAIL() << "the merge went on";
    } catch (const _com_error& e) {
        // Abort reaches the caller as a COM error with E_ABORT, and no order has been stored by
        // then.
        EXPECT_EQ(e.Error(), E_ABORT);
    }
    EXPECT_TRUE(other->GetOrders().isEmpty());
}

TEST_F(MergeOrdersTest, ACopyTakesThePriceListAndWithTheOfferTheOfferAndProducts)
{
    CPackages packages;
    packages.AddPackage(u"A", u"Package A", COleCurrency(20, 0));
    source->SetPackages(packages);
    CProduct print;
    print.Key = u"PRINT";
    print.Code = u"8x10";
    COffer offer;
    offer.Present = true;
    offer.Key = u"OF-1";
    offer.Code = u"Fall";
    offer.AddPackage(COfferPackage{u"PKG", u"A", u"Package A", {COfferProduct{print, 0, 1, 0}}});
    source->SetOffer(offer, COfferScope());
    source->SetProducts({print});

    // The fifth argument is false here, so the offer stays behind even though PartAll includes its
    // part; the price list comes regardless. The next copy differs only in that argument.
    CDocumentMerge::CopyFrom(*target, *source, false, false, false, false, MergeData::PartAll);
    EXPECT_TRUE(target->GetPackages().HasPackage(u"A"));
    EXPECT_FALSE(target->GetOffer().Present);

    std::unique_ptr<CTheDocument> other = NewJob(QStringLiteral("other.wkz"));
    CDocumentMerge::CopyFrom(*other, *source, false, false, true, false, MergeData::PartAll);
    const COffer copied = other->GetOffer();
    EXPECT_TRUE(copied.Present);
    EXPECT_EQ(Q(copied.Key), "OF-1");
    ASSERT_EQ(copied.Packages.size(), 1);
    EXPECT_EQ(Q(copied.Packages[0].Code), "A");
    ASSERT_EQ(other->GetProducts().size(), 1);
    EXPECT_EQ(Q(other->GetProducts()[0].Code), "8x10");

    // A merge takes the offer only when asked, and never the price list.
    std::unique_ptr<CTheDocument> merged = NewJob(QStringLiteral("merged.wkz"));
    CDocumentMerge::MergeFrom(*merged, *source, false, false, true, false);
    EXPECT_TRUE(merged->GetOffer().Present);
    EXPECT_FALSE(merged->GetPackages().HasPackage(u"A"));
}

} // namespace
