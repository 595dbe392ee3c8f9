/*
 * Takes one grid, with a column for each of eleven cell types, through display, typing, clicking,
 * sorting, the clipboard and a row drag. DemoGrid fills itself in its constructor and also plays
 * the grid's owner by answering its Notify signal. Events go straight to the grid, its viewport or
 * its editor with sendEvent, so their effects can be checked without a real mouse or keyboard. The
 * test is one sequence on one grid: each step works on the rows as the step before left them, so
 * the order matters.
 */
#include "controls/gridctrl.h"

#include "controls/inplaceedit.h"
#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One column for each of the eleven cell types, a heading row and a heading column.
class DemoGrid : public CGridCtrl {
public:
    // Goes up only while `dragged` is empty, so further begin-drag notices during the same drag do
    // not count.
    int dragsAsked = 0;
    std::unique_ptr<QMimeData> dragged;

    DemoGrid()
    {
        connect(this, &CGridCtrl::Notify, [this](const GridNotify& notify) {
            // The ellipse takes a strip 10 pixels wide at the right of the text: for a textRect 70
            // wide, the left edge moves in by 58 and the right edge by 2.
            if (notify.code == GVN_OWNERDRAW && notify.painter) {
                notify.painter->setBrush(QColor(0x2a, 0x7a, 0xc0));
                notify.painter->drawEllipse(notify.textRect.adjusted(notify.textRect.width() - 12, 3, -2, -3));
            }
            // The owner starts the drag with the grid's text (the drop below stands for it).
            if (notify.code == GVN_BEGINDRAG && !dragged) {
                ++dragsAsked;
                dragged.reset(CopyTextFromGrid());
            }
        });
        const QStringList headings{QString(), QStringLiteral("Text"), QStringLiteral("Choice"), QStringLiteral("Notes"),
                                   QStringLiteral("Count"), QStringLiteral("Price"), QStringLiteral("Date"),
                                   QStringLiteral("Amount"), QStringLiteral("Paid"), QStringLiteral("Mark"),
                                   QStringLiteral("Group"), QStringLiteral("Action")};
        SetRedraw(false);
        SetColumnCount(headings.size());
        SetFixedColumnCount(1);
        SetRowCount(1);
        SetFixedRowCount(1);
        for (int column = 0; column < headings.size(); ++column)
            SetItemText(0, column, headings.at(column));
        // Column numbers follow the type constants, so the headings above must stand in the same
        // order. These templates are the only place where the cells get their types, and they are
        // set before any row is inserted.
        for (int type = GVT_TEXT; type <= GVT_BUTTON; ++type) {
            GridItem tmpl;
            tmpl.mask = GVIF_TYPE | GVIF_FORMAT;
            tmpl.type = type;
            tmpl.typeArg = type == GVT_REAL ? 2 : 0;
            tmpl.format = DT_VCENTER | DT_SINGLELINE | (type == GVT_INTEGER || type == GVT_REAL ? DT_RIGHT : DT_LEFT);
            SetColumnDefaultCell(type + 1, tmpl);
        }
        SetColumnChoices(2, {{1, QStringLiteral("Portrait")}, {2, QStringLiteral("Group")}, {3, QStringLiteral("Sports")}});
        const char* names[] = {"Anna", "Ben", "Cleo", "Dan"};
        // Counts run 10, 7, 4, 1 and prices 1.25, 2.50, 3.75, 5.00, so sorting by count turns the
        // rows round. Choices run 1, 2, 3, 1, which the drop check at the end of the test relies
        // on.
        for (int i = 0; i < 4; ++i) {
            const int row = InsertRow(QString::number(i + 1));
            SetItemText(row, 1, QString::fromLatin1(names[i]));
            SetItemValue(row, 2, 1 + i % 3);
            SetItemText(row, 3, QStringLiteral("line one\rline two"));
            SetItemValue(row, 4, 10 - 3 * i);
            SetItemValue(row, 5, 1.25 * (i + 1));
            SetItemValue(row, 6, GridDateValue(COleDateTime(2024, 3, 1 + i, 0, 0, 0)));
            SetItemValue(row, 7, QVariant::fromValue(COleCurrency(5 + i, 5000)));
            SetItemValue(row, 8, i % 2 == 0);
            SetItemValue(row, 10, i % 2 == 1);
            SetItemText(row, 11, QStringLiteral("Go"));
        }
        SetItemText(1, 9, QStringLiteral("custom"));
        // 28 + 11 * 74 = 842 pixels, so all the columns fit into the width of 900 set below and
        // can be clicked without scrolling.
        for (int column = 0; column < GetColumnCount(); ++column)
            SetColumnWidth(column, column == 0 ? 28 : 74);
        SetRedraw(true, true);
        resize(900, 160);
    }
};

