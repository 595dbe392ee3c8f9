/*
 * Checks how a picture carries transparency, both as a key colour or mask image set on it and as
 * the kind, colour and mask it reports after loading a file. The helpers turn a picture into
 * something that can be compared: its pixels, its own stream form, an encoded file, or the three
 * file answers in one struct. Masks are compared by their own form, and by pointer where two
 * pictures must not share one. The file tests write generated images into a temporary directory
 * and load them back, so the answers come from real files.
 */
#include "picturehelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;

namespace {

// Gives each pixel its own grey at the sizes used here, so a turned or shifted mask shows. A 4 x 2
// picture has the rows 0 50 100 150 and 9 59 109 159; the largest, 5 x 5, ends at 236. Wider ones
// can pass 255 and wrap: x 5, y 1 gives 259, stored as 3.
QImage Grey(int width, int height)
{
    QImage grey(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.scanLine(y)[x] = uchar(x * 50 + y * 9);
    return grey;
}

QImage PixelsOf(const ImagePtr& picture)
{
    return BitmapToQImage(picture);
}

QByteArray OwnForm(const ImagePtr& picture)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    // ASSERT_EQ works only in functions returning void, so a failed save is recorded here and
    // whatever was written is still returned.
    EXPECT_EQ(As<IImageExtended>(picture)->SaveToStream(&stream, 0), S_OK);
    return bytes;
}

// The file type is a request: a picture with a key colour comes out as PNG even when JPEG is asked
// for.
QByteArray Encoded(const ImagePtr& picture, LONG fileType, LONG quality)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(picture)->SaveEncodedToStream(&stream, fileType, 0, quality), S_OK);
    return bytes;
}

struct FileInfo {
    LONG kind = -1;
    COLORREF color = 0;
    ImagePtr mask;
};

FileInfo InfoOf(const ImagePtr& picture)
{
    FileInfo info;
    auto fileInfo = As<IImageFileInfo>(picture);
    EXPECT_EQ(fileInfo->GetTransparencyKind(&info.kind), S_OK);
    EXPECT_EQ(fileInfo->GetTransparencyColor(&info.color), S_OK);
    EXPECT_EQ(fileInfo->GetTransparencyMask(&info.mask), S_OK);
    return info;
}

// A palette picture whose entry 1 (red 0x11, green 0x22, blue 0x33) is fully transparent.
QImage PaletteWithTransparentEntry(QVector<QRgb> table = {qRgb(200, 0, 0), qRgba(0x11, 0x22, 0x33, 0),
                                                           qRgb(0, 0, 200)})
{
    QImage image(4, 3, QImage::Format_Indexed8);
    // The table has to be set before the pixels, because setPixel takes an index here and refuses
    // one outside the table.
    image.setColorTable(table);
    // With three entries the rows start 0 1 2 0 and 1 2 0 1, so every entry, the transparent one
    // included, is really used.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, (x + y) % table.size());
    return image;
}

} // namespace

TEST(PictureTransparency, ATransparencyColourOrMaskImageMakesThePictureTransparent)
{
    ImagePtr picture = Make(Pattern(4, 4));
    ImagePtr mask = Make(Grey(4, 4));
    // Starts as true so that the first EXPECT_FALSE proves the call wrote its answer.
    bool answer = true;
    ASSERT_EQ(picture->HasTransparency(&answer), S_OK);
    EXPECT_FALSE(answer);
    // A COLORREF keeps red in the low byte: this is red 0x11, green 0x22, blue 0x33.
    ASSERT_EQ(picture->SetMaskColor(0x00332211), S_OK);
    ASSERT_EQ(picture->HasTransparency(&answer), S_OK);
    EXPECT_TRUE(answer);
    ASSERT_EQ(picture->SetMaskImage(mask.get()), S_OK);
    ASSERT_EQ(picture->HasTransparency(&answer), S_OK);
    EXPECT_TRUE(answer);
    // The colour was set before the mask, so an answer of false afterwards means that neither of
    // them is left.
    ASSERT_EQ(picture->ClearMask(), S_OK);
    ASSERT_EQ(picture->HasTransparency(&answer), S_OK);
    EXPECT_FALSE(answer);
}

