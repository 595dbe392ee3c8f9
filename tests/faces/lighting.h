#pragma once

// Pictures of a face taken again in other light, for the face tests.

#include <QImage>

#include <algorithm>

// The brightness of every pixel times the factor.
inline QImage Lit(const QImage& image, double factor)
{
    QImage lit = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < lit.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(lit.scanLine(y));
        for (int x = 0; x < lit.width(); ++x) {
            const auto part = [factor](int value) { return std::min(255, int(value * factor + 0.5)); };
            line[x] = qRgb(part(qRed(line[x])), part(qGreen(line[x])), part(qBlue(line[x])));
        }
    }
    return lit;
}
