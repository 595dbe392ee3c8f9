/*
 * Converts between calendar fields and OLE dates, doubles whose whole part counts days from 30
 * December 1899 and whose fraction is the time of day, and does arithmetic on them with a status.
 * Fields come in through fieldsValid and oleFromFields and go out through VariantTimeToSystemTime,
 * which the field getters share. Before the epoch the fraction still counts forward from midnight,
 * so raw doubles are not in time order there. Comparison, sums and differences therefore first go
 * through linearFromOle, and a resulting date returns through oleFromLinear. Spans are plain
 * signed days and need no such step.
 */
#include "platform/oledatetime.h"

#include "platform/hresult.h"
#include "platform/variant.h"

#include <QDateTime>
#include <QString>

#include <cmath>

namespace {

constexpr double kMinDateLimit = -657435.0; // the day before 1 January 100
constexpr double kMaxDateLimit = 2958466.0; // the day after 31 December 9999
constexpr long long kSecondsPerDay = 86400;

// Days since 1 January 1970 of a Gregorian date (proleptic).
long long daysFromCivil(long long y, int m, int d)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years too.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    // The days before a month counted from March = 0: April is 1, and (153 + 2) / 5 = 31, the
    // length of March.
    const long long dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 shifts the origin from 1 March of year 0 to 1 January
    // 1970.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil, by the same 400-year eras and March years.
void civilFromDays(long long z, int* year, int* month, int* day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399, where a plain division would give 400.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    *day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

// This is -25569; subtracting it turns days since 1970 into OLE days, adding it turns them back.
const long long kOleEpoch = daysFromCivil(1899, 12, 30);

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month indexes the table, so it must be 1 to 12; fieldsValid tests it before calling.
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool fieldsValid(int y, int mo, int d, int h, int mi, int s)
{
    return y >= 100 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo) && h >= 0
        && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

double oleFromFields(int y, int mo, int d, int h, int mi, int s)
{
    const long long day = daysFromCivil(y, mo, d) - kOleEpoch;
    const double time = double(h * 3600 + mi * 60 + s) / double(kSecondsPerDay);
    // Before the epoch the time is subtracted: 29 December 1899 06:00 is -1 - 0.25 = -1.25.
    return day >= 0 ? double(day) + time : double(day) - time;
}

bool inRange(double ole)
{
    // Both limits are exclusive: the times of 1 January 100 run from -657434.0 down towards
    // -657435. NaN fails the comparisons and is out of range.
    return ole > kMinDateLimit && ole < kMaxDateLimit;
}

// Days from the epoch on one straight line (-1.25, 29 December 06:00, is -0.75).
double linearFromOle(double ole)
{
    // On day 0 the sign of the fraction has no meaning: -0.25 and 0.25 both give 0.25, 06:00 on 30
    // December.
    const double whole = std::trunc(ole);
    return whole + std::fabs(ole - whole);
}

double oleFromLinear(double linear)
{
    // floor, not trunc, so that the time is never negative: -0.75 gives day -1 and time 0.25,
    // hence -1.25.
    const double day = std::floor(linear);
    const double time = linear - day;
    return day >= 0 ? day + time : day - time;
}

} // namespace

int SystemTimeToVariantTime(const SYSTEMTIME* st, double* variantTime)
{
    if (!st || !variantTime || !fieldsValid(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond))
        return FALSE;
    *variantTime = oleFromFields(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond);
    return TRUE;
}

int VariantTimeToSystemTime(double variantTime, SYSTEMTIME* st)
{
    if (!st || !inRange(variantTime))
        return FALSE;
    const double whole = std::trunc(variantTime);
    long long day = static_cast<long long>(whole);
    // Rounded to the nearest second, since a double seldom holds a time of day exactly and
    // truncating could lose a second.
    long long seconds = std::llround(std::fabs(variantTime - whole) * double(kSecondsPerDay));
    // Rounding can reach midnight: 0.999999 is 86399.91 seconds, which becomes 86400, so the day
    // moves on and the time restarts at 0.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++day; // the next calendar day, also before the epoch
    }
    int y, mo, d;
    civilFromDays(day + kOleEpoch, &y, &mo, &d);
    // inRange accepts the last half second of 31 December 9999, which the carry above moves into
    // year 10000.
    if (y > 9999)
        return FALSE;
    st->wYear = WORD(y);
    st->wMonth = WORD(mo);
    st->wDay = WORD(d);
    // The double modulo keeps days before 1970 from going negative. Sunday is 0: OLE day 0 is
    // -25569, which gives 2, then 6, a Saturday.
    st->wDayOfWeek = WORD((((day + kOleEpoch) % 7 + 7) % 7 + 4) % 7); // 1 January 1970 was a Thursday
    st->wHour = WORD(seconds / 3600);
    st->wMinute = WORD(seconds / 60 % 60);
    st->wSecond = WORD(seconds % 60);
    st->wMilliseconds = 0;
    return TRUE;
}

