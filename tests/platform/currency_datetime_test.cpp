#include "platform/guid.h"
#include "platform/hresult.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>

namespace {

COleCurrency amount(LONGLONG tenThousandths)
{
    return COleCurrency(CY{tenThousandths});
}

COleCurrency withStatus(COleCurrency::CurrencyStatus status)
{
    COleCurrency c;
    c.SetStatus(status);
    return c;
}

} // namespace

TEST(OleCurrency, ArithmeticCarriesNullBeforeInvalidAndOverflowMakesInvalid)
{
    EXPECT_EQ((amount(125000) + amount(5000)).m_cur.int64, 130000);
    EXPECT_EQ((amount(125000) - amount(130000)).m_cur.int64, -5000);
    EXPECT_EQ((amount(25000) * 3).m_cur.int64, 75000);
    EXPECT_EQ((amount(10) / 4).m_cur.int64, 2);  // 2.5 to even
    EXPECT_EQ((amount(30) / 4).m_cur.int64, 8);  // 7.5 to even
    EXPECT_EQ((amount(-10) / 4).m_cur.int64, -2);
    EXPECT_EQ((amount(1) / 0).GetStatus(), COleCurrency::invalid);

    const COleCurrency big = amount(INT64_MAX);
    EXPECT_EQ((big + amount(1)).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((big * 2).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((-amount(INT64_MIN)).GetStatus(), COleCurrency::invalid);
    EXPECT_EQ((withStatus(COleCurrency::invalid) + withStatus(COleCurrency::null)).GetStatus(), COleCurrency::null);
    EXPECT_EQ((withStatus(COleCurrency::invalid) + amount(1)).GetStatus(), COleCurrency::invalid);

    EXPECT_TRUE(amount(5) == amount(5));
    EXPECT_FALSE(amount(0) == withStatus(COleCurrency::null));
    EXPECT_TRUE(amount(-1) < amount(1));
    EXPECT_EQ(COleCurrency(12, 5000).m_cur.int64, 125000);
}

TEST(OleCurrency, FormatsAndParsesInTheCLocale)
{
    EXPECT_EQ(amount(125000).Format(), QStringLiteral("12.5"));
    EXPECT_EQ(amount(-5000).Format(), QStringLiteral("-0.5"));
    EXPECT_EQ(amount(30000).Format(), QStringLiteral("3"));
    EXPECT_EQ(amount(1).Format(), QStringLiteral("0.0001"));
    EXPECT_EQ(withStatus(COleCurrency::null).Format(), QString());

    COleCurrency c;
    EXPECT_TRUE(c.ParseCurrency(QStringLiteral(" 1,234.56 ")));
    EXPECT_EQ(c.m_cur.int64, 12345600);
    EXPECT_EQ(c.GetStatus(), COleCurrency::valid);
    EXPECT_FALSE(c.ParseCurrency(QStringLiteral("twelve")));
    EXPECT_EQ(c.GetStatus(), COleCurrency::invalid);
    EXPECT_EQ(c.m_cur.int64, 0);
    EXPECT_FALSE(c.ParseCurrency(QStringLiteral("1e20")));
    EXPECT_EQ(c.GetStatus(), COleCurrency::invalid);
    EXPECT_EQ(c.m_cur.int64, INT64_MIN);
}

TEST(OleCurrency, TakesVariantsByConversion)
{
    EXPECT_EQ(COleCurrency(VARIANT()).m_cur.int64, 0);
    EXPECT_EQ(COleCurrency(VARIANT()).GetStatus(), COleCurrency::valid);
    EXPECT_EQ(COleCurrency(VariantFromI4(3)).m_cur.int64, 30000);
    EXPECT_EQ(COleCurrency(VariantFromQString(QStringLiteral("2.25"))).m_cur.int64, 22500);
    EXPECT_EQ(COleCurrency(VariantFromQString(QStringLiteral("x"))).GetStatus(), COleCurrency::invalid);

    LONG i = 0;
    EXPECT_EQ(VarI4FromCy(CY{35000}, &i), S_OK);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(VarI4FromCy(CY{INT64_MAX}, &i), DISP_E_OVERFLOW);
    double r = 0;
    EXPECT_EQ(VarR8FromCy(CY{-12345}, &r), S_OK);
    EXPECT_DOUBLE_EQ(r, -1.2345);
}

struct DateCase {
    int y, mo, d, h, mi, s;
    double ole;
};

TEST(OleDateTime, DayNumbersCountFromTheEndOf1899WithPositiveTimeFractions)
{
    const DateCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 2.0},
        {2024, 3, 4, 0, 0, 0, 45355.0},
        {2024, 3, 4, 18, 0, 0, 45355.75},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {1899, 12, 29, 18, 0, 0, -1.75},
        {1800, 1, 1, 0, 0, 0, -36522.0},
        {100, 1, 1, 0, 0, 0, -657434.0},
        {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const DateCase& c : cases) {
        const COleDateTime dt(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(dt.GetStatus(), COleDateTime::valid) << c.ole;
        EXPECT_DOUBLE_EQ(dt.m_dt, c.ole);
        const COleDateTime back(c.ole);
        EXPECT_EQ(back.GetYear(), c.y) << c.ole;
        EXPECT_EQ(back.GetMonth(), c.mo) << c.ole;
        EXPECT_EQ(back.GetDay(), c.d) << c.ole;
        EXPECT_EQ(back.GetHour(), c.h) << c.ole;
        EXPECT_EQ(back.GetMinute(), c.mi) << c.ole;
        EXPECT_EQ(back.GetSecond(), c.s) << c.ole;
    }
}

TEST(OleDateTime, RefusesImpossibleDatesAndRoundsToTheNearestSecond)
{
    COleDateTime dt;
    EXPECT_EQ(dt.SetDateTime(2023, 2, 29, 0, 0, 0), 1);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(dt.GetYear(), -1);
    EXPECT_EQ(COleDateTime(99, 12, 31, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2958466.0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2024, 2, 29, 24, 0, 0).GetStatus(), COleDateTime::invalid);

    // 23:59:59.6 is the next day; 0.4 s is dropped.
    const double justBeforeMidnight = 45355.0 + (86399.6 / 86400.0);
    const COleDateTime rounded(justBeforeMidnight);
    EXPECT_EQ(rounded.GetDay(), 5);
    EXPECT_EQ(rounded.GetHour(), 0);
    const COleDateTime kept(45355.0 + (59.4 / 86400.0));
    EXPECT_EQ(kept.GetSecond(), 59);

    const COleDateTime monday(2024, 3, 4, 10, 20, 30);
    EXPECT_EQ(monday.GetDayOfWeek(), 2);
    EXPECT_EQ(monday.GetDayOfYear(), 64);
}

TEST(OleDateTime, SpansAddOnAStraightTimeLineAcrossTheEpoch)
{
    const COleDateTime evening(1899, 12, 29, 18, 0, 0);
    const COleDateTime later = evening + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_DOUBLE_EQ(later.m_dt, 0.25);
    const COleDateTime earlier = COleDateTime(0.25) - COleDateTimeSpan(1.0);
    EXPECT_DOUBLE_EQ(earlier.m_dt, -1.25);
    EXPECT_TRUE(evening > COleDateTime(1899, 12, 29, 6, 0, 0)); // -1.75 is after -1.25

    const COleDateTimeSpan between = COleDateTime(2024, 3, 5, 12, 0, 0) - COleDateTime(2024, 3, 4, 6, 30, 15);
    EXPECT_EQ(between.GetDays(), 1);
    EXPECT_EQ(between.GetHours(), 5);
    EXPECT_EQ(between.GetMinutes(), 29);
    EXPECT_EQ(between.GetSeconds(), 45);

    EXPECT_EQ((COleDateTime(2958465.5) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    COleDateTime nothing;
    nothing.SetStatus(COleDateTime::null);
    EXPECT_EQ((nothing + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
}

TEST(OleDateTime, ConvertsWithQDateTimeTextAndTheClock)
{
    const QDateTime q(QDate(2024, 3, 4), QTime(10, 20, 30, 999), Qt::UTC);
    const COleDateTime dt(q);
    EXPECT_EQ(dt.GetSecond(), 30); // milliseconds dropped
    EXPECT_EQ(dt.ToQDateTime(Qt::UTC), QDateTime(QDate(2024, 3, 4), QTime(10, 20, 30), Qt::UTC));
    EXPECT_FALSE(COleDateTime(QDateTime()).GetStatus() == COleDateTime::valid);
    EXPECT_FALSE(COleDateTime(2023, 2, 30, 0, 0, 0).ToQDateTime().isValid());

    EXPECT_EQ(dt.Format(), QStringLiteral("2024-03-04 10:20:30"));
    COleDateTime parsed;
    EXPECT_TRUE(parsed.ParseDateTime(QStringLiteral("2024-03-04 10:20:30")));
    EXPECT_TRUE(parsed == dt);
    EXPECT_FALSE(parsed.ParseDateTime(QStringLiteral("soon")));
    EXPECT_EQ(parsed.GetStatus(), COleDateTime::invalid);

    const COleDateTime now = COleDateTime::GetCurrentTime();
    const QDateTime local = QDateTime::currentDateTime();
    EXPECT_LE(std::fabs(double(COleDateTime(local).m_dt) - now.m_dt) * 86400.0, 2.0);

    SYSTEMTIME st;
    EXPECT_TRUE(VariantTimeToSystemTime(-1.25, &st));
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wHour, 6);
    double back = 0;
    EXPECT_TRUE(SystemTimeToVariantTime(&st, &back));
    EXPECT_DOUBLE_EQ(back, -1.25);
}

TEST(OleDateTime, ToQDateTimeKeepsTheCallersTimeSpecAndGivesNullForADateThatIsNotValid)
{
    const COleDateTime date(2024, 3, 4, 10, 20, 30);
    for (const Qt::TimeSpec timeSpec : {Qt::UTC, Qt::LocalTime}) {
        const QDateTime converted = date.ToQDateTime(timeSpec);
        EXPECT_EQ(converted.timeSpec(), timeSpec);
        EXPECT_EQ(converted.date(), QDate(2024, 3, 4));
        EXPECT_EQ(converted.time(), QTime(10, 20, 30));
        EXPECT_EQ(COleDateTime(converted).m_dt, date.m_dt);
    }
    for (const COleDateTime::DateTimeStatus status : {COleDateTime::invalid, COleDateTime::null}) {
        COleDateTime other(45355.5);
        other.SetStatus(status);
        EXPECT_TRUE(other.ToQDateTime(Qt::UTC).isNull()) << "status " << status;
    }
}

TEST(Guid, KeepsWindowsMemoryOrderInItsBytes)
{
    GUID g;
    ASSERT_TRUE(GuidFromString(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"), &g));
    EXPECT_EQ(g.Data1, 0x00112233u);
    EXPECT_EQ(g.Data2, 0x4455);
    EXPECT_EQ(g.Data3, 0x6677);
    EXPECT_EQ(GuidToBytes(g).toHex(), QByteArray("33221100554477668899aabbccddeeff"));
    GUID back;
    ASSERT_TRUE(GuidFromBytes(GuidToBytes(g), &back));
    EXPECT_EQ(back, g);
    EXPECT_EQ(GuidToString(g), QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(GuidToQUuid(g), QUuid(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}")));
    EXPECT_EQ(GuidFromQUuid(GuidToQUuid(g)), g);

    GUID untouched;
    EXPECT_FALSE(GuidFromString(QStringLiteral("00112233-4455-6677-8899-AABBCCDDEEFF"), &untouched));
    EXPECT_FALSE(GuidFromString(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFG}"), &untouched));
    EXPECT_FALSE(GuidFromBytes(QByteArray(15, 'x'), &untouched));
    EXPECT_EQ(untouched, GUID());
}

TEST(Guid, NewGuidsAreRandomVersionFour)
{
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(GuidToString(g));
    }
    EXPECT_EQ(seen.size(), 64);
}
