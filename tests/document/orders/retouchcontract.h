#pragma once

// The contract of the retouch marks and locks, one typed suite for both stores:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, RetouchContract, ::testing::Types<WkzJobMaker>);
//
// The makers are those of the orders suite (ordersstoremakers.h). The stores differ where
// their Parts say so, and `KeepsRetouchRequests` says which way a store goes: a database
// keeps a request row per hand-set mark of a subject, family or folder, which one
// workstation at a time locks with a code of its own; a job file marks subjects only, its
// retouch list is its marked subjects, and a lock is answered with "{code}" and changes
// nothing. The request rows and their races are the SQL part's own tests.

#include "ordersstoremakers.h"

#include "document/core/document.h"
#include "document/orders/orderevents.h"
#include "document/store/orderobject.h"
#include "document/store/documentimpl.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"
#include "platform/hresult.h"
#include "support/documenteventlog.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

namespace retouchtest {

template <class Maker>
struct KeepsRetouchRequests : std::true_type {};
template <>
struct KeepsRetouchRequests<WkzJobMaker> : std::false_type {};

// The retouch marks and the changes of the marked objects, as texts in order.
class RetouchEventLog : public DocumentEventLog {
protected:
    QString Describe(Event& event) override
    {
        const auto id = [](const CObjectID& key) { return key.toQString(); };
        if (auto* e = dynamic_cast<ObjectRetouchChangeEvent*>(&event))
            return QStringLiteral("ObjectRetouchChange(%1,%2)").arg(e->kind).arg(id(e->key));
        if (auto* e = dynamic_cast<ChangeItemEvent*>(&event))
            return QStringLiteral("ChangeItem(%1)").arg(id(e->id));
        if (auto* e = dynamic_cast<ChangeFamilyEvent*>(&event))
            return QStringLiteral("ChangeFamily(%1)").arg(id(e->id));
        if (auto* e = dynamic_cast<ChangeFolderEvent*>(&event))
            return QStringLiteral("ChangeFolder(%1)").arg(id(e->id));
        if (typeid(event) == typeid(ItemEvent))
            return QStringLiteral("Item");
        return QString();
    }
};

template <class Maker>
class RetouchContract : public ::testing::Test {
protected:
    static constexpr bool kRequests = KeepsRetouchRequests<Maker>::value;

    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        log.Attach(m_maker->Document());
        CTheDocumentImpl& store = Store();
        folder = COrderObject(COrderObject::Folder, store.AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        subject = COrderObject(COrderObject::Subject, store.AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        family = COrderObject(COrderObject::Family, store.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues()));
        ASSERT_FALSE(folder.key.IsEmpty() || subject.key.IsEmpty() || family.key.IsEmpty());
        // A job file starts the cases saved, so that its modified flag shows what they change.
        ASSERT_TRUE(Store().SaveFile());
        log.Take();
    }

    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    void Reopen()
    {
        m_maker->Reopen();
        log.Take();
    }

    // The database's hand-set request of the object: "SubjectID FamilyID FolderID IsPending
    // Status", "-" for NULL; every hand-set request of the job, joined by " | ".
    QString HandSet()
    {
        if constexpr (kRequests)
            return QString::fromStdString(m_maker->Single(
                "SELECT GROUP_CONCAT(CONCAT_WS(' ',IFNULL(SubjectID,'-'),IFNULL(FamilyID,'-'),"
                "IFNULL(FolderID,'-'),IsPending,Status) ORDER BY RetouchID SEPARATOR ' | ') FROM Retouches "
                "WHERE OrderID IS NULL"));
        return QString();
    }

