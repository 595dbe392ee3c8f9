#pragma once

// Reaching a dialog's controls as a test drives them: the dialogs name each control by its
// id, and a check box or radio button is clicked on its box.

#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// The control of the id; a missing one fails the test and answers null.
template <class T>
T* Control(QWidget& dialog, int id)
{
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// A click near the left end, on the box of a check box or radio button, which a layout may
// stretch far beyond its text.
inline void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace testsupport
