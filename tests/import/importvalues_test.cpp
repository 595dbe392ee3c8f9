/*
 * Checks how the text of imported cells turns into typed values and how a table's layout turns
 * into a key. Tables of cases cover reading a date, guessing date orders and classifying a cell.
 * The remaining tests split dates into parts, convert whole rows of a small in-memory model, and
 * compare the keys of short CSV texts. The date and row conversions get a fixed current year, so
 * results for two-digit years don't change with the calendar.
 */
#include "import/csvmodel.h"
#include "import/importedfields.h"
#include "import/importfilemodel.h"
#include "import/importvalues.h"
#include "foundation/localehelpers.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The cases at the edge of the two-digit window depend on this value: with 2026 the window is 1946
// to 2045, so "45" reads as 2045 and "46" as 1946. Changing the year means moving those cases too.
constexpr int ThisYear = 2026;

struct DateCase {
    const char* what;
    const char* text;
    int order;
    QDate date; // invalid: no date
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of DateCase. As the instantiation names its tests by index only, this is what shows the case's
// name in a failure.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.what;
}

class ImportDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ImportDateTest, ReadsTheDateInTheOrder)
{
    const DateCase& c = GetParam();
    const QVariant value = importDateValue(QString::fromUtf8(c.text), c.order, ThisYear);
    // An invalid date in the case asks for a null variant. On failure the value that was read
    // instead is printed.
    if (c.date.isValid())
        EXPECT_EQ(value.toDate(), c.date);
    else
        EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
}

// The ISO cases show that a leading four-digit year overrides the order, with no second attempt:
// "2015-20-06" in a DMY column is taken as year, month, day, fails on month 20 and gives no date.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportDateTest,
    ::testing::Values(DateCase{"YearMonthDayDashes", "2003-05-12", YMD, QDate(2003, 5, 12)},
                      DateCase{"DayMonthYearPoints", "12.05.2003", DMY, QDate(2003, 5, 12)},
                      DateCase{"MonthDayYearTwoDigitYear", "05/12/03", MDY, QDate(2003, 5, 12)},
                      DateCase{"EightDigitsYearFirst", "20030512", YMD, QDate(2003, 5, 12)},
                      DateCase{"EightDigitsDayFirst", "12052003", DMY, QDate(2003, 5, 12)},
                      DateCase{"SixDigitsDayFirst", "120503", DMY, QDate(2003, 5, 12)},
                      DateCase{"TwoDigitYearTwenty", "01/01/20", DMY, QDate(2020, 1, 1)},
                      // The window runs from 80 years back to 19 ahead of the current year.
                      DateCase{"TwoDigitYearAheadStaysInTheWindow", "01/01/45", DMY, QDate(2045, 1, 1)},
                      DateCase{"TwoDigitYearPastTheWindowIsLastCentury", "01/01/46", DMY, QDate(1946, 1, 1)},
                      DateCase{"TwoDigitYearTwentyOne", "01/01/21", DMY, QDate(2021, 1, 1)},
                      DateCase{"YearHundredStays", "100-01-01", YMD, QDate(100, 1, 1)},
                      DateCase{"TwoDifferentSeparators", "12/05-2003", DMY, QDate()},
                      DateCase{"DateFollowedByATime", "12/05/2003 10:30", DMY, QDate(2003, 5, 12)},
                      // An ISO date reads as such whatever the column's order.
                      DateCase{"IsoDateWithoutOrder", "2003-05-12", NoDateOrder, QDate(2003, 5, 12)},
                      DateCase{"IsoDateInADayFirstColumn", "2015-06-20", DMY, QDate(2015, 6, 20)},
                      DateCase{"IsoDateInAMonthFirstColumn", "2015/06/20", MDY, QDate(2015, 6, 20)},
                      DateCase{"IsoDateThatIsNone", "2015-20-06", DMY, QDate()},
                      DateCase{"ThirteenthMonth", "2003-13-01", YMD, QDate()},
                      DateCase{"ThirtiethOfFebruary", "30/02/2003", DMY, QDate()}));

// A column whose dates fit more than one order has none: the user's own order reads it.
TEST(ImportDate, WithoutAnOrderTheUsersOrderReadsTheDate)
{
    {
        // The block destroys this locale object before the next one is built, so the two never
        // overlap. The same text then reads as 12 May under the British locale and as 5 December
        // under the American one.
        ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_EQ(importDateValue(QStringLiteral("12/05/2015"), NoDateOrder, ThisYear).toDate(), QDate(2015, 5, 12));
    }
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(importDateValue(QStringLiteral("12/05/2015"), NoDateOrder, ThisYear).toDate(), QDate(2015, 12, 5));
    EXPECT_TRUE(importDateValue(QStringLiteral("someday"), NoDateOrder, ThisYear).isNull());
}

struct GuessCase {
    const char* what;
    const char* text;
    // Compared as a list, so the sequence of the candidates matters as well as their content.
    // Digits without a separator carry a null QChar.
    QList<DateOrderCandidate> candidates;
};

