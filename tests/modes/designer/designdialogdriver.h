#pragma once

// Answers the next modal dialog of a type the code under test opens itself: the action runs
// once the dialog shows, and must end it (else it is closed, and the test fails).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace designtest {

template <class Dialog>
void WhenShown(std::function<void(Dialog&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "the dialog expected is not showing";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        act(*dialog);
        // A failed assertion returns early: the dialog must not be left running.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still showing";
            dialog->close();
        }
    });
}

} // namespace designtest
