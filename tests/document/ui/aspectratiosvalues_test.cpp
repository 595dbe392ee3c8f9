// The aspect-ratio dialog's fields and rows: what they show of a list, when OK may be
// pressed, and what OK makes of them.

#include "document/ui/aspectratiosvalues.h"

#include <gtest/gtest.h>

namespace {

// The cells are variants so that a test can pass whatever a grid cell may hold: a number, a text
// or nothing. Colour and on state have defaults that convert, so a test that spoils one cell knows
// which one makes the row fail.
CAspectRatioRow Row(QVariant x, QVariant y, QVariant color = 0, QVariant on = true)
{
    CAspectRatioRow row;
    row.description = QStringLiteral("r");
    row.x = x;
    row.y = y;
    row.color = color;
    row.on = on;
    return row;
}

TEST(AspectRatiosValues, TheDefaultHeadGuideShowsItsPositionsInWholePercent)
{
    // The list keeps positions as fractions and the fields show percent, so 0.08 appears as 8. The
    // oval's sides are plain numbers and are not scaled.
    const CAspectRatiosValues values = CAspectRatiosValues::From(CAspectRatioList(), HeadGuideSettings(), false);
    EXPECT_EQ(values.top, 8u);
    EXPECT_EQ(values.bottom, 82u);
    EXPECT_EQ(values.center, 50u);
    EXPECT_EQ(values.ovalX, 2);
    EXPECT_EQ(values.ovalY, 3);
    EXPECT_EQ(values.fadeAmount, 60u);
    EXPECT_TRUE(values.fadeOn);
}

TEST(AspectRatiosValues, PercentsRoundHalfUpInSinglePrecision)
{
    // 0.125 is 12.5 percent and goes up to 13, while 0.0049 is 0.49 percent and goes down to 0. A
    // value above 1 is not cut off, so 1.2 gives 120.
    EXPECT_EQ(GuidePercent(0.125f), 13);
    EXPECT_EQ(GuidePercent(0.0049f), 0);
    EXPECT_EQ(GuidePercent(1.2f), 120);
    EXPECT_EQ(GuidePercent(0.29f), 29); // 28.999998 in single precision rounds up
}

TEST(AspectRatiosValues, TheLinesAreStoredSmallerFirstAndNothingLimitsThem)
{
    CAspectRatiosValues values;
    // Top is larger than bottom here, so storing has to swap them: 82 and 8 become 0.08 and 0.82.
    // The centre of 120 lies past the end of the scale and still goes through as 1.2.
    values.top = 82;
    values.bottom = 8;
    values.center = 120;
    values.guideOn = true;
    values.ovalX = 3;
    values.ovalY = 4;
    values.trimOn = true;
    values.trimX = 5;
    values.trimY = 7;
    values.lineType = HeadGuideSettings::LineSolid;
    values.lineColor = 0x123456;
    values.fadeOn = false;
    values.fadeAmount = 40;
    values.solidLines = true;
    CAspectRatioList list;
    HeadGuideSettings settings;
    // Starts as the opposite of values.solidLines, so the check at the end proves that StoreInto
    // wrote it.
    bool solid = false;
    values.StoreInto(list, settings, solid);
    EXPECT_FLOAT_EQ(list.HeadGuide.Top, 0.08f);
    EXPECT_FLOAT_EQ(list.HeadGuide.Bottom, 0.82f);
    EXPECT_FLOAT_EQ(list.HeadGuide.Center, 1.2f);
    EXPECT_TRUE(list.HeadGuide.IsOn);
    EXPECT_EQ(list.HeadGuide.X, 3);
    EXPECT_EQ(list.HeadGuide.Y, 4);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(list.ImageTrim, (CImageTrim{true, 5, 7}));
    EXPECT_EQ(settings.LineType, HeadGuideSettings::LineSolid);
    EXPECT_EQ(settings.LineColor, 0x123456u);
    EXPECT_FALSE(settings.FadeOn);
    EXPECT_EQ(settings.FadeAmount, 40);
    EXPECT_TRUE(solid);
}

// One change to the default values and whether OK is allowed after it. The change is a plain
// function pointer, so the lambdas below must not capture anything.
struct OkCase {
    const char* name;
    void (*change)(CAspectRatiosValues&);
    bool allowed;
};

// GoogleTest finds this by its name and the argument's type, and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class AspectRatiosOk : public ::testing::TestWithParam<OkCase> {};

TEST_P(AspectRatiosOk, IsAllowedOnlyWithUsableNumbers)
{
    // Each case starts from fresh defaults, in which both the trim and the guide are off. The
    // cases with an empty side but no tick rely on that.
    CAspectRatiosValues values = CAspectRatiosValues::From(CAspectRatioList(), HeadGuideSettings(), false);
    GetParam().change(values);
    EXPECT_EQ(values.IsOkAllowed(), GetParam().allowed);
}

// The cases come in pairs around one rule: a side of 0 or less blocks OK only while its box is
// ticked, and a fade amount passes at 100 but not at 101. The case names become part of the test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AspectRatiosOk,
    ::testing::Values(OkCase{"defaults", [](CAspectRatiosValues&) {}, true},
                      OkCase{"trimWidthEmptied", [](CAspectRatiosValues& v) { v.trimOn = true; v.trimX = 0; }, false},
                      OkCase{"trimOffWithEmptyWidth", [](CAspectRatiosValues& v) { v.trimX = 0; }, true},
                      OkCase{"trimHeightNegative", [](CAspectRatiosValues& v) { v.trimOn = true; v.trimY = -1; }, false},
                      OkCase{"ovalHeightEmptied", [](CAspectRatiosValues& v) { v.guideOn = true; v.ovalY = 0; }, false},
                      OkCase{"ovalOffWithEmptyHeight", [](CAspectRatiosValues& v) { v.ovalY = 0; }, true},
                      OkCase{"fade100", [](CAspectRatiosValues& v) { v.fadeAmount = 100; }, true},
                      OkCase{"fade101", [](CAspectRatiosValues& v) { v.fadeAmount = 101; }, false}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST(AspectRatioRows, BecomeRatiosInOrderKeepingInheritanceAndIds)
{
    CAspectRatioRow inherited = Row(4, 5, 0x0000FF, false);
    inherited.inherited = true;
    inherited.id = CObjectID(u"7");
    inherited.description = QStringLiteral("Season 4:5");
    // Cells that were edited can hold text, so "16", "9" and "1" have to convert just like the
    // numbers in the first row. The colour comes as a 64-bit value, wide enough for an unsigned
    // 32-bit colour.
    CAspectRatioRow own = Row(QStringLiteral("16"), QStringLiteral("9"), qlonglong(0xFFFFFF), QStringLiteral("1"));
    own.description = QStringLiteral("Wide");

    const std::optional<QList<CAspectRatio>> ratios = RatiosFromRows({inherited, own});
    ASSERT_TRUE(ratios);
    ASSERT_EQ(ratios->size(), 2);
    EXPECT_TRUE((*ratios)[0].Inherited);
    EXPECT_EQ((*ratios)[0].Id, CObjectID(u"7"));
    EXPECT_EQ((*ratios)[0].Description, u"Season 4:5");
    EXPECT_FALSE((*ratios)[0].IsOn);
    EXPECT_EQ((*ratios)[0].Color, 0x0000FFu);
    EXPECT_FALSE((*ratios)[1].Inherited);
    EXPECT_EQ((*ratios)[1].X, 16);
    EXPECT_EQ((*ratios)[1].Y, 9);
    EXPECT_EQ((*ratios)[1].Color, 0xFFFFFFu);
    EXPECT_TRUE((*ratios)[1].IsOn);
}

TEST(AspectRatioRows, ARowThatDoesNotConvertGivesNoListAndNamesTheRow)
{
    // Each row spoils exactly one cell. The shifted width is 2 to the power of 40: a valid number,
    // but too large for the 32-bit side, so it must be refused and not cut down.
    const struct {
        const char* what;
        CAspectRatioRow row;
    } bad[] = {
        {"text width", Row(QStringLiteral("wide"), 1)},
        {"empty height", Row(1, QVariant())},
        {"width beyond 32 bits", Row(qlonglong(1) << 40, 1)},
        {"colour text", Row(1, 1, QStringLiteral("red"))},
        {"on text", Row(1, 1, 0, QStringLiteral("maybe"))},
    };
    for (const auto& c : bad) {
        // No row can have the index -7, so a badRow that was never written would show up. The good
        // row goes first, which makes the expected index 1, counted from 0.
        int badRow = -7;
        EXPECT_FALSE(RatiosFromRows({Row(1, 1), c.row}, &badRow)) << c.what;
        EXPECT_EQ(badRow, 1) << c.what;
    }
}

} // namespace
