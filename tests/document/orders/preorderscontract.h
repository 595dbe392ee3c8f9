/*
 * Checks that a document store keeps pre-orders and named order sets as expected, with the same
 * cases run against whichever maker the suite is instantiated for. The fixture fills a new job
 * with objects and customers, empties the event log, and hands over to the case. A case builds
 * codes with Packages, calls the store, and compares the store's answers and the logged events
 * with texts from Shown, All, Entry and ChangeEvent. Because both sides of a comparison go through
 * such texts, their formats must change together. Differences between stores are read from
 * PreOrderStoreWays at compile time, so one case holds the expectations for both.
 */
#pragma once

// The contract of the pre-order and pre-order set operations, one typed suite for both
// stores:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PreOrdersContract, ::testing::Types<WkzPreOrdersStoreMaker>);
//
// A maker is default-constructible; while it lives it holds a document with a new, empty job
// open in its store, and it answers:
//   static std::string Missing(); // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                // puts the job away and opens it again
// The cases name no set ids of their own: every set is made by AddOrderSet, every customer
// by AddCustomer. Where the stores answer differently by design, PreOrderStoreWays says how
// (the job file's ways unless a store's test specializes it).

#include "support/answeringprompt.h"
#include "support/documenteventlog.h"

#include "document/core/document.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/orderevents.h"
#include "document/store/orderobject.h"
#include "document/orders/preorderevents.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace preorderstest {

inline QString Text(const CObjectID& id) { return id.toQString(); }

// The pre-order events a document sends, as "Class(fields)" texts in order; other events
// are left out.
class PreOrderEventLog : public DocumentEventLog {
protected:
    // Tries the known event types one after another and returns on the first match. The texts are
    // compared literally by the cases, so a changed format here breaks expectations in them.
    QString Describe(Event& event) override
    {
        if (auto* e = EventCast<ObjectOrderChangeEvent>(event))
            return QStringLiteral("ObjectOrderChangeEvent(%1,%2,%3)").arg(e->kind).arg(Text(e->key), Text(e->set));
        if (auto* e = EventCast<AddOrderSetEvent>(event))
            return QStringLiteral("AddOrderSetEvent(%1)").arg(Text(e->set));
        if (auto* e = EventCast<MoveOrderSetEvent>(event))
            return QStringLiteral("MoveOrderSetEvent(%1,%2)").arg(Text(e->target), Text(e->set));
        if (auto* e = EventCast<RemoveOrderSetEvent>(event))
            return QStringLiteral("RemoveOrderSetEvent(%1)").arg(Text(e->set));
        if (auto* e = EventCast<RenameOrderSetEvent>(event))
            return QStringLiteral("RenameOrderSetEvent(%1)").arg(Text(e->set));
        if (IsEvent<ProcessOrdersBeginEvent>(event))
            return QStringLiteral("ProcessOrdersBeginEvent");
        if (IsEvent<ProcessOrdersEndEvent>(event))
            return QStringLiteral("ProcessOrdersEndEvent");
        if (IsEvent<UnprocessOrdersBeginEvent>(event))
            return QStringLiteral("UnprocessOrdersBeginEvent");
        if (IsEvent<UnprocessOrdersEndEvent>(event))
            return QStringLiteral("UnprocessOrdersEndEvent");
        if (auto* e = EventCast<QueueRemoveEvent>(event))
            return QStringLiteral("QueueRemoveEvent(%1,%2)").arg(Text(e->page), Text(e->queue));
        // The empty text stands for an event that is not a pre-order event. A new event type that
        // cases should see needs its own branch above, or it goes unnoticed.
        return QString();
    }
};

// Builds the expected text of a change event for an object and a set. It must stay character for
// character the same as the ObjectOrderChangeEvent text in PreOrderEventLog::Describe. An empty
// set id gives an empty last field, which is how the default set appears.
inline QString ChangeEvent(const COrderObject& object, const CObjectID& set)
{
    return QStringLiteral("ObjectOrderChangeEvent(%1,%2,%3)").arg(object.kind).arg(Text(object.key), Text(set));
}

