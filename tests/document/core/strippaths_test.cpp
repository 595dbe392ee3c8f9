// Stripping the stored folders of a job's pictures: each picture keeps its file name, on both
// stores and after the job is opened again; the job file strips the folders of its graphics
// too.

#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/store/graphictypes.h"
#include "imaging/picturehelpers.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the same test on each store; a Maker must be default-constructible and offer Missing,
// Document and Reopen.
template <class Maker>
class StripImagePathsTest : public ::testing::Test {
protected:
    // The maker is built here and not as a plain member, because the SQL one connects to its
    // server in the constructor. A skip in SetUp also keeps the test body from running, so the
    // null m_maker is never used.
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
    }

    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    // The store gives the id first and takes the paths in a second call; a null mask means the
    // image has none.
    CObjectID AddImage(const CStringW& path, const CStringW* mask)
    {
        const CObjectID image = Store().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
        Store().SetImageFileNames(image, path, mask);
        return image;
    }

    std::unique_ptr<Maker> m_maker;
};

using Makers = ::testing::Types<WkzJobMaker, SqlJobMaker>;
TYPED_TEST_SUITE(StripImagePathsTest, Makers);

TYPED_TEST(StripImagePathsTest, EachPictureKeepsItsFileName)
{
    const CStringW mask = u"/shoot/masks/a-mask.png";
    const CObjectID forward = this->AddImage(u"/shoot/day1/a.jpg", &mask);
    // Backslashes must count as separators on every platform, so this path becomes "b.jpg".
    const CObjectID backward = this->AddImage(u"C:\\pics\\b.jpg", nullptr);
    const CObjectID bare = this->AddImage(u"c.jpg", nullptr);

    this->m_maker->Document().StripImagePaths();
    // Reading back after a reopen proves the stripped paths were stored. The job-file maker saves
    // first; the SQL maker only closes and opens, so stripping itself must have written to the
    // database.
    this->m_maker->Reopen();

    CTheDocumentImpl& store = this->Store();
    EXPECT_EQ(store.GetImagePath(forward), u"a.jpg");
    EXPECT_EQ(store.GetImagePath(backward), u"b.jpg");
    EXPECT_EQ(store.GetImagePath(bare), u"c.jpg");
}

TEST(StripImagePathsWkz, GraphicsKeepTheirFileNamesAndTheJobIsChanged)
{
    WkzJobMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
    QImage drawing(8, 6, QImage::Format_RGB32);
    drawing.fill(qRgb(40, 90, 200));
    const CObjectID crest =
        store.AddGraphic(CGraphicValue(picturetest::Make(drawing), ovuImage::NO_COLOR, GraphicKey{}), u"/art/logos/crest.png");
    const CObjectID image = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    store.SetImageFileNames(image, u"/shoot/a.jpg", nullptr);
    // Saving clears the modified mark that adding the graphic and image left, so the mark checked
    // below can come only from the stripping.
    ASSERT_TRUE(maker.Document().SaveFile());

    maker.Document().StripImagePaths();
    EXPECT_TRUE(store.IsModified());
    maker.Reopen();

    EXPECT_EQ(maker.Document().Impl().GetGraphicName(crest), u"crest.png");
    EXPECT_EQ(maker.Document().Impl().GetImagePath(image), u"a.jpg");
}

// A bare "a.jpg" has no folder to lose, so stripping must not mark the saved job as modified.
TEST(StripImagePathsWkz, NothingToStripLeavesTheJobUnchanged)
{
    WkzJobMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
    const CObjectID image = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    store.SetImageFileNames(image, u"a.jpg", nullptr);
    ASSERT_TRUE(maker.Document().SaveFile());

    maker.Document().StripImagePaths();
    EXPECT_FALSE(store.IsModified());
}

} // namespace
