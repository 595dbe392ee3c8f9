/*
 * Checks the conversions between a grid cell's text and its typed value, the keys for number-aware
 * sorting, and the comparison of two values. Results that depend on the decimal mark are tested
 * under a ScopedUserLocale, which applies until the end of its block. Several conversions also
 * report through a flag whether they have anything to change for the given cell type, and an
 * invalid QVariant stands for no value.
 */
#include "controls/gridcell.h"

#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// The expected text is written with a point; the German expectation is derived from it by swapping
// the mark.
struct RealCase {
    double value;
    int decimals;
    const char* text;
};

void PrintTo(const RealCase& c, std::ostream* out)
{
    *out << c.value << " with " << c.decimals << " decimals";
}

// The fixture has the same name as the function it tests and hides it inside the test body, hence
// the leading :: on the calls.
class GridRealText : public ::testing::TestWithParam<RealCase> {};

TEST_P(GridRealText, WritesFixedDecimalsWithTheUsersDecimalMark)
{
    {
        // The inner block ends this locale before the German one is set.
        ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(::GridRealText(GetParam().value, GetParam().decimals), QString::fromLatin1(GetParam().text));
    }
    // The same under German with a comma, which reads back as the same number ("1234.568"
    // would read as a thousand times more there).
    ScopedUserLocale locale(QLocale(QLocale::German, QLocale::Germany));
    const QString german = ::GridRealText(GetParam().value, GetParam().decimals);
    EXPECT_EQ(german, QString::fromLatin1(GetParam().text).replace(QLatin1Char('.'), QLatin1Char(',')));
    double read = 0;
    EXPECT_TRUE(ParseTypedReal(german, read));
    // Rounding may cost half a unit of the last decimal: 1234.5678 with 3 decimals becomes
    // 1234.568, off by 0.0002 where 0.0005 is allowed.
    EXPECT_NEAR(read, GetParam().value, 0.5 * std::pow(10.0, -GetParam().decimals));
}

// With 0 decimals the mark is still written, so 12 gives "12.".
INSTANTIATE_TEST_SUITE_P(Values, GridRealText,
                         ::testing::Values(RealCase{0.05, 2, "0.05"}, RealCase{12, 2, "12.00"}, RealCase{-1.5, 2, "-1.50"},
                                           RealCase{12, 0, "12."}, RealCase{0, 2, "0.00"}, RealCase{0.004, 2, "0.00"},
                                           RealCase{1234.5678, 3, "1234.568"}));

struct KeyCase {
    const char* text;
    const char* key;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

// Named like the function it tests, so the call needs :: here too.
class GridNumericSortKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GridNumericSortKey, RightAlignsTheLeadingNumber)
{
    EXPECT_EQ(::GridNumericSortKey(QString::fromLatin1(GetParam().text)), QString::fromLatin1(GetParam().key));
}

// Numbers are padded to ten characters so that comparing strings orders them as numbers: the space
// before 9 sorts below the 1 of 10. "?" sorts after spaces and digits and "_" after "?", which
// puts other texts behind the numbers and empty ones last. A leading space already makes a text
// non-numeric, and the two numbers too large for an int give 0.
INSTANTIATE_TEST_SUITE_P(Texts, GridNumericSortKey,
                         ::testing::Values(KeyCase{"9", "         9"}, KeyCase{"10 apples", "        10"},
                                           KeyCase{"007", "         7"}, KeyCase{"Anna", "?"}, KeyCase{" 5", "?"},
                                           KeyCase{"", "_"}, KeyCase{"99999999999", "         0"},
                                           KeyCase{"12345678901x", "         0"}));

TEST(GridCellConversions, IntegerTextReadsTheLeadingNumberAndEmptyGivesNoValue)
{
    EXPECT_EQ(GridValueFromText(GVT_INTEGER, QStringLiteral("42abc")), QVariant(42));
    EXPECT_EQ(GridValueFromText(GVT_INTEGER, QStringLiteral("-7")), QVariant(-7));
    // Text without a number reads as 0, whereas empty text below gives no value at all.
    EXPECT_EQ(GridValueFromText(GVT_INTEGER, QStringLiteral("x")), QVariant(0));
    EXPECT_FALSE(GridValueFromText(GVT_INTEGER, QString()).isValid());
    // Too large a number is held at the largest int here, unlike the sort key, which turns it into
    // 0.
    EXPECT_EQ(GridValueFromText(GVT_INTEGER, QStringLiteral("99999999999")), QVariant(2147483647));
}

TEST(GridCellConversions, RealTextIsReadAsTheUserMeantIt)
{
    for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::Danish, QLocale::Denmark)}) {
        ScopedUserLocale locale(l);
        // Point and comma are both taken as the decimal mark, whichever of them the locale uses.
        EXPECT_EQ(GridValueFromText(GVT_REAL, QStringLiteral("3.25")), QVariant(3.25)) << l.name().toStdString();
        EXPECT_EQ(GridValueFromText(GVT_REAL, QStringLiteral("3,25")), QVariant(3.25)) << l.name().toStdString();
        EXPECT_FALSE(GridValueFromText(GVT_REAL, QStringLiteral("3.2.5")).isValid()) << l.name().toStdString();
        EXPECT_FALSE(GridValueFromText(GVT_REAL, QString()).isValid());
        // An invalid value alone cannot tell bad text from empty text; this function does. A blank
        // counts as empty and is not refused.
        EXPECT_TRUE(GridRefusesText(GVT_REAL, QStringLiteral("3.2.5")));
        EXPECT_FALSE(GridRefusesText(GVT_REAL, QStringLiteral(" ")));
    }
}

