/*
 * Checks dialect sniffing, header detection and row reading on short literal texts, then on large
 * ones where time or buffer size matters. Three table-driven suites run one body over a list of
 * cases, and separate tests cover what needs a built text or several calls. A test puts a
 * QTextStream over a local QString and gives the stream to CsvSniffer or CsvReader; the stream
 * keeps a pointer to the string, so the string has to outlive it. Sniffing looks ahead in the same
 * stream that is read afterwards, so several tests also check that the position comes back.
 */
#include "import/csvreader.h"
#include "import/csvsniffer.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// A text and the dialect expected from it. A 0 in delimiter or quote stands for none, because
// QChar(0) equals a null QChar.
struct SniffCase {
    const char* what;
    const char* text;
    char delimiter;
    char quote;
    bool doublequote;
    bool skipinitialspace;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SniffCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const SniffCase& c, std::ostream* os)
{
    *os << c.what;
}

class SniffTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SniffTest, FindsTheDialect)
{
    const SniffCase& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    QTextStream stream(&text);
    const CsvDialect dialect = CsvSniffer().sniff(stream, {});
    EXPECT_EQ(dialect.delimiter, QChar(c.delimiter));
    EXPECT_EQ(dialect.quotechar, QChar(c.quote));
    EXPECT_EQ(dialect.doublequote, c.doublequote);
    EXPECT_EQ(dialect.skipinitialspace, c.skipinitialspace);
    // Whoever reads after the sniff needs the text from its start, so the look-ahead must be
    // undone even when nothing was found, as with EmptyText.
    EXPECT_EQ(stream.pos(), 0);
}

// In OneColumnOfQuotedValues the double quote stands twice in each of the three lines, while a
// letter stands in one line only. The quote therefore comes out as the delimiter, and the quote
// character is expected to be none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SniffTest,
    ::testing::Values(
        // No quoted field: letters and the semicolon all agree in one line; the preferred wins.
        SniffCase{"OneLineTwoWordsBySemicolon", "alpha;beta", ';', 0, false, false},
        // Only pattern 4 matches: a quote but no delimiter, so the frequency guess replaces all.
        SniffCase{"OneColumnOfQuotedValues", "\"a\"\n\"b\"\n\"c\"", '"', 0, false, false},
        SniffCase{"QuotedFieldsWithASpaceAfterEveryComma", "\"a\", \"b\", \"c\"\n\"d\", \"e\", \"f\"", ',', '"', false,
                  true},
        SniffCase{"QuotedFieldsWithoutSpaces", "\"a\",\"b\"\n\"c\",\"d\"", ',', '"', false, false},
        SniffCase{"DoubledQuoteInsideAQuotedField", "x,\"say \"\"hi\"\"\",y\nz,\"w\",v", ',', '"', true, false},
        SniffCase{"ApostrophesQuoteByTab", "'a'\t'b'\n'c'\t'd'", '\t', '\'', false, false},
        SniffCase{"TabsWithoutQuotes", "name\tage\nann\t12\nbob\t13", '\t', 0, false, false},
        // 9 of 10 lines agree: the score 8 stays below 0.91 of 10, and nothing else agrees.
        SniffCase{"NineLinesOfTenAgreeChoosesNothing", "a,k\nb,l\nc,m\nd,n\ne,o\nf,p\ng,q\nh,r\ni,s\nzz", 0, 0, false,
                  false},
        SniffCase{"EmptyText", "", 0, 0, false, false}));

TEST(CsvSniffer, SniffFromTheMiddleChecksDoubledQuotesFromTheStartAndReturnsThere)
{
    // The doubled quote sits in the first line only; the sniff starts at the second line.
    QString text = QStringLiteral("\"a \"\"b\"\"\",\"c\"\n\"d\",\"e\"\n\"f\",\"g\"");
    QTextStream stream(&text);
    stream.readLine();
    // The first line takes 14 characters with its line feed, so this is 14. From here on no quote
    // is doubled: doublequote can only become true by looking at the text before this position.
    const qint64 second = stream.pos();
    const CsvDialect dialect = CsvSniffer().sniff(stream, {});
    EXPECT_EQ(dialect.delimiter, QLatin1Char(','));
    EXPECT_TRUE(dialect.doublequote);
    EXPECT_EQ(stream.pos(), second);
}

