#pragma once

// What the document asks of the program's main window after a file command: a new caption,
// an entry in the recent-file list, and the busy indicator around long work. The window
// sits far above the document, so the program installs these at start-up, as it installs
// the prompt service; a hook left empty does nothing (tools, and tests that do not record).

#include "platform/wintypes.h"

#include <QString>

#include <functional>

class QMainWindow;

struct FrameHooks {
    // The caption becomes the window's base title, " - " and the title; the base title alone
    // when the title is empty.
    std::function<void(const CStringW& title)> setTitleSuffix;
    std::function<void(const CStringW& path)> addToRecentFileList;
    // The busy indicator with its message, kept up for at least the minimum time; and its end.
    std::function<void(const QString& message, int minimumMs)> beginBusy;
    std::function<void()> endBusy;
};

// Installs the hooks for the whole program and answers the ones they replace.
FrameHooks SetFrameHooks(FrameHooks hooks);

void SetFrameTitleSuffix(const CStringW& title);
// Nothing for an empty path.
void AddToRecentFileList(const CStringW& path);

// For the scope: the wait cursor, the busy indicator with the message, and the main window
// disabled when it was enabled (and enabled again at the end).
class BusyFrame {
public:
    BusyFrame(const QString& message, int minimumMs);
    ~BusyFrame();
    BusyFrame(const BusyFrame&) = delete;
    BusyFrame& operator=(const BusyFrame&) = delete;

private:
    bool m_cursor = false;
    QMainWindow* m_disabled = nullptr;
};

// The program's main window; null where there is none (tools, tests).
QMainWindow* FindMainWindow();
