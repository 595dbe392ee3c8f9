/*
 * Turns Qt events into calls on the owner or, without one, on the control's own operations, and
 * manages a delayed repaint. The input handlers work out key flags, coordinates and repeat counts
 * before the call, and the owner's default methods lead back to the control. Input, focus and
 * timer operations run between TRY_COMMAND and CATCH_COMMAND, while painting swallows its own
 * exceptions. RedrawLater, paintEvent and timerEvent share m_repaintTimer, which is nonzero while
 * a repaint is pending. The application's event source must be set before a control is constructed
 * for that control to join it by default.
 */
#include "controls/ownerctl.h"

#include "foundation/myexception.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Read as a default argument at each construction, so changing it does not move existing controls
// to another source. The pointer is not owned here.
EventSource* appEventSource = nullptr;

// For a release, Qt's buttons() leaves out the button just released, so an up handler does not
// find its own button in the flags.
UINT FlagsOf(const QMouseEvent& event)
{
    return KeyStateOf(event.buttons(), event.modifiers());
}

// Key events carry no mouse buttons, so a button held during a key press does not show in the
// flags.
UINT FlagsOf(const QKeyEvent& event)
{
    return KeyStateOf(Qt::NoButton, event.modifiers());
}

short WheelDelta(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    // Horizontal movement counts only when there is no vertical movement. The clamp comes before
    // the narrowing: 40000 becomes 32767 instead of wrapping to -25536.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    return short(std::clamp(delta, -32768, 32767));
}

} // namespace

COwnerCtlOwner::~COwnerCtlOwner() = default;

// These defaults call the control's operation directly, past the owner test. An override of that
// operation must not forward to the owner again, or the two would call each other without end.
void COwnerCtlOwner::OnCtlPaint(COwnerCtl* ctl, QPainter& dc, const QRect& client, const QRect& update)
{
    ctl->OnCtlPaint(dc, client, update);
}

void COwnerCtlOwner::OnCtlLButtonDown(COwnerCtl* ctl, UINT flags, int x, int y)
{
    ctl->OnCtlLButtonDown(flags, x, y);
}

void COwnerCtlOwner::OnCtlLButtonUp(COwnerCtl* ctl, UINT flags, int x, int y)
{
    ctl->OnCtlLButtonUp(flags, x, y);
}

void COwnerCtlOwner::OnCtlLButtonDblClk(COwnerCtl* ctl, UINT flags, int x, int y)
{
    ctl->OnCtlLButtonDblClk(flags, x, y);
}

void COwnerCtlOwner::OnCtlRButtonDown(COwnerCtl* ctl, UINT flags, int x, int y)
{
    ctl->OnCtlRButtonDown(flags, x, y);
}

void COwnerCtlOwner::OnCtlRButtonUp(COwnerCtl* ctl, UINT flags, int x, int y)
{
    ctl->OnCtlRButtonUp(flags, x, y);
}

void COwnerCtlOwner::OnCtlRButtonDblClk(COwnerCtl* ctl, UINT flags, int x, int y)
{
    ctl->OnCtlRButtonDblClk(flags, x, y);
}

void COwnerCtlOwner::OnCtlMouseMove(COwnerCtl* ctl, UINT flags, int x, int y)
{
    ctl->OnCtlMouseMove(flags, x, y);
}

void COwnerCtlOwner::OnCtlMouseWheel(COwnerCtl* ctl, UINT flags, short delta, int x, int y)
{
    ctl->OnCtlMouseWheel(flags, delta, x, y);
}

void COwnerCtlOwner::OnCtlKeyDown(COwnerCtl* ctl, UINT key, UINT repeat, UINT flags)
{
    ctl->OnCtlKeyDown(key, repeat, flags);
}

void COwnerCtlOwner::OnCtlKeyUp(COwnerCtl* ctl, UINT key, UINT repeat, UINT flags)
{
    ctl->OnCtlKeyUp(key, repeat, flags);
}

void COwnerCtlOwner::OnCtlChar(COwnerCtl* ctl, UINT character, UINT repeat, UINT flags)
{
    ctl->OnCtlChar(character, repeat, flags);
}

COwnerCtl::COwnerCtl(COwnerCtlOwner* owner, EventSource* events) : m_owner(owner)
{
    // The painter covers the whole client area: nothing is erased beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Focus by Tab or click is what lets the control receive key events.
    setFocusPolicy(Qt::StrongFocus);
    // Moves reach the control with no button held too: owners show hovering.
    setMouseTracking(true);
    if (events)
        events->Subscribe(this);
}

COwnerCtl::~COwnerCtl() = default;

void COwnerCtl::SetAppEventSource(EventSource* events)
{
    appEventSource = events;
}

EventSource* COwnerCtl::GetAppEventSource()
{
    return appEventSource;
}

bool COwnerCtl::Create(DWORD style, const QRect& rect, QWidget* parent, int id)
{
    m_style = style;
    setParent(parent);
    setGeometry(rect);
    setProperty("controlId", id);
    // Visibility is set last because Qt's setParent hides the widget.
    setVisible(style & WS_VISIBLE);
    return true;
}

