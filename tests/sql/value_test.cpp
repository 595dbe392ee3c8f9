/*
 * Checks how sql::Value stores what it is given and how it converts it to text, numbers, dates and
 * VARIANTs. Most tests build a value from a C++ or VARIANT source, then compare its type tag and
 * the result of one or more conversions, often from a table of cases. The later tests cover the
 * code around it: references that read a variable on demand, the single value of a query result,
 * and ids bound to integer columns. No test needs a database server; the one that runs queries
 * uses SQLite in memory.
 */
#include "sql/rows.h"
#include "sql/sqlite.h"
#include "sql/value.h"

#include "platform/hresult.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <functional>

using sql::Value;

namespace {

// The callback must write the member that belongs to vt, since the conversion chooses what to read
// by vt. For VT_NULL there is nothing to write.
VARIANT MakeVariant(VARTYPE vt, const std::function<void(VARIANT&)>& fill)
{
    VARIANT v;
    v.vt = vt;
    fill(v);
    return v;
}

// Parsing from text keeps the scale, which a double would lose: "-12.50" stays a decimal with two
// places. Text that does not parse is reported as a test failure, but the function still returns.
DECIMAL Decimal(const char* text)
{
    DECIMAL d;
    EXPECT_EQ(VarDecFromStr(QString::fromLatin1(text), &d), S_OK);
    return d;
}

// The conversions raise their HRESULT as a plain 32-bit integer, so that is the only type caught;
// anything else reaches the test framework. S_OK stands for "nothing thrown", which makes a
// missing exception fail a comparison with E_INVALIDARG.
std::int32_t ThrownHResult(const std::function<void()>& work)
{
    try {
        work();
    } catch (std::int32_t hr) {
        return hr;
    }
    return S_OK;
}

} // namespace

TEST(SqlValue, ConstructorsGiveTheirTypes)
{
    EXPECT_EQ(Value().GetType(), Value::Null);
    EXPECT_EQ(Value(std::int16_t(3)).GetType(), Value::Int16);
    EXPECT_EQ(Value(3).GetType(), Value::Int32);
    EXPECT_EQ(Value(3u).GetType(), Value::UInt32);
    EXPECT_EQ(Value(std::int64_t(3)).GetType(), Value::Int64);
    EXPECT_EQ(Value(1.5f).GetType(), Value::Float);
    EXPECT_EQ(Value(1.5).GetType(), Value::Double);
    EXPECT_EQ(Value(QDate(2024, 3, 4)).GetType(), Value::Date);
    EXPECT_EQ(Value(QTime(10, 20)).GetType(), Value::Time);
    EXPECT_EQ(Value(QDateTime::currentDateTime()).GetType(), Value::DateTime);
    EXPECT_EQ(Value(Decimal("1.5")).GetType(), Value::Decimal);

    // An empty string is still a Text, not Null; only TextOrNull, checked below, turns empty into
    // Null. Wide strings and QStrings are stored as UTF-8, narrow ones keep their bytes and are
    // marked as ANSI.
    const Value wide(CStringW(u""));
    EXPECT_EQ(wide.GetType(), Value::Text);
    EXPECT_EQ(wide.TextMember().codePage, sql::CP_UTF8);
    // The length is passed because the literal contains a zero, at which a plain char pointer
    // would end after two characters.
    const Value narrow(std::string("ab\0c", 4));
    EXPECT_EQ(narrow.TextMember().codePage, sql::CP_ANSI);
    EXPECT_EQ(narrow.TextMember().bytes.size(), 4);
    EXPECT_EQ(Value(QStringLiteral("x")).TextMember().codePage, sql::CP_UTF8);

    EXPECT_TRUE(Value::TextOrNull(CStringW()).IsNull());
    EXPECT_TRUE(Value::TextOrNull(CStringA()).IsNull());
    EXPECT_EQ(Value::TextOrNull(CStringW(u"a")).GetType(), Value::Text);
}

