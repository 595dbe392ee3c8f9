/*
 * Builds two small jobs with known orders, so that tests can write down every count and sum a
 * report should show. Each fixture creates its job in SetUp, first prices or an offer, then
 * folders and subjects, then orders and paid marks, and hands it on through m_job. The job file
 * stores one order code per subject, put together from the line helpers. The SQL job stores whole
 * orders whose items point at subjects, families and packages by key. Changing a copy count, a
 * price or a paid mark here changes expected figures in the tests that use the fixture.
 */
#pragma once

// The two jobs the order reports are tried on: a job file whose subjects have pre-orders,
// and an SQL job with orders of every source.

#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "foundation/localehelpers.h"

#include "reportjob.h"

#include <gtest/gtest.h>

namespace reporttest {

// Uses the program's own formatter, so expected amounts follow the currency format in force and
// are not tied to one spelling. The second argument of COleCurrency is the fraction, here zero.
inline QString Money(int units)
{
    return FormatCurrency(COleCurrency(units, 0));
}

inline COrderCodeLine PackageLine(const char16_t* code, int copies)
{
    COrderCodeLine line;
    line.packageCode = code;
    line.copies = copies;
    return line;
}

// The copies belong to the item, not to the line. With its package code empty, the line stands for
// its item alone.
inline COrderCodeLine ItemLine(int kind, const char16_t* code, int copies)
{
    COrderCodeLine line;
    line.packageCode.clear();
    line.items.append(COrderCodeItem{kind, code, copies});
    return line;
}

// Ann and Bob in "Class 1", Cat in "Class 2", Dan in no folder; Ann and Cat have paid.
class JobFilePreOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_job = std::make_unique<ReportJob>(kJobFile);
        CTheDocument& document = m_job->Document();
        CPackages packages;
        // With these prices three copies of B are worth 15, three of the pack W are worth 6 and
        // one composite is worth 10.
        packages.AddPackage(u"B", u"Basic", COleCurrency(5, 0));
        packages.AddPackage(u"C", u"Class photo", COleCurrency(8, 0));
        packages.AddComponent(u"W", COleCurrency(2, 0));
        packages.SetCompositeGroupPrice(COleCurrency(10, 0));
        document.SetPackages(packages);
        const CObjectID one = m_job->AddFolder(QStringLiteral("Class 1"));
        const CObjectID two = m_job->AddFolder(QStringLiteral("Class 2"));
        const CObjectID ann = m_job->AddSubject(one, QStringLiteral("Ann"), QStringLiteral("Able"));
        const CObjectID bob = m_job->AddSubject(one, QStringLiteral("Bob"), QStringLiteral("Baker"));
        const CObjectID cat = m_job->AddSubject(two, QStringLiteral("Cat"), QStringLiteral("Cole"));
        // An empty folder id leaves Dan outside both folders, so his order shows up in a line
        // without a folder name.
        const CObjectID dan = m_job->AddSubject(CObjectID(), QStringLiteral("Dan"), QStringLiteral("Dunn"));
        // Lines of 0 copies, the lower-case "b" and the unpriced "Z" are there for the edge cases
        // of counting. Keep them when the data changes.
        Order(ann, {PackageLine(u"B", 2), ItemLine(OrderItemPortrait, u"W%55", 3)});
        Order(bob, {PackageLine(u"B", 0), PackageLine(u"C", 1), ItemLine(OrderItemPortrait, u"W%56", 0)});
        Order(cat, {PackageLine(u"b", 1), ItemLine(OrderItemComposite, u"x", 1)});
        Order(dan, {PackageLine(u"Z", 1)});
        // The mark belongs to the subject, so it makes all of Ann's and Cat's lines count as paid.
        for (const CObjectID& paid : {ann, cat})
            document.SetObjectHasPaid(COrderObject(COrderObject::Subject, paid), true, CStringW());
    }

    // Sets the subject's whole code in one call, so all lines of a subject have to be passed
    // together.
    void Order(const CObjectID& subject, std::initializer_list<COrderCodeLine> lines)
    {
        COrderCode code;
        for (const COrderCodeLine& line : lines)
            code.Add(line);
        m_job->Document().SetPreOrder(COrderObject(COrderObject::Subject, subject), code, CStringW(), CObjectID());
    }

    std::unique_ptr<ReportJob> m_job;
};


