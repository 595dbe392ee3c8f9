/*
 * Checks the helpers that escape, split, trim, convert, parse and format text, mostly through
 * tables of cases run by parameterised tests. Pairs of helpers that undo each other are also run
 * back to back, so a change to one side has to be matched in the other. The number parsers report
 * refusal through errno, which the tests set before they call and read afterwards. The runtime
 * locale is process-wide state, so the tests that change it do so through an object that restores
 * it.
 */
#include "foundation/texthelpers.h"
#include "support/printers.h"

#include <cerrno>
#include <clocale>
#include <string>
#include <cmath>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

struct EscapeCase {
    const char16_t* text;
    const char16_t* escaped;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << testsupport::Quoted(c.text); }

class XmlEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscapeTest, EscapesForCharacterDataAndAttributes)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(XmlEscape(QString::fromUtf16(c.text)), QString::fromUtf16(c.escaped));
}

// Control characters are dropped, except that a tab stays and CR and LF become character
// references. An XML parser would turn raw line breaks inside an attribute into spaces, so the
// references are what keeps them.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEscapeTest,
    ::testing::Values(EscapeCase{u"a<b", u"a&lt;b"}, EscapeCase{u"a\u0007b", u"ab"}, EscapeCase{u"a\tb", u"a\tb"},
                      EscapeCase{u"1\r\n2", u"1&#xD;&#xA;2"},
                      EscapeCase{u"\"it's\" & <x>", u"&quot;it&apos;s&quot; &amp; &lt;x&gt;"},
                      EscapeCase{u"\u001f\u0001", u""}, EscapeCase{u"caf\u00e9 \u20ac", u"caf\u00e9 \u20ac"},
                      EscapeCase{u"", u""}),
    testsupport::PrintedName());

