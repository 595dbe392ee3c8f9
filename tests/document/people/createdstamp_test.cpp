#include "document/people/createdstamp.h"

#include "foundation/base64.h"
#include "foundation/systemhelpers.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

TEST(CreatedStamp, StampsOnlyAnAbsentStampWithUtcNowAndTheUser)
{
    CreatedStamp stamp;
    EXPECT_TRUE(stamp.Unstamped);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    stamp.StampIfAbsent();
    EXPECT_FALSE(stamp.Unstamped);
    EXPECT_EQ(stamp.CreatedAt.timeSpec(), Qt::UTC);
    EXPECT_GE(stamp.CreatedAt, before);
    EXPECT_LE(stamp.CreatedAt, QDateTime::currentDateTimeUtc().addSecs(1));
    EXPECT_EQ(stamp.CreatedAt.time().msec(), 0) << "whole seconds, as both stores keep the time";
    EXPECT_EQ(stamp.CreatedBy, GetUserAtComputer());

    CreatedStamp given;
    given.Stamp(QDateTime(), "someone@elsewhere");
    given.StampIfAbsent();
    EXPECT_TRUE(given.CreatedAt.isNull()) << "a present stamp, even without a time, stays";
    EXPECT_EQ(given.CreatedBy, "someone@elsewhere");
}

struct GidCase {
    const char* stored;
    const char16_t* id;
    const char* expected; // null: the digest id of the id's text
};

void PrintTo(const GidCase& c, std::ostream* out)
{
    *out << "stored " << testsupport::Quoted(c.stored) << " id " << testsupport::Quoted(c.id);
}

class ObjectGid : public ::testing::TestWithParam<GidCase> {};

TEST_P(ObjectGid, FollowsTheRule)
{
    const GidCase& c = GetParam();
    const CStringA expected = c.expected ? CStringA(c.expected) : GidFromText(CStringW(c.id));
    EXPECT_EQ(DeriveObjectGid(c.stored, c.id), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectGid,
                         ::testing::Values(GidCase{"kept", u"anything", "kept"},
                                           GidCase{"", u"", ""},
                                           GidCase{"", u"abcdefghijklmnopqrstuv", "abcdefghijklmnopqrstuv"},
                                           GidCase{"", u"abcdefghijklmnopqrstu", nullptr},
                                           GidCase{"", u"12345", nullptr}),
                         testsupport::PrintedName());

TEST(ObjectGid, ADigestIdIsTwentyTwoUrlSafeCharacters)
{
    const CStringA gid = DeriveObjectGid("", u"12345");
    EXPECT_EQ(gid.size(), 22u);
    EXPECT_EQ(gid.find_first_of("+/="), CStringA::npos);
}

} // namespace
