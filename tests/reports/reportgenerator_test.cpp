// The table report's layout worked out by hand on the recording surface (600 dots per inch,
// A4 paper of 4961 x 7016 dots): margins, column widths and positions, fonts, vertical
// steps, pagination, groups, totals, check boxes, and the failures that abandon a document.

#include "foundation/localehelpers.h"
#include "platform/olecurrency.h"
#include "platform/prompt.h"
#include "reports/reportgenerator.h"

#include "reportpdf.h"
#include "support/printers.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Op = CRecordingReportSurface::Op;

// 600 dpi: margins 354, W 4253, H 6308; 13, 11 and 10 points are 108, 92 and 83 dots high,
// so T = 129, G = 110, N = R = 99; the column gap is 118.
constexpr int kW = 4253;
// The paper less a margin on both sides: 7016 - 2 x 354 = 6308. Positions are measured from the
// top left margin, so this is also the lowest y on the page.
constexpr int kH = 6308;
constexpr int kT = 129;
constexpr int kG = 110;
constexpr int kR = 99;

struct Group {
    QString heading;
    std::vector<std::vector<VARIANT>> rows;
};

// A report over groups given up front; without groups the first group's rows are the rows.
class TableReport : public CReportGenerator {
public:
    // Each test passes these four switches as bare booleans, so their order matters when reading
    // the calls: grouped, a page per group, group totals, grand totals.
    TableReport(bool grouped, bool breakPerGroup, bool groupTotals, bool grandTotals, std::vector<Group> groups)
        : CReportGenerator(grouped, breakPerGroup, groupTotals, grandTotals), m_groups(std::move(groups)), m_grouped(grouped)
    {
    }

    int failRowAt = 0; // GetRow answers false for this row (from 1)

protected:
    // Moves first and answers afterwards, which is why the index starts at -1. Putting the row
    // back to -1 lets the new group begin at its first row.
    bool NextGroup() override
    {
        ++m_group;
        m_row = -1;
        return m_group < int(m_groups.size());
    }
    bool GetGroupHeading(QString& heading) override
    {
        heading = m_groups[m_group].heading;
        return true;
    }
    bool NextRow() override
    {
        // An ungrouped report reads group 0 whatever m_group says, so its rows do not depend on
        // NextGroup being called.
        const int group = m_grouped ? m_group : 0;
        // Reports built with {} have no group 0, so this has to be asked before the vector is
        // indexed.
        if (m_groups.empty())
            return false;
        // Advances to the row that GetRow then reads; the two have to be called in turn.
        return ++m_row < int(m_groups[group].rows.size());
    }
    bool GetRow(std::vector<VARIANT>& values) override
    {
        // Counts rows over all groups, not within one. The counter is raised before the
        // comparison, so the first row is 1 and a failRowAt of 0 matches no row.
        if (++m_rowsGiven == failRowAt)
            return false;
        values = m_groups[m_grouped ? m_group : 0].rows[m_row];
        return true;
    }

private:
    std::vector<Group> m_groups;
    bool m_grouped;
    int m_group = -1;
    int m_row = -1;
    int m_rowsGiven = 0;
};

std::vector<VARIANT> Row(const QString& name, int count)
{
    return {VariantFromQString(name), VariantFromI4(count)};
}

// Row i carries the count i, so the total of n rows is n * (n + 1) / 2, for example 1128 for 47
// rows. A lost or repeated row changes the total.
std::vector<std::vector<VARIANT>> Rows(int n)
{
    std::vector<std::vector<VARIANT>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(Row(QStringLiteral("row %1").arg(i + 1), i + 1));
    return rows;
}

// The common two-column table. The type decides more than the format: text stands on the left,
// while numbers stand on the right and are added up. Columns have to be in place before Print
// shares out the width.
void NameAndCount(CReportGenerator& report)
{
    report.SetTitle(QStringLiteral("Job - Report"));
    report.AddColumn(QStringLiteral("Name"), 3, VT_BSTR);
    report.AddColumn(QStringLiteral("Count"), 1, VT_I4);
}

// Finds the first match on any page, or null. The match is exact, so "2" finds a count and not
// "row 2". The pointer leads into the surface's own records and must not outlive them.
const CRecordingReportSurface::Record* FindText(const CRecordingReportSurface& surface, const QString& text)
{
    for (const auto& record : surface.Records()) {
        if (record.op == Op::Text && record.text == text)
            return &record;
    }
    return nullptr;
}

