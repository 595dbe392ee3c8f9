// The conversions between OLE dates and QDateTime that the Qt parts use when order records
// and detail values cross over (COleDateTime's own, in platform/).

#include "platform/oledatetime.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TEST(OleDateConversion, ADateThatIsNotValidGivesANullQDateTime)
{
    for (const COleDateTime::DateTimeStatus status : {COleDateTime::invalid, COleDateTime::null}) {
        COleDateTime date(45355.5);
        date.SetStatus(status);
        EXPECT_TRUE(date.ToQDateTime(Qt::UTC).isNull()) << "status " << status;
        EXPECT_TRUE(date.ToQDateTime(Qt::LocalTime).isNull()) << "status " << status;
    }
}

TEST(OleDateConversion, GivesTheCalendarTimeInTheCallersTimeSpec)
{
    const COleDateTime date(2024, 3, 4, 10, 20, 30);
    for (const Qt::TimeSpec spec : {Qt::UTC, Qt::LocalTime}) {
        const QDateTime converted = date.ToQDateTime(spec);
        EXPECT_EQ(converted.timeSpec(), spec);
        EXPECT_EQ(converted.date(), QDate(2024, 3, 4));
        EXPECT_EQ(converted.time(), QTime(10, 20, 30));
        EXPECT_EQ(COleDateTime(converted).m_dt, date.m_dt);
    }
    // days before 30 December 1899 count backwards with a forward fraction
    EXPECT_EQ(COleDateTime(-1.25).ToQDateTime(Qt::UTC), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
}

} // namespace