void PrintTo(const GuessCase& c, std::ostream* os)
{
    *os << c.what;
}

class GuessDateOrdersTest : public ::testing::TestWithParam<GuessCase> {};

TEST_P(GuessDateOrdersTest, ListsEveryOrderThatReadsAsADate)
{
    const GuessCase& c = GetParam();
    EXPECT_EQ(guessDateOrders(QString::fromUtf8(c.text)), c.candidates);
}

const QChar Slash('/');

// An order is listed only if all its parts are in range. In "12/05/2003" both 12 and 05 can be a
// month, which leaves two orders. "20030512" can't be month first, as there is no month 20, while
// "120503" fits all three.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuessDateOrdersTest,
    ::testing::Values(GuessCase{"DayOrMonthFirst", "12/05/2003", {{DMY, Slash, 2}, {MDY, Slash, 2}}},
                      GuessCase{"YearFirst", "2003/05/12", {{YMD, Slash, 2}}},
                      GuessCase{"YearZeroIsNoYear", "31/12/00", {}},
                      // 20/03/0512 is a valid day-month-year reading too.
                      GuessCase{"EightDigits", "20030512", {{YMD, QChar(), 2}, {DMY, QChar(), 2}}},
                      GuessCase{"SixDigits", "120503", {{YMD, QChar(), 1}, {DMY, QChar(), 1}, {MDY, QChar(), 1}}},
                      GuessCase{"Words", "May the 12th", {}}));

TEST(ImportValues, SplitsFindTheirPatternAnywhere)
{
    // The text around the date is skipped, and first, second and third follow the position in the
    // text, whatever each part means.
    const DateParts separated = splitDateBySeparators(QStringLiteral("born 7.11.1999!"));
    EXPECT_TRUE(separated.valid);
    EXPECT_EQ(separated.first, 7);
    EXPECT_EQ(separated.second, 11);
    EXPECT_EQ(separated.third, 1999);
    EXPECT_EQ(separated.separator, QLatin1Char('.'));
    // A plus sign doesn't count as a separator, so three numbers alone are not enough.
    EXPECT_FALSE(splitDateBySeparators(QStringLiteral("1+2+3")).valid);
    // The widths 4, 2 and 2 cut the digits after the "x" into 2003, 05 and 12. With nothing
    // between the parts, the separator stays null.
    const DateParts widths = splitDateByWidths(QStringLiteral("x20030512"), 4, 2, 2);
    EXPECT_TRUE(widths.valid);
    EXPECT_EQ(widths.first, 2003);
    EXPECT_TRUE(widths.separator.isNull());
}

// A table of one row over the given cells.
class OneRowTable : public QAbstractTableModel {
public:
    explicit OneRowTable(QStringList cells) : m_cells(std::move(cells)) {}
    // A flat table has no rows below a valid parent, as Qt's model convention asks.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return m_cells.size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Both roles give the same text, so a reader may ask for either.
        return role == Qt::EditRole || role == Qt::DisplayRole ? QVariant(m_cells[index.column()]) : QVariant();
    }

private:
    QStringList m_cells;
};

TEST(ImportValues, RowValuesConvertByFieldTypeAndReportWhatDoesNotConvert)
{
    CDetailsFields list;
    const CObjectID count(QStringLiteral("1")), size(QStringLiteral("2")), born(QStringLiteral("3")),
        paid(QStringLiteral("4")), note(QStringLiteral("5")), proofed(QStringLiteral("6"));
    list.Add(CDetailsField(count, QStringLiteral("Count"), DetailTypeInteger));
    list.Add(CDetailsField(size, QStringLiteral("Size"), DetailTypeReal));
    list.Add(CDetailsField(born, QStringLiteral("Born"), DetailTypeDate));
    list.Add(CDetailsField(paid, QStringLiteral("Paid"), DetailTypeCurrency));
    list.Add(CDetailsField(note, QStringLiteral("Note")));
    list.Add(CDetailsField(proofed, QStringLiteral("Proofed"), DetailTypeYesNo));
    const Fields fields(nullptr, nullptr, Fields::KindSubject, list);
    // Columns 4 and 5 both feed the note field, to show what happens when two columns share one
    // target.
    const QMap<int, CObjectID> columns = {{0, count}, {1, size}, {2, born}, {3, paid}, {4, note}, {5, note}, {6, proofed}};

    // A decimal comma is accepted, so "3,5" becomes 3.5, and the currency sign is dropped, so
    // "12,50 €" becomes 12.5.
    OneRowTable good({"12", "3,5", "12.05.2003", "12,50 €", "first", "", "No"});
    QList<ImportCellProblem> problems;
    const FieldValues values = rowFieldValues(good, 0, columns, fields, DMY, &problems, ThisYear);
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(values.value(count), QVariant(12));
    EXPECT_EQ(values.value(size), QVariant(3.5));
    EXPECT_EQ(values.value(born), QVariant(QDate(2003, 5, 12)));
    EXPECT_EQ(values.value(paid), QVariant(12.5));
    EXPECT_EQ(values.value(proofed), QVariant(false));
    // The later column's empty cell leaves the earlier value.
    EXPECT_EQ(values.value(note), QVariant(QStringLiteral("first")));

    // Here the first note column is empty and the second is filled, the reverse of the good row.
    // The date has month 13 in ISO form, which the DMY order doesn't rescue.
    OneRowTable bad({"12a", "3,5,1", "2003-13-12", "twelve", "", "second", "maybe"});
    const FieldValues kept = rowFieldValues(bad, 0, columns, fields, DMY, &problems, ThisYear);
    EXPECT_FALSE(kept.contains(count));
    EXPECT_FALSE(kept.contains(size));
    EXPECT_FALSE(kept.contains(born));
    EXPECT_EQ(kept.value(note), QVariant(QStringLiteral("second")));
    // Each entry holds the row, the column, the cell's text and the field type, in column order.
    // Columns 4 and 5 are absent: an empty cell is no problem, and text needs no conversion.
    const QList<ImportCellProblem> expected = {{0, 0, "12a", DetailTypeInteger},
                                               {0, 1, "3,5,1", DetailTypeReal},
                                               {0, 2, "2003-13-12", DetailTypeDate},
                                               {0, 3, "twelve", DetailTypeCurrency},
                                               {0, 6, "maybe", DetailTypeYesNo}};
    EXPECT_EQ(problems, expected);
}