// Leaves out texts and lines, so what remains shows in which order the document and its pages were
// started and ended.
std::vector<Op> Lifecycle(const CRecordingReportSurface& surface)
{
    std::vector<Op> ops;
    for (const auto& record : surface.Records()) {
        if (record.op != Op::Text && record.op != Op::Polyline)
            ops.push_back(record.op);
    }
    return ops;
}

struct LayoutCase {
    const char* what;
    int dpi;
    QSize paper;
    std::vector<int> weights;
    std::vector<int> x;
    std::vector<int> w;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.what; }

class ColumnLayout : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

TEST_P(ColumnLayout, SharesTheWidthByWeightAndTheLastColumnEndsAtTheMargin)
{
    const LayoutCase& c = GetParam();
    CRecordingReportSurface surface(c.dpi, c.dpi, c.paper, QPoint());
    // The table has no rows; grand totals are switched on so that it still prints a page.
    TableReport report(false, false, false, true, {});
    for (int weight : c.weights)
        report.AddColumn(QStringLiteral("H"), weight, VT_I4);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    std::vector<int> x;
    std::vector<int> w;
    // Position and width are worked out during Print, so they can be read only afterwards.
    for (const ReportColumn& column : report.GetColumns()) {
        x.push_back(column.x);
        w.push_back(column.w);
    }
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(w, c.w);
}

// Gaps come off first, then each column takes its share of the width still left, rounded down. On
// 1000 dots with two gaps of 10, 980 remain: 980 / 3 = 326, then 654 / 2 = 327, then the last 327.
// Because the last column takes the rest, rounding cannot leave a strip at the right margin.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnLayout,
    ::testing::Values(
        // 51 dpi: margins of 30 and a gap of 10, so W = 1000.
        LayoutCase{"three equal columns on 1000", 51, QSize(1060, 2000), {1, 1, 1}, {0, 336, 673}, {326, 327, 327}},
        // The order statistics of an SQL job on A4 at 600 dpi.
        LayoutCase{"weights 6 1 1 1 1 2 2 on A4",
                   600,
                   QSize(4961, 7016),
                   {6, 1, 1, 1, 1, 2, 2},
                   {0, 1637, 2008, 2379, 2750, 3121, 3746},
                   {1519, 253, 253, 253, 253, 507, 507}},
        LayoutCase{"one column takes the whole width", 600, QSize(4961, 7016), {5}, {0}, {kW}}),
    testsupport::PrintedName());

TEST(ReportGenerator, PlacesTitleHeadingsRuleAndRowsByTheFontHeights)
{
    CRecordingReportSurface surface;
    TableReport report(false, false, false, false, {{QString(), Rows(2)}});
    NameAndCount(report);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("Job - Report")));
    // The surface's origin is moved to the corner of the margins, so the rectangles below start at
    // 0 and not at 354.
    EXPECT_EQ(surface.Origin(), QPoint(354, 354));

    const auto* title = FindText(surface, QStringLiteral("Job - Report"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->rect, QRect(0, 0, kW, kT));
    EXPECT_EQ(title->font, (ReportFont{108, true, false}));

    // Headings at 2T in the 10-point bold italic font, aligned as their columns.
    const auto* name = FindText(surface, QStringLiteral("Name"));
    const auto* count = FindText(surface, QStringLiteral("Count"));
    ASSERT_TRUE(name && count);
    // 4253 less one gap of 118 leaves 4135. Three quarters of that is 3101; the second column
    // starts at 3101 + 118 = 3219 and gets the other 1034.
    EXPECT_EQ(name->rect, QRect(0, 2 * kT, 3101, kR));
    EXPECT_EQ(count->rect, QRect(3219, 2 * kT, 1034, kR));
    EXPECT_EQ(name->font, (ReportFont{83, true, true}));
    EXPECT_EQ(name->flags, unsigned(ReportVCenter | ReportAlignLeft));
    EXPECT_EQ(count->flags, unsigned(ReportVCenter | ReportAlignRight));

    // The rule 1.2 R under the headings, one point wide; rows 1.2 R further on each.
    const auto lines = surface.Polylines();
    ASSERT_EQ(lines.size(), 1u);
    // The headings stand at 2 x 129 = 258. A step is 1.2 x 99 = 118.8, cut to 118, so the rule
    // lies at 258 + 118 = 376, the first row at 494 and the second at 612.
    EXPECT_EQ(lines[0].points, (QVector<QPoint>{{0, 376}, {kW, 376}}));
    // One point is 600 / 72 = 8.3 dots, hence 8.
    EXPECT_EQ(lines[0].penWidth, 8);
    EXPECT_EQ(FindText(surface, QStringLiteral("row 1"))->rect.y(), 494);
    EXPECT_EQ(FindText(surface, QStringLiteral("row 2"))->rect.y(), 612);
    EXPECT_EQ(FindText(surface, QStringLiteral("2"))->flags, unsigned(ReportVCenter | ReportAlignRight));
    EXPECT_EQ(FindText(surface, QStringLiteral("row 2"))->font, (ReportFont{83, false, false}));
    EXPECT_EQ(Lifecycle(surface), (std::vector<Op>{Op::StartDoc, Op::StartPage, Op::EndPage, Op::EndDoc}));
}