// A code of package lines, "A.2" for copies, "A/P12.2" for a line with a portrait item.
inline COrderCode Packages(std::initializer_list<const char16_t*> lines)
{
    COrderCode code;
    for (const char16_t* text : lines) {
        const QString line = QString::fromUtf16(text);
        // The first part is the package and each later part is one item of it. "A/P1.2/P2/C5"
        // gives package A with three items: P with code 1 and 2 copies, P with code 2 and 1 copy,
        // and C with code 5 and 1 copy.
        const QStringList parts = line.split('/');
        COrderCodeLine parsed;
        const QStringList package = parts.at(0).split('.');
        parsed.packageCode = package.at(0).toStdU16String();
        // Without a dot the count is 1. The text after the dot goes through toInt, so "E.-2" gives
        // -2 copies, and text that is no number gives 0.
        parsed.copies = package.size() > 1 ? package.at(1).toInt() : 1;
        // Starts at 1 because part 0 was the package. An item needs at least its kind letter,
        // since the letter is read with at(0); the code after it may be empty, as in "C/G".
        for (int i = 1; i < parts.size(); ++i) {
            const QStringList item = parts.at(i).mid(1).split('.');
            COrderCodeItem entry;
            // The kind is the letter's position in this text: P is 1, C is 2, G is 3, and a letter
            // not in it gives -1. The order of the letters therefore matters: the counting case
            // types P and C and asks for OrderItemPortrait and OrderItemComposite.
            entry.kind = QStringLiteral("?PCG").indexOf(parts.at(i).at(0));
            entry.code = item.at(0).toStdU16String();
            entry.copies = item.size() > 1 ? item.at(1).toInt() : 1;
            parsed.items.append(entry);
        }
        code.Add(parsed);
    }
    return code;
}

// A pre-order as "code;code" of its items in key order, each code as its lines in the form
// both stores keep: "A.2<portrait>pose=1</portrait>//B", the copies only when not 1.
inline QString Shown(const CPreOrder& preOrder)
{
    QStringList items;
    // Iterating the pre-order gives its codes in key order, which is also the order in which the
    // cases added them.
    for (const COrderCode& code : preOrder) {
        QStringList lines;
        // The comparison uses the attribute form, not the code as typed. So "A.2/P12%k1%5" is
        // expected back as "A.2<portrait>item-key=k1,pose=5</portrait>", and the typed 12 does not
        // appear in it.
        for (const COrderCodeLine& line : code.ToAttributeForm().lines) {
            QString text = QString::fromStdU16String(line.packageCode);
            // Only a count of exactly 1 is left out; zero and negative counts are written, so
            // "E.-2" stays visible as such.
            if (line.copies != 1)
                text += QStringLiteral(".%1").arg(line.copies);
            text += QString::fromStdU16String(line.GetAttributesText());
            lines << text;
        }
        items << lines.join(QStringLiteral("//"));
    }
    return items.join(';');
}

// How a store answers where the stores differ by design; the job file's ways.
template <class Maker>
struct PreOrderStoreWays {
    // SetPreOrder announces the removal of the object's earlier pre-orders on its own.
    static constexpr bool setAnnouncesRemoval = false;
    // GetPreOrderObjects lists an object once per customer with pre-orders in the set.
    static constexpr bool objectsPerCustomer = true;
    // Moving a set replaces what the target held per customer, and the moved set goes.
    static constexpr bool moveReplacesTarget = true;
    // The store counts the ordered templates of pre-orders.
    static constexpr bool countsOrderedTemplates = true;
    // The store processes pre-orders into orders, and so says which it could not.
    static constexpr bool processes = false;
};