void Key(QWidget* widget, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Qt reports the buttons still held after the event, so a release names the left button as its
// cause but has none held.
void Mouse(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
QPoint Centre(const CGridCtrl& grid, int row, int column)
{
    QRect rect;
    EXPECT_TRUE(grid.GetCellRect(row, column, &rect));
    return rect.center();
}

TEST(GridDemo, ElevenCellTypesEditSortCopyPasteAndDragRows)
{
    // Numbers are written with the user's decimal mark: the texts below are English ones.
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    DemoGrid grid;
    grid.show();
    grid.activateWindow();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    QApplication::processEvents();

    // Values and their texts, by type.
    EXPECT_EQ(grid.GetItemText(1, 2), QStringLiteral("Portrait"));
    EXPECT_EQ(grid.GetItemText(1, 5), QStringLiteral("1.25"));
    EXPECT_EQ(grid.GetItemText(2, 3), QStringLiteral("line one\rline two"));
    EXPECT_FALSE(grid.GetItemText(1, 6).isEmpty());
    EXPECT_FALSE(grid.GetItemText(1, 7).isEmpty());
    testsupport::SaveScreenshot(grid, QStringLiteral("grid_demo"));

    // Edit: typing on the text cell, then Return.
    grid.SetFocusCell(1, 1);
    // The key that opens the editor also becomes its first letter and replaces "Anna", hence "Zed"
    // after two more keys.
    Key(&grid, Qt::Key_Z, QStringLiteral("Z"));
    auto* edit = qobject_cast<CInPlaceEdit*>(grid.GetEditor());
    ASSERT_NE(edit, nullptr);
    Key(edit, Qt::Key_E, QStringLiteral("e"));
    Key(edit, Qt::Key_D, QStringLiteral("d"));
    testsupport::SaveScreenshot(grid, QStringLiteral("grid_demo_editing"));
    Key(edit, Qt::Key_Return, QStringLiteral("\r"));
    QApplication::processEvents();
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("Zed"));
    EXPECT_TRUE(grid.GetModified(1, 1));
    // A click on the check box toggles it.
    grid.SetFocusCell(1, 8);
    Mouse(grid.viewport(), QEvent::MouseButtonPress, Centre(grid, 1, 8));
    Mouse(grid.viewport(), QEvent::MouseButtonRelease, Centre(grid, 1, 8));
    EXPECT_EQ(grid.GetItemValue(1, 8), QVariant(false));

    // Sort by the integer column, ascending: 1 4 7 10.
    grid.SortByColumn(4, true);
    // Whole rows move: the order is now Dan (1), Cleo (4), Ben (7), Zed (10). The steps below use
    // these new row numbers.
    EXPECT_EQ(grid.GetItemText(1, 4), QStringLiteral("1"));
    EXPECT_EQ(grid.GetItemText(4, 4), QStringLiteral("10"));
    EXPECT_EQ(grid.GetItemText(4, 1), QStringLiteral("Zed"));
    EXPECT_EQ(grid.GetFixedCellCaption(0, 4), QStringLiteral("Count >1"));

    // Copy the count and price of the first row, paste them one row down: they convert.
    grid.SetSelectedRange({1, 4, 1, 5});
    grid.OnEditCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\t5.00"));
    // With the selection cleared, the focus cell alone marks where the paste begins. Cleo's 4 and
    // 3.75 become 1 and 5.0, as numbers and not as the copied texts.
    grid.SetSelectedRange({});
    grid.SetFocusCell(2, 4);
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemValue(2, 4), QVariant(1));
    EXPECT_EQ(grid.GetItemValue(2, 5), QVariant(5.0));

    // Drag a row's text cells onto another row.
    grid.m_dragAndDrop = true;
    grid.SetFocusCell(3, 1);
    grid.SetSelectedRange({3, 1, 3, 3});
    Mouse(grid.viewport(), QEvent::MouseButtonPress, Centre(grid, 3, 1));
    // Built by hand because Mouse names a button as the cause, while a Qt move event has none and
    // only lists the left button as held.
    QMouseEvent move(QEvent::MouseMove, Centre(grid, 3, 3), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    Mouse(grid.viewport(), QEvent::MouseButtonRelease, Centre(grid, 3, 3));
    ASSERT_EQ(grid.dragsAsked, 1);
    ASSERT_TRUE(grid.dragged);
    const QString sourceName = grid.GetItemText(3, 1);
    const QVariant sourceChoice = grid.GetItemValue(3, 2);
    // Qt's drag events do not own the mime data, so `dragged` has to outlive all three of them.
    QDragEnterEvent enter(Centre(grid, 4, 1), Qt::CopyAction, grid.dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &enter);
    QDragMoveEvent over(Centre(grid, 4, 1), Qt::CopyAction, grid.dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &over);
    ASSERT_TRUE(over.isAccepted());
    QDropEvent drop(Centre(grid, 4, 1), Qt::CopyAction, grid.dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &drop);
    // Row 3 is Ben with choice 2 and row 4 is Zed with choice 1, so the choices differ after the
    // drop only if it left that cell alone.
    EXPECT_EQ(grid.GetItemText(4, 1), sourceName);
    EXPECT_EQ(grid.GetItemText(4, 3), grid.GetItemText(3, 3));
    // A choice cell's value comes from its list, not from text: the drop leaves it alone.
    EXPECT_NE(grid.GetItemValue(4, 2), sourceChoice);
    testsupport::SaveScreenshot(grid, QStringLiteral("grid_demo_after"));
}

} // namespace
