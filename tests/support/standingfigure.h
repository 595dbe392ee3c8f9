#pragma once

// A dark standing figure on a pale wall, head to feet, for the tests of the body detector
// and the heights tool: the shape a people detector knows.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace testsupport {

// The picture, 240 x 480, and the figure's bounding box in it.
inline QImage StandingFigure(QRect* body = nullptr)
{
    QImage picture(240, 480, QImage::Format_RGB32);
    picture.fill(QColor(225, 225, 220));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 50));
    const int left = 80, top = 60;
    painter.drawEllipse(QRect(left + 28, top, 36, 44));   // head
    painter.drawRect(QRect(left + 38, top + 40, 16, 14)); // neck
    QPainterPath torso;
    torso.moveTo(left + 6, top + 56);
    torso.lineTo(left + 86, top + 56);
    torso.lineTo(left + 76, top + 190);
    torso.lineTo(left + 16, top + 190);
    torso.closeSubpath();
    painter.drawPath(torso);
    painter.drawRect(QRect(left - 4, top + 60, 14, 120)); // arms
    painter.drawRect(QRect(left + 82, top + 60, 14, 120));
    painter.drawRect(QRect(left + 18, top + 188, 24, 150)); // legs
    painter.drawRect(QRect(left + 50, top + 188, 24, 150));
    if (body)
        *body = QRect(QPoint(left - 4, top), QPoint(left + 96, top + 337));
    return picture;
}

} // namespace testsupport