bool COwnerCtl::SubclassDlgItem(int id, QWidget* parent)
{
    if (!parent)
        return false;
    QWidget* item = nullptr;
    // The search covers nested children, so the item's own parent may differ from the parent
    // argument. Comparing variants keeps a child without the property from matching id 0, as
    // toInt() would let it.
    for (QWidget* child : parent->findChildren<QWidget*>()) {
        if (child != this && child->property("controlId") == QVariant(id)) {
            item = child;
            break;
        }
    }
    if (!item)
        return false;
    QWidget* holder = item->parentWidget();
    setParent(holder);
    setGeometry(item->geometry());
    setObjectName(item->objectName());
    setProperty("controlId", id);
    // The layout hands back the old layout item, which the caller must delete; the widget itself
    // is deleted further down, after its state has been read.
    if (holder->layout())
        delete holder->layout()->replaceWidget(item, this);
    // In a dialog not yet on screen, isVisible() is false even for children nobody hid, so
    // isHidden() is the test that keeps their intended state.
    const bool shown = !item->isHidden();
    m_style = shown ? WS_VISIBLE : 0;
    delete item;
    setVisible(shown);
    OnCtlInit();
    return true;
}

int COwnerCtl::GetDlgCtrlID() const
{
    return property("controlId").toInt();
}

void COwnerCtl::Redraw()
{
    // Qt queues the paint and merges repeated requests, so nothing has been drawn when this
    // returns.
    update();
}

void COwnerCtl::RedrawNow()
{
    update();
}

void COwnerCtl::RedrawLater(int milliseconds)
{
    // Only one repaint timer exists at a time. RedrawLater(500) called again after 300 ms repaints
    // at 800 ms, not at 500. A negative delay is taken as 0.
    CancelRedrawLater();
    m_repaintTimer = startTimer(std::max(0, milliseconds), Qt::PreciseTimer);
}

void COwnerCtl::CancelRedrawLater()
{
    if (m_repaintTimer) {
        killTimer(m_repaintTimer);
        m_repaintTimer = 0;
    }
}

void COwnerCtl::OnCtlPaint(QPainter&, const QRect&, const QRect&) {}
void COwnerCtl::OnCtlLButtonDown(UINT, int, int) {}
void COwnerCtl::OnCtlLButtonUp(UINT, int, int) {}
void COwnerCtl::OnCtlLButtonDblClk(UINT, int, int) {}
void COwnerCtl::OnCtlRButtonDown(UINT, int, int) {}
void COwnerCtl::OnCtlRButtonUp(UINT, int, int) {}
void COwnerCtl::OnCtlRButtonDblClk(UINT, int, int) {}
void COwnerCtl::OnCtlMouseMove(UINT, int, int) {}
void COwnerCtl::OnCtlMouseWheel(UINT, short, int, int) {}
void COwnerCtl::OnCtlKeyDown(UINT, UINT, UINT) {}
void COwnerCtl::OnCtlKeyUp(UINT, UINT, UINT) {}
void COwnerCtl::OnCtlChar(UINT, UINT, UINT) {}
void COwnerCtl::OnCtlSetFocus() {}
void COwnerCtl::OnCtlKillFocus() {}
void COwnerCtl::OnCtlInit() {}

void COwnerCtl::OnCtlTimer(int id)
{
    // Hands the timer to QWidget's handler by its qualified name; calling timerEvent would lead
    // back here without end.
    QTimerEvent event(id);
    QWidget::timerEvent(&event);
}

long COwnerCtl::OnEvent(EventSource*, Event&)
{
    return 0;
}

void COwnerCtl::PaintClient(QPainter& dc, const QRect& update)
{
    try {
        if (m_owner)
            m_owner->OnCtlPaint(this, dc, ClientRect(), update);
        else
            OnCtlPaint(dc, ClientRect(), update);
    } catch (...) {
        // Dropped: reporting would open a box on every paint of the broken control.
    }
}

void COwnerCtl::paintEvent(QPaintEvent* event)
{
    if (m_repaintTimer) {
        // The pending repaint is folded into this one: the whole control is drawn now.
        CancelRedrawLater();
        // A paint event may cover only part of the control. If 40 of 100 columns are being
        // painted, the cancelled timer still owes the other 60, so a full paint is queued. The
        // timer is already cleared by then, so that paint does not queue another.
        if (!(QRegion(rect()) - event->region()).isEmpty())
            update();
    }
    QPainter dc(this);
    // The painter receives the bounding rectangle of the damaged region, which can include parts
    // that needed no painting.
    PaintClient(dc, event->rect() & ClientRect());
}

void COwnerCtl::RouteMouse(const QMouseEvent& event, const MouseRoute& route)
{
    const UINT flags = FlagsOf(event);
    const int x = event.pos().x();
    const int y = event.pos().y();
    // The notification is sent inside the guard and before the handler, so directly connected
    // slots run first.
    TRY_COMMAND
    {
        if (route.notifyCode != 0)
            emit notify(GetDlgCtrlID(), route.notifyCode);
        m_owner ? (m_owner->*route.toOwner)(this, flags, x, y) : (this->*route.toSelf)(flags, x, y);
    }
    CATCH_COMMAND
}