// The fixture of the typed cases. It owns the maker, and through it the document, and offers a
// folder, two subjects, a family and two customers to work with. Cases reach the members through
// this-> because the base class depends on the template parameter.
template <class Maker>
class PreOrdersContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked before the maker is made, so a store that cannot run is never opened. GTEST_SKIP
        // returns from SetUp at once, leaving m_maker null, and the body of the case is not run; a
        // derived SetUp has to check for the skip itself.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        // Attached before the job is filled, so the events of the filling reach the log too; the
        // Take at the end of SetUp drops them.
        log.Attach(m_maker->Document());
        CTheDocumentImpl& store = Store();
        // The folder comes first because both subjects are made inside it with its key. The family
        // is made with empty ids and does not belong to the folder.
        folder = COrderObject(COrderObject::Folder, store.AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        subject = COrderObject(COrderObject::Subject, store.AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        other = COrderObject(COrderObject::Subject, store.AddItemWithValues(folder.key, u"Bo", CDetailsValues()));
        family =
            COrderObject(COrderObject::Family, store.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues()));
        // An empty key would make later comparisons meaningless, since an empty id also stands for
        // the default set or for no parent. The fatal assertion stops the case here instead.
        ASSERT_FALSE(folder.key.IsEmpty() || subject.key.IsEmpty() || other.key.IsEmpty() || family.key.IsEmpty());
        CCustomerRecord record;
        // The same record is used for both customers with only the last name changed. The check
        // below makes sure that this still gave two different ids, on which the per-customer cases
        // rest.
        record.Lastname = u"Ames";
        c1 = store.AddCustomer(record, true).text();
        record.Lastname = u"Berg";
        c2 = store.AddCustomer(record, true).text();
        ASSERT_FALSE(c1.empty() || c2.empty() || c1 == c2);
        // Empties the log, so a case sees only the events of its own calls.
        log.Take();
    }

    // Asks the maker's document on every call rather than keeping a reference, so after Reopen it
    // answers with the store that is open then.
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    void Reopen()
    {
        // Drops what was logged before the job is put away, so those events cannot be mistaken for
        // later ones.
        log.Take();
        m_maker->Reopen();
    }
    // Every pre-order of the object as "set|customer=items" lines, the set shown by its name,
    // sorted: the order of set ids is the store's own.
    QStringList All(const COrderObject& object)
    {
        QStringList shown;
        const CPreOrders preOrders = Store().GetPreOrders(object);
        // The three texts are filled in by one arg call, so a percent sign inside a name or a code
        // is not taken for a further place marker. The key of the map is the pair of set id and
        // customer id.
        for (auto it = preOrders.cbegin(); it != preOrders.cend(); ++it)
            shown << QStringLiteral("%1|%2=%3")
                         .arg(QString::fromStdU16String(Store().GetOrderSetName(it.key().first)),
                              QString::fromStdU16String(it.key().second), Shown(it.value()));
        // Expected lists with more than one entry go through Sorted for the same reason.
        // "Fall|..." comes before "|...", since F sorts before the bar, and the place of two
        // customers depends on their ids.
        shown.sort();
        return shown;
    }

    // Null until SetUp has found that the store can run. It must stay declared before log: members
    // are destroyed in reverse order, so the log goes while the document still exists.
    std::unique_ptr<Maker> m_maker;
    PreOrderEventLog log; // detached before the maker's document goes
    COrderObject folder, subject, other, family;
    CStringW c1, c2; // customers of the job
    using Ways = PreOrderStoreWays<Maker>;
};

// "set|customer=items" with the customer's id.
inline QString Entry(const char* set, const CStringW& customer, const char* items)
{
    // Gives the same form as a line of All, so the two must be changed together. An empty set name
    // means the default set and an empty customer means none: Entry("", CStringW(), "A") is "|=A".
    return QStringLiteral("%1|%2=%3").arg(QString::fromUtf8(set), QString::fromStdU16String(customer),
                                          QString::fromUtf8(items));
}

inline QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// Declares the suite without naming a store type. A source file that includes this header
// instantiates it with its makers, as the example at the top shows.
TYPED_TEST_SUITE_P(PreOrdersContract);

TYPED_TEST_P(PreOrdersContract, SetsAreMadeNamedRenamedAndRemoved)
{
    CTheDocumentImpl& store = this->Store();
    EXPECT_TRUE(store.GetOrderSets().isEmpty());
    const CObjectID fall = store.AddOrderSet(u"Fall");
    const CObjectID spring = store.AddOrderSet(u"Spring");
    ASSERT_FALSE(fall.IsEmpty() || spring.IsEmpty() || fall == spring);
    // The sets are expected in the order they were made, not by name or sorted by their ids.
    EXPECT_EQ(store.GetOrderSets(), QList<CObjectID>({fall, spring}));
    EXPECT_EQ(store.GetOrderSetName(fall), CStringW(u"Fall"));

    store.RenameOrderSet(spring, u"Spring retakes");
    EXPECT_EQ(store.GetOrderSetName(spring), CStringW(u"Spring retakes"));
    store.RemoveOrderSet(fall);
    EXPECT_EQ(store.GetOrderSets(), QList<CObjectID>({spring}));
    // Making, renaming and removing a set send one event each, in call order. The reads in between
    // send nothing, as the whole log is compared.
    EXPECT_EQ(this->log.Take(), QStringList({"AddOrderSetEvent(" + Text(fall) + ")", "AddOrderSetEvent(" + Text(spring) + ")",
                                             "RenameOrderSetEvent(" + Text(spring) + ")",
                                             "RemoveOrderSetEvent(" + Text(fall) + ")"}));
}

