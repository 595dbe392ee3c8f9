/*
 * Checks that three fixed greys of a picture are replaced by shades of a palette and that other
 * colours stay. MapTo3DColors is tested alone on a row of four pixels in several formats;
 * CBitmapStatic is then tested as the control that applies it to its own picture. The control
 * takes its shades from its current palette, so a palette set later must recolour a picture set
 * earlier.
 */
#include "controls/bitmapstatic.h"

#include "support/printers.h"
#include <QDialog>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The three shades differ from one another and from the greys they replace, so a swapped or
// skipped mapping is noticed.
QPalette schemePalette()
{
    QPalette p;
    p.setColor(QPalette::Dark, QColor(10, 20, 30));
    p.setColor(QPalette::Button, QColor(40, 50, 60));
    p.setColor(QPalette::Midlight, QColor(70, 80, 90));
    return p;
}

// A 4 x 1 picture: the three classic greys and one colour that must stay.
QImage greys(QImage::Format format)
{
    // Painted in RGB32 and converted afterwards, because setPixel on an Indexed8 image takes an
    // index into the colour table and not a colour.
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(128, 128, 128));
    image.setPixel(1, 0, qRgb(192, 192, 192));
    image.setPixel(2, 0, qRgb(223, 223, 223));
    // One step away from grey 128 in red alone, so the match has to be exact.
    image.setPixel(3, 0, qRgb(129, 128, 128));
    return image.convertToFormat(format);
}

class MapTo3DColorsTest : public ::testing::TestWithParam<QImage::Format> {};

TEST_P(MapTo3DColorsTest, MapsTheThreeGreysOnly)
{
    const QImage mapped = MapTo3DColors(greys(GetParam()), schemePalette());
    EXPECT_EQ(QColor(mapped.pixel(0, 0)), QColor(10, 20, 30));
    EXPECT_EQ(QColor(mapped.pixel(1, 0)), QColor(40, 50, 60));
    EXPECT_EQ(QColor(mapped.pixel(2, 0)), QColor(70, 80, 90));
    EXPECT_EQ(QColor(mapped.pixel(3, 0)), QColor(129, 128, 128));
}

INSTANTIATE_TEST_SUITE_P(Formats, MapTo3DColorsTest,
                         ::testing::Values(QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                           QImage::Format_Indexed8),
                         testsupport::EnumKeyName());

TEST(MapTo3DColorsTest, KeepsTransparency)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    // The colour is one that gets replaced, so the new shade must take over the old alpha of 0.
    image.setPixel(0, 0, qRgba(192, 192, 192, 0));
    const QImage mapped = MapTo3DColors(image, schemePalette());
    EXPECT_EQ(qAlpha(mapped.pixel(0, 0)), 0);
}

TEST(BitmapStaticTest, DrawsItsPictureInTheDialogsShades)
{
    QDialog dialog;
    dialog.setPalette(schemePalette());
    auto* control = new CBitmapStatic(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    // Scaling makes each pixel a band 10 wide, so x = 5, 15, 25 and 35 below fall in the middle of
    // the four bands.
    control->SetBitmap(greys(QImage::Format_RGB32).scaled(40, 10));
    dialog.show();

    const QImage drawn = control->grab().toImage();
    ASSERT_FALSE(drawn.isNull());
    // The label centres vertically and starts at the left; sample the middle row.
    const int y = drawn.height() / 2;
    EXPECT_EQ(QColor(drawn.pixel(5, y)), QColor(10, 20, 30));
    EXPECT_EQ(QColor(drawn.pixel(15, y)), QColor(40, 50, 60));
    EXPECT_EQ(QColor(drawn.pixel(25, y)), QColor(70, 80, 90));
    EXPECT_EQ(QColor(drawn.pixel(35, y)), QColor(129, 128, 128));
}

TEST(BitmapStaticTest, FollowsAPaletteChange)
{
    CBitmapStatic control;
    control.SetBitmap(greys(QImage::Format_RGB32));
    QPalette other = schemePalette();
    other.setColor(QPalette::Button, QColor(1, 2, 3));
    // The picture was already mapped with the former palette, so the control has to start again
    // from the picture as it was given.
    control.setPalette(other);
    const QImage shown = control.pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(QColor(shown.pixel(1, 0)), QColor(1, 2, 3));
}

TEST(BitmapStaticTest, AnUnreadablePictureLeavesNone)
{
    QTemporaryDir dir;
    CBitmapStatic control;
    // A picture is set first, so the failed load can be seen to remove it and not just to add
    // none.
    control.SetBitmap(greys(QImage::Format_RGB32));
    EXPECT_FALSE(control.LoadBitmap(dir.filePath(QStringLiteral("missing.bmp"))));
    EXPECT_TRUE(control.pixmap(Qt::ReturnByValue).isNull());

    const QString file = dir.filePath(QStringLiteral("greys.bmp"));
    ASSERT_TRUE(greys(QImage::Format_RGB32).save(file));
    EXPECT_TRUE(control.LoadBitmap(file));
    EXPECT_EQ(control.pixmap(Qt::ReturnByValue).size(), QSize(4, 1));
}

} // namespace
