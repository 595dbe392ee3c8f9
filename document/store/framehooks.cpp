/*
 * Keeps one program-wide set of hooks and forwards each request to it, doing nothing or answering
 * null where a hook is empty.
 */
#include "document/store/framehooks.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

FrameHooks& Installed()
{
    static FrameHooks hooks;
    return hooks;
}

bool HasGui()
{
    // The cast also gives null for a plain QCoreApplication or none at all, where no override
    // cursor can be set.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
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

QWidget* FindMainWindow()
{
    return Installed().mainWindow ? Installed().mainWindow() : nullptr;
}

BusyFrame::BusyFrame(const QString& message)
{
    if (HasGui()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    m_busy = BeginBusy(message);
}

BusyFrame::~BusyFrame()
{
    // Reset by hand: left to member destruction, the indicator would outlive the wait cursor.
    m_busy.reset();
    if (m_cursor)
        QGuiApplication::restoreOverrideCursor();
}
