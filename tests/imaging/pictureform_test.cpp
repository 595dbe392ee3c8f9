/*
 * Checks the byte form in which a picture saves itself to a stream and from which it loads again.
 * Saved turns a picture into bytes and Loaded builds a fresh picture from bytes, so the tests can
 * compare pixels, size, matte and mask after a round trip, or one saved form with another.
 * Comparing bytes works because equal pixels give equal forms, which has a test of its own.
 * Several tests read or alter bytes at fixed offsets, so a change to the header layout has to be
 * followed there too.
 */
#include "picturehelpers.h"

#include "imaging/picture.h"

#include "support/testsupport.h"

#include <QImageWriter>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;

namespace {

QByteArray Saved(const ImagePtr& picture)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(picture)->SaveToStream(&stream, 0), S_OK);
    return bytes;
}

// Takes the bytes by value so that temporaries can be passed and the stream has a mutable array to
// point at. A caller expecting failure passes the HRESULT and may ignore the returned picture.
ImagePtr Loaded(QByteArray bytes, HRESULT expected = S_OK)
{
    ImagePtr picture;
    EXPECT_EQ(CreateImage(&picture), S_OK);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(picture)->LoadFromStream(&stream, 0), expected);
    return picture;
}

} // namespace

TEST(PictureForm, RoundTripsColourGreyAndAlphaPictures)
{
    QImage alpha = Pattern(9, 6, QImage::Format_ARGB32);
    // Pattern makes each pixel opaque, so this one pixel with alpha 40 is what gives the third
    // picture transparency to keep.
    alpha.setPixel(1, 1, qRgba(1, 2, 3, 40));
    for (const QImage& image : {Pattern(9, 6), Pattern(9, 6, QImage::Format_Grayscale8), alpha}) {
        ImagePtr original = Make(image);
        const QByteArray bytes = Saved(original);
        ImagePtr back = Loaded(bytes);
        EXPECT_EQ(BitmapToQImage(back), BitmapToQImage(original));
        bool a = false, b = false;
        original->HasTransparency(&a);
        back->HasTransparency(&b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(Saved(back), bytes) << "the form read back writes the same bytes";
    }
}

TEST(PictureForm, HeaderNamesTheFormKindAndSize)
{
    const QByteArray bytes = Saved(Make(Pattern(300, 2)));
    // The PNG's length depends on the encoder, so bytes 16 to 19 are copied from the result and
    // just the first 16 are really compared. Numbers are little-endian: width 300 is 0x012C,
    // stored as 2C 01 00 00.
    EXPECT_EQ(bytes.left(20), testsupport::hex("4F 56 49 4D 01 00 01 00 2C 01 00 00 02 00 00 00") +
                                  bytes.mid(16, 4));
    // Each byte goes through uchar first, because a signed char of 0x80 or more would extend its
    // sign over the higher bytes of the count.
    const quint32 pngBytes = quint32(uchar(bytes[16])) | quint32(uchar(bytes[17])) << 8 |
                             quint32(uchar(bytes[18])) << 16 | quint32(uchar(bytes[19])) << 24;
    EXPECT_EQ(bytes.mid(20, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.size(), int(20 + pngBytes + 4)) << "no matte: a zero count ends the form";
}

TEST(PictureForm, EqualPixelsGiveEqualBytesWhateverTheFileCarried)
{
    QImage plain = Pattern(16, 16);
    QImage annotated = plain.copy();
    // Text and resolution travel in the PNG that Make loads from, but must not reach the saved
    // form.
    annotated.setText("Comment", "taken at noon");
    annotated.setDotsPerMeterX(11811);
    annotated.setDotsPerMeterY(11811);
    EXPECT_EQ(Saved(Make(plain)), Saved(Make(annotated)));
    EXPECT_NE(Saved(Make(plain)), Saved(Make(Pattern(16, 15))));
}

TEST(PictureForm, EmptyPicturesRoundTrip)
{
    ImagePtr empty;
    ASSERT_EQ(CreateImage(&empty), S_OK);
    const QByteArray bytes = Saved(empty);
    // An empty picture is 24 bytes: signature, version 1, kind 0, zero width and height, then zero
    // counts for the PNG and the matte.
    EXPECT_EQ(bytes, testsupport::hex("4F 56 49 4D 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(SizeOf(Loaded(bytes)), QSize(0, 0));
}

TEST(PictureForm, TheMatteOfAKeyedPictureSurvives)
{
    QImage image(4, 2, QImage::Format_RGB32);
    // Pure green has hue 1/3 of the colour circle, the hue keyed below, while the single red pixel
    // lies far from it.
    image.fill(qRgb(0, 200, 0));
    image.setPixel(0, 0, qRgb(200, 0, 0));
    ImagePtr keyed = Make(image);
    ASSERT_EQ(keyed->SetHueKey(1.0f / 3, 0.05f, 0.01f, 0.05f, 0.2f), S_OK);
    ImagePtr back = Loaded(Saved(keyed));
    bool extra = false;
    ASSERT_EQ(back->HasExtraBuffer(&extra), S_OK);
    EXPECT_TRUE(extra);
    EXPECT_EQ(Saved(back), Saved(keyed));
}

// A mask picture of its own size, or a transparency colour, comes back with the picture; a
// picture without a mask keeps the first version of the form.
TEST(PictureForm, TheMaskOfAPictureSurvives)
{
    // The cast holds just for pictures that are the engine's own Picture, as those from Make and
    // Loaded are here.
    const auto PixelsOf = [](const ImagePtr& picture) { return static_cast<Picture*>(picture.get())->Pixels(); };
    ImagePtr masked = Make(Pattern(6, 4));
    ASSERT_EQ(masked->SetMaskImage(Make(Pattern(3, 2, QImage::Format_Grayscale8)).get()), S_OK);
    const QByteArray bytes = Saved(masked);
    EXPECT_EQ(bytes.at(4), 2);
    ImagePtr back = Loaded(bytes);
    ImagePtr mask;
    ASSERT_EQ(back->GetMaskImage(&mask), S_OK);
    ASSERT_TRUE(mask);
    EXPECT_EQ(PixelsOf(mask), PixelsOf(Make(Pattern(3, 2, QImage::Format_Grayscale8))));
    EXPECT_EQ(PixelsOf(back), PixelsOf(masked));
    EXPECT_EQ(Saved(back), bytes);

    ImagePtr keyed = Make(Pattern(6, 4));
    ASSERT_EQ(keyed->SetMaskColor(0x00FF00), S_OK);
    ImagePtr keyedBack = Loaded(Saved(keyed));
    COLORREF color = NO_COLOR;
    ASSERT_EQ(keyedBack->GetMaskColor(&color), S_OK);
    EXPECT_EQ(color, COLORREF(0x00FF00));
    // mask still holds the picture from the first half, so the call has to clear it for the next
    // check to pass.
    ASSERT_EQ(keyedBack->GetMaskImage(&mask), S_OK);
    EXPECT_FALSE(mask);

    EXPECT_EQ(Saved(Make(Pattern(6, 4))).at(4), 1);
    // Loading an unmasked form drops the mask the picture had.
    ImagePtr reused = Loaded(bytes);
    const QByteArray plain = Saved(Make(Pattern(6, 4)));
    CBytes_IStream plainStream(const_cast<QByteArray*>(&plain));
    ASSERT_EQ(As<IImageExtended>(reused)->LoadFromStream(&plainStream, 0), S_OK);
    ASSERT_EQ(reused->GetMaskImage(&mask), S_OK);
    EXPECT_FALSE(mask);

    QByteArray cut = bytes.left(bytes.size() - 3);
    Loaded(cut, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}

TEST(PictureForm, TheStreamIsLeftRightBehindTheForm)
{
    // The loader must stop at the end of the form and not read ahead, so that data stored behind
    // it can be read from the same stream.
    QByteArray bytes = Saved(Make(Pattern(5, 5))) + "TAIL";
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    CBytes_IStream stream(&bytes);
    ASSERT_EQ(As<IImageExtended>(picture)->LoadFromStream(&stream, 0), S_OK);
    char tail[8] = {};
    ULONG got = 0;
    ASSERT_EQ(stream.Read(tail, sizeof tail, &got), S_OK);
    EXPECT_EQ(QByteArray(tail, int(got)), QByteArray("TAIL"));
}

TEST(PictureForm, DamagedFormsAreRefusedAndLeaveThePicture)
{
    const QByteArray good = Saved(Make(Pattern(6, 6)));
    QByteArray badVersion = good;
    badVersion[4] = 3;
    QByteArray wrongSize = good;
    // Byte 8 is the low byte of the width, so the header now says 7 by 6.
    wrongSize[8] = 7; // the PNG inside is 6 wide
    QByteArray hugeCount = good;
    // Byte 19 is the top byte of the PNG count, which becomes at least 0x7F000000, far more than
    // the stream holds.
    hugeCount[19] = char(0x7F);
    for (const QByteArray& bad : {good.left(good.size() - 10), badVersion, wrongSize, hugeCount, QByteArray("OVIM")}) {
        ImagePtr picture = Make(Pattern(3, 2));
        CBytes_IStream stream(const_cast<QByteArray*>(&bad));
        EXPECT_TRUE(FAILED(As<IImageExtended>(picture)->LoadFromStream(&stream, 0)));
        // The 3 by 2 size differs from the form's 6 by 6, so a load that failed halfway but had
        // already replaced the picture would show.
        EXPECT_EQ(SizeOf(picture), QSize(3, 2));
    }
}

TEST(PictureForm, StreamsOfPictureFilesLoadToo)
{
    const QImage image = Pattern(40, 30);
    // JPEG is lossy, so the size is compared and not the pixels.
    ImagePtr fromJpeg = Loaded(Encode(image, "jpg", 95));
    EXPECT_EQ(SizeOf(fromJpeg), QSize(40, 30));
    EXPECT_EQ(SizeOf(Loaded(Encode(image, "png"))), QSize(40, 30));
    Loaded(QByteArray(), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    Loaded(QByteArray("GIF? no."), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}
