/*
 * Checks off-screen drawing in three forms. CMemDC collects drawing for a rectangle of a target
 * painter and hands it over on Flush(); CBitmapDC paints into a bottom-up 24-bit buffer whose
 * bytes can also be written directly; and two functions copy a piece of an image out and draw it
 * back. Most tests compare pixels with a directly painted picture or with known colours, in inner
 * scopes that end the painters before the final comparison.
 */
#include "controls/memdc.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QImage White(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// A target whose window origin is (20, 10): logical (20, 10) is its device pixel (0, 0).
void MoveOrigin(QPainter& painter)
{
    // Logical (30, 40) thus lands on device pixel (10, 30), the one read back below.
    painter.translate(-20, -10);
}

TEST(MemDCTest, DrawsAtTheTargetsLogicalCoordinatesOnlyWhenFlushed)
{
    // The reference: the same two rectangles painted without a buffer.
    QImage direct = White(80, 80);
    {
        QPainter painter(&direct);
        MoveOrigin(painter);
        painter.fillRect(QRect(30, 40, 5, 3), Qt::red);
        painter.fillRect(QRect(45, 60, 1, 1), Qt::blue);
    }

    QImage buffered = White(80, 80);
    {
        QPainter painter(&buffered);
        MoveOrigin(painter);
        // The rectangle is in logical coordinates and spans x 30 to 45 and y 40 to 60, so the blue
        // pixel at (45, 60) is its last corner; a buffer one pixel short would lose it.
        CMemDC dc(painter, QRect(30, 40, 16, 21), true);
        ASSERT_TRUE(dc.IsBuffered());
        dc->fillRect(QRect(30, 40, 5, 3), Qt::red);
        dc->fillRect(QRect(45, 60, 1, 1), Qt::blue);
        EXPECT_EQ(buffered, White(80, 80)) << "nothing reaches the target before Flush";
        EXPECT_TRUE(dc.Flush());
    }
    EXPECT_EQ(buffered.pixel(10, 30), QColor(Qt::red).rgb());
    EXPECT_EQ(buffered, direct);
}

TEST(MemDCTest, DestroyingWithoutFlushLeavesTheTargetUnchanged)
{
    QImage target = White(40, 40);
    {
        QPainter painter(&target);
        // Flush() is left out on purpose: the destructor must discard the drawing, not deliver it.
        CMemDC dc(painter, QRect(0, 0, 40, 40));
        dc->fillRect(QRect(0, 0, 40, 40), Qt::black);
    }
    EXPECT_EQ(target, White(40, 40));
}

TEST(MemDCTest, EmptyRectangleDrawsStraightOnTheTarget)
{
    QImage target = White(20, 20);
    {
        QPainter painter(&target);
        // With a width of 0 there is no buffer and Painter() is the target's own painter. Drawing
        // at (1, 1) therefore shows although it lies outside the rectangle, and Flush() still
        // reports success.
        CMemDC dc(painter, QRect(5, 5, 0, 10));
        EXPECT_FALSE(dc.IsBuffered());
        EXPECT_EQ(&dc.Painter(), &painter);
        dc->fillRect(QRect(1, 1, 2, 2), Qt::black);
        EXPECT_TRUE(dc.Flush());
    }
    EXPECT_EQ(target.pixel(1, 1), QColor(Qt::black).rgb());
}

TEST(MemDCTest, CopyStartsFromTheTargetsPixelsAndFlushReplacesThem)
{
    QPixmap target(30, 30);
    target.fill(Qt::green);
    {
        QPainter painter(&target);
        CMemDC dc(painter, QRect(10, 10, 10, 10), true);
        // Half-transparent blue over the left five columns. It can mix only with green already in
        // the buffer, giving about 127 green and 128 blue at x 12, while x 17 stays plain green.
        dc->fillRect(QRect(10, 10, 5, 10), QColor(0, 0, 255, 128));
        EXPECT_TRUE(dc.Flush());
    }
    const QImage result = target.toImage();
    EXPECT_EQ(QColor(result.pixel(17, 15)), QColor(Qt::green)) << "copied, not cleared";
    const QColor blended(result.pixel(12, 15));
    EXPECT_GT(blended.green(), 100);
    EXPECT_GT(blended.blue(), 100);
}

