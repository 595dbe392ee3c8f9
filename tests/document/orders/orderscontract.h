/*
 * Checks how a store keeps orders through typed gtest suites that run once a maker type is given
 * to them. The fixture OrdersContract sets up one folder, one subject in it and one family under
 * fixed keys; the test bodies add orders that name these keys and read back lists, texts and
 * events. Records go in through Item and Order and come out as string lists through Fields,
 * ItemsOf and Keys, so a failed comparison prints as readable text. OrdersCandidates extends the
 * fixture with detail fields and a class folder to test the search for a subject. After Reopen a
 * test has to fetch the store or document again before going on.
 */
#pragma once

// The contract of the order, identification and retouch operations, one typed suite for
// both stores:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, OrdersContract, ::testing::Types<WkzJobMaker>);
//
// A maker is default-constructible; while it lives it holds a document with a new, empty job
// open in its store, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                 // puts the job away and opens it again
//   CDetailsFields SetItemFields(const CDetailsFields&); // the job's subject fields, as given ids
// Orders are built with the record model; the objects they name are real objects of the job.
// Where the stores differ by their Parts, the traits of ordersstoremakers.h say which cases
// keep to the shared part. Cases that need a part of a store that is not built yet skip,
// naming the part.

#include "support/documenteventlog.h"
#include "ordersstoremakers.h"
#include "support/optionsscope.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/orderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "document/store/peopleevents.h"
#include "foundation/options.h"
#include "platform/variant.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace orderstest {

// The char text is read as UTF-8, and Q turns the store's UTF-16 text back into a QString, the
// form in which the tests compare.
inline CStringW W(const char* text) { return QString::fromUtf8(text).toStdU16String(); }
inline QString Q(const CStringW& text) { return QString::fromStdU16String(text); }

// The order events a document sends, as texts in order; other events are left out.
class OrderEventLog : public DocumentEventLog {
protected:
    // The tests are tried from top to bottom and the first match names the event. The null text at
    // the end stands for an event these tests do not look at.
    QString Describe(Event& event) override
    {
        if (IsEvent<ProcessOrdersBeginEvent>(event))
            return QStringLiteral("ProcessOrdersBegin");
        if (IsEvent<ProcessOrdersEndEvent>(event))
            return QStringLiteral("ProcessOrdersEnd");
        // The two keys fill %1 and %2 in one call, and the later calls fill %3, %4 and %5 in turn.
        // Identifying item I1 of order O1 as a family with status 2 gives
        // "OrderItemIdentified(O1,I1,2,4,id)", where 4 is the kind.
        if (auto* e = EventCast<OrderItemIdentifiedEvent>(event))
            return QStringLiteral("OrderItemIdentified(%1,%2,%3,%4,%5)")
                           .arg(Q(e->orderKey), Q(e->itemKey))
                           .arg(e->status)
                           .arg(e->kind)
                           .arg(e->key.toQString());
        if (auto* e = EventCast<ObjectRetouchChangeEvent>(event))
            return QStringLiteral("ObjectRetouchChange(%1,%2)").arg(e->kind).arg(e->key.toQString());
        if (auto* e = EventCast<ChangeItemEvent>(event))
            return QStringLiteral("ChangeItem(%1)").arg(e->id.toQString());
        if (IsEvent<ItemEvent>(event))
            return QStringLiteral("Item");
        return QString();
    }
};

// Package code and name are the fixed texts "code" and "name", and the cost is 5.0000 whatever the
// copies. A test that needs them to agree with the offer sets them afterwards, and Order fills in
// the order key.
inline COrderItem Item(const char* key, int targetKind, const CStringW& targetKey, const char* packageKey,
                       int copies, const char* options = "")
{
    COrderItem item(W(key), CStringW(), targetKind, targetKey, W(packageKey), W("code"), W("name"), CStringW(),
                    W(options), copies, COleCurrency(5, 0), CObjectID());
    return item;
}

// The creation time is fixed, so two runs build equal records. The parameter set becomes
// PreOrderSetID and stays empty unless a test is about pre-order sets.
inline COrder Order(const char* key, int source, const QList<COrderItem>& items, const CObjectID& set = CObjectID())
{
    COrder order(source, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15), Qt::UTC), QDate(2024, 5, 6), W(key),
                 CStringW(), COrderObject());
    order.PreOrderSetID = set;
    order.Items = items;
    // Works on the order's own list, so the caller's items keep their key. Items put into the
    // order after this call do not get the key and need it set by hand.
    for (COrderItem& item : order.Items)
        item.OrderKey = order.OrderKey;
    return order;
}

