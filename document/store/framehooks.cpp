#include "document/store/framehooks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>

namespace {

FrameHooks& Installed()
{
    static FrameHooks hooks;
    return hooks;
}

bool HasGui()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

FrameHooks SetFrameHooks(FrameHooks hooks)
{
    FrameHooks previous = std::move(Installed());
    Installed() = std::move(hooks);
    return previous;
}

void SetFrameTitleSuffix(const CStringW& title)
{
    if (Installed().setTitleSuffix)
        Installed().setTitleSuffix(title);
}

void AddToRecentFileList(const CStringW& path)
{
    // An untitled job has nothing to open again.
    if (!path.empty() && Installed().addToRecentFileList)
        Installed().addToRecentFileList(path);
}

QMainWindow* FindMainWindow()
{
    if (!HasGui())
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

BusyFrame::BusyFrame(const QString& message, int minimumMs)
{
    if (HasGui()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    if (Installed().beginBusy)
        Installed().beginBusy(message, minimumMs);
    QMainWindow* window = FindMainWindow();
    if (window && window->isEnabled()) {
        window->setEnabled(false);
        m_disabled = window;
    }
}

BusyFrame::~BusyFrame()
{
    if (m_disabled)
        m_disabled->setEnabled(true);
    try {
        if (Installed().endBusy)
            Installed().endBusy();
    } catch (...) {
        // The indicator going away cannot change what the work gave; the work's outcome stands.
    }
    if (m_cursor)
        QGuiApplication::restoreOverrideCursor();
}
