#pragma once

// OLE automation dates: a double counting days from 30 December 1899, the fraction the
// time of day. Days before that date count with a negative whole part and a positive
// fraction (-1.25 is 29 December 1899, 06:00). Dates run from 1 January 100 to
// 31 December 9999 in the Gregorian calendar, to the second.

#include "platform/wintypes.h"

#include <QtGlobal>

#include <ctime>

class QDateTime;
class QString;
class VARIANT;

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0; // 0 Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// TRUE on success. Milliseconds are ignored; the fields must form a real date and time.
int SystemTimeToVariantTime(const SYSTEMTIME* systemTime, double* variantTime);
// TRUE on success; the date is rounded to the nearest second, milliseconds are 0.
int VariantTimeToSystemTime(double variantTime, SYSTEMTIME* systemTime);

class COleDateTimeSpan;

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

    COleDateTime() = default;
    COleDateTime(DATE value); // invalid outside the date range
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    explicit COleDateTime(const VARIANT& value);
    explicit COleDateTime(std::time_t time); // local time
    // The date and time of day as the QDateTime shows them (its own Qt::TimeSpec), whole
    // seconds; invalid for an invalid QDateTime.
    explicit COleDateTime(const QDateTime& value);

    // Local time now, whole seconds.
    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // 0 on success; otherwise the status becomes invalid and 1 is returned.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day);
    int SetTime(int hour, int minute, int second);

    // -1 when the value is not valid.
    int GetYear() const { return Field(&SYSTEMTIME::wYear); }
    int GetMonth() const { return Field(&SYSTEMTIME::wMonth); }
    int GetDay() const { return Field(&SYSTEMTIME::wDay); }
    int GetHour() const { return Field(&SYSTEMTIME::wHour); }
    int GetMinute() const { return Field(&SYSTEMTIME::wMinute); }
    int GetSecond() const { return Field(&SYSTEMTIME::wSecond); }
    int GetDayOfWeek() const; // 1 Sunday to 7 Saturday
    int GetDayOfYear() const; // 1 for 1 January
    bool GetAsSystemTime(SYSTEMTIME& out) const;

    // A QDateTime of the given Qt::TimeSpec; an invalid QDateTime when not valid.
    QDateTime ToQDateTime(Qt::TimeSpec timeSpec = Qt::LocalTime) const;

    // The "C"-locale texts of VarDateFromStr / DateToString (platform/variant.h).
    bool ParseDateTime(const QString& text);
    QString Format() const; // empty when not valid

    COleDateTime& operator=(DATE value);
    COleDateTime& operator=(const VARIANT& value);

    // Comparisons of valid values by their point in time.
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return !(other < *this); }
    bool operator>=(const COleDateTime& other) const { return !(*this < other); }

    // Null beats invalid; a result outside the date range is invalid.
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& other) const;

private:
    // One field of the value as a system time; -1 when the value is not valid.
    int Field(WORD SYSTEMTIME::*field) const;
};

// A length of time in days (fraction = part of a day).
class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;

    COleDateTimeSpan() = default;
    COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24; }
    double GetTotalMinutes() const { return m_span * 24 * 60; }
    double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }
    // The parts of the span rounded to whole seconds; negative spans give negative parts.
    long GetDays() const;
    long GetHours() const;
    long GetMinutes() const;
    long GetSeconds() const;

    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
    bool operator<(const COleDateTimeSpan& other) const { return m_span < other.m_span; }
    bool operator>(const COleDateTimeSpan& other) const { return m_span > other.m_span; }
};
