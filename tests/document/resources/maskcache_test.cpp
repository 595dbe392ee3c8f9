// The cache of mask pictures: by mask and turn, the entry with the oldest last use leaving a
// full cache (the first in key order among equal ticks), one reference per entry, and "no
// picture" remembered like a picture. The tick clock is a manual one: no test waits.

#include "document/resources/maskcache.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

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

class MaskPictureCache : public testing::Test {
protected:
    ManualTickClock m_clock{1000};
    ScopedTickClock m_useClock{m_clock};
};

TEST_F(MaskPictureCache, TheSeventeenthEntryEvictsTheOneUsedLongestAgo)
{
    CMaskPictureCache cache;
    const ovuImage::ImagePtr picture = NewPicture();
    for (int n = 0; n < 16; ++n) {
        cache.Put(Id(n), 0, picture);
        m_clock.Advance(1);
    }
    ASSERT_TRUE(cache.Contains(Id(0), 0));
    EXPECT_EQ(cache.Get(Id(0), 0), picture); // the first is used again: the second is oldest now
    m_clock.Advance(1);
    cache.Put(Id(16), 0, picture);
    EXPECT_EQ(cache.GetCount(), 16);
    EXPECT_TRUE(cache.Contains(Id(0), 0));
    EXPECT_FALSE(cache.Contains(Id(1), 0));
    EXPECT_TRUE(cache.Contains(Id(16), 0));
    // Putting a pair it has replaces the entry and evicts nothing.
    cache.Put(Id(16), 0, nullptr);
    EXPECT_EQ(cache.GetCount(), 16);
    EXPECT_TRUE(cache.Contains(Id(2), 0));
    EXPECT_EQ(cache.Get(Id(16), 0), nullptr);
}

TEST_F(MaskPictureCache, ContainsDoesNotCountAsAUse)
{
    CMaskPictureCache cache(2);
    cache.Put(Id(1), 0, nullptr);
    m_clock.Advance(1);
    cache.Put(Id(2), 0, nullptr);
    m_clock.Advance(1);
    EXPECT_TRUE(cache.Contains(Id(1), 0));
    cache.Put(Id(3), 0, nullptr);
    EXPECT_FALSE(cache.Contains(Id(1), 0));
    EXPECT_TRUE(cache.Contains(Id(2), 0));
}

// Among entries last used at the same tick, the first in key order leaves: masks compare as
// case-sensitive texts ("10" before "9", capitals before small letters), then by turn.
struct TieCase {
    const char* name;
    std::vector<std::pair<const char16_t*, int>> held; // put in this order, all at one tick
    const char16_t* evictedMask;
    int evictedStep;
};

void PrintTo(const TieCase& c, std::ostream* out) { *out << c.name; }

class MaskPictureCacheTies : public MaskPictureCache, public testing::WithParamInterface<TieCase> {};

TEST_P(MaskPictureCacheTies, EvictTheFirstInKeyOrder)
{
    const TieCase& c = GetParam();
    CMaskPictureCache cache(int(c.held.size()));
    for (const auto& key : c.held)
        cache.Put(key.first, key.second, nullptr);
    m_clock.Advance(1);
    cache.Put(u"new", 0, nullptr);
    EXPECT_EQ(cache.GetCount(), int(c.held.size()));
    for (const auto& key : c.held) {
        const bool evicted = key.first == CStringW(c.evictedMask) && key.second == c.evictedStep;
        EXPECT_EQ(cache.Contains(key.first, key.second), !evicted)
            << QString::fromStdU16String(key.first).toStdString() << " " << key.second;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskPictureCacheTies,
    testing::Values(TieCase{"NamesAsTextsNotNumbers", {{u"9", 0}, {u"10", 0}, {u"2", 0}}, u"10", 0},
                    TieCase{"CapitalsFirst", {{u"b", 0}, {u"a", 0}, {u"B", 0}}, u"B", 0},
                    TieCase{"ThenTheTurn", {{u"m", 3}, {u"m", 1}, {u"n", 0}}, u"m", 1},
                    TieCase{"EmptyNameFirst", {{u"a", 0}, {u"", 2}}, u"", 2}),
    [](const testing::TestParamInfo<TieCase>& info) { return std::string(info.param.name); });

TEST_F(MaskPictureCache, AnEntryHoldsOneReference)
{
    const ovuImage::ImagePtr first = NewPicture();
    const ovuImage::ImagePtr second = NewPicture();
    {
        CMaskPictureCache cache;
        cache.Put(u"m", 0, first);
        cache.Put(u"m", 0, first);
        EXPECT_EQ(cache.GetCount(), 1);
        EXPECT_EQ(first.use_count(), 2);

        cache.Put(u"m", 0, second); // the old picture is let go
        EXPECT_EQ(first.use_count(), 1);
        EXPECT_EQ(second.use_count(), 2);
        EXPECT_EQ(cache.Get(u"m", 0), second);

        cache.Put(u"m", 1, first);
        cache.Clear();
        EXPECT_EQ(cache.GetCount(), 0);
        EXPECT_EQ(first.use_count(), 1);
        EXPECT_EQ(second.use_count(), 1);
        cache.Put(u"m", 0, first);
    }
    EXPECT_EQ(first.use_count(), 1) << "a cache lets its pictures go when it ends";
}

TEST_F(MaskPictureCache, EachTurnIsAnEntryAndNoPictureIsAnAnswer)
{
    CMaskPictureCache cache;
    const ovuImage::ImagePtr upright = NewPicture();
    const ovuImage::ImagePtr turned = NewPicture();
    cache.Put(Id(1), 0, upright);
    cache.Put(Id(1), 2, turned);
    cache.Put(Id(2), 0, nullptr);
    EXPECT_EQ(cache.Get(Id(1), 0), upright);
    EXPECT_EQ(cache.Get(Id(1), 2), turned);
    EXPECT_FALSE(cache.Contains(Id(1), 1));
    EXPECT_EQ(cache.Get(Id(1), 1), nullptr);
    ASSERT_TRUE(cache.Contains(Id(2), 0));
    EXPECT_EQ(cache.Get(Id(2), 0), nullptr);
    EXPECT_FALSE(cache.Contains(u"02", 0)) << "an equal number in another spelling is another mask";

    cache.Remove(Id(1));
    EXPECT_FALSE(cache.Contains(Id(1), 0));
    EXPECT_FALSE(cache.Contains(Id(1), 2));
    EXPECT_TRUE(cache.Contains(Id(2), 0));
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(MaskPictureCache, ContainsNameAsksForTheUprightPicture)
{
    CMaskPictureCache cache;
    cache.Put(u"m", 2, nullptr);
    EXPECT_FALSE(cache.ContainsName(u"m"));
    cache.Put(u"m", 0, nullptr);
    EXPECT_TRUE(cache.ContainsName(u"m"));
    EXPECT_FALSE(cache.ContainsName(u"M"));
    cache.Put(CObjectID(), 0, nullptr);
    EXPECT_TRUE(cache.ContainsName(u""));
}

} // namespace
