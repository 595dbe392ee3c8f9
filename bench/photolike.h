#pragma once

// A picture the size of a camera's (6000 x 4000): soft shapes and gradients with grain in
// every pixel, so that its JPEG file costs as much to decode as a photograph (about 10 MB at
// quality 92). The seed makes each picture its own.

#include <QImage>

#include <cstdint>

namespace benchphoto {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

inline QImage PhotoLike(std::uint32_t seed = 0)
{
    QImage small(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb((x * 7 + y * 3 + int(seed)) & 0xFF, (x * y / 97 + int(seed) * 5) & 0xFF,
                                      ((x ^ y) * 3) & 0xFF));
    QImage image = small.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::uint32_t state = 12345 + seed;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 27) - 16;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain / 2, 255),
                           qBound(0, qBlue(p) - grain, 255));
        }
    }
    return image;
}

} // namespace benchphoto
