/*
 * Turns a Windows message-box style into a QMessageBox and its answer back into an ID code. Both
 * public methods end in showBox, which has SetUpPromptBox fill the box, runs it modally and looks
 * up the clicked button. That look-up works by position: the button list and the list from
 * PromptButtons run in parallel. Calls from other threads are passed to the GUI thread, and
 * without a QApplication the log service answers.
 */
#include "controls/messageboxprompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace {

QAbstractButton* addButton(QMessageBox& box, int id)
{
    switch (id) {
    case IDOK: return box.addButton(QMessageBox::Ok);
    case IDCANCEL: return box.addButton(QMessageBox::Cancel);
    case IDABORT: return box.addButton(QMessageBox::Abort);
    case IDRETRY: return box.addButton(QMessageBox::Retry);
    case IDIGNORE: return box.addButton(QMessageBox::Ignore);
    case IDYES: return box.addButton(QMessageBox::Yes);
    case IDNO: return box.addButton(QMessageBox::No);
    // QMessageBox has no standard button for this answer or the next, so they are added by text.
    // The answer is later found by button pointer, so sharing a role does no harm.
    case IDTRYAGAIN: return box.addButton(QMessageBox::tr("&Try Again"), QMessageBox::AcceptRole);
    case IDCONTINUE: return box.addButton(QMessageBox::tr("&Continue"), QMessageBox::AcceptRole);
    default: return box.addButton(QMessageBox::Ok);
    }
}

QMessageBox::Icon iconOf(UINT style)
{
    // The icon is a number within the masked bits, not a set of flags: warning (0x30) contains the
    // bits of both error (0x10) and question (0x20), so testing single bits would confuse them.
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

std::vector<QAbstractButton*> SetUpPromptBox(QMessageBox& box, const QString& text, const QString& details,
                                             const QString& caption, UINT style)
{
    const std::vector<int> ids = PromptButtons(style);
    box.setWindowTitle(caption);
    box.setText(PromptDisplayText(text));
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setIcon(iconOf(style));
    box.setWindowModality(Qt::ApplicationModal);
    // Changing a window flag hides a widget that is already visible, so this belongs before the
    // box is shown.
    if (style & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // Must stay in step with ids, entry for entry: the loops below and showBox use one index for
    // both.
    std::vector<QAbstractButton*> buttons;
    for (int id : ids)
        buttons.push_back(addButton(box, id));
    const int defaultAnswer = PromptDefaultAnswer(style);
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == defaultAnswer)
            if (auto* button = qobject_cast<QPushButton*>(buttons[i]))
                box.setDefaultButton(button);
    // As on the system, Escape and closing mean Cancel where there is one, and OK alone.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == IDCANCEL || ids.size() == 1)
            box.setEscapeButton(buttons[i]);
    return buttons;
}

namespace {

int showBox(const QString& text, const QString& details, const QString& caption, UINT style)
{
    const std::vector<int> ids = PromptButtons(style);
    QMessageBox box;
    const std::vector<QAbstractButton*> buttons = SetUpPromptBox(box, text, details, caption, style);

    // The box must be visible before it can be raised and activated; exec then runs the modal loop
    // on the box already shown.
    if (style & MB_SETFOREGROUND) {
        box.show();
        box.raise();
        box.activateWindow();
    }
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (buttons[i] == clicked)
            return ids[i];
    // Reached when the box ended without one of its buttons being clicked. The answer is then
    // Cancel if offered, otherwise the first button's id, which requires PromptButtons to give at
    // least one.
    for (int id : ids)
        if (id == IDCANCEL)
            return id;
    return ids.front();
}

} // namespace

int QMessageBoxPrompts::MessageBox(const QString& text, const QString& caption, UINT style)
{
    return MessageBoxWithDetails(text, QString(), caption, style);
}

int QMessageBoxPrompts::MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                                              UINT style)
{
    // The cast also fails for a plain QCoreApplication, under which no widget can be created. The
    // log service then gets the text without the details.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return LogPrompts().MessageBox(text, caption, style);
    // On the GUI thread the box is called directly, since a blocking queued call to one's own
    // thread would deadlock.
    if (QThread::currentThread() == app->thread())
        return showBox(text, details, caption, style);
    // Widgets live on the GUI thread only; a worker waits there for the answer, as a
    // system message box would keep it waiting.
    int answer = IDCANCEL;
    // Capturing by reference works because this call does not return until the lambda has run. The
    // GUI thread must not be waiting for this worker meanwhile, or neither can go on.
    QMetaObject::invokeMethod(
        app, [&] { answer = showBox(text, details, caption, style); }, Qt::BlockingQueuedConnection);
    return answer;
}