// No field here begins with a space, yet skipinitialspace is expected. The empty first line holds
// no commas and no commas followed by a space, and the rule compares these two counts, 0 and 0.
TEST(CsvSniffer, AnEmptyFirstLineMakesTheSpaceRuleHold)
{
    // One empty line in ten keeps every score below the threshold until the third pass.
    QString text = QStringLiteral("\n");
    // With the empty line this makes 30 lines. Lines with one comma less the line without give 8
    // of 10, then 18 of 20 (0.90), then 28 of 30 (0.93), which is the first to pass 0.91.
    for (int i = 0; i < 29; ++i)
        text += QStringLiteral("a,b\n");
    text.chop(1);
    QTextStream stream(&text);
    const CsvDialect dialect = CsvSniffer().sniff(stream, {});
    EXPECT_EQ(dialect.delimiter, QLatin1Char(','));
    EXPECT_TRUE(dialect.skipinitialspace);
}

TEST(CsvSniffer, AllowedDelimitersLimitTheChoice)
{
    QString text = QStringLiteral("a;b,c\nd;e,f\ng;h,i");
    QTextStream stream(&text);
    EXPECT_EQ(CsvSniffer().sniff(stream, {}).delimiter, QLatin1Char(','));
    // Comma and semicolon both stand once in each line, so only the allowed list turns the choice.
    // This second sniff uses the same stream and depends on the first having put the position
    // back.
    EXPECT_EQ(CsvSniffer().sniff(stream, {QLatin1Char(';')}).delimiter, QLatin1Char(';'));
}

TEST(CsvSniffer, ElevenToNineteenLinesWithoutAgreementInTheFirstTenEndWithout)
{
    // Each letter stands in one line only; line 10 lacks the comma.
    QString text;
    for (int i = 0; i < 15; ++i) {
        text += QChar('a' + i);
        if (i != 9)
            text += QLatin1Char(',');
        // Upper case after lower case keeps the two letters of a line different characters, so no
        // letter can agree between lines and win in place of the comma.
        text += QChar('A' + i);
        text += QLatin1Char('\n');
    }
    text.chop(1);
    QTextStream stream(&text);
    EXPECT_TRUE(CsvSniffer().sniff(stream, {}).delimiter.isNull());
}

struct HeaderCase {
    const char* what;
    const char* text;
    bool header;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.what;
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// The dialect is passed with its defaults, which name no delimiter, so a case states nothing but
// the text and the answer.
TEST_P(HeaderTest, AnswersWhetherTheFirstRowNamesTheColumns)
{
    const HeaderCase& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    QTextStream stream(&text);
    EXPECT_EQ(CsvSniffer().hasHeader(stream, CsvDialect()), c.header);
    EXPECT_EQ(stream.pos(), 0);
}

// A column speaks for a header when its first cell differs in kind from those below: "age" is no
// number but 12 and 13 are. Texts are compared by length, so in SameLengthTextsBelow "ab" over
// "ef" and "ij", all 2 long, speaks against one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTest,
    ::testing::Values(HeaderCase{"NamesOverNumbers", "name,age,height\nann,12,1.52\nbob,13,1.61", true},
                      HeaderCase{"NumbersOnly", "1,2,3\n4,5,6\n7,8,9", false},
                      // Every column still has no class, and nothing converts to no class.
                      HeaderCase{"SingleRow", "name,age", true},
                      HeaderCase{"SameLengthTextsBelow", "ab,cd\nef,gh\nij,kl", false},
                      // The age column has an empty field and does not vote; names votes no.
                      HeaderCase{"EmptyFieldRemovesAColumn", "nm,age\nab,12\ncd,\nef,14", false},
                      HeaderCase{"EmptyText", "", false}));

// The expected rows are UTF-8 literals; the test body turns them into QStringLists so that they
// compare directly with what the reader gives.
struct ReadCase {
    const char* what;
    const char* text;
    char delimiter;
    std::vector<std::vector<const char*>> rows;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, GivesTheRows)
{
    const ReadCase& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    QTextStream stream(&text);
    CsvDialect dialect;
    // Naming the delimiter keeps sniffing out of these cases. The quote character stays at its
    // default, and the quoted cases show that the double quote is then used.
    dialect.delimiter = QChar(c.delimiter);
    CsvReader reader(stream, dialect);
    QList<QStringList> rows;
    while (reader.readNext())
        rows << reader.row();
    QList<QStringList> expected;
    for (const auto& row : c.rows) {
        QStringList fields;
        for (const char* field : row)
            fields << QString::fromUtf8(field);
        expected << fields;
    }
    EXPECT_EQ(rows, expected);
}

