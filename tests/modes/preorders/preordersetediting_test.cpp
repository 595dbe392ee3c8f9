// A pre-order set named the way a user names it: "New order set ..." opens the tree's label
// editor, the name is typed and Return ends the edit; then a subject picked in the tools
// pane gets a selected row in the new set.

#include "modes/orders/ordersjob.h"

#include "controls/gridctrl.h"
#include "modes/orders/orderstoolspane.h"
#include "modes/preorders/preorderspage.h"
#include "support/answeringprompt.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

using namespace orderstest;

namespace {

class PreOrderSetEditing : public OrdersJobTest {
protected:
    // The page is looked up on each call and dereferenced unchecked, so a frame has to be shown
    // first.
    CPreOrdersPage& Page()
    {
        return *Job().View().Page(COrdersView::PaperOrdersPage)->findChild<CPreOrdersPage*>();
    }
    // The tree's open label editor, if any.
    QLineEdit* Editor()
    {
        // Lets pending events open or close the editor before the search. An editor that has
        // closed can still exist as a hidden child until it is deleted, so just a visible one
        // counts.
        QCoreApplication::processEvents();
        for (QLineEdit* edit : Page().Tree().findChildren<QLineEdit*>()) {
            if (edit->isVisible())
                return edit;
        }
        return nullptr;
    }
    // Chooses the command from the frame's own menu with its mnemonic, as the main window
    // routes it.
    void ChooseFromMenu(const QString& title, int id)
    {
        // The menus are made anew for this call, so the chosen action is connected to the frame's
        // command handler here and the menus are deleted once the command has run.
        const QList<QMenu*> menus = Job().Frame().CreateMenus(&Job().Frame());
        for (QMenu* menu : menus) {
            if (menu->title() != title)
                continue;
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() != id)
                    continue;
                QObject::connect(action, &QAction::triggered, &Job().Frame(),
                                 [this, id] { Job().Frame().OnCommand(id); });
                menu->popup(Job().Frame().mapToGlobal(QPoint(10, 10)));
                QVERIFY(QTest::qWaitForWindowExposed(menu));
                // The letter after the ampersand is the mnemonic: a text starting with "&N" has
                // amp 0 and sends N. The item's text must therefore contain an ampersand.
                const int amp = action->text().indexOf(QLatin1Char('&'));
                QTest::keyClick(menu, action->text().at(amp + 1).toLatin1());
                QCoreApplication::processEvents();
                qDeleteAll(menus);
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << id;
    }
    void PickSubjectByName(const QString& text)
    {
        QLineEdit* edit = Job().Frame().Tools().Edit(COrdersToolsDlg::Subjects);
        edit->setFocus();
        // Empties the field by keys, as a user would, so text left from an earlier pick does not
        // mix with the new name.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

// Follows one set from the menu command through typing its name to picking a subject. The set
// already has an id while its label is being edited, so Return must rename that same set and leave
// it current. The prompt stands ready from the start to catch any message along the way.
TEST_P(PreOrderSetEditing, ANewSetTakesTheNameTypedWithReturnAndAPickSelectsItsRow)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    testsupport::AnsweringPrompt prompt;
    COrdersFrame& frame = Job().ShowFrame(COrdersView::PaperOrdersPage);
    // A widget gets the keyboard focus only in the active window, and both the label editor and
    // the subject field are given it below.
    QApplication::setActiveWindow(&frame);
    // A store without order sets must refuse the command, both asked directly and through the
    // view, and keep its single tree item. The rest of the test has nothing to work on there.
    if (!Document().SupportsOrderSets()) {
        EXPECT_EQ(Page().OnUpdateCommand(OrderCommand::NewOrderSet), std::optional<bool>(false));
        EXPECT_EQ(Job().View().OnUpdateCommand(OrderCommand::NewOrderSet), std::optional<bool>(false));
        EXPECT_EQ(Page().Tree().topLevelItemCount(), 1);
        return;
    }

    ChooseFromMenu(QStringLiteral("&Edit"), OrderCommand::NewOrderSet);
    ASSERT_EQ(Page().Tree().topLevelItemCount(), 2);
    QTreeWidgetItem* added = Page().Tree().topLevelItem(1);
    const CObjectID set = Page().CurrentSet();
    ASSERT_FALSE(set.IsEmpty());
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr) << "the new set's label is being edited";
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Retakes"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_EQ(Editor(), nullptr) << "Return ends the edit";
    EXPECT_EQ(QString::fromStdU16String(Document().GetOrderSetName(set)), QStringLiteral("Retakes"));
    EXPECT_EQ(added->text(0), QStringLiteral("Retakes"));
    EXPECT_EQ(Page().CurrentSet(), set);

    // Part of the last name in lower case is enough to find Archer.
    PickSubjectByName(QStringLiteral("arch"));
    // Row 0 is the grid's heading, so a subject's row is greater than zero.
    const int row = Page().FindRow({COrderObject::Subject, ann});
    ASSERT_GT(row, 0) << "the picked subject has a row";
    EXPECT_TRUE(Page().Grid().IsRowSelected(row));
    EXPECT_EQ(Page().GetSelectedObjects(), QList<COrderObject>{COrderObject(COrderObject::Subject, ann)});
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();

    // Escape leaves a set's name as it was.
    ASSERT_TRUE(Job().View().OnCommand(OrderCommand::RenameOrderSet));
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Lost"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString::fromStdU16String(Document().GetOrderSetName(set)), QStringLiteral("Retakes"));
}

// Runs the test once for each store, with the store's name as the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, PreOrderSetEditing, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