TEST(SqlValue, TextOutsideAsciiSurvivesEveryConversion)
{
    const Value text(CStringW(u"Grüße"));
    // The literal is split before the last letter because a hex escape takes in all hex digits
    // that follow, and "e" is one. The letters ü and ß take two bytes each in UTF-8 and one each
    // in the ANSI bytes below.
    EXPECT_EQ(text.TextMember().bytes, QByteArray("Gr\xc3\xbc\xc3\x9f" "e"));
    EXPECT_EQ(text.ToCString(), CStringW(u"Grüße"));
    EXPECT_EQ(text.ToQString(), QStringLiteral("Grüße"));
    EXPECT_EQ(text.ToAnsiText(), CStringA("Gr\xfc\xdf" "e"));
    EXPECT_EQ(text.GetTextAs(sql::CP_ANSI), QByteArray("Gr\xfc\xdf" "e"));

    const Value ansi(CStringA("caf\xe9"));
    EXPECT_EQ(ansi.ToQString(), QStringLiteral("café"));
    EXPECT_EQ(ansi.GetTextAs(sql::CP_UTF8), QByteArray("caf\xc3\xa9"));
}

// A zero character is part of a text: every conversion keeps what follows it.
TEST(SqlValue, TextsKeepAZeroCharacter)
{
    // Five UTF-16 units: a, zero, b and the surrogate pair of the emoji. In UTF-8 that is 1 + 1 +
    // 1 + 4 = 7 bytes.
    const CStringW wide(u"a\0b\U0001F600", 5);
    const Value utf8(wide);
    EXPECT_EQ(utf8.TextMember().bytes, QByteArray("a\0b\xF0\x9F\x98\x80", 7));
    EXPECT_EQ(utf8.ToCString(), wide);
    EXPECT_EQ(utf8.ToQString(), QString::fromStdU16String(wide));
    EXPECT_EQ(utf8.GetTextAs(sql::CP_UTF8).size(), 7);

    // Six ANSI bytes become seven in UTF-8, as é grows from one byte to two.
    const Value ansi(std::string("caf\xe9\0x", 6));
    EXPECT_EQ(ansi.ToCString(), CStringW(u"caf\u00E9\0x", 6));
    EXPECT_EQ(ansi.ToQString(), QString::fromStdU16String(CStringW(u"caf\u00E9\0x", 6)));
    EXPECT_EQ(ansi.GetTextAs(sql::CP_UTF8), QByteArray("caf\xc3\xa9\0x", 7));
}

TEST(SqlValue, AnsiTextOfEachType)
{
    struct Case {
        Value value;
        const char* text;
    };
    // A currency counts ten-thousandths, so 123400 is 12.34, printed without trailing zeros, while
    // a decimal keeps its own scale. An invalid date and Null both give empty text.
    const Case cases[] = {
        {Value::FromInt8(-5), "-5"},
        {Value::FromUInt8(250), "250"},
        {Value(std::int16_t(-300)), "-300"},
        {Value::FromUInt16(65000), "65000"},
        {Value(-70000), "-70000"},
        {Value(4000000000u), "4000000000"},
        {Value(std::int64_t(-5000000000)), "-5000000000"},
        {Value(std::uint64_t(18000000000000000000ull)), "18000000000000000000"},
        {Value(0.5f), "0.5"},
        {Value(1e20), "1e+20"},
        {Value::FromBool(true), "1"},
        {Value::FromBool(false), "0"},
        {Value(QDateTime(QDate(2024, 3, 4), QTime(10, 20, 30), Qt::UTC)), "2024-03-04T10:20:30Z"},
        {Value(QDateTime()), ""},
        {Value(QDate(2024, 3, 4)), "2024-03-04"},
        {Value(QTime(7, 8, 9)), "07:08:09"},
        {Value(Decimal("-12.50")), "-12.50"},
        {Value::FromCurrency(123400), "12.34"},
        {Value::FromBlob(QByteArray("a\0b", 3)), ""},
        {Value(), ""},
    };
    for (const Case& c : cases) {
        // The blob's bytes include a zero, which the table's char pointer cannot carry, so it is
        // compared with a literal of explicit length and its table text is not used.
        if (c.value.GetType() == Value::Blob)
            EXPECT_EQ(c.value.ToAnsiText(), CStringA("a\0b", 3));
        else
            EXPECT_EQ(c.value.ToAnsiText(), CStringA(c.text)) << "type " << c.value.GetType();
    }
}

