#pragma once

// The contract of the payment operations, one typed suite for both stores:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PaymentsContract, ::testing::Types<WkzPaymentsStoreMaker>);
//
// A maker is default-constructible; while it lives it holds a document with a new, empty job
// open in its store, and it answers:
//   static std::string Missing();               // why the store cannot run here; empty when it can
//   static constexpr bool kNewJobAssumesPayment; // the flag of a new job in that store
//   CTheDocument& Document();
//   void Reopen();                              // puts the job away and opens it again
// The cases work on the default pre-order set; the sets are the SQL store's own.

#include "support/documenteventlog.h"

#include "document/core/document.h"
#include "document/store/orderobject.h"
#include "document/orders/payments.h"
#include "document/store/documentimpl.h"
#include "support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace paymentstest {

// The payment events a document sends, as "Class(kind,key)" texts in order; other events
// are left out.
class PaymentEventLog : public DocumentEventLog {
protected:
    QString Describe(Event& event) override
    {
        if (auto* e = EventCast<ObjectPaymentChangeEvent>(event))
            return QStringLiteral("ObjectPaymentChangeEvent(%1,%2)").arg(e->kind).arg(e->key.toQString());
        if (IsEvent<PaymentAssumedChangeEvent>(event))
            return QStringLiteral("PaymentAssumedChangeEvent");
        return QString();
    }
};

inline QString PaymentEvent(const COrderObject& object)
{
    return QStringLiteral("ObjectPaymentChangeEvent(%1,%2)").arg(object.kind).arg(object.key.toQString());
}

template <class Maker>
class PaymentsContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        log.Attach(m_maker->Document());
        // Real objects of the job, added as the program adds them.
        CTheDocumentImpl& store = Store();
        folder = COrderObject(COrderObject::Folder, store.AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        subject = COrderObject(COrderObject::Subject, store.AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        family =
            COrderObject(COrderObject::Family, store.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues()));
        ASSERT_FALSE(folder.key.IsEmpty() || subject.key.IsEmpty() || family.key.IsEmpty());
        log.Take();
    }

    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    void Reopen()
    {
        log.Take();
        m_maker->Reopen();
    }
    // What each of the three objects reads, "folder/subject/family".
    QString Marks()
    {
        const auto mark = [&](const COrderObject& object) {
            return Store().GetObjectHasPaid(object, CStringW()) ? QStringLiteral("paid") : QStringLiteral("unpaid");
        };
        return mark(folder) + '/' + mark(subject) + '/' + mark(family);
    }
    QString Comments()
    {
        const auto comment = [&](const COrderObject& object) {
            return QString::fromStdU16String(Store().GetObjectPaymentComment(object, CStringW()));
        };
        return comment(folder) + '/' + comment(subject) + '/' + comment(family);
    }

    std::unique_ptr<Maker> m_maker;
    PaymentEventLog log; // detached before the maker's document goes
    COrderObject folder, subject, family;
};

TYPED_TEST_SUITE_P(PaymentsContract);

TYPED_TEST_P(PaymentsContract, ObjectsWithoutMarksFollowTheJobsFlag)
{
    CTheDocumentImpl& store = this->Store();
    const bool initial = TypeParam::kNewJobAssumesPayment;
    EXPECT_EQ(store.IsPaymentAssumed(), initial);
    EXPECT_EQ(this->Marks(), initial ? "paid/paid/paid" : "unpaid/unpaid/unpaid");

    for (const bool flag : {!initial, initial, initial}) {
        store.SetPaymentAssumed(flag);
        EXPECT_EQ(store.IsPaymentAssumed(), flag);
        EXPECT_EQ(this->Marks(), flag ? "paid/paid/paid" : "unpaid/unpaid/unpaid");
        // Also a flag set to what it was is announced.
        EXPECT_EQ(this->log.Take(), QStringList({"PaymentAssumedChangeEvent"}));
    }
}