// Some pairs differ by little. An empty line is a row of one empty field, not a row without
// fields. A delimiter at a line's end adds an empty field when another line follows ("a,\nb"), but
// not at the end of the text ("a,b,"). A quote alone in its field is kept, while one with text
// after it is dropped even if it never closes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTest,
    ::testing::Values(
        ReadCase{"ThreeWords", "a,b,c", ',', {{"a", "b", "c"}}},
        ReadCase{"TwoCommasInARow", "a,,c", ',', {{"a", "", "c"}}},
        ReadCase{"EmptyLine", "a\n\nb", ',', {{"a"}, {""}, {"b"}}},
        ReadCase{"QuotedDelimiterAndLineBreak", "\"a,\nb\",c\nd", ',', {{"a,\nb", "c"}, {"d"}}},
        ReadCase{"TwoQuotesGiveAnEmptyField", "\"\",x", ',', {{"", "x"}}},
        ReadCase{"ASingleQuoteStays", "\",x", ',', {{"\"", "x"}}},
        ReadCase{"DoubledQuotesUnquotedAreHalved", "a\"\"b,c", ',', {{"a\"b", "c"}}},
        ReadCase{"DoubledQuotesQuotedAreHalved", "\"a\"\"b\",c", ',', {{"a\"b", "c"}}},
        // A quote that does not close is no part of the value; the reader tells the cell.
        ReadCase{"OpeningQuoteWithoutClosingIsDropped", "\"ab,c", ',', {{"ab", "c"}}},
        ReadCase{"UnclosedQuoteSpansNoLines", "\"ab\ncd,e", ',', {{"ab"}, {"cd", "e"}}},
        ReadCase{"SpaceAfterDelimiterStays", "a, b", ',', {{"a", " b"}}},
        ReadCase{"TrailingDelimiterBeforeAnotherLine", "a,\nb", ',', {{"a", ""}, {"b"}}},
        ReadCase{"TrailingDelimiterOnTheLastLine", "a,b,", ',', {{"a", "b"}}},
        ReadCase{"TabMakesCommasOrdinary", "a,b\tc", '\t', {{"a,b", "c"}}},
        ReadCase{"QuoteThatIsNotFollowedByATerminatorIsNotClosing", "\"a\"b,c", ',', {{"a\"b", "c"}}},
        ReadCase{"LoneQuoteAtTheEndOfALine", "a,\"\nb", ',', {{"a", "\""}, {"b"}}},
        // Where the quote is the delimiter too, the greedy run backs off to a doubled pair.
        ReadCase{"QuoteAsDelimiter", "a\"b", '"', {{"a", "b"}}},
        ReadCase{"QuoteAsDelimiterBacksOffToAPair", "\"a\"\"b", '"', {{"a", "b"}}}));

// The texts are 300000 characters each. No time is measured: a search that is not linear shows as
// a test that does not end.
TEST(CsvSniffer, LongRunsOfUnclosedQuotesSniffInLinearTime)
{
    // A backtracking search tries every start against the rest of the window: hours here.
    const QString texts[] = {QStringLiteral(",\"a").repeated(100000), QString(300000, QLatin1Char('"')),
                             QStringLiteral("\"a\n").repeated(100000), QStringLiteral(",\"\"").repeated(100000)};
    // The loop copies each text because QTextStream takes a pointer to a QString that is not
    // const.
    for (QString text : texts) {
        QTextStream stream(&text);
        const CsvDialect dialect = CsvSniffer().sniff(stream, {});
        EXPECT_NE(dialect.delimiter, QLatin1Char('\n'));
        // The answer does not matter here, only that the call ends and leaves the stream at its
        // start.
        CsvSniffer().hasHeader(stream, dialect);
        EXPECT_EQ(stream.pos(), 0);
    }
}

TEST(CsvReader, SniffsWhenGivenNoDelimiter)
{
    QString text = QStringLiteral("a;b;c\nd;e;f");
    QTextStream stream(&text);
    CsvReader reader(stream, CsvDialect());
    EXPECT_EQ(reader.delimiter(), QLatin1Char(';'));
    // The text holds no quote, for which the sniffer alone reports none; the reader falls back to
    // the double quote.
    EXPECT_EQ(reader.quotechar(), QLatin1Char('"'));
    ASSERT_TRUE(reader.readNext());
    EXPECT_EQ(reader.row(), QStringList({"a", "b", "c"}));
}

TEST(CsvReader, HoldsAboutTheLimitAheadWhateverTheFileSize)
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%1,some text here\n").arg(i);
    QTextStream stream(&text);
    CsvDialect dialect;
    dialect.delimiter = QLatin1Char(',');
    CsvReader reader(stream, dialect);
    int rows = 0;
    while (reader.readNext()) {
        // The number at the start of a line shows that no row is lost or repeated while the buffer
        // is refilled. value(0) gives an empty string for a row without fields, where an index
        // would be out of range.
        ASSERT_EQ(reader.row().value(0), QString::number(rows));
        ++rows;
        // The longest line has 20 characters with its line feed, so the slack of 40 is two such
        // lines, little beside the roughly 99000 characters of the text.
        ASSERT_LE(reader.fillBuffer().size(), CsvLookAhead::Limit + 40);
    }
    EXPECT_EQ(rows, 5000);
}

