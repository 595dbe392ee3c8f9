// The body detector finds the rows where a subject begins from the top and the bottom: by
// the alpha of a keyed picture, or by a person's outline in an unkeyed one.

#include "imaging/bodydetector.h"

#include "support/standingfigure.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QImage Transparent(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    return picture;
}

TEST(BodyDetector, WeighsRowsByTheirAlpha)
{
    // A body from row 20 to row 179 of 200, uniform: 0.75 % of 160 rows lies within the
    // first two rows, 2 % within the last four.
    QImage picture = Transparent(50, 200);
    QPainter(&picture).fillRect(QRect(10, 20, 30, 160), QColor(0, 0, 0, 255));
    BodyDetectorResult result;
    BodyDetectorImpl().Detect(result, picture, BodyDetector::FindTop | BodyDetector::FindBottom, true);
    EXPECT_EQ(result.found, unsigned(BodyDetectorResult::TopFound | BodyDetectorResult::BottomFound));
    EXPECT_EQ(result.top, 21);
    EXPECT_EQ(result.bottom, 176);
    EXPECT_EQ(result.reserved1, -1);
    EXPECT_EQ(result.reserved2, -1);

    BodyDetectorImpl().Detect(result, picture, BodyDetector::FindBottom, true);
    EXPECT_EQ(result.found, unsigned(BodyDetectorResult::BottomFound));
    EXPECT_EQ(result.top, -1);
}

TEST(BodyDetector, AFullyTransparentPictureGivesItsEdges)
{
    BodyDetectorResult result;
    BodyDetectorImpl().Detect(result, Transparent(10, 30), BodyDetector::FindTop | BodyDetector::FindBottom, true);
    EXPECT_EQ(result.top, 0);
    EXPECT_EQ(result.bottom, 29);
}

TEST(BodyDetector, RefusesPicturesWithoutAlpha)
{
    BodyDetectorResult result;
    QImage colour(10, 10, QImage::Format_RGB32);
    colour.fill(Qt::white);
    try {
        BodyDetectorImpl().Detect(result, colour, 3, true);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "BodyDetector image does not have an alpha channel");
    }
    try {
        BodyDetectorImpl().Detect(result, Transparent(10, 10), 3, false);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "BodyDetector only works with alpha channel");
    }
}

TEST(BodyDetector, FindsAStandingPersonWithoutAlpha)
{
    QRect body;
    const QImage picture = testsupport::StandingFigure(&body);
    BodyDetectorResult result;
    PeopleBodyDetector().Detect(result, picture, BodyDetector::FindTop | BodyDetector::FindBottom, false);
    ASSERT_EQ(result.found, unsigned(BodyDetectorResult::TopFound | BodyDetectorResult::BottomFound));
    // Within a tenth of the body's height of its head and feet.
    const int slack = body.height() / 10;
    EXPECT_NEAR(result.top, body.top(), slack);
    EXPECT_NEAR(result.bottom, body.bottom(), slack);
}

TEST(BodyDetector, FindsNobodyOnAnEmptyWall)
{
    QImage wall(240, 480, QImage::Format_RGB32);
    wall.fill(QColor(225, 225, 220));
    BodyDetectorResult result;
    PeopleBodyDetector().Detect(result, wall, BodyDetector::FindTop | BodyDetector::FindBottom, false);
    EXPECT_EQ(result.found, 0u);
    EXPECT_EQ(result.top, -1);
    EXPECT_EQ(result.bottom, -1);
}

} // namespace
