// The pre-orders page on a job file and on an SQL job: the rows of a set, naming
// "[default]", new and removed sets, paid marks, comments and scanned codes.

#include "modes/orders/ordersjob.h"

#include "controls/gridctrl.h"
#include "document/orders/packagesevents.h"
#include "document/store/barcodeevents.h"
#include "foundation/localehelpers.h"
#include "foundation/options.h"
#include "modes/orders/ordersevents.h"
#include "modes/preorders/preorderspage.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "support/optionsscope.h"
#include "support/screenshot.h"
#include "support/x11keypad.h"

#include "document/ui/customerdlg.h"
#include "document/ui/ordercodedlg.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace orderstest;

namespace {

// Turns the document's UTF-16 text into a QString, so it can be compared with grid and tree texts
// and printed on failure.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

COrderObject Subject(const CObjectID& id)
{
    return COrderObject(COrderObject::Subject, id);
}

// Runs `answer` on the first modal order-code dialog that shows within a second.
void AnswerOrderCodeDlg(std::function<void(COrderCodeDlg&)> answer)
{
    // Has to be called before the command that opens the dialog, because that command does not
    // return until the dialog closes. The timers keep firing in the dialog's own event loop, and
    // `answer` runs there. Whatever it captures by reference must live until the command returns.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [poll, answer](int left) {
        if (auto* dialog = qobject_cast<COrderCodeDlg*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            return;
        }
        // Counting down from 100 with 10 ms between looks gives about a second. After that the
        // search ends quietly, without reporting a failure.
        if (left > 0)
            QTimer::singleShot(10, [poll, left] { (*poll)(left - 1); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(100); });
}

// Types a last name into the first customer dialog that shows within a second and takes it.
void AnswerCustomerDlg()
{
    // Polls like AnswerOrderCodeDlg, and can be started while the order-code dialog is open: that
    // one is then the active modal widget, the cast to the customer dialog fails, and the search
    // goes on until the customer dialog lies on top.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [poll](int left) {
        if (auto* dialog = qobject_cast<CCustomerDlg*>(QApplication::activeModalWidget())) {
            dialog->edit(CCustomerDlg::IDC_LASTNAME)->setText(QStringLiteral("Lindqvist"));
            dialog->accept();
            return;
        }
        if (left > 0)
            QTimer::singleShot(10, [poll, left] { (*poll)(left - 1); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(100); });
}

// Common ground for tests that run once per store. The accessors look the page up afresh each time
// instead of keeping it, so they still hold after a frame is closed and another one shown for the
// reopened job.
class PreOrdersPage : public OrdersJobTest {
protected:
    CPreOrdersPage& Page()
    {
        return *Job().View().Page(COrdersView::PaperOrdersPage)->findChild<CPreOrdersPage*>();
    }
    CGridCtrl& Grid() { return Page().Grid(); }
    QTreeWidget& Tree() { return Page().Tree(); }
    QStringList TreeTexts()
    {
        QStringList texts;
        for (int i = 0; i < Tree().topLevelItemCount(); ++i)
            texts << Tree().topLevelItem(i)->text(0);
        return texts;
    }
    // Replaces the selection instead of adding to it. Row 0 is the heading, so the first data row
    // is 1.
    void SelectRows(std::initializer_list<int> rows)
    {
        Grid().SelectAll(false);
        for (int row : rows)
            Grid().SetRowSelected(row, true);
    }
    // The shown set in the form the document's calls take. For the default set the id is empty,
    // matching the empty string other calls pass for it.
    CStringW Set() { return Page().CurrentSet().text(); }
};

// Objects are added in another order than the one expected: Ben before Ann, and the folder before
// the family. The rows must therefore come from the page's own ordering, not from the order of
// entry.
TEST_P(PreOrdersPage, TheDefaultSetListsSubjectsThenFamiliesThenFoldersWithPreOrders)
{
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().AddSubject(QStringLiteral("Cy"), QStringLiteral("Cole")); // no pre-order
    const CObjectID folder = Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID family = Document().AddFamily(CObjectID(), CObjectID(), u"Archers", CDetailsValues());
    for (const COrderObject& object : {Subject(ben), Subject(ann), COrderObject(COrderObject::Folder, folder),
                                       COrderObject(COrderObject::Family, family)})
        ASSERT_FALSE(Document().AddPreOrderFromCode(object, u"B", CStringW(), CObjectID()).IsEmpty());
    Job().ShowFrame(COrdersView::PaperOrdersPage);

    EXPECT_EQ(TreeTexts(), QStringList{QStringLiteral("[default]")});
    EXPECT_EQ(Tree().currentItem(), Page().DefaultItem());
    // The heading and four objects; Cy has no pre-order and gets no row.
    ASSERT_EQ(Grid().GetRowCount(), 5);
    EXPECT_EQ(Grid().GetRowData(1).value<COrderObject>(), Subject(ann));
    EXPECT_EQ(Grid().GetRowData(2).value<COrderObject>(), Subject(ben));
    EXPECT_EQ(Grid().GetRowData(3).value<COrderObject>().kind, COrderObject::Family);
    EXPECT_EQ(Grid().GetRowData(4).value<COrderObject>().kind, COrderObject::Folder);
    EXPECT_EQ(Grid().GetItemText(1, CPreOrdersPage::ColumnKey), Q(Document().GetObjectKey(Subject(ann))));
    EXPECT_EQ(Grid().GetItemText(1, CPreOrdersPage::ColumnOrder),
              Q(Document().GetOrdersSummary(Subject(ann), CStringW())));
    EXPECT_FALSE(Grid().GetItemText(1, CPreOrdersPage::ColumnOrder).isEmpty());
    // A row with a pre-order has a check box that can be changed. A picked subject without one has
    // the same cell read-only.
    EXPECT_EQ(Grid().GetItemType(1, CPreOrdersPage::ColumnPaid), GVT_CHECKBOX);
    EXPECT_FALSE(Grid().IsItemReadOnly(1, CPreOrdersPage::ColumnPaid));
}

// The Details mode marks and comments through the document; the page shows it at once.
TEST_P(PreOrdersPage, AMarkOrCommentSetInAnotherModeShowsInTheGrid)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    for (const CObjectID& subject : {ann, ben})
        ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(subject), u"B", CStringW(), CObjectID()).IsEmpty());
    // With payment assumed, unmarked rows would be ticked from the start and the mark set below
    // would change nothing visible.
    Document().SetPaymentAssumed(false);
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    // The checks below address rows by number, so it is made sure first that Ann is in row 1.
    ASSERT_EQ(Grid().GetRowData(1).value<COrderObject>(), Subject(ann));
    ASSERT_FALSE(Grid().GetItemValue(1, CPreOrdersPage::ColumnPaid).toBool());

    // The change goes straight to the document and nothing here refreshes the page, so a new tick
    // can only come from the page following the document.
    Document().SetObjectHasPaid(Subject(ann), true, CStringW());
    EXPECT_TRUE(Grid().GetItemValue(1, CPreOrdersPage::ColumnPaid).toBool());
    EXPECT_FALSE(Grid().GetItemValue(2, CPreOrdersPage::ColumnPaid).toBool());
    const CStringW comment = u"cash at the door";
    Document().SetObjectPaymentComment(Subject(ben), &comment, CStringW());
    EXPECT_EQ(Grid().GetItemText(2, CPreOrdersPage::ColumnComment), QStringLiteral("cash at the door"));
}

