#pragma once

// Lists, tables and grids worked with the mouse and the keys as a user works them: a drop-down
// list opened by a click and its entry clicked, a grid's row clicked (with Ctrl to add it to
// the selection), a table's cell double-clicked and typed into.

#include "controls/gridctrl.h"
#include "support/failedstep.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// Types the text key by key into the widget, as a keyboard of the text's language types it:
// a letter QTest has no key for (an accent, Greek, Cyrillic) comes as a key press with its
// text.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Opens the drop-down list by a click on it and clicks the entry of that text; a list that
// stays open is a failure, and closed.
inline void ClickComboEntry(QComboBox* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    const int row = box->findText(text);
    ASSERT_GE(row, 0) << "no entry " << text.toStdString();
    // On the arrow at its right end: a click in an editable list's text only puts the caret there.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 8, box->height() / 2));
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000)) << "the list did not open";
    // A popup takes no release of the click that opened it for a double-click's time.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QModelIndex index = view->model()->index(row, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // The pointer moved onto the entry makes it the list's current one, as it does under a
    // mouse.
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // A list that keeps its popup open after the click is worked with the keys: down to the
    // entry and Return.
    if (view->isVisible() && box->currentIndex() != row) {
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
    }
    if (!QTest::qWaitFor([&] { return !view->isVisible(); }, 2000)) {
        ADD_FAILURE() << "the list stays open";
        box->hidePopup();
    }
    EXPECT_EQ(box->currentText(), text);
}

// Clicks the grid's cell, scrolled into sight first; with Ctrl the row joins the selection.
inline void ClickGridCell(CGridCtrl& grid, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    grid.EnsureVisible(row, column);
    QCoreApplication::processEvents();
    QRect cell;
    ASSERT_TRUE(grid.GetCellRect(row, column, &cell)) << "row " << row << " is not in sight";
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, cell.center());
    EXPECT_TRUE(grid.IsRowSelected(row)) << "row " << row << " was not selected by its click";
}

// Double-clicks the table's cell and types the text over what it held, ending with Return.
// The editor is the one the table opened on that cell: the focus would name it only once its
// window is the active one, which comes late, or not at all, on a busy machine or a display
// without a window manager. A failure closes the table's dialog at once.
inline void TypeIntoCell(QTableWidget* table, int row, int column, const QString& text)
{
    ASSERT_NE(table, nullptr);
    const ClosesOnFailure closes(table);
    QTableWidgetItem* item = table->item(row, column);
    ASSERT_NE(item, nullptr) << "no cell " << row << "," << column;
    table->scrollToItem(item);
    const QPoint at = table->visualItemRect(item).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    const QModelIndex index = table->model()->index(row, column);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* open = table->indexWidget(index);
            editor = qobject_cast<QLineEdit*>(open);
            if (!editor && open)
                editor = open->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        },
        2000))
        << "no editor in cell " << row << "," << column;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->indexWidget(index) == nullptr; }, 2000))
        << "the editor of cell " << row << "," << column << " stays open after Return";
}

} // namespace testsupport