TEST(XmlUnescapeTest, TurnsTheNamedEntitiesAndTheLineBreaksOfTheEscaperBack)
{
    EXPECT_EQ(XmlUnescape(QStringLiteral("&lt;a&gt; &amp; &apos;b&apos; &quot;c&quot;")),
              QStringLiteral("<a> & 'b' \"c\""));
    EXPECT_EQ(XmlUnescape(QStringLiteral("line&#xA;break&#xD;")), QStringLiteral("line\nbreak\r"));
    // Only complete entities in the spellings the escaper uses are decoded. An unknown name, a
    // bare ampersand, a missing semicolon and other numeric references stay as they are.
    EXPECT_EQ(XmlUnescape(QStringLiteral("&nbsp; & &amp &#x9; &#10;")), QStringLiteral("&nbsp; & &amp &#x9; &#10;"));
    // A replaced ampersand is not looked at again.
    EXPECT_EQ(XmlUnescape(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    EXPECT_EQ(XmlUnescape(QStringLiteral("&amp;#xA;")), QStringLiteral("&#xA;"));
    // What the escaper writes reads back unchanged, however often it goes round.
    const QString text = QStringLiteral("two\r\nlines & <more>, \"quoted\" &#xA;");
    // The text holds real line breaks as well as the literal characters "&#xA;". The literal is
    // escaped to "&amp;#xA;" and the real line feed to "&#xA;", so the two stay apart on the way
    // back.
    EXPECT_EQ(XmlUnescape(XmlEscape(text)), text);
    EXPECT_EQ(XmlUnescape(XmlEscape(XmlUnescape(XmlEscape(text)))), text);
}

TEST(XmlEscapeTest, RoundTripsTextWithoutLineBreaks)
{
    const QString text = QStringLiteral("<tag attr=\"v\">Tom & Jerry's</tag>");
    EXPECT_EQ(XmlUnescape(XmlEscape(text)), text);
    EXPECT_EQ(XmlEscape(CStringW(u"a<b")), CStringW(u"a&lt;b"));
}

// On top of the XML escapes, "=" and "," inside a key or value become "&equals;" and "&comma;".
// That leaves the raw characters free to act as separators, and decoding has to split at them
// before it turns the entities back.
TEST(KeyValueListTest, EscapesKeysAndValuesAndDecodesBack)
{
    QMap<QString, QString> map;
    map.insert(QStringLiteral("a=b"), QStringLiteral("x,y"));
    map.insert(QStringLiteral("B"), QStringLiteral("<1>"));
    const QString text = EncodeKeyValueList(map);
    // Ordinal key order: "B" (0x42) before "a" (0x61).
    EXPECT_EQ(text, QStringLiteral("B=&lt;1&gt;,a&equals;b=x&comma;y"));
    EXPECT_EQ(DecodeKeyValueList(text), map);
    // A comparison with QString() holds for null and empty strings alike, so this and the similar
    // checks below ask only for emptiness.
    EXPECT_EQ(EncodeKeyValueList({}), QString());
}

struct DecodeCase {
    const char* text;
    std::vector<std::pair<const char*, const char*>> entries;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << testsupport::Quoted(c.text); }

class DecodeKeyValueListTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeKeyValueListTest, Decodes)
{
    QMap<QString, QString> expected;
    for (const auto& e : GetParam().entries)
        expected.insert(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
    EXPECT_EQ(DecodeKeyValueList(QString::fromUtf8(GetParam().text)), expected);
}

// Empty pieces between commas are skipped, but an empty key or an empty value is accepted:
// ",,a=,=b" gives two entries, "a" with no text and "b" under the empty key. A piece without "="
// is dropped and does not spoil its neighbours.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeKeyValueListTest,
    ::testing::Values(
        // A value holding a raw "=" splits into three parts and is dropped.
        DecodeCase{"a=1,b=x=y,c=3", {{"a", "1"}, {"c", "3"}}},
        // The later of two equal keys wins.
        DecodeCase{"k=first,k=second", {{"k", "second"}}},
        DecodeCase{"no equals sign here", {}},
        DecodeCase{",,a=,=b", {{"a", ""}, {"", "b"}}},
        DecodeCase{"", {}}),
    testsupport::PrintedName());

struct TokenCase {
    const char16_t* source;
    char16_t delimiter;
    const char16_t* field;
    const char16_t* rest;
};

void PrintTo(const TokenCase& c, std::ostream* out)
{
    const std::string delimiter = c.delimiter == u'|'    ? "bar"
                                  : c.delimiter == u'\t' ? "tab"
                                                         : testsupport::Quoted(std::u16string(1, c.delimiter));
    *out << testsupport::Quoted(c.source) << " at " << delimiter;
}

class ExtractTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ExtractTokenTest, RemovesTheFirstField)
{
    const TokenCase& c = GetParam();
    QString source = QString::fromUtf16(c.source);
    // The call returns the field and cuts it, with its delimiter, from the source in place, so the
    // remainder can be compared only afterwards. The CStringW overload has to give the same two
    // results.
    EXPECT_EQ(ExtractToken(source, QChar(c.delimiter)), QString::fromUtf16(c.field));
    EXPECT_EQ(source, QString::fromUtf16(c.rest));
    CStringW wide(c.source);
    EXPECT_EQ(ExtractToken(wide, c.delimiter), CStringW(c.field));
    EXPECT_EQ(wide, CStringW(c.rest));
}

// A delimiter inside quotes does not end the field, and a doubled quote stands for one:
// "x""y"|more gives x"y and leaves more. Only one delimiter is removed per call, so a, tab, tab, b
// leaves a tab and b, and the empty field between the tabs is not lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractTokenTest,
    ::testing::Values(TokenCase{u"a|b", u'|', u"a", u"b"}, TokenCase{u"\"x\"\"y\"|more", u'|', u"x\"y", u"more"},
                      TokenCase{u"only", u'\t', u"only", u""}, TokenCase{u"", u'|', u"", u""},
                      TokenCase{u"|lead", u'|', u"", u"lead"}, TokenCase{u"a\t\tb", u'\t', u"a", u"\tb"},
                      // No quote before the delimiter: up to the last quote.
                      TokenCase{u"\"ab\"c|d", u'|', u"ab", u""},
                      // A lone opening quote: all that follows.
                      TokenCase{u"\"abc", u'|', u"abc", u""},
                      TokenCase{u"\"a|b\"|c", u'|', u"a|b", u"c"}),
    testsupport::PrintedName());