// The Orders menu shows Ctrl+Num+ and Ctrl+Num- on its items and binds them; pressed on a real
// keypad under X11, where Qt matches no shortcut to them, they still mark the selected rows.
TEST_P(PreOrdersPage, CtrlKeypadPlusAndMinusMarkTheSelectedRowsAsX11DeliversThem)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    for (const CObjectID& subject : {ann, ben})
        ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(subject), u"B", CStringW(), CObjectID()).IsEmpty());
    Document().SetPaymentAssumed(false);
    Job().ShowFrameWithMenus(COrdersView::PaperOrdersPage);
    // Qt shows the part of an action's text after a tab as its shortcut, so the label and the
    // bound key sequence are separate and are checked separately.
    EXPECT_TRUE(Job().Action(OrderCommand::MarkPaid)->text().endsWith(QStringLiteral("\tCtrl+Num+")));
    EXPECT_EQ(Job().Action(OrderCommand::MarkPaid)->shortcut(), QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_TRUE(Job().Action(OrderCommand::MarkUnpaid)->text().endsWith(QStringLiteral("\tCtrl+Num-")));
    EXPECT_EQ(Job().Action(OrderCommand::MarkUnpaid)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus));
    SelectRows({1});
    Grid().setFocus();
    // Ann's row stays selected throughout, so each press acts on the mark the one before it left.
    // A plus must leave her paid, and another key of the list unpaid, in the document as well as
    // in the grid.
    for (const testsupport::X11KeypadPress& press : testsupport::kX11KeypadPresses) {
        SCOPED_TRACE(press.name);
        testsupport::SendX11KeypadPress(&Grid(), press);
        const bool paid = press.key == Qt::Key_Plus;
        EXPECT_EQ(Document().GetObjectHasPaid(Subject(ann), CStringW()), paid);
        EXPECT_EQ(Grid().GetItemValue(1, CPreOrdersPage::ColumnPaid).toBool(), paid);
        EXPECT_FALSE(Document().GetObjectHasPaid(Subject(ben), CStringW())) << "Ben is not selected";
    }
}