// ---- COleDateTime -------------------------------------------------------------------

COleDateTime::COleDateTime(DATE value) : m_dt(value), m_status(inRange(value) ? valid : invalid) {}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const VARIANT& value)
{
    *this = value;
}

COleDateTime::COleDateTime(std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        m_status = invalid;
        return;
    }
    // tm_sec may be 60 in a leap second, which fieldsValid would refuse.
    SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec > 59 ? 59 : local.tm_sec);
}

COleDateTime::COleDateTime(const QDateTime& value)
{
    if (!value.isValid()) {
        m_status = invalid;
        return;
    }
    // The clock reading is taken as it stands, with no time zone conversion; milliseconds are
    // dropped.
    const QDate d = value.date();
    const QTime t = value.time();
    SetDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return COleDateTime(std::time(nullptr));
}

// Answers 0 for success and 1 for refused fields, so the result must not be read as a success
// flag.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (!fieldsValid(year, month, day, hour, minute, second)) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    m_dt = oleFromFields(year, month, day, hour, minute, second);
    m_status = valid;
    return 0;
}

int COleDateTime::SetDate(int year, int month, int day)
{
    return SetDateTime(year, month, day, 0, 0, 0);
}

int COleDateTime::SetTime(int hour, int minute, int second)
{
    // 30 December 1899 is day 0, so the value is the bare fraction: 06:00 is 0.25.
    return SetDateTime(1899, 12, 30, hour, minute, second);
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& out) const
{
    return m_status == valid && VariantTimeToSystemTime(m_dt, &out);
}

int COleDateTime::Field(WORD SYSTEMTIME::*field) const
{
    SYSTEMTIME st;
    // st is filled only on success, so it is read only then.
    return GetAsSystemTime(st) ? st.*field : -1;
}

int COleDateTime::GetDayOfWeek() const
{
    const int day = Field(&SYSTEMTIME::wDayOfWeek);
    // SYSTEMTIME counts from Sunday = 0; here Sunday is 1 and Saturday 7.
    return day < 0 ? -1 : day + 1;
}

int COleDateTime::GetDayOfYear() const
{
    SYSTEMTIME st;
    if (!GetAsSystemTime(st))
        return -1;
    return int(daysFromCivil(st.wYear, st.wMonth, st.wDay) - daysFromCivil(st.wYear, 1, 1)) + 1;
}

QDateTime COleDateTime::ToQDateTime(Qt::TimeSpec timeSpec) const
{
    SYSTEMTIME st;
    if (!GetAsSystemTime(st))
        return QDateTime();
    // The time spec only labels the fields; they are not converted to it.
    return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond), timeSpec);
}

bool COleDateTime::ParseDateTime(const QString& text)
{
    DATE value = 0;
    if (FAILED(VarDateFromStr(text, &value))) {
        m_dt = 0;
        m_status = invalid;
        return false;
    }
    m_dt = value;
    m_status = valid;
    return true;
}

