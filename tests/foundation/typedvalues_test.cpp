// Numbers and dates as a user types them, each text read under the five locales the program
// is used in. A case names the text, the locale and what it reads as, so the run is the table.

#include "foundation/localehelpers.h"

#include "platform/oledatetime.h"
#include "support/printers.h"

#include <QDate>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QLocale kLocales[] = {
    QLocale(QLocale::German, QLocale::Germany),  QLocale(QLocale::French, QLocale::France),
    QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Danish, QLocale::Denmark),
    QLocale(QLocale::German, QLocale::Switzerland),
};

// What the text reads as under de_DE, fr_FR, en_US, da_DK and de_CH.
struct Row {
    const char16_t* text;
    const char* read[5];
};

struct Case {
    QLocale locale;
    const char16_t* text;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << testsupport::Quoted(c.text) << " under " << c.locale.name().toStdString() << " reads "
         << (c.expected.empty() ? std::string("nothing") : c.expected);
}

std::vector<Case> Cases(const std::vector<Row>& rows)
{
    std::vector<Case> cases;
    for (const Row& row : rows)
        for (int i = 0; i < 5; ++i)
            cases.push_back({kLocales[i], row.text, row.read[i]});
    return cases;
}

// "" refused; otherwise the "C" form of the number.
const std::vector<Row> kNumbers = {
    // No thousands group follows a leading 0 (or nothing): the one mark is a decimal mark.
    {u"0.125", {"0.125", "0.125", "0.125", "0.125", "0.125"}},
    {u"0,125", {"0.125", "0.125", "0.125", "0.125", "0.125"}},
    {u"0.500", {"0.500", "0.500", "0.500", "0.500", "0.500"}},
    {u"-0.125", {"-0.125", "-0.125", "-0.125", "-0.125", "-0.125"}},
    {u".125", {"0.125", "0.125", "0.125", "0.125", "0.125"}},
    {u"0.125.000", {"", "", "", "", ""}},
    {u"0.125,5", {"", "", "", "", ""}},
    // Three digits behind any other leading digit group thousands unless the mark is the
    // locale's decimal mark.
    {u"1.234", {"1234", "1234", "1.234", "1234", "1.234"}},
    {u"1,234", {"1.234", "1.234", "1234", "1.234", "1234"}},
    {u"2,5", {"2.5", "2.5", "2.5", "2.5", "2.5"}},
    {u"12.50", {"12.50", "12.50", "12.50", "12.50", "12.50"}},
    {u"1.234,5", {"1234.5", "1234.5", "", "1234.5", ""}},
    {u"1,234.5", {"", "", "1234.5", "", "1234.5"}},
    {u"1'234.5", {"", "", "", "", "1234.5"}},
    {u"1\u2019234.5", {"", "", "", "", "1234.5"}},
    {u"1 234,5", {"", "1234.5", "", "", ""}},
    {u"12,5,1", {"", "", "", "", ""}},
    {u"abc", {"", "", "", "", ""}},
    {u"12a", {"", "", "", "", ""}},
};

class TypedNumberTable : public ::testing::TestWithParam<Case> {};

TEST_P(TypedNumberTable, ReadsTheNumberMeantOrNone)
{
    const Case& c = GetParam();
    ScopedUserLocale locale(c.locale);
    EXPECT_EQ(TypedNumberText(QString::fromUtf16(c.text)).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TypedNumberTable, ::testing::ValuesIn(Cases(kNumbers)), testsupport::PrintedName());

// "" refused; otherwise yyyy-MM-dd, with " this year" when the year was left off. Today is
// 15 June 2026.
const std::vector<Row> kDates = {
    {u"31.12.2020", {"2020-12-31", "2020-12-31", "", "2020-12-31", "2020-12-31"}},
    {u"31/12/2020", {"2020-12-31", "2020-12-31", "", "2020-12-31", "2020-12-31"}},
    {u"12/31/2020", {"", "", "2020-12-31", "", ""}},
    {u"5/6/25", {"2025-06-05", "2025-06-05", "2025-05-06", "2025-06-05", "2025-06-05"}},
    {u"1.1.36", {"1936-01-01", "1936-01-01", "1936-01-01", "1936-01-01", "1936-01-01"}},
    {u"2015-06-20", {"2015-06-20", "2015-06-20", "2015-06-20", "2015-06-20", "2015-06-20"}},
    {u"311225", {"2025-12-31", "2025-12-31", "", "2025-12-31", "2025-12-31"}},
    {u"12/25/2025 10:30", {"", "", "2025-12-25", "", ""}},
    // A field's extra digit is a typo, not part of the next field.
    {u"311.12.2020", {"", "", "", "", ""}},
    {u"12/312/2020", {"", "", "", "", ""}},
    {u"1/23/20244", {"", "", "", "", ""}},
    {u"1.234", {"", "", "", "", ""}},
    {u"1.1.2020.5", {"", "", "", "", ""}},
    {u"1.1.202", {"", "", "", "", ""}},
    {u"31/02/2025", {"", "", "", "", ""}},
    {u"31.12.2020x", {"", "", "", "", ""}},
    {u"1..2026", {"", "", "", "", ""}},
    {u"abc", {"", "", "", "", ""}},
    // Without a year: this year, and said so.
    {u"31.12.", {"2026-12-31 this year", "2026-12-31 this year", "", "2026-12-31 this year", "2026-12-31 this year"}},
    {u"1.5", {"2026-05-01 this year", "2026-05-01 this year", "2026-01-05 this year", "2026-05-01 this year",
              "2026-05-01 this year"}},
    {u"2802", {"2026-02-28 this year", "2026-02-28 this year", "", "2026-02-28 this year", "2026-02-28 this year"}},
    {u"0228", {"", "", "2026-02-28 this year", "", ""}},
};

class TypedDateTable : public ::testing::TestWithParam<Case> {};

TEST_P(TypedDateTable, ReadsTheDateMeantOrNone)
{
    const Case& c = GetParam();
    ScopedUserLocale locale(c.locale);
    ScopedUserToday today(QDate(2026, 6, 15));
    bool yearLeftOff = true;
    const COleDateTime date = ParseLocaleDate(QString::fromUtf16(c.text), &yearLeftOff);
    std::string read;
    if (date.GetStatus() == COleDateTime::valid) {
        read = date.ToQDateTime(Qt::UTC).date().toString(Qt::ISODate).toStdString();
        if (yearLeftOff)
            read += " this year";
    } else {
        EXPECT_FALSE(yearLeftOff);
    }
    EXPECT_EQ(read, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TypedDateTable, ::testing::ValuesIn(Cases(kDates)), testsupport::PrintedName());

} // namespace
