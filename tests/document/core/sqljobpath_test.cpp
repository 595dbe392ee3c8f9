/*
 * Checks the helpers that recognise an "SQL:" job path, split it into job name and key, and build
 * it from the two. The split runs over a table of paths, and the last test feeds a built path back
 * through the split.
 */
#include "document/core/sqljobpath.h"

#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char16_t* path;
    const char16_t* name;
    const char16_t* key;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase; a failing case then shows its path.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << testsupport::Quoted(c.path); }

class SplitSqlJobPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSqlJobPathTest, TakesOnlyAFinalColonWithEightCharactersAsTheKey)
{
    const SplitCase& c = GetParam();
    const auto [name, key] = SplitSqlJobPath(c.path);
    EXPECT_EQ(name, CStringW(c.name));
    EXPECT_EQ(key, CStringW(c.key));
}

// The key needs a colon of its own after the prefix: "SQL:K7P2M9QX" is all name, while
// "SQL::K7P2M9QX" is an empty name with a key. In "Class 4:2 Portraits" eleven characters follow
// the last colon, not eight, so the text stays whole. Without the exact prefix, the path comes
// back unchanged as the name.
INSTANTIATE_TEST_SUITE_P(Paths, SplitSqlJobPathTest,
                         ::testing::Values(SplitCase{u"SQL:Spring 2024:K7P2M9QX", u"Spring 2024", u"K7P2M9QX"},
                                           SplitCase{u"SQL:Spring 2024", u"Spring 2024", u""},
                                           SplitCase{u"SQL:Class 4:2 Portraits", u"Class 4:2 Portraits", u""},
                                           SplitCase{u"SQL::K7P2M9QX", u"", u"K7P2M9QX"},
                                           SplitCase{u"SQL:K7P2M9QX", u"K7P2M9QX", u""},
                                           SplitCase{u"sql:Spring", u"sql:Spring", u""},
                                           SplitCase{u"Spring", u"Spring", u""},
                                           SplitCase{u"SQL:A:B:C:K7P2M9QX", u"A:B:C", u"K7P2M9QX"},
                                           SplitCase{u"SQL:", u"", u""}),
                         testsupport::PrintedName());

TEST(SqlJobPath, TheTestIsCaseSensitive)
{
    EXPECT_TRUE(IsSqlJobPath(u"SQL:Spring"));
    EXPECT_TRUE(IsSqlJobPath(u"SQL:"));
    EXPECT_FALSE(IsSqlJobPath(u"sql:Spring"));
    EXPECT_FALSE(IsSqlJobPath(u"SQL"));
    EXPECT_FALSE(IsSqlJobPath(u"/jobs/SQL:x.wkz"));
}

TEST(SqlJobPath, MakeAppendsTheKeyOnlyWhenThereIsOneAndSplitGivesBothBack)
{
    EXPECT_EQ(MakeSqlJobPath(u"Spring 2024", u""), CStringW(u"SQL:Spring 2024"));
    const CStringW path = MakeSqlJobPath(u"Spring 2024", u"K7P2M9QX");
    EXPECT_EQ(path, CStringW(u"SQL:Spring 2024:K7P2M9QX"));
    EXPECT_EQ(SplitSqlJobPath(path), std::make_pair(CStringW(u"Spring 2024"), CStringW(u"K7P2M9QX")));
}

} // namespace
