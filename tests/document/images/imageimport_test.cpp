// Where the document places the pictures that arrive from the import, in a job file.

#include "imagecontract.h"

#include "document/images/imageimport.h"
#include "document/images/imagerecord.h"
#include "foundation/myexception.h"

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

TEST_F(ImageImport, AMaskedPictureIsRefusedRatherThanPlacedWithoutItsMask)
{
    try {
        document.ImportImageMasked(0, Picture(4, 3), u"a.jpg", Picture(4, 3), u"a-mask.png", 0, nullptr);
        FAIL() << "placed without its mask";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_NOTIMPL);
    }
    EXPECT_EQ(document.GetImageCount(ImageTypeIndividual), 0);
}

} // namespace imagetest