TEST(ReportGenerator, BreaksThePageWhenTwoRowsNoLongerFitAndRepeatsTheHeadings)
{
    // Rows stand at 494 + 118 k; the one at 6158 would end within 2 R of H, so 48 fit.
    CRecordingReportSurface surface;
    TableReport report(false, false, false, false, {{QString(), Rows(49)}});
    NameAndCount(report);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    EXPECT_EQ(report.GetPageCount(), 2);
    // Row 48 stands at 494 + 47 x 118 = 6040 and has 268 dots to the bottom, more than the 198
    // that two rows need. At 6158 only 150 would be left, so row 49 moves on.
    EXPECT_EQ(FindText(surface, QStringLiteral("row 48"))->page, 1);
    const auto* last = FindText(surface, QStringLiteral("row 49"));
    EXPECT_EQ(last->page, 2);
    // The new page repeats title, headings and rule, so its first row stands as high as the first
    // row of page 1.
    EXPECT_EQ(last->rect.y(), 494);
    int headings = 0;
    // The comparison adds 1 for every text that matches, which counts the heading over all pages.
    for (const auto& text : surface.Texts())
        headings += text.text == QStringLiteral("Name");
    EXPECT_EQ(headings, 2);
}

TEST(ReportGenerator, WithoutRowsPrintsNoPageUnlessThereAreGrandTotals)
{
    {
        CRecordingReportSurface surface;
        TableReport report(false, false, false, false, {});
        NameAndCount(report);
        EXPECT_TRUE(report.Print(surface, QStringLiteral("doc")));
        // The document is still opened and closed, so a report with nothing to show succeeds with
        // no page at all.
        EXPECT_EQ(Lifecycle(surface), (std::vector<Op>{Op::StartDoc, Op::EndDoc}));
    }
    CRecordingReportSurface surface;
    TableReport report(false, false, false, true, {});
    NameAndCount(report);
    report.SetNote(QStringLiteral("first\tsecond"));
    EXPECT_TRUE(report.Print(surface, QStringLiteral("doc")));
    EXPECT_EQ(report.GetPageCount(), 1);
    // Title, two note lines, an empty line, headings, then the empty totals row and its rule.
    const auto first = FindText(surface, QStringLiteral("first"));
    const auto second = FindText(surface, QStringLiteral("second"));
    ASSERT_TRUE(first && second);
    // The note takes the place of the headings at 2 x 129 = 258. With two lines and an empty one
    // it pushes them down by 3 x 99 to 555. It is printed in italics without bold.
    EXPECT_EQ(first->rect, QRect(0, 2 * kT, kW, kR));
    EXPECT_EQ(first->font, (ReportFont{83, false, true}));
    EXPECT_EQ(second->rect.y(), 2 * kT + kR);
    EXPECT_EQ(FindText(surface, QStringLiteral("Name"))->rect.y(), 2 * kT + 3 * kR);
    const auto lines = surface.Polylines();
    ASSERT_EQ(lines.size(), 2u);
    // Headings at 555, rule at 673, totals at 673 + 118 + 49 = 840, their rule at 958.
    EXPECT_EQ(lines[0].points.front().y(), 673);
    // The space of 49 above the totals is half a row height, and the rule follows one step of 118
    // below them.
    EXPECT_EQ(lines[1].points, (QVector<QPoint>{{0, 958}, {kW, 958}}));
    const auto texts = surface.Texts();
    // The last text drawn is the total of the Count column. With no value to add it stays empty
    // and does not show 0.
    EXPECT_EQ(texts.back().text, QString());
    EXPECT_EQ(texts.back().rect.y(), 840);
}

