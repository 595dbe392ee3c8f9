// Where the document places the pictures that arrive from the import, and what the import
// makes of them: thumbnails, masked pictures, and pictures that the stores show turned and
// mirrored as the import did.

#include "imagecontract.h"

#include "document/images/imageimport.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecord.h"
#include "document/store/documentruntime.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"

#include <QTransform>

#include <type_traits>

namespace imagetest {

class ImageImport : public ::testing::Test {
protected:
    void SetUp() override { settings = ImageImportSettings(); }
    void TearDown() override { settings = ImageImportSettings(); }

    // The individual images in number order, named by the length of the path they came with.
    QList<int> Arrivals()
    {
        QList<int> reds;
        for (const CObjectID& image : document.GetImagesOfType(ImageTypeIndividual))
            reds << document.GetImageFileNames(image, false).first.size();
        return reds;
    }
    CObjectID Import(int n, int number = 0)
    {
        return document.ImportImage(number, Picture(4, 3), CStringW(std::size_t(n), u'x'), 0, nullptr);
    }

    WkzImageStoreMaker maker;
    CTheDocument& document = maker.Document();
    ImageImportSettings& settings = GetImageImportSettings();
};

// The path's length stands for the picture, so the order shows which one went where.
TEST_F(ImageImport, PlacementsPutThePicturesWhereTheSettingsSay)
{
    struct Case {
        const char* name;
        int placement;
        bool reverse;
        int position;
        QList<int> order;      // after pictures 4, 5 and 6 over the images 1, 2, 3
        int placementAfter;
        int positionAfter;
    };
    const Case cases[] = {
        {"to the end", ImageImportSettings::ToEnd, false, 0, {1, 2, 3, 4, 5, 6}, ImageImportSettings::ToEnd, 0},
        {"to the front", ImageImportSettings::ToEnd, true, 1, {6, 5, 4, 1, 2, 3}, ImageImportSettings::ToEnd, 1},
        {"inserted in order", ImageImportSettings::Insert, false, 1, {1, 4, 5, 6, 2, 3}, ImageImportSettings::Insert, 4},
        {"inserted reversed, always first", ImageImportSettings::Insert, true, 2, {6, 5, 4, 1, 2, 3},
         ImageImportSettings::Insert, 2},
        // Replacing past either end switches to the end (the front when reversed).
        {"replacing from the last", ImageImportSettings::Replace, false, 2, {1, 2, 4, 5, 6}, ImageImportSettings::ToEnd, -1},
        {"replacing backwards from the first", ImageImportSettings::Replace, true, 0, {6, 5, 4, 2, 3},
         ImageImportSettings::ToEnd, -1},
        {"replacing along", ImageImportSettings::Replace, false, 0, {4, 5, 6}, ImageImportSettings::ToEnd, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document.RemoveImages(document.GetImagesOfType(ImageTypeIndividual));
        settings = ImageImportSettings();
        for (int n = 1; n <= 3; ++n)
            ASSERT_FALSE(Import(n).IsEmpty());
        settings.placement = c.placement;
        settings.reverse = c.reverse;
        settings.position = c.position;
        for (int n = 4; n <= 6; ++n)
            ASSERT_FALSE(Import(n).IsEmpty());
        EXPECT_EQ(Arrivals(), c.order);
        EXPECT_EQ(settings.placement, c.placementAfter);
        EXPECT_EQ(settings.position, c.positionAfter);
    }
}

TEST_F(ImageImport, RemovingImagesInFrontOfThePositionMovesItBack)
{
    for (int n = 1; n <= 4; ++n)
        Import(n);
    settings.placement = ImageImportSettings::Insert;
    settings.position = 3;
    const QList<CObjectID> images = document.GetImagesOfType(ImageTypeIndividual);
    document.RemoveImages({images[0], images[1]});
    EXPECT_EQ(settings.position, 1);
    Import(5);
    EXPECT_EQ(Arrivals(), QList<int>({3, 5, 4}));
}

TEST_F(ImageImport, AMaskedPictureWithoutThePictureInterfacesIsNotPlaced)
{
    // A picture of another make: the import cannot copy it with its mask.
    const ovuImage::ImagePtr plain = std::make_shared<picturetest::PlainPicture>(Picture(4, 3));
    EXPECT_THROW(document.ImportImageMasked(0, plain, u"a.jpg", Picture(4, 3), u"a-mask.png", 0, nullptr),
                 _com_error);
    EXPECT_EQ(document.GetImageCount(ImageTypeIndividual), 0);
}

struct ThumbnailCase {
    const char* name;
    QSize size;
    bool resizeDraftOnly;
    QSize thumbnail;
};

void PrintTo(const ThumbnailCase& c, std::ostream* out)
{
    *out << c.name;
}

class ImportThumbnail : public testing::TestWithParam<ThumbnailCase> {
protected:
    void TearDown() override { SetResizeDraftOnly(false); }
};

// At most 65,536 bytes of 24-bit pixels with the picture's proportions, made the way the
// option says; the arriving picture stays as it came.
TEST_P(ImportThumbnail, FitsTheBudgetInACopy)
{
    const ThumbnailCase& c = GetParam();
    SetResizeDraftOnly(c.resizeDraftOnly);
    const ovuImage::ImagePtr picture = picturetest::Make(picturetest::Pattern(c.size.width(), c.size.height()));
    const QImage before = BitmapToQImage(picture);
    const ovuImage::ImagePtr thumbnail = MakeImportThumbnail(picture);
    ASSERT_TRUE(thumbnail);
    EXPECT_NE(thumbnail, picture);
    EXPECT_EQ(picturetest::SizeOf(thumbnail), c.thumbnail);
    EXPECT_EQ(BitmapToQImage(picture), before);

    ovuImage::ImagePtr expected;
    ASSERT_EQ(ovuImage::CreateImage(&expected), S_OK);
    ASSERT_EQ(expected->CopyFrom(picture.get()), S_OK);
    if (c.thumbnail != c.size) {
        const LONG w = c.thumbnail.width(), h = c.thumbnail.height();
        ASSERT_EQ(c.resizeDraftOnly ? expected->ResampleAlt(w, h, 24) : expected->Resample(w, h, 24), S_OK);
    }
    EXPECT_EQ(BitmapToQImage(thumbnail), BitmapToQImage(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportThumbnail,
    testing::Values(ThumbnailCase{"LargeShrinks", {500, 200}, false, {233, 93}},
                    ThumbnailCase{"LargeShrinksTheFasterWay", {500, 200}, true, {233, 93}},
                    ThumbnailCase{"SmallKeepsItsSize", {100, 100}, false, {100, 100}},
                    ThumbnailCase{"LongButSmallKeepsItsSize", {2000, 10}, false, {2000, 10}},
                    // Shrunk, it would be no pixel high.
                    ThumbnailCase{"OnePixelHighKeepsItsSize", {40000, 1}, false, {40000, 1}}),
    [](const testing::TestParamInfo<ThumbnailCase>& info) { return std::string(info.param.name); });

// A picture file and its mask file as the import from disk reads them; the job gives the
// image back with the mask file as its mask, turned and mirrored with the picture, also
// after the job was opened again.
template <class Maker>
class ImportedPicture : public ImageContractTest<Maker> {
protected:
    void SetUp() override
    {
        ImageContractTest<Maker>::SetUp();
        settings = ImageImportSettings();
    }
    void TearDown() override { settings = ImageImportSettings(); }

    static ovuImage::ImagePtr Loaded(const QString& path, LONG flags)
    {
        ovuImage::ImagePtr picture;
        EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
        EXPECT_EQ(picture->LoadFile(path, flags), S_OK);
        return picture;
    }
    static QImage MaskOf(const ovuImage::ImagePtr& picture)
    {
        ovuImage::ImagePtr mask;
        if (!picture || FAILED(picture->GetMaskImage(&mask)) || !mask)
            return QImage();
        return BitmapToQImage(mask);
    }

    ImageImportSettings& settings = GetImageImportSettings();
};

TYPED_TEST_SUITE_P(ImportedPicture);

TYPED_TEST_P(ImportedPicture, TheImageComesBackWithItsMaskFile)
{
    QTemporaryDir files;
    const QString picturePath = files.filePath(QStringLiteral("shot.png"));
    const QString maskPath = files.filePath(QStringLiteral("shot-mask.png"));
    ASSERT_TRUE(picturetest::Pattern(6, 4).save(picturePath));
    QImage maskFile(6, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            maskFile.scanLine(y)[x] = uchar(x * 40 + y * 3);
    ASSERT_TRUE(maskFile.save(maskPath));
    const QImage maskRead = QImage(maskPath).convertToFormat(QImage::Format_ARGB32);

    CImageProcessing turned;
    turned.Rotate = 1;
    turned.FlipHorizontal = true;
    const ovuImage::ImagePtr picture = this->Loaded(picturePath, 24);
    const ovuImage::ImagePtr mask = this->Loaded(maskPath, 24);
    const int linked = 1;
    const CObjectID image =
        this->Document().ImportImageMasked(0, picture, W(picturePath), mask, W(maskPath), linked, &turned);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_TRUE(this->MaskOf(picture).isNull()) << "the caller's picture keeps no mask";

    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "as imported");
        if (reopened)
            this->MakerRef().Reopen();
        EXPECT_EQ(this->Document().GetImageFileNames(image, true).second, u"shot-mask.png");
        const ovuImage::ImagePtr final = this->Store().GetFinalBitmap(image);
        ASSERT_TRUE(final);
        EXPECT_EQ(BitmapToQImage(final), ApplyOrientationToQImage(BitmapToQImage(picture), turned, 1));
        EXPECT_EQ(this->MaskOf(final), ApplyOrientationToQImage(maskRead, turned, 1));
        EXPECT_EQ(this->MaskOf(this->Store().GetImageData(image)), maskRead) << "unprocessed";
    }
}

// Not linked, the job holds the only copy: the mask lives in the stored picture, so it comes
// back pixel for pixel with the files gone.
TYPED_TEST_P(ImportedPicture, AStoredImageKeepsItsMaskWithoutItsFiles)
{
    if (std::is_same_v<TypeParam, SqlImageStoreMaker>)
        GTEST_SKIP() << "an SQL job keeps the mask's file name, not the mask";
    QImage maskRead;
    ovuImage::ImagePtr picture;
    CObjectID image;
    {
        QTemporaryDir files;
        const QString picturePath = files.filePath(QStringLiteral("shot.png"));
        const QString maskPath = files.filePath(QStringLiteral("shot-mask.png"));
        ASSERT_TRUE(picturetest::Pattern(6, 4).save(picturePath));
        QImage maskFile(6, 4, QImage::Format_Grayscale8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                maskFile.scanLine(y)[x] = uchar(255 - x * 40 - y * 5);
        ASSERT_TRUE(maskFile.save(maskPath));
        maskRead = QImage(maskPath).convertToFormat(QImage::Format_ARGB32);
        picture = this->Loaded(picturePath, 24);
        const int stored = 0;
        image = this->Document().ImportImageMasked(0, picture, W(picturePath), this->Loaded(maskPath, 24),
                                                   W(maskPath), stored, nullptr);
        ASSERT_FALSE(image.IsEmpty());
    }
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "as imported");
        if (reopened)
            this->MakerRef().Reopen();
        const ovuImage::ImagePtr final = this->Store().GetFinalBitmap(image);
        ASSERT_TRUE(final);
        EXPECT_EQ(BitmapToQImage(final), BitmapToQImage(picture));
        EXPECT_EQ(this->MaskOf(final), maskRead);
        EXPECT_EQ(this->MaskOf(this->Store().GetImageData(image)), maskRead);
    }
}

// The draft the store keeps, the thumbnail with and without the processing and the final
// picture: one orientation, a quarter turn and one mirror, whose undoing is not the same
// turn back.
TYPED_TEST_P(ImportedPicture, ItsPicturesAndThumbnailsAgree)
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("shot.png"));
    const QImage original = picturetest::Pattern(6, 4).convertToFormat(QImage::Format_ARGB32);
    ASSERT_TRUE(original.save(path));
    CImageProcessing turned;
    turned.Rotate = 3;
    turned.FlipVertical = true;
    QImage shown = ApplyOrientationToQImage(original, turned, 1);
    const int linked = 1;
    const CObjectID image = this->Document().ImportImage(0, this->Loaded(path, 24), W(path), linked, &turned);
    ASSERT_FALSE(image.IsEmpty());
    const auto agree = [&] {
        EXPECT_EQ(BitmapToQImage(this->Store().GetFinalBitmap(image)), shown);
        EXPECT_EQ(this->Store().GetThumbnailImage(image, true).convertToFormat(QImage::Format_ARGB32), shown);
        EXPECT_EQ(this->Store().GetThumbnailImage(image, false).convertToFormat(QImage::Format_ARGB32), original);
    };
    agree();
    this->MakerRef().Reopen();
    agree();