TEST(SqlValue, NumbersAndTruth)
{
    // A double is cut towards zero and not rounded, and text yields its leading digits.
    EXPECT_EQ(Value(-2.7).ToInt(), -2);
    EXPECT_EQ(Value("12abc").ToInt(), 12);
    EXPECT_EQ(Value().ToInt(), 0);
    // A date and time converts to its year alone.
    EXPECT_EQ(Value(QDateTime(QDate(2024, 3, 4), QTime(1, 2, 3), Qt::UTC)).ToInt(), 2024);
    // The value wraps into the signed range: 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ(Value(4000000000u).ToInt(), int(-294967296));
    EXPECT_EQ(Value::FromInt8(-1).ToInt(), -1);
    EXPECT_EQ(Value::FromUInt8(255).ToInt(), 255);
    EXPECT_EQ(Value::FromCurrency(25000).ToInt(), 2);  // 2.5 rounds to even
    // 3.5 lies between 3 and 4 and goes to the even 4, so both halves tested here end on an even
    // number.
    EXPECT_EQ(Value::FromCurrency(35000).ToInt(), 4);
    EXPECT_EQ(Value(Decimal("7.4")).ToInt(), 7);
    EXPECT_EQ(Value(std::int64_t(5000000000)).ToInt64(), 5000000000);

    EXPECT_DOUBLE_EQ(Value(" 2.5 ").ToDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Value("2.5x").ToDouble(), 0);
    EXPECT_DOUBLE_EQ(Value::FromCurrency(12345).ToDouble(), 1.2345);
    EXPECT_DOUBLE_EQ(Value(Decimal("0.25")).ToDouble(), 0.25);

    // Null equals neither truth value, so EqualsBool(false) is not the opposite of
    // EqualsBool(true).
    EXPECT_FALSE(Value().EqualsBool(true));
    EXPECT_FALSE(Value().EqualsBool(false));
    EXPECT_TRUE(Value("0").EqualsBool(false));
    // The fraction does not make the value true: 0.5 counts as 0.
    EXPECT_TRUE(Value(0.5).EqualsBool(false));
    EXPECT_TRUE(Value::FromBool(true).EqualsBool(true));
    // The low 32 bits of this number are all zero, so the test fails if truth is taken from a
    // value narrowed to int.
    EXPECT_TRUE(Value(std::int64_t(1) << 32).EqualsBool(true));
}

TEST(SqlValue, AssignCopiesOnlyTheCurrentMember)
{
    // The target starts as Text, so the assignment has to change the type as well as the content.
    Value a("text");
    const Value b(42);
    a = b;
    EXPECT_EQ(a.GetType(), Value::Int32);
    EXPECT_EQ(a.ToInt(), 42);
    a.Clear();
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(a.ToDateTime().isNull());
    // Asking a number for a date gives an invalid date and raises nothing.
    EXPECT_TRUE(Value(3).ToDate().isNull());
}

