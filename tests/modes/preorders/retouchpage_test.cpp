// The retouching page on an SQL job: requests made by marking subjects, completing them, the
// completed ones in grey with "Show completed", and requests another workstation holds.

#include "modes/orders/ordersjob.h"

#include "controls/gridctrl.h"
#include "document/orders/retouchessql.h"
#include "foundation/options.h"
#include "modes/orders/ordersevents.h"
#include "modes/preorders/retouchpage.h"
#include "support/answeringprompt.h"
#include "support/optionsscope.h"
#include "support/screenshot.h"

using namespace orderstest;

namespace {

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

class RetouchPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<OrdersJob>(kSqlJob);
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersShowCompleted = false;
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    CRetouchPage& Page()
    {
        return *m_job->View().Page(COrdersView::RetouchPage)->findChild<CRetouchPage*>();
    }
    CGridCtrl& Grid() { return Page().Grid(); }
    CObjectID MarkedSubject(const QString& first, const QString& last)
    {
        const CObjectID id = m_job->AddSubject(first, last);
        Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, id), true, false);
        return id;
    }
    // The status of each request the store holds for the job.
    std::map<CStringW, LONG> Statuses()
    {
        std::map<CStringW, LONG> statuses;
        for (const auto& [job, retouch] : Document().GetRetouchList(0))
            statuses[retouch.RetouchID] = retouch.Status;
        return statuses;
    }

    testsupport::OptionsScope m_options;
    std::unique_ptr<OrdersJob> m_job;
};

TEST_F(RetouchPage, MarkedSubjectsAreListedUnderTheRowOfRequestsWithoutOrder)
{
    MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    m_job->ShowFrame(COrdersView::RetouchPage);
    const CObjectID ann = MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));

    ASSERT_EQ(Grid().GetRowCount(), 4);
    EXPECT_EQ(Grid().GetItemText(1, 1), QStringLiteral("/%R+"));
    EXPECT_TRUE(Page().RowKey(1).second.empty());
    EXPECT_EQ(Grid().GetItemText(2, 1), QStringLiteral(".."));
    EXPECT_EQ(Grid().GetItemText(2, 2), Q(Document().GetItemDisplayName(ann))) << "targets sort by name";
    EXPECT_FALSE(Page().RowKey(2).second.empty());

    GetOptions().OrdersFilter = 3; // online orders only
    Document().FireEvent(OrdersFilterEvent());
    EXPECT_EQ(Grid().GetRowCount(), 1) << "requests without order are paper work";
}

TEST_F(RetouchPage, CompletingAnOrderRowCompletesItsRequestsAndShowCompletedGreysThem)
{
    MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    m_job->ShowFrame(COrdersView::RetouchPage);
    ASSERT_EQ(Grid().GetRowCount(), 4);
    EXPECT_EQ(Page().OnUpdateCommand(CRetouchPage::CmdRetouchingCompleted), std::optional<bool>(false));

    Grid().SetRowSelected(1, true);
    testsupport::AnsweringPrompt prompt;
    ASSERT_TRUE(m_job->View().OnCommand(CRetouchPage::CmdRetouchingCompleted));

    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Grid().GetRowCount(), 1) << "completed requests leave the list";
    const std::map<CStringW, LONG> statuses = Statuses();
    ASSERT_EQ(statuses.size(), 2u);
    for (const auto& [id, status] : statuses)
        EXPECT_EQ(status, -1) << Q(id).toStdString();

    GetOptions().OrdersShowCompleted = true;
    Document().FireEvent(OrdersFilterEvent());
    ASSERT_EQ(Grid().GetRowCount(), 4);
    for (int row = 2; row <= 3; ++row) {
        EXPECT_EQ(Grid().GetCell(row, 1)->fgColour, CRetouchPage::kCompletedColour) << row;
    }
}

TEST_F(RetouchPage, ARequestAnotherWorkstationHoldsIsReportedAndLeftLocked)
{
    MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    m_job->ShowFrame(COrdersView::RetouchPage);
    ASSERT_EQ(Grid().GetRowCount(), 4);
    const CStringW held = Page().RowKey(3).second;
    const CStringW free = Page().RowKey(2).second;
    ASSERT_FALSE(Document().LockRetouch(held, u"retoucher@desk2", false).empty());

    Grid().SetRowSelected(2, true);
    Grid().SetRowSelected(3, true);
    testsupport::AnsweringPrompt prompt;
    Page().OnRetouchingCompleted();

    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.first().startsWith(QStringLiteral("1 of the requests"))) << prompt.texts.first().toStdString();
    const std::map<CStringW, LONG> statuses = Statuses();
    EXPECT_EQ(statuses.at(free), -1);
    EXPECT_EQ(statuses.at(held), 1) << "not taken from the other workstation";
    EXPECT_EQ(Grid().GetRowCount(), 1) << "a locked request is not listed";
}

TEST(RetouchScreenshot, Page)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    testsupport::OptionsScope options;
    GetOptions().OrdersFilter = 0;
    GetOptions().OrdersShowCompleted = true;
    OrdersJob job(kSqlJob);
    for (const char* name : {"Ann", "Ben", "Cy"}) {
        const CObjectID id = job.AddSubject(QString::fromLatin1(name), QStringLiteral("Archer"));
        job.Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, id), true, false);
    }
    COrdersFrame& frame = job.ShowFrame(COrdersView::RetouchPage, QSize(1240, 520));
    auto* page = frame.View().Page(COrdersView::RetouchPage)->findChild<CRetouchPage*>();
    ASSERT_NE(page, nullptr);
    page->Grid().SetRowSelected(4, true);
    page->OnRetouchingCompleted();
    testsupport::SaveScreenshot(frame, QStringLiteral("retouch-page"));
    EXPECT_EQ(page->Grid().GetRowCount(), 5);
}

} // namespace
