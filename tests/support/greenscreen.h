#pragma once

// A green-screen portrait made to measure for the keying tests and the bench: an upright
// ellipse (the subject) in one colour on a screen colour, its edge blended over a soft band,
// and spill: inside the edge the subject takes on some of the screen colour, fading inwards.
// Every pixel's true alpha and true colour are known.

#include <QImage>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace testsupport {

struct GreenScreen {
    static constexpr QRgb kScreen = 0xFF1EAA3C;  // (30, 170, 60)
    static constexpr QRgb kSubject = 0xFFC89678; // (200, 150, 120)
    static constexpr double kSoftEdge = 4;       // pixels of blended edge
    static constexpr double kSpillDepth = 10;    // pixels of spill inside the edge
    static constexpr double kSpill = 0.25;       // share of screen colour at the edge

    QSize size;
    QImage pixels;

    // Signed distance in pixels from the subject's edge, positive inside (an approximation
    // good near the edge of an ellipse).
    double Inside(int x, int y) const
    {
        const QPointF c(size.width() / 2.0, size.height() / 2.0);
        const double rx = size.width() * 0.3, ry = size.height() * 0.38;
        const double dx = (x + 0.5 - c.x()) / rx, dy = (y + 0.5 - c.y()) / ry;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double gradient = std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry)) / std::max(r, 1e-9);
        return (1 - r) / std::max(gradient, 1e-9);
    }
    // The subject's coverage of the pixel.
    double Alpha(int x, int y) const { return std::clamp(Inside(x, y) / kSoftEdge + 0.5, 0.0, 1.0); }
    // The share of screen colour spilled on the subject at the pixel.
    double Spill(int x, int y) const
    {
        const double in = Inside(x, y);
        return in <= 0 ? kSpill : kSpill * std::max(0.0, 1 - in / kSpillDepth);
    }

    static int Mix(int a, int b, double t) { return int(std::lround(a * (1 - t) + b * t)); }

    explicit GreenScreen(QSize size_ = QSize(200, 160)) : size(size_), pixels(size_, QImage::Format_RGB32)
    {
        for (int y = 0; y < size.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const double s = Spill(x, y), a = Alpha(x, y);
                const int r = Mix(qRed(kSubject), qRed(kScreen), s);
                const int g = Mix(qGreen(kSubject), qGreen(kScreen), s);
                const int b = Mix(qBlue(kSubject), qBlue(kScreen), s);
                line[x] = qRgb(Mix(qRed(kScreen), r, a), Mix(qGreen(kScreen), g, a), Mix(qBlue(kScreen), b, a));
            }
        }
    }
};

// How far green stands above the mean of red and blue.
inline double GreenExcess(QRgb c)
{
    return qGreen(c) - (qRed(c) + qBlue(c)) / 2.0;
}

} // namespace testsupport
