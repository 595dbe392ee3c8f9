#pragma once

// The owner-drawn control: a child window that draws nothing itself. Painting, mouse, wheel,
// keyboard and character input go to an owner object (usually the dialog or view holding the
// control) when it has one, else to the control's own overridable operations, so a control
// is specialised either by its holder or by subclassing. Every operation of the owner
// interface defaults to the control's operation of the same name: an owner overrides only
// what it handles.
//
// Mouse operations receive the key state (MK_ bits) and the point in client coordinates; the
// wheel receives the signed delta (120 a notch) and the pointer in screen coordinates; key
// operations receive the Qt key code, a repeat count and the key state; OnCtlChar receives
// one UTF-16 character.
//
// A button press tells the parent through notify(control id, code) before the control's own
// handling: a press sends the click code of its button and a release the double-click code
// of its button (NM_CLICK / NM_DBLCLK for the left, NM_RCLICK / NM_RDBLCLK for the right).
// Parents that want a press handle NM_CLICK or NM_RCLICK.
//
// The control is a sink of the application's event source, which it joins at construction
// and leaves at destruction; it answers every event with nothing.

#include "controls/keystate.h"
#include "foundation/event.h"
#include "platform/wintypes.h"

#include <QWidget>

class COwnerCtl;
class QPainter;

// Window styles given at creation.
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;

// Codes of COwnerCtl::notify.
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int NM_RCLICK = -5;
constexpr int NM_RDBLCLK = -6;

class COwnerCtlOwner {
public:
    virtual ~COwnerCtlOwner();

    // client: the client rectangle; update: the part of it that needs painting.
    virtual void OnCtlPaint(COwnerCtl* ctl, QPainter& dc, const QRect& client, const QRect& update);
    virtual void OnCtlLButtonDown(COwnerCtl* ctl, UINT flags, int x, int y);
    virtual void OnCtlLButtonUp(COwnerCtl* ctl, UINT flags, int x, int y);
    virtual void OnCtlLButtonDblClk(COwnerCtl* ctl, UINT flags, int x, int y);
    virtual void OnCtlRButtonDown(COwnerCtl* ctl, UINT flags, int x, int y);
    virtual void OnCtlRButtonUp(COwnerCtl* ctl, UINT flags, int x, int y);
    virtual void OnCtlRButtonDblClk(COwnerCtl* ctl, UINT flags, int x, int y);
    virtual void OnCtlMouseMove(COwnerCtl* ctl, UINT flags, int x, int y);
    virtual void OnCtlMouseWheel(COwnerCtl* ctl, UINT flags, short delta, int x, int y);
    virtual void OnCtlKeyDown(COwnerCtl* ctl, UINT key, UINT repeat, UINT flags);
    virtual void OnCtlKeyUp(COwnerCtl* ctl, UINT key, UINT repeat, UINT flags);
    virtual void OnCtlChar(COwnerCtl* ctl, UINT character, UINT repeat, UINT flags);
};

class COwnerCtl : public QWidget, public EventSink {
    Q_OBJECT

public:
    // Joins events, the application's event source when none is given (none when the
    // application has not set one). The owner is not owned.
    explicit COwnerCtl(COwnerCtlOwner* owner = nullptr, EventSource* events = GetAppEventSource());
    ~COwnerCtl() override;

    // The source every control joins by default; the application sets it at start-up.
    static void SetAppEventSource(EventSource* events);
    static EventSource* GetAppEventSource();

    // Makes the control a child of parent at rect (parent coordinates); the control id is kept
    // as the "controlId" property, as dialogs keep theirs.
    virtual bool Create(DWORD style, const QRect& rect, QWidget* parent, int id);
    // Takes the place of the parent's child whose "controlId" is id (in its layout too) and
    // deletes that child, then calls OnCtlInit; false, and nothing done, when there is none.
    bool SubclassDlgItem(int id, QWidget* parent);

    int GetDlgCtrlID() const;
    DWORD GetStyle() const { return m_style; }
    COwnerCtlOwner* GetOwner() const { return m_owner; }
    // The area the painter covers: the widget less the room its scroll bar takes.
    QRect ClientRect() const { return contentsRect(); }

    // Invalidates the whole client area.
    virtual void Redraw();
    virtual void RedrawNow();
    // Repaints the whole control after milliseconds; a later call pushes the repaint back and
    // a paint in the meantime cancels it.
    virtual void RedrawLater(int milliseconds);

    // The control's own operations, called when there is no owner (and by the owner's
    // defaults). They do nothing here.
    virtual void OnCtlPaint(QPainter& dc, const QRect& client, const QRect& update);
    virtual void OnCtlLButtonDown(UINT flags, int x, int y);
    virtual void OnCtlLButtonUp(UINT flags, int x, int y);
    virtual void OnCtlLButtonDblClk(UINT flags, int x, int y);
    virtual void OnCtlRButtonDown(UINT flags, int x, int y);
    virtual void OnCtlRButtonUp(UINT flags, int x, int y);
    virtual void OnCtlRButtonDblClk(UINT flags, int x, int y);
    virtual void OnCtlMouseMove(UINT flags, int x, int y);
    virtual void OnCtlMouseWheel(UINT flags, short delta, int x, int y);
    virtual void OnCtlKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnCtlKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnCtlChar(UINT character, UINT repeat, UINT flags);
    // Focus changes are the control's own: they never go to the owner.
    virtual void OnCtlSetFocus();
    virtual void OnCtlKillFocus();
    // Timers started with startTimer, other than the delayed repaint.
    virtual void OnCtlTimer(int id);
    // Called once SubclassDlgItem has put the control in place.
    virtual void OnCtlInit();

    long OnEvent(EventSource* source, Event& event) override;

signals:
    void notify(int controlId, int code);

protected:
    // The paint of the owner or the control, guarded: a failing painter leaves a partly drawn
    // control, never an exception in the event loop.
    void PaintClient(QPainter& dc, const QRect& update);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Where a mouse event goes: to the owner's handler when there is an owner, else to the
    // control's own; the parent is told `notifyCode` first (0: nothing).
    struct MouseRoute {
        void (COwnerCtlOwner::*toOwner)(COwnerCtl*, UINT, int, int);
        void (COwnerCtl::*toSelf)(UINT, int, int);
        int notifyCode;
    };
    void RouteMouse(const QMouseEvent& event, const MouseRoute& route);
    void CancelRedrawLater();

    COwnerCtlOwner* m_owner;
    int m_repaintTimer = 0;
    DWORD m_style = 0;
};