TEST(ReportGenerator, ShrinksATextHalfAPointAtATimeAndLetsItRunPastAtSixPoints)
{
    // In the recording metrics a text is half its font's height wide per character.
    CRecordingReportSurface surface;
    TableReport report(false, false, false, true, {});
    report.AddColumn(QStringLiteral("Name"), 3, VT_BSTR);
    const QString fitsAtNine = QString(20, QLatin1Char('m')); // 20 x 41 = 830 at 10 points, 20 x 37 = 750 at 9
    const QString tooWide = QString(60, QLatin1Char('m'));    // 60 x 25 = 1500 even at 6 points
    report.AddColumn(fitsAtNine, 1, VT_I4);
    report.AddColumn(tooWide, 1, VT_I4);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    // Widths: A = 4253 - 236 = 4017; 3 of 5 is 2410, then 803 and 804.
    const auto* nine = FindText(surface, fitsAtNine);
    const auto* six = FindText(surface, tooWide);
    ASSERT_TRUE(nine && six);
    // Only the text that is too wide gets a smaller font; its neighbour is fitted on its own.
    EXPECT_EQ(nine->font.height, 75); // 9 points
    EXPECT_EQ(six->font.height, 50);  // 6 points
    // The third column starts at 2410 + 118 + 803 + 118 = 3449. The rectangle keeps the column's
    // 804 dots although the text needs about 1500.
    EXPECT_EQ(six->rect, QRect(3449, 2 * kT, 804, kR)) << "drawn in its column, running past it";
    // Without the clip flag the end of the text is still drawn instead of being cut off at the
    // column's edge.
    EXPECT_EQ(six->flags & ReportClip, 0u);
}

TEST(ReportGenerator, DrawsCheckBoxesEmptyCheckedOrNotAtAll)
{
    CRecordingReportSurface surface;
    // Covers the four outcomes of a flag column: no value, false, true and a text that cannot be
    // turned into a flag. The first and the last draw nothing.
    const std::vector<std::vector<VARIANT>> rows = {
        {VariantFromQString(QStringLiteral("unset")), VARIANT()},
        {VariantFromQString(QStringLiteral("no")), VariantFromBool(false)},
        {VariantFromQString(QStringLiteral("yes")), VariantFromBool(true)},
        {VariantFromQString(QStringLiteral("not a flag")), VariantFromQString(QStringLiteral("maybe"))},
    };
    TableReport report(false, false, false, false, {{QString(), rows}});
    report.AddColumn(QStringLiteral("Name"), 3, VT_BSTR);
    report.AddColumn(QStringLiteral("Paid"), 1, VT_BOOL);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    EXPECT_EQ(FindText(surface, QStringLiteral("Paid"))->flags, unsigned(ReportVCenter | ReportAlignCenter));
    // Beside the heading rule: one box for "no" and a box and a mark for "yes".
    auto lines = surface.Polylines();
    // The rule, the box of "no", and the box and the mark of "yes". The checks below rely on this
    // order of drawing.
    ASSERT_EQ(lines.size(), 4u);
    // Column x 3219, w 1034: centre 3736; row "no" at 612, centre 661; s = 79.
    const int left = 3736 - 39;
    // The box is 0.8 x 99 = 79 dots wide and 79 / 2 = 39 lies on either side of the centre. For
    // "no" that puts its corner at 3697, 622.
    const int top = 661 - 39;
    // Five points, because the last one returns to the first to close the box.
    EXPECT_EQ(lines[1].points, (QVector<QPoint>{{left, top}, {left + 79, top}, {left + 79, top + 79}, {left, top + 79},
                                                {left, top}}));
    EXPECT_EQ(lines[1].penWidth, 0);
    EXPECT_EQ(lines[2].points.front(), QPoint(left, top + 118)) << "the box of yes, a row lower";
    const int yesTop = top + 118;
    // The mark runs past the box on purpose: its end lies 86 dots from the left edge of a box 79
    // wide, and 8 dots above the top.
    EXPECT_EQ(lines[3].points, (QVector<QPoint>{{left + 15, yesTop + 39}, {left + 31, yesTop + 63}, {left + 86, yesTop - 8}}));
    EXPECT_EQ(lines[3].penWidth, 17);
}

