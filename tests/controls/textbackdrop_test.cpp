/*
 * Checks that LightenForText brightens only the part of the rectangle that lies inside the image.
 */
#include "controls/textbackdrop.h"

#include <gtest/gtest.h>

namespace {

TEST(LightenForText, LiftsTheAreaIntoTheLightEndAndLeavesTheRest)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(qRgba(0, 128, 255, 100));
    // Reaching past the picture's edge: only what lies inside changes.
    LightenForText(image, QRect(2, 1, 10, 10));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Colours move into the top eighth of the range: 0 becomes 224, 128 becomes 240 and
            // 255 stays. Alpha keeps its 100.
            const QRgb pixel = image.pixel(x, y);
            if (x >= 2 && y >= 1)
                EXPECT_EQ(pixel, qRgba(224, 240, 255, 100)) << x << "," << y;
            else
                EXPECT_EQ(pixel, qRgba(0, 128, 255, 100)) << x << "," << y;
        }
    }
}

} // namespace