// Every field a stored order keeps, one "name=value" a line, items and their parts nested,
// so that two orders compare field by field and a difference names its field.
inline QStringList Fields(const COrder& o)
{
    QStringList f;
    // The amount is held as a whole number of ten-thousandths: COleCurrency(12, 5000) holds 125000
    // and prints as "12.5000". Four decimals therefore show the full precision.
    const auto money = [](const COleCurrency& c) { return QString::number(double(c.m_cur.int64) / 10000.0, 'f', 4); };
    // The time is turned to UTC before it is printed, so a store that hands back the same moment
    // in another time zone still compares equal.
    f << "Source=" + QString::number(o.Source) << "OrderCreated=" + o.OrderCreated.toUTC().toString(Qt::ISODate)
      << "OrderKey=" + Q(o.OrderKey) << QStringLiteral("Object=%1/%2").arg(o.Object.kind).arg(o.Object.key.toQString())
      << "CustomerKey=" + Q(o.CustomerKey) << "Language=" + Q(o.Language);
    f << "ProductsCost=" + money(o.ProductsCost) << "OptionsCost=" + money(o.OptionsCost)
      << "Discount=" + money(o.Discount) << "Deductions=" + money(o.Deductions)
      << "PostageCost=" + money(o.PostageCost) << "Surcharge=" + money(o.Surcharge) << "Tax=" + money(o.Tax)
      << "TaxIncluded=" + money(o.TaxIncluded) << "CcSurcharge=" + money(o.CcSurcharge);
    // The first element spells out std::pair because the element type of the braced list is
    // deduced from it; the bare braces after it then convert to that type.
    for (const auto& [name, value] :
         {std::pair{"Currency", o.Currency}, {"Firstname", o.Firstname}, {"Lastname", o.Lastname},
          {"Address", o.Address}, {"City", o.City}, {"State", o.State}, {"Postal", o.Postal},
          {"Country", o.Country}, {"CountryCode", o.CountryCode}, {"DeliveryOptionCode", o.DeliveryOptionCode},
          {"Notes", o.Notes}, {"PmtMethod", o.PmtMethod}, {"PmtReference", o.PmtReference},
          {"PmtCcType", o.PmtCcType}, {"PmtCcNumber", o.PmtCcNumber}, {"PmtCurrency", o.PmtCurrency},
          {"PmtFailureReason", o.PmtFailureReason}})
        f << QString::fromLatin1(name) + '=' + Q(value);
    f << "Paid=" + QString::number(o.Paid) << "PmtAmount=" + money(o.PmtAmount)
      << "Existence=" + QString::number(o.Existence) << "PreOrderSetID=" + o.PreOrderSetID.toQString();
    // Charges and taxes are written in list order with one line for each, so a changed order of
    // the entries counts as a difference just as a changed amount does.
    for (const COrderCharge& c : o.Costs)
        f << "Cost=" + Q(c.Code) + ':' + money(c.Amount);
    for (const COrderCharge& c : o.Surcharges)
        f << "Surcharge=" + Q(c.Code) + ':' + money(c.Amount);
    for (const COrderTax& t : o.Taxes)
        f << QStringLiteral("Tax=%1:%2:%3:%4").arg(Q(t.Type)).arg(t.TaxRate).arg(money(t.ExTaxAmount), money(t.TaxAmount));
    // An item's lines begin with one blank and the images of a component with two, which keeps
    // them apart from the order's own lines, such as "OrderKey=", in a printed difference.
    for (const COrderItem& i : o.Items) {
        f << "Item=" + Q(i.OrderItemKey) << " OrderKey=" + Q(i.OrderKey)
          << QStringLiteral(" Target=%1/%2").arg(i.TargetKind).arg(Q(i.TargetKey))
          << " Package=" + Q(i.PackageKey) + '|' + Q(i.PackageCode) + '|' + Q(i.PackageName) + '|'
                 + Q(i.PackageQualifier) + '|' + Q(i.PackageOptions)
          << " Copies=" + QString::number(i.Copies) << " Cost=" + money(i.Cost)
          << " PreOrderID=" + i.PreOrderID.toQString() << " IdentifyStatus=" + QString::number(i.IdentifyStatus)
          << " Contact=" + Q(i.ContactName) + '|' + Q(i.ContactPhone) + '|' + Q(i.ContactEmail) + '|'
                 + Q(i.ContactNotes)
          << QStringLiteral(" Identification=%1:%2").arg(i.GetIdentification().GetType()).arg(Q(i.GetIdentification().GetSignature()));
        // The components follow in list order and their images directly after each, so a swapped
        // component or an image that went to the wrong one shows up.
        for (const COrderComponent& c : i.Components) {
            f << " Component=" + Q(c.ProductKey) + '|' + Q(c.ProductOptions) + '|' + Q(c.TemplateCode) + '|'
                     + QString::number(c.Copies) + '|' + QString::number(c.DigitalDPI);
            for (const COrderComponentImage& image : c.Images)
                f << QStringLiteral("  Image=%1|%2|%3").arg(image.Sequence).arg(Q(image.ImageKey), Q(image.BackgroundKey));
        }
        for (const auto& [name, value] : i.Texts)
            f << " Text=" + Q(name) + '=' + Q(value);
    }
    return f;
}

// Each test gets a fresh fixture and with it a fresh job, so the fixed keys KD, KS and KF and
// order keys such as O1 can be used again in each test. As the base depends on Maker, the test
// bodies reach the members through this->.
template <class Maker>
class OrdersContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked before a maker is built, because building one already opens a job in the store.
        // The skip leaves SetUp at once, with m_maker still null.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        log.Attach(m_maker->Document());
        CTheDocumentImpl& store = Store();
        // The folder comes first because the subject is put into it. The family is made without
        // any link to the subject, so a test can tell items of the one from items of the other.
        folder = COrderObject(COrderObject::Folder, store.AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        subject = COrderObject(COrderObject::Subject, store.AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        family = COrderObject(COrderObject::Family, store.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues()));
        // An add that failed would leave an empty id here. Stopping in SetUp keeps gtest from
        // running the test body with objects that do not exist.
        ASSERT_FALSE(folder.key.IsEmpty() || subject.key.IsEmpty() || family.key.IsEmpty());
        // Order items name their target by these keys and not by object id: an item with
        // TargetSubject and "KS" belongs to subject. Without the keys no order in the tests would
        // find its object.
        store.SetFolderKey(folder.key, u"KD");
        store.SetItemKey(subject.key, u"KS");
        store.SetFamilyKey(family.key, u"KF");
        // Empties the log of what the setup sent, so the first Take in a test holds just the
        // events of the test's own calls.
        log.Take();
    }

    // Goes through the maker on each call instead of keeping a reference, since Reopen puts the
    // job away and the document behind it may be another one afterwards.
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    void Reopen()
    {
        // Events sent while the job closes and opens are dropped, so a later Take is not mixed
        // with them.
        m_maker->Reopen();
        log.Take();
    }
    // The items of an object as "order:item" texts in the order given.
    QStringList ItemsOf(const COrderObject& object, const QList<int>& groups = {}, const QList<int>& variants = {})
    {
        QStringList texts;
        // Empty groups and variants put no limit on the source of the orders. When both are given,
        // an order has to pass both.
        for (const COrderItemWithKey& entry : Store().GetObjectOrderItems(object, groups, variants))
            texts << Q(entry.orderKey) + ':' + Q(entry.item.OrderItemKey);
        return texts;
    }
    QStringList Keys(const QList<CStringW>& keys)
    {
        QStringList texts;
        for (const CStringW& key : keys)
            texts << Q(key);
        return texts;
    }
    // An offer whose packages P-A, P-B have the codes A, B; P-A holds the products PK and PK2.
    void GiveOffer()
    {
        // The order texts take the package code from this offer by the package key, so P-A shows
        // as [A]. A key that the offer lacks, such as P-X, shows as [].
        COffer offer;
        offer.Present = true;
        offer.Key = u"OF";
        offer.Code = u"OF";
        offer.Currency = u"EUR";
        COfferProduct first;
        first.Product.Key = u"PK";
        first.Copies = 1;
        COfferProduct second;
        second.Product.Key = u"PK2";
        second.Copies = 2;
        offer.Packages = {COfferPackage{u"P-A", u"A", u"Alpha", {first, second}}, COfferPackage{u"P-B", u"B", u"Beta", {}}};
        // A failed ASSERT leaves this helper only. The test is marked as failed, but its body
        // carries on after the call.
        ASSERT_TRUE(Store().SetOffer(offer, COfferScope{}));
    }

    // Has to stay declared above log: members are destroyed in reverse order, so the log goes
    // first, while the document it listens to still exists.
    std::unique_ptr<Maker> m_maker;
    OrderEventLog log; // detached before the maker's document goes
    COrderObject folder, subject, family;
};

