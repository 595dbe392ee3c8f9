#pragma once

// What a picture of a window must show: its controls shown whole, their texts, and texts
// that fit their controls, measured with the controls' own fonts and style as drawn.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// A control's text as the user reads it: "&Open" is "Open", "&&" is "&".
QString ReadText(const QString& text);

// Whether the control is shown and inside every parent up to its window, so that a picture
// of the window holds all of it. Inside a scroll area only the area's own frame counts.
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

// The colour of a window's picture (its grab) at a point of one of its controls.
QColor ColourInPicture(const QImage& picture, const QWidget& window, const QWidget& control, QPoint at);

} // namespace testsupport