TEST(GridCellConversions, TypesWithoutTextConversionLeaveTheValueAlone)
{
    for (int type : {GVT_TEXT, GVT_CHOICE, GVT_CHECKBOX, GVT_OWNERDRAW, GVT_EXPANDBOX}) {
        // Starts as true so that the test notices if the call never writes the flag.
        bool changes = true;
        GridValueFromText(type, QStringLiteral("1"), &changes);
        EXPECT_FALSE(changes) << type;
    }
    bool changes = false;
    // A button differs from the types above: the flag says that the value changes, and the new
    // value is none.
    EXPECT_FALSE(GridValueFromText(GVT_BUTTON, QStringLiteral("1"), &changes).isValid());
    EXPECT_TRUE(changes);
}

TEST(GridCellConversions, TextFromValueByType)
{
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(GridTextFromValue(GVT_INTEGER, 0, QVariant(12)), QStringLiteral("12"));
    EXPECT_EQ(GridTextFromValue(GVT_INTEGER, 0, QVariant()), QString());
    // A value that is not a number gives empty text for an integer cell, not 0.
    EXPECT_EQ(GridTextFromValue(GVT_INTEGER, 0, QVariant(QStringLiteral("abc"))), QString());
    EXPECT_EQ(GridTextFromValue(GVT_REAL, 2, QVariant(0.05)), QStringLiteral("0.05"));
    EXPECT_EQ(GridTextFromValue(GVT_MULTILINE, 0, QVariant(5)), QStringLiteral("5"));
    bool changes = true;
    GridTextFromValue(GVT_TEXT, 0, QVariant(5), &changes);
    EXPECT_FALSE(changes);
}

TEST(GridCellConversions, DatesRoundTripThroughTheLocaleForms)
{
    // A leap day, which exists only if the year survives the trip through the text.
    const COleDateTime date(2024, 2, 29, 0, 0, 0);
    const QVariant value = GridDateValue(date);
    ASSERT_EQ(value.userType(), int(QMetaType::QDateTime));
    const QString text = GridTextFromValue(GVT_DATE, 0, value);
    EXPECT_EQ(text, FormatShortDateNumeric(date));
    const QVariant back = GridValueFromText(GVT_DATE, text);
    EXPECT_EQ(GridDateOf(back), date);
    // No order of day, month and year makes a date of this, so the result does not hang on the
    // locale.
    EXPECT_FALSE(GridValueFromText(GVT_DATE, QStringLiteral("99/99/99")).isValid());
    EXPECT_EQ(GridTextFromValue(GVT_DATE, 0, QVariant()), QString());
}

TEST(GridCellConversions, CurrencyRoundTripsThroughTheLocaleForms)
{
    const COleCurrency amount(12, 5000);
    const QString text = GridTextFromValue(GVT_CURRENCY, 0, QVariant::fromValue(amount));
    EXPECT_EQ(text, FormatCurrency(amount));
    const QVariant back = GridValueFromText(GVT_CURRENCY, text);
    // Checked first because value<COleCurrency>() would return a default amount for a variant of
    // another type.
    ASSERT_EQ(back.userType(), qMetaTypeId<COleCurrency>());
    EXPECT_EQ(back.value<COleCurrency>(), amount);
    EXPECT_FALSE(GridValueFromText(GVT_CURRENCY, QString()).isValid());
}

TEST(GridCellConversions, SameValueNeedsTheSameKind)
{
    EXPECT_TRUE(GridSameValue(QVariant(), QVariant()));
    EXPECT_TRUE(GridSameValue(QVariant(1), QVariant(1)));
    // A plain QVariant comparison finds int 1 and double 1.0 equal, so the types have to be
    // compared as well.
    EXPECT_FALSE(GridSameValue(QVariant(1), QVariant(1.0)));
    EXPECT_FALSE(GridSameValue(QVariant(1), QVariant(QStringLiteral("1"))));
    EXPECT_TRUE(GridSameValue(QVariant::fromValue(COleCurrency(1, 0)), QVariant::fromValue(COleCurrency(1, 0))));
    EXPECT_FALSE(GridSameValue(QVariant::fromValue(COleCurrency(1, 0)), QVariant::fromValue(COleCurrency(2, 0))));
}

TEST(GridCellConversions, CarriageReturnsAreKeptAsPilcrows)
{
    // The two functions mirror each other: a carriage return is stored as U+00B6 and turned back
    // for showing.
    EXPECT_EQ(GridStoredText(QStringLiteral("a\rb")), QStringLiteral("a\u00B6b"));
    EXPECT_EQ(GridShownText(QStringLiteral("a\u00B6b")), QStringLiteral("a\rb"));
}

} // namespace