// Giving the default set a name turns it into an ordinary set: its tree item and its pre-orders go
// over to the new set, and an empty default set with an item of its own takes its place.
TEST_P(PreOrdersPage, NamingDefaultMakesASetOfItsPreOrdersAndShowsIt)
{
    if (!Document().SupportsOrderSets())
        GTEST_SKIP() << "the store keeps no order sets";
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(ann), u"B", CStringW(), CObjectID()).IsEmpty());
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    // Kept from before the renaming, because DefaultItem() returns a different item afterwards.
    QTreeWidgetItem* edited = Page().DefaultItem();

    Page().OnTreeEndLabelEdit(edited, QStringLiteral("Spring"));

    EXPECT_EQ(TreeTexts(), (QStringList{QStringLiteral("[default]"), QStringLiteral("Spring")}));
    EXPECT_NE(Page().DefaultItem(), edited);
    ASSERT_FALSE(Page().CurrentSet().IsEmpty()) << "the page shows the new set";
    EXPECT_EQ(Page().SetItem(Page().CurrentSet()), edited);
    EXPECT_EQ(Q(Document().GetOrderSetName(Page().CurrentSet())), QStringLiteral("Spring"));
    // The pre-order is moved, not copied: it is found in the new set and no longer in the default
    // one.
    EXPECT_TRUE(Document().HasPreOrder(Subject(ann), Set()));
    EXPECT_FALSE(Document().HasPreOrder(Subject(ann), CStringW()));
    ASSERT_EQ(Grid().GetRowCount(), 2);

    // What follows lands in the shown set, not in the emptied default set.
    SelectRows({1});
    ASSERT_TRUE(Page().OnCommand(OrderCommand::MarkPaid));
    EXPECT_TRUE(Document().GetObjectHasPaid(Subject(ann), Set()));

    Tree().setCurrentItem(Page().DefaultItem());
    EXPECT_TRUE(Page().CurrentSet().IsEmpty());
    // A count of 1 is the heading alone.
    EXPECT_EQ(Grid().GetRowCount(), 1) << "the new default set is empty";
}

