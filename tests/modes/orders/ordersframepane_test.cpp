// The Orders mode's frame with its "Orders Tools" pane on a job file and on an SQL job: a pick
// in the pane starts the order under entry on the orders page, F3 keys a line in the
// order-code dialog, and "Order sets ..." creates, renames and moves the filter's set.

#include "ordersjob.h"

#include "document/orders/ordersfilter.h"
#include "document/store/barcodeevents.h"
#include "document/ui/customerdlg.h"
#include "document/ui/ordercodedlg.h"
#include "document/ui/ordersetdlgs.h"
#include "foundation/options.h"
#include "modes/orders/orderstoolspane.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace orderstest;

namespace {

// Drives a shown Orders frame the way a user would, then checks both the grid and the document. A
// name typed into the tools pane puts that subject's order under entry, a fired code event or the
// order-code dialog adds lines to it, and a later pick, an explicit commit or the accepted
// order-set dialog stores it as a pre-order. Modal dialogs block the command that opens them, so
// each test arms WhenShown before it sends the command. The tests of the parameterised fixture run
// on the job file and on the SQL job, and its teardown resets the state kept outside the job.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// Acts on the modal dialog of type T as soon as it shows; `seen` tells whether it did.
template <class T>
void WhenShown(std::function<void(T&)> act, bool& seen)
{
    // The timer has no parent, so it must delete itself: either once the dialog has been handled
    // or at the five-second limit below. The caller's flag is held by reference and must live
    // until one of these happens.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act, &seen] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because an action may open another modal dialog
            // whose event loop would let this timer fire again.
            poll->stop();
            poll->deleteLater();
            seen = true;
            act(*dialog);
        }
    });
    // The polls are delivered by the modal dialog's own event loop, which is why this has to be
    // armed before the blocking call.
    poll->start(10);
    // With the timer as context object, this call lapses if the dialog came up and the timer is
    // already gone. If no such dialog shows within 5 seconds the polling ends and the flag stays
    // false, which the tests assert on.
    QTimer::singleShot(5000, poll, [poll] { poll->deleteLater(); });
}

class OrdersModePane : public OrdersJobTest {
protected:
    // GoogleTest calls this even after a failed ASSERT, so a test that stops halfway still doesn't
    // pass its chosen set or option on to the next one.
    void TearDown() override
    {
        OrdersFilter::SetChosenSet(CObjectID());
        GetOptions().CheckPreOrders = false;
        OrdersJobTest::TearDown();
    }

    CGridCtrl& Grid() { return Job().Orders().Grid(); }
    // Rows count from 0, and the tests look for the order under entry at the end of the grid.
    int LastRow() { return Grid().GetRowCount() - 1; }
    COrdersToolsDlg& Tools() { return Job().Frame().Tools(); }

