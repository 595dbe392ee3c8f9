// The two routines every picture intake uses: the import thumbnail, at most 65,536 bytes of
// 24-bit pixels with the picture's proportions, and the processing, which touches a picture
// only for what its settings ask.

#include "document/images/imageimport.h"
#include "document/images/imageprocessing.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"
#include "support/forwardingpicture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Encodes a one-coloured picture as BMP with Qt and has the engine decode it, so the tests get a
// picture of the engine's own make. The checks are EXPECT because gtest's ASSERT macros only work
// in functions that return void.
ovuImage::ImagePtr EnginePicture(const QSize& size)
{
    QImage pixels(size, QImage::Format_RGB32);
    pixels.fill(qRgb(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(pixels.save(&buffer, "BMP"));
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    EXPECT_EQ(ovuImage::QueryInterface(picture, &extended), S_OK);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(extended->LoadEncodedFromStream(&stream, 0), S_OK);
    return picture;
}

// The size of the picture put in and the size its thumbnail must have.
struct ThumbnailCase {
    QSize picture;
    QSize thumbnail;
};

void PrintTo(const ThumbnailCase& c, std::ostream* out)
{
    *out << c.picture.width() << "x" << c.picture.height();
}

class ImportThumbnailSize : public testing::TestWithParam<ThumbnailCase> {};

TEST_P(ImportThumbnailSize, KeepsTheProportionsWithinTheBudget)
{
    const ThumbnailCase& c = GetParam();
    const ovuImage::ImagePtr thumbnail = MakeImportThumbnail(EnginePicture(c.picture));
    ASSERT_TRUE(thumbnail);
    LONG w = 0, h = 0;
    ASSERT_EQ(thumbnail->GetWidth(&w), S_OK);
    ASSERT_EQ(thumbnail->GetHeight(&h), S_OK);
    EXPECT_EQ(QSize(w, h), c.thumbnail);
    // A picture that keeps its size was not scaled, so only the others are held to the budget
    // here.
    if (c.thumbnail != c.picture) {
        EXPECT_LE(w * h * 3, kImportThumbnailBytes);
    }
}

// 181 x 120 pixels at 3 bytes are 65,160 bytes, just inside 65,536, while 182 x 121 would take
// 66,066. 100 x 100 needs only 30,000 and stays as it is.
INSTANTIATE_TEST_SUITE_P(Examples, ImportThumbnailSize,
                         testing::Values(ThumbnailCase{{100, 100}, {100, 100}}, ThumbnailCase{{3000, 2000}, {181, 120}},
                                         ThumbnailCase{{4000, 3000}, {170, 128}}, ThumbnailCase{{2000, 3000}, {120, 181}}));

// A picture of another make, without the processing interface, that counts what is asked of
// it.
class CountingPicture : public picturetest::ForwardingPicture<ovuImage::IImage> {
public:
    using ForwardingPicture::ForwardingPicture;
    // Counts the call and still passes it on, so the picture behaves as the wrapped one does.
    HRESULT Rotate(float turns) override
    {
        ++calls;
        return ForwardingPicture::Rotate(turns);
    }
    HRESULT ProcessBitmap(ovuImage::IBitmapProcess* processor, LONG mode) override
    {
        ++calls;
        return ForwardingPicture::ProcessBitmap(processor, mode);
    }
    int calls = 0;
};

TEST(ImportProcessing, TouchesThePictureOnlyForWhatItAsks)
{
    struct Case {
        const char* name;
        LONG rotate;
        bool sharpen;
    };
    // Rotate is in quarter turns, so 4 is a full turn and must cause no call. Sharpening needs the
    // processing interface, which this picture lacks; it is left out and the result is still true.
    for (const Case& c : {Case{"nothing", 0, false}, Case{"no quarter turn", 4, false},
                          Case{"sharpening, which this picture cannot", 0, true}}) {
        SCOPED_TRACE(c.name);
        auto picture = std::make_shared<CountingPicture>(EnginePicture({6, 4}));
        const QImage before = BitmapToQImage(picture);
        // Reset after the pixels were read, so that only calls made by ApplyImageProcessing count.
        picture->calls = 0;
        CImageProcessing processing;
        processing.Rotate = c.rotate;
        processing.Sharpen.On = c.sharpen;
        EXPECT_TRUE(ApplyImageProcessing(picture, processing));
        EXPECT_EQ(picture->calls, 0);
        EXPECT_EQ(BitmapToQImage(picture), before);
    }
    // A missing picture is the one case here that reports failure.
    EXPECT_FALSE(ApplyImageProcessing(nullptr, CImageProcessing()));
}

} // namespace
