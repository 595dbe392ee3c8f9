/*
 * Draws bitmap and vector draw objects onto a small cyan canvas and checks the pixels that come
 * out. A picture is wrapped in a draw object, drawn through a QPainter into a target rectangle,
 * and sampled: cyan left in place means nothing was drawn there. The tests cover colour keys,
 * masks, scaling, plain pictures and the result codes for objects or targets that can't be drawn.
 */
#include "metafilebuilders.h"
#include "picturehelpers.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;

namespace {

constexpr QRgb kBackground = 0xFF00FFFFu; // cyan, in no picture below

DrawObjectPtr BitmapObject(const ImagePtr& picture)
{
    std::shared_ptr<IBitmapDrawObject> object;
    EXPECT_EQ(CreateBitmapDrawObject(&object), S_OK);
    EXPECT_EQ(object->SetImage(picture), S_OK);
    DrawObjectPtr draw;
    EXPECT_EQ(QueryInterface(object, &draw), S_OK);
    return draw;
}

// Makes one Draw call, checks its result code and returns the canvas, so the failure tests can use
// it too and ignore the image. The painter is ended first, so all drawing is finished when the
// image is handed back.
QImage DrawnBy(const DrawObjectPtr& object, const QSize& canvas, const QRectF& target, HRESULT expected = S_OK)
{
    QImage image(canvas, QImage::Format_ARGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    EXPECT_EQ(object->Draw(&painter, target), expected);
    painter.end();
    return image;
}

// Left half the colour 0x112233, right half red.
QImage Halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0x11, 0x22, 0x33));
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

} // namespace