TYPED_TEST_P(PreOrdersContract, ItemsAddUpInKeyOrderAndSetPreOrderReplacesThem)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID set = store.AddOrderSet(u"Fall");
    this->log.Take();
    // Two calls for the same object, customer and set make two items with keys of their own; the
    // second does not overwrite the first. The second code has two package lines and is still one
    // item, shown as "B//C".
    const CObjectID first = store.AddPreOrderItem(this->subject, Packages({u"A.2/P12%k1%5"}), CStringW(), set);
    const CObjectID second = store.AddPreOrderItem(this->subject, Packages({u"B", u"C/G"}), CStringW(), set);
    ASSERT_FALSE(first.IsEmpty() || second.IsEmpty() || first == second);
    // The later item must have the greater key, because items are listed in key order and would
    // otherwise come back in another order than they were entered.
    EXPECT_TRUE(first < second);
    EXPECT_EQ(Shown(store.GetPreOrder(this->subject, CStringW(), set)), "A.2<portrait>item-key=k1,pose=5</portrait>;B//C");
    EXPECT_EQ(store.GetPreOrder(this->subject, CStringW(), set).keys(), QList<CObjectID>({first, second}));
    EXPECT_TRUE(store.HasPreOrder(this->subject, set.text()));
    // An empty set text asks about the default set, not about all sets, so the items in Fall do
    // not count here.
    EXPECT_FALSE(store.HasPreOrder(this->subject, CStringW()));
    EXPECT_FALSE(store.HasPreOrder(this->other, set.text()));
    EXPECT_TRUE(store.GetPreOrder(this->subject, CStringW(), CObjectID()).isEmpty());

    const CObjectID replaced = store.SetPreOrder(this->subject, Packages({u"D"}), CStringW(), set);
    EXPECT_EQ(store.GetPreOrder(this->subject, CStringW(), set).keys(), QList<CObjectID>({replaced}));
    EXPECT_EQ(Shown(store.GetPreOrder(this->subject, CStringW(), set)), "D");
    const QString change = ChangeEvent(this->subject, set);
    // Two additions and one replacement make three equal change events. A store that announces the
    // removal of the earlier items separately sends a fourth.
    const QStringList expected = TestFixture::Ways::setAnnouncesRemoval ? QStringList({change, change, change, change})
                                                                        : QStringList({change, change, change});
    EXPECT_EQ(this->log.Take(), expected);
}

TYPED_TEST_P(PreOrdersContract, PreOrdersOfAnObjectAreKeptPerSetAndCustomer)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID set = store.AddOrderSet(u"Fall");
    store.AddPreOrderItem(this->subject, Packages({u"A"}), CStringW(), CObjectID());
    store.AddPreOrderItem(this->subject, Packages({u"B"}), this->c2, CObjectID());
    store.AddPreOrderItem(this->subject, Packages({u"C"}), this->c1, set);
    store.AddPreOrderItem(this->family, Packages({u"F"}), this->c1, set);
    store.AddPreOrderItem(this->folder, Packages({u"G"}), CStringW(), set);

    EXPECT_EQ(this->All(this->subject),
              Sorted({Entry("Fall", this->c1, "C"), Entry("", CStringW(), "A"), Entry("", this->c2, "B")}));
    EXPECT_EQ(this->All(this->family), QStringList({Entry("Fall", this->c1, "F")}));
    EXPECT_TRUE(this->All(this->other).isEmpty());
    EXPECT_TRUE(store.HasPreOrder(this->subject, CStringW())); // whatever the customer
    EXPECT_TRUE(store.HasPreOrder(this->family, set.text()));
    EXPECT_FALSE(store.HasPreOrder(this->family, CStringW()));

    // The order of the objects is left open: three entries and three different objects found among
    // them prove that the list holds exactly these.
    const QList<COrderObject> objects = store.GetPreOrderObjects(set);
    EXPECT_EQ(objects.size(), 3);
    EXPECT_TRUE(objects.contains(this->subject) && objects.contains(this->family) && objects.contains(this->folder));
    // In the default set the subject has one pre-order without a customer and one for c2. A store
    // that lists per customer names it twice, the other once.
    if (TestFixture::Ways::objectsPerCustomer)
        EXPECT_EQ(store.GetPreOrderObjects(CObjectID()), QList<COrderObject>({this->subject, this->subject}));
    else
        EXPECT_EQ(store.GetPreOrderObjects(CObjectID()), QList<COrderObject>({this->subject}));
}