TEST(ExtractTokenTest, SplitsALineUntilNothingIsLeft)
{
    QString line = QStringLiteral("1\t\"Smith, \"\"Jo\"\"\"\t\t4");
    QStringList fields;
    // The loop ends because a call removes at least a delimiter or else takes all that is left.
    // The three quotes after Jo are a doubled quote followed by the closing one, and the two tabs
    // before 4 yield the empty third field.
    while (!line.isEmpty())
        fields << ExtractToken(line, QLatin1Char('\t'));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("1"), QStringLiteral("Smith, \"Jo\""), QString(), QStringLiteral("4")}));
}

TEST(TrimTest, MidTrimmedClampsAndTrimsBlanksOnly)
{
    const QString line = QStringLiteral("  ab  \tcd  ");
    // The line has 11 characters with the tab at index 6. A start of -5 is raised to 0, which
    // leaves "  a" to trim, and 100 is cut back to the end of the line. The tab survives because
    // only spaces are trimmed.
    EXPECT_EQ(MidTrimmed(line, 0, 6), QStringLiteral("ab"));
    EXPECT_EQ(MidTrimmed(line, 6, 100), QStringLiteral("\tcd"));
    EXPECT_EQ(MidTrimmed(line, -5, 3), QStringLiteral("a"));
    EXPECT_EQ(MidTrimmed(line, 50, 60), QString());
    EXPECT_EQ(MidTrimmed(line, 4, 2), QString());
    EXPECT_EQ(TrimSpaces(QStringLiteral(" \t x \t ")), QStringLiteral("\t x \t"));
    EXPECT_EQ(TrimSpaces(CStringW(u"  y ")), CStringW(u"y"));
}

TEST(XmlElementTextTest, TakesTheTextBetweenTheFirstTags)
{
    // The search stops at the first element, so the second id is ignored. A closing tag that comes
    // before the opening one, or is absent, gives the same empty result as an element with no
    // text.
    EXPECT_EQ(GetXmlElementText(QStringLiteral("<r><id>42</id><id>7</id></r>"), QStringLiteral("id")),
              QStringLiteral("42"));
    EXPECT_EQ(GetXmlElementText(QStringLiteral("<id></id>"), QStringLiteral("id")), QString());
    EXPECT_EQ(GetXmlElementText(QStringLiteral("</id>x<id>"), QStringLiteral("id")), QString());
    EXPECT_EQ(GetXmlElementText(QStringLiteral("<id>open"), QStringLiteral("id")), QString());
}

TEST(CodePageTest, ConvertsBetweenWideTextAndCodePages)
{
    const QString text = QStringLiteral("Gr\u00fc\u00dfe \u20ac");
    EXPECT_EQ(WideToCodePage(text, 65001), text.toUtf8());
    // The literal is split before the e because a hex escape takes in all hex digits that follow;
    // "\xdfe" would be read as one oversized character.
    EXPECT_EQ(WideToCodePage(text, 1252), QByteArray("Gr\xfc\xdf" "e \x80"));
    // Code page 0 is the ANSI default on Windows and has to read these bytes as 1252 does.
    EXPECT_EQ(CodePageToWide(QByteArray("Gr\xfc\xdf" "e \x80"), 0), text);
    EXPECT_EQ(CodePageToWide(QByteArray("\x8e"), 437), QStringLiteral("\u00c4"));
    // A character the code page lacks becomes "?".
    EXPECT_EQ(WideToCodePage(QStringLiteral("\u4e2d"), 1252), QByteArray("?"));
    // An unknown code page gives an empty result and no exception, just as empty input does on the
    // next line.
    EXPECT_TRUE(WideToCodePage(text, 12345).isEmpty());
    EXPECT_TRUE(WideToCodePage(QString(), 65001).isEmpty());
    // The text is escaped and encoded in one call: the accented letter becomes two UTF-8 bytes and
    // "<" becomes an entity.
    EXPECT_EQ(ToXmlUtf8(QStringLiteral("\u00e9<")), QByteArray("\xc3\xa9&lt;"));
    EXPECT_EQ(CStringToUtf8(CStringW(u"\u00e9")), CStringA("\xc3\xa9"));
    EXPECT_EQ(QStringToCString(QStringLiteral("ab")), CStringW(u"ab"));
}

