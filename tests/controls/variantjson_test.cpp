/*
 * Checks a JSON reader and writer for QVariant values, first apart and then together. One table
 * gives texts to parse with the value and success flag expected; another gives values to serialize
 * with the exact bytes, or a null array where writing must fail. SameVariant compares what was
 * read with what was expected, and Shown prints both when they differ. The last test writes a
 * nested configuration and reads it back, which works because its numbers already have the types
 * that parse produces.
 */
#include "controls/variantjson.h"

#include "support/printers.h"
#include "support/samevariant.h"
#include "support/testsupport.h"

#include <QDate>
#include <QDebug>
#include <QRect>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using VariantJson::parse;
using VariantJson::serialize;

// QDebug writes a variant's type along with its value, so a signed 1 and an unsigned 1 can be told
// apart in a failure message.
std::string Shown(const QVariant& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text.toStdString();
}

QVariantMap Map(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    // QVariantMap keeps its keys sorted, so a map written from here comes out in key order,
    // whatever the order of the pairs.
    QVariantMap map;
    for (const auto& pair : pairs)
        map.insert(pair.first, pair.second);
    return map;
}

// The reader gives qulonglong for an integer without a minus sign and qlonglong for one with it. A
// bare literal such as 1 would make an int variant, so the expected values name the wider type.
QVariant U(qulonglong value) { return QVariant(value); }
QVariant S(qlonglong value) { return QVariant(value); }

struct ReadCase {
    const char* label;
    // A QString, so that a null text and an empty one remain different inputs.
    QString text;
    bool success;
    // After a failure this is an empty list or map if the text began as one, otherwise an invalid
    // variant; no part of what was read is kept.
    QVariant expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label << ": " << testsupport::Quoted(c.text); }

class VariantJsonRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(VariantJsonRead, GivesTheValueAndTheSuccessFlag)
{
    const ReadCase& c = GetParam();
    // Starts as the opposite of the expected flag, so the check fails if parse does not set it.
    bool success = !c.success;
    const QVariant value = parse(c.text, success);
    EXPECT_EQ(success, c.success);
    EXPECT_TRUE(SameVariant(value, c.expected)) << "read " << Shown(value) << ", expected " << Shown(c.expected);
}

// A raw literal: the reader receives a backslash, a u and four digits, and has to decode them to
// "A" itself.
const QString kEveryKind = QStringLiteral(R"( [ 1 , -2 , 3.5 , "x\u0041" , true , null ] )");