// Ann and Bob (Class 1), Cat (Class 2) and the family Smith (Class 2) with keys; Ann and the
// Smiths have paid. Orders: O1 on paper, O2 online, O3 online of the second kind (fulfilled
// elsewhere), with an unidentified item and one for the job.
class SqlJobOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp with m_job still null. GoogleTest then does not run the test body,
        // so the tests need no check of their own.
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ReportJob>(kSqlJob);
        CTheDocument& document = m_job->Document();
        COffer offer;
        offer.Present = true;
        offer.Key = u"OF";
        offer.Code = u"OF";
        offer.Currency = u"EUR";
        // Items name a package by its key, such as P-A; the letter and the name are what the
        // report prints, as in "A: Alpha".
        offer.Packages = {COfferPackage{u"P-A", u"A", u"Alpha", {}}, COfferPackage{u"P-B", u"B", u"Beta", {}}};
        ASSERT_TRUE(document.SetOffer(offer, COfferScope{}));
        const CObjectID one = m_job->AddFolder(QStringLiteral("Class 1"));
        const CObjectID two = m_job->AddFolder(QStringLiteral("Class 2"));
        const auto subject = [&](const CObjectID& folder, const char* first, const char* last, const char16_t* key) {
            const CObjectID id = m_job->AddSubject(folder, QString::fromUtf8(first), QString::fromUtf8(last));
            // The key is what order items use to find their subject, so it has to match the target
            // keys below.
            document.SetItemKey(id, key);
            return id;
        };
        const CObjectID ann = subject(one, "Ann", "Able", u"KA");
        const CObjectID bob = subject(one, "Bob", "Baker", u"KB");
        subject(two, "Cat", "Cole", u"KC");
        const CObjectID smith = document.AddFamily(CObjectID(), two, u"Smith", CDetailsValues());
        document.SetFamilyKey(smith, u"KF");
        document.SetObjectHasPaid(COrderObject(COrderObject::Subject, ann), true, CStringW());
        document.SetObjectHasPaid(COrderObject(COrderObject::Family, smith), true, CStringW());
        document.SetObjectHasPaid(COrderObject(COrderObject::Subject, bob), false, CStringW());

        CCustomerRecord customer;
        customer.CustomerKey = u"C1";
        customer.Lastname = u"Lee";
        customer.Phone = u"555 0100";
        customer.Email = u"lee@example.org";
        document.AddCustomer(customer, true);

        // Ann's 2 and Bob's 1 copies of P-A make 3 for Class 1, of which only Ann's 2 are paid.
        COrder paper = Order(u"O1", 0, {Item(u"1", COrderItem::TargetSubject, u"KA", u"P-A", 2),
                                        Item(u"2", COrderItem::TargetSubject, u"KB", u"P-A", 1),
                                        Item(u"3", COrderItem::TargetFamily, u"KF", u"P-B", 1)});
        paper.CustomerKey = u"C1";
        document.AddOrder(paper);
        // No subject or family has the key K?, so this item can be placed in neither folder.
        COrderItem unidentified = Item(u"5", COrderItem::TargetSubject, u"K?", u"P-B", 1);
        unidentified.ContactName = u"Jo Parent";
        unidentified.IdentifyStatus = 0;
        document.AddOrder(Order(u"O2", 1, {Item(u"4", COrderItem::TargetSubject, u"KC", u"P-A", 3), unidentified,
                                           Item(u"6", COrderItem::TargetJob, CStringW(), u"P-B", 2),
                                           Item(u"7", COrderItem::TargetSubject, u"KA", u"P-B", 1)}));
        // These 5 copies must stay out of the order statistics; a total of 16 instead of 11 would
        // mean that they were counted.
        document.AddOrder(Order(u"O3", 2, {Item(u"8", COrderItem::TargetSubject, u"KA", u"P-A", 5)}));
    }

    static COrderItem Item(const char16_t* key, LONG kind, const CStringW& target, const char16_t* package, LONG copies)
    {
        COrderItem item;
        item.OrderItemKey = key;
        item.TargetKind = kind;
        item.TargetKey = target;
        item.PackageKey = package;
        item.Copies = copies;
        return item;
    }

    // Takes the items by value because it writes the order's key into each of them before storing
    // them. The fixed date and time keep runs alike.
    static COrder Order(const char16_t* key, LONG source, QList<COrderItem> items)
    {
        COrder order(source, QDateTime(QDate(2026, 5, 4), QTime(9, 0)), QDate(2026, 5, 4), key, CStringW(), COrderObject());
        for (COrderItem& item : items)
            item.OrderKey = key;
        order.Items = items;
        return order;
    }

    std::unique_ptr<ReportJob> m_job;
};


} // namespace reporttest