struct KindCase {
    const char* text;
    ColumnKind kind;
};

class CellKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(CellKindTest, ClassifiesTheCell)
{
    // KindCase has no PrintTo, so the cell's text is added here to tell which case failed.
    EXPECT_EQ(cellKind(QString::fromUtf8(GetParam().text)), GetParam().kind) << GetParam().text;
}

// Dots in the folder part don't matter, but a second dot in the name itself does:
// "a/b.c/photo.jpg" is a file name and "a.b.jpg" is text. Both decimal signs make a real number.
INSTANTIATE_TEST_SUITE_P(Cases, CellKindTest,
                         ::testing::Values(KindCase{"", KindEmpty}, KindCase{"123", KindInteger},
                                           KindCase{"1.5", KindReal}, KindCase{"1,5", KindReal},
                                           KindCase{"12/05/2003", KindDate}, KindCase{"photo.jpg", KindFileName},
                                           KindCase{"a/b.c/photo.jpg", KindFileName},
                                           KindCase{"a.b.jpg", KindText}, KindCase{"Ann", KindText}));

// Builds the key from CSV text, leaving it to the model to decide whether the first row is a
// header. The stream reads from the local string and the model from the stream, so they are
// declared in that order and destroyed in reverse.
QString KeyOf(const char* text)
{
    QString content = QString::fromUtf8(text);
    QTextStream stream(&content);
    CsvModel model;
    model.setStream(&stream);
    return importLayoutKey(model, model.hasHeader());
}

TEST(ImportLayoutKey, FollowsTheNamesOrTheKindsOfTheColumns)
{
    const QString named = KeyOf("name,age\nann,12\nbob,13\n");
    // An MD5 digest has 16 bytes, which is 24 Base64 characters, or 22 without the two padding
    // signs.
    EXPECT_EQ(named.size(), 22);
    EXPECT_FALSE(named.contains(QLatin1Char('/')));
    EXPECT_FALSE(named.contains(QLatin1Char('=')));
    // Other rows under the same names keep the key; renaming one column changes it.
    EXPECT_EQ(named, KeyOf("name,age\ncid,14\ndan,15\n"));
    EXPECT_NE(named, KeyOf("name,years\nann,12\nbob,13\n"));

    // With numbers in every row there are no names to go by, so two files of two integer columns
    // share a key although their values differ.
    const QString kinds = KeyOf("1,2\n3,4\n5,6\n7,8\n");
    EXPECT_EQ(kinds, KeyOf("9,8\n7,6\n5,4\n3,2\n"));
    EXPECT_NE(kinds, KeyOf("1,x\n3,y\n5,z\n7,w\n"));
    // An empty cell after an integer makes the column text.
    EXPECT_NE(kinds, KeyOf("1,2\n3,\n5,6\n7,8\n"));
}

TEST(ImportLayoutKey, KnownDigest)
{
    // MD5 of 02 00 (two columns), "name" and "age", in Base64 without padding, "/" as "_".
    QString content = QStringLiteral("name,age\nann,12\n");
    QTextStream stream(&content);
    CsvModel model;
    model.setStream(&stream);
    ASSERT_EQ(model.columnCount(), 2);
    // The other tests only compare keys with each other and would still pass if all keys changed
    // alike; this one fixes the exact result. The header flag is passed as true, so header
    // detection plays no part.
    EXPECT_EQ(importLayoutKey(model, true), QStringLiteral("QOIYwsRulwnKMr5cJLIoAQ"));
}

} // namespace
