#include "picturehelpers.h"

#include "imaging/areascale.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace ovuImage;
using namespace picturetest;

namespace {

struct Shrink {
    QSize from;
    QSize to;
    const char* name;
};

void PrintTo(const Shrink& c, std::ostream* os)
{
    *os << c.name << " " << c.from.width() << "x" << c.from.height() << " to " << c.to.width() << "x" << c.to.height();
}

// One new pixel as a plain area average in doubles: the old pixels its area covers, each weighted
// by the part of it covered; colour weighted by alpha where there is alpha. Channels are alpha,
// red, green, blue (grey in red for Grayscale8).
struct Mean {
    double channel[4];
};

Mean AreaMean(const QImage& image, QSize size, int x, int y)
{
    const double sx = double(image.width()) / size.width(), sy = double(image.height()) / size.height();
    const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
    const bool alpha = image.format() == QImage::Format_ARGB32;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    double sums[4] = {0, 0, 0, 0}, area = 0;
    for (int oy = int(std::floor(y0)); oy < std::min(image.height(), int(std::ceil(y1))); ++oy) {
        const double height = std::min(y1, oy + 1.0) - std::max(y0, double(oy));
        for (int ox = int(std::floor(x0)); ox < std::min(image.width(), int(std::ceil(x1))); ++ox) {
            const double cover = (std::min(x1, ox + 1.0) - std::max(x0, double(ox))) * height;
            double values[4];
            if (grey) {
                values[0] = 255;
                values[1] = image.constScanLine(oy)[ox];
            } else {
                const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(oy))[ox];
                const double a = alpha ? qAlpha(p) : 255;
                values[0] = a;
                values[1] = qRed(p) * (alpha ? a : 1);
                values[2] = qGreen(p) * (alpha ? a : 1);
                values[3] = qBlue(p) * (alpha ? a : 1);
            }
            for (int c = 0; c < 4; ++c)
                sums[c] += values[c] * cover;
            area += cover;
        }
    }
    Mean mean {};
    mean.channel[0] = sums[0] / area;
    for (int c = 1; c < 4; ++c)
        mean.channel[c] = alpha ? (sums[0] > 0 ? sums[c] / sums[0] : 0) : sums[c] / area;
    return mean;
}

const Shrink kShrinks[] = {
    {QSize(750, 500), QSize(627, 418), "a 6-megapixel photo's quarter to a 1 MiB budget"},
    {QSize(1201, 861), QSize(724, 482), "on threads of the pool"},
    {QSize(37, 23), QSize(36, 22), "just under the old size"},
    {QSize(33, 17), QSize(19, 11), "odd sizes"},
    {QSize(101, 99), QSize(1, 1), "to one pixel"},
    {QSize(64, 64), QSize(63, 1), "to one row"},
    {QSize(70, 49), QSize(10, 7), "a seventh"},
    {QSize(100, 30), QSize(10, 3), "a tenth"},
    {QSize(999, 7), QSize(141, 7), "wide, rows kept"},
    {QSize(5, 301), QSize(3, 43), "tall"},
    // Areas of new pixels whose sums outgrow 32 bits.
    {QSize(8191, 1031), QSize(8190, 1030), "sums of 64 bits"},
};

class AreaScaledShrinks : public ::testing::TestWithParam<Shrink> { };

// Each new pixel is the mean of the area it covers, rounded to the nearest value (either of two
// where it lies half way), in the picture's own format.
TEST_P(AreaScaledShrinks, EachPixelIsTheRoundedMeanOfTheAreaItCovers)
{
    const Shrink c = GetParam();
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8}) {
        const QImage image = NoiseOrShades(c.from, format, true);
        ASSERT_TRUE(CanAreaScale(image, c.to));
        const QImage scaled = AreaScaled(image, c.to);
        ASSERT_EQ(scaled.size(), c.to);
        ASSERT_EQ(scaled.format(), format);
        int wrong = 0;
        for (int y = 0; y < c.to.height() && wrong < 5; ++y)
            for (int x = 0; x < c.to.width() && wrong < 5; ++x) {
                const Mean mean = AreaMean(image, c.to, x, y);
                int got[4];
                if (format == QImage::Format_Grayscale8) {
                    got[0] = 255;
                    got[1] = scaled.constScanLine(y)[x];
                } else {
                    const QRgb p = reinterpret_cast<const QRgb*>(scaled.constScanLine(y))[x];
                    got[0] = qAlpha(p), got[1] = qRed(p), got[2] = qGreen(p), got[3] = qBlue(p);
                }
                for (int k = 0; k < (format == QImage::Format_Grayscale8 ? 2 : 4); ++k) {
                    if (std::abs(got[k] - mean.channel[k]) > 0.5 + 1e-9) {
                        ADD_FAILURE() << "format " << format << " pixel " << x << "," << y << " channel " << k << ": "
                                      << got[k] << " for a mean of " << mean.channel[k];
                        ++wrong;
                    }
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AreaScaledShrinks, ::testing::ValuesIn(kShrinks));

// Against Qt's own smooth scale on a photo-like picture: the two filters differ in how they weigh
// the edges of a pixel's area, never by much.
TEST(AreaScaled, StaysNearQtsSmoothScale)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8}) {
        const QImage image = NoiseOrShades(QSize(750, 500), format, false);
        for (const QSize size : {QSize(627, 418), QSize(75, 50), QSize(107, 71)}) {
            const QImage ours = AreaScaled(image, size).convertToFormat(QImage::Format_ARGB32);
            const QImage qts = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32);
            int most = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb p = ours.pixel(x, y), q = qts.pixel(x, y);
                    most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                }
            EXPECT_LE(most, 3) << "format " << format << " to " << size.width();
        }
    }
}

// A transparent pixel's colour stays out of the mean: only its lack of alpha counts.
TEST(AreaScaled, TransparentColourDoesNotBleed)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 0));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    image.setPixel(3, 0, qRgba(0, 0, 0, 0));
    const QImage scaled = AreaScaled(image, QSize(2, 1));
    EXPECT_EQ(scaled.pixel(0, 0), qRgba(200, 0, 0, 128));
    EXPECT_EQ(scaled.pixel(1, 0), qRgba(0, 0, 0, 0));
}

// Only a shrink of a picture's own formats is an area average; anything else stays with Qt.
TEST(AreaScaled, ShrinksPicturesFormatsOnly)
{
    const QImage image = Pattern(40, 30);
    EXPECT_TRUE(CanAreaScale(image, QSize(39, 30)));
    EXPECT_FALSE(CanAreaScale(image, QSize(40, 30)));
    EXPECT_FALSE(CanAreaScale(image, QSize(41, 20)));
    EXPECT_FALSE(CanAreaScale(image, QSize(0, 20)));
    EXPECT_FALSE(CanAreaScale(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), QSize(20, 15)));
    EXPECT_FALSE(CanAreaScale(image.convertToFormat(QImage::Format_RGB888), QSize(20, 15)));
}

} // namespace