// Every VARIANT type the conversion knows comes in as its value type and goes back out as
// the same VARIANT.
TEST(SqlValue, VariantRoundTripOfEveryType)
{
    struct Case {
        VARIANT in;
        Value::Type type;
    };
    // Many values lie where a wrong width or sign would show: 200 does not fit a signed byte,
    // 4000000000 does not fit a signed 32-bit integer, and the unsigned 64-bit value exceeds the
    // signed maximum. The decimal uses the full 96-bit mantissa, with three places.
    const Case cases[] = {
        {MakeVariant(VT_I1, [](VARIANT& v) { v.cVal = -3; }), Value::Int8},
        {MakeVariant(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), Value::UInt8},
        {MakeVariant(VT_I2, [](VARIANT& v) { v.iVal = -30000; }), Value::Int16},
        {MakeVariant(VT_UI2, [](VARIANT& v) { v.uiVal = 60000; }), Value::UInt16},
        {MakeVariant(VT_I4, [](VARIANT& v) { v.lVal = -2000000000; }), Value::Int32},
        {MakeVariant(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }), Value::UInt32},
        {MakeVariant(VT_I8, [](VARIANT& v) { v.llVal = -9000000000000LL; }), Value::Int64},
        {MakeVariant(VT_UI8, [](VARIANT& v) { v.ullVal = 18000000000000000000ULL; }), Value::UInt64},
        {MakeVariant(VT_R4, [](VARIANT& v) { v.fltVal = 1.25f; }), Value::Float},
        {MakeVariant(VT_R8, [](VARIANT& v) { v.dblVal = -2.5e100; }), Value::Double},
        {MakeVariant(VT_CY, [](VARIANT& v) { v.cyVal.int64 = -123456789; }), Value::Currency},
        {MakeVariant(VT_DECIMAL, [](VARIANT& v) { v.decVal = Decimal("-79228162514264337593543950.335"); }),
         Value::Decimal},
        {VariantFromQString(QStringLiteral("Ärger")), Value::Text},
    };
    for (const Case& c : cases) {
        const Value value(c.in);
        EXPECT_EQ(value.GetType(), c.type) << "vt " << c.in.vt;
        // Starts with another content, so a ToVariant that wrote nothing would be noticed, even
        // for VT_I4, where the 99 differs from the expected number.
        VARIANT out = VariantFromI4(99);
        value.ToVariant(&out);
        // Ends the test on a mismatch, because the switch reads the member of out that belongs to
        // the input's vt.
        ASSERT_EQ(out.vt, c.in.vt);
        switch (c.in.vt) {
        case VT_DECIMAL: EXPECT_EQ(out.decVal, c.in.decVal); break;
        // Strings are compared by content, not by pointer. The default branch compares the integer
        // types and the currency through llVal.
        case VT_BSTR: EXPECT_EQ(BstrToQString(out.bstrVal), BstrToQString(c.in.bstrVal)); break;
        case VT_R4: EXPECT_EQ(out.fltVal, c.in.fltVal); break;
        case VT_R8: EXPECT_EQ(out.dblVal, c.in.dblVal); break;
        default: EXPECT_EQ(out.llVal, c.in.llVal) << "vt " << c.in.vt; break;
        }
    }
}

// VT_EMPTY and VT_NULL both come in as Null and Null leaves as VT_EMPTY, so a VT_NULL does not
// survive the round trip.
TEST(SqlValue, EmptyAndNullVariantsAreNullAndNullGivesEmpty)
{
    EXPECT_TRUE(Value(VARIANT()).IsNull());
    EXPECT_TRUE(Value(MakeVariant(VT_NULL, [](VARIANT&) {})).IsNull());
    VARIANT out = VariantFromI4(1);
    Value().ToVariant(&out);
    EXPECT_EQ(out.vt, VT_EMPTY);
}

TEST(SqlValue, BoolVariantComesBackAsOne)
{
    const Value value(VariantFromBool(true)); // VARIANT_TRUE, -1
    EXPECT_EQ(value.GetType(), Value::Bool);
    // The -1 is stored as 1 and leaves as 1, so whoever reads the resulting VARIANT must test
    // boolVal for nonzero and not compare it with VARIANT_TRUE. This is why bool is absent from
    // the round trip table.
    EXPECT_EQ(value.ScalarInteger(), 1);
    VARIANT out;
    value.ToVariant(&out);
    EXPECT_EQ(out.vt, VT_BOOL);
    EXPECT_EQ(out.boolVal, 1);
    Value::FromBool(false).ToVariant(&out);
    EXPECT_EQ(out.boolVal, 0);
}

TEST(SqlValue, DateVariantBecomesUtcDateTime)
{
    // The day number carries no time zone; its clock time is taken over unchanged and labelled
    // UTC.
    const COleDateTime when(2024, 3, 4, 10, 20, 30);
    const Value value(VariantFromDate(when.m_dt));
    ASSERT_EQ(value.GetType(), Value::DateTime);
    const QDateTime dt = value.ToDateTime();
    EXPECT_EQ(dt.timeSpec(), Qt::UTC);
    EXPECT_EQ(dt.date(), QDate(2024, 3, 4));
    EXPECT_EQ(dt.time(), QTime(10, 20, 30));
    EXPECT_EQ(value.ToAnsiText(), "2024-03-04T10:20:30Z");

    // Dates leave as dates, never as bare day numbers.
    VARIANT out;
    value.ToVariant(&out);
    EXPECT_EQ(out.vt, VT_DATE);
    EXPECT_DOUBLE_EQ(out.date, when.m_dt);
    // A date without a time leaves as midnight of that day.
    Value(QDate(2024, 3, 4)).ToVariant(&out);
    EXPECT_EQ(out.vt, VT_DATE);
    EXPECT_DOUBLE_EQ(out.date, COleDateTime(2024, 3, 4, 0, 0, 0).m_dt);
    // A time without a date leaves as a fraction of a day in a double: 6 of 24 hours is 0.25.
    Value(QTime(6, 0)).ToVariant(&out);
    EXPECT_EQ(out.vt, VT_R8);
    EXPECT_DOUBLE_EQ(out.dblVal, 0.25);
    // An invalid date and time has no day number to give and leaves as an empty VARIANT.
    Value(QDateTime()).ToVariant(&out);
    EXPECT_EQ(out.vt, VT_EMPTY);
}

