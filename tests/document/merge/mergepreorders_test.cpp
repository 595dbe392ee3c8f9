// The pre-orders, payment marks and retouch marks that a merge of job files carries with
// each folder, subject and family, by the merge's order mode.

#include "../core/documentwkz_testing.h"

#include "document/core/document.h"
#include "document/merge/documentmerge.h"
#include "document/merge/mergesettings.h"
#include "document/orders/customer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns the document's UTF-16 text into a QString, which compares directly with the literals and
// fromUtf8 values used in the expectations.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// One row gives the order mode and the paid marks of both subjects before the merge, then what the
// target subject must show after it. The rest is fixed in the test: the target starts with the
// code /PB and no payment comment, the source with /PA and "cash".
struct ModeCase {
    const char* name;
    // Goes unchanged into FileMergeSettings::order. The rows use 0 for update, 1 for replace, 2
    // for add, and 3, which must give the same result as 0.
    int mode;
    bool targetPaid;
    bool sourcePaid;
    const char* codes;  // the target subject's pre-order codes afterwards
    bool paid;          // its paid mark afterwards
    const char* comment; // its payment comment afterwards
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

COrderObject Subject(const CObjectID& id)
{
    return COrderObject(COrderObject::Subject, id);
}

// A merge of all parts in which only the order mode varies, so a difference between two rows of a
// table comes from the mode or from the row's own starting marks.
MergeData Data(int mode)
{
    FileMergeSettings settings;
    settings.order = mode;
    return MergeData(MergeData::ModeMerge, false, false, MergeData::PartAll, settings);
}

class MergePreOrdersTest : public wkztest::JobFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MergePreOrdersTest, TheOrderModeDecidesWhatTheMatchedSubjectKeeps)
{
    const ModeCase& c = GetParam();
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("source.wkz"));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("target.wkz"));
    const CObjectID s = source->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    // Both subjects carry the name "Ann" and the key k1, so the merge has to match them. The
    // expectation on MergeItem checks this: it must return t, not the id of a newly added subject.
    source->SetItemKey(s, u"k1");
    // Without this pre-order the code expectations would say nothing about the mode, so an empty
    // id stops the test here.
    ASSERT_FALSE(source->AddPreOrderFromCode(Subject(s), u"/PA", u"", CObjectID()).IsEmpty());
    source->SetObjectHasPaid(Subject(s), c.sourcePaid, u"");
    const CStringW cash = u"cash";
    // Only the source gets a payment comment. If "cash" is read from the target afterwards, the
    // merge carried it over; an empty text means that the target's own state stayed.
    source->SetObjectPaymentComment(Subject(s), &cash, u"");

    const CObjectID t = target->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    target->SetItemKey(t, u"k1");
    ASSERT_FALSE(target->AddPreOrderFromCode(Subject(t), u"/PB", u"", CObjectID()).IsEmpty());
    target->SetObjectHasPaid(Subject(t), c.targetPaid, u"");

    MergeData data = Data(c.mode);
    EXPECT_EQ(CDocumentMerge(*target, *source, data).MergeItem(s), t);
    EXPECT_EQ(Q(target->GetOrderCode(Subject(t), u"")), QString::fromUtf8(c.codes));
    EXPECT_EQ(target->GetObjectHasPaid(Subject(t), u""), c.paid);
    EXPECT_EQ(Q(target->GetObjectPaymentComment(Subject(t), u"")), QString::fromUtf8(c.comment));
}

// In the update row the target has /PB unpaid and the source /PA paid with "cash": the code and
// the unpaid mark stay, yet the comment comes over. Adding puts the source's code behind the
// target's, giving /PB///PA. The two add rows swap which side is paid and both end paid, and in
// both the source's comment is left behind.
const ModeCase kModeCases[] = {
    {"UpdateKeepsAnExistingPreOrderButTakesTheComment", 0, false, true, "/PB", false, "cash"},
    {"StoredModeThreeActsAsUpdate", 3, false, true, "/PB", false, "cash"},
    {"ReplaceTakesItemsPaidMarkAndComment", 1, true, false, "/PA", false, "cash"},
    {"AddAppendsAndKeepsAPaidTargetPaid", 2, true, false, "/PB///PA", true, ""},
    {"AddTakesThePaidMarkOfTheSource", 2, false, true, "/PB///PA", true, ""},
};

// The row's name becomes part of the test's name, so each must be unique and made of letters and
// digits only, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Modes, MergePreOrdersTest, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Shares the job file fixture but runs its tests with TEST_F. No parameter is set there, so these
// tests must not call GetParam().
class MergePreOrdersJobTest : public MergePreOrdersTest {};