TYPED_TEST_P(PreOrdersContract, RemovingPreOrdersTakesOneSetOfOneObject)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID set = store.AddOrderSet(u"Fall");
    store.AddPreOrderItem(this->subject, Packages({u"A"}), CStringW(), set);
    store.AddPreOrderItem(this->subject, Packages({u"B"}), this->c1, set);
    store.AddPreOrderItem(this->subject, Packages({u"C"}), CStringW(), CObjectID());
    store.AddPreOrderItem(this->other, Packages({u"D"}), CStringW(), set);
    this->log.Take();

    // Takes the items of both customers, A and B, out of Fall. C in the default set and D of the
    // other subject must stay.
    store.RemovePreOrders(this->subject, set);
    EXPECT_FALSE(store.HasPreOrder(this->subject, set.text()));
    EXPECT_EQ(this->All(this->subject), QStringList({"|=C"}));
    EXPECT_EQ(this->All(this->other), QStringList({"Fall|=D"}));
    // No orders in the job: nothing to process.
    EXPECT_EQ(this->log.Take(), QStringList({ChangeEvent(this->subject, set)}));
}

TYPED_TEST_P(PreOrdersContract, MovingASetReplacesWhatTheTargetHeldPerCustomer)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID fall = store.AddOrderSet(u"Fall"), spring = store.AddOrderSet(u"Spring");
    store.AddPreOrderItem(this->subject, Packages({u"A"}), CStringW(), fall);
    store.AddPreOrderItem(this->subject, Packages({u"B"}), CStringW(), spring);
    store.AddPreOrderItem(this->subject, Packages({u"C"}), this->c1, spring);
    store.AddPreOrderItem(this->other, Packages({u"D"}), CStringW(), fall);
    this->log.Take();

    // The first argument is the target and the second the set that is moved, the same order as in
    // MoveOrderSetEvent.
    store.MoveOrderSet(fall, spring);
    if (TestFixture::Ways::moveReplacesTarget) {
        EXPECT_EQ(store.GetOrderSets(), QList<CObjectID>({fall}));
        // B replaces A because both are without a customer. C has no counterpart in the target and
        // just moves. D of the other subject survives, since the moved set held nothing for that
        // subject.
        EXPECT_EQ(this->All(this->subject), Sorted({Entry("Fall", CStringW(), "B"), Entry("Fall", this->c1, "C")}));
    } else {
        // The moved pre-orders join what the target held; the moved set stays, empty.
        EXPECT_EQ(store.GetOrderSets(), QList<CObjectID>({fall, spring}));
        EXPECT_EQ(this->All(this->subject), Sorted({Entry("Fall", CStringW(), "A;B"), Entry("Fall", this->c1, "C")}));
    }
    EXPECT_EQ(this->All(this->other), QStringList({"Fall|=D"}));
    EXPECT_FALSE(store.HasPreOrder(this->subject, spring.text()));
    EXPECT_TRUE(store.GetPreOrderObjects(spring).isEmpty());
    // The move is announced by one event only; the objects whose pre-orders moved get no change
    // events of their own.
    EXPECT_EQ(this->log.Take(), QStringList({"MoveOrderSetEvent(" + Text(fall) + "," + Text(spring) + ")"}));

    // Into the default set.
    store.MoveOrderSet(CObjectID(), fall);
    if (TestFixture::Ways::moveReplacesTarget) {
        EXPECT_TRUE(store.GetOrderSets().isEmpty());
        EXPECT_EQ(this->All(this->subject), Sorted({Entry("", CStringW(), "B"), Entry("", this->c1, "C")}));
    } else {
        EXPECT_EQ(this->All(this->subject), Sorted({Entry("", CStringW(), "A;B"), Entry("", this->c1, "C")}));
    }
    EXPECT_EQ(this->All(this->other), QStringList({"|=D"}));
}