TYPED_TEST_SUITE_P(OrdersContract);

TYPED_TEST_P(OrdersContract, OrdersAreListedByKeyReadBackAndRemovedWithTheirEvents)
{
    this->GiveOffer();
    CTheDocumentImpl& store = this->Store();
    // O2 is added before O1 on purpose. The later check for O1, O2 then tells a list sorted by key
    // from one in the order of adding.
    store.AddOrder(Order("O2", 1, {Item("I2", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    EXPECT_EQ(this->log.Take(), QStringList({"ProcessOrdersBegin", "ProcessOrdersEnd"}));
    store.AddOrder(Order("O1", 0, {Item("I1", COrderItem::TargetFamily, u"KF", "P-B", 2)}));
    this->log.Take();

    EXPECT_EQ(this->Keys(store.GetOrders()), QStringList({"O1", "O2"}));
    // value(0) gives a default item when the list is empty, so a lost item fails the comparison
    // instead of ending the run.
    EXPECT_EQ(Q(store.GetOrder(u"O2").Items.value(0).OrderItemKey), "I2");
    // An item is found by its own key without naming the order, which is why the tests give each
    // item of a job a different key.
    EXPECT_EQ(Q(store.GetOrderItem(u"I1").PackageKey), "P-B");
    EXPECT_EQ(Q(store.GetOrderItem(u"I1").OrderKey), "O1");

    store.RemoveOrder(u"O1");
    EXPECT_EQ(this->log.Take(), QStringList({"ProcessOrdersBegin", "ProcessOrdersEnd"}));
    EXPECT_EQ(this->Keys(store.GetOrders()), QStringList({"O2"}));
}

TYPED_TEST_P(OrdersContract, AJobWithOrdersReopensIdentical)
{
    // Decides which fields are filled below. For a store that does not keep whole records the
    // extra fields stay at their defaults, so they cannot differ after the reopening.
    constexpr bool whole = KeepsOrderRecordsWhole<TypeParam>::value;
    this->GiveOffer();
    CTheDocumentImpl& store = this->Store();
    COrder full = Order("O1", 1, {});
    full.ProductsCost = COleCurrency(12, 5000);
    full.OptionsCost = COleCurrency(2, 0);
    full.Discount = COleCurrency(1, 5000);
    full.Deductions = COleCurrency(0, 5000);
    full.PostageCost = COleCurrency(4, 0);
    full.Tax = COleCurrency(3, 0);
    full.CcSurcharge = COleCurrency(0, 7500);
    full.Currency = u"EUR";
    full.Firstname = u"Ann";
    full.Lastname = u"Lee";
    full.Address = u"1 Main St";
    full.City = u"Town";
    full.State = u"ST";
    full.Postal = u"12345";
    full.Country = u"Land";
    full.CountryCode = u"LD";
    full.DeliveryOptionCode = u"POST";
    full.Notes = u"Ring twice";
    full.Paid = 1;
    full.PmtMethod = u"card";
    full.PmtReference = u"R-9";
    full.PmtCcType = u"VISA";
    // Written with blanks to show what masking makes of it: the sixteen digits come back as twelve
    // stars and 1234, with the blanks gone.
    full.PmtCcNumber = u"4111 1111 1111 1234";
    full.PmtAmount = COleCurrency(20, 2500);
    full.PmtCurrency = u"EUR";
    full.PmtFailureReason = u"none";
    COrderItem item = Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 2, "<size>8x10</size>");
    // Code and name replace the fixed texts from Item, so the record agrees with package P-A of
    // the offer.
    item.PackageCode = u"A";
    item.PackageName = u"Alpha";
    // Set by hand, because Order ran above with an empty list and could not pass its key on to
    // this item.
    item.OrderKey = u"O1";
    // The two components repeat the contents of P-A in the offer: PK once and PK2 twice.
    COrderComponent first;
    first.ProductKey = u"PK";
    first.ProductOptions = u"<finish>matte</finish>";
    first.TemplateCode = u"TC";
    first.Copies = 1;
    first.DigitalDPI = 300;
    COrderComponent second;
    second.ProductKey = u"PK2";
    second.Copies = 2;
    item.Components = {first, second};
    // The accented letter is outside ASCII, so a store that narrowed its texts on the way would be
    // noticed here.
    item.Texts[u"Greeting"] = u"Hi \u00e9";
    // An item the portal described: the status is recorded with the description.
    item.IdentifyStatus = 0;
    item.ContactName = u"Mo";
    item.ContactPhone = u"555";
    item.ContactEmail = u"mo@x";
    item.ContactNotes = u"after 5";
    // The description names a family although the item's target is a subject: what the customer
    // wrote and what the item points to are recorded apart. Fields compares it by type and
    // signature.
    item.Identification = std::make_shared<COrderItemIdentifiyFamily>(u"Smith", u"Ann, Bo", u"F1", u"3B", u"x");
    COrderItem folderItem = Item("I2", COrderItem::TargetFolder, u"KD", "P-B", 1);
    folderItem.PackageCode = u"B";
    folderItem.PackageName = u"Beta";
    folderItem.OrderKey = u"O1";
    folderItem.IdentifyStatus = 0;
    folderItem.Identification = std::make_shared<COrderItemIdentifiySubject>(u"Lee", u"Ann", u"1042", u"3B", u"");
    if (whole) {
        full.Language = u"en";
        full.Surcharge = COleCurrency(0, 2500);
        full.TaxIncluded = COleCurrency(1, 0);
        full.CustomerKey = u"C1";
        full.Existence = 2;
        full.PreOrderSetID = CObjectID(u"7");
        full.Costs = {COrderCharge{u"CO", COleCurrency(9, 5000)}};
        full.Surcharges = {COrderCharge{u"SU", COleCurrency(0, 5000)}};
        full.Taxes = {COrderTax{u"VAT", 19.0, COleCurrency(12, 5000), COleCurrency(3, 0)}};
        item.PreOrderID = CObjectID(u"12");
        item.IdentifyStatus = 3;
        // item.Components already holds copies of first and second. Changing first does not reach
        // them, so the list has to be set again on the next line.
        first.Images = {COrderComponentImage{1, u"IM", u"BG"}, COrderComponentImage{2, u"IM2", u""}};
        item.Components = {first, second};
    }
    // Comes after the last change to item and folderItem, since the order takes copies of both.
    full.Items = {item, folderItem};
    store.AddOrder(full);
    COrder fromPreOrders = Order("O0", 0, {Item("I3", COrderItem::TargetFamily, u"KF", "P-B", 1)});
    fromPreOrders.Items[0].PackageCode = u"B";
    fromPreOrders.Items[0].PackageName = u"Beta";
    fromPreOrders.Object = this->family;
    store.AddOrder(fromPreOrders);

    QList<QStringList> before;
    // The first reading comes from the store and not from the record full. What the store changes
    // on taking an order, such as the masked card number, is thus in both lists and does not count
    // as a difference.
    for (const CStringW& key : store.GetOrders())
        before << Fields(store.GetOrder(key));
    this->Reopen();

    QList<QStringList> after;
    for (const CStringW& key : this->Store().GetOrders())
        after << Fields(this->Store().GetOrder(key));
    // The keys sort O0 before O1, so index 0 is the order of the family and index 1 the full one
    // with the card number, although O1 was added first.
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.value(0), before.value(0));
    EXPECT_EQ(after.value(1), before.value(1));
    // The card number is kept masked only.
    EXPECT_TRUE(after.value(1).contains("PmtCcNumber=************1234")) << after.value(1).join('\n').toStdString();
}

// After a customer an order names is removed, the session shows the orders as the job shows
// them when it is opened again.
TYPED_TEST_P(OrdersContract, OrdersShowARemovedCustomerAsTheReopenedJobDoes)
{
    this->GiveOffer();
    CTheDocumentImpl& store = this->Store();
    CCustomerRecord customer;
    customer.CustomerKey = u"C1";
    customer.Lastname = u"Lee";
    const CObjectID id = store.AddCustomer(customer, true);
    for (const char* key : {"O1", "O2"}) {
        // The second character of the order key picks the item key, O1 with I1 and O2 with I2, so
        // no item key occurs twice in the job.
        COrder order = Order(key, 0, {Item(key[1] == '1' ? "I1" : "I2", COrderItem::TargetSubject, u"KS", "P-A", 1)});
        order.CustomerKey = u"C1";
        store.AddOrder(order);
    }
    // Names no customer and serves as the control: the removal must leave it as it was. Sorted by
    // key it stands at index 2.
    COrder other = Order("O3", 1, {});
    store.AddOrder(other);
    // Reopened before the first reading, so the removal acts on orders loaded from the job and not
    // on the records just handed in.
    this->Reopen();
    CTheDocumentImpl& reopened = this->Store();
    // Takes the store as a parameter because it is used on both sides of a reopening.
    const auto shown = [&](CTheDocumentImpl& from) {
        QList<QStringList> orders;
        for (const CStringW& key : from.GetOrders())
            orders << Fields(from.GetOrder(key));
        return orders;
    };
    const QList<QStringList> before = shown(reopened);
    ASSERT_EQ(before.size(), 3);

    // The id was given before the reopening and is used after it, so the test also relies on
    // customer ids lasting.
    reopened.RemoveCustomer(id);
    const QList<QStringList> session = shown(reopened);
    this->Reopen();
    // Does not fix what an order shows once its customer is gone, only that the running session
    // and the reopened job agree on it.
    EXPECT_EQ(session, shown(this->Store()));
    // The order that named no customer is untouched.
    EXPECT_EQ(session.value(2), before.value(2));
}

TYPED_TEST_P(OrdersContract, AnObjectsItemsFollowAddedAndRemovedOrdersAndTheSourceFilters)
{
    CTheDocumentImpl& store = this->Store();
    // One order with three different targets, so each object must be given its own item and not
    // the whole order.
    store.AddOrder(Order("O1", 0, {Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1),
                                   Item("I2", COrderItem::TargetFolder, u"KD", "P-A", 1),
                                   Item("I3", COrderItem::TargetJob, u"J", "P-A", 1)}));
    // Asked once, so that what follows must keep an index already built current.
    EXPECT_EQ(this->ItemsOf(this->subject), QStringList({"O1:I1"}));
    EXPECT_EQ(this->ItemsOf(this->folder), QStringList({"O1:I2"}));

    // Added in the order O3, O2, O4, while the expected list goes by order key.
    store.AddOrder(Order("O3", 2, {Item("I5", COrderItem::TargetSubject, u"KS", "P-B", 1)}));
    store.AddOrder(Order("O2", 1, {Item("I4", COrderItem::TargetSubject, u"KS", "P-B", 1)}));
    store.AddOrder(Order("O4", 3, {Item("I6", COrderItem::TargetSubject, u"KS", "P-B", 1)}));
    EXPECT_EQ(this->ItemsOf(this->subject), QStringList({"O1:I1", "O2:I4", "O3:I5", "O4:I6"}));
    // Group 1 holds sources 1 and 2, which are its variants 1 and 2, so O2 and O3 pass.
    EXPECT_EQ(this->ItemsOf(this->subject, {1}), QStringList({"O2:I4", "O3:I5"}));
    EXPECT_EQ(this->ItemsOf(this->subject, {}, {2}), QStringList({"O3:I5"}));
    // Source 0 is in group 0 and source 3 in group 2, and both pass variant 1. O2 has variant 1 as
    // well but is in group 1, and so it is left out.
    EXPECT_EQ(this->ItemsOf(this->subject, {0, 2}, {1}), QStringList({"O1:I1", "O4:I6"}));

    // Every item of an order for the object is listed, in item order.
    store.AddOrder(Order("O5", 1, {Item("I7", COrderItem::TargetFamily, u"KF", "P-A", 1),
                                   Item("I9", COrderItem::TargetSubject, u"KS", "P-A", 1),
                                   Item("I8", COrderItem::TargetFamily, u"KF", "P-B", 1)}));
    // I9 was given between the two but belongs to the subject, so it must not appear here.
    EXPECT_EQ(this->ItemsOf(this->family), QStringList({"O5:I7", "O5:I8"}));

    // O5 held items of two objects, so its removal must reach both lists: the family loses I7 and
    // I8, the subject I9.
    store.RemoveOrder(u"O2");
    store.RemoveOrder(u"O1");
    store.RemoveOrder(u"O5");
    EXPECT_EQ(this->ItemsOf(this->subject), QStringList({"O3:I5", "O4:I6"}));
    EXPECT_EQ(this->ItemsOf(this->folder), QStringList());
    EXPECT_EQ(this->ItemsOf(this->family), QStringList());
}

TYPED_TEST_P(OrdersContract, AnIdentifiedItemMovesToItsObjectWithItsEvent)
{
    CTheDocumentImpl& store = this->Store();
    store.AddOrder(Order("O1", 1, {Item("I1", COrderItem::TargetNone, u"", "P-A", 1)}));
    // Asked before the identification, so a list already worked out as empty has to be brought up
    // to date by the call below.
    EXPECT_EQ(this->ItemsOf(this->family), QStringList());
    this->log.Take();

    store.SetOrderItemIdentified(u"I1", 2, this->family);
    EXPECT_EQ(this->log.Take(), QStringList({QStringLiteral("OrderItemIdentified(O1,I1,2,4,%1)").arg(this->family.key.toQString())}));
    const COrderItem item = store.GetOrderItem(u"I1");
    EXPECT_EQ(item.TargetKind, COrderItem::TargetFamily);
    // The item takes the key KF that SetUp gave the family, while the event carries the family's
    // object id.
    EXPECT_EQ(Q(item.TargetKey), "KF");
    EXPECT_EQ(item.IdentifyStatus, 2);
    EXPECT_EQ(this->ItemsOf(this->family), QStringList({"O1:I1"}));

    // A second identification replaces the first. The item must leave the family's list as well as
    // join the subject's, or it would be listed under both.
    store.SetOrderItemIdentified(u"I1", 1, this->subject);
    EXPECT_EQ(Q(store.GetOrderItem(u"I1").TargetKey), "KS");
    EXPECT_EQ(this->ItemsOf(this->family), QStringList());
    EXPECT_EQ(this->ItemsOf(this->subject), QStringList({"O1:I1"}));
}

TYPED_TEST_P(OrdersContract, IdentifiedLookupsAreKeptBySignatureAndReplaced)
{
    CTheDocumentImpl& store = this->Store();
    EXPECT_TRUE(store.GetIdentifiedLookups().empty());
    // The signatures "b" and "B" are two entries: case counts here, unlike in the search for
    // candidates.
    store.AddIdentifiedLookup(u"b", this->subject);
    store.AddIdentifiedLookup(u"a", this->folder);
    store.AddIdentifiedLookup(u"B", this->family);
    CIdentifiedLookups expected = {{u"B", this->family}, {u"a", this->folder}, {u"b", this->subject}};
    if (IdentifiesLikeTheJobFile<TypeParam>::value) {
        // A signature given again takes its new object.
        store.AddIdentifiedLookup(u"b", this->family);
        expected[u"b"] = this->family;
    }
    EXPECT_EQ(store.GetIdentifiedLookups(), expected);
    // The lookups are part of the job and not of the session, so the same entries must be there
    // once it is opened again.
    this->Reopen();
    EXPECT_EQ(this->Store().GetIdentifiedLookups(), expected);
}

// ---- candidates for a subject identification ---------------------------------------------

template <class Maker>
class OrdersCandidates : public OrdersContract<Maker> {
protected:
    void SetUp() override
    {
        OrdersContract<Maker>::SetUp();
        // The skip in the base class only leaves the base's SetUp, and control comes back here.
        // Without this check the lines below would use a maker that was never made.
        if (this->IsSkipped())
            return;
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(u"f-id"), QStringLiteral("Student ID"), DetailTypeText, DetailSpecialUnique));
        fields.Add(CDetailsField(CObjectID(u"f-first"), QStringLiteral("First Name"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(u"f-last"), QStringLiteral("Last Name"), DetailTypeText, DetailSpecialLastName));
        const CDetailsFields given = this->m_maker->SetItemFields(fields);
        // The store may give the fields other ids than those asked for, so the ids are read back
        // by position: 0 is the student id, 1 the first name and 2 the last name. Values set under
        // the asked ids could miss their fields.
        m_id = given.GetAt(0).Id;
        m_first = given.GetAt(1).Id;
        m_last = given.GetAt(2).Id;
        m_class3b = this->Store().AddFolder(CObjectID(), u"Class 3B", CDetailsValues());
    }
    // The subject itself gets an empty name, so what the candidate text shows comes from the three
    // detail values. Without inFolder it is added under an empty folder id.
    CObjectID Subject(const char* last, const char* first, const char* id, bool inFolder = true)
    {
        CDetailsValues values;
        values.SetValue(m_last, VariantFromQString(QString::fromUtf8(last)));
        values.SetValue(m_first, VariantFromQString(QString::fromUtf8(first)));
        values.SetValue(m_id, VariantFromQString(QString::fromUtf8(id)));
        return this->Store().AddItemWithValues(inFolder ? m_class3b : CObjectID(), u"", values);
    }
    // Every candidate as "text" in the iterator's order; "none" for no iterator.
    QStringList Candidates(const COrderItemIdentifiyObject& identification, QList<COrderObject>* objects = nullptr)
    {
        const std::unique_ptr<COrderItemIdentifyIterator> it = this->Store().CreateOrderItemIdentifyIterator(identification);
        // No iterator and an iterator without candidates are different answers. The first gives
        // the list with "none", the second an empty list.
        if (!it)
            return {"none"};
        QStringList texts;
        // Next has to be called before the first candidate is read. Texts and objects are filled
        // in the same round, so an index means the same candidate in both.
        while (it->Next()) {
            texts << Q(it->GetCandidateText());
            if (objects)
                objects->append(it->GetCandidate());
        }
        return texts;
    }

    CObjectID m_id, m_first, m_last, m_class3b;
};