// The command creates the set in the document at once, with an empty label and an id of its own;
// ending the label edit only names it. Removal is tried with both answers, and just Yes may take
// the set out of the tree and the document.
TEST_P(PreOrdersPage, NewSetGetsAnEmptyItemAndRemovingAsksFirst)
{
    if (!Document().SupportsOrderSets())
        GTEST_SKIP() << "the store keeps no order sets";
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    ASSERT_EQ(Page().OnUpdateCommand(OrderCommand::NewOrderSet), std::optional<bool>(true));
    ASSERT_TRUE(Page().OnCommand(OrderCommand::NewOrderSet));
    ASSERT_EQ(Tree().topLevelItemCount(), 2);
    QTreeWidgetItem* added = Tree().topLevelItem(1);
    EXPECT_EQ(added->text(0), QString());
    EXPECT_EQ(Tree().currentItem(), added);
    const CObjectID set = Page().CurrentSet();
    ASSERT_FALSE(set.IsEmpty());

    Page().OnTreeEndLabelEdit(added, QStringLiteral("Autumn"));
    EXPECT_EQ(Q(Document().GetOrderSetName(set)), QStringLiteral("Autumn"));

    {
        // The block ends the refusing prompt before the accepting one is made, so the two do not
        // overlap.
        testsupport::AnsweringPrompt no(IDNO);
        Page().ConfirmRemoveSet(Page().DefaultItem());
        EXPECT_TRUE(no.texts.isEmpty()) << "never asked for [default]";
        Page().ConfirmRemoveSet(added);
        EXPECT_EQ(no.texts, QStringList{QStringLiteral("Do you want to delete this set?")});
        EXPECT_EQ(Tree().topLevelItemCount(), 2);
    }
    testsupport::AnsweringPrompt yes(IDYES);
    Page().ConfirmRemoveSet(added);
    EXPECT_EQ(TreeTexts(), QStringList{QStringLiteral("[default]")});
    EXPECT_FALSE(Document().GetOrderSets().contains(set));
}

// Marks are set by command and by edits in the grid, then looked for after the job has been closed
// and opened again. Payment is not assumed, so a tick after reopening can only come from a stored
// mark.
TEST_P(PreOrdersPage, PaidMarksAndCommentsStayAfterReopening)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    for (const CObjectID& id : {ann, ben})
        ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(id), u"B", CStringW(), CObjectID()).IsEmpty());
    Document().SetPaymentAssumed(false);
    Job().ShowFrame(COrdersView::PaperOrdersPage);

    SelectRows({1, 2});
    Page().OnCommand(OrderCommand::MarkPaid);
    EXPECT_TRUE(Document().GetObjectHasPaid(Subject(ann), CStringW()));
    EXPECT_TRUE(Document().GetObjectHasPaid(Subject(ben), CStringW()));
    EXPECT_TRUE(Grid().GetItemValue(2, CPreOrdersPage::ColumnPaid).toBool());
    SelectRows({2});
    Page().OnCommand(OrderCommand::MarkUnpaid);
    EXPECT_FALSE(Document().GetObjectHasPaid(Subject(ben), CStringW()));
    EXPECT_FALSE(Grid().GetItemValue(2, CPreOrdersPage::ColumnPaid).toBool());
    EXPECT_TRUE(Grid().GetItemValue(1, CPreOrdersPage::ColumnPaid).toBool());

    // A click in the check box and a typed comment arrive as ended edits.
    Grid().SetItemValue(2, CPreOrdersPage::ColumnPaid, true);
    // Setting a cell's value is not yet an edit to the page. This notification is what tells it
    // that one has ended, and the document is checked for the result.
    Grid().SendNotify(GVN_ENDLABELEDIT, 2, CPreOrdersPage::ColumnPaid);
    Grid().SetItemText(1, CPreOrdersPage::ColumnComment, QStringLiteral("cash at the door"));
    Grid().SendNotify(GVN_ENDLABELEDIT, 1, CPreOrdersPage::ColumnComment);
    EXPECT_TRUE(Document().GetObjectHasPaid(Subject(ben), CStringW()));

    // The frame showing the job is closed before the job is reopened, and a new one is shown
    // afterwards, so the grid is filled from what was stored.
    Job().CloseFrame();
    Job().Reopen();
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    ASSERT_EQ(Grid().GetRowCount(), 3);
    EXPECT_TRUE(Grid().GetItemValue(1, CPreOrdersPage::ColumnPaid).toBool());
    EXPECT_TRUE(Grid().GetItemValue(2, CPreOrdersPage::ColumnPaid).toBool());
    EXPECT_EQ(Grid().GetItemText(1, CPreOrdersPage::ColumnComment), QStringLiteral("cash at the door"));
}

