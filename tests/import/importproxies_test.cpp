/*
 * Checks how import proxies carry details, labels, image matches and pre-orders between the import
 * and a document. A test makes a Proxy with an object kind and an ID, and the kind decides which
 * document call the base classes use. Behind the document stands an InfoStore, which gives
 * prepared answers and records calls, their arguments and the values written. The tests at the end
 * cover the conversions between VARIANT and QVariant that the details pass through.
 */
#include "import/importproxies.h"
#include "platform/oledatetime.h"
#include "document/core/infostore.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// A proxy of any kind over the test document.
class Proxy : public ObjectWithOrders {
public:
    // The kind is a constructor argument, so one class can stand for a folder, subject, family,
    // job or image.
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

// The subject S1 has a value for F2 and one for F9, which is no defined field; F1 and F3 are
// defined but have no value.
class ImportProxiesTest : public ::testing::Test {
protected:
    ImportProxiesTest()
    {
        CDetailsFields items;
        items.Add(CDetailsField(u"F1", QStringLiteral("One")));
        items.Add(CDetailsField(u"F2", QStringLiteral("Two"), DetailTypeInteger));
        items.Add(CDetailsField(u"F3", QStringLiteral("Three")));
        // Subjects and the job get the same fields, which is what lets the job test below use F3.
        store().detailsSetup.ItemFields = items;
        store().detailsSetup.FileFields = items;
        InfoStore::Item subject;
        subject.values.SetValue(u"F2", VariantFromI4(5));
        subject.values.SetValue(u"F9", VariantFromQString(QStringLiteral("not a field")));
        store().items[u"S1"] = subject;
        // Fixed answers: whatever image is asked for, its match entry is E7.
        store().SetAnswer("GetImageMatchEntry", CObjectID(u"E7"));
        store().SetAnswer("GetItemLabel", CStringW(u"Label S"));
        store().SetAnswer("GetFamilyLabel", CStringW(u"Label F"));
    }
    InfoStore& store() { return *m_job.store; }
    CTheDocument* document() { return m_job.document.get(); }