TYPED_TEST_SUITE_P(OrdersCandidates);

TYPED_TEST_P(OrdersCandidates, TheTextsNarrowTheSubjectsByTheirBeginningWithoutRegardToCase)
{
    // The ids are chosen to test the beginning of a text: 10, 104, 1042 and 1099 begin with "10",
    // while 010 only contains it.
    const CObjectID smith = this->Subject("Smith", "Anna", "1042");
    this->Subject("SMALL", "Bo", "10");
    this->Subject("Jones", "Anna", "104");
    this->Subject("Ng", "Cy", "1099");
    this->Subject("Oz", "Di", "010");
    const auto subject = [](const char* last, const char* first, const char* id, const char* folder) {
        return COrderItemIdentifiySubject(W(last), W(first), W(id), W(folder), u"");
    };

    QList<COrderObject> objects;
    EXPECT_EQ(this->Candidates(subject("Sm", "", "", ""), &objects),
              QStringList({"SMALL, Bo (10) [Class 3B]", "Smith, Anna (1042) [Class 3B]"}));
    // The candidates come sorted by their text, so Smith stands after SMALL at index 1 although it
    // was added first.
    EXPECT_EQ(objects.value(1), COrderObject(COrderObject::Subject, smith));
    EXPECT_EQ(this->Candidates(subject("", "", "10", "")),
              QStringList({"Jones, Anna (104) [Class 3B]", "Ng, Cy (1099) [Class 3B]", "SMALL, Bo (10) [Class 3B]",
                           "Smith, Anna (1042) [Class 3B]"}));
    // An empty text sets no limit, and the given ones must all fit: first name "anna" and a folder
    // beginning with "class 3" leave Jones and Smith.
    EXPECT_EQ(this->Candidates(subject("", "anna", "", "class 3")),
              QStringList({"Jones, Anna (104) [Class 3B]", "Smith, Anna (1042) [Class 3B]"}));
    EXPECT_EQ(this->Candidates(subject("smith", "anna", "1042", "Class 3B")), QStringList({"Smith, Anna (1042) [Class 3B]"}));
    // The given text must be the beginning of the stored one and not the other way round, so the
    // longer "Smithers" does not find Smith.
    EXPECT_EQ(this->Candidates(subject("Smithers", "", "", "")), QStringList());
}