TYPED_TEST_P(PreOrdersContract, AnItemOfTheDefaultSetIsReplacedByItsKey)
{
    CTheDocumentImpl& store = this->Store();
    store.AddPreOrderItem(this->family, Packages({u"A"}), CStringW(), CObjectID());
    const CObjectID key = store.AddPreOrderItem(this->family, Packages({u"B"}), CStringW(), CObjectID());
    this->log.Take();
    // The key alone names the item; object, customer and set are not passed. The store has to find
    // them itself, because the change event must name the family and the default set.
    store.SetPreOrderItem(key, Packages({u"E.3/C7"}));
    EXPECT_EQ(Shown(store.GetPreOrder(this->family, CStringW(), CObjectID())), "A;E.3<composite>subtype=7</composite>");
    EXPECT_EQ(this->log.Take(), QStringList({ChangeEvent(this->family, CObjectID())}));
    // An unknown key must neither add an item nor change one, and must send no event.
    store.SetPreOrderItem(u"no such item", Packages({u"Z"}));
    EXPECT_EQ(Shown(store.GetPreOrder(this->family, CStringW(), CObjectID())), "A;E.3<composite>subtype=7</composite>");
    EXPECT_TRUE(this->log.Take().isEmpty());
}

TYPED_TEST_P(PreOrdersContract, OrderedItemsAreCountedOverEverySet)
{
    if (!TestFixture::Ways::countsOrderedTemplates)
        GTEST_SKIP() << "the store does not count ordered templates yet";
    CTheDocumentImpl& store = this->Store();
    const CObjectID set = store.AddOrderSet(u"Fall");
    store.AddPreOrderItem(this->subject, Packages({u"A/P1.2/P2/C5"}), CStringW(), CObjectID());
    store.AddPreOrderItem(this->subject, Packages({u"B/P1"}), this->c1, set);
    // Template 1 is counted 2 from "A/P1.2" in the default set and 1 from "B/P1" in Fall for
    // another customer, giving 3. Template 2 comes once from "P2", and the composite is counted
    // apart.
    EXPECT_EQ(store.GetObjectOrderedTemplates(this->subject, OrderItemPortrait),
              (COrderedTemplates{{u"1", 3}, {u"2", 1}}));
    EXPECT_EQ(store.GetObjectOrderedTemplates(this->subject, OrderItemComposite), (COrderedTemplates{{u"5", 1}}));
    EXPECT_TRUE(store.GetObjectOrderedTemplates(this->other, OrderItemPortrait).empty());
}

