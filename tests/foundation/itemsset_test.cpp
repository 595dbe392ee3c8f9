#include "foundation/itemsset.h"
#include "foundation/objectidset.h"

#include <gtest/gtest.h>

namespace {

using Ids = QList<CObjectID>;

TEST(ObjectIDSet, KeepsIdentifierOrderAndCopiesOnlyOnChange)
{
    CObjectIDSet set(Ids({u"b", u"10", u"9", u"b"}));
    EXPECT_EQ(set.ToList(), Ids({u"9", u"10", u"b"}));

    CObjectIDSet copy = set;
    EXPECT_TRUE(copy.SharesDataWith(set));
    copy.Insert(u"a");
    EXPECT_FALSE(copy.SharesDataWith(set));
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_TRUE(copy.Contains(u"a"));
    EXPECT_FALSE(set.Contains(u"a"));

    CObjectIDSet other = set;
    other.Detach();
    EXPECT_FALSE(other.SharesDataWith(set));
    EXPECT_EQ(other.ToList(), set.ToList());
    other.Remove(u"b");
    EXPECT_TRUE(set.Contains(u"b"));
}

TEST(ItemsSet, StartsEmptyOrForEverything)
{
    const CItemsSet some;
    EXPECT_TRUE(some.Included.isEmpty());
    EXPECT_TRUE(some.FirstIds.IsEmpty());
    EXPECT_TRUE(some.ChosenItems.IsEmpty());
    EXPECT_FALSE(some.CopiesFromOrders);
    EXPECT_EQ(some.ExtraCopies, 0);

    const CItemsSet all(true);
    EXPECT_EQ(all.Included, Ids({CObjectID()}));
}

TEST(ItemsSet, SetTextKeepsBothDirectionsInStep)
{
    CItemsSet set;
    set.SetText(u"s1", "Front");
    set.SetText(u"s1", "Front"); // the same text: nothing changes
    set.SetText(u"s2", "FRONT");
    EXPECT_EQ(set.FindByText("front").ToList(), Ids({u"s1", u"s2"}));

    set.SetText(u"s1", "Back");
    EXPECT_EQ(set.FindByText("front").ToList(), Ids({u"s2"}));
    EXPECT_EQ(set.FindByText("back").ToList(), Ids({u"s1"}));
    EXPECT_EQ(set.GetText(u"s1"), "Back");

    set.SetText(u"s1", QString());
    EXPECT_EQ(set.GetText(u"s1"), QString());
    EXPECT_TRUE(set.FindByText("Back").IsEmpty());
    EXPECT_EQ(set.Labels().size(), 1u);
    EXPECT_TRUE(set.FindByText("nothing").IsEmpty());
}

TEST(ItemsSet, ClearLeavesACopysSetsIntact)
{
    CItemsSet set(true);
    set.FirstIds.Insert(u"a");
    set.ChosenItems.Insert(u"s");
    set.GetsCopy.append(u"g");
    set.SetText(u"s", "Label");
    set.CopiesFromOrders = true;
    set.ExtraCopies = 2;

    const CItemsSet copy = set;
    EXPECT_TRUE(copy.ChosenItems.SharesDataWith(set.ChosenItems));
    set.Clear();

    EXPECT_TRUE(set.Included.isEmpty());
    EXPECT_TRUE(set.GetsCopy.isEmpty());
    EXPECT_TRUE(set.FirstIds.IsEmpty());
    EXPECT_TRUE(set.ChosenItems.IsEmpty());
    EXPECT_TRUE(set.Labels().empty());
    EXPECT_TRUE(set.FindByText("label").IsEmpty());
    EXPECT_FALSE(set.CopiesFromOrders);
    EXPECT_EQ(set.ExtraCopies, 0);

    EXPECT_EQ(copy.FirstIds.ToList(), Ids({u"a"}));
    EXPECT_EQ(copy.ChosenItems.ToList(), Ids({u"s"}));
    EXPECT_EQ(copy.FindByText("LABEL").ToList(), Ids({u"s"}));
    EXPECT_EQ(copy.Included, Ids({CObjectID()}));
}

} // namespace