TEST(CodePageTest, Utf8ToCStringFailsOnlyWhenNothingCameOfText)
{
    QString out = QStringLiteral("old");
    // Empty input counts as success and still overwrites the output, so "old" must not survive.
    EXPECT_TRUE(Utf8ToCString(QByteArray(), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(Utf8ToCString(QByteArray("\xc3\xa9"), out));
    EXPECT_EQ(out, QStringLiteral("\u00e9"));
    CStringW wide;
    EXPECT_TRUE(Utf8ToCString(CStringA("ok"), wide));
    EXPECT_EQ(wide, CStringW(u"ok"));
}

struct NumberCase {
    const char* text;
    const char* localePoint;
    double value;
    int error; // errno after the call
};

void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << testsupport::Quoted(c.text) << (std::string(c.localePoint) == "," ? " with comma" : " with point");
}

class ParseDoubleTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseDoubleTest, ReadsAPointWhateverTheLocale)
{
    const NumberCase& c = GetParam();
    // This value is neither 0 nor ERANGE, so the check below passes only if the parser sets errno
    // itself, on success as well as on refusal.
    errno = 12345;
    const double v = ParseDoubleWithPoint(QString::fromUtf8(c.text), QString::fromUtf8(c.localePoint));
    EXPECT_EQ(errno, c.error) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
}

// The point is accepted under either setting, the comma only where it is the locale's mark. D
// works as an exponent letter, so "2D-1" is 2 * 10^-1 = 0.2. Overflow gives 0 with ERANGE, not
// infinity. Since 0 is also a valid number, only errno tells a refusal from a zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDoubleTest,
    ::testing::Values(NumberCase{" 2.5 ", ",", 2.5, 0}, NumberCase{" 2,5 ", ",", 2.5, 0},
                      NumberCase{" 2,5 ", ".", 0, ERANGE}, NumberCase{"2.5", ".", 2.5, 0},
                      NumberCase{"12abc", ".", 0, ERANGE}, NumberCase{"", ".", 0, ERANGE},
                      NumberCase{"   ", ".", 0, ERANGE}, NumberCase{"-1.5e3", ".", -1500, 0},
                      NumberCase{"1.5d2", ".", 150, 0}, NumberCase{"2D-1", ".", 0.2, 0},
                      NumberCase{"+7", ".", 7, 0}, NumberCase{".5", ",", 0.5, 0},
                      NumberCase{"1.2.3", ".", 0, ERANGE}, NumberCase{"1e999", ".", 0, ERANGE},
                      // Passes the character filter but is no number.
                      NumberCase{"1e", ".", 0, ERANGE}, NumberCase{"+-1", ".", 0, ERANGE},
                      NumberCase{"1-2", ".", 0, ERANGE}, NumberCase{".", ".", 0, ERANGE},
                      NumberCase{"0x10", ".", 0, ERANGE}, NumberCase{"inf", ".", 0, ERANGE}),
    testsupport::PrintedName());

// Sets the C runtime's numeric locale for the life of the object.
class NumericLocale {
public:
    // A null name only queries the current locale. If the requested one is not available,
    // setlocale returns null and changes nothing, and the destructor then sets the locale that is
    // still in force.
    explicit NumericLocale(const char* name)
        : m_saved(std::setlocale(LC_NUMERIC, nullptr)), m_set(std::setlocale(LC_NUMERIC, name) != nullptr)
    {
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    bool IsSet() const { return m_set; }

private:
    // Members are initialised in the order of declaration, so this one must stay first: it has to
    // record the old locale before m_set's initialiser switches it. It is a copy because a later
    // setlocale call may overwrite the string the runtime returned.
    std::string m_saved;
    bool m_set;
};

TEST(ParseDoubleTest, OverloadsUseTheCLocalesPoint)
{
    NumericLocale c("C");
    errno = 0;
    EXPECT_DOUBLE_EQ(ParseDouble(QStringLiteral("3.25")), 3.25);
    EXPECT_DOUBLE_EQ(ParseDouble(QByteArray(" -0.5 ")), -0.5);
    EXPECT_DOUBLE_EQ(ParseDouble("1d1"), 10);
    EXPECT_DOUBLE_EQ(ParseDouble(CStringW(u"4")), 4);
    EXPECT_DOUBLE_EQ(ParseDouble(CStringA("8.0")), 8);
    // In the "C" locale the comma is no decimal mark, so the whole text is refused instead of
    // being read as 1.
    EXPECT_EQ(ParseDouble("1,5"), 0);
    EXPECT_EQ(errno, ERANGE);
}

TEST(ParseDoubleTest, AcceptsTheCommaOfAGermanRuntimeLocaleWhereInstalled)
{
    NumericLocale german("de_DE.UTF-8");
    if (!german.IsSet())
        return; // the machine has no such locale; ParseDoubleWithPoint covers the rule
    errno = 0;
    EXPECT_DOUBLE_EQ(ParseDouble(QStringLiteral(" 2,5 ")), 2.5);
    EXPECT_DOUBLE_EQ(ParseDouble(QByteArray(" 2.5 ")), 2.5);
    EXPECT_EQ(errno, 0);
}

struct FormatCase {
    double value;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << "double " << c.value; }

class FormatDoubleTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDoubleTest, FormatsSevenSignificantDigits)
{
    EXPECT_EQ(FormatDouble(GetParam().value), QString::fromLatin1(GetParam().text));
}

