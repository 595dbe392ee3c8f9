// An SQL job written to a job file and opened again: its orders, its pre-orders and its
// retouch requests are all there, a request of a subject without any pre-order too. A date
// read back from the database stays a date, on another workstation and in the job file.

#include "documentwkz_testing.h"

#include "document/core/document.h"
#include "document/core/mergeengine.h"
#include "document/core/sqljobmaker.h"
#include "document/merge/documentmerge.h"
#include "document/orders/packages.h"
#include "document/details/details.h"
#include "document/store/orderobject.h"
#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"
#include "support/answeringprompt.h"


namespace {

// Gives the document calls the UTF-16 string they take for a path; the tests build their paths as
// QString.
CStringW W(const QString& text)
{
    return text.toStdU16String();
}

// Each test runs with a merge engine installed for it alone, and the engine that was set before
// comes back afterwards.
class SqlJobExport : public wkztest::JobFileTest {
protected:
    void SetUp() override
    {
        wkztest::JobFileTest::SetUp();
        // Setting null hands back the engine in place so far. This has to come before
        // InstallMergeEngine, or TearDown would put back the test's own engine.
        m_previousEngine = SetMergeEngine(nullptr);
        InstallMergeEngine();
    }
    void TearDown() override
    {
        SetMergeEngine(m_previousEngine);
        wkztest::JobFileTest::TearDown();
    }

    MergeEngine* m_previousEngine = nullptr;
};

TEST_F(SqlJobExport, TheJobFileCarriesOrdersPreOrdersAndRetouchRequests)
{
    const std::string missing = SqlJobMaker::Missing();
    // A non-empty text says what the SQL job needs and lacks. The skip leaves the test here,
    // before a SqlJobMaker is constructed.
    if (!missing.empty())
        GTEST_SKIP() << missing;
    SqlJobMaker maker;
    CTheDocument& source = maker.Document();
    const CObjectID folder = source.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const auto addSubject = [&](const CStringW& name) {
        return COrderObject(COrderObject::Subject, source.AddItemWithValues(folder, name, CDetailsValues()));
    };
    const COrderObject subject = addSubject(u"Ann");
    const COrderObject ben = addSubject(u"Ben");
    const COrderObject cy = addSubject(u"Cy");
    // The job's offer: processing makes orders only of the packages it has.
    CPackages packages;
    packages.AddPackage(u"B", u"Basic", COleCurrency());
    packages.AddPackage(u"C", u"Class photo", COleCurrency());
    source.SetPackages(packages);
    ASSERT_FALSE(source.AddPreOrderFromCode(ben, u"B", CStringW(), CObjectID()).IsEmpty());
    // The order of calls sets up both states: Ben's pre-order exists by now and becomes an order,
    // while Cy's is added only afterwards and so stays a bare pre-order.
    source.ProcessPreOrders(u"*");
    ASSERT_EQ(source.GetOrders().size(), 1) << "Ben's pre-order became an order";
    ASSERT_FALSE(source.AddPreOrderFromCode(cy, u"C", CStringW(), CObjectID()).IsEmpty());
    // Ann has no pre-order; Cy has one that is not processed.
    source.SetObjectRetouchPending(subject, true, false);
    source.SetObjectRetouchPending(cy, true, false);
    ASSERT_TRUE(source.IsObjectRetouchPending(subject));

    // Must be alive before the save, so that whatever the save asks or reports lands in its texts,
    // which also explain a failed assertion.
    testsupport::AnsweringPrompt prompt;
    const QString file = path(QStringLiteral("export.wkz"));
    ASSERT_TRUE(source.SaveCopyToJobFile(W(file), false, true, false))
        << prompt.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();

    CTheDocument copy(CTheDocument::StoreJobFile);
    ASSERT_TRUE(copy.OpenFile(W(file), 7));
    // Subjects are matched by item key, not by object id: the key is read from the source and
    // looked up in the copy, so nothing relies on both documents using the same ids.
    const auto inCopy = [&](const COrderObject& object) {
        return COrderObject(COrderObject::Subject, copy.FindItemByKey(source.GetItemKey(object.key)));
    };
    // Stops the test if a subject was not found, as the checks below would otherwise ask about an
    // empty object.
    for (const COrderObject& object : {subject, ben, cy})
        ASSERT_FALSE(inCopy(object).key.IsEmpty());
    EXPECT_EQ(copy.GetOrders().size(), 1);
    // Processing does not use a pre-order up: Ben still has his beside the order made from it.
    EXPECT_TRUE(copy.HasPreOrder(inCopy(ben), CStringW()));
    EXPECT_TRUE(copy.HasPreOrder(inCopy(cy), CStringW()));
    EXPECT_TRUE(copy.IsObjectRetouchPending(inCopy(subject))) << "a request without a pre-order";
    EXPECT_TRUE(copy.IsObjectRetouchPending(inCopy(cy)));
    EXPECT_FALSE(copy.IsObjectRetouchPending(inCopy(ben)));
    // Ann and Cy make two; Ben never had a request.
    EXPECT_EQ(copy.GetRetouchList(0).size(), 2);
}

TEST_F(SqlJobExport, ADateReadBackStaysADateOnAnotherWorkstationAndInTheJobFile)
{
    const std::string missing = SqlJobMaker::Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // The expected text "04.06.19" is the German short form, so the locale is fixed for the whole
    // test.
    const ScopedUserLocale locale(QLocale(QLocale::German, QLocale::Germany));
    SqlJobMaker maker;
    CDetailsFields wanted;
    wanted.Add(CDetailsField(CObjectID(), QStringLiteral("Shot day"), DetailTypeDate));
    // The field goes in with an empty id; the usable one is taken from the set that SetItemFields
    // returns.
    const CObjectID shotDay = maker.SetItemFields(wanted).GetAt(0).Id;
    CTheDocument& source = maker.Document();
    const CObjectID folder = source.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID ann = source.AddItemWithValues(folder, u"Ann", CDetailsValues());
    source.SetItemDetailValue(ann, shotDay, VariantFromDate(COleDateTime(2019, 6, 4, 0, 0, 0).m_dt));
    const CStringW key = source.GetItemKey(ann);

    // Type and text are both needed: a value turned into the string "04.06.19" would pass the text
    // check and fail only on VT_DATE.
    const auto expectTheDay = [](const VARIANT& value, const char* where) {
        EXPECT_EQ(value.vt, VT_DATE) << where;
        EXPECT_EQ(VariantToDisplayText(value), QStringLiteral("04.06.19")) << where;
    };
    const std::unique_ptr<CTheDocument> other = maker.OpenElsewhere();
    expectTheDay(other->GetItemDetailValue(other->FindItemByKey(key), shotDay), "on a second connection");

    testsupport::AnsweringPrompt prompt;
    const QString file = path(QStringLiteral("dates.wkz"));
    // The export runs from the second document, not from the one that set the value, so the date
    // in the file has been through the database first.
    ASSERT_TRUE(other->SaveCopyToJobFile(W(file), false, false, false))
        << prompt.texts.join(QLatin1Char('\n')).toStdString();
    CTheDocument copy(CTheDocument::StoreJobFile);
    ASSERT_TRUE(copy.OpenFile(W(file), 7));
    const CDetailsFields fields = copy.GetItemDetailFields();
    ASSERT_TRUE(fields.HasName(QStringLiteral("Shot day")));
    // The job file's field is found by its name and its own id is used, since shotDay is an id of
    // the SQL job.
    expectTheDay(copy.GetItemDetailValue(copy.FindItemByKey(key), fields.GetByName(QStringLiteral("Shot day")).Id),
                 "in the exported job file");
}

} // namespace