// A point makes a number a double, a leading minus a signed integer, and anything else is
// unsigned. Text that does not fit the chosen type reads as 0 and still succeeds: 1.5e3 gives
// 1500.0, but 1e5, having no point, gives 0. The characters 0x015B and 0x012C have the codes of
// '[' and ',' in their low bytes, so cutting them to eight bits would misread them. Commas are
// optional and repeatable. A member name runs to the next quote after any character that can start
// a token, so {-a":1} yields the name a.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantJsonRead,
    ::testing::Values(
        ReadCase{"every kind of token", kEveryKind, true,
                 QVariantList{U(1), S(-2), 3.5, QStringLiteral("xA"), true, QVariant()}},
        ReadCase{"false", QStringLiteral("false"), true, false},
        ReadCase{"whitespace of four kinds", QStringLiteral(" \t\r\n 7 \n"), true, U(7)},
        ReadCase{"form feed is no whitespace", QStringLiteral("\f7"), false, QVariant()},
        ReadCase{"text after the value is not looked at", QStringLiteral("[1] x"), true, QVariantList{U(1)}},
        ReadCase{"a word needs its whole length", QStringLiteral("nul"), false, QVariant()},
        ReadCase{"words are case sensitive", QStringLiteral("True"), false, QVariant()},
        ReadCase{"a plus sign starts no number", QStringLiteral("+1"), false, QVariant()},
        ReadCase{"a character above 255 starts no token", QString(QChar(0x015B)) + QStringLiteral("1]"), false,
                 QVariant()},
        ReadCase{"a character above 255 is no comma", QStringLiteral("[1") + QChar(0x012C) + QStringLiteral("2]"),
                 false, QVariantList()},
        ReadCase{"empty but not null text", QLatin1String(""), false, QVariant()},
        ReadCase{"null text", QString(), true, QVariant()},

        ReadCase{"number with a point", QStringLiteral("2."), true, 2.0},
        ReadCase{"exponent with a point", QStringLiteral("1.5e3"), true, 1500.0},
        ReadCase{"exponent without a point reads as 0", QStringLiteral("1e5"), true, U(0)},
        ReadCase{"negative exponent without a point reads as 0", QStringLiteral("-1e5"), true, S(0)},
        ReadCase{"double out of range reads as 0", QStringLiteral("1.0e400"), true, 0.0},
        ReadCase{"largest unsigned", QStringLiteral("18446744073709551615"), true,
                 U(std::numeric_limits<qulonglong>::max())},
        ReadCase{"unsigned overflow reads as 0", QStringLiteral("18446744073709551616"), true, U(0)},
        ReadCase{"smallest signed", QStringLiteral("-9223372036854775808"), true,
                 S(std::numeric_limits<qlonglong>::min())},
        ReadCase{"minus zero is signed", QStringLiteral("-0"), true, S(0)},
        ReadCase{"a minus sign alone reads as 0", QStringLiteral("-"), true, S(0)},
        ReadCase{"two points read as 0", QStringLiteral("[1.2.3]"), true, QVariantList{0.0}},

        ReadCase{"escapes", QStringLiteral(R"("\"\/\\\b\f\n\r\t")"), true, QStringLiteral("\"/\\\b\f\n\r\t")},
        ReadCase{"unknown escape is dropped", QStringLiteral(R"("a\qb")"), true, QStringLiteral("ab")},
        ReadCase{"four hex digits are one UTF-16 unit", QStringLiteral(R"("\u00e9\u20AC")"), true,
                 QString(QChar(0xE9)) + QChar(0x20AC)},
        ReadCase{"other characters are taken as they are", QStringLiteral("\"a\tb") + QChar(0xFC) + QStringLiteral("\""),
                 true, QStringLiteral("a\tb") + QChar(0xFC)},
        ReadCase{"empty string", QStringLiteral(R"("")"), true, QLatin1String("")},
        ReadCase{"\\u with three characters left", QStringLiteral(R"("\u41")"), false, QVariant()},
        ReadCase{"\\u with a non-hex digit", QStringLiteral(R"("\u00G1")"), false, QVariant()},
        ReadCase{"\\u at the end of an unterminated string", QStringLiteral(R"("\u0041)"), false, QVariant()},
        ReadCase{"unterminated string", QStringLiteral(R"("abc)"), false, QVariant()},
        ReadCase{"backslash at the end", QStringLiteral(R"("abc\)"), false, QVariant()},

        ReadCase{"object without commas", QStringLiteral(R"({"a":1 "b":2})"), true,
                 Map({{QStringLiteral("a"), U(1)}, {QStringLiteral("b"), U(2)}})},
        ReadCase{"repeated commas", QStringLiteral(R"({,,"a":1,,,"b":[,1,,2,]})"), true,
                 Map({{QStringLiteral("a"), U(1)}, {QStringLiteral("b"), QVariantList{U(1), U(2)}}})},
        ReadCase{"a repeated key keeps the last value", QStringLiteral(R"({"k":1,"k":"z"})"), true,
                 Map({{QStringLiteral("k"), QStringLiteral("z")}})},
        ReadCase{"a member name is read whatever token starts it", QStringLiteral(R"({-a":1})"), true,
                 Map({{QStringLiteral("a"), U(1)}})},
        ReadCase{"a member starting with no token", QStringLiteral(R"({a":1})"), false, QVariantMap()},
        ReadCase{"member without a colon", QStringLiteral(R"({"a" 1})"), false, QVariantMap()},
        ReadCase{"member without a value", QStringLiteral(R"({"a":})"), false, QVariantMap()},
        ReadCase{"unterminated object", QStringLiteral(R"({"a":1)"), false, QVariantMap()},
        ReadCase{"array closed after a comma", QStringLiteral("[1,]"), true, QVariantList{U(1)}},
        ReadCase{"array ending after a comma", QStringLiteral("[1, 2,"), false, QVariantList()},
        ReadCase{"a failure inside drops the outer value", QStringLiteral(R"([1, {"a": [2, ]]})"), false,
                 QVariantList()}),
    testsupport::CaseNameFromField(&ReadCase::label));