// Other buttons are dropped. QWidget's handler is not called, so the event stays accepted and does
// not travel on to the parent.
void COwnerCtl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        RouteMouse(*event, {&COwnerCtlOwner::OnCtlLButtonDown, &COwnerCtl::OnCtlLButtonDown, NM_CLICK});
    else if (event->button() == Qt::RightButton)
        RouteMouse(*event, {&COwnerCtlOwner::OnCtlRButtonDown, &COwnerCtl::OnCtlRButtonDown, NM_RCLICK});
}

void COwnerCtl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        RouteMouse(*event, {&COwnerCtlOwner::OnCtlLButtonUp, &COwnerCtl::OnCtlLButtonUp, NM_DBLCLK});
    else if (event->button() == Qt::RightButton)
        RouteMouse(*event, {&COwnerCtlOwner::OnCtlRButtonUp, &COwnerCtl::OnCtlRButtonUp, NM_RDBLCLK});
}

// Qt delivers the second press here instead of to mousePressEvent. A left double-click therefore
// emits NM_CLICK, NM_DBLCLK for the first release, nothing here, and NM_DBLCLK for the second
// release.
void COwnerCtl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        RouteMouse(*event, {&COwnerCtlOwner::OnCtlLButtonDblClk, &COwnerCtl::OnCtlLButtonDblClk, 0});
    else if (event->button() == Qt::RightButton)
        RouteMouse(*event, {&COwnerCtlOwner::OnCtlRButtonDblClk, &COwnerCtl::OnCtlRButtonDblClk, 0});
}

void COwnerCtl::mouseMoveEvent(QMouseEvent* event)
{
    RouteMouse(*event, {&COwnerCtlOwner::OnCtlMouseMove, &COwnerCtl::OnCtlMouseMove, 0});
}

void COwnerCtl::wheelEvent(QWheelEvent* event)
{
    const UINT flags = KeyStateOf(event->buttons(), event->modifiers());
    const short delta = WheelDelta(*event);
    const QPoint screen = event->globalPosition().toPoint();
    // Accepting keeps a scrolling parent from handling the same turn of the wheel.
    event->accept();
    TRY_COMMAND
    {
        m_owner ? m_owner->OnCtlMouseWheel(this, flags, delta, screen.x(), screen.y())
                : OnCtlMouseWheel(flags, delta, screen.x(), screen.y());
    }
    CATCH_COMMAND
}

// The key goes out first, then its text one UTF-16 unit at a time: a typed "a" gives OnCtlKeyDown
// with Qt::Key_A, then OnCtlChar with 97. Arrow keys have no text and give only the first call,
// while text that arrives without a known key gives only the second.
void COwnerCtl::keyPressEvent(QKeyEvent* event)
{
    const UINT flags = FlagsOf(*event);
    const UINT repeat = UINT(std::max(1, event->count()));
    TRY_COMMAND
    {
        if (event->key() != 0 && event->key() != Qt::Key_unknown)
            m_owner ? m_owner->OnCtlKeyDown(this, UINT(event->key()), repeat, flags)
                    : OnCtlKeyDown(UINT(event->key()), repeat, flags);
        for (const QChar c : event->text())
            m_owner ? m_owner->OnCtlChar(this, c.unicode(), repeat, flags) : OnCtlChar(c.unicode(), repeat, flags);
    }
    CATCH_COMMAND
}

void COwnerCtl::keyReleaseEvent(QKeyEvent* event)
{
    const UINT flags = FlagsOf(*event);
    const UINT repeat = UINT(std::max(1, event->count()));
    TRY_COMMAND
    {
        m_owner ? m_owner->OnCtlKeyUp(this, UINT(event->key()), repeat, flags)
                : OnCtlKeyUp(UINT(event->key()), repeat, flags);
    }
    CATCH_COMMAND
}

// QWidget's focus handlers, which repaint the widget, are not called here or in focusOutEvent. A
// control that shows its focus must request the repaint in OnCtlSetFocus and OnCtlKillFocus.
void COwnerCtl::focusInEvent(QFocusEvent*)
{
    TRY_COMMAND
    {
        OnCtlSetFocus();
    }
    CATCH_COMMAND
}

void COwnerCtl::focusOutEvent(QFocusEvent*)
{
    TRY_COMMAND
    {
        OnCtlKillFocus();
    }
    CATCH_COMMAND
}

void COwnerCtl::timerEvent(QTimerEvent* event)
{
    // Qt timers repeat, so the timer is stopped at its first tick to make the repaint happen once.
    if (event->timerId() == m_repaintTimer) {
        CancelRedrawLater();
        update();
        return;
    }
    TRY_COMMAND
    {
        OnCtlTimer(event->timerId());
    }
    CATCH_COMMAND
}

void COwnerCtl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The painter shows the disabled look.
    if (event->type() == QEvent::EnabledChange)
        update();
}
