#pragma once

// What the document asks of the program's main window: the window itself, as the parent of
// the dialogs it asks for, and after a file command a new caption and an entry in the
// recent-file list. The window sits far above the document, so the program installs these at
// start-up, as it installs the prompt service; a hook left empty does nothing (tools, and
// tests that do not record).

#include "document/store/busyindicator.h"
#include "platform/wintypes.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

struct FrameHooks {
    // The caption becomes the window's base title, " - " and the title; the base title alone
    // when the title is empty.
    std::function<void(const CStringW& title)> setTitleSuffix;
    std::function<void(const CStringW& path)> addToRecentFileList;
    std::function<QWidget*()> mainWindow;
};

// Installs the hooks for the whole program and answers the ones they replace.
FrameHooks SetFrameHooks(FrameHooks hooks);

void SetFrameTitleSuffix(const CStringW& title);
// Nothing for an empty path.
void AddToRecentFileList(const CStringW& path);

// For the scope: the wait cursor and the busy indicator with the message, which keeps the
// main window disabled while it lives.
class BusyFrame {
public:
    explicit BusyFrame(const QString& message);
    ~BusyFrame();
    BusyFrame(const BusyFrame&) = delete;
    BusyFrame& operator=(const BusyFrame&) = delete;

private:
    bool m_cursor = false;
    std::unique_ptr<CProgress> m_busy;
};

// The program's main window; null where there is none (tools, tests).
QWidget* FindMainWindow();