// Qt treats a null and an empty QString as equal in comparisons, so the difference is asked for
// directly.
TEST(VariantJson, AnEmptyStringReadsAsAnEmptyTextNotANullOne)
{
    bool success = false;
    const QVariant value = parse(QStringLiteral(R"("")"), success);
    ASSERT_TRUE(success);
    EXPECT_FALSE(value.isNull());
    EXPECT_FALSE(value.toString().isNull());
}

TEST(VariantJson, DeepNestingFailsInsteadOfExhaustingTheStack)
{
    // Builds balanced brackets: a depth of 2 gives [[]].
    const auto nested = [](int depth) { return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')); };
    bool success = false;
    EXPECT_TRUE(SameVariant(parse(nested(1), success), QVariantList()));
    EXPECT_TRUE(success);
    // 512 levels are the most the reader accepts; one more makes the whole text fail.
    parse(nested(512), success);
    EXPECT_TRUE(success);
    parse(nested(513), success);
    EXPECT_FALSE(success);
    // The brackets are never closed. The reader has to stop at its depth limit, long before 200000
    // nested levels, and give the empty list of a failed array.
    EXPECT_TRUE(SameVariant(parse(QString(200000, QLatin1Char('[')), success), QVariantList()));
    EXPECT_FALSE(success);
    parse(QString(200000, QLatin1Char('{')), success);
    EXPECT_FALSE(success);
}

struct WriteCase {
    const char* label;
    QVariant value;
    // A case that is expected to succeed needs a non-null array here, even for a short text.
    QByteArray expected; // null: the write fails
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.label << ": " << Shown(c.value); }

class VariantJsonWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(VariantJsonWrite, GivesTheTextOrFails)
{
    const WriteCase& c = GetParam();
    // Starts as the opposite of the expected flag, so serialize has to set it in either case.
    bool success = c.expected.isNull();
    const QByteArray text = serialize(c.value, success);
    EXPECT_EQ(success, !c.expected.isNull());
    EXPECT_EQ(text, c.expected);
    // An empty QByteArray equals a null one, so the comparison above cannot tell a failure from an
    // empty result.
    EXPECT_EQ(text.isNull(), c.expected.isNull());
    // Called without the flag, a failure shows only as the null result, and the text must be the
    // same.
    EXPECT_EQ(serialize(c.value), c.expected);
}

QVariantHash OneKeyHash()
{
    // QHash iterates in no fixed order, so a single key keeps the expected text predictable. The
    // quote inside it shows that names are escaped like any other string.
    QVariantHash hash;
    hash.insert(QStringLiteral("k\"ey"), true);
    return hash;
}

// Doubles are written with up to 20 significant digits, so 0.1 shows its stored value
// 0.10000000000000000555. 1e19 has 20 digits and is written out in full; 1e20 has 21 and takes the
// exponent form. A result with neither point nor exponent gets ".0", so 2.0 does not turn into an
// integer. Text is written as UTF-8, and only quotes, backslashes and the five usual control
// characters are escaped. The byte arrays with NUL pass their length, as a plain literal would end
// at the first NUL. One value that cannot be written fails the whole list or map.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantJsonWrite,
    ::testing::Values(
        WriteCase{"map", Map({{QStringLiteral("b"), QVariantList{QStringLiteral("x")}}, {QStringLiteral("a"), U(1)}}),
                  R"({ "a" : 1, "b" : [ "x" ] })"},
        WriteCase{"empty map", QVariantMap(), "{  }"},
        WriteCase{"hash", OneKeyHash(), R"({ "k\"ey" : true })"},
        WriteCase{"empty hash", QVariantHash(), "{  }"},
        WriteCase{"list", QVariantList{U(1), S(-2), QStringLiteral("s"), QVariant(), false, QVariantList{}},
                  R"([ 1, -2, "s", null, false, [  ] ])"},
        WriteCase{"string list", QStringList{QStringLiteral("a"), QStringLiteral("b c")}, R"([ "a", "b c" ])"},
        WriteCase{"string escapes", QStringLiteral("\\\"\b\f\n\r\t/"), R"("\\\"\b\f\n\r\t/")"},
        WriteCase{"other characters as they are", QString(QChar(0xE9)) + QChar(0x01) + QChar(0x20AC),
                  "\"\xC3\xA9\x01\xE2\x82\xAC\""},
        WriteCase{"null text", QString(), R"("")"},
        WriteCase{"byte array", QByteArray("b\"y\xC3\xA9\\"), "\"b\\\"y\xC3\xA9\\\\\""},
        WriteCase{"byte array with NUL bytes", QByteArray("a\0b", 3), QByteArray("\"a\0b\"", 5)},
        WriteCase{"double with a fraction", 3.5, "3.5"},
        WriteCase{"double without decimals", 2.0, "2.0"},
        WriteCase{"double below the exponent form", 1e19, "10000000000000000000.0"},
        WriteCase{"double in exponent form", 1e20, "1e+20"},
        WriteCase{"double with twenty digits", 0.1, "0.10000000000000000555"},
        WriteCase{"double not exact in binary", 1e25, "1.0000000000000000906e+25"},
        WriteCase{"small double", 1e-5, "1.0000000000000000818e-05"},
        WriteCase{"negative zero", -0.0, "-0.0"},
        WriteCase{"float", QVariant(2.5f), "2.5"},
        WriteCase{"not a number", std::nan(""), QByteArray()},
        WriteCase{"infinity", QVariantList{std::numeric_limits<double>::infinity()}, QByteArray()},
        WriteCase{"true", true, "true"},
        WriteCase{"false", false, "false"},
        WriteCase{"largest unsigned", U(std::numeric_limits<qulonglong>::max()), "18446744073709551615"},
        WriteCase{"largest unsigned long", QVariant::fromValue(std::numeric_limits<unsigned long>::max()),
                  "18446744073709551615"},
        WriteCase{"smallest signed", S(std::numeric_limits<qlonglong>::min()), "-9223372036854775808"},
        WriteCase{"int", -5, "-5"},
        WriteCase{"unsigned int", 7u, "7"},
        WriteCase{"invalid", QVariant(), "null"},
        WriteCase{"a date is written as its text", QDate(2024, 3, 4), R"("2024-03-04")"},
        WriteCase{"a rectangle fails", QRect(1, 2, 3, 4), QByteArray()},
        WriteCase{"a failing element fails the list", QVariantList{U(1), QRect(1, 2, 3, 4)}, QByteArray()},
        WriteCase{"a failing value fails the map", Map({{QStringLiteral("r"), QRect()}}), QByteArray()}),
    testsupport::CaseNameFromField(&WriteCase::label));