TEST(ReportGenerator, TotalsIntegersAndCurrencyAndLeavesUnconvertibleValuesOut)
{
    CRecordingReportSurface surface;
    // The Value column mixes an integer 2 with a currency amount of 1.50, since the fraction of
    // COleCurrency counts ten-thousandths. Both convert and add up to 3.50. The "-" under Count
    // does not convert, so that total stays at 3.
    const std::vector<std::vector<VARIANT>> rows = {
        {VariantFromQString(QStringLiteral("a")), VariantFromI4(3), VariantFromI4(2), VARIANT(), VariantFromQString(QStringLiteral("x"))},
        {VariantFromQString(QStringLiteral("b")), VariantFromQString(QStringLiteral("-")),
         VariantFromCy(COleCurrency(1, 5000).m_cur), VARIANT(), VariantFromQString(QStringLiteral("y"))},
    };
    TableReport report(false, false, false, true, {{QString(), rows}});
    report.AddColumn(QStringLiteral("Name"), 1, VT_BSTR);
    report.AddColumn(QStringLiteral("Count"), 1, VT_I4);
    report.AddColumn(QStringLiteral("Value"), 1, VT_CY);
    report.AddColumn(QStringLiteral("Empty"), 1, VT_I4);
    report.AddColumn(QStringLiteral("Text"), 1, VT_BSTR);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    // The "-" prints as an empty left-aligned cell (Count: x 874, row b at 612); the last
    // five texts are the totals row.
    const auto texts = surface.Texts();
    // The cell has to be found by its position, because its text is expected to be empty and
    // searching for that would not single it out.
    const auto dash = std::find_if(texts.begin(), texts.end(),
                                   [](const auto& t) { return t.rect.topLeft() == QPoint(874, 612); });
    ASSERT_NE(dash, texts.end());
    EXPECT_EQ(dash->text, QString());
    EXPECT_EQ(dash->flags, unsigned(ReportVCenter | ReportAlignLeft));
    std::vector<QString> totals;
    // The totals row is drawn last and has one text per column, empty ones included, so the last
    // five texts are its five cells in order.
    for (size_t i = texts.size() - 5; i < texts.size(); ++i)
        totals.push_back(texts[i].text);
    EXPECT_EQ(totals, (std::vector<QString>{QString(), QStringLiteral("3"), FormatCurrency(COleCurrency(3, 5000)),
                                            QString(), QString()}));
    // Fourth from the end, the total of the Count column.
    EXPECT_EQ(texts[texts.size() - 4].font, (ReportFont{83, true, false})) << "totals in bold";
}