// Neither subject has a mark of its own at first, so both ticks come from the job's assumption.
// Switching the assumption must change Ann's tick, while Ben's, marked in between, must agree with
// the document.
TEST_P(PreOrdersPage, TheAssumedPaymentReachesTheTicksAndTheMenuMarksTheChoice)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    for (const CObjectID& id : {ann, ben})
        ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(id), u"B", CStringW(), CObjectID()).IsEmpty());
    Document().SetPaymentAssumed(true);
    COrdersFrame& frame = Job().ShowFrame(COrdersView::PaperOrdersPage);
    QWidget bar;
    std::map<int, QAction*> items;
    QMenu* ordersMenu = nullptr;
    for (QMenu* menu : frame.CreateMenus(&bar)) {
        for (QAction* action : menu->actions()) {
            // The two items are recognised by the command id in their data, not by their text or
            // place, so rewording or moving them does not break the test.
            const int id = action->data().toInt();
            if (id == OrderCommand::AssumePaid || id == OrderCommand::AssumeUnpaid) {
                items[id] = action;
                ordersMenu = menu;
            }
        }
    }
    // Both items must have been found before they are used; this also means that ordersMenu has
    // been set.
    ASSERT_EQ(items.size(), 2u);
    QAction* paid = items[OrderCommand::AssumePaid];
    QAction* unpaid = items[OrderCommand::AssumeUnpaid];
    ASSERT_TRUE(paid->actionGroup() && paid->actionGroup() == unpaid->actionGroup());
    EXPECT_TRUE(paid->actionGroup()->isExclusive()) << "shown as radio items";
    // The menu brings its check marks up to date when it is about to show. The signal is sent by
    // hand, so no menu has to open, and again after the command, because the marks are not
    // expected to change before that.
    emit ordersMenu->aboutToShow();
    EXPECT_TRUE(paid->isChecked());
    EXPECT_FALSE(unpaid->isChecked());
    for (int row : {1, 2})
        EXPECT_TRUE(Grid().GetItemValue(row, CPreOrdersPage::ColumnPaid).toBool()) << row;

    // Ben's own mark stays; Ann's tick follows the job's assumption.
    SelectRows({2});
    Page().OnCommand(OrderCommand::MarkPaid);
    ASSERT_TRUE(frame.OnCommand(OrderCommand::AssumeUnpaid));
    EXPECT_FALSE(Document().IsPaymentAssumed());
    EXPECT_FALSE(Grid().GetItemValue(1, CPreOrdersPage::ColumnPaid).toBool()) << "no stale tick";
    EXPECT_EQ(Grid().GetItemValue(2, CPreOrdersPage::ColumnPaid).toBool(),
              Document().GetObjectHasPaid(Subject(ben), CStringW()));
    emit ordersMenu->aboutToShow();
    EXPECT_FALSE(paid->isChecked());
    EXPECT_TRUE(unpaid->isChecked());

    // New prices of the packages, accepted in their dialog, reach the shown costs.
    CPackages packages;
    // The currency type counts in ten-thousandths, so 120000 is a price of 12.
    packages.AddPackage(u"B", u"Basic", COleCurrency(CY{120000}));
    Document().SetPackages(packages);
    // The page recalculates the costs it shows on this event, so it follows once the new packages
    // are in the document.
    Document().FireEvent(PackagesChangeEvent());
    // The paid column holds the price as its text beside the tick.
    EXPECT_EQ(Grid().GetItemText(1, CPreOrdersPage::ColumnPaid),
              FormatCurrency(Document().GetPreOrderPrice(Subject(ann), CStringW())));
}