    // A mark set, cleared as done and set again, and read back by the next session.
    void MarkAndClear(const COrderObject& object)
    {
        const QString id = object.key.toQString();
        const QString columns = (object.kind == COrderObject::Subject ? id : "-") + ' ' +
                                (object.kind == COrderObject::Family ? id : "-") + ' ' +
                                (object.kind == COrderObject::Folder ? id : "-");
        const QString change = object.kind == COrderObject::Subject  ? "ChangeItem"
                               : object.kind == COrderObject::Family ? "ChangeFamily"
                                                                     : "ChangeFolder";
        EXPECT_FALSE(Store().IsObjectRetouchPending(object));

        Store().SetObjectRetouchPending(object, true, false);
        EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("ObjectRetouchChange(%1,%2)").arg(object.kind).arg(id),
                                           change + "(" + id + ")", "Item"}));
        EXPECT_TRUE(Store().IsObjectRetouchPending(object));
        if constexpr (kRequests) {
            EXPECT_EQ(HandSet(), columns + " 1 0");
        } else {
            EXPECT_TRUE(Store().IsModified());
        }

        Store().SetObjectRetouchPending(object, false, true);
        EXPECT_FALSE(Store().IsObjectRetouchPending(object));
        if constexpr (kRequests) {
            EXPECT_EQ(HandSet(), columns + " 0 -1");
        }
        Store().SetObjectRetouchPending(object, true, false);
        if constexpr (kRequests) {
            EXPECT_EQ(HandSet(), columns + " 1 0");
        }

        // What the next session reads is what was written.
        Reopen();
        EXPECT_TRUE(Store().IsObjectRetouchPending(object));
    }

    // A job file refuses the mark of anything but a subject and stays as it was.
    void Refused(const COrderObject& object)
    {
        EXPECT_FALSE(Store().IsObjectRetouchPending(object));
        try {
            Store().SetObjectRetouchPending(object, true, false);
            ADD_FAILURE() << "a job file took a retouch mark of kind " << object.kind;
        } catch (const CMyException& error) {
            EXPECT_EQ(error.code, E_INVALIDARG);
        }
        EXPECT_EQ(log.Take(), QStringList());
        EXPECT_FALSE(Store().IsModified());
        EXPECT_TRUE(Store().GetRetouchList(0).isEmpty());
    }

    std::unique_ptr<Maker> m_maker;
    RetouchEventLog log; // detached before the maker's document goes
    COrderObject folder, subject, family;
};

TYPED_TEST_SUITE_P(RetouchContract);

TYPED_TEST_P(RetouchContract, ASubjectsMarkIsSetClearedAndReadBackWithItsEvents)
{
    this->MarkAndClear(this->subject);
}

TYPED_TEST_P(RetouchContract, AFamilysMarkIsKeptWhereRequestsAre)
{
    if constexpr (TestFixture::kRequests)
        this->MarkAndClear(this->family);
    else
        this->Refused(this->family);
}

TYPED_TEST_P(RetouchContract, AFoldersMarkIsKeptWhereRequestsAre)
{
    if constexpr (TestFixture::kRequests)
        this->MarkAndClear(this->folder);
    else
        this->Refused(this->folder);
}

TYPED_TEST_P(RetouchContract, MarkedSubjectsAreInTheRetouchListAfterTheReopen)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID other = store.AddItemWithValues(this->folder.key, u"Bo", CDetailsValues());
    if constexpr (!TestFixture::kRequests) {
        EXPECT_TRUE(store.GetRetouchList(0xFF).isEmpty());
    }
    ASSERT_TRUE(store.SaveFile());
    this->log.Take();

    store.SetObjectRetouchPending(this->subject, true, true);
    EXPECT_EQ(this->log.Take(),
              QStringList({QStringLiteral("ObjectRetouchChange(2,%1)").arg(this->subject.key.toQString()),
                           QStringLiteral("ChangeItem(%1)").arg(this->subject.key.toQString()), "Item"}));
    if constexpr (!TestFixture::kRequests) {
        EXPECT_TRUE(store.IsModified());
    }
    store.SetObjectRetouchPending(COrderObject(COrderObject::Subject, other), true, false);
    this->Reopen();

    CTheDocumentImpl& reopened = this->Store();
    EXPECT_TRUE(reopened.IsObjectRetouchPending(this->subject));
    // Hand-set requests are listed without flags and with every job; a job file answers its
    // marked subjects whatever the flags.
    const QList<int> flags = TestFixture::kRequests ? QList<int>{0, 128} : QList<int>{0, 1, 4, 128};
    for (const int flag : flags) {
        const CRetouchList list = reopened.GetRetouchList(flag);
        ASSERT_EQ(list.size(), 2) << flag;
        QList<CObjectID> objects;
        for (const auto& [number, retouch] : list) {
            EXPECT_EQ(retouch.Object.kind, COrderObject::Subject);
            if constexpr (TestFixture::kRequests) {
                EXPECT_EQ(number, this->m_maker->Store().GetJobId());
                EXPECT_FALSE(retouch.RetouchID.empty());
            } else {
                // A job file's entry is the subject alone.
                EXPECT_EQ(number, 0);
                CRetouch expected;
                expected.Object = COrderObject(COrderObject::Subject, retouch.Object.key);
                expected.RetouchDate = COleDateTime(DATE(0));
                expected.Locked.At = COleDateTime(DATE(0));
                expected.Completed.At = COleDateTime(DATE(0));
                EXPECT_EQ(retouch, expected);
                EXPECT_EQ(retouch.RetouchDate.m_status, COleDateTime::valid);
            }
            objects << retouch.Object.key;
        }
        EXPECT_EQ(objects, (QList<CObjectID>{std::min(this->subject.key, other), std::max(this->subject.key, other)}));
    }

    reopened.SetObjectRetouchPending(this->subject, false, false);
    EXPECT_FALSE(reopened.IsObjectRetouchPending(this->subject));
    if constexpr (!TestFixture::kRequests) {
        EXPECT_EQ(reopened.GetRetouchList(1).size(), 1);
    }
}

