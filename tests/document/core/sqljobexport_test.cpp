// An SQL job written to a job file and opened again: its orders, its pre-orders and its
// retouch requests are all there, a request of a subject without any pre-order too.

#include "documentwkz_testing.h"

#include "document/core/document.h"
#include "document/core/mergeengine.h"
#include "document/core/sqljobmaker.h"
#include "document/merge/documentmerge.h"
#include "document/orders/packages.h"
#include "document/store/orderobject.h"
#include "support/answeringprompt.h"


namespace {

CStringW W(const QString& text)
{
    return text.toStdU16String();
}

class SqlJobExport : public wkztest::JobFileTest {
protected:
    void SetUp() override
    {
        wkztest::JobFileTest::SetUp();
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
    source.ProcessPreOrders(u"*");
    ASSERT_EQ(source.GetOrders().size(), 1) << "Ben's pre-order became an order";
    ASSERT_FALSE(source.AddPreOrderFromCode(cy, u"C", CStringW(), CObjectID()).IsEmpty());
    // Ann has no pre-order; Cy has one that is not processed.
    source.SetObjectRetouchPending(subject, true, false);
    source.SetObjectRetouchPending(cy, true, false);
    ASSERT_TRUE(source.IsObjectRetouchPending(subject));

    testsupport::AnsweringPrompt prompt;
    const QString file = path(QStringLiteral("export.wkz"));
    ASSERT_TRUE(source.SaveCopyToJobFile(W(file), false, true, false))
        << prompt.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();

    CTheDocument copy(CTheDocument::StoreJobFile);
    ASSERT_TRUE(copy.OpenFile(W(file), 7));
    const auto inCopy = [&](const COrderObject& object) {
        return COrderObject(COrderObject::Subject, copy.FindItemByKey(source.GetItemKey(object.key)));
    };
    for (const COrderObject& object : {subject, ben, cy})
        ASSERT_FALSE(inCopy(object).key.IsEmpty());
    EXPECT_EQ(copy.GetOrders().size(), 1);
    EXPECT_TRUE(copy.HasPreOrder(inCopy(ben), CStringW()));
    EXPECT_TRUE(copy.HasPreOrder(inCopy(cy), CStringW()));
    EXPECT_TRUE(copy.IsObjectRetouchPending(inCopy(subject))) << "a request without a pre-order";
    EXPECT_TRUE(copy.IsObjectRetouchPending(inCopy(cy)));
    EXPECT_FALSE(copy.IsObjectRetouchPending(inCopy(ben)));
    EXPECT_EQ(copy.GetRetouchList(0).size(), 2);
}

} // namespace
