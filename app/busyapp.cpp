#include "app/busyapp.h"

#include "document/store/busyindicator.h"

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace {

struct Level {
    QString text;
    // The progress as it was when the level began, for when it ends.
    int minimum;
    int maximum;
    int value;
};

// Shared by every level; GUI thread only.
struct BusyState {
    QPointer<QWidget> mainWindow;
    std::function<void(bool)> enableFrame;
    // The dialog's parent. It is not the main window, since disabling that would disable
    // the dialog's Cancel button with it; it only lies over it, so the dialog centres there.
    std::unique_ptr<QWidget> host;
    QPointer<QProgressDialog> dialog;
    bool mainWasDisabled = false;
    QList<Level> levels;
};

BusyState& State()
{
    static BusyState state;
    return state;
}

void Refresh()
{
    BusyState& state = State();
    if (!state.dialog)
        return;
    QStringList texts;
    for (const Level& level : state.levels)
        texts.append(level.text);
    state.dialog->setLabelText(texts.join(QLatin1Char('\n')));
    // Draw the new text now: the operation may not return to the event loop for a while.
    QEventLoop().processEvents();
}

void UpdateMainWindow()
{
    if (QWidget* window = State().mainWindow)
        window->update();
}

void BeginFirstLevel(int seconds)
{
    BusyState& state = State();
    state.host = std::make_unique<QWidget>();
    state.host->setAttribute(Qt::WA_QuitOnClose, false);
    if (state.mainWindow)
        state.host->setGeometry(state.mainWindow->geometry());

    state.mainWasDisabled = state.mainWindow && !state.mainWindow->isEnabled();
    if (state.mainWindow)
        state.mainWindow->setEnabled(false);

    auto* dialog = new QProgressDialog(state.host.get());
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(seconds * 1000);
    dialog->setRange(0, 0);
    // Starts the minimum duration from now; without a value the dialog would wait for Qt's
    // own default of four seconds instead.
    dialog->setValue(0);
    state.dialog = dialog;

    if (state.enableFrame)
        state.enableFrame(true);
}

void EndLastLevel()
{
    BusyState& state = State();
    if (state.enableFrame)
        state.enableFrame(false);
    delete state.dialog.data();
    if (state.mainWindow && !state.mainWasDisabled)
        state.mainWindow->setEnabled(true);
    state.host.reset();
}

} // namespace

CBusyApp::CBusyApp(const QString& text, int seconds)
{
    BusyState& state = State();
    if (state.levels.isEmpty())
        BeginFirstLevel(seconds);
    QProgressDialog& dialog = *state.dialog;
    state.levels.append({text, dialog.minimum(), dialog.maximum(), dialog.value()});
    Refresh();
    UpdateMainWindow();
}

CBusyApp::~CBusyApp()
{
    BusyState& state = State();
    if (state.levels.isEmpty())
        return;
    const Level ended = state.levels.takeLast();
    if (state.dialog) {
        state.dialog->setRange(ended.minimum, ended.maximum);
        state.dialog->setValue(ended.value);
    }
    Refresh();
    if (state.levels.isEmpty())
        EndLastLevel();
    UpdateMainWindow();
}

void CBusyApp::SetText(const QString& text)
{
    BusyState& state = State();
    if (state.levels.isEmpty())
        return;
    state.levels.last().text = text;
    Refresh();
}

void CBusyApp::SetPercent(int percent)
{
    if (QProgressDialog* dialog = State().dialog) {
        dialog->setRange(0, 100);
        dialog->setValue(percent);
    }
}

bool CBusyApp::IsCancelled()
{
    const QProgressDialog* dialog = State().dialog;
    return dialog && dialog->wasCanceled();
}

void CBusyApp::SetValue(int value)
{
    if (QProgressDialog* dialog = State().dialog)
        dialog->setValue(value);
}

void CBusyApp::SetMaximum(int maximum)
{
    if (QProgressDialog* dialog = State().dialog)
        dialog->setRange(0, maximum);
}

void SetBusyFrame(QWidget* mainWindow, std::function<void(bool busy)> enableFrame)
{
    BusyState& state = State();
    state.mainWindow = mainWindow;
    state.enableFrame = std::move(enableFrame);
}

void InstallBusyIndicator()
{
    SetBusyIndicatorFactory([](const QString& text, int seconds) -> std::unique_ptr<CProgress> {
        return std::make_unique<CBusyApp>(text, seconds);
    });
}
