#include "foundation/localehelpers.h"

#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "support/printers.h"


#include <gtest/gtest.h>

namespace {

const QLocale enUS(QLocale::English, QLocale::UnitedStates);
const QLocale deDE(QLocale::German, QLocale::Germany);
const QLocale jaJP(QLocale::Japanese, QLocale::Japan);
const QLocale daDK(QLocale::Danish, QLocale::Denmark);
const QLocale frFR(QLocale::French, QLocale::France);

COleCurrency currency(qint64 tenThousandths)
{
    CY cy;
    cy.int64 = tenThousandths;
    return COleCurrency(cy);
}

TEST(DateOrderTest, FollowsTheShortDatePicture)
{
    const struct {
        const char* picture;
        int order;
    } cases[] = {{"dd/MM/yyyy", 123}, {"MM/dd/yyyy", 213}, {"yyyy-MM-dd", 321}, {"M/d/yy", 213},
                 {"dd.MM.yy", 123},   {"d. MMMM yyyy", 123}, {"hh:nn", 321},     {"", 321},
                 {"yy/dd/MM", 321},   {"dd/MM", 321}};
    for (const auto& c : cases)
        EXPECT_EQ(GetDateOrderOf(QString::fromLatin1(c.picture)), c.order) << c.picture;
}

TEST(DateOrderTest, IsReadAgainWhenTheLocaleChanges)
{
    {
        ScopedUserLocale locale(enUS);
        EXPECT_EQ(GetDateOrder(), 213);
        EXPECT_EQ(GetLocaleString(LOCALE_SSHORTDATE), QStringLiteral("M/d/yy"));
    }
    ScopedUserLocale locale(deDE);
    EXPECT_EQ(GetDateOrder(), 123);
    EXPECT_EQ(GetLocaleString(LOCALE_SSHORTDATE), QStringLiteral("dd.MM.yy"));
}

struct DateCase {
    const char* text;
    int order;
    int currentYear;
    int year, month, day; // 0: invalid
};

void PrintTo(const DateCase& c, std::ostream* out)
{
    *out << testsupport::Quoted(c.text) << " order " << c.order << " in " << c.currentYear;
}

class ParseLocaleDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseLocaleDateTest, ReadsUpToThreeGroupsOfDigits)
{
    const DateCase& c = GetParam();
    const COleDateTime d = ParseLocaleDate(QString::fromLatin1(c.text), c.order, c.currentYear);
    if (c.year == 0) {
        EXPECT_EQ(d.GetStatus(), COleDateTime::invalid) << c.text;
        return;
    }
    ASSERT_EQ(d.GetStatus(), COleDateTime::valid) << c.text;
    EXPECT_EQ(d.GetYear(), c.year) << c.text;
    EXPECT_EQ(d.GetMonth(), c.month) << c.text;
    EXPECT_EQ(d.GetDay(), c.day) << c.text;
    EXPECT_EQ(d.GetHour(), 0);
    EXPECT_EQ(d.GetMinute(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLocaleDateTest,
    ::testing::Values(DateCase{"311225", 123, 2026, 2025, 12, 31}, DateCase{"123125", 213, 2026, 2025, 12, 31},
                      DateCase{"20251231", 321, 2026, 2025, 12, 31}, DateCase{"251231", 321, 2026, 2025, 12, 31},
                      DateCase{"2025-1-5", 321, 2026, 2025, 1, 5}, DateCase{"1.1.35", 123, 2026, 2035, 1, 1},
                      DateCase{"1.1.36", 123, 2026, 1936, 1, 1}, DateCase{"1/1/08", 213, 0, 2008, 1, 1},
                      DateCase{"1/1/09", 213, 0, 1909, 1, 1}, DateCase{"5/6/2025", 213, 2026, 2025, 5, 6},
                      DateCase{"5/6/2025", 123, 2026, 2025, 6, 5},
                      DateCase{"12/25/2025 10:30", 213, 2026, 2025, 12, 25},
                      // Two separators in a row leave a field empty.
                      DateCase{"1..2026", 123, 2026, 0, 0, 0}, DateCase{"31/02/2025", 123, 2026, 0, 0, 0},
                      // A four-digit year field is taken as it stands.
                      DateCase{"1/1/0099", 123, 2026, 0, 0, 0}, DateCase{"", 123, 2026, 0, 0, 0},
                      DateCase{"abc", 213, 2026, 0, 0, 0},
                      // ISO dates read as such in every order; the locale's forms as before.
                      DateCase{"2015-06-20", 123, 2026, 2015, 6, 20}, DateCase{"2015-06-20", 213, 2026, 2015, 6, 20},
                      DateCase{"2015-06-20", 321, 2026, 2015, 6, 20}, DateCase{"2015/6/2", 123, 2026, 2015, 6, 2},
                      DateCase{"2015-13-01", 123, 2026, 0, 0, 0}, DateCase{"12/05/2015", 123, 2026, 2015, 5, 12},
                      DateCase{"12/05/2015", 213, 2026, 2015, 12, 5}, DateCase{"20150620", 123, 2026, 0, 0, 0}),
    testsupport::PrintedName());

TEST(FormatDateTest, ShortDatesAndTimesInTheUsersFormat)
{
    const COleDateTime when(2026, 3, 4, 13, 5, 7);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    {
        ScopedUserLocale locale(enUS);
        EXPECT_EQ(FormatShortDate(when), QStringLiteral("3/4/26"));
        EXPECT_EQ(FormatShortDateNumeric(when), QStringLiteral("3/4/26"));
        EXPECT_EQ(FormatTime(when), QStringLiteral("1:05:07 PM"));
        EXPECT_EQ(FormatTime(invalid), QStringLiteral("12:00:00 AM"));
        EXPECT_EQ(FormatShortDate(invalid), QString());
    }
    {
        ScopedUserLocale locale(deDE);
        EXPECT_EQ(FormatShortDate(when), QStringLiteral("04.03.26"));
        EXPECT_EQ(FormatTime(when), QStringLiteral("13:05:07"));
        EXPECT_EQ(GetLocaleString(LOCALE_STIMEFORMAT), QStringLiteral("HH:mm:ss"));
    }
    {
        // The "C" locale's short picture names the month; its numeric form would be three
        // loose numbers, so the numeric date is an ISO date.
        ScopedUserLocale locale(QLocale::c());
        EXPECT_EQ(FormatShortDate(when), QStringLiteral("4 Mar 2026"));
        EXPECT_EQ(FormatShortDateNumeric(when), QStringLiteral("2026-03-04"));
    }
    SYSTEMTIME st;
    st.wYear = 2025;
    st.wMonth = 2;
    st.wDay = 30;
    EXPECT_EQ(FormatDate(st, QStringLiteral("yyyy-MM-dd")), QString());
    st.wDay = 28;
    EXPECT_EQ(FormatDate(st, QStringLiteral("yyyy-MM-dd")), QStringLiteral("2025-02-28"));
}

// The form a date is edited and asked for in: a short date that never loses its century.
TEST(FormatDateTest, DatesToTypeCarryAFourDigitYear)
{
    const COleDateTime birthday(1925, 2, 28, 0, 0, 0);
    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {{deDE, "28.02.1925"}, {daDK, "28.02.1925"}, {enUS, "2/28/1925"}, {QLocale::c(), "1925-02-28"}};
    for (const auto& c : cases) {
        ScopedUserLocale locale(c.locale);
        EXPECT_EQ(FormatShortDateLongYear(birthday), QLatin1String(c.text)) << c.locale.name().toStdString();
        EXPECT_EQ(ParseLocaleDate(FormatShortDateLongYear(birthday)), birthday) << c.locale.name().toStdString();
    }
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(FormatShortDateLongYear(invalid), QString());
}

TEST(LocaleStringTest, ItemsOfTheUsersLocaleAndDefaults)
{
    ScopedUserLocale locale(deDE);
    EXPECT_EQ(GetLocaleString(LOCALE_SDECIMAL), QStringLiteral(","));
    EXPECT_EQ(GetLocaleString(LOCALE_STHOUSAND), QStringLiteral("."));
    EXPECT_EQ(GetLocaleString(LOCALE_SCURRENCY), QStringLiteral("\u20ac"));
    EXPECT_EQ(GetLocaleString(0x9999, "fallback"), QStringLiteral("fallback"));
    EXPECT_EQ(GetLocaleString(0x9999), QString());
}

struct NumberTextCase {
    qint64 value;
    const char* text;
};

void PrintTo(const NumberTextCase& c, std::ostream* out) { *out << "currency " << c.value; }

class CurrencyNumberTextTest : public ::testing::TestWithParam<NumberTextCase> {};

TEST_P(CurrencyNumberTextTest, WholeUnitsAndFourDecimals)
{
    EXPECT_EQ(CurrencyNumberText(currency(GetParam().value)), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, CurrencyNumberTextTest,
                         ::testing::Values(NumberTextCase{125000, "12.5000"}, NumberTextCase{-5000, "-0.5000"},
                                           NumberTextCase{30000, "3"}, NumberTextCase{-122500, "-12.2500"},
                                           NumberTextCase{1, "0.0001"}, NumberTextCase{0, "0"},
                                           NumberTextCase{-30000, "-3"}),
                         testsupport::PrintedName());

struct FormatCurrencyCase {
    QLocale locale;
    const char* number;
    const char16_t* shown;
};

void PrintTo(const FormatCurrencyCase& c, std::ostream* out)
{
    *out << c.locale.name().toStdString() << ' ' << testsupport::Quoted(c.number);
}

class FormatCurrencyNumberTest : public ::testing::TestWithParam<FormatCurrencyCase> {};

TEST_P(FormatCurrencyNumberTest, RoundsToTheCurrencysDigits)
{
    ScopedUserLocale locale(GetParam().locale);
    EXPECT_EQ(FormatCurrencyNumber(QString::fromLatin1(GetParam().number)), QString::fromUtf16(GetParam().shown))
        << GetParam().number;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatCurrencyNumberTest,
    ::testing::Values(FormatCurrencyCase{enUS, "12.5000", u"$12.50"}, FormatCurrencyCase{enUS, "-0.5000", u"($0.50)"},
                      FormatCurrencyCase{enUS, "3", u"$3.00"},
                      FormatCurrencyCase{enUS, "1234567.8900", u"$1,234,567.89"},
                      FormatCurrencyCase{enUS, "0.0050", u"$0.01"}, FormatCurrencyCase{enUS, "-0.0050", u"($0.01)"},
                      FormatCurrencyCase{enUS, "-0.0049", u"$0.00"}, FormatCurrencyCase{enUS, "2.345", u"$2.35"},
                      FormatCurrencyCase{deDE, "12.5000", u"12,50\u00a0\u20ac"},
                      FormatCurrencyCase{deDE, "-1234.5", u"-1.234,50\u00a0\u20ac"},
                      FormatCurrencyCase{jaJP, "1234.5000", u"\uffe51,235"},
                      FormatCurrencyCase{enUS, "12,5", u""}, FormatCurrencyCase{enUS, "", u""},
                      FormatCurrencyCase{enUS, "1.23456", u""}, FormatCurrencyCase{enUS, "-", u""}),
    testsupport::PrintedName());

TEST(FormatCurrencyTest, NullAndInvalidShowNothing)
{
    ScopedUserLocale locale(enUS);
    EXPECT_EQ(FormatCurrency(currency(125000)), QStringLiteral("$12.50"));
    COleCurrency null = currency(0);
    null.SetStatus(COleCurrency::null);
    EXPECT_EQ(FormatCurrency(null), QString());
    COleCurrency invalid = currency(5);
    invalid.SetStatus(COleCurrency::invalid);
    EXPECT_EQ(FormatCurrency(invalid), QString());
    EXPECT_EQ(FormatCurrency(ParseCurrency(QString())), QString());
}

struct TypedNumberCase {
    QLocale locale;
    const char16_t* text;
    const char* number; // "" when the text is no number
};

void PrintTo(const TypedNumberCase& c, std::ostream* out)
{
    *out << c.locale.name().toStdString() << ' ' << testsupport::Quoted(c.text);
}

class TypedNumberTest : public ::testing::TestWithParam<TypedNumberCase> {};

TEST_P(TypedNumberTest, ReadsTheNumberTheUserMeant)
{
    const TypedNumberCase& c = GetParam();
    ScopedUserLocale locale(c.locale);
    EXPECT_EQ(TypedNumberText(QString::fromUtf16(c.text)), QLatin1String(c.number));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedNumberTest,
    ::testing::Values(
        // A "." not followed by exactly three digits is a decimal mark under every locale.
        TypedNumberCase{deDE, u"29.50", "29.50"}, TypedNumberCase{deDE, u"12.25", "12.25"},
        TypedNumberCase{daDK, u"29.5", "29.5"}, TypedNumberCase{deDE, u"0.5000", "0.5000"},
        TypedNumberCase{deDE, u".5", "0.5"}, TypedNumberCase{deDE, u"29.", "29"},
        // Followed by exactly three digits it groups thousands, as the user's group mark does.
        TypedNumberCase{deDE, u"1.234", "1234"}, TypedNumberCase{daDK, u"1.234.567", "1234567"},
        TypedNumberCase{deDE, u"1.234,5", "1234.5"}, TypedNumberCase{deDE, u"-1.234,50", "-1234.50"},
        TypedNumberCase{enUS, u"1,234", "1234"}, TypedNumberCase{enUS, u"1,234.5", "1234.5"},
        TypedNumberCase{enUS, u"12.5", "12.5"}, TypedNumberCase{enUS, u"1.234", "1.234"},
        TypedNumberCase{enUS, u"29,50", "29.50"}, TypedNumberCase{deDE, u"29,5", "29.5"},
        TypedNumberCase{frFR, u"1 234,5", "1234.5"}, TypedNumberCase{frFR, u"29.50", "29.50"},
        TypedNumberCase{deDE, u"+7", "7"},
        // What leaves the reading in doubt, or is no number, is refused.
        TypedNumberCase{deDE, u"1.234.5", ""}, TypedNumberCase{deDE, u"1,234.5", ""},
        TypedNumberCase{enUS, u"1.234,5", ""}, TypedNumberCase{deDE, u"1..2", ""},
        TypedNumberCase{deDE, u"12345.678", ""}, TypedNumberCase{deDE, u"1 234", ""},
        TypedNumberCase{deDE, u"12a", ""}, TypedNumberCase{deDE, u"", ""}, TypedNumberCase{deDE, u".", ""},
        TypedNumberCase{deDE, u"--1", ""}),
    testsupport::PrintedName());

TEST(TypedNumberTest, WholeNumbersAndRealsAsTheCellsReadThem)
{
    ScopedUserLocale locale(deDE);
    int whole = -1;
    EXPECT_TRUE(ParseTypedInteger(QStringLiteral("1.500"), whole));
    EXPECT_EQ(whole, 1500);
    EXPECT_FALSE(ParseTypedInteger(QStringLiteral("1,5"), whole)) << "a whole number has no fraction";
    EXPECT_FALSE(ParseTypedInteger(QStringLiteral("99999999999"), whole)) << "too large for a whole number";
    EXPECT_EQ(whole, 1500) << "a refused text leaves the value alone";
    double real = 0;
    EXPECT_TRUE(ParseTypedReal(QStringLiteral("29.50"), real));
    EXPECT_EQ(real, 29.5);
    EXPECT_EQ(FormatTypedReal(1234.5, 2), QStringLiteral("1234,50"));
    EXPECT_EQ(FormatTypedReal(-0.001, 2), QStringLiteral("0,00"));
}

struct ParseCurrencyCase {
    QLocale locale;
    const char16_t* text;
    COleCurrency::CurrencyStatus status;
    qint64 value;
};

void PrintTo(const ParseCurrencyCase& c, std::ostream* out)
{
    *out << c.locale.name().toStdString() << ' ' << testsupport::Quoted(c.text);
}

class ParseCurrencyTest : public ::testing::TestWithParam<ParseCurrencyCase> {};

TEST_P(ParseCurrencyTest, ReadsTheUsersCurrencyFormat)
{
    const ParseCurrencyCase& c = GetParam();
    ScopedUserLocale locale(c.locale);
    const COleCurrency parsed = ParseCurrency(QString::fromUtf16(c.text));
    EXPECT_EQ(parsed.GetStatus(), c.status) << QString::fromUtf16(c.text).toStdString();
    if (c.status == COleCurrency::valid) {
        EXPECT_EQ(parsed.m_cur.int64, c.value) << QString::fromUtf16(c.text).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCurrencyTest,
    ::testing::Values(ParseCurrencyCase{enUS, u"", COleCurrency::null, 0},
                      ParseCurrencyCase{enUS, u"$1,234.50", COleCurrency::valid, 12345000},
                      ParseCurrencyCase{enUS, u"12.5", COleCurrency::valid, 125000},
                      ParseCurrencyCase{enUS, u"($12.50)", COleCurrency::valid, -125000},
                      ParseCurrencyCase{enUS, u"-$3", COleCurrency::valid, -30000},
                      ParseCurrencyCase{enUS, u"$-3", COleCurrency::valid, -30000},
                      ParseCurrencyCase{enUS, u" 3- ", COleCurrency::valid, -30000},
                      ParseCurrencyCase{enUS, u"USD 5", COleCurrency::valid, 50000},
                      ParseCurrencyCase{enUS, u"+.25", COleCurrency::valid, 2500},
                      ParseCurrencyCase{enUS, u"abc", COleCurrency::invalid, 0},
                      ParseCurrencyCase{enUS, u"1.234,5", COleCurrency::invalid, 0},
                      ParseCurrencyCase{enUS, u"--3", COleCurrency::invalid, 0},
                      ParseCurrencyCase{enUS, u"$", COleCurrency::invalid, 0},
                      ParseCurrencyCase{enUS, u"99999999999999999999", COleCurrency::invalid, 0},
                      ParseCurrencyCase{deDE, u"1.234,50 \u20ac", COleCurrency::valid, 12345000},
                      ParseCurrencyCase{deDE, u"12,5", COleCurrency::valid, 125000},
                      ParseCurrencyCase{deDE, u"-0,5\u00a0\u20ac", COleCurrency::valid, -5000},
                      // A price typed with a point on a German or Danish desktop.
                      ParseCurrencyCase{deDE, u"29.50", COleCurrency::valid, 295000},
                      ParseCurrencyCase{daDK, u"12.25 kr.", COleCurrency::valid, 122500},
                      ParseCurrencyCase{deDE, u"2.950", COleCurrency::valid, 29500000},
                      ParseCurrencyCase{deDE, u"1.234.5 \u20ac", COleCurrency::invalid, 0},
                      ParseCurrencyCase{jaJP, u"\uffe51,235", COleCurrency::valid, 12350000}),
    testsupport::PrintedName());

TEST(ParseCurrencyTest, ReadsBackWhatFormatCurrencyShows)
{
    for (const QLocale& l : {enUS, deDE}) {
        ScopedUserLocale locale(l);
        for (qint64 v : {0LL, 125000LL, -5000LL, 12345678900LL, -99900LL}) {
            const COleCurrency back = ParseCurrency(FormatCurrency(currency(v)));
            EXPECT_EQ(back.GetStatus(), COleCurrency::valid) << v;
            EXPECT_EQ(back.m_cur.int64, v) << v << " " << l.name().toStdString();
        }
    }
}

} // namespace