    InfoDocument m_job;
};

TEST_F(ImportProxiesTest, DetailsHoldOneEntryPerDefinedField)
{
    Proxy subject(document(), ObjectWithDetails::KindSubject, u"S1");
    const ObjectWithDetails::Details& details = subject.GetDetails();
    // The defined fields set the entries, not the stored values. F1 and F3 are there with an
    // invalid QVariant, and F9 is left out.
    ASSERT_EQ(details.size(), 3);
    EXPECT_FALSE(details.value(u"F1").isValid());
    EXPECT_EQ(details.value(u"F2"), QVariant(5));
    EXPECT_FALSE(details.value(u"F3").isValid());
    EXPECT_FALSE(details.contains(u"F9"));
}

TEST_F(ImportProxiesTest, DetailsAreLoadedOnceAndWrittenWhole)
{
    Proxy subject(document(), ObjectWithDetails::KindSubject, u"S1");
    subject.GetDetails();
    // Changed behind the proxy's back after its first read. The copy below must still show no F1,
    // because the details are not loaded again.
    store().items[u"S1"].values.SetValue(u"F1", VariantFromQString(QStringLiteral("later")));
    EXPECT_FALSE(subject.CopyDetails().value(u"F1").isValid());

    ObjectWithDetails::Details changed;
    changed.insert(u"F1", QStringLiteral("one"));
    changed.insert(u"F3", QVariant(true)); // written as a value of the text field
    subject.SetDetails(changed);
    // The proxy keeps what it was given, so F3 is still a bool here although it is written to the
    // document as text.
    EXPECT_EQ(subject.GetDetails(), changed);
    const CDetailsValues& written = store().written.at(u"S1");
    EXPECT_EQ(BstrToQString(written.GetValue(u"F1").bstrVal), "one");
    EXPECT_TRUE(written.HasValue(u"F3"));
    EXPECT_EQ(written.GetValue(u"F3").vt, VT_BSTR);
    // The new details replace the old ones whole: F2 was 5 before and is not carried over.
    EXPECT_FALSE(written.HasValue(u"F2"));
}

TEST_F(ImportProxiesTest, JobDetailsUseTheJobFields)
{
    store().jobValues.SetValue(u"F3", VariantFromQString(QStringLiteral("job")));
    Proxy job(document(), ObjectWithDetails::KindJob, CObjectID());
    EXPECT_EQ(job.GetDetails().value(u"F3"), QVariant(QStringLiteral("job")));
    // Even empty details are written, and for the job they go under the empty ID.
    job.SetDetails({});
    EXPECT_EQ(store().written.count(CObjectID()), 1u);
}

TEST_F(ImportProxiesTest, LabelsBelongToSubjectsAndFamilies)
{
    Proxy subject(document(), ObjectWithDetails::KindSubject, u"S1");
    Proxy family(document(), ObjectWithDetails::KindFamily, u"A1");
    Proxy folder(document(), ObjectWithDetails::KindFolder, u"D1");
    EXPECT_EQ(subject.GetLabel(), "Label S");
    EXPECT_EQ(family.GetLabel(), "Label F");
    EXPECT_TRUE(folder.GetLabel().isEmpty());

    // From here on only the writes are recorded. A folder has no label, so its SetLabel must cause
    // no call.
    store().calls.clear();
    subject.SetLabel(QStringLiteral("new"));
    family.SetLabel(QStringLiteral("new"));
    folder.SetLabel(QStringLiteral("new"));
    EXPECT_EQ(store().CallNames(), QStringList({"SetItemLabel", "SetFamilyLabel"}));
    EXPECT_EQ(store().calls[0].args, QStringList({"S1", "new"}));
}

// Whatever the kind, the image's entry is looked up and its present match removed. Folders,
// subjects and families are then matched; a job or an image has no such call, so the image ends
// unmatched and the result is still true.
TEST_F(ImportProxiesTest, MatchImageClearsTheEntryAndMatchesByKind)
{
    struct Case {
        int kind;
        QStringList calls;
    };
    const Case cases[] = {
        {ObjectWithDetails::KindFolder, {"GetImageMatchEntry", "RemoveMatchObject", "MatchWithFolder"}},
        {ObjectWithDetails::KindSubject, {"GetImageMatchEntry", "RemoveMatchObject", "MatchWithItem"}},
        {ObjectWithDetails::KindFamily, {"GetImageMatchEntry", "RemoveMatchObject", "MatchWithFamily"}},
        {ObjectWithDetails::KindJob, {"GetImageMatchEntry", "RemoveMatchObject"}},
        {ObjectWithDetails::KindImage, {"GetImageMatchEntry", "RemoveMatchObject"}},
    };
    for (const Case& c : cases) {
        store().calls.clear();
        Proxy proxy(document(), c.kind, u"X1");
        EXPECT_TRUE(proxy.MatchImage(u"IM5"));
        EXPECT_EQ(store().CallNames(), c.calls) << c.kind;
        EXPECT_EQ(store().calls[0].args, QStringList({"IM5"}));
        EXPECT_EQ(store().calls[1].args, QStringList({"E7"}));
        // Only the kinds with a match call have a third entry to look at. It pairs the entry E7
        // with the proxy's own ID, X1.
        if (c.calls.size() == 3) {
            EXPECT_EQ(store().calls[2].args, QStringList({"E7", "X1"}));
        }
    }
}

TEST_F(ImportProxiesTest, PreOrdersGoToTheOwnerOfTheObjectKind)
{
    struct Case {
        int kind;
        int owner;
    };
    // The numbers are the owner kinds that COrderObject takes, and they follow an order of their
    // own, such as 4 for a family.
    for (const Case& c : {Case{ObjectWithDetails::KindFolder, 1}, Case{ObjectWithDetails::KindSubject, 2},
                          Case{ObjectWithDetails::KindFamily, 4}, Case{ObjectWithDetails::KindJob, 0}}) {
        store().calls.clear();
        Proxy proxy(document(), c.kind, u"X1");
        proxy.RemovePreOrders(u"SET");
        ASSERT_EQ(store().CallNames(), QStringList({"RemovePreOrders"}));
        EXPECT_EQ(store().lastOwner, COrderObject(c.owner, u"X1"));
        // The set is the second argument. value(1) gives empty text if it is missing, so the check
        // fails instead of reading past the list.
        EXPECT_EQ(store().calls[0].args.value(1), "SET");
    }
}

TEST(ImportProxies, VariantToQVariant)
{
    VARIANT i2;
    i2.vt = VT_I2;
    i2.iVal = -3;
    VARIANT ui4;
    ui4.vt = VT_UI4;
    ui4.ulVal = 0xFFFFFFFFu;
    VARIANT r4;
    r4.vt = VT_R4;
    r4.fltVal = 1.5f;
    VARIANT ui1;
    ui1.vt = VT_UI1;
    ui1.bVal = 1;
    VARIANT null;
    null.vt = VT_NULL;

    EXPECT_EQ(VariantToQVariant(i2), QVariant(-3));
    EXPECT_EQ(VariantToQVariant(VariantFromI4(7)), QVariant(7));
    EXPECT_EQ(VariantToQVariant(r4), QVariant(1.5f));
    // Checked on its own because QVariant compares numbers by value, so a double of 1.5 would pass
    // the line above.
    EXPECT_EQ(VariantToQVariant(r4).userType(), QMetaType::Float);
    EXPECT_EQ(VariantToQVariant(VariantFromR8(2.25)), QVariant(2.25));
    // A date comes back as its plain day number in a double, not as a QDate.
    EXPECT_EQ(VariantToQVariant(VariantFromDate(45000.5)), QVariant(45000.5));
    EXPECT_EQ(VariantToQVariant(VariantFromQString(QStringLiteral("t"))), QVariant(QStringLiteral("t")));
    EXPECT_EQ(VariantToQVariant(ui4), QVariant(0xFFFFFFFFu));
    // Types outside the supported ones give an invalid QVariant, including a bool, a currency
    // amount and a single byte.
    for (const VARIANT& other : {VARIANT(), null, VariantFromBool(true), VariantFromCy(CY{10000}), ui1})
        EXPECT_FALSE(VariantToQVariant(other).isValid()) << other.vt;
}

TEST(ImportProxies, QVariantToVariant)
{
    EXPECT_EQ(QVariantToVariant(QVariant(-4)).lVal, -4);
    // An unsigned number is stored as a signed one with the same bits: 0xFFFFFFFE reads as -2.
    const VARIANT u = QVariantToVariant(QVariant(0xFFFFFFFEu));
    EXPECT_EQ(u.vt, VT_I4);
    EXPECT_EQ(u.lVal, -2);
    EXPECT_EQ(QVariantToVariant(QVariant(0.5)).vt, VT_R8);
    EXPECT_EQ(BstrToQString(QVariantToVariant(QVariant(QStringLiteral("x"))).bstrVal), "x");
    // A date without a time becomes midnight of that day.
    const VARIANT date = QVariantToVariant(QVariant(QDate(2000, 1, 2)));
    EXPECT_EQ(date.vt, VT_DATE);
    EXPECT_EQ(date.date, COleDateTime(2000, 1, 2, 0, 0, 0).m_dt);
    // These give an empty VARIANT. The float is among them although the other direction can
    // produce one, so such a value does not survive a round trip.
    for (const QVariant& other : {QVariant(), QVariant(true), QVariant(1.5f), QVariant(qlonglong(1)),
                                  QVariant(QDateTime::currentDateTime()), QVariant(QDate())})
        EXPECT_EQ(QVariantToVariant(other).vt, VT_EMPTY) << other.typeName();
}

TEST(ImportProxies, NullOrEmpty)
{
    EXPECT_TRUE(IsNullOrEmptyQVariant(QVariant()));
    EXPECT_TRUE(IsNullOrEmptyQVariant(QVariant(QString())));
    EXPECT_TRUE(IsNullOrEmptyQVariant(QVariant(QStringLiteral(""))));
    // A space is content, and so is the number 0 below; only an invalid value or text of length
    // zero counts as empty.
    EXPECT_FALSE(IsNullOrEmptyQVariant(QVariant(QStringLiteral(" "))));
    EXPECT_FALSE(IsNullOrEmptyQVariant(QVariant(0)));
}

} // namespace