// The retouching page completes a request: a forced lock, then an unlock with completion
// and the code just received. Neither sends an event.
TYPED_TEST_P(RetouchContract, TheRetouchingPageCompletesAMarkedRequestWithTheCodeItWasHanded)
{
    CTheDocumentImpl& store = this->Store();
    store.SetObjectRetouchPending(this->subject, true, false);
    ASSERT_TRUE(store.SaveFile());
    this->log.Take();
    const CRetouchList list = store.GetRetouchList(0);
    ASSERT_EQ(list.size(), 1);
    const CStringW request = list.at(0).second.RetouchID;

    const CStringW code = store.LockRetouch(request, u"Ann@desk1", true);
    EXPECT_TRUE(store.UnlockRetouch(request, code, true));
    EXPECT_EQ(this->log.Take(), QStringList());
    EXPECT_FALSE(store.IsModified());
    if constexpr (TestFixture::kRequests) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[2-9A-HJ-NP-Z]{8}$"))
                        .match(QString::fromStdU16String(code))
                        .hasMatch())
            << testsupport::Quoted(code);
        // Completing cleared the mark, as the next session reads it; a completed request is
        // locked again only by force.
        this->Reopen();
        EXPECT_FALSE(this->Store().IsObjectRetouchPending(this->subject));
        EXPECT_EQ(this->Store().LockRetouch(request, u"Bob", false), u"");
    } else {
        // A job file answers every lock alike and keeps its mark.
        EXPECT_EQ(QString::fromStdU16String(code), "{code}");
        EXPECT_TRUE(store.IsObjectRetouchPending(this->subject));
    }
}

// This session answers what the next one reads, also for a mark it had read before the
// request was completed.
TYPED_TEST_P(RetouchContract, ACompletedRequestsMarkIsAnsweredAtOnceAsTheNextSessionReadsIt)
{
    CTheDocumentImpl& store = this->Store();
    store.SetObjectRetouchPending(this->subject, true, false);
    ASSERT_TRUE(store.SaveFile());
    ASSERT_TRUE(store.IsObjectRetouchPending(this->subject));
    const CRetouchList list = store.GetRetouchList(0);
    ASSERT_EQ(list.size(), 1);
    const CStringW request = list.at(0).second.RetouchID;

    const CStringW code = store.LockRetouch(request, u"Ann@desk1", true);
    ASSERT_TRUE(store.UnlockRetouch(request, code, true));
    const bool pending = store.IsObjectRetouchPending(this->subject);
    this->Reopen();
    EXPECT_EQ(this->Store().IsObjectRetouchPending(this->subject), pending);
    // A database clears the mark with its request; a job file's locks change nothing.
    EXPECT_EQ(pending, !TestFixture::kRequests);
}

TYPED_TEST_P(RetouchContract, NoRequestIsLockedUnderAnIdNoRequestHas)
{
    CTheDocumentImpl& store = this->Store();
    this->log.Take();
    if constexpr (TestFixture::kRequests) {
        EXPECT_EQ(store.LockRetouch(u"999999", u"Ann", true), u"");
        EXPECT_EQ(store.LockRetouch(CStringW(), u"Ann", true), u"");
        EXPECT_FALSE(store.UnlockRetouch(u"999999", u"ABCDEFGH", true));
    } else {
        EXPECT_EQ(QString::fromStdU16String(store.LockRetouch(u"R1", u"ann", true)), "{code}");
        EXPECT_EQ(QString::fromStdU16String(store.LockRetouch(CStringW(), CStringW(), false)), "{code}");
        EXPECT_TRUE(store.UnlockRetouch(u"{code}", u"R1", true));
        EXPECT_TRUE(store.UnlockRetouch(CStringW(), CStringW(), false));
    }
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(this->log.Take(), QStringList());
}

REGISTER_TYPED_TEST_SUITE_P(RetouchContract, ASubjectsMarkIsSetClearedAndReadBackWithItsEvents,
                            AFamilysMarkIsKeptWhereRequestsAre, AFoldersMarkIsKeptWhereRequestsAre,
                            MarkedSubjectsAreInTheRetouchListAfterTheReopen,
                            TheRetouchingPageCompletesAMarkedRequestWithTheCodeItWasHanded,
                            ACompletedRequestsMarkIsAnsweredAtOnceAsTheNextSessionReadsIt,
                            NoRequestIsLockedUnderAnIdNoRequestHas);

} // namespace retouchtest
