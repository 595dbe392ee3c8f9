#pragma once

// Currency amounts, dates and times shown and read in the user's regional format. The
// user's locale is QLocale::system() unless a test sets another (ScopedUserLocale). The
// short-date and time pictures and the date order are read once per locale and kept.
// Pictures use QLocale's letters (d, dd, ddd, dddd, M to MMMM, yy, yyyy, h, hh, H, HH, mm,
// ss, AP; quoted text literal).

#include "platform/noncopyable.h"
#include "platform/wintypes.h"

#include <QDate>
#include <QLocale>
#include <QString>

class COleCurrency;
class COleDateTime;
struct SYSTEMTIME;

QLocale UserLocale();
// Replaces the user's locale and forgets the kept pictures.
void SetUserLocale(const QLocale& locale);
// Back to QLocale::system().
void ResetUserLocale();

class ScopedUserLocale : private NonCopyable {
public:
    explicit ScopedUserLocale(const QLocale& locale);
    ~ScopedUserLocale();

private:
    QLocale m_previous;
    bool m_wasSet;
};

// Locale items by their Windows numbers.
using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0F;
constexpr LCTYPE LOCALE_SCURRENCY = 0x14;
constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x15;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x20;
constexpr LCTYPE LOCALE_S1159 = 0x28;
constexpr LCTYPE LOCALE_S2359 = 0x29;
constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x50;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x51;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;

// The user locale's text for the item; for an item it does not know, the default text
// (8-bit, in the ANSI code page) or an empty text.
QString GetLocaleString(LCTYPE item, const char* defaultText = nullptr);

// The date in the picture; empty for a date that does not exist.
QString FormatDate(const SYSTEMTIME& date, const QString& picture);
// The date in the short-date picture; empty for an invalid or null date-time.
QString FormatShortDate(const COleDateTime& value);
// The same with month names as numbers ("MMMM", or else "MMM", made "MM"); under the "C"
// locale an ISO date (yyyy-MM-dd).
QString FormatShortDateNumeric(const COleDateTime& value);
// The numeric short date with the year in four digits ("28.02.1979" where the short date
// shows "28.02.79"): the form a date is edited and asked for in, which reads back as the
// same date whatever the century.
QString FormatShortDateLongYear(const COleDateTime& value);
// The time of day in the time picture; an invalid or null date-time shows midnight.
QString FormatTime(const COleDateTime& value);

// 123 (day, month, year), 213 (month, day, year) or 321 (year, month, day).
int GetDateOrder();
int GetDateOrderOf(const QString& shortDatePicture);

// The user's today: the system's date unless a test set another (ScopedUserToday). A date
// typed without its year takes this year.
QDate UserToday();
class ScopedUserToday : private NonCopyable {
public:
    explicit ScopedUserToday(const QDate& today);
    ~ScopedUserToday();

private:
    QDate m_previous;
};

// A date at midnight read from two or three groups of digits in the user's date order, or
// year-month-day when the text begins with four digits and a separator (an ISO date). Groups
// are parted by one ".", "/", "-" or blanks; a text of digits alone is cut into fields of two
// digits and a year of two or four (311225, 31122025; 20251231 year first). Day and month
// take one or two digits, a year one, two or four; a two-digit year is taken in the century
// that puts it less than ten years ahead. Without a year (two groups, "31.12." or four digits)
// the date is in the current year, and *yearLeftOff says so. A closing "." and a time of day
// may follow. Anything else, a field longer than its place included, is invalid, never read
// as another date.
COleDateTime ParseLocaleDate(const QString& text, bool* yearLeftOff = nullptr);
// The same with a given order and current year (0: unknown; a date without year is invalid).
COleDateTime ParseLocaleDate(const QString& text, int dateOrder, int currentYear, bool* yearLeftOff = nullptr);

// A number as the user typed it, in the "C" form "[-]digits[.digits]"; empty when the text
// is no number. The user's decimal mark is the decimal mark; so is a "." or "," that is not
// followed by exactly three digits ("29.50" under German is 29,50, "1,5" under English is
// 1.5) or that follows a leading 0 or nothing ("0.125" is an eighth under every locale),
// while one followed by exactly three digits groups thousands ("1.234" under German,
// "1,234" under English), as the user's group mark does (typed as a plain blank or a plain
// apostrophe where the locale groups with another). Groups hold three digits and come
// before the decimal mark; a text that leaves the reading in doubt ("1.234.5", "0.125.000")
// is no number. A sign may lead.
QString TypedNumberText(const QString& text);
// The same as a double; false (value untouched) when the text is no number.
bool ParseTypedReal(const QString& text, double& value);
// A whole number as the user typed it (group marks allowed, no fraction); false when the
// text is no whole number or does not fit.
bool ParseTypedInteger(const QString& text, int& value);
// A number written for the user: the user's decimal mark, the given decimals, no grouping.
QString FormatTypedReal(double value, int decimals);

// An empty text gives the null currency; otherwise the amount with the user's currency
// symbol, grouping, decimal point, sign or parentheses allowed, its number read as
// TypedNumberText reads one; invalid when unreadable.
COleCurrency ParseCurrency(const QString& text);
// The amount in the user's currency format; empty for an invalid or null currency.
QString FormatCurrency(const COleCurrency& value);
// The number text handed to the currency formatting: whole units, and when there is a
// fraction "." and exactly four digits ("12.5000", "-0.5000", "3").
QString CurrencyNumberText(const COleCurrency& value);
// A number text in that form, rounded to the locale's currency digits and formatted as an
// amount of the user's currency; empty when the text is not such a number.
QString FormatCurrencyNumber(const QString& numberText);
