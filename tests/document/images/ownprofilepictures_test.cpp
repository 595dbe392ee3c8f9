// Pictures that brought their own colour profile, on both stores: every picture the store
// gives of them (the draft, the final picture, the pictures Qt's reader reads at a reduced
// size) is in sRGB and, where it is an engine picture, marked as sRGB from its own profile, so
// that drawing does not convert it again from the job's colour space; a picture without a
// profile keeps its pixels and no mark.

#include "imagecontract.h"

#include "document/images/imagetypes.h"
#include "imaging/icm/pictureprofile.h"
#include "support/colourpatch.h"

#include <QDir>

#include <cstdio>

namespace imagetest {
namespace {

using namespace colourpatch;

template <class Maker>
class OwnProfilePictures : public ImageContractTest<Maker> {
protected:
    // A JPEG file of the red patch in the space (no profile for an invalid one), linked as the
    // import links it: with the draft made from the engine's load of the file, or without one
    // (the SQL store reads it from the file then).
    CObjectID AddLinked(const QString& name, const QImage& pixels, bool withDraft)
    {
        const QString file = QDir(m_files.path()).filePath(name);
        EXPECT_TRUE(pixels.save(file, "jpeg", 95));
        CNewImageInfo info;
        if (withDraft) {
            ovuImage::CreateImage(&info.Bitmap);
            EXPECT_EQ(info.Bitmap->LoadFile(file, 0), S_OK);
        }
        info.Path = file.toStdU16String();
        return this->Store().AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    }

    static QRgb Middle(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

    QTemporaryDir m_files;
};

TYPED_TEST_SUITE_P(OwnProfilePictures);

TYPED_TEST_P(OwnProfilePictures, EveryPictureOfTheStoreIsSrgbAndMarkedSoOnlyWhenItBroughtItsOwnProfile)
{
    QImage plain = PatchIn(QColorSpace::SRgb, QSize(64, 48));
    plain.setColorSpace(QColorSpace());
    const struct {
        const char* name;
        QImage pixels;
        bool marked;
    } cases[] = {{"Display P3", PatchIn(QColorSpace::DisplayP3, QSize(64, 48)), true},
                 {"no profile", plain, false}};
    CTheDocumentImpl& store = this->Store();
    int n = 0;
    for (const auto& c : cases) {
        for (const bool withDraft : {true, false}) {
            const CObjectID image = this->AddLinked(QStringLiteral("IMG_%1.jpg").arg(++n), c.pixels, withDraft);
            if (store.IsBlankImage(image))
                continue; // a job file keeps no picture-less linked image
            const std::string trace = std::string(c.name) + (withDraft ? ", its draft stored" : ", no draft stored");
            store.ResetBitmapCache(nullptr);
            for (const auto& [way, picture] :
                 {std::pair<const char*, ovuImage::ImagePtr>{"draft", store.GetDraftBitmap(image, 4)},
                  {"final", store.GetFinalBitmap(image)}}) {
                ASSERT_TRUE(picture) << trace << ", " << way;
                EXPECT_EQ(IsSrgbFromOwnProfile(picture), c.marked) << trace << ", " << way;
                const QRgb patch = this->Middle(BitmapToQImage(picture));
                std::printf("patch %s, %s: %s\n", trace.c_str(), way, qPrintable(RgbText(patch)));
                EXPECT_TRUE(NearRgb(patch, kRed, 4)) << trace << ", " << way << " " << qPrintable(RgbText(patch));
            }
            // Qt's reader at a reduced size.
            for (const auto& [way, shown] :
                 {std::pair<const char*, QImage>{"original scaled", store.GetOriginalImageScaled(image, 0.5, true)},
                  {"thumbnail", store.GetThumbnailImage(image, true)}}) {
                ASSERT_FALSE(shown.isNull()) << trace << ", " << way;
                const QRgb patch = this->Middle(shown);
                std::printf("patch %s, %s: %s\n", trace.c_str(), way, qPrintable(RgbText(patch)));
                EXPECT_TRUE(NearRgb(patch, kRed, 4)) << trace << ", " << way << " " << qPrintable(RgbText(patch));
            }
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P(OwnProfilePictures, EveryPictureOfTheStoreIsSrgbAndMarkedSoOnlyWhenItBroughtItsOwnProfile);

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, OwnProfilePictures, ::testing::Types<WkzImageStoreMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, OwnProfilePictures, ::testing::Types<SqlImageStoreMaker>);

} // namespace
} // namespace imagetest
