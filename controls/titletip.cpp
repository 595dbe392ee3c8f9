#include "controls/titletip.h"

#include "foundation/myexception.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The ink of the last character past its advance (italics), which the tip must not cut.
int Overhang(const QFontMetrics& metrics, const QString& text)
{
    return qMax(0, metrics.boundingRect(text).right() + 1 - metrics.horizontalAdvance(text));
}

} // namespace

CTitleTip::CTitleTip() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Moves without a button held must reach the tip too, to hide it when the pointer leaves.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

CTitleTip::~CTitleTip() = default;

void CTitleTip::Create(QWidget* parent)
{
    // The grid owns the tip, but it stays a window of its own above every other.
    setParent(parent, windowFlags());
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_parent = parent;
    hide();
}

void CTitleTip::Show(const QRect& cell, const QString& text, int xOffset, const std::optional<QRect>& hover,
                     const std::optional<QFont>& font)
{
    if (!m_parent || cell.isEmpty())
        return;
    const QRect hoverRect = hover.value_or(cell);
    m_hover = QRect(m_parent->mapToGlobal(hoverRect.topLeft()), hoverRect.size());
    if (isVisible() || !QApplication::focusWidget())
        return;

    m_text = QLatin1Char(' ') + text + QLatin1Char(' ');
    m_font = font.value_or(m_parent->font());
    const QFontMetrics metrics(m_font);
    const int width = metrics.horizontalAdvance(m_text) + Overhang(metrics, m_text);
    const QPoint topLeft = m_parent->mapToGlobal(cell.topLeft());
    const int cellRight = topLeft.x() + cell.width();
    if (topLeft.x() + 2 * xOffset + width <= cellRight - xOffset)
        return;

    setGeometry(topLeft.x() + xOffset, topLeft.y(), xOffset + width, cell.height());
    show();
    raise();
    update();
    grabMouse();
    // Keys go on to the focused window as ever; the tip only watches for them to get out of
    // the way. A keyboard grab would take the focus from the program's window.
    qApp->installEventFilter(this);
}

void CTitleTip::Hide()
{
    if (!m_parent)
        return;
    if (mouseGrabber() == this)
        releaseMouse();
    qApp->removeEventFilter(this);
    hide();
}

void CTitleTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(QRect(1, 1, width() - 2, height() - 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     m_text);
}

namespace {

// The widget under a screen point: the parent's own child there (or the parent) when the
// point is on the tip, nothing when it is on no window of ours.
QWidget* WidgetBeneath(const QWidget* tip, QWidget* parent, const QPoint& global)
{
    QWidget* beneath = QApplication::widgetAt(global);
    if (!beneath || (beneath != tip && !tip->isAncestorOf(beneath)))
        return beneath;
    QWidget* child = parent->childAt(parent->mapFromGlobal(global));
    return child ? child : parent;
}

// The mouse message for another widget, at the point in its coordinates.
QMouseEvent* Retarget(QEvent::Type type, const QMouseEvent& event, QWidget* target)
{
    const QPointF local = target->mapFromGlobal(event.globalPos());
    return new QMouseEvent(type, local, local, event.screenPos(), event.button(), event.buttons(), event.modifiers(),
                           event.source());
}

} // namespace

void CTitleTip::OnMouseMove(QMouseEvent* event)
{
    if (m_hover.contains(event->globalPos()))
        return;
    Hide();
    if (QWidget* target = WidgetBeneath(this, m_parent, event->globalPos()))
        QCoreApplication::postEvent(target, Retarget(QEvent::MouseMove, *event, target));
}

void CTitleTip::OnMousePress(QMouseEvent* event)
{
    // Found while the tip still covers the cell, so that a click on the tip goes to the grid.
    QWidget* target = WidgetBeneath(this, m_parent, event->globalPos());
    Hide();
    m_pressTarget = target;
    // The tip takes no double clicks: a second click is a press like the first.
    if (target)
        QCoreApplication::postEvent(target, Retarget(QEvent::MouseButtonPress, *event, target));
}

bool CTitleTip::eventFilter(QObject* watched, QEvent* event)
{
    // A key with the tip shown hides it and reaches its window unchanged (a shortcut is
    // looked up before the key is sent, so that comes first).
    if (isVisible() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride))
        Hide();
    return QWidget::eventFilter(watched, event);
}

bool CTitleTip::event(QEvent* event)
{
    if (!m_parent)
        return QWidget::event(event);
    TRY_COMMAND
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (isVisible())
                OnMouseMove(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (isVisible())
                OnMousePress(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            // The release of a click handed on follows it, as the window system would deliver it.
            if (m_pressTarget) {
                const auto* release = static_cast<QMouseEvent*>(event);
                QCoreApplication::postEvent(m_pressTarget, Retarget(QEvent::MouseButtonRelease, *release, m_pressTarget));
                if (!release->buttons())
                    m_pressTarget = nullptr;
            }
            return true;
        default:
            break;
        }
        // With no window of the program focused the tip has nothing to stand over.
        if (isVisible() && !QApplication::focusWidget() && event->type() != QEvent::Paint) {
            Hide();
            return true;
        }
    }
    CATCH_COMMAND
    return QWidget::event(event);
}