    // Types a name's beginning into the pane's subject field and picks with Enter.
    void PickByName(const QString& text)
    {
        QLineEdit* edit = Tools().Edit(COrdersToolsDlg::Subjects);
        edit->setFocus();
        // Select all and Backspace clear what an earlier pick left, so that "archer" typed after
        // "BAK" doesn't become a mixed text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

// Picks in lower and upper case must both match. Ann's order gets one line from the event, and
// picking Ben is what stores it: one pre-order without customer or set, and no prompt on the way.
TEST_P(OrdersModePane, ALastNamePrefixInThePaneStartsTheSubjectsOrderOnTheOrdersPage)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    COrdersFrame& frame = Job().ShowFrame();
    testsupport::AnsweringPrompt prompt;
    ASSERT_EQ(frame.ToolsPane(), &Tools());
    EXPECT_TRUE(Tools().IsActive()) << "the pane is active with the mode";

    PickByName(QStringLiteral("arch"));
    ASSERT_EQ(Job().Orders().EntryObject(), COrderObject(COrderObject::Subject, ann));
    EXPECT_EQ(Grid().GetItemText(LastRow(), 2), Q(Document().GetItemDisplayName(ann)));
    Job().AppEvents().FireEvent(BCOrderEvent(u"B"));
    PickByName(QStringLiteral("BAK"));
    EXPECT_EQ(Job().Orders().EntryObject(), COrderObject(COrderObject::Subject, ben));
    EXPECT_EQ(Document().GetPreOrder(COrderObject(COrderObject::Subject, ann), CStringW(), CObjectID()).size(), 1);
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();

    if (Job().IsSql()) {
        // Ann's order now exists: picking her again finds its rows through the view.
        PickByName(QStringLiteral("archer"));
        // On the SQL job the second pick of Ann must give find results; the first result row is
        // parsed back to its order key to prove that the order is hers.
        ASSERT_FALSE(Job().Orders().FindResult().empty());
        const CStringW key = Job().Orders().ParseRowKey(Job().Orders().FindResult().front()).orderKey;
        EXPECT_EQ(Document().GetOrder(key).Object, COrderObject(COrderObject::Subject, ann));
    }

    // The pane's commands come first while the mode is current, and leave with it.
    EXPECT_TRUE(frame.OnUpdateCommand(OrderCommand::FindSubject).value_or(false));
    EXPECT_TRUE(frame.OnCommand(OrderCommand::FindSubject));
    EXPECT_TRUE(Tools().Edit(COrdersToolsDlg::Subjects)->hasFocus());
    frame.Deactivate();
    EXPECT_FALSE(Tools().IsActive());
    // An empty answer and an explicit "disabled" both count as not available here.
    EXPECT_FALSE(frame.OnUpdateCommand(OrderCommand::FindSubject).value_or(false));
}

// Adding a line needs an order under entry, so the command is disabled until the pick. The dialog
// is then run twice, cancelled and accepted, to show that only accepting changes the entry code.
TEST_P(OrdersModePane, F3KeysALineIntoTheOrderUnderEntry)
{
    Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    COrdersFrame& frame = Job().ShowFrame();
    EXPECT_FALSE(frame.OnUpdateCommand(OrderCommand::AddOrder).value_or(false))
        << "no order under entry yet";
    PickByName(QStringLiteral("Arch"));
    ASSERT_TRUE(frame.OnUpdateCommand(OrderCommand::AddOrder).value_or(false));

    // Cancelled: nothing is added.
    bool shown = false;
    WhenShown<COrderCodeDlg>([](COrderCodeDlg& dialog) { dialog.reject(); }, shown);
    frame.OnCommand(OrderCommand::AddOrder);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Job().Orders().EntryCode().GetCount(), 0);

    // The same flag serves both runs; left true, it would hide a second dialog that never came up.
    shown = false;
    WhenShown<COrderCodeDlg>(
        [](COrderCodeDlg& dialog) {
            // The keys spell "C.2": the part before the period becomes package code C, the part
            // after it the 2 copies, which the grid shows as " x2".
            QLineEdit* entry = dialog.entryEdit();
            QTest::keyClicks(entry, QStringLiteral("C"));
            QTest::keyClick(entry, Qt::Key_Period);
            QTest::keyClicks(entry, QStringLiteral("2"));
            dialog.accept();
        },
        shown);
    frame.OnCommand(OrderCommand::AddOrder);
    ASSERT_TRUE(shown);
    ASSERT_EQ(Job().Orders().EntryCode().GetCount(), 1);
    EXPECT_EQ(Job().Orders().EntryCode().GetAt(0).packageCode, CStringW(u"C"));
    EXPECT_EQ(Job().Orders().EntryCode().GetAt(0).copies, 2);
    // Column 2 held the subject's name right after a pick; the row of an added line shows ".."
    // there instead.
    EXPECT_EQ(Grid().GetItemText(LastRow(), 2), QStringLiteral(".."));
    EXPECT_TRUE(Grid().GetItemText(LastRow(), 1).endsWith(QStringLiteral(" x2")))
        << Grid().GetItemText(LastRow(), 1).toStdString();
}