// A scanned code acts on all the selected rows: a known code adds a pre-order to each, and an
// empty one removes what they have.
TEST_P(PreOrdersPage, ScannedCodesAddAndRemovePreOrdersOfTheSelectedRows)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    // Picking a subject brings a row even without a pre-order, and the latest pick alone stays
    // selected. Having nothing to pay yet, such a row shows no price and its check box is
    // read-only.
    Document().FireEvent(SelectOrderObjectEvent({COrderObject::Subject, ann}));
    Document().FireEvent(SelectOrderObjectEvent({COrderObject::Subject, ben}));
    ASSERT_EQ(Grid().GetRowCount(), 3) << "picked subjects get rows";
    EXPECT_TRUE(Grid().IsItemReadOnly(1, CPreOrdersPage::ColumnPaid));
    EXPECT_TRUE(Grid().GetItemText(1, CPreOrdersPage::ColumnPaid).isEmpty());
    EXPECT_TRUE(Grid().IsRowSelected(2));
    EXPECT_FALSE(Grid().IsRowSelected(1));

    SelectRows({1, 2});
    Job().AppEvents().FireEvent(BCOrderEvent(u"B"));
    EXPECT_TRUE(Document().HasPreOrder(Subject(ann), CStringW()));
    EXPECT_TRUE(Document().HasPreOrder(Subject(ben), CStringW()));
    EXPECT_FALSE(Grid().GetItemText(2, CPreOrdersPage::ColumnOrder).isEmpty());
    EXPECT_FALSE(Grid().IsItemReadOnly(2, CPreOrdersPage::ColumnPaid));

    // Only an SQL job has an offer that refuses unknown packages.
    if (Job().IsSql()) {
        // Made before the option is changed, to keep the change within this block.
        testsupport::OptionsScope options;
        GetOptions().CheckPreOrders = true;
        testsupport::AnsweringPrompt prompt;
        Job().AppEvents().FireEvent(BCOrderEvent(u"ZZ9"));
        // Two rows are selected, but the refused code is reported once, not once for each row.
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Can't process order: ZZ9")});
        EXPECT_EQ(Document().GetPreOrderLines(Subject(ann), CStringW(), CObjectID()).size(), 1);
    }

    Job().AppEvents().FireEvent(BCOrderEvent(u""));
    EXPECT_FALSE(Document().HasPreOrder(Subject(ann), CStringW()));
    EXPECT_FALSE(Document().HasPreOrder(Subject(ben), CStringW()));
    EXPECT_TRUE(Grid().GetItemText(1, CPreOrdersPage::ColumnOrder).isEmpty());
}

// Looking for an object without a row succeeds and is remembered. Ann's pre-order then brings a
// row that must not take the selection; Ben's brings the awaited one, and that is selected.
TEST_P(PreOrdersPage, APreOrderForThePendingSelectionBringsItsRowSelected)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    ASSERT_EQ(Grid().GetRowCount(), 1);

    EXPECT_TRUE(Job().View().FindObject(Subject(ben))) << "remembered until a row comes";
    ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(ann), u"B", CStringW(), CObjectID()).IsEmpty());
    ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(ben), u"C", CStringW(), CObjectID()).IsEmpty());

    ASSERT_EQ(Grid().GetRowCount(), 3);
    EXPECT_EQ(Page().FindRow(Subject(ben)), 2);
    EXPECT_TRUE(Grid().IsRowSelected(2));
    EXPECT_FALSE(Grid().IsRowSelected(1));
    EXPECT_EQ(Grid().GetItemText(2, CPreOrdersPage::ColumnOrder),
              Q(Document().GetOrdersSummary(Subject(ben), CStringW())));
}

// Only the active page may answer for its commands, or a command meant for another page would
// change the rows selected here.
TEST_P(PreOrdersPage, CommandsActOnlyWhileThePageIsActive)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    ASSERT_FALSE(Document().AddPreOrderFromCode(Subject(ann), u"B", CStringW(), CObjectID()).IsEmpty());
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    SelectRows({1});
    EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::RemoveOrder), std::optional<bool>(true));
    EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::EnterComment), std::optional<bool>(false))
        << "not on the first data row";
    EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::ProcessRawOrders), std::optional<bool>(Job().IsSql()));

    Job().View().SelectPage(COrdersView::TextPage);
    EXPECT_FALSE(Page().IsActive());
    // No value means that the page leaves the command to others, whereas false, as for marking
    // paid below, answers it as disabled.
    EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::RemoveOrder), std::nullopt) << "passed on";
    EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::MarkPaid), std::optional<bool>(false));

    Job().View().SelectPage(COrdersView::PaperOrdersPage);
    // Row 1 is not selected again, so the selection has to outlast the switch to the other page
    // and back.
    ASSERT_TRUE(Job().View().OnCommand(OrderCommand::RemoveOrder));
    EXPECT_FALSE(Document().HasPreOrder(Subject(ann), CStringW()));
}