TYPED_TEST_P(OrdersCandidates, ASubjectWithoutFolderShowsEmptyBracketsAndTwinsGoInKeyOrder)
{
    if (!IdentifiesLikeTheJobFile<TypeParam>::value)
        GTEST_SKIP() << "the store shows a missing folder its own way";
    // Both subjects show the same text, which leaves their ids as the only thing to order them by.
    // The test takes the smaller id first without assuming which add received it.
    const CObjectID a = this->Subject("Smith", "Anna", "1042", false);
    const CObjectID b = this->Subject("Smith", "Anna", "1042", false);
    QList<COrderObject> objects;
    EXPECT_EQ(this->Candidates(COrderItemIdentifiySubject(u"Smith", u"", u"", u"", u""), &objects),
              QStringList({"Smith, Anna (1042) []", "Smith, Anna (1042) []"}));
    EXPECT_EQ(objects, (QList<COrderObject>{COrderObject(2, std::min(a, b)), COrderObject(2, std::max(a, b))}));
}

TYPED_TEST_P(OrdersCandidates, WhatGivesNoIteratorAndWhatGivesAnEmptyOne)
{
    if (!IdentifiesLikeTheJobFile<TypeParam>::value)
        GTEST_SKIP() << "the store answers an iterator for every identification";
    // With a subject in the job, an empty answer below comes from the identification and not from
    // a lack of candidates.
    this->Subject("Smith", "Anna", "1042");
    // A subject identification with no text at all gives no iterator, rather than offering each
    // subject of the job.
    EXPECT_EQ(this->Candidates(COrderItemIdentifiySubject(u"", u"", u"", u"", u"")), QStringList({"none"}));
    EXPECT_EQ(this->Candidates(COrderItemIdentifiyFamily(u"Smith", u"", u"", u"", u"")), QStringList({"none"}));
    EXPECT_EQ(this->Candidates(COrderItemIdentifiyFolder(u"Class 3B", u"", u"", u"")), QStringList({"none"}));
    // The identification "none" does give an iterator, one that ends at the first Next.
    EXPECT_EQ(this->Candidates(COrderItemIdentifiyNone::Shared()), QStringList());
}

