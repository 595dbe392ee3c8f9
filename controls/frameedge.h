#pragma once

// A one-pixel frame drawn as raised or sunken: the top and left edges in one colour, the
// bottom and right in another.

#include <QColor>
#include <QPainter>
#include <QRect>

inline void DrawFrameEdge(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}
