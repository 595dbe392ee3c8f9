#pragma once

// A step that answers a dialog and fails closes the dialog at once. Left up, the dialog keeps
// the command that opened it waiting in its event loop, and the test hangs until the runner's
// limit instead of reporting its failure.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// The failures the running test has met so far.
inline int FailuresSoFar()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return 0;
    const ::testing::TestResult& result = *test->result();
    int failures = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        failures += result.GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
}

// Closes the window as Cancel closes it, and first every modal window that came up over it;
// a window that refuses to close is hidden, which ends a dialog's event loop too.
inline void CloseWithWhatIsOverIt(QWidget* window)
{
    const QPointer<QWidget> target(window);
    // A dialog that opens another as it closes gets a few rounds, not an endless loop.
    for (int round = 0; round < 20 && target && target->isVisible(); ++round) {
        QPointer<QWidget> top = QApplication::activeModalWidget();
        if (!top || !top->isVisible())
            top = target;
        const bool last = top == target;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
        if (top && top->isVisible())
            top->hide();
        if (last)
            break;
    }
}

// While it lives, notes the failures so far; when it ends with more (a step inside failed, an
// ASSERT returned early), the dialog the widget is in is closed at once with what is over it.
// A widget of a window that is no dialog (the main window) leaves it open.
class ClosesOnFailure {
public:
    explicit ClosesOnFailure(QWidget* widget) : m_failures(FailuresSoFar())
    {
        QWidget* window = widget ? widget->window() : nullptr;
        if (window && (qobject_cast<QDialog*>(window) || window->isModal()))
            m_window = window;
    }
    ~ClosesOnFailure()
    {
        if (m_window && m_window->isVisible() && FailuresSoFar() > m_failures)
            CloseWithWhatIsOverIt(m_window);
    }
    ClosesOnFailure(const ClosesOnFailure&) = delete;
    ClosesOnFailure& operator=(const ClosesOnFailure&) = delete;

private:
    QPointer<QWidget> m_window;
    int m_failures;
};

} // namespace testsupport
