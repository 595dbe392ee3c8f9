// Cutting a picture to a region: a placement inside the picture cuts, one beyond it zooms,
// a narrower one cuts to its own proportions; a picture made from pixels holds them.

#include "imaging/imagetools.h"
#include "picturehelpers.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace ovuImage;
using namespace picturetest;

namespace {

// 200 x 100 pixels in four quarters: red, green / blue, yellow.
QImage Quarters()
{
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 50, Qt::red);
    painter.fillRect(100, 0, 100, 50, Qt::green);
    painter.fillRect(0, 50, 100, 50, Qt::blue);
    painter.fillRect(100, 50, 100, 50, Qt::yellow);
    return image;
}

struct Sample {
    QPoint at;
    QColor colour;
};

struct RegionCase {
    const char* name;
    QRect placement;
    QSize size;
    std::vector<Sample> samples;
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class ExtractRegion : public ::testing::TestWithParam<RegionCase> {};

ImagePtr Cut(const ImagePtr& picture, const QRect& placement, LONG flags, HRESULT* hr)
{
    ImagePtr result;
    *hr = As<IImageTools>(picture)->ExtractRegion(placement, flags, &result);
    return result;
}

} // namespace

TEST_P(ExtractRegion, KeepsTheColoursOfTheRegion)
{
    const RegionCase& c = GetParam();
    const ImagePtr picture = Make(Quarters());
    for (LONG flags : {EXTRACT_SMOOTH, EXTRACT_NEAREST}) {
        HRESULT hr = E_FAIL;
        const ImagePtr cut = Cut(picture, c.placement, flags, &hr);
        ASSERT_EQ(hr, S_OK) << flags;
        ASSERT_NE(cut, picture) << "a new picture";
        EXPECT_EQ(SizeOf(cut), c.size) << flags;
        const QImage pixels = BitmapToQImage(cut);
        for (const Sample& sample : c.samples)
            EXPECT_EQ(pixels.pixelColor(sample.at), sample.colour) << flags << " at " << sample.at.x() << ","
                                                                    << sample.at.y();
    }
    EXPECT_EQ(SizeOf(picture), QSize(200, 100)) << "the picture itself stays";
}

INSTANTIATE_TEST_SUITE_P(
    Placements, ExtractRegion,
    ::testing::Values(
        RegionCase{"Whole", QRect(0, 0, 200, 100), QSize(200, 100),
                   {{{10, 10}, Qt::red}, {{190, 10}, Qt::green}, {{10, 90}, Qt::blue}, {{190, 90}, Qt::yellow}}},
        // The picture lies 100 pixels to the left: its right half is what the output shows.
        RegionCase{"ShiftedLeft", QRect(-100, 0, 200, 100), QSize(100, 100),
                   {{{5, 10}, Qt::green}, {{95, 10}, Qt::green}, {{5, 90}, Qt::yellow}}},
        // Twice the size about the centre: the middle half of each side, twice as large.
        RegionCase{"ZoomedIn", QRect(-100, -50, 400, 200), QSize(200, 100),
                   {{{60, 30}, Qt::red}, {{140, 30}, Qt::green}, {{60, 70}, Qt::blue}, {{140, 70}, Qt::yellow}}},
        // A square in the middle: the picture keeps its proportions and is cut to the square.
        RegionCase{"CutToASquare", QRect(50, 0, 100, 100), QSize(100, 100),
                   {{{5, 5}, Qt::red}, {{95, 5}, Qt::green}, {{5, 95}, Qt::blue}, {{95, 95}, Qt::yellow}}},
        // Half the picture's size, reaching out of the output at the bottom right: the
        // picture shrinks to the placement and only the part inside the output is made.
        RegionCase{"ShrunkAndClippedToTheOutput", QRect(150, 75, 100, 50), QSize(50, 25),
                   {{{10, 5}, Qt::red}, {{40, 20}, Qt::red}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractRegionRefuses, PlacementsThatShowNothingAndUnknownFlags)
{
    const ImagePtr picture = Make(Quarters());
    const struct {
        QRect placement;
        LONG flags;
    } refused[] = {
        {QRect(0, 0, 0, 100), EXTRACT_SMOOTH},
        {QRect(200, 0, 50, 50), EXTRACT_SMOOTH},
        {QRect(-60, 0, 50, 50), EXTRACT_NEAREST},
        {QRect(0, 0, 200, 100), 7},
    };
    for (const auto& r : refused) {
        HRESULT hr = S_OK;
        EXPECT_EQ(Cut(picture, r.placement, r.flags, &hr), nullptr);
        EXPECT_EQ(hr, E_INVALIDARG) << r.placement.x() << "," << r.placement.width() << " flags " << r.flags;
    }
    ImagePtr empty;
    ASSERT_EQ(CreateImage(&empty), S_OK);
    HRESULT hr = S_OK;
    EXPECT_EQ(Cut(empty, QRect(0, 0, 10, 10), EXTRACT_SMOOTH, &hr), nullptr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(As<IImageTools>(picture)->ExtractRegion(QRect(0, 0, 10, 10), EXTRACT_SMOOTH, nullptr), E_POINTER);
}

TEST(ExtractRegionMatte, TheMatteIsCutWithThePixels)
{
    // Keyed green: the right half turns transparent, the left stays.
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(50, 0, 50, 50, Qt::green);
    const ImagePtr picture = Make(image);
    ASSERT_EQ(picture->SetHueKey(1.0f / 3, 0.05f, 0.02f, 0.1f, 0.2f), S_OK);
    HRESULT hr = E_FAIL;
    const ImagePtr cut = Cut(picture, QRect(-50, 0, 100, 50), EXTRACT_NEAREST, &hr);
    ASSERT_EQ(hr, S_OK);
    bool matte = false;
    ASSERT_EQ(cut->HasExtraBuffer(&matte), S_OK);
    EXPECT_TRUE(matte);
    QTemporaryDir dir;
    const QImage saved = SavedPng(cut, dir.filePath(QStringLiteral("matte.png")));
    EXPECT_EQ(saved.size(), QSize(50, 50));
    EXPECT_EQ(qAlpha(saved.pixel(25, 25)), 0) << "the keyed half";
}

TEST(CreateImageFromPixels, HoldsThePixelsAndRefusesNone)
{
    const QImage quarters = Quarters();
    ImagePtr picture;
    ASSERT_EQ(CreateImageFromPixels(quarters, &picture), S_OK);
    EXPECT_EQ(BitmapToQImage(picture).convertToFormat(QImage::Format_RGB32), quarters);
    EXPECT_EQ(CreateImageFromPixels(QImage(), &picture), E_INVALIDARG);
    EXPECT_EQ(picture, nullptr);
}
