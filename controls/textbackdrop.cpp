/*
 * Brightens part of an image in place through a lookup table built on first use.
 */
#include "controls/textbackdrop.h"

#include "controls/muldiv.h"

#include <array>

namespace {

const std::array<quint8, 256>& LiftTable()
{
    // Even 255 adds at most 31 (255 * 31 / 256 is 30.9), so each entry fits its byte.
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = quint8(224 + MulDiv(v, 31, 256));
        return t;
    }();
    return table;
}

} // namespace

void LightenForText(QImage& image, const QRect& area)
{
    // Null without an overlap, so no row is visited.
    const QRect clipped = area.intersected(image.rect());
    const auto& lift = LiftTable();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(lift[size_t(qRed(pixel))], lift[size_t(qGreen(pixel))], lift[size_t(qBlue(pixel))],
                            qAlpha(pixel));
        }
    }
}