// The results follow the %.7g style of C, with ".0" added when there is neither a point nor an
// exponent. 1234567.8 rounds to the seven digits 1234568 and becomes "1234568.0", while 12345678
// needs eight digits and switches to "1.234568e+07".
INSTANTIATE_TEST_SUITE_P(Cases, FormatDoubleTest,
                         ::testing::Values(FormatCase{100, "100.0"}, FormatCase{0.5, "0.5"}, FormatCase{12, "12.0"},
                                           FormatCase{0, "0.0"}, FormatCase{-3.25, "-3.25"},
                                           FormatCase{1.0 / 3, "0.3333333"}, FormatCase{1234567.8, "1234568.0"},
                                           FormatCase{12345678, "1.234568e+07"}, FormatCase{0.00001, "1e-05"}),
                         testsupport::PrintedName());

TEST(FormatDoubleTest, ReadsBackThroughParseDouble)
{
    for (double v : {0.1, 2.5, -77.125, 1e-7, 6.02e23}) {
        errno = 0;
        const double back = ParseDouble(FormatDouble(v));
        EXPECT_EQ(errno, 0);
        // Rounding to seven significant digits moves a value by at most 5e-7 of its size, so a
        // relative tolerance of 1e-6 covers it. An exact comparison would fail for values with
        // more digits.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6);
    }
}

} // namespace

// This type and its fixture stand outside the unnamed namespace, so their names must stay unique
// among the files linked into the same test program.
struct LeadingIntegerCase {
    const char* text;
    int value;
};

void PrintTo(const LeadingIntegerCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class LeadingIntegerTest : public ::testing::TestWithParam<LeadingIntegerCase> {};

TEST_P(LeadingIntegerTest, ReadsTheDigitsAtTheStartAsTheCRunTimeDoes)
{
    EXPECT_EQ(ReadLeadingInteger(QString::fromLatin1(GetParam().text)), GetParam().value);
    EXPECT_EQ(ReadLeadingInteger(QString::fromLatin1(GetParam().text).toStdU16String()), GetParam().value);
}

// White space is skipped, then at most one sign is taken, and digits must follow at once: "- 4"
// and "+-5" give 0, as does text without a number. Leading zeros do not mean octal. Values beyond
// int are clamped, so 2147483647 and 2147483648 both read as INT_MAX and a caller cannot tell them
// apart.
INSTANTIATE_TEST_SUITE_P(Texts, LeadingIntegerTest,
                         ::testing::Values(LeadingIntegerCase{"12a", 12}, LeadingIntegerCase{" \t-7x", -7},
                                           LeadingIntegerCase{"+3", 3}, LeadingIntegerCase{"x3", 0},
                                           LeadingIntegerCase{"", 0}, LeadingIntegerCase{"- 4", 0},
                                           LeadingIntegerCase{"99999999999", INT_MAX},
                                           LeadingIntegerCase{"-99999999999", INT_MIN},
                                           LeadingIntegerCase{"\n\r 0042 7", 42}, LeadingIntegerCase{"+-5", 0},
                                           LeadingIntegerCase{"2147483647", INT_MAX},
                                           LeadingIntegerCase{"2147483648", INT_MAX},
                                           LeadingIntegerCase{"-2147483648", INT_MIN},
                                           LeadingIntegerCase{"-2147483649", INT_MIN},
                                           LeadingIntegerCase{"1234567890123", INT_MAX}));
