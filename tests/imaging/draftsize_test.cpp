/*
 * Checks how a picture is shrunk until its pixel data fits a byte budget. A table runs one
 * reduction per row and compares size and format; the tests after it cover the null picture and
 * the scaling mode. A pixel counts three bytes in the RGB32 rows and one in grey, and both sides
 * are divided by the square root of bytes over budget.
 */
#include "imaging/draftsize.h"

#include <QColor>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct DraftCase {
    const char* name;
    QSize size;
    QImage::Format format;
    unsigned budget;
    QSize expected;
};

// Without this GoogleTest would print a case as raw bytes.
void PrintTo(const DraftCase& c, std::ostream* os) { *os << c.name; }

class DraftSizeTest : public ::testing::TestWithParam<DraftCase> {};

TEST_P(DraftSizeTest, ReducesToTheBudget)
{
    const DraftCase& c = GetParam();
    QImage picture(c.size, c.format);
    picture.fill(0);
    const QImage draft = ReduceImageToDraftSize(picture, c.budget, Qt::FastTransformation);
    EXPECT_EQ(draft.size(), c.expected);
    EXPECT_EQ(draft.format(), picture.format());
}

// SidesTruncated: 400 x 300 x 3 is 360000 bytes, 12 times the budget; dividing by the root, about
// 3.46, gives 115.5 and 86.6, cut to 115 and 86. WideGetsOneMorePixel: both sides halve to 50,
// then the longer one gets a pixel more, so the picture stays wider than high.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DraftSizeTest,
    ::testing::Values(
        DraftCase{"FitsAlready", {10, 10}, QImage::Format_RGB32, 300, {10, 10}},
        DraftCase{"QuarterOfEachSide", {400, 300}, QImage::Format_RGB32, 3 * 100 * 75, {100, 75}},
        DraftCase{"SidesTruncated", {400, 300}, QImage::Format_RGB32, 30000, {115, 86}},
        // Below 24 bits a pixel counts one byte.
        DraftCase{"GreyCountsOneByte", {400, 300}, QImage::Format_Grayscale8, 30000, {200, 150}},
        DraftCase{"WideGetsOneMorePixel", {101, 100}, QImage::Format_RGB32, 7575, {51, 50}},
        DraftCase{"TallGetsOneMorePixel", {100, 101}, QImage::Format_RGB32, 7575, {50, 51}},
        DraftCase{"SquareStaysSquare", {100, 100}, QImage::Format_RGB32, 7500, {50, 50}},
        // One side would not shrink: the picture comes back whole.
        DraftCase{"OneSideCannotShrink", {1000, 1}, QImage::Format_RGB32, 300, {1000, 1}},
        // A side that truncates to nothing keeps one pixel instead of giving no picture.
        DraftCase{"ThinSideKeepsAPixel", {1000, 10}, QImage::Format_RGB32, 3, {10, 1}},
        // 0 is the job's "no reduction".
        DraftCase{"NoBudgetNoReduction", {400, 300}, QImage::Format_RGB32, 0, {400, 300}}),
    [](const ::testing::TestParamInfo<DraftCase>& info) { return std::string(info.param.name); });

TEST(DraftSize, NullPictureStaysNull)
{
    EXPECT_TRUE(ReduceImageToDraftSize(QImage(), 1000, Qt::FastTransformation).isNull());
}

// The fast mode picks source pixels; the smooth one blends them.
TEST(DraftSize, ScalesWithTheGivenMode)
{
    QImage stripes(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // The stripes are pure black and white, so a red value other than 0 or 255 means pixels were
    // mixed.
    const auto blended = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) % 255 != 0)
                    return true;
        return false;
    };
    // Asks for 70 x 70 from 200 x 200, about 2.86 source columns to one, so smooth scaling has to
    // mix stripes.
    const unsigned budget = 3 * 70 * 70;
    EXPECT_FALSE(blended(ReduceImageToDraftSize(stripes, budget, Qt::FastTransformation)));
    EXPECT_TRUE(blended(ReduceImageToDraftSize(stripes, budget, Qt::SmoothTransformation)));
}

} // namespace
