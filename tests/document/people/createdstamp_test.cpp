/*
 * Checks when a creation stamp is set, how its stored text is read back, and how an object's GID
 * follows from its stored GID and its id. The text cases write a presence byte, the time text and
 * the user to a memory archive by hand, and ReadCreatedStamp reads them, with Qt's own parser as
 * the measure. The GID cases call DeriveObjectGid directly and compare with a fixed text or with
 * GidFromText.
 */
#include "document/people/createdstamp.h"

#include "foundation/archive.h"
#include "foundation/base64.h"
#include "foundation/systemhelpers.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

TEST(CreatedStamp, StampsOnlyAnAbsentStampWithUtcNowAndTheUser)
{
    CreatedStamp stamp;
    EXPECT_TRUE(stamp.Unstamped);
    // The window opens a second early because the stamp drops its milliseconds: at 10:00:00.900 it
    // says 10:00:00.000, which lies before the moment the test began.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    stamp.StampIfAbsent();
    EXPECT_FALSE(stamp.Unstamped);
    EXPECT_EQ(stamp.CreatedAt.timeSpec(), Qt::UTC);
    EXPECT_GE(stamp.CreatedAt, before);
    EXPECT_LE(stamp.CreatedAt, QDateTime::currentDateTimeUtc().addSecs(1));
    EXPECT_EQ(stamp.CreatedAt.time().msec(), 0) << "whole seconds, as both stores keep the time";
    EXPECT_EQ(stamp.CreatedBy, GetUserAtComputer());

    // Stamping with a null time still counts as a stamp, so StampIfAbsent must go by Unstamped and
    // not by CreatedAt; otherwise the given user would be replaced.
    CreatedStamp given;
    given.Stamp(QDateTime(), "someone@elsewhere");
    given.StampIfAbsent();
    EXPECT_TRUE(given.CreatedAt.isNull()) << "a present stamp, even without a time, stays";
    EXPECT_EQ(given.CreatedBy, "someone@elsewhere");
}

struct StampTextCase {
    const char* text;
};

void PrintTo(const StampTextCase& c, std::ostream* out)
{
    *out << testsupport::Quoted(c.text);
}

class StampText : public ::testing::TestWithParam<StampTextCase> {};

// The reader takes the writer's forms by hand and leaves the rest to Qt's parser: every text
// reads as Qt's parser reads it, down to UTC or local time and the offset from UTC, an
// invalid result giving a null date-time.
TEST_P(StampText, ReadsAsQtParsesIt)
{
    const QString text = QString::fromUtf8(GetParam().text);
    ArchiveMemory ar(64);
    ar << BYTE(1) << text << QStringLiteral("me@here");
    ArchiveMemory in(const_cast<BYTE*>(ar.GetBuffer()), int(ar.GetSize()));
    CreatedStamp stamp;
    ReadCreatedStamp(in, stamp);

    QDateTime expected = QDateTime::fromString(text, Qt::ISODate);
    // A failed parse need not be null in Qt, so it is made null here to match what the reader
    // gives for an unreadable text.
    if (!expected.isValid())
        expected = QDateTime();
    EXPECT_FALSE(stamp.Unstamped);
    EXPECT_EQ(stamp.CreatedBy, "me@here");
    // The parts are compared one by one because equality of QDateTime looks at the moment alone:
    // 10:00 at +02:00 equals 08:00 UTC, and a lost offset would go unseen.
    EXPECT_EQ(stamp.CreatedAt.isNull(), expected.isNull());
    EXPECT_EQ(stamp.CreatedAt.isValid(), expected.isValid());
    EXPECT_EQ(stamp.CreatedAt.date(), expected.date());
    EXPECT_EQ(stamp.CreatedAt.time(), expected.time());
    EXPECT_EQ(stamp.CreatedAt.timeSpec(), expected.timeSpec());
    EXPECT_EQ(stamp.CreatedAt.offsetFromUtc(), expected.offsetFromUtc());
}

// 1900-02-29 does not exist, as 1900 divides by 100 but not by 400, while 2000-02-29 does. The
// last text is two literals because a hex escape runs on through the hex digits after it and would
// swallow the 024.
INSTANTIATE_TEST_SUITE_P(
    Cases, StampText,
    ::testing::Values(
        // The writer's forms: UTC, local time, a fixed offset.
        StampTextCase{"2024-03-05T14:07:09Z"}, StampTextCase{"2024-03-05T14:07:09"},
        StampTextCase{"2024-06-01T10:00:00+02:00"}, StampTextCase{"2024-06-01T10:00:00-05:30"},
        // Edges of the calendar and the clock.
        StampTextCase{"2024-02-29T23:59:59Z"}, StampTextCase{"2000-02-29T00:00:00"}, StampTextCase{"2023-02-29T00:00:00Z"},
        StampTextCase{"1900-02-29T12:00:00Z"}, StampTextCase{"0001-01-01T00:00:00Z"}, StampTextCase{"9999-12-31T23:59:59Z"},
        StampTextCase{"0000-01-01T00:00:00Z"}, StampTextCase{"2024-04-31T00:00:00Z"}, StampTextCase{"2024-13-01T00:00:00Z"},
        StampTextCase{"2024-00-10T00:00:00Z"}, StampTextCase{"2024-12-31T24:00:00Z"}, StampTextCase{"2024-01-01T23:60:00Z"},
        StampTextCase{"2024-01-01T23:59:60Z"}, StampTextCase{"2024-01-01T00:00:00.123Z"},
        // Forms Qt's parser takes that the writer does not make.
        StampTextCase{"2024-06-01t10:00:00z"}, StampTextCase{"2024-06-01 10:00:00"}, StampTextCase{"2024-06-01T10:00Z"},
        StampTextCase{"2024-06-01"}, StampTextCase{"2024/06/01T10:00:00Z"},
        // Malformed texts.
        StampTextCase{""}, StampTextCase{"garbage"}, StampTextCase{"2024-06-01T10:00:0xZ"}, StampTextCase{"+024-06-01T10:00:00Z"},
        StampTextCase{"2024-6-01T10:00:00Z"}, StampTextCase{"2024-06-01T10:00:00ZZ"}, StampTextCase{"2024-06-01T10:00:00 "},
        StampTextCase{"2024-06-01T10-00-00Z"}, StampTextCase{"\xef\xbc\x92" "024-06-01T10:00:00Z"}),
    testsupport::PrintedName());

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

// A stored GID wins whatever the id is, and an empty id gives an empty GID. The id of 22
// characters serves as the GID itself; the one of 21 characters and the short 12345 are digested.
TEST_P(ObjectGid, FollowsTheRule)
{
    const GidCase& c = GetParam();
    // Null and empty differ here: an empty text demands an empty GID, and null must be caught
    // before a string is built from it.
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