TYPED_TEST_P(PreOrdersContract, AJobWithPreOrdersInTwoSetsAndSeveralCustomersReopensIdentical)
{
    CTheDocumentImpl& store = this->Store();
    // The accented name checks that text beyond ASCII survives the store. The items below add a
    // negative count, an item without a code and each kind of object.
    const CObjectID fall = store.AddOrderSet(u"Fall"), spring = store.AddOrderSet(u"Spring \u00e9t\u00e9");
    const COrderObject objects[] = {this->subject, this->other, this->family, this->folder};
    store.AddPreOrderItem(this->subject, Packages({u"A.2/P12.3", u"B"}), CStringW(), CObjectID());
    store.AddPreOrderItem(this->subject, Packages({u"C/G"}), CStringW(), CObjectID());
    store.AddPreOrderItem(this->subject, Packages({u"D"}), this->c1, fall);
    store.AddPreOrderItem(this->other, Packages({u"E.-2"}), this->c2, fall);
    store.AddPreOrderItem(this->family, Packages({u"F/C1%2"}), this->c1, spring);
    store.AddPreOrderItem(this->folder, Packages({u"G"}), CStringW(), spring);
    store.AddPreOrderItem(this->folder, Packages({u"H"}), this->c2, CObjectID());

    std::map<int, CPreOrders> before;
    for (int i = 0; i < 4; ++i)
        before[i] = store.GetPreOrders(objects[i]);
    const QList<CObjectID> sets = store.GetOrderSets();

    this->Reopen();
    // A fatal assertion inside Reopen only leaves that function, so the case has to check for it
    // before it uses the store again.
    if (::testing::Test::HasFatalFailure())
        return;
    // Fetched anew, because the reference taken before Reopen belongs to the job that was put
    // away.
    CTheDocumentImpl& reopened = this->Store();
    EXPECT_EQ(reopened.GetOrderSets(), sets);
    EXPECT_EQ(reopened.GetOrderSetName(fall), CStringW(u"Fall"));
    EXPECT_EQ(reopened.GetOrderSetName(spring), CStringW(u"Spring \u00e9t\u00e9"));
    for (int i = 0; i < 4; ++i) {
        const CPreOrders after = reopened.GetPreOrders(objects[i]);
        EXPECT_EQ(after.keys(), before[i].keys()) << "object " << i;
        for (auto it = before[i].cbegin(); it != before[i].cend(); ++it) {
            // value() gives an empty pre-order when a key is missing, so a lost entry is reported
            // as a difference and the loop goes on. The shown text makes a failure readable; the
            // comparison after it covers the complete value.
            EXPECT_EQ(after.value(it.key()).keys(), it.value().keys()) << "object " << i;
            EXPECT_EQ(Shown(after.value(it.key())), Shown(it.value())) << "object " << i;
            EXPECT_TRUE(after.value(it.key()) == it.value()) << "object " << i;
        }
    }
    // Checks against fixed texts as well, so that a loss already present before reopening does not
    // pass. The line typed as "A.2/P12.3" is expected as "A.3", with the count of its item.
    EXPECT_EQ(this->All(this->subject), Sorted({Entry("Fall", this->c1, "D"), Entry("", CStringW(), "A.3//B;C")}));
}

// Processing a job that has no offer makes no order item without its package: the codes
// stay on the pre-order as typed, also once the job is read again.
TYPED_TEST_P(PreOrdersContract, ProcessingAJobWithoutAnOfferKeepsEveryCode)
{
    CTheDocumentImpl& store = this->Store();
    // The case rests on the new job having no offer; with one, the codes might be found and turned
    // into orders.
    ASSERT_FALSE(store.GetOffer().Present);
    store.AddPreOrderItem(this->subject, Packages({u"ZZ.2", u"B"}), CStringW(), CObjectID());
    // Made before the run so that the messages the store shows are collected in texts.
    testsupport::AnsweringPrompt prompt;

    store.ProcessPreOrders(u"*");

    EXPECT_TRUE(store.GetOrders().isEmpty());
    EXPECT_EQ(this->All(this->subject), QStringList({Entry("", CStringW(), "ZZ.2//B")}));
    // A store that processes reports both codes in one message; a store that does not process
    // stays silent.
    EXPECT_EQ(prompt.texts.size(), TestFixture::Ways::processes ? 1 : 0) << prompt.texts.join('|').toStdString();
    this->Reopen();
    EXPECT_EQ(this->All(this->subject), QStringList({Entry("", CStringW(), "ZZ.2//B")}));
    // Where the store processes, the pre-order still counts as unprocessed after the failed run
    // and the reopening. The other store is expected to answer false although the codes are there.
    EXPECT_EQ(this->Store().HasUnprocessedPreOrders(CStringW()), TestFixture::Ways::processes);
}

// A new case has to be added to this list as well as defined above, since GoogleTest instantiates
// a typed suite from the names registered here.
REGISTER_TYPED_TEST_SUITE_P(PreOrdersContract, SetsAreMadeNamedRenamedAndRemoved,
                            ItemsAddUpInKeyOrderAndSetPreOrderReplacesThem, PreOrdersOfAnObjectAreKeptPerSetAndCustomer,
                            RemovingPreOrdersTakesOneSetOfOneObject, MovingASetReplacesWhatTheTargetHeldPerCustomer,
                            AnItemOfTheDefaultSetIsReplacedByItsKey, OrderedItemsAreCountedOverEverySet,
                            AJobWithPreOrdersInTwoSetsAndSeveralCustomersReopensIdentical,
                            ProcessingAJobWithoutAnOfferKeepsEveryCode);

} // namespace preorderstest