// Closes this suite alone. Tests of OrdersContract can still follow, since that suite is
// registered at the end.
REGISTER_TYPED_TEST_SUITE_P(OrdersCandidates, TheTextsNarrowTheSubjectsByTheirBeginningWithoutRegardToCase,
                            ASubjectWithoutFolderShowsEmptyBracketsAndTwinsGoInKeyOrder,
                            WhatGivesNoIteratorAndWhatGivesAnEmptyOne);

// ---- texts and the filter --------------------------------------------------------------------

TYPED_TEST_P(OrdersContract, TheItemsTextCountsEachPackageAndOptionsOnce)
{
    this->GiveOffer();
    CTheDocumentImpl& store = this->Store();
    store.AddOrder(Order("O1", 0, {Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    store.AddOrder(Order("O2", 1, {Item("I2", COrderItem::TargetSubject, u"KS", "P-A", 2)}));
    store.AddOrder(Order("O3", 0, {Item("I3", COrderItem::TargetSubject, u"KS", "P-B", 1, "<size>8x10</size>")}));
    store.AddOrder(Order("O4", 1, {Item("I4", COrderItem::TargetFolder, u"KD", "P-B", 1, "<size>8x10</size>"),
                                   Item("I5", COrderItem::TargetFolder, u"KD", "P-X", 1),
                                   Item("I6", COrderItem::TargetFolder, u"KD", "P-A", 1)}));
    // Copies add up over the orders: 1 in O1 and 2 in O2 make [A] x 3. A count of one is not
    // written, and the options show without their tags as (8x10).
    EXPECT_EQ(Q(store.GetObjectOrdersText(this->subject, u"*")), "[A] x 3 / [B] (8x10)");
    // The entries are sorted by text, not by item: I4, I5 and I6 would give B, X, A. P-X is not in
    // the offer, so its brackets are empty and it comes first.
    EXPECT_EQ(Q(store.GetOrderText(u"O4")), "[] / [A] / [B] (8x10)");
    // An order key that does not exist gives an empty text and no failure.
    EXPECT_EQ(Q(store.GetOrderText(u"O9")), "");
    // The three items in one order count alike.
    EXPECT_EQ(Q(store.GetObjectOrdersText(this->folder, u"*")), "[] / [A] / [B] (8x10)");
    store.AddOrder(Order("O5", 0, {Item("I7", COrderItem::TargetFamily, u"KF", "P-A", 1),
                                   Item("I8", COrderItem::TargetFamily, u"KF", "P-A", 2),
                                   Item("I9", COrderItem::TargetFamily, u"KF", "P-B", 1, "<size>8x10</size>")}));
    // I7 and I8 are two items of one order for the same package, and their copies add up to 3 just
    // as they do across orders.
    EXPECT_EQ(Q(store.GetObjectOrdersText(this->family, u"*")), "[A] x 3 / [B] (8x10)");
}

TYPED_TEST_P(OrdersContract, TheObjectsTextKeepsToOnePreOrderSetUnlessAskedForEvery)
{
    if (!KeepsOrderRecordsWhole<TypeParam>::value)
        GTEST_SKIP() << "the store takes an order's pre-order set from its items' pre-orders";
    this->GiveOffer();
    CTheDocumentImpl& store = this->Store();
    // The four orders differ in set, source and copies, so each expected text shows which of them
    // were counted.
    store.AddOrder(Order("O1", 0, {Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1)}, CObjectID(u"5")));
    store.AddOrder(Order("O2", 0, {Item("I2", COrderItem::TargetSubject, u"KS", "P-B", 1)}));
    store.AddOrder(Order("O3", 1, {Item("I3", COrderItem::TargetSubject, u"KS", "P-B", 4)}));
    store.AddOrder(Order("O4", 3, {Item("I4", COrderItem::TargetSubject, u"KS", "P-A", 7)}));
    EXPECT_EQ(Q(store.GetObjectOrdersText(this->subject, u"5")), "[A]");
    // An empty set text asks for what belongs to no named set: 1 copy from O2 and 4 from O3, the
    // download, make [B] x 5.
    EXPECT_EQ(Q(store.GetObjectOrdersText(this->subject, u"")), "[B] x 5");
    // The 7 copies of P-A in O4, which has source 3, are missing even here: with them the text
    // would begin with [A] x 8.
    EXPECT_EQ(Q(store.GetObjectOrdersText(this->subject, u"*")), "[A] / [B] x 5");
}

// Any order, of any source, or any pre-order in any set counts; what is removed counts no
// more, and a reopened job answers alike.
TYPED_TEST_P(OrdersContract, ASubjectHasOrdersByAnyOrderOrAnyPreOrder)
{
    CTheDocumentImpl& store = this->Store();
    CTheDocument& document = this->m_maker->Document();
    // A second subject in the same folder gets the pre-order while the first gets the order, so
    // each of the two ways to have orders is tested alone.
    const COrderObject other(COrderObject::Subject, store.AddItemWithValues(this->folder.key, u"Bo", CDetailsValues()));
    EXPECT_FALSE(document.ItemHasOrders(this->subject.key));

    // A named set is used because the answer must not depend on the default set.
    const CObjectID fall = store.AddOrderSet(u"Fall");
    COrderCode code;
    COrderCodeLine line;
    line.packageCode = u"A";
    line.copies = 1;
    code.Add(line);
    store.AddPreOrderItem(other, code, CStringW(), fall);
    EXPECT_TRUE(document.ItemHasOrders(other.key)) << "a pre-order in a named set";
    EXPECT_FALSE(document.ItemHasOrders(this->subject.key));
    EXPECT_FALSE(document.ItemHasOrders(this->family.key)) << "a family is no subject";

    // Source 3 is the one that the object's text leaves out, yet here it counts.
    store.AddOrder(Order("O4", 3, {Item("I4", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    EXPECT_TRUE(document.ItemHasOrders(this->subject.key)) << "an order of any source";

    this->Reopen();
    CTheDocument& reopened = this->m_maker->Document();
    EXPECT_TRUE(reopened.ItemHasOrders(this->subject.key));
    EXPECT_TRUE(reopened.ItemHasOrders(other.key));

    // The objects and the set are named by ids from before the reopening. Taking away the single
    // order and the single pre-order must turn both answers back to false.
    reopened.Impl().RemoveOrder(u"O4");
    reopened.Impl().RemovePreOrders(other, fall);
    EXPECT_FALSE(reopened.ItemHasOrders(this->subject.key));
    EXPECT_FALSE(reopened.ItemHasOrders(other.key));
}

// One row of the filter test: the mode goes into the options, chosenSet is the id text of the
// pre-order set, empty for the default one, and keys lists the expected orders sorted and parted
// by blanks.
struct FilterCase {
    const char* name;
    int mode;
    const char16_t* chosenSet;
    const char* keys;
};
inline void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

TYPED_TEST_P(OrdersContract, TheFilterSelectsByModeAndChosenSet)
{
    CTheDocumentImpl& store = this->Store();
    const testsupport::OptionsScope options;
    // The keys tell the origin: P0 and P5 have source 0, and D1 to D4 have the source of their
    // digit. P5 gets its set only where the store records one; elsewhere the cases that depend on
    // it are passed over.
    store.AddOrder(Order("P0", 0, {}));
    store.AddOrder(Order("P5", 0, {}, KeepsOrderRecordsWhole<TypeParam>::value ? CObjectID(u"5") : CObjectID()));
    store.AddOrder(Order("D1", 1, {}));
    store.AddOrder(Order("D2", 2, {}));
    store.AddOrder(Order("D3", 3, {}));
    store.AddOrder(Order("D4", 4, {}));
    // Mode 3 takes sources 1 and 2, mode 4 sources 3 and 4. Mode 7 is outside the range and must
    // answer like mode 0, with all six orders.
    const FilterCase cases[] = {
        {"Every", 0, u"", "D1 D2 D3 D4 P0 P5"},
        {"FromPreOrders", 1, u"", "P0 P5"},
        {"DefaultSet", 2, u"", "P0"},
        {"ChosenSet", 2, u"5", "P5"},
        {"FirstDownloads", 3, u"", "D1 D2"},
        {"SecondDownloads", 4, u"", "D3 D4"},
        {"OutOfRange", 7, u"", "D1 D2 D3 D4 P0 P5"},
    };
    for (const FilterCase& c : cases) {
        // Modes 1 and 2 select by the recorded pre-order set, and the fifth choice takes the
        // second group of downloads; a store that has the orders' pre-orders selects by them,
        // and its fifth choice by its own source, in its own tests.
        const bool recorded = c.mode == OrdersFilter::FromPreOrders || c.mode == OrdersFilter::FromChosenSet
                           || c.mode == OrdersFilter::SecondDownloads;
        // Leaves out the single case and not the whole test, so modes 0, 3 and 7 are checked for
        // each store.
        if (recorded && !KeepsOrderRecordsWhole<TypeParam>::value)
            continue;
        // Both the option and the chosen set are set for each case, so no case depends on what the
        // one before it left behind.
        GetOptions().OrdersFilter = c.mode;
        OrdersFilter::SetChosenSet(CObjectID(c.chosenSet));
        // The order of the answer is the store's own.
        QStringList keys = this->Keys(store.GetFilteredOrders());
        keys.sort();
        EXPECT_EQ(keys.join(' '), c.keys) << c.name;
    }
    // The chosen set is held outside the fixture and outlasts the test, so it is put back to the
    // default for the tests that run after this one.
    OrdersFilter::SetChosenSet(CObjectID());
}

// A new TYPED_TEST_P of this suite has to be written above this line and named in the list, since
// gtest checks the names against the tests defined and reports one that was left out.
REGISTER_TYPED_TEST_SUITE_P(OrdersContract, OrdersAreListedByKeyReadBackAndRemovedWithTheirEvents,
                            AJobWithOrdersReopensIdentical, OrdersShowARemovedCustomerAsTheReopenedJobDoes,
                            AnObjectsItemsFollowAddedAndRemovedOrdersAndTheSourceFilters,
                            AnIdentifiedItemMovesToItsObjectWithItsEvent,
                            IdentifiedLookupsAreKeptBySignatureAndReplaced,
                            TheItemsTextCountsEachPackageAndOptionsOnce,
                            TheObjectsTextKeepsToOnePreOrderSetUnlessAskedForEvery,
                            TheFilterSelectsByModeAndChosenSet, ASubjectHasOrdersByAnyOrderOrAnyPreOrder);

} // namespace orderstest