QString COleDateTime::Format() const
{
    return m_status == valid ? DateToString(m_dt) : QString();
}

COleDateTime& COleDateTime::operator=(DATE value)
{
    // An out-of-range value is kept although the status turns invalid, unlike SetDateTime, which
    // stores 0.
    m_dt = value;
    m_status = inRange(value) ? valid : invalid;
    return *this;
}

COleDateTime& COleDateTime::operator=(const VARIANT& value)
{
    return AssignFromVariant(*this, value, VT_DATE, &VARIANT::date);
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    // Amounts count only between two valid dates; otherwise equal statuses are enough, whatever
    // m_dt holds.
    if (m_status == valid && other.m_status == valid)
        return linearFromOle(m_dt) == linearFromOle(other.m_dt);
    return m_status == other.m_status;
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    // False whenever either side is not valid, so such dates have no order: neither is less than
    // the other.
    return m_status == valid && other.m_status == valid && linearFromOle(m_dt) < linearFromOle(other.m_dt);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime result;
    if (m_status == null || span.m_status == COleDateTimeSpan::null) {
        result.m_status = null;
    } else if (m_status != valid || span.m_status != COleDateTimeSpan::valid) {
        result.m_status = invalid;
    } else {
        // -1.25 plus half a day is -0.75 + 0.5 = -0.25, stored as -1.75, 29 December 18:00.
        // Assigning the double checks the range again, so a sum beyond the limits turns invalid.
        result = oleFromLinear(linearFromOle(m_dt) + span.m_span);
    }
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    COleDateTimeSpan result;
    if (m_status == null || other.m_status == null)
        result.m_status = COleDateTimeSpan::null;
    else if (m_status != valid || other.m_status != valid)
        result.m_status = COleDateTimeSpan::invalid;
    else
        result.m_span = linearFromOle(m_dt) - linearFromOle(other.m_dt);
    return result;
}

// ---- COleDateTimeSpan ---------------------------------------------------------------

COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    // The parts have no range check and simply add up, so 1 day and -6 hours make 0.75.
    m_span = double(days) + (double(hours) * 3600 + double(minutes) * 60 + double(seconds)) / double(kSecondsPerDay);
    m_status = valid;
}

long COleDateTimeSpan::GetDays() const
{
    // Each getter rounds the whole span to seconds before splitting it, so the parts agree with
    // each other. Division truncates towards zero, so a negative span has negative parts: -1.25 is
    // -1 day and -6 hours.
    return long(std::llround(m_span * double(kSecondsPerDay)) / kSecondsPerDay);
}

long COleDateTimeSpan::GetHours() const
{
    return long(std::llround(m_span * double(kSecondsPerDay)) / 3600 % 24);
}

long COleDateTimeSpan::GetMinutes() const
{
    return long(std::llround(m_span * double(kSecondsPerDay)) / 60 % 60);
}

long COleDateTimeSpan::GetSeconds() const
{
    return long(std::llround(m_span * double(kSecondsPerDay)) % 60);
}

namespace {

COleDateTimeSpan combine(const COleDateTimeSpan& a, const COleDateTimeSpan& b, double value)
{
    COleDateTimeSpan result(value);
    if (a.m_status == COleDateTimeSpan::null || b.m_status == COleDateTimeSpan::null)
        result.m_status = COleDateTimeSpan::null;
    else if (a.m_status != COleDateTimeSpan::valid || b.m_status != COleDateTimeSpan::valid)
        result.m_status = COleDateTimeSpan::invalid;
    // Cleared because operator== also compares m_span; without it two invalid results could
    // differ.
    if (result.m_status != COleDateTimeSpan::valid)
        result.m_span = 0;
    return result;
}

} // namespace

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    return combine(*this, other, m_span + other.m_span);
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    return combine(*this, other, m_span - other.m_span);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan result(*this);
    result.m_span = -m_span;
    return result;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    // An exact comparison of doubles: spans whose getters answer alike can still be unequal.
    return m_status == other.m_status && m_span == other.m_span;
}