TEST_P(PreOrdersPage, AddOrderBooksTheTypedCodeForEachSelectedRowInTheShownSet)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const CObjectID cy = Job().AddSubject(QStringLiteral("Cy"), QStringLiteral("Cole"));
    // The set and its pre-orders exist before the frame is shown, so the tree and grid are built
    // with them. Each subject starts with one line, code C, which the later counts build on.
    const CObjectID set = Document().AddOrderSet(u"Spring");
    for (const CObjectID& subject : {ann, ben, cy})
        Document().AddPreOrderFromCode(Subject(subject), u"C", CStringW(), set);
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    Tree().setCurrentItem(Page().SetItem(set));
    ASSERT_EQ(Page().CurrentSet(), set);
    ASSERT_EQ(Grid().GetRowCount(), 4);

    Grid().SelectAll(false);
    EXPECT_EQ(Job().View().OnUpdateCommand(OrderCommand::AddOrder), std::optional<bool>(false))
        << "no row selected";
    SelectRows({1, 2});
    ASSERT_EQ(Job().View().OnUpdateCommand(OrderCommand::AddOrder), std::optional<bool>(true));

    // The answer is prepared before the command, since the command blocks while the dialog is
    // open. The same holds for the second dialog below.
    AnswerOrderCodeDlg([](COrderCodeDlg& dialog) { dialog.reject(); });
    Job().View().OnCommand(OrderCommand::AddOrder);
    EXPECT_EQ(Document().GetPreOrderLines(Subject(ann), CStringW(), set).size(), 1) << "cancel books nothing";

    AnswerOrderCodeDlg([](COrderCodeDlg& dialog) {
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("B"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Tab);
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("3"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    });
    Job().View().OnCommand(OrderCommand::AddOrder);

    for (const CObjectID& subject : {ann, ben}) {
        const QList<COrderCodeLine> lines = Document().GetPreOrderLines(Subject(subject), CStringW(), set);
        // The earlier C and the new B, which comes last. The 3 typed after Tab adds no further
        // lines.
        ASSERT_EQ(lines.size(), 2) << Q(Document().GetItemDisplayName(subject)).toStdString();
        EXPECT_EQ(Q(lines.last().packageCode), QStringLiteral("B"));
        EXPECT_TRUE(Document().GetPreOrderLines(Subject(subject), CStringW(), CObjectID()).isEmpty())
            << "not in the default set";
    }
    EXPECT_EQ(Document().GetPreOrderLines(Subject(cy), CStringW(), set).size(), 1) << "not selected";
    EXPECT_EQ(Grid().GetItemText(1, CPreOrdersPage::ColumnOrder),
              Q(Document().GetOrdersSummary(Subject(ann), set.text())))
        << "the row shows the new order";
}

// Ctrl+Plus in the order-code dialog opens the customer dialog on top of it. The code typed after
// that must be booked under the new customer, so looking it up with an empty customer finds
// nothing.
TEST_P(PreOrdersPage, ACustomerTypedWithCtrlPlusOwnsTheAddedPreOrder)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    Document().FireEvent(SelectOrderObjectEvent({COrderObject::Subject, ann}));
    SelectRows({1});
    AnswerOrderCodeDlg([](COrderCodeDlg& dialog) {
        // Started before the key press, because the press opens a modal dialog and does not return
        // until that is closed. Only then are the code and Return typed.
        AnswerCustomerDlg();
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("B"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    });
    Job().View().OnCommand(OrderCommand::AddOrder);

    // An SQL job lists the customers who have orders in it.
    if (Job().IsSql())
        Document().ProcessPreOrders(u"*");
    const QList<CObjectID> customers = Document().GetCustomers();
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(Q(Document().GetCustomer(customers.first()).Lastname), QStringLiteral("Lindqvist"));
    EXPECT_EQ(Document().GetPreOrderLines(Subject(ann), customers.first().text(), CObjectID()).size(), 1);
    EXPECT_TRUE(Document().GetPreOrderLines(Subject(ann), CStringW(), CObjectID()).isEmpty());
}