TEST(PictureTransparency, AColourKeyedPictureIsEncodedLosslesslyEvenWhenJpegIsAsked)
{
    // JPEG would blur the key colour's pixels, and the colour would no longer match them.
    const QImage image = Pattern(16, 16);
    ImagePtr picture = Make(image);
    // Black is a real key colour, so zero must not be taken for "no colour".
    ASSERT_EQ(picture->SetMaskColor(0x00000000), S_OK);
    const QByteArray bytes = Encoded(picture, FILETYPE_JPEG, 10);
    ASSERT_TRUE(bytes.startsWith("\x89PNG"));
    // QImage equality also compares the format, hence the conversion of the decoded picture.
    EXPECT_EQ(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32), image);
}

TEST(PictureTransparency, CopiesTakeTheColourAndAMaskOfTheirOwn)
{
    ImagePtr source = Make(Pattern(4, 2));
    ImagePtr mask = Make(Grey(4, 2));
    ASSERT_EQ(source->SetMaskImage(mask.get()), S_OK);
    ImagePtr copy;
    ASSERT_EQ(CreateImage(&copy), S_OK);
    ASSERT_EQ(copy->CopyFrom(source.get()), S_OK);
    ImagePtr sourceMask, copyMask;
    ASSERT_EQ(source->GetMaskImage(&sourceMask), S_OK);
    ASSERT_EQ(copy->GetMaskImage(&copyMask), S_OK);
    ASSERT_TRUE(copyMask);
    EXPECT_NE(copyMask, sourceMask);
    EXPECT_EQ(OwnForm(copyMask), OwnForm(mask));
    // A half turn of the mask got from the source must not reach the copy's mask.
    ASSERT_EQ(sourceMask->Rotate(0.5f), S_OK);
    EXPECT_EQ(OwnForm(copyMask), OwnForm(mask));

    ASSERT_EQ(source->SetMaskColor(0x00445566), S_OK);
    // The copy still has its mask from the first CopyFrom; the second has to drop it as well as
    // bring the colour.
    ASSERT_EQ(copy->CopyFrom(source.get()), S_OK);
    COLORREF color = 0;
    ASSERT_EQ(copy->GetMaskColor(&color), S_OK);
    EXPECT_EQ(color, 0x00445566u);
    // copyMask still points to the earlier mask, so it ends up empty only if GetMaskImage clears
    // it.
    ASSERT_EQ(copy->GetMaskImage(&copyMask), S_OK);
    EXPECT_FALSE(copyMask);
}

TEST(PictureTransparency, TurningTurnsTheMaskImageAndLeavesTheOldOneAlone)
{
    const QImage grey = Grey(4, 2);
    ImagePtr picture = Make(Pattern(4, 2));
    ImagePtr mask = Make(grey);
    ASSERT_EQ(picture->SetMaskImage(mask.get()), S_OK);
    ImagePtr before;
    ASSERT_EQ(picture->GetMaskImage(&before), S_OK);
    const QByteArray beforeForm = OwnForm(before);

    // Rotate counts in whole turns, so 0.25 is 90 degrees clockwise and 4 x 2 becomes 2 x 4. The
    // mask's first rows are then 9 0 and 59 50.
    ASSERT_EQ(picture->Rotate(0.25f), S_OK);
    ImagePtr turned;
    ASSERT_EQ(picture->GetMaskImage(&turned), S_OK);
    ASSERT_TRUE(turned);
    EXPECT_EQ(SizeOf(turned), QSize(2, 4));
    QTransform quarter;
    quarter.rotate(90);
    // The expected pixels also go through Make and PixelsOf, so both sides have had the same
    // conversions.
    EXPECT_EQ(PixelsOf(turned), PixelsOf(Make(grey.transformed(quarter))));
    // The turned mask has to be a new picture: whoever holds the old one must not see it change.
    EXPECT_EQ(OwnForm(before), beforeForm);
}

// The own form is what a job keeps of a picture, mask included; a picture file is not.
TEST(PictureTransparency, TheOwnFormCarriesTheMaskAndEncodedStreamsDoNot)
{
    ImagePtr plain = Make(Pattern(5, 5));
    ImagePtr masked = Make(Pattern(5, 5));
    ImagePtr mask = Make(Grey(5, 5));
    ASSERT_EQ(masked->SetMaskImage(mask.get()), S_OK);
    // The pixels are alike, so only the mask can make the two forms differ.
    EXPECT_NE(OwnForm(masked), OwnForm(plain));
    EXPECT_EQ(Encoded(masked, FILETYPE_PNG, -1), Encoded(plain, FILETYPE_PNG, -1));
}