TEST(BitmapDrawObject, PixelsOfTheTransparencyColourStayUndrawn)
{
    const QImage pattern = Pattern(6, 4);
    QImage image = pattern;
    image.setPixel(2, 1, qRgb(0x11, 0x22, 0x33));
    image.setPixel(5, 3, qRgb(0x11, 0x22, 0x33));
    ImagePtr picture = Make(image);
    // A COLORREF keeps red in the low byte, so 0x00332211 is red 0x11, green 0x22, blue 0x33: the
    // same colour as qRgb(0x11, 0x22, 0x33).
    ASSERT_EQ(picture->SetMaskColor(0x00332211), S_OK);
    const QImage drawn = DrawnBy(BitmapObject(picture), QSize(10, 8), QRectF(2, 2, 6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const QRgb expected = image.pixel(x, y) == qRgb(0x11, 0x22, 0x33) ? kBackground : image.pixel(x, y);
            EXPECT_EQ(drawn.pixel(x + 2, y + 2), expected) << x << "," << y;
        }
    EXPECT_EQ(drawn.pixel(0, 0), kBackground);
    EXPECT_EQ(drawn.pixel(9, 7), kBackground);
}

TEST(BitmapDrawObject, AScaledPictureKeepsItsColourKeyAndItsMaskFittedToItsSize)
{
    ImagePtr keyed = Make(Halves(8, 8));
    ASSERT_EQ(keyed->SetMaskColor(0x00332211), S_OK);
    const QImage byColour = DrawnBy(BitmapObject(keyed), QSize(16, 16), QRectF(0, 0, 16, 16));
    // Both points lie well inside their half. At the seam, x = 8 on the canvas, scaling may blend
    // the two sides.
    EXPECT_EQ(byColour.pixel(2, 8), kBackground);
    EXPECT_EQ(byColour.pixel(13, 8), qRgb(255, 0, 0));

    // A 2 x 1 mask, transparent on the right, stretched over an 8 x 8 picture.
    QImage maskPixels(2, 1, QImage::Format_Grayscale8);
    // One mask pixel covers four picture columns and so eight canvas columns: 255 keeps the left
    // half, 0 leaves the right half undrawn.
    maskPixels.scanLine(0)[0] = 255;
    maskPixels.scanLine(0)[1] = 0;
    ImagePtr mask = Make(maskPixels);
    ImagePtr masked = Make(Halves(8, 8));
    ASSERT_EQ(masked->SetMaskImage(mask.get()), S_OK);
    const QImage byMask = DrawnBy(BitmapObject(masked), QSize(16, 16), QRectF(0, 0, 16, 16));
    EXPECT_EQ(byMask.pixel(1, 8), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(byMask.pixel(14, 8), kBackground);
}

TEST(BitmapDrawObject, GreyPicturesAndOpaquePicturesDrawAsTheyAre)
{
    QImage grey(3, 2, QImage::Format_Grayscale8);
    // The largest value is 40 * 2 + 100 = 180, so nothing wraps in a uchar and all six greys
    // differ.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            grey.scanLine(y)[x] = uchar(40 * x + 100 * y);
    const QImage drawn = DrawnBy(BitmapObject(Make(grey)), QSize(3, 2), QRectF(0, 0, 3, 2));
    EXPECT_EQ(drawn, grey.convertToFormat(QImage::Format_ARGB32));
}

TEST(DrawObjects, EmptyObjectsAndMissingPaintersFail)
{
    std::shared_ptr<IBitmapDrawObject> bitmap;
    ASSERT_EQ(CreateBitmapDrawObject(&bitmap), S_OK);
    DrawObjectPtr draw;
    ASSERT_EQ(QueryInterface(bitmap, &draw), S_OK);
    DrawnBy(draw, QSize(2, 2), QRectF(0, 0, 2, 2), E_FAIL);
    EXPECT_EQ(draw->Draw(nullptr, QRectF(0, 0, 2, 2)), E_POINTER);
    ImagePtr empty;
    ASSERT_EQ(CreateImage(&empty), S_OK);
    DrawnBy(BitmapObject(empty), QSize(2, 2), QRectF(0, 0, 2, 2), E_FAIL);
    // A drawable picture with an empty target is no error: S_FALSE is a success code, unlike the
    // E_FAIL of an object without pixels.
    DrawnBy(BitmapObject(Make(Pattern(2, 2))), QSize(2, 2), QRectF(), S_FALSE);

    std::shared_ptr<IVectorDrawObject> vector;
    ASSERT_EQ(CreateVectorDrawObject(&vector), S_OK);
    ASSERT_EQ(QueryInterface(vector, &draw), S_OK);
    DrawnBy(draw, QSize(2, 2), QRectF(0, 0, 2, 2), E_FAIL);
}

TEST(VectorDrawObject, DrawsItsVectorScaledIntoTheTarget)
{
    QByteArray form("OVVI");
    const QByteArray emf = FilledEmf(10, 10, 0x00FF0000); // blue
    PutU16(form, 1);
    PutU16(form, 3);
    // The metafile's length goes ahead of its bytes and is taken from the built data, so the two
    // agree.
    PutU32(form, quint32(emf.size()));
    form += emf;
    VectorImagePtr picture;
    ASSERT_EQ(CreateVectorImage(&picture), S_OK);
    std::shared_ptr<IVectorPersist> persist;
    ASSERT_EQ(QueryInterface(picture, &persist), S_OK);
    CBytes_IStream stream(&form);
    ASSERT_EQ(persist->Load(&stream, 0), S_OK);

    std::shared_ptr<IVectorDrawObject> object;
    ASSERT_EQ(CreateVectorDrawObject(&object), S_OK);
    ASSERT_EQ(object->SetVector(picture), S_OK);
    DrawObjectPtr draw;
    ASSERT_EQ(QueryInterface(object, &draw), S_OK);
    // The target is the right half of the canvas: (30, 10) is its centre, while (10, 10) lies
    // outside it and must stay cyan.
    const QImage drawn = DrawnBy(draw, QSize(40, 20), QRectF(20, 0, 20, 20));
    EXPECT_EQ(drawn.pixel(30, 10), qRgb(0, 0, 255));
    EXPECT_EQ(drawn.pixel(10, 10), kBackground);
}