TEST_F(MergePreOrdersJobTest, AddedObjectsTakeTheirPreOrdersAndRetouchMarks)
{
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("source.wkz"));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("target.wkz"));
    const CObjectID folder = source->AddFolder(CObjectID(), u"Class", CDetailsValues());
    const CObjectID ann = source->AddItemWithValues(folder, u"Ann", CDetailsValues());
    const CObjectID set = source->AddFamilySet(u"Set");
    const CObjectID family = source->AddFamily(set, CObjectID(), u"Doe", CDetailsValues());
    const COrderObject folderRef(COrderObject::Folder, folder);
    const COrderObject familyRef(COrderObject::Family, family);
    source->AddPreOrderFromCode(folderRef, u"/PF", u"", CObjectID());
    // This pre-order is the only one here given to a customer. MergeCustomers is not among the
    // steps run below, so the merge has no counterpart for "someone" in the target.
    source->AddPreOrderFromCode(Subject(ann), u"/PA", u"someone", CObjectID());
    source->AddPreOrderFromCode(familyRef, u"/PD.2", u"", CObjectID());
    source->SetObjectRetouchPending(Subject(ann), true, false);

    MergeData data = Data(0);
    CDocumentMerge merge(*target, *source, data);
    // The steps are run one by one, containers before their contents: Ann lies in the folder and
    // the family in the set. Each step leaves its pairs of source id and target id in data, where
    // the test looks up the copies.
    merge.MergeFolders();
    merge.MergeItems();
    merge.MergeFamilySets();
    merge.MergeFamilies();
    const COrderObject folderCopy(COrderObject::Folder, data.folders.at(folder));
    const COrderObject annCopy = Subject(data.items.at(ann));
    const COrderObject familyCopy(COrderObject::Family, data.families.at(family));
    EXPECT_EQ(Q(target->GetOrderCode(folderCopy, u"")), "/PF");
    EXPECT_EQ(Q(target->GetOrderCode(familyCopy, u"")), "/PD.2");
    // The customer was not merged: the pre-order comes without one.
    EXPECT_EQ(Q(target->GetOrderCode(annCopy, u"")), "/PA");
    // Asking with an empty customer id finds the pre-order, which shows that it is now stored
    // under no customer and not under the source's "someone".
    EXPECT_FALSE(target->GetPreOrder(annCopy, u"", CObjectID()).isEmpty());
    EXPECT_TRUE(target->IsObjectRetouchPending(annCopy));
    // A mark of the whole job, not of one object: after pre-orders have come in by the merge, the
    // target must report them as pending.
    EXPECT_TRUE(target->ArePreOrdersPending());
}

TEST_F(MergePreOrdersJobTest, WithoutThePreOrdersPartNothingIsCarried)
{
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("source.wkz"));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("target.wkz"));
    const CObjectID ann = source->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    source->AddPreOrderFromCode(Subject(ann), u"/PA", u"", CObjectID());
    // The parts are limited to the images, so the subject itself is still copied and MergeItem
    // returns its new id, but its pre-orders are not.
    MergeData data(MergeData::ModeCopy, false, false, MergeData::PartImages, FileMergeSettings());
    const CObjectID copy = CDocumentMerge(*target, *source, data).MergeItem(ann);
    EXPECT_TRUE(target->GetPreOrders(Subject(copy)).isEmpty());
}


TEST_F(MergePreOrdersJobTest, SetsJoinByNameAndTheDefaultSetGoesWhereTheSetUpSays)
{
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("source.wkz"));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("target.wkz"));
    // Ann gets one pre-order in the default set, named by the empty id, and one in each named set.
    // The codes /P1, /P2 and /P3 differ so that each can be traced to the set it ends up in.
    const CObjectID fall = source->AddOrderSet(u"Fall");
    const CObjectID winter = source->AddOrderSet(u"Winter");
    const CObjectID ann = source->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    source->AddPreOrderFromCode(Subject(ann), u"/P1", u"", CObjectID());
    source->AddPreOrderFromCode(Subject(ann), u"/P2", u"", fall);
    source->AddPreOrderFromCode(Subject(ann), u"/P3", u"", winter);
    // Differs from the source's "Fall" only in case. The merge must join the two, which is why
    // data.orderSets is expected to lead from fall to this id.
    const CObjectID targetFall = target->AddOrderSet(u"FALL");

    FileMergeSettings settings;
    // Sends what lies in the source's default set to a set named "Retakes", which the target does
    // not have yet, so the merge must create it.
    settings.useOrderSet = true;
    settings.orderSetName = QStringLiteral("Retakes");
    MergeData data(MergeData::ModeMerge, false, false, MergeData::PartAll, settings);
    CDocumentMerge merge(*target, *source, data);
    merge.MergeDocument();
    const COrderObject copy = Subject(data.items.at(ann));

    EXPECT_EQ(data.orderSets.at(fall), targetFall);
    const QList<CObjectID> sets = target->GetOrderSets();
    // Three sets and not four: FALL was there already and takes in Fall, while Winter and Retakes
    // are added. The names are sorted before they are compared, so the order in which the document
    // lists its sets does not matter.
    ASSERT_EQ(sets.size(), 3);
    QStringList names;
    for (const CObjectID& set : sets)
        names << Q(target->GetOrderSetName(set));
    names.sort();
    EXPECT_EQ(names, QStringList({"FALL", "Retakes", "Winter"}));
    EXPECT_EQ(Q(target->GetOrderCode(copy, targetFall.text())), "/P2");
    EXPECT_EQ(Q(target->GetOrderCode(copy, data.orderSets.at(winter).text())), "/P3");
    // The empty source id is a key of the map too and leads to Retakes. The target's own default
    // set must therefore hold nothing for Ann, as the last line checks.
    EXPECT_EQ(Q(target->GetOrderCode(copy, data.orderSets.at(CObjectID()).text())), "/P1");
    EXPECT_TRUE(target->GetOrderCode(copy, u"").empty());
}