TEST_P(OrdersModePane, ACustomerTypedWithCtrlPlusOwnsTheStoredOrder)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    COrdersFrame& frame = Job().ShowFrame();
    PickByName(QStringLiteral("Arch"));
    bool shown = false;
    bool customerShown = false;
    WhenShown<COrderCodeDlg>(
        [&customerShown](COrderCodeDlg& dialog) {
            // The inner wait is armed from inside the outer action, since Ctrl+Plus opens the
            // customer dialog on top of this one. The key click returns only when that dialog
            // closes, and then "B" is typed into the order-code dialog.
            WhenShown<CCustomerDlg>(
                [](CCustomerDlg& customer) {
                    customer.edit(CCustomerDlg::IDC_LASTNAME)->setText(QStringLiteral("Lindqvist"));
                    customer.accept();
                },
                customerShown);
            QTest::keyClick(dialog.entryEdit(), Qt::Key_Plus, Qt::ControlModifier);
            QTest::keyClicks(dialog.entryEdit(), QStringLiteral("B"));
            dialog.accept();
        },
        shown);
    frame.OnCommand(OrderCommand::AddOrder);
    ASSERT_TRUE(shown && customerShown);
    ASSERT_EQ(Job().Orders().EntryCode().GetCount(), 1);

    // The keyed line is only under entry so far; the pre-order lookups below need it stored.
    Job().Orders().CommitPendingOrder();

    const QList<CObjectID> customers = Document().GetCustomers();
    ASSERT_EQ(customers.size(), 1);
    const CCustomerRecord record = Document().GetCustomer(customers.first());
    EXPECT_EQ(Q(record.Lastname), QStringLiteral("Lindqvist"));
    EXPECT_FALSE(record.CustomerKey.empty());
    const COrderObject subject(COrderObject::Subject, ann);
    EXPECT_EQ(Document().GetPreOrder(subject, customers.first().text(), CObjectID()).size(), 1);
    // Looking up the same subject without a customer must find nothing, which shows that the order
    // was filed under the customer alone.
    EXPECT_TRUE(Document().GetPreOrder(subject, CStringW(), CObjectID()).isEmpty()) << "the customer's, not nobody's";
}

// What the user chooses in "Order set" and where the pre-order entered before it ends.
struct SetChoice {
    const char* name;
    int choice; // COrdersMoveSetDlg::Choice
    // True clicks the box once, which toggles it; false leaves it as the dialog opened it.
    bool move;
    // Not read for the Existing choice, which picks "Fall" from the list instead.
    const char* text; // the new-set name or the rename text
    // In the first case the entry is stored in "Fall" and moved, so "Winter" holds it. In the
    // second "Winter" is created too, but the pre-order stays in "Fall".
    const char* expectedSetName; // the name of the set that holds the pre-order afterwards
};