// In a job without an offer the typed code is booked as it is. An SQL job's dialog says the
// job has no offer, and processing keeps the code on the row, saying why, until the job has
// the package; a job file does not process.
TEST_P(PreOrdersPage, WithoutAnOfferTheTypedCodeIsBookedAndKeptThroughProcessing)
{
    // Replaces the fixture's job by one without packages. It has to come first, before a frame or
    // an id is taken from the old job.
    m_job = std::make_unique<OrdersJob>(GetParam(), false);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame(COrdersView::PaperOrdersPage);
    Document().FireEvent(SelectOrderObjectEvent({COrderObject::Subject, ann}));
    SelectRows({1});
    // Written from inside the dialog through a reference, and read once the command has returned
    // and the dialog is gone.
    bool noted = false;
    AnswerOrderCodeDlg([&noted](COrderCodeDlg& dialog) {
        noted = dialog.noOfferNote() != nullptr;
        QTest::keyClicks(dialog.entryEdit(), QStringLiteral("B"));
        QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    });
    Job().View().OnCommand(OrderCommand::AddOrder);
    EXPECT_EQ(noted, Job().IsSql());
    ASSERT_EQ(Document().GetPreOrderLines(Subject(ann), CStringW(), CObjectID()).size(), 1);
    const QString shown = Grid().GetItemText(1, CPreOrdersPage::ColumnOrder);
    EXPECT_TRUE(shown.contains(QLatin1Char('B'))) << shown.toStdString();
    if (!Job().IsSql()) {
        EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::ProcessRawOrders), std::optional<bool>(false));
        return;
    }

    testsupport::AnsweringPrompt prompt;
    ASSERT_TRUE(Job().View().OnCommand(OrderCommand::ProcessRawOrders));
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Can't process order: B\n\nThe job has no offer: the "
                                                       "pre-orders stay unprocessed, with their codes, until it has one.")});
    EXPECT_TRUE(Document().GetOrders().isEmpty());
    // Processing that fails must leave the row's text and the stored code as they were, so that it
    // can be repeated later.
    EXPECT_EQ(Grid().GetItemText(1, CPreOrdersPage::ColumnOrder), shown);
    EXPECT_EQ(Document().GetPreOrderLines(Subject(ann), CStringW(), CObjectID()).first().packageCode, CStringW(u"B"));

    // Drops the message already checked, so the list can show that the second run has nothing to
    // report.
    prompt.texts.clear();
    Job().GivePackages();
    ASSERT_TRUE(Job().View().OnCommand(OrderCommand::ProcessRawOrders));
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
    // With the packages present, the pre-order that was kept becomes an order without being typed
    // again.
    ASSERT_EQ(Document().GetOrders().size(), 1);
    EXPECT_EQ(Document().GetOrder(Document().GetOrders().first()).Items.first().PackageCode, CStringW(u"B"));
}

// Each test above runs on a job file and on an SQL job; the store's name ends the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, PreOrdersPage, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes its own job outside the fixture, on a job file only, with one paid and commented row and
// one plain row to fill the picture. The image is saved but not compared with another; the checks
// cover just the page and its rows.
TEST(PreOrdersScreenshot, Page)
{
    OrdersJob job(kJobFile);
    const CObjectID ann = job.AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = job.AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    job.Document().AddPreOrderFromCode(Subject(ann), u"B", CStringW(), CObjectID());
    job.Document().AddPreOrderFromCode(Subject(ben), u"C.2", CStringW(), CObjectID());
    job.Document().SetObjectHasPaid(Subject(ann), true, CStringW());
    const CStringW comment = u"cash";
    job.Document().SetObjectPaymentComment(Subject(ann), &comment, CStringW());
    COrdersFrame& frame = job.ShowFrame(COrdersView::PaperOrdersPage, QSize(1240, 520));
    testsupport::SaveScreenshot(frame, QStringLiteral("preorders-page"));
    auto* page = frame.View().Page(COrdersView::PaperOrdersPage)->findChild<CPreOrdersPage*>();
    ASSERT_NE(page, nullptr);
    // The heading, Ann and Ben.
    EXPECT_EQ(page->Grid().GetRowCount(), 3);
}

} // namespace
