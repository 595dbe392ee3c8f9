/*
 * Checks that ShrinkImageToByteBudget() brings a picture down to a byte budget with its
 * proportions kept. The table of ReductionCase rows runs through ShrinkImage, which builds a
 * picture of one colour in the row's format, shrinks it and compares the sides and the colour. Two
 * further tests cover a null picture and the transformation mode, which a picture of one colour
 * could not tell apart.
 */
#include "controls/imagereduction.h"

#include "support/printers.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

struct ReductionCase {
    const char* label;
    QSize size;
    QImage::Format format;
    quint32 budget;
    QSize expected;
};

void PrintTo(const ReductionCase& c, std::ostream* out)
{
    *out << c.label << ": ";
    PrintTo(c.size, out);
    *out << " within " << c.budget << " bytes";
}

class ShrinkImage : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(ShrinkImage, GivesTheSidesOfTheBudget)
{
    const ReductionCase& c = GetParam();
    QImage image(c.size, c.format);
    if (c.format == QImage::Format_Indexed8) {
        // In an indexed picture fill() takes an index, so the table comes first and 1 names its
        // second colour.
        image.setColorTable({qRgb(0, 0, 0), qRgb(200, 100, 50)});
        image.fill(1);
    } else {
        image.fill(QColor(200, 100, 50));
    }
    const QImage before = image.copy();

    const QImage result = ShrinkImageToByteBudget(image, c.budget, Qt::FastTransformation);
    EXPECT_EQ(result.size(), c.expected);
    EXPECT_EQ(image, before); // the given picture is left alone
    // An unreduced picture must match in full. A reduced one is compared by one pixel, against the
    // source's own pixel and not the colour given, because 16 bit and grey formats store that
    // colour changed.
    if (c.expected == c.size)
        EXPECT_EQ(result, image);
    else
        EXPECT_EQ(result.pixel(0, 0), image.pixel(0, 0));
}

// The expected sides are scaled by the square root of budget over full size. 2000 x 1000 at 3
// bytes is 6000000, so 1500000 is a quarter and each side halves. For 9999 of 10000 bytes the
// factor is about 0.99995, and 99.995 truncates to 99.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShrinkImage,
    ::testing::Values(
        ReductionCase{"32 bits to a quarter", {2000, 1000}, QImage::Format_ARGB32, 1500000, {1000, 500}},
        ReductionCase{"24 bits count three bytes", {2000, 1000}, QImage::Format_RGB888, 1500000, {1000, 500}},
        ReductionCase{"8 bits count one byte", {1000, 1000}, QImage::Format_Indexed8, 250000, {500, 500}},
        ReductionCase{"grey 8 bits", {1000, 1000}, QImage::Format_Grayscale8, 250000, {500, 500}},
        ReductionCase{"16 bits count one byte", {1000, 1000}, QImage::Format_RGB16, 250000, {500, 500}},
        ReductionCase{"the budget of the whole picture", {2000, 1000}, QImage::Format_ARGB32, 6000000, {2000, 1000}},
        ReductionCase{"more than the whole picture", {1000, 1000}, QImage::Format_Indexed8, 4000000000u, {1000, 1000}},
        ReductionCase{"one byte short of the whole", {100, 100}, QImage::Format_Indexed8, 9999, {99, 99}},
        // 101 x 0.5 and 100 x 0.5 both truncate to 50: the longer side gets one more
        ReductionCase{"equal sides of a wide picture", {101, 100}, QImage::Format_ARGB32, 7575, {51, 50}},
        ReductionCase{"equal sides of a tall picture", {100, 101}, QImage::Format_ARGB32, 7575, {50, 51}},
        ReductionCase{"a square keeps equal sides", {100, 100}, QImage::Format_ARGB32, 7500, {50, 50}},
        ReductionCase{"one side cannot shrink", {1000, 1}, QImage::Format_ARGB32, 300, {1000, 1}},
        ReductionCase{"a thin side keeps a pixel", {1000, 10}, QImage::Format_ARGB32, 3, {10, 1}},
        ReductionCase{"a budget of 0 reduces nothing", {400, 300}, QImage::Format_ARGB32, 0, {400, 300}}),
    testsupport::CaseNameFromField(&ReductionCase::label));

TEST(ShrinkImageToByteBudget, ANullImageComesBackNull)
{
    EXPECT_TRUE(ShrinkImageToByteBudget(QImage(), 1000, Qt::FastTransformation).isNull());
}

TEST(ShrinkImageToByteBudget, ScalesWithTheTransformationModeGiven)
{
    // black and white columns: the fast mode picks pixels, the smooth one blends them
    QImage stripes(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const quint32 budget = 6; // 3 bytes x 4 x 2 x 0.25: half of each side

    const QImage fast = ShrinkImageToByteBudget(stripes, budget, Qt::FastTransformation);
    ASSERT_EQ(fast.size(), QSize(2, 1));
    const int fastGrey = qGray(fast.pixel(0, 0));
    EXPECT_TRUE(fastGrey == 0 || fastGrey == 255) << fastGrey;

    const QImage smooth = ShrinkImageToByteBudget(stripes, budget, Qt::SmoothTransformation);
    ASSERT_EQ(smooth.size(), QSize(2, 1));
    const int smoothGrey = qGray(smooth.pixel(0, 0));
    // An even blend of black and white is about 127; the wide bounds allow for the filter's
    // weights but shut out a picked pixel.
    EXPECT_GT(smoothGrey, 50);
    EXPECT_LT(smoothGrey, 205);
}

} // namespace
