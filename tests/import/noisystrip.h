#pragma once

// A 34 x 4 strip of black and white noise on which the barcode reader fails (it indexes
// past its own grid) instead of finding nothing.

#include <QImage>

namespace importtest {

inline QImage NoisyStrip()
{
    static const char* const rows[] = {
        "###..#.#.#.#.####.#..#.##...#...##",
        ".#.####..###....#.###.###.##..####",
        ".#......##.##.#....#.#.#.#.#.#..#.",
        "...##..##.##..##.####..#.###.##...",
    };
    QImage strip(34, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 34; ++x)
            strip.setPixel(x, y, rows[y][x] == '#' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return strip;
}

} // namespace importtest