TEST(VariantJson, AStoredConfigurationReadsBackAsWritten)
{
    // The integers are made with U and S because parse returns those types; a plain int would come
    // back as qulonglong and differ. 0.75 is exact in binary, so no digits are lost, and the
    // quotes and the tab in the second field name have to survive escaping. The invalid variant is
    // written as null and read back as invalid.
    const QVariantMap config = Map({
        {QStringLiteral("columns"),
         QVariantList{Map({{QStringLiteral("field"), QStringLiteral("Last name")}, {QStringLiteral("index"), U(0)}}),
                      Map({{QStringLiteral("field"), QStringLiteral("Grade \"A\"\tB")}, {QStringLiteral("index"), U(3)}})}},
        {QStringLiteral("offset"), S(-4)},
        {QStringLiteral("scale"), 0.75},
        {QStringLiteral("skipFirst"), true},
        {QStringLiteral("separator"), QVariant()},
    });
    bool written = false;
    const QByteArray text = serialize(config, written);
    // If writing failed, text would be null, and a null text parses successfully, so the test must
    // stop here.
    ASSERT_TRUE(written);
    bool read = false;
    // serialize returns UTF-8 bytes while parse takes a QString, so the text is decoded in
    // between.
    const QVariant back = parse(QString::fromUtf8(text), read);
    ASSERT_TRUE(read);
    EXPECT_TRUE(SameVariant(back, config)) << text.toStdString();
}

} // namespace