TEST_P(OrdersModePane, OrderSetsCommitTheEntryAndCreateRenameOrMoveTheFiltersSet)
{
    const SetChoice cases[] = {
        {"a new set with the move box takes the filter's pre-orders", COrdersMoveSetDlg::Create, true, "Winter",
         "Winter"},
        {"a new set without the move box takes nothing", COrdersMoveSetDlg::Create, false, "Winter", "Fall"},
        {"the filter's own set chosen moves nothing", COrdersMoveSetDlg::Existing, true, "", "Fall"},
        {"a renamed set keeps its pre-orders, the move box ticked or not", COrdersMoveSetDlg::Rename, true, "Autumn",
         "Autumn"},
    };
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const COrderObject annObject(COrderObject::Subject, ann);
    COrdersFrame& frame = Job().ShowFrame();
    for (const SetChoice& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjectID fall = Document().AddOrderSet(u"Fall");
        // Chosen before the pick and the command, so that the entry is committed into "Fall" and
        // the dialog works on that set.
        OrdersFilter::SetChosenSet(fall);
        ASSERT_TRUE(frame.OnUpdateCommand(OrderCommand::OrderSets).value_or(false));
        PickByName(QStringLiteral("Arch"));
        Job().AppEvents().FireEvent(BCOrderEvent(u"B"));

        bool shown = false;
        WhenShown<COrdersMoveSetDlg>(
            [&c](COrdersMoveSetDlg& dialog) {
                EXPECT_EQ(dialog.renameEdit()->text(), QStringLiteral("Fall"));
                if (c.move)
                    dialog.moveBox()->click();
                dialog.radio(c.choice == COrdersMoveSetDlg::Create   ? COrdersMoveSetDlg::IDC_CREATE
                             : c.choice == COrdersMoveSetDlg::Rename ? COrdersMoveSetDlg::IDC_RENAME
                                                                     : COrdersMoveSetDlg::IDC_EXISTING)
                    ->click();
                if (c.choice == COrdersMoveSetDlg::Create)
                    dialog.newNameEdit()->setText(QString::fromUtf8(c.text));
                else if (c.choice == COrdersMoveSetDlg::Rename)
                    dialog.renameEdit()->setText(QString::fromUtf8(c.text));
                else
                    dialog.setList()->setCurrentIndex(dialog.setList()->findText(QStringLiteral("Fall")));
                dialog.accept();
            },
            shown);
        frame.OnCommand(OrderCommand::OrderSets);
        ASSERT_TRUE(shown);

        EXPECT_EQ(Job().Orders().EntryRow(), -1) << "the order under entry was committed";
        // Collects the name of every set that holds a pre-order of Ann's. Comparing the whole list
        // also catches a copy left behind: a move that kept the original would give two names.
        QStringList holders;
        for (const CObjectID& set : Document().GetOrderSets()) {
            if (Document().GetPreOrder(annObject, CStringW(), set).size() > 0)
                holders << Q(Document().GetOrderSetName(set));
        }
        EXPECT_EQ(holders, QStringList({QString::fromUtf8(c.expectedSetName)}));
        EXPECT_EQ(Document().GetPreOrder(annObject, CStringW(), CObjectID()).size(), 0) << "nothing in [default]";

        // The next case starts on a job without sets or pre-orders.
        OrdersFilter::SetChosenSet(CObjectID());
        // A leftover "Fall" or "Winter" would show up among the next case's holders or give the
        // set list two entries of the same name.
        for (const CObjectID& set : Document().GetOrderSets()) {
            Document().RemovePreOrders(annObject, set);
            Document().RemoveOrderSet(set);
        }
    }
}

// Counterpart of the accepted dialog: after a cancel the entry row and its one line are still
// there and no set was created, so merely opening the dialog must not commit.
TEST_P(OrdersModePane, OrderSetsCancelledKeepTheOrderUnderEntry)
{
    Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    COrdersFrame& frame = Job().ShowFrame();
    PickByName(QStringLiteral("Arch"));
    Job().AppEvents().FireEvent(BCOrderEvent(u"B"));
    bool shown = false;
    WhenShown<COrdersMoveSetDlg>([](COrdersMoveSetDlg& dialog) { dialog.reject(); }, shown);
    frame.OnCommand(OrderCommand::OrderSets);
    ASSERT_TRUE(shown);
    EXPECT_NE(Job().Orders().EntryRow(), -1);
    EXPECT_EQ(Job().Orders().EntryCode().GetCount(), 1);
    EXPECT_TRUE(Document().GetOrderSets().isEmpty());
}

// Each TEST_P above runs once per store. The parameter's name becomes part of the test name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, OrdersModePane, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrdersScreenshot, ModeWithToolsPane)
{
    OrdersJob job(kJobFile);
    const CObjectID ann = job.AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    // Shares the beginning "Arch" with the first subject, so the full last name is typed below to
    // tell them apart.
    job.AddSubject(QStringLiteral("Bo"), QStringLiteral("Archibald"));
    job.Document().AddOrder(MakeOrder(u"1001", 0, QDate(2026, 5, 4), COrderObject(COrderObject::Subject, ann)));
    COrdersFrame& frame = job.ShowFrame(COrdersView::OrdersPage, QSize(1240, 640));
    QLineEdit* subject = frame.Tools().Edit(COrdersToolsDlg::Subjects);
    subject->setFocus();
    QTest::keyClicks(subject, QStringLiteral("Archer"));
    QTest::keyClick(subject, Qt::Key_Return);
    // The event carries the same "C.2" form that the order-code dialog takes by keyboard.
    job.AppEvents().FireEvent(BCOrderEvent(u"C.2"));
    EXPECT_TRUE(frame.Tools().isVisible());
    EXPECT_GT(frame.Tools().width(), 0);
    testsupport::SaveScreenshot(frame, QStringLiteral("orders-mode-pane"));
}

} // namespace
