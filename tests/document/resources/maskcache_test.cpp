// The cache of mask pictures: by mask and turn, the least recently used entry leaving a
// full cache, and "no picture" remembered like a picture.

#include "document/resources/maskcache.h"

#include <gtest/gtest.h>

namespace {

ovuImage::ImagePtr NewPicture()
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    return picture;
}

CObjectID Id(int n)
{
    return CObjectID(QString::number(n));
}

TEST(MaskPictureCache, TheSeventeenthEntryEvictsTheOneUsedLongestAgo)
{
    CMaskPictureCache cache;
    const ovuImage::ImagePtr picture = NewPicture();
    for (int n = 0; n < 16; ++n)
        cache.Put(Id(n), 0, picture);
    ovuImage::ImagePtr found;
    ASSERT_TRUE(cache.Find(Id(0), 0, found)); // the first is used again: the second is oldest now
    cache.Put(Id(16), 0, picture);
    EXPECT_EQ(cache.GetCount(), 16);
    EXPECT_TRUE(cache.Find(Id(0), 0, found));
    EXPECT_FALSE(cache.Find(Id(1), 0, found));
    EXPECT_TRUE(cache.Find(Id(16), 0, found));
    // Putting a pair it has replaces the entry and evicts nothing.
    cache.Put(Id(16), 0, nullptr);
    EXPECT_EQ(cache.GetCount(), 16);
    EXPECT_TRUE(cache.Find(Id(2), 0, found));
}

TEST(MaskPictureCache, EachTurnIsAnEntryAndNoPictureIsAnAnswer)
{
    CMaskPictureCache cache;
    const ovuImage::ImagePtr upright = NewPicture();
    const ovuImage::ImagePtr turned = NewPicture();
    cache.Put(Id(1), 0, upright);
    cache.Put(Id(1), 2, turned);
    cache.Put(Id(2), 0, nullptr);
    ovuImage::ImagePtr found;
    ASSERT_TRUE(cache.Find(Id(1), 0, found));
    EXPECT_EQ(found, upright);
    ASSERT_TRUE(cache.Find(Id(1), 2, found));
    EXPECT_EQ(found, turned);
    EXPECT_FALSE(cache.Find(Id(1), 1, found));
    found = upright;
    ASSERT_TRUE(cache.Find(Id(2), 0, found));
    EXPECT_EQ(found, nullptr);

    cache.Remove(Id(1));
    EXPECT_FALSE(cache.Find(Id(1), 0, found));
    EXPECT_FALSE(cache.Find(Id(1), 2, found));
    EXPECT_TRUE(cache.Find(Id(2), 0, found));
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
}

} // namespace
