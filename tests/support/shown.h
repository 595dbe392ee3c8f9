#pragma once

// What a picture of a window must show: its controls shown whole, their texts, and texts
// that fit their controls, measured with the controls' own fonts and style as drawn.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// A control's text as the user reads it: "&Open" is "Open", "&&" is "&".
QString ReadText(const QString& text);

// Whether the control is shown and inside every parent up to its window, so that a picture
// of the window holds all of it; what a scroll area holds may lie beyond its frame.
::testing::AssertionResult ShownWhole(const QWidget* control);

// Whether the control's text is drawn whole at its size: a label's (its lines as wrapped),
// a push or tool button's within its margins, a check box's or radio button's beside its
// box, a group box's title, and every tab of a tab bar. Controls without text fit.
::testing::AssertionResult TextFits(const QWidget* control);

// Every shown label, button, group box and tab bar of the window is shown whole and its text
// fits; the Qt parts of composite controls are left out.
void ExpectTextsFit(const QWidget& window);

// The shown control of the window whose text (or, for a tab, a group box or a line edit,
// whose tab text, title or contents) reads as this; a failure and null when there is none.
QWidget* ShownControl(const QWidget& window, const QString& text);

template <class T>
T* ShownControl(const QWidget& window, const QString& text)
{
    QWidget* control = ShownControl(window, text);
    T* typed = qobject_cast<T*>(control);
    EXPECT_TRUE(control == nullptr || typed != nullptr) << text.toStdString() << " is a " << control->metaObject()->className();
    return typed;
}

// Each text is read on a shown control of the window.
void ExpectShownTexts(const QWidget& window, const QStringList& texts);

// Every cell text of a grid of the controls kit that is in sight fits its cell's width, and
// the cell lies inside the grid.
template <class Grid>
void ExpectCellTextsFit(const Grid& grid)
{
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        for (int column = 0; column < grid.GetColumnCount(); ++column) {
            QRect cell;
            if (!grid.GetCellRect(row, column, &cell) || !cell.intersects(grid.rect()))
                continue;
            const QString text = grid.GetItemText(row, column);
            EXPECT_LE(grid.fontMetrics().horizontalAdvance(text), cell.width()) << row << "," << column << " " << text.toStdString();
            if (!text.isEmpty()) {
                EXPECT_TRUE(grid.rect().contains(cell)) << row << "," << column << " " << text.toStdString();
            }
        }
    }
}

// The colour of a window's picture (its grab) at a point of one of its controls.
QColor ColourInPicture(const QImage& picture, const QWidget& window, const QWidget& control, QPoint at);

} // namespace testsupport
