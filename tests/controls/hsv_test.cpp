#include "controls/hsv.h"

#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct HsvCase {
    const char* name;
    int hue;
    double saturation, value;
    int red, green, blue;
};

class HsvToRgbCases : public testing::TestWithParam<HsvCase> {};

TEST_P(HsvToRgbCases, GivesTheColourWithChannelsCutOff)
{
    const HsvCase& c = GetParam();
    const QRgb colour = HsvToRgb(c.hue, c.saturation, c.value);
    EXPECT_EQ(qRed(colour), c.red);
    EXPECT_EQ(qGreen(colour), c.green);
    EXPECT_EQ(qBlue(colour), c.blue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HsvToRgbCases,
    testing::Values(HsvCase{"Red", 0, 1, 1, 255, 0, 0}, HsvCase{"Green", 120, 1, 1, 0, 255, 0},
                    HsvCase{"Blue", 240, 1, 1, 0, 0, 255}, HsvCase{"GreyWithoutSaturation", 200, 0, 0.5, 127, 127, 127},
                    HsvCase{"BetweenSectorsCutOff", 30, 0.5, 1, 255, 191, 127},
                    // A hue past the circle is taken round it: 420 is 60, yellow, not magenta.
                    HsvCase{"HueRoundTheCircle", 420, 1, 1, 255, 255, 0},
                    HsvCase{"NegativeHue", -60, 1, 1, 255, 0, 255},
                    // Worked in double precision: the sepia band's single-precision 0.3 leaves
                    // this channel just under 153.
                    HsvCase{"DoublePrecision", 20, double(0.3f), 0.75, 191, 152, 133}),
    testsupport::CaseNameFromField(&HsvCase::name));

} // namespace