// Rows longer than the look-ahead, unquoted or quoted over several lines, come back whole
// and are followed by no row the file does not have.
TEST(CsvReader, CellsLongerThanTheLookAheadGiveTheirRowsOnly)
{
    const QString plain(50000, QLatin1Char('x'));
    QString lines;
    for (int i = 0; i < 5000; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    lines += QStringLiteral("with \"\"quotes\"\" and, a comma");
    const QString quoted = QStringLiteral("\"") + lines + QStringLiteral("\"");
    struct Case {
        const char* what;
        QString text;
        QList<QStringList> rows;
    };
    // The expected value of the quoted cell: the outer quotes go, doubled ones are halved, and the
    // comma and line feeds inside stay.
    const QString unquotedLines = QString(lines).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    const Case cases[] = {
        {"LongUnquotedCell", QStringLiteral("1,") + plain + QStringLiteral("\n2,b\n3,c\n"),
         {{"1", plain}, {"2", "b"}, {"3", "c"}}},
        {"LongCellOnTheLastButOneLine", QStringLiteral("1,a\n2,") + plain + QStringLiteral("\n3,c"),
         {{"1", "a"}, {"2", plain}, {"3", "c"}}},
        {"LongCellThenAnEmptyLine", QStringLiteral("1,") + plain + QStringLiteral("\n\n3,c"),
         {{"1", plain}, {""}, {"3", "c"}}},
        {"LongQuotedCellOverManyLines", QStringLiteral("1,") + quoted + QStringLiteral(",end\n2,b\n"),
         {{"1", unquotedLines, "end"}, {"2", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString text = c.text;
        QTextStream stream(&text);
        CsvDialect dialect;
        dialect.delimiter = QLatin1Char(',');
        CsvReader reader(stream, dialect);
        QList<QStringList> rows;
        while (reader.readNext()) {
            rows << reader.row();
            // A closing quote that lies beyond the look-ahead still closes its cell, so the long
            // quoted cell must not be reported as unclosed.
            EXPECT_TRUE(reader.unclosedColumns().isEmpty());
        }
        // This has to stop the test on a mismatch, since the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(rows.size(), c.rows.size());
        // Comparing with == keeps a failure to the row number; EXPECT_EQ would print cells of
        // 50000 characters.
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_TRUE(rows[i] == c.rows[i]) << "row " << i + 1;
    }
}

// The cells whose quote does not close are told with their row; the rows after them read
// as they stand.
TEST(CsvReader, TellsTheCellsWhoseQuoteDoesNotClose)
{
    // A later quote closes a cell only before a delimiter or a line end, and here a letter follows
    // each one. In "h"x the second quote therefore stays in the value, giving h"x, and column 0 is
    // reported.
    QString text = QStringLiteral("a;\"b;c\n\"d;\"e\nf;\"g\n\"h\"x;i\n");
    QTextStream stream(&text);
    CsvDialect dialect;
    dialect.delimiter = QLatin1Char(';');
    CsvReader reader(stream, dialect);
    QList<QStringList> rows;
    QList<QList<int>> unclosed;
    while (reader.readNext()) {
        rows << reader.row();
        // The columns count from 0 and belong to the current row, so they are taken before the
        // next readNext().
        unclosed << reader.unclosedColumns();
    }
    EXPECT_EQ(rows, (QList<QStringList>{{"a", "b", "c"}, {"d", "e"}, {"f", "g"}, {"h\"x", "i"}}));
    EXPECT_EQ(unclosed, (QList<QList<int>>{{1}, {0, 1}, {1}, {0}}));
}

TEST(CsvReader, ManyUnclosedQuotesReadInLinearTime)
{
    // Every field opens a quote that never closes: a backtracking reader rescans the whole
    // look-ahead for each field.
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("\"a,\"b,\"c\n");
    QTextStream stream(&text);
    CsvDialect dialect;
    dialect.delimiter = QLatin1Char(',');
    CsvReader reader(stream, dialect);
    int rows = 0;
    while (reader.readNext())
        ++rows;
    // An unclosed quote ends with its line. If one ran on over the line feed, rows would merge and
    // the count would fall below 20000.
    EXPECT_EQ(rows, 20000);
}

} // namespace
