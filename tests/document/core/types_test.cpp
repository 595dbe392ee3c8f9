// Small values of the document core: "SQL:" paths, the order of pose names and the
// selection events.

#include "document/store/peopletypes.h"
#include "document/store/selectevents.h"
#include "document/core/sqljobpath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SqlJobPath, OnlyTheExactPrefixMakesAnSqlPath)
{
    EXPECT_TRUE(IsSqlJobPath(u"SQL:Spring 2024:K7P2M9QX"));
    EXPECT_TRUE(IsSqlJobPath(u"SQL:"));
    EXPECT_FALSE(IsSqlJobPath(u"sql:Spring"));
    EXPECT_FALSE(IsSqlJobPath(u"SQL"));
    EXPECT_FALSE(IsSqlJobPath(u"/jobs/SQL:x.wkz"));
    EXPECT_FALSE(IsSqlJobPath(u""));
}

TEST(NumericNoCaseLess, NumbersComeFirstByValueThenNamesWithoutCase)
{
    const std::vector<CStringW> sorted = {u"2", u"10", u"0x", u"alpha", u"Beta", u"front"};
    CPoseSet poses;
    for (const char16_t* pose : {u"front", u"10", u"Beta", u"2", u"alpha", u"0x"})
        poses.insert(pose);
    EXPECT_EQ(std::vector<CStringW>(poses.begin(), poses.end()), sorted);

    const NumericNoCaseLess less;
    // Equal by the order: the same number, or the same name in another case.
    EXPECT_FALSE(less(u"Front", u"front"));
    EXPECT_FALSE(less(u"front", u"Front"));
    EXPECT_FALSE(less(u"07", u"7"));
    EXPECT_FALSE(less(u"7", u"07"));
    EXPECT_TRUE(less(u"3a", u"12"));
    EXPECT_EQ(poses.count(u"FRONT"), 1u);
}

// A view that follows subjects and objects must never take an image id for one of theirs,
// and the short forms name one object: flag 0, no further ids.
TEST(SelectionEvents, ImagesStandBesideTheObjectEventsAndTheShortFormsNameOneObject)
{
    const CObjectID image(u"I7");
    ImageSelectEvent imageEvent(image, 2);
    Event& fired = imageEvent;
    EXPECT_EQ(dynamic_cast<ObjectSelectEvent*>(&fired), nullptr);
    EXPECT_EQ(EventCast<ImageSelectEvent>(fired), &imageEvent);
    EXPECT_EQ(imageEvent.flag, 0);
    EXPECT_EQ(imageEvent.id, image);
    EXPECT_TRUE(imageEvent.more.isEmpty());
    EXPECT_EQ(imageEvent.mode, 2);

    const CObjectID subject(u"S3");
    ItemSelectEvent itemEvent(subject, 3);
    EXPECT_NE(dynamic_cast<ObjectSelectEvent*>(static_cast<Event*>(&itemEvent)), nullptr);
    EXPECT_EQ(itemEvent.flag, 0);
    EXPECT_EQ(itemEvent.id, subject);
    EXPECT_TRUE(itemEvent.more.isEmpty());
    EXPECT_EQ(itemEvent.mode, 3);

    const ImageSelectEvent list(1, CObjectID(), {CObjectID(u"I1"), CObjectID(u"I2")}, 0);
    EXPECT_EQ(list.flag, 1);
    EXPECT_EQ(list.more.size(), 2);
}

} // namespace