TEST(ReportGenerator, GroupsCarryTheirHeadingsTotalsAndContinuedHeadingsAcrossPages)
{
    // Group "A" of 47 rows: the heading at 376 + G = 486, rows from 651 in steps of 118 to
    // 6079; the 48th would start at 6197. Its totals at 6197 + 49 need a new page.
    CRecordingReportSurface surface;
    // 48 rows are one more than a page with a group heading holds, so the break falls inside group
    // A and the heading has to be repeated.
    std::vector<Group> groups = {{QStringLiteral("A"), Rows(48)}, {QStringLiteral("B"), Rows(1)}};
    TableReport report(true, false, true, true, groups);
    NameAndCount(report);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    const auto* heading = FindText(surface, QStringLiteral("A"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->rect, QRect(0, 486, kW, kG));
    EXPECT_EQ(heading->font, (ReportFont{92, true, false}));
    // The first row stands 165 dots under the group heading's top, one and a half times the
    // heading's height of 110.
    EXPECT_EQ(FindText(surface, QStringLiteral("row 1"))->rect.y(), 651);
    EXPECT_EQ(FindText(surface, QStringLiteral("row 47"))->page, 1);
    const auto* continued = FindText(surface, QStringLiteral("A (Continued)"));
    ASSERT_TRUE(continued);
    EXPECT_EQ(continued->page, 2);
    // The repeated heading stands at the same height as the first one, because page 2 begins with
    // the same title, column headings and rule.
    EXPECT_EQ(continued->rect.y(), 486);
    EXPECT_EQ(FindText(surface, QStringLiteral("row 48"))->page, 2);
    // Totals: 1 + ... + 48 = 1176 for A, 1 for B, 1177 in all.
    EXPECT_TRUE(FindText(surface, QStringLiteral("1176")));
    EXPECT_TRUE(FindText(surface, QStringLiteral("1177")));
}

TEST(ReportGenerator, AGroupTotalMovedToANewPageComesWithoutAHeading)
{
    // After 47 rows y is 6197; the totals row at 6246 would not leave 3 R: it opens page 2
    // alone.
    CRecordingReportSurface surface;
    // Exactly the 47 rows that fit, so the page breaks before the totals and not before a row.
    TableReport report(true, false, true, false, {{QStringLiteral("A"), Rows(47)}});
    NameAndCount(report);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    // The totals at 6246 and three row heights of 99 would reach 6543, beyond the 6308 of the
    // page. No row follows on page 2, so the group heading is not repeated there.
    EXPECT_EQ(report.GetPageCount(), 2);
    EXPECT_FALSE(FindText(surface, QStringLiteral("A (Continued)")));
    const auto* total = FindText(surface, QStringLiteral("1128"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->page, 2);
}

TEST(ReportGenerator, ABreakPerGroupStartsEveryGroupOnItsOwnPage)
{
    CRecordingReportSurface surface;
    // One row each would fit on a single page together, so the three pages can come only from the
    // second switch. Three groups giving exactly three pages also shows that no empty page is
    // added before or after.
    TableReport report(true, true, false, false,
                       {{QStringLiteral("A"), Rows(1)}, {QStringLiteral("B"), Rows(1)}, {QStringLiteral("C"), Rows(1)}});
    NameAndCount(report);
    ASSERT_TRUE(report.Print(surface, QStringLiteral("doc")));
    EXPECT_EQ(report.GetPageCount(), 3);
    EXPECT_EQ(FindText(surface, QStringLiteral("A"))->page, 1);
    EXPECT_EQ(FindText(surface, QStringLiteral("B"))->page, 2);
    EXPECT_EQ(FindText(surface, QStringLiteral("C"))->page, 3);
}

namespace {

// Page and row numbers count from 1, and 0 means that this step does not fail. Each case sets one
// of the three.
struct FailureCase {
    const char* what;
    bool breakPerGroup;
    bool grandTotals;
    int rows;
    int failStartPage;
    int failEndPage;
    int failRow;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

class ReportFailures : public ::testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(ReportFailures, AbandonTheDocumentAndAnswerFalse)
{
    const FailureCase& c = GetParam();
    CRecordingReportSurface surface;
    // The failures have to be arranged before Print, which runs through the whole document in one
    // call.
    surface.FailStartPageAt(c.failStartPage);
    surface.FailEndPageAt(c.failEndPage);
    TableReport report(true, c.breakPerGroup, false, c.grandTotals,
                       {{QStringLiteral("A"), Rows(c.rows)}, {QStringLiteral("B"), Rows(c.rows)}});
    report.failRowAt = c.failRow;
    NameAndCount(report);
    // Wherever the failure happens, the caller gets false and the surface must see the document
    // abandoned, not ended.
    EXPECT_FALSE(report.Print(surface, QStringLiteral("doc")));
    EXPECT_TRUE(surface.Aborted());
    EXPECT_FALSE(surface.Ended());
}

// The row counts choose the moment of the break. 60 rows overflow a page within a group, while two
// groups of 22 fill the first page so far that only the grand totals need a second. With a break
// per group a page ends between groups; without one the only page ends with the document.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFailures,
    ::testing::Values(FailureCase{"the first page does not start", false, false, 1, 1, 0, 0},
                      FailureCase{"a page of a long group does not start", false, false, 60, 2, 0, 0},
                      FailureCase{"the page of the next group does not start", true, false, 1, 2, 0, 0},
                      FailureCase{"the page before the grand totals does not start", false, true, 22, 2, 0, 0},
                      FailureCase{"a page does not end", true, false, 1, 0, 1, 0},
                      FailureCase{"the last page does not end", false, false, 1, 0, 1, 0},
                      FailureCase{"a row is refused", false, false, 3, 0, 0, 2}),
    testsupport::PrintedName());

TEST(ReportGenerator, APrinterThatDoesNotOpenSaysSoAndPrintsNothing)
{
    // The opener is shared by the whole program, so the previous one is kept here and put back at
    // the end. An empty pointer stands for a printer that cannot be opened.
    const ReportSurfaceOpener previous =
        SetReportSurfaceOpener([](const CPrinterInfo&) { return std::unique_ptr<CReportSurface>(); });
    ScriptedPrompts prompts;
    // The answer is queued before Print, which shows its message while it runs.
    prompts.answer(IDOK);
    TableReport report(false, false, false, true, {});
    NameAndCount(report);
    EXPECT_FALSE(report.Print(CPrinterInfo(QStringLiteral("Nowhere")), QStringLiteral("doc")));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Cannot open printer"));
    EXPECT_EQ(prompts.asked()[0].style, UINT(MB_OK));
    SetReportSurfaceOpener(previous);
}

TEST(ReportGenerator, ADocumentThatDoesNotStartPrintsNothingSilently)
{
    CRecordingReportSurface surface;
    surface.FailStartDoc();
    TableReport report(false, false, false, true, {});
    NameAndCount(report);
    EXPECT_FALSE(report.Print(surface, QStringLiteral("doc")));
    // Since the document never began, Print has to give up before its first page.
    EXPECT_EQ(surface.PagesStarted(), 0);
}

TEST(ReportGenerator, PrintsToAPdfFileThatOtherReadersRead)
{
    // Has to exist before Print, so that the printer named "Lab" leads to a file the test can
    // read.
    reporttest::PdfReports pdf;
    // 70 rows do not fit on one page, so the first class continues on the second. The "&" in its
    // name has to come out as it is.
    std::vector<Group> groups = {{QStringLiteral("Class 4B & friends"), Rows(70)}, {QStringLiteral("Class 5A"), Rows(2)}};
    TableReport report(true, false, true, true, groups);
    NameAndCount(report);
    report.SetNote(QStringLiteral("Hand in by Friday\tRoom 12"));
    ASSERT_TRUE(report.Print(CPrinterInfo(QStringLiteral("Lab")), QStringLiteral("Job - Report")));
    ASSERT_EQ(pdf.Jobs(), 1);
    const QString file = pdf.File(0);
    // Compares the pages found in the file with the report's own count, so neither can be wrong
    // unnoticed.
    EXPECT_EQ(reporttest::PdfReports::Pages(file), report.GetPageCount());
    EXPECT_EQ(report.GetPageCount(), 2);
    const QString first = reporttest::PdfReports::Text(file, 1);
    for (const char* text : {"Job - Report", "Hand in by Friday", "Room 12", "Name", "Count", "Class 4B & friends", "row 1"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    const QString second = reporttest::PdfReports::Text(file, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("Class 4B & friends (Continued)")));
    // 1 + ... + 70 = 2485 for the first class, 3 for the second, 2488 in all.
    EXPECT_TRUE(second.contains(QStringLiteral("2485")));
    EXPECT_TRUE(second.contains(QStringLiteral("2488")));
    reporttest::PdfReports::SaveFirstPage(file, QStringLiteral("report-generator"));
}

TEST(ReportGenerator, AnAbandonedPdfReportLeavesNoFile)
{
    reporttest::PdfReports pdf;
    TableReport report(false, false, false, false, {{QString(), Rows(60)}});
    NameAndCount(report);
    // 48 rows fit on the first page, so row 55 is the seventh of the second. One page is already
    // complete when the report fails, and even so no file may remain.
    report.failRowAt = 55; // on the second page
    EXPECT_FALSE(report.Print(CPrinterInfo(QStringLiteral("Lab")), QStringLiteral("doc")));
    EXPECT_FALSE(QFileInfo::exists(pdf.File(0)));
}