    // Turned to the left, the mirrored picture shows turned to the left.
    this->Document().RotateImageLeft(image);
    QTransform left;
    left.rotate(-90);
    shown = shown.transformed(left);
    agree();
    this->MakerRef().Reopen();
    agree();
}

// A picture kept in the job, not linked, as the import from disk or the hot source hands it
// over: its processing shows at once, as it does in the next session.
TYPED_TEST_P(ImportedPicture, AKeptPictureShowsItsProcessingAtOnce)
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("shot.png"));
    const QImage original = picturetest::Pattern(6, 4).convertToFormat(QImage::Format_ARGB32);
    ASSERT_TRUE(original.save(path));
    CImageProcessing turned;
    turned.Rotate = 1;
    turned.FlipHorizontal = true;
    const QImage shown = ApplyOrientationToQImage(original, turned, 1);
    const int kept = 0;
    const CObjectID image = this->Document().ImportImage(0, this->Loaded(path, 24), W(path), kept, &turned);
    ASSERT_FALSE(image.IsEmpty());
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "as imported");
        if (reopened)
            this->MakerRef().Reopen();
        EXPECT_EQ(BitmapToQImage(this->Store().GetFinalBitmap(image)), shown);
        EXPECT_EQ(this->Store().GetThumbnailImage(image, true).convertToFormat(QImage::Format_ARGB32), shown);
    }
}

REGISTER_TYPED_TEST_SUITE_P(ImportedPicture, TheImageComesBackWithItsMaskFile, AStoredImageKeepsItsMaskWithoutItsFiles,
                            ItsPicturesAndThumbnailsAgree, AKeptPictureShowsItsProcessingAtOnce);
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImportedPicture, WkzImageStoreMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, ImportedPicture, SqlImageStoreMaker);

} // namespace imagetest
