// Completing retouch requests with Shift+Ctrl+R on the retouching page, on either store: a job
// file's request is its subject's mark, which completing clears; an SQL job's request stays
// completed. Either way the other subject's request is left as it was, also after reopening.

#include "modes/orders/ordersjob.h"

#include "controls/gridctrl.h"
#include "document/orders/retouchessql.h"
#include "foundation/options.h"
#include "modes/preorders/retouchpage.h"
#include "support/answeringprompt.h"

#include <QTest>

using namespace orderstest;

namespace {

// The fixture is parameterised, so the test runs once for a job file and once for an SQL job;
// Requests() and Marked() read the same facts from either store.
class RetouchCompletion : public OrdersJobTest {
protected:
    // Completed requests must be hidden here, because the test takes a row's disappearance as the
    // sign of completion.
    void SetUp() override
    {
        OrdersJobTest::SetUp();
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersShowCompleted = false;
    }
    // Looks the page up anew on each call, so no pointer outlives the frame that the test closes
    // and shows again.
    CRetouchPage& Page() { return *Job().View().Page(COrdersView::RetouchPage)->findChild<CRetouchPage*>(); }
    CGridCtrl& Grid() { return Page().Grid(); }
    CObjectID MarkedSubject(const QString& first, const QString& last)
    {
        const CObjectID id = Job().AddSubject(first, last);
        Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, id), true, false);
        return id;
    }
    bool Marked(const CObjectID& subject)
    {
        return Document().IsObjectRetouchPending(COrderObject(COrderObject::Subject, subject));
    }
    // The subject of each request the store lists -> its status.
    std::map<CObjectID, LONG> Requests()
    {
        // Keyed by subject, so a second request for one subject would overwrite the first; each
        // test subject is marked just once.
        std::map<CObjectID, LONG> requests;
        // Both flags are passed so that a completed request is returned as well as an open one.
        for (const auto& [job, retouch] : Document().GetRetouchList(RetouchListPending | RetouchListCompleted))
            requests[retouch.Object.key] = retouch.Status;
        return requests;
    }
    // The row naming the subject, as the user finds it by its name.
    int RowOf(const CObjectID& subject)
    {
        const QString name = QString::fromStdU16String(Document().GetObjectDisplayName(COrderObject(COrderObject::Subject, subject)));
        // Row 0 is the header. The result is -1 when no row bears the name, so subjects need
        // distinct names.
        for (int row = 1; row < Grid().GetRowCount(); ++row) {
            if (Grid().GetItemText(row, 2) == name)
                return row;
        }
        return -1;
    }

    testsupport::OptionsScope m_options;
};

TEST_P(RetouchCompletion, ShiftCtrlRCompletesTheClickedSubjectsRequestOnly)
{
    const CObjectID ann = MarkedSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = MarkedSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    COrdersFrame& frame = Job().ShowFrame(COrdersView::RetouchPage);
    const int row = RowOf(ann);
    ASSERT_GT(row, 0) << "each marked subject has a row of its own";
    ASSERT_GT(RowOf(ben), 0) << "each marked subject has a row of its own";

    // A real mouse click selects the row, so the grid's own input handling is part of what is
    // tested.
    QRect cell;
    ASSERT_TRUE(Grid().GetCellRect(row, 1, &cell));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(Grid().IsRowSelected(row));
    // Must exist before the key is pressed: it collects the texts of prompts, and completing an
    // unlocked request should raise none.
    testsupport::AnsweringPrompt prompt;
    frame.activateWindow();
    Grid().setFocus();
    QTest::keyClick(Grid().viewport(), Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);

    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RowOf(ann), -1) << "the completed request leaves the list";
    EXPECT_GT(RowOf(ben), 0) << "the other request stays listed";
    EXPECT_FALSE(Marked(ann));
    EXPECT_TRUE(Marked(ben));

    Job().CloseFrame();
    Job().Reopen();
    EXPECT_FALSE(Marked(ann)) << "after reopening";
    EXPECT_TRUE(Marked(ben)) << "after reopening";
    const std::map<CObjectID, LONG> requests = Requests();
    // The fallback -2 differs from both open (0) and completed (-1), so a missing request fails
    // the comparison instead of passing as open.
    EXPECT_EQ(requests.count(ben) ? requests.at(ben) : -2, 0) << "Ben's request is still open";
    if (Job().IsSql()) {
        ASSERT_EQ(requests.count(ann), 1u) << "an SQL job keeps the completed request";
        EXPECT_EQ(requests.at(ann), -1);
    } else {
        EXPECT_EQ(requests.count(ann), 0u) << "a job file's request went with the mark";
    }
    // The earlier frame was closed, so this list is built from the reopened job and shows what was
    // really stored.
    Job().ShowFrame(COrdersView::RetouchPage);
    EXPECT_EQ(RowOf(ann), -1);
    EXPECT_GT(RowOf(ben), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, RetouchCompletion, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