TEST_F(MergePreOrdersJobTest, ACopyWithoutThePreOrdersStillTakesTheSets)
{
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("source.wkz"));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("target.wkz"));
    source->AddOrderSet(u"Fall");
    MergeData data(MergeData::ModeCopy, false, false, MergeData::PartImages, FileMergeSettings());
    // MergeDocument brings the order sets over even though the parts name only the images, so the
    // set "Fall" arrives without any pre-order in it.
    CDocumentMerge(*target, *source, data).MergeDocument();
    const QList<CObjectID> sets = target->GetOrderSets();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(Q(target->GetOrderSetName(sets[0])), "Fall");
}

struct CustomersCase {
    const char* name;
    int mode;
    bool namedSet;  // the pre-orders lie in the set "Fall", which a merge always replaces
    bool targetOwn; // the target subject has a pre-order of its own there
    // Whether the target's own pre-order, the one without a customer, is still there after the
    // merge. It is false as well where there was none to begin with.
    bool ownStays;
    bool customersCome;
};

void PrintTo(const CustomersCase& c, std::ostream* os)
{
    *os << c.name;
}

class MergePreOrderCustomersTest : public wkztest::JobFileTest,
                                   public ::testing::WithParamInterface<CustomersCase> {};

// Two customers' pre-orders of one subject: the mode judges the target's own pre-order, never
// the one the merge has just copied for the other customer.
TEST_P(MergePreOrderCustomersTest, EveryCustomersPreOrderOfTheSubjectIsJudgedAlike)
{
    const CustomersCase& c = GetParam();
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("source.wkz"));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("target.wkz"));
    const CObjectID ann = source->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    source->SetItemKey(ann, u"k1");
    // The empty id stands for the default set, so the same calls serve both kinds of row.
    const CObjectID sourceSet = c.namedSet ? source->AddOrderSet(u"Fall") : CObjectID();
    std::vector<CObjectID> customers;
    for (const char16_t* key : {u"C1", u"C2"}) {
        CCustomerRecord record;
        record.CustomerKey = key;
        customers.push_back(source->AddCustomer(record, false));
    }
    // Both pre-orders lie on the same subject and in the same set and differ only in customer and
    // code, so the second one copied meets the first already in place.
    ASSERT_FALSE(source->AddPreOrderFromCode(Subject(ann), u"/PA", customers[0].text(), sourceSet).IsEmpty());
    ASSERT_FALSE(source->AddPreOrderFromCode(Subject(ann), u"/PB", customers[1].text(), sourceSet).IsEmpty());

    const CObjectID annTarget = target->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    target->SetItemKey(annTarget, u"k1");
    const CObjectID targetSet = c.namedSet ? target->AddOrderSet(u"Fall") : CObjectID();
    // Given without a customer, so it can be told apart from the two pre-orders that the merge
    // brings for C1 and C2.
    if (c.targetOwn) {
        ASSERT_FALSE(target->AddPreOrderFromCode(Subject(annTarget), u"/PT", u"", targetSet).IsEmpty());
    }

    MergeData data = Data(c.mode);
    CDocumentMerge merge(*target, *source, data);
    // Sets and customers go first, so that data already holds their target ids when MergeItem
    // copies the pre-orders. A pre-order whose customer has not been merged arrives without one,
    // and the look-ups by customer below would miss it.
    merge.MergeOrderSets();
    merge.MergeCustomers();
    ASSERT_EQ(merge.MergeItem(ann), annTarget);

    EXPECT_EQ(target->GetPreOrder(Subject(annTarget), u"", targetSet).isEmpty(), !c.ownStays);
    for (const CObjectID& customer : customers)
        EXPECT_EQ(target->GetPreOrder(Subject(annTarget), data.customers.at(customer).text(), targetSet).isEmpty(),
                  !c.customersCome)
            << Q(customer.text()).toStdString();
}

// In the first row the target starts empty: once C1's pre-order is copied the subject has one, yet
// C2's must still come. The second and the last row differ only in the set: in the default set
// update leaves the target's pre-order alone, in "Fall" the same mode replaces it.
const CustomersCase kCustomersCases[] = {
    {"UpdateIntoASubjectWithoutPreOrdersTakesBoth", 0, false, false, false, true},
    {"UpdateLeavesASubjectWithItsOwnPreOrderAlone", 0, false, true, true, false},
    {"ReplacePutsBothInPlaceOfTheTargets", 1, false, true, false, true},
    {"AddKeepsTheTargetsAndTakesBoth", 2, false, true, true, true},
    {"ANamedSetIsReplacedByBoth", 0, true, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Modes, MergePreOrderCustomersTest, ::testing::ValuesIn(kCustomersCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
