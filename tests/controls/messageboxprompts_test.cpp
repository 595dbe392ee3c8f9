/*
 * Opens real message boxes through QMessageBoxPrompts and answers them by program, then compares
 * the returned Win32 button id and what the box showed. Showing a box blocks the caller until it
 * is answered, so each test first arms whenBoxShows, whose timer finds the box from inside the
 * running event loop and hands it to the test's action. The action clicks a button or sends a key
 * and copies out texts and flags while the box is still open. Two tables cover styles with buttons
 * and styles with keys; single tests cover icon, details, worker threads and the installed prompt
 * service.
 */
#include "controls/messageboxprompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include "support/printers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the next message box that opens: waits for it, then lets the action answer it.
void whenBoxShows(std::function<void(QMessageBox*)> action)
{
    // Polls every 5 ms on the thread that calls it, so that thread must run an event loop
    // afterwards; the blocking box or a processEvents loop does that.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                // Stopped before the action runs, so one call answers one box even if the action
                // lets more events through. The timer is in the middle of its own signal here,
                // which is why it is deleted later and not at once.
                timer->stop();
                timer->deleteLater();
                action(box);
                return;
            }
        }
    });
    timer->start();
}

// Compares without the '&' that marks a shortcut letter, so "&Yes" is found as "Yes". text()
// returns a copy, so the button keeps its shortcut. Gives nullptr when no button matches.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

// One row of the click table: a box of this style, the button to click by its visible text, and
// the id that must come back.
struct ClickCase {
    UINT style;
    const char* button;
    int answer;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.button << " of style 0x" << std::hex << c.style; }

class QMessageBoxPromptsClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(QMessageBoxPromptsClick, AnswersTheIdOfTheButtonClicked)
{
    const ClickCase c = GetParam();
    // Collects the labels of the buttons on offer, so a failure message can list them.
    QStringList shown;
    whenBoxShows([&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            shown << b->text().remove(QLatin1Char('&'));
        QAbstractButton* b = buttonWithText(box, QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr) << c.button << " among " << qPrintable(shown.join(','));
        b->click();
    });
    QMessageBoxPrompts prompts;
    EXPECT_EQ(prompts.MessageBox("text", "caption", c.style), c.answer) << qPrintable(shown.join(','));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, QMessageBoxPromptsClick,
    ::testing::Values(ClickCase{MB_OK, "OK", IDOK}, ClickCase{MB_OKCANCEL, "Cancel", IDCANCEL},
                      ClickCase{MB_ABORTRETRYIGNORE, "Abort", IDABORT},
                      ClickCase{MB_ABORTRETRYIGNORE, "Retry", IDRETRY},
                      ClickCase{MB_ABORTRETRYIGNORE, "Ignore", IDIGNORE},
                      ClickCase{MB_YESNOCANCEL, "Yes", IDYES}, ClickCase{MB_YESNOCANCEL, "No", IDNO},
                      ClickCase{MB_YESNO, "No", IDNO}, ClickCase{MB_RETRYCANCEL, "Retry", IDRETRY},
                      ClickCase{MB_CANCELTRYCONTINUE, "Try Again", IDTRYAGAIN},
                      ClickCase{MB_CANCELTRYCONTINUE, "Continue", IDCONTINUE}),
    testsupport::PrintedName());

// One row of the key table. Return takes the first button unless MB_DEFBUTTON2 or MB_DEFBUTTON3
// moves the default: with MB_YESNO it gives IDYES, with MB_DEFBUTTON2 added IDNO. Escape gives
// IDCANCEL where there is a Cancel button and IDOK for a plain MB_OK box.
struct KeyCase {
    UINT style;
    Qt::Key key;
    int answer;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << testsupport::EnumKey(c.key) << " on style 0x" << std::hex << c.style;
}

class QMessageBoxPromptsKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(QMessageBoxPromptsKey, EnterTakesTheDefaultButtonAndEscapeCancels)
{
    const KeyCase c = GetParam();
    whenBoxShows([&](QMessageBox* box) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // Sent straight to the box, so the test does not depend on the window system giving it the
        // keyboard focus.
        QApplication::sendEvent(box, &press);
    });
    QMessageBoxPrompts prompts;
    EXPECT_EQ(prompts.MessageBox("text", "caption", c.style), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Keys, QMessageBoxPromptsKey,
                         ::testing::Values(KeyCase{MB_YESNO, Qt::Key_Return, IDYES},
                                           KeyCase{MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
                                           KeyCase{MB_YESNOCANCEL | MB_DEFBUTTON3, Qt::Key_Return, IDCANCEL},
                                           KeyCase{MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
                                           KeyCase{MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
                                           KeyCase{MB_OK, Qt::Key_Escape, IDOK}),
                         testsupport::PrintedName());

TEST(QMessageBoxPrompts, ShowsTextCaptionIconAndStaysOnTop)
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    whenBoxShows([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->button(QMessageBox::Ok)->click();
    });
    QMessageBoxPrompts prompts;
    // The line break at the end of the text must not reach the box: "Catastrophic failure" is
    // shown without it. The style also has to give the critical icon and the stay-on-top flag.
    prompts.MessageBox("Catastrophic failure\r\n", "Quillmar", 0x00052010);
    EXPECT_EQ(title, "Quillmar");
    EXPECT_EQ(text, "Catastrophic failure");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(onTop);
}

// The technical text of a failure sits behind the box's details button, not in its text;
// a box without details has none.
TEST(QMessageBoxPrompts, DetailsGoBehindTheDetailsButton)
{
    // The second round passes a null string, for which the box must report empty details. The main
    // text and the answer IDOK are the same in both rounds.
    for (const QString& details : {QStringLiteral("MySQL Error (2006): gone; Cause: Statement \"SELECT 1\" "),
                                   QString()}) {
        QString text, shownDetails;
        whenBoxShows([&](QMessageBox* box) {
            text = box->text();
            shownDetails = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        });
        QMessageBoxPrompts prompts;
        EXPECT_EQ(prompts.MessageBoxWithDetails("The connection was lost.", details, "Quillmar", 0x00052010), IDOK);
        EXPECT_EQ(text, "The connection was lost.");
        EXPECT_EQ(shownDetails, details);
    }
}

// Widgets may live only on the GUI thread, so a call from a worker has to hand its box over and
// wait for the answer. The test reads the thread of the box itself and checks that the answer
// finds its way back to the worker.
TEST(QMessageBoxPrompts, AWorkerThreadsBoxIsShownOnTheGuiThread)
{
    QThread* boxThread = nullptr;
    whenBoxShows([&](QMessageBox* box) {
        boxThread = box->thread();
        box->button(QMessageBox::No)->click();
    });
    int answer = 0;
    bool finished = false;
    QThread* worker = QThread::create([&] {
        QMessageBoxPrompts prompts;
        answer = prompts.MessageBox("From a worker", "caption", MB_YESNO);
    });
    QObject::connect(worker, &QThread::finished, [&] { finished = true; });
    worker->start();
    QElapsedTimer clock;
    clock.start();
    // This thread has to keep handling events here: the box is shown and clicked by them, and a
    // plain wait() would leave worker and GUI thread waiting for each other. After 10 seconds the
    // loop gives up.
    while (!finished && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The thread must have ended before it is deleted and before answer is read.
    worker->wait();
    delete worker;
    EXPECT_TRUE(finished);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(boxThread, qApp->thread());
}

} // namespace

namespace {

TEST(QMessageBoxPromptsDetails, KeepsTheRawTextOfAFailureBehindTheDetailsButton)
{
    QString text;
    QString details;
    whenBoxShows([&](QMessageBox* box) {
        text = box->text();
        details = box->detailedText();
        box->button(QMessageBox::Ok)->click();
    });
    // A text that carries its details, shown through the program's way in.
    QMessageBoxPrompts prompts;
    // PromptMessageBox takes no prompt object, it uses the installed service. The earlier one is
    // put back below, because prompts is a local and would leave a dangling pointer for later
    // tests.
    PromptService* previous = SetPromptService(&prompts);
    // Text and details travel as one string through a call that has no parameter for details, and
    // must arrive in the box as two separate texts.
    PromptMessageBox(WithPromptDetails(QStringLiteral("Nothing answers at the portal address."),
                                       QStringLiteral("Failed to connect to 127.0.0.1 port 9")),
                     QStringLiteral("caption"), MB_OK);
    SetPromptService(previous);
    EXPECT_EQ(text, QStringLiteral("Nothing answers at the portal address."));
    EXPECT_EQ(details, QStringLiteral("Failed to connect to 127.0.0.1 port 9"));
}

} // namespace