// Each test gets its own fixture object and so its own directory, which is removed with it. Saving
// again under a name replaces the file.
class FileTransparency : public ::testing::Test {
protected:
    QString Save(const QImage& image, const QString& name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(FileTransparency, APaletteWithOneTransparentEntryGivesItsColour)
{
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    ASSERT_EQ(picture->LoadFile(Save(PaletteWithTransparentEntry(), "palette.png"), 24), S_OK);
    const FileInfo info = InfoOf(picture);
    // A key colour is enough here: one entry is fully transparent, the others are opaque, and none
    // of them shares its colour.
    EXPECT_EQ(info.kind, TRANSPARENCY_COLOR);
    EXPECT_EQ(info.color, 0x00332211u);
    EXPECT_FALSE(info.mask);
}

TEST_F(FileTransparency, AlphaChannelsAndUnclearPalettesGiveTheAlphaAsAGreyMask)
{
    QImage alpha = Pattern(4, 3, QImage::Format_ARGB32);
    alpha.setPixel(1, 0, qRgba(1, 2, 3, 0));
    alpha.setPixel(2, 1, qRgba(1, 2, 3, 100));
    // One key colour cannot express this palette, because the third entry is partly transparent
    // with alpha 60.
    const QImage partial = PaletteWithTransparentEntry({qRgb(200, 0, 0), qRgba(9, 9, 9, 0), qRgba(0, 0, 200, 60)});
    // The opaque twin of the transparent colour would vanish with it.
    const QImage twin = PaletteWithTransparentEntry({qRgb(0x11, 0x22, 0x33), qRgba(0x11, 0x22, 0x33, 0), qRgb(1, 1, 1)});
    for (const QImage& image : {alpha, partial, twin}) {
        ImagePtr picture;
        ASSERT_EQ(CreateImage(&picture), S_OK);
        ASSERT_EQ(picture->LoadFile(Save(image, "alpha.png"), 24), S_OK);
        const FileInfo info = InfoOf(picture);
        EXPECT_EQ(info.kind, TRANSPARENCY_MASK);
        EXPECT_EQ(info.color, NO_COLOR);
        ASSERT_TRUE(info.mask);
        QImage expected(image.size(), QImage::Format_Grayscale8);
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        // The mask holds the alpha itself, 0 for transparent and 255 for opaque. The first row of
        // the partial palette is 255 0 60 255.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                expected.scanLine(y)[x] = uchar(qAlpha(argb.pixel(x, y)));
        EXPECT_EQ(OwnForm(info.mask), OwnForm(Make(expected)));
    }
}

TEST_F(FileTransparency, EveryLoadStartsAfresh)
{
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    auto ext = As<IImageExtended>(picture);
    const QString palette = Save(PaletteWithTransparentEntry(), "palette.png");
    const QString opaque = Save(Pattern(6, 6), "opaque.png");
    const QString alpha = Save(Pattern(6, 6, QImage::Format_ARGB32), "alpha.png");

    // Reads the picture by reference, so each call checks the state it has at that moment.
    const auto expectNone = [&] {
        const FileInfo info = InfoOf(picture);
        EXPECT_EQ(info.kind, TRANSPARENCY_NONE);
        EXPECT_EQ(info.color, NO_COLOR);
        EXPECT_FALSE(info.mask);
    };
    expectNone();
    ASSERT_EQ(picture->LoadFile(palette, 0), S_OK);
    // The palette file has just left a colour behind, which an opaque file must clear.
    ASSERT_EQ(picture->LoadFile(opaque, 24), S_OK);
    expectNone();
    ASSERT_EQ(picture->LoadFile(palette, 0), S_OK);
    // A failed load also forgets what the file before it said about transparency.
    EXPECT_NE(picture->LoadFile(m_dir.filePath("missing.png"), 24), S_OK);
    expectNone();
    ASSERT_EQ(ext->LoadFileScaled(alpha, 3, 3), S_OK);
    const FileInfo scaled = InfoOf(picture);
    EXPECT_EQ(scaled.kind, TRANSPARENCY_MASK);
    ASSERT_TRUE(scaled.mask);
    // The mask follows the scaled size, not the 6 x 6 of the file.
    EXPECT_EQ(SizeOf(scaled.mask), QSize(3, 3));
    ASSERT_EQ(ext->Initialize(0), S_OK);
    expectNone();
}
