#pragma once

// A light backdrop under a picture's caption.

#include <QImage>
#include <QRect>

// Lifts every colour channel of the area's pixels into 224 ... 255, so that dark text drawn
// there stays readable over any picture; alpha is kept. The picture holds 32-bit pixels;
// the area is clipped to it.
void LightenForText(QImage& image, const QRect& area);