// The unsupported VARIANT type is refused on the way in, by the constructor. A blob can be held as
// a value and is refused only on the way out.
TEST(SqlValue, UnsupportedVariantsAndBlobsRaiseInvalidArg)
{
    EXPECT_EQ(ThrownHResult([] { Value(MakeVariant(VT_ERROR, [](VARIANT& v) { v.scode = 5; })); }), E_INVALIDARG);
    EXPECT_EQ(ThrownHResult([] {
                  VARIANT out;
                  Value::FromBlob(QByteArray("x")).ToVariant(&out);
              }),
              E_INVALIDARG);
}

// A reference keeps the variable's address and reads it at Read, so the result is 7 and not the 1
// it held when the reference was made. The variable must outlive the reference, and the type given
// must match what the pointer points to.
TEST(SqlValue, ReferencesReadTheVariableWhenAsked)
{
    std::int32_t number = 1;
    const sql::ValueRef ref(Value::Int32, &number);
    number = 7;
    EXPECT_EQ(ref.Read().ToInt(), 7);
    sql::CodePagedText text{sql::CP_UTF8, QByteArray("\xc3\xa9")};
    EXPECT_EQ(sql::ValueRef(Value::Text, &text).Read().ToQString(), QStringLiteral("é"));
    // A reference made without a variable reads as Null.
    EXPECT_TRUE(sql::ValueRef().Read().IsNull());
}

TEST(SqlValue, SingleValueOfAResult)
{
    ScriptedPrompts prompts;
    auto db = sql::Sqlite::Create(u":memory:");
    ASSERT_TRUE(db);
    // ORDER BY fixes which row comes first, so the 5 expected below does not depend on the order
    // of the union.
    const CStringA twoRows = "SELECT 5 AS a UNION ALL SELECT 6 ORDER BY a";
    auto two = db->Query(twoRows);
    // With true, a result of more than one row gives Null; with false, the first row's value is
    // taken.
    EXPECT_TRUE(sql::Result::GetSingleValue(two.get(), true).IsNull());
    // The query runs anew so that the second call starts from an unread result.
    auto again = db->Query(twoRows);
    EXPECT_EQ(sql::Result::GetSingleValue(again.get(), false).ToInt(), 5);
    auto none = db->Query("SELECT 5 WHERE 0");
    EXPECT_TRUE(sql::Result::GetSingleValue(none.get(), false).IsNull());
    auto one = db->Query("SELECT 6");
    EXPECT_EQ(sql::Result::GetSingleValue(one.get(), true).ToInt(), 6);
}

// A decimal id of an integer column goes as the number; any other id as its text, and the
// empty id as NULL, so that nothing a caller gives is turned into a different number.
TEST(SqlValue, IntegerIdValueBindsOnlyDecimalIdsAsNumbers)
{
    struct Case {
        const char16_t* id;
        Value::Type type;
        QString text;
    };
    // A minus sign already makes an id text: only digits count as a decimal id here, so "-3" is
    // not bound as a number.
    const Case cases[] = {
        {u"501", Value::Int64, QStringLiteral("501")},
        {u"0", Value::Int64, QStringLiteral("0")},
        {u"", Value::Null, QString()},
        {u"12ab", Value::Text, QStringLiteral("12ab")},
        {u"-3", Value::Text, QStringLiteral("-3")},
    };
    for (const Case& c : cases) {
        const Value bound = sql::IntegerIdValue(CObjectID(CStringW(c.id)));
        EXPECT_EQ(bound.GetType(), c.type) << QString::fromUtf16(c.id).toStdString();
        // The text is compared too, to show that the id reads the same whichever type it was bound
        // as. For Null the expected text is empty.
        EXPECT_EQ(bound.ToQString(), c.text) << QString::fromUtf16(c.id).toStdString();
    }
}
