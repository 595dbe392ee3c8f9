// F3 in the Details mode: the order-code dialog for the selected subjects, whose code becomes a
// pre-order of each of them in the default set, with a customer of its own when one was
// filled in; on a job file and on an SQL job.

#include "detailsjob.h"

#include "document/orders/customer.h"
#include "document/orders/packages.h"
#include "document/store/orderobject.h"
#include "document/ui/customerdlg.h"
#include "document/ui/ordercodedlg.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace detailstest;

namespace {

// Runs `answer` on the first modal dialog of the class that shows within a second.
template <class Dialog>
void AnswerWhenShown(std::function<void(Dialog&)> answer)
{
    // The poll sits on the heap because this function returns before the timer first fires; the
    // queued shots share ownership of it.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [poll, answer](int left) {
        // The cast gives null when no modal window is up or another class of dialog is on top, so
        // polling goes on past a dialog meant for a different answer.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            return;
        }
        // A hundred waits of 10 ms make up the second. Once `left` reaches 0 no further shot is
        // queued, and a dialog that shows later is left unanswered.
        if (left > 0)
            QTimer::singleShot(10, [poll, left] { (*poll)(left - 1); });
    };
    // Nothing runs until an event loop does, so the answer has to be queued before the key or
    // command that opens the dialog.
    QTimer::singleShot(0, [poll] { (*poll)(100); });
}

class DetailsAddOrder : public DetailsJobTest {
protected:
    // The key goes where the user's focus is: in the grid.
    void PressF3()
    {
        CGridCtrl& grid = Job().Subjects().Grid();
        // A closed dialog leaves no active window offscreen; the frame's keys need one.
        QApplication::setActiveWindow(grid.window());
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F3);
        QCoreApplication::processEvents();
    }

    // An empty customer asks for the pre-orders that belong to no customer, not for those of all
    // customers; the empty last argument stands for the default set.
    QList<COrderCodeLine> Lines(const CObjectID& subject, const CObjectID& customer = CObjectID())
    {
        return Document().GetPreOrderLines(COrderObject(COrderObject::Subject, subject), customer.text(), CObjectID());
    }
};

// Two of three subjects are selected, so the third shows that the order follows the selection. The
// dialog is cancelled once and then filled in, and the result is read back from the reopened job.
TEST_P(DetailsAddOrder, F3BooksTheTypedCodeForEachSelectedSubject)
{
    CPackages packages;
    // CY counts ten-thousandths, so 50000 is a price of 5.00. The package has to be in the job
    // before F3, as the dialog's starting state is checked against it.
    packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
    Document().SetPackages(packages);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const CObjectID cid = Job().AddSubject(QStringLiteral("Cid"), QStringLiteral("Cole"));
    Job().ShowFrame();
    Job().Frame().Tree().Tree().setCurrentItem(Job().Frame().Tree().AllItem());
    QCoreApplication::processEvents();
    CGridCtrl& grid = Job().Subjects().Grid();
    // The selection is cleared first so that the command's state is tested from a known start: off
    // with no row, on with two.
    grid.SelectAll(false);
    EXPECT_EQ(Job().Frame().OnUpdateCommand(35285), std::optional<bool>(false)) << "no row selected";
    grid.SetRowSelected(Job().Subjects().FindRow(ann), true);
    grid.SetRowSelected(Job().Subjects().FindRow(ben), true);
    EXPECT_EQ(Job().Frame().OnUpdateCommand(35285), std::optional<bool>(true));

    // Cancel books nothing.
    AnswerWhenShown<COrderCodeDlg>([](COrderCodeDlg& dialog) { dialog.reject(); });
    PressF3();
    EXPECT_TRUE(Lines(ann).isEmpty());

    bool startedWithPackage = false;
    AnswerWhenShown<COrderCodeDlg>([&](COrderCodeDlg& dialog) {
        // The state is read before any key is typed, as it is the one the dialog opens with that
        // counts.
        startedWithPackage = dialog.GetState() == COrderCodeDlg::PackageCode;
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("B"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Tab);
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("7"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    });
    PressF3();
    EXPECT_TRUE(startedWithPackage) << "the job has packages";
    EXPECT_TRUE(Document().GetCustomers().isEmpty()) << "no customer was filled in";

    Job().CloseFrame();
    Job().Reopen();
    // Reading after the reopen shows that the pre-orders reached the store and were not just held
    // by the open document.
    for (const CObjectID& subject : {ann, ben}) {
        const QList<COrderCodeLine> lines = Lines(subject);
        // Exactly one line also shows that the cancelled dialog added none, and it guards the call
        // of first() below.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(QString::fromStdU16String(lines.first().packageCode), "B");
    }
    EXPECT_TRUE(Lines(cid).isEmpty());
}

// Two dialogs are nested here: the customer dialog is opened from within the order-code dialog,
// and the code is typed after it. The order must then be found under the new customer only.
TEST_P(DetailsAddOrder, ACustomerFilledInTheDialogIsAddedWithAKeyAndOwnsThePreOrder)
{
    CPackages packages;
    packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
    Document().SetPackages(packages);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame();
    Job().Frame().Tree().Tree().setCurrentItem(Job().Frame().Tree().AllItem());
    QCoreApplication::processEvents();
    Job().Subjects().Grid().SelectAll(false);
    Job().Subjects().Grid().SetRowSelected(Job().Subjects().FindRow(ann), true);

    AnswerWhenShown<COrderCodeDlg>([](COrderCodeDlg& dialog) {
        // This answer is queued ahead of Ctrl+Plus, the key that opens the customer dialog. Until
        // that dialog is up, its poll sees the order-code dialog, fails the cast and tries again.
        AnswerWhenShown<CCustomerDlg>([](CCustomerDlg& customer) {
            customer.edit(CCustomerDlg::IDC_LASTNAME)->setText(QStringLiteral("Lindqvist"));
            customer.accept();
        });
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("B"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Tab);
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("4"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    });
    PressF3();

    // An SQL job lists the customers who have orders in it.
    if (Job().IsSql())
        Document().ProcessPreOrders(u"*");
    const QList<CObjectID> customers = Document().GetCustomers();
    // The count must hold before first() is used below.
    ASSERT_EQ(customers.size(), 1);
    const CCustomerRecord record = Document().GetCustomer(customers.first());
    EXPECT_EQ(QString::fromStdU16String(record.Lastname), "Lindqvist");
    // Only the last name was typed, so a key that is not empty was filled in by the program.
    EXPECT_FALSE(record.CustomerKey.empty());
    EXPECT_EQ(Lines(ann, customers.first()).size(), 1);
    EXPECT_TRUE(Lines(ann).isEmpty()) << "the order is the new customer's";
}

// Each test of the fixture runs once per store kind, and the kind's name becomes the end of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Stores, DetailsAddOrder, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