TEST(BitmapDCTest, TenByFiveIsFiveBottomUpRowsOf32Bytes)
{
    CBitmapDC dc;
    ASSERT_TRUE(dc.Create(1, 1, 10, 5));
    // Ten pixels of 3 bytes make 30, rounded up to a multiple of 4.
    EXPECT_EQ(dc.Stride(), 32);
    const BitmapInfoHeader& header = dc.Header();
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, 10);
    EXPECT_EQ(header.height, 5);
    EXPECT_EQ(header.bitCount, 24);
    EXPECT_EQ(header.xPelsPerMeter, 4);
    EXPECT_EQ(header.yPelsPerMeter, 4);
    EXPECT_EQ(dc.ResolutionX(), 1);

    std::memset(dc.Bits(), 0, size_t(dc.Stride() * dc.Height()));
    // The picture's top-left pixel is the start of the last stored row, blue first.
    dc.Painter().fillRect(QRect(0, 0, 1, 1), QColor(255, 0, 0));
    // Its bottom-right pixel ends the first 30 bytes.
    dc.Painter().fillRect(QRect(9, 4, 1, 1), QColor(1, 2, 3));
    // Row y starts at (4 - y) * 32, so the top row is at 128 and its red byte at 130. In the
    // bottom row pixel 9 starts at 9 * 3 = 27, in the order blue, green, red.
    const uint8_t* bits = dc.Bits();
    EXPECT_EQ(bits[4 * 32 + 0], 0);
    EXPECT_EQ(bits[4 * 32 + 1], 0);
    EXPECT_EQ(bits[4 * 32 + 2], 255);
    EXPECT_EQ(bits[27], 3);
    EXPECT_EQ(bits[28], 2);
    EXPECT_EQ(bits[29], 1);

    // Pixels written through the buffer show in the picture the right way up.
    uint8_t* bottomLeft = dc.Bits();
    bottomLeft[0] = 0x30;
    bottomLeft[1] = 0x20;
    bottomLeft[2] = 0x10;
    // The bytes 0x30, 0x20, 0x10 read back as red 0x10, green 0x20, blue 0x30 at the bottom left,
    // and the red pixel at the top is still there.
    const QImage picture = dc.Picture();
    EXPECT_EQ(picture.pixel(0, 4), qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(BitmapDCTest, CreateRefusesSizesThatAreNotPositive)
{
    CBitmapDC dc;
    // One size is zero and one negative; neither may leave a buffer behind.
    EXPECT_FALSE(dc.Create(1, 1, 0, 5));
    EXPECT_FALSE(dc.Create(1, 1, 4, -1));
    EXPECT_FALSE(dc.IsCreated());
    EXPECT_EQ(dc.Bits(), nullptr);
}

TEST(BitmapDCTest, DetachHandsOverThePictureAndReleasesTheBuffer)
{
    CBitmapDC dc;
    ASSERT_TRUE(dc.Create(1, 1, 4, 3));
    dc.Painter().fillRect(QRect(0, 0, 4, 3), Qt::white);
    // Only the top row is black, so a picture handed over upside down would fail both pixel
    // checks.
    dc.Painter().fillRect(QRect(0, 0, 4, 1), Qt::black);
    QImage receiver;
    dc.DetachBitmap(&receiver);
    EXPECT_FALSE(dc.IsCreated());
    ASSERT_EQ(receiver.size(), QSize(4, 3));
    EXPECT_EQ(receiver.pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(receiver.pixel(2, 2), qRgb(255, 255, 255));
}

TEST(BitmapFunctionsTest, KeepsABackgroundAndPutsItBack)
{
    QImage source = White(50, 50);
    {
        QPainter painter(&source);
        // The colour changes along x, so a copy taken from the wrong columns would not compare
        // equal.
        QLinearGradient gradient(0, 0, 50, 0);
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(QRect(10, 10, 30, 20), gradient);
    }
    QImage kept;
    ASSERT_TRUE(CopyDCToBitmap(kept, &source, QRect(10, 10, 30, 20)));
    EXPECT_EQ(kept.size(), QSize(30, 20));
    EXPECT_EQ(kept.pixel(0, 0), source.pixel(10, 10));

    QImage target(60, 60, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        EXPECT_TRUE(DrawBitmapToDC(&kept, painter, QRect(5, 6, 30, 20)));
    }
    // Brought to the source's format first, so that the two pieces are compared like for like. The
    // pixel just left of the drawn piece must remain transparent.
    EXPECT_EQ(target.copy(5, 6, 30, 20).convertToFormat(source.format()), source.copy(10, 10, 30, 20));
    EXPECT_EQ(target.pixel(4, 6), 0u);
}

TEST(BitmapFunctionsTest, CopyDropsTheOldBitmapAlsoWhenItFails)
{
    QImage source = White(10, 10);
    QImage kept = White(3, 3);
    EXPECT_FALSE(CopyDCToBitmap(kept, &source, QRect(2, 2, 0, 4)));
    EXPECT_TRUE(kept.isNull());
    // Filled again because the first failure emptied it; otherwise the second check would prove
    // nothing.
    kept = White(3, 3);
    EXPECT_FALSE(CopyDCToBitmap(kept, nullptr, QRect(0, 0, 4, 4)));
    EXPECT_TRUE(kept.isNull());
}

TEST(BitmapFunctionsTest, DrawFailsOnlyWithoutAPaintingTarget)
{
    // Never begun on a device, so there is nothing to draw on. A null bitmap with an active
    // painter, by contrast, counts as success.
    QPainter idle;
    const QImage bitmap = White(4, 4);
    EXPECT_FALSE(DrawBitmapToDC(&bitmap, idle, QRect(0, 0, 4, 4)));
    QImage target = White(4, 4);
    QPainter painter(&target);
    EXPECT_TRUE(DrawBitmapToDC(nullptr, painter, QRect(0, 0, 4, 4)));
}

} // namespace
