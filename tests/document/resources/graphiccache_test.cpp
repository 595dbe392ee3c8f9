// The cache of decoded graphics: which entry a full cache gives up, what counts as a use,
// replacing an entry, file times and names.

#include "document/store/graphictypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CGraphicNamedValue Named(const char16_t* source)
{
    CGraphicNamedValue value;
    value.value.kind = CGraphicValue::Bitmap;
    value.Source = source;
    return value;
}

std::vector<std::u16string> Present(const CGraphicValueCache& cache, std::initializer_list<const char16_t*> names)
{
    std::vector<std::u16string> present;
    for (const char16_t* name : names)
        if (cache.Contains(name))
            present.push_back(name);
    return present;
}

} // namespace

TEST(GraphicValueCache, AFullCacheGivesUpTheEntryLeastRecentlyGotOrPut)
{
    CGraphicValueCache cache(3);
    cache.Put(u"a", Named(u"a.png"));
    cache.Put(u"b", Named(u"b.png"));
    cache.Put(u"c", Named(u"c.png"));
    EXPECT_EQ(cache.Get(u"a").Source, u"a.png"); // a is used again: b is now the oldest

    cache.Put(u"d", Named(u"d.png"));
    EXPECT_EQ(cache.GetCount(), 3);
    EXPECT_EQ(Present(cache, {u"a", u"b", u"c", u"d"}), (std::vector<std::u16string>{u"a", u"c", u"d"}));

    // Asking whether c is there, or for its file time, is no use of it.
    EXPECT_TRUE(cache.Contains(u"c"));
    EXPECT_EQ(cache.GetFileTime(u"c"), 0u);
    cache.Put(u"e", Named(u"e.png"));
    EXPECT_EQ(Present(cache, {u"a", u"c", u"d", u"e"}), (std::vector<std::u16string>{u"a", u"d", u"e"}));
}

TEST(GraphicValueCache, PutsInQuickSuccessionNeverPassTheCapacity)
{
    // No clock is involved: a hundred puts within one tick still evict one by one.
    CGraphicValueCache cache(16);
    for (int i = 0; i < 100; ++i) {
        cache.Put(u"g" + std::u16string(1, char16_t(u'0' + i / 10)) + char16_t(u'0' + i % 10), Named(u"x"));
        ASSERT_LE(cache.GetCount(), 16) << "after " << i + 1 << " puts";
    }
    EXPECT_EQ(cache.GetCount(), 16);
    EXPECT_TRUE(cache.Contains(u"g84"));
    EXPECT_TRUE(cache.Contains(u"g99"));
    EXPECT_FALSE(cache.Contains(u"g83"));
}

TEST(GraphicValueCache, PuttingANamePresentReplacesItAndEvictsNothing)
{
    CGraphicValueCache cache(2);
    cache.Put(u"a", Named(u"a.png"), 11);
    cache.Put(u"b", Named(u"b.png"), 22);
    cache.Put(u"a", Named(u"a2.png"), 33);
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_EQ(cache.Get(u"a").Source, u"a2.png");
    EXPECT_EQ(cache.GetFileTime(u"a"), 33u);

    // The replaced entry counts as used: b goes first now.
    cache.Put(u"a", Named(u"a3.png"));
    EXPECT_EQ(cache.GetFileTime(u"a"), 0u); // put without a file time
    cache.Put(u"c", Named(u"c.png"));
    EXPECT_TRUE(cache.Contains(u"a"));
    EXPECT_FALSE(cache.Contains(u"b"));
}

TEST(GraphicValueCache, AnAbsentNameGivesAnEmptyValueAndAddsNothing)
{
    CGraphicValueCache cache(2);
    cache.Put(u"a", Named(u"a.png"), 5);
    const CGraphicNamedValue& absent = cache.Get(u"none");
    EXPECT_EQ(absent.value.kind, CGraphicValue::Empty);
    EXPECT_TRUE(absent.Source.empty());
    EXPECT_TRUE(absent.Path.empty());
    EXPECT_EQ(cache.GetFileTime(u"none"), 0u);
    EXPECT_EQ(cache.GetCount(), 1);
}

TEST(GraphicValueCache, NamesDifferingInCaseAreTwoEntries)
{
    CGraphicValueCache cache(16);
    cache.Put(u"Logo", Named(u"upper.png"));
    cache.Put(u"logo", Named(u"lower.png"));
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_EQ(cache.Get(u"Logo").Source, u"upper.png");
    EXPECT_EQ(cache.Get(u"logo").Source, u"lower.png");

    cache.Remove(u"Logo");
    EXPECT_FALSE(cache.Contains(u"Logo"));
    EXPECT_TRUE(cache.Contains(u"logo"));
    cache.Remove(u"Logo"); // no entry: nothing happens
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
}
