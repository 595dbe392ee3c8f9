/*
 * Checks how dialog units become pixels from a pair of base units, x by y. Fixed sizes read the
 * base units installed for the application, which DialogBaseUnitsOverride replaces for a scope, so
 * the expected pixels do not depend on the machine's font. A DialogUnits object carries its own
 * base and rounds where the fixed sizes truncate.
 */
#include "controls/dialogmetrics.h"
#include "controls/dialogunits.h"

#include "support/printers.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

struct FixedSizeCase {
    const char* label;
    DialogBaseUnits base;
    DialogSize size;
    int pixels;
};

class FixedSizeTest : public ::testing::TestWithParam<FixedSizeCase> {};

TEST_P(FixedSizeTest, TruncatesTheProductOfBaseUnitsAndUnits)
{
    const FixedSizeCase& c = GetParam();
    // Must be alive while Pixels and the free functions run, since neither is handed the base
    // units.
    const DialogBaseUnitsOverride installed(c.base);
    EXPECT_EQ(Pixels(c.size), c.pixels);
    const int free = c.size.axis == DialogAxis::Horizontal ? DialogUnitsToPixelsX(c.size.units)
                                                           : DialogUnitsToPixelsY(c.size.units);
    EXPECT_EQ(free, c.pixels);
}

// Horizontal sizes are base x times units over 4, vertical ones base y times units over 8, and the
// fraction is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedSizeTest,
    ::testing::Values(
        FixedSizeCase{"details first column 8x16", {8, 16}, DetailsDataPageSizes::FirstColumnWidth, 23},
        // 16 * 9.2 / 8 = 18.4
        FixedSizeCase{"details header row 8x16", {8, 16}, DetailsDataPageSizes::HeaderRowHeight, 18},
        FixedSizeCase{"bold font 8x16", {8, 16}, ButtonListCtlSizes::BoldFontHeight, 15},
        // 16 * 7.8 / 8 = 15.6: a rounding conversion would answer 16.
        FixedSizeCase{"caption line 8x16", {8, 16}, ImagesViewSizes::CaptionHeight, 15},
        // 7 * 7.5 / 4 = 13.125
        FixedSizeCase{"order page first column 7x14", {7, 14}, OrderPageSizes::FirstColumnWidth, 13},
        FixedSizeCase{"splitter pane 7x14", {7, 14}, PreOrdersPageSizes::PaneBeforeMinimum, 87}),
    testsupport::CaseNameFromField(&FixedSizeCase::label));

struct CheckBoxCase {
    const char* label;
    DialogBaseUnits base;
    QSize size;
};

class GridCheckBoxTest : public ::testing::TestWithParam<CheckBoxCase> {};

TEST_P(GridCheckBoxTest, IsOddEachWay)
{
    const CheckBoxCase& c = GetParam();
    const DialogBaseUnitsOverride installed(c.base);
    EXPECT_EQ(GridCheckBoxSize(), c.size);
}

// An even result is raised by one, separately for width and height. For 9x15 the width is
// trunc(10.8) = 10, raised to 11, while the height is 9 and stays.
INSTANTIATE_TEST_SUITE_P(Cases, GridCheckBoxTest,
                         ::testing::Values(
                             // trunc(9.6) = 9 both ways, odd already.
                             CheckBoxCase{"base 8x16 already odd", {8, 16}, QSize(9, 9)},
                             // trunc(8.4) = 8 both ways, raised to 9.
                             CheckBoxCase{"base 7x14 raised", {7, 14}, QSize(9, 9)},
                             // 10 * 1.2 = 12 across, 20 * 0.6 = 12 down.
                             CheckBoxCase{"base 10x20 raised", {10, 20}, QSize(13, 13)},
                             CheckBoxCase{"base 9x15 mixed", {9, 15}, QSize(11, 9)}),
                         testsupport::CaseNameFromField(&CheckBoxCase::label));

TEST(DialogBaseUnits, AreTheApplicationFontsAndStayWhenTheFontChanges)
{
    const QFont font = QApplication::font();
    const DialogBaseUnits measured = DialogBaseUnits::Of(font);
    ASSERT_GT(measured.x, 0);
    ASSERT_GT(measured.y, 0);
    // This call comes before the font changes, so the units are already settled from the original
    // font.
    EXPECT_EQ(GetDialogBaseUnits(), measured);

    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 3);
    QApplication::setFont(larger);
    const DialogBaseUnits after = GetDialogBaseUnits();
    // The font is shared by the whole application, so it is put back before the checks and later
    // tests find it unchanged.
    QApplication::setFont(font);
    // Shows that the larger font does measure differently; otherwise the next check would prove
    // nothing.
    EXPECT_NE(DialogBaseUnits::Of(larger), measured);
    EXPECT_EQ(after, measured);
}

TEST(DialogBaseUnits, TheInnermostOverrideAnswersUntilItEnds)
{
    const DialogBaseUnits application = GetDialogBaseUnits();
    {
        const DialogBaseUnitsOverride outer({8, 16});
        {
            const DialogBaseUnitsOverride inner({7, 14});
            EXPECT_EQ(GetDialogBaseUnits(), (DialogBaseUnits{7, 14}));
        }
        // The end of the inner override brings back the outer one, not the application's units.
        EXPECT_EQ(GetDialogBaseUnits(), (DialogBaseUnits{8, 16}));
    }
    EXPECT_EQ(GetDialogBaseUnits(), application);
}

TEST(DialogUnits, DialogLayoutsRoundWhereFixedSizesTruncate)
{
    DialogUnits layout(QApplication::font());
    // Set on the object itself, so no override is needed. 16 * 7.8 / 8 is 15.6, which is 16
    // rounded and 15 truncated.
    layout.base = {8, 16};
    EXPECT_EQ(layout.y(7.8), 16);
    EXPECT_EQ(layout.base.ToPixelsY(7.8), 15);
    // x and width are doubled by 8 / 4, y and height by 16 / 8.
    EXPECT_EQ(layout.rect(1, 2, 11, 5), QRect(2, 4, 22, 10));
}

} // namespace