TYPED_TEST_P(PaymentsContract, AMarkEqualToTheFlagIsNotKeptAndFollowsTheFlagLater)
{
    CTheDocumentImpl& store = this->Store();
    store.SetPaymentAssumed(true);
    EXPECT_EQ(this->Marks(), "paid/paid/paid"); // read first, so a store that caches has read the set
    this->log.Take();

    // The subject differs from the flag; the family's unpaid mark is replaced by paid, which
    // the flag says anyway; the folder is marked paid while paid is assumed.
    store.SetObjectHasPaid(this->subject, false, CStringW());
    store.SetObjectHasPaid(this->family, false, CStringW());
    store.SetObjectHasPaid(this->family, true, CStringW());
    store.SetObjectHasPaid(this->folder, true, CStringW());
    EXPECT_EQ(this->Marks(), "paid/unpaid/paid");
    EXPECT_EQ(this->log.Take(), QStringList({PaymentEvent(this->subject), PaymentEvent(this->family),
                                             PaymentEvent(this->family), PaymentEvent(this->folder)}));

    store.SetPaymentAssumed(false);
    EXPECT_EQ(this->Marks(), "unpaid/unpaid/unpaid");
    store.SetObjectHasPaid(this->family, true, CStringW());
    EXPECT_EQ(this->Marks(), "unpaid/unpaid/paid");
    store.SetPaymentAssumed(true);
    EXPECT_EQ(this->Marks(), "paid/unpaid/paid");
}

TYPED_TEST_P(PaymentsContract, CommentsArePerObjectAndAnEmptyOrMissingOneRemovesIt)
{
    CTheDocumentImpl& store = this->Store();
    EXPECT_EQ(this->Comments(), "//");

    const CStringW cash = u"Cash at the desk", cheque = u"Chèque 1042", empty;
    store.SetObjectPaymentComment(this->folder, &cash, CStringW());
    store.SetObjectPaymentComment(this->subject, &cheque, CStringW());
    store.SetObjectPaymentComment(this->family, &cash, CStringW());
    EXPECT_EQ(this->Comments(), QStringLiteral("Cash at the desk/Chèque 1042/Cash at the desk"));

    store.SetObjectPaymentComment(this->folder, &empty, CStringW());
    store.SetObjectPaymentComment(this->family, nullptr, CStringW());
    EXPECT_EQ(this->Comments(), QStringLiteral("/Chèque 1042/"));
    EXPECT_EQ(this->log.Take(),
              QStringList({PaymentEvent(this->folder), PaymentEvent(this->subject), PaymentEvent(this->family),
                           PaymentEvent(this->folder), PaymentEvent(this->family)}));
    // Comments and marks are apart.
    EXPECT_EQ(this->Marks(), TypeParam::kNewJobAssumesPayment ? "paid/paid/paid" : "unpaid/unpaid/unpaid");
}

TYPED_TEST_P(PaymentsContract, EverythingComesBackAfterTheJobIsOpenedAgain)
{
    CTheDocumentImpl& store = this->Store();
    const bool flag = !TypeParam::kNewJobAssumesPayment;
    store.SetPaymentAssumed(flag);
    store.SetObjectHasPaid(this->subject, !flag, CStringW());
    store.SetObjectHasPaid(this->folder, !flag, CStringW());
    const CStringW note = u"Paid by card, receipt 17", other = u"Owes 4.50";
    store.SetObjectPaymentComment(this->subject, &note, CStringW());
    store.SetObjectPaymentComment(this->family, &other, CStringW());
    const QString marks = this->Marks(), comments = this->Comments();
    EXPECT_EQ(marks, flag ? "unpaid/unpaid/paid" : "paid/paid/unpaid");

    this->Reopen();
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(this->Store().IsPaymentAssumed(), flag);
    EXPECT_EQ(this->Marks(), marks);
    EXPECT_EQ(this->Comments(), comments);
    // The family carries no mark: it follows the flag switched after the open.
    this->Store().SetPaymentAssumed(!flag);
    EXPECT_EQ(this->Marks(), flag ? "unpaid/unpaid/unpaid" : "paid/paid/paid");
}

REGISTER_TYPED_TEST_SUITE_P(PaymentsContract, ObjectsWithoutMarksFollowTheJobsFlag,
                            AMarkEqualToTheFlagIsNotKeptAndFollowsTheFlagLater,
                            CommentsArePerObjectAndAnEmptyOrMissingOneRemovesIt,
                            EverythingComesBackAfterTheJobIsOpenedAgain);

} // namespace paymentstest
