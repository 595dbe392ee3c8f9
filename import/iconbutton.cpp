/*
 * Paints a button as its icon alone, sized to the icon; enter and leave events keep the hover flag
 * and ask for the repaint that shows it.
 */
#include "import/iconbutton.h"

#include <QPaintEvent>
#include <QPainter>

IconButton::IconButton(QWidget* parent) : QAbstractButton(parent)
{
}

QSize IconButton::sizeHint() const
{
    return iconSize();
}

void IconButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A disabled button looks disabled even under the mouse.
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : m_hover ? QIcon::Active : QIcon::Normal;
    icon().paint(&painter, event->rect(), Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);
}

void IconButton::enterEvent(QEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
