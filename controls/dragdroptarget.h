#pragma once

// Makes any widget a drop target by inheritance: derive from CDragDropTarget beside the
// widget class, override the operations you need and call Register with the widget that
// receives the drag events (for a scroll area, its viewport). Register installs an event
// filter that forwards drag enter, move, leave and drop to the five operations; the widget's
// own drag event handlers are then not called.
//
// Drop effects and key states keep the values of the platform the program came from; the
// copy, move and link effects are Qt's drop actions of the same values.

#include "controls/keystate.h"
#include "platform/noncopyable.h"
#include "platform/wintypes.h"

#include <QPoint>
#include <QStringList>

#include <memory>

class QMimeData;
class QWidget;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
// Answered by OnDragScroll while it scrolls: the move is not passed to OnDragOver.
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;

class CDragDropTarget : private NonCopyable {
public:
    CDragDropTarget();
    virtual ~CDragDropTarget();

    // Makes the widget forward its drag events here; once registered, later calls do nothing.
    // A null widget is refused (false), and a later call tries again.
    bool Register(QWidget* window);
    bool IsRegistered() const { return m_registered; }

    // Points are in the window's coordinates. The defaults accept nothing.
    virtual bool OnDrop(QWidget* window, const QMimeData* data, DROPEFFECT dropEffect, const QPoint& point);
    virtual DROPEFFECT OnDragEnter(QWidget* window, const QMimeData* data, DWORD keyState, const QPoint& point);
    virtual void OnDragLeave(QWidget* window);
    virtual DROPEFFECT OnDragOver(QWidget* window, const QMimeData* data, DWORD keyState, const QPoint& point);
    // Asked first on every move; an answer with DROPEFFECT_SCROLL stands for that move.
    virtual DROPEFFECT OnDragScroll(QWidget* window, DWORD keyState, const QPoint& point);

    class CMyOleDropTarget;

private:
    std::unique_ptr<CMyOleDropTarget> m_target;
    bool m_registered = false;
};

// The files a drop carries, as local paths: only file URLs on this machine count; other URLs
// (web addresses, files on other hosts) are left out. The paths are data to open, never
// commands to run.
QStringList DroppedLocalFiles(const QMimeData* data);
