// Small values of the document core: "SQL:" paths and the order of pose names.

#include "document/store/peopletypes.h"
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

} // namespace
