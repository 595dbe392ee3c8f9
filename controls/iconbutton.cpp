/*
 * Paints the icon centred in the rectangle being repainted, with its mode and state taken from the
 * button's enabled, down and checked flags each time.
 */
#include "controls/iconbutton.h"

#include <QPaintEvent>
#include <QPainter>

IconButton::IconButton(QWidget* parent) : QAbstractButton(parent) {}

QSize IconButton::sizeHint() const
{
    return iconSize();
}

void IconButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : isDown() ? QIcon::Active : QIcon::Normal;
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
    icon().paint(&painter, event->rect(), Qt::AlignCenter, mode, state);
}
