// The image links to masks and backgrounds on both stores, and what the job file keeps of
// them.

#include "imagelinkscontract.h"

namespace imagetest {

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImageLinksContract, ::testing::Types<WkzImageStoreMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, ImageLinksContract, ::testing::Types<SqlImageStoreMaker>);

namespace {

TEST(ImageLinksWkz, AnUnknownImageIsRefusedAndLinksNothing)
{
    WkzImageStoreMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
    ASSERT_TRUE(maker.Document().SaveFile());
    const CObjectID stranger(QStringLiteral("stranger"));
    EXPECT_ANY_THROW(store.SetImageMask(stranger, CObjectID(QStringLiteral("17"))));
    EXPECT_ANY_THROW(store.SetImageBackground(stranger, CObjectID(QStringLiteral("17"))));
    EXPECT_TRUE(store.GetImageMaskId(stranger).IsEmpty());
    EXPECT_TRUE(store.GetImageBackgroundId(stranger).IsEmpty());
    EXPECT_FALSE(store.IsModified());
}

TEST(ImageLinksWkz, ALinkSetterMarksTheJobChanged)
{
    WkzImageStoreMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_FALSE(store.IsModified());
    store.ClearImageBackground(image); // no link to clear, and still a change
    EXPECT_TRUE(store.IsModified());
}

} // namespace
} // namespace imagetest
