// The colour spaces of an SQL job as rows: one ImageDefaultColors row per image type, a
// profile content stored once per job under its content key, the printer's space kept as
// -1, a repeated setting written again, and nothing written for a refused profile.

#include "colorprofilescontract.h"

#include "foundation/base64.h"
#include "foundation/md5.h"

#include <QStringList>

#include <string>

namespace icctest {
namespace {

class ColorProfilesSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlResourceStoreMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<SqlResourceStoreMaker>();
    }

    CTheDocument& Document() { return m_maker->Document(); }
    // Asked anew at each use, so the queries follow the job that is current at that moment.
    std::string Job() { return std::to_string(m_maker->Store().GetJobId()); }

    // The rows of a query, each as its cells joined by "|", NULL as "NULL".
    QStringList Rows(const std::string& query)
    {
        QStringList rows;
        const std::unique_ptr<sql::Result> result = m_maker->Database().Admin().Query(CStringA(query));
        // A null result gives an empty list, which looks the same as a query without rows. The
        // expected lists here are non-empty, so a failed query does not pass for them.
        while (result && result->Next()) {
            QStringList cells;
            for (unsigned column = 0; column < result->GetColumnCount(); ++column) {
                sql::Value value;
                cells << (result->GetColumn(column, value) ? value.ToQString() : QStringLiteral("NULL"));
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList Settings()
    {
        // The third cell is 1 when the row has no profile and 0 when it has one. Group images are
        // type -1 and individual ones -2, so the individual row comes first: "-2|1|1" is
        // individual images, sRGB, no profile.
        return Rows("SELECT ImageType,ColorSpace,ColorProfileID IS NULL FROM ImageDefaultColors WHERE JobID=" + Job() +
                    " ORDER BY ImageType");
    }

    std::unique_ptr<SqlResourceStoreMaker> m_maker;
};

TEST_F(ColorProfilesSql, NewJobWritesTheDefaultForBothTypes)
{
    EXPECT_EQ(Settings(), QStringList({"-2|1|1", "-1|1|1"}));
}

TEST_F(ColorProfilesSql, OneProfileIsStoredOnceAndSharedByBothTypes)
{
    const QByteArray srgb = SrgbProfile();
    for (const int imageType : {kIndividual, kGroup}) {
        Source source(srgb);
        ASSERT_TRUE(Document().SetColorProfileFromStream(source, imageType));
    }
    unsigned char digest[16];
    MD5Digest(digest, srgb.constData(), std::size_t(srgb.size()));
    const QString key = QString::fromLatin1(ToBase64UrlId(digest).c_str());
    // The digest has 128 bits and a base64 character carries 6, which makes 22 characters without
    // padding.
    ASSERT_EQ(key.size(), 22);
    // The expected list has one row although the profile was set twice.
    EXPECT_EQ(Rows("SELECT ColorProfileKey,LENGTH(Image) FROM ColorProfiles WHERE JobID=" + Job()),
              QStringList({key + QStringLiteral("|") + QString::number(srgb.size())}));
    // "1|2" means one distinct profile used by two setting rows. ColorSpace is NULL in both,
    // because a row with an embedded profile has no id.
    EXPECT_EQ(Rows("SELECT COUNT(DISTINCT d.ColorProfileID),COUNT(*) FROM ImageDefaultColors d JOIN ColorProfiles p "
                   "USING (ColorProfileID) WHERE d.JobID=" + Job() + " AND d.ColorSpace IS NULL"),
              QStringList({"1|2"}));
}

TEST_F(ColorProfilesSql, RepeatedSettingIsWrittenAndSignalledAgain)
{
    IcmSignals icm(Document());
    EXPECT_TRUE(Document().SetColorProfileID(-1, kGroup));
    EXPECT_TRUE(Document().SetColorProfileID(-1, kGroup));
    // Two signals for the same id, where the job file store gives one.
    EXPECT_EQ(icm.count, 2);
    EXPECT_EQ(Settings(), QStringList({"-2|1|1", "-1|-1|1"}));
}

TEST_F(ColorProfilesSql, RefusedProfileWritesNothing)
{
    Source profile(SrgbProfile());
    ASSERT_TRUE(Document().SetColorProfileFromStream(profile, kIndividual));
    // Taken after the first profile was stored, so the comparison covers both that row and the
    // group's untouched default.
    const QStringList before = Settings();
    Source empty{QByteArray()};
    EXPECT_THROW(Document().SetColorProfileFromStream(empty, kGroup), CMyException);
    EXPECT_EQ(Settings(), before);
    // The one row is the individual images' profile; the empty one added none.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ColorProfiles WHERE JobID=" + Job()), QStringList({"1"}));
}

TEST_F(ColorProfilesSql, StoredNumbersThatAreNoTypeReadAsNone)
{
    // Written straight into the table, past the store's own handling of ids. On reading, 12
    // becomes 0 and not the default 1, and the other image type keeps its value.
    m_maker->Database().Exec(CStringA("UPDATE ImageDefaultColors SET ColorSpace=12 WHERE ImageType=-1 AND JobID=" + Job()));
    m_maker->Reopen();
    EXPECT_EQ(Document().GetColorProfileType(kGroup), 0);
    EXPECT_EQ(Document().GetColorProfileType(kIndividual), 1);
}

} // namespace
} // namespace icctest
