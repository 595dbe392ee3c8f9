// The names check and link sheets on a recording surface: the sheets' millimetre positions as
// device units, the pages a run prints and how a failing page ends it.

#include "reportsjob.h"

#include "reports/namesreportcommands.h"
#include "reports/namessheets.h"
#include "reports/reportsurface.h"

using namespace reportstest;
using Record = CRecordingReportSurface::Record;

namespace {

// Used for the recording surface as well as for D below, so expected and recorded positions count
// the same dots.
constexpr int kDpi = 600;

// mm to device units at 600 dots per inch, as the sheets convert them.
int D(double mm)
{
    // The conversion to int cuts off the fraction, so each edge has to be converted from its own
    // full millimetre value. D(17) is 401, but D(9) + D(8) is 212 + 188 = 400; an expectation that
    // adds converted parts can miss by a dot.
    return int(mm / 25.4 * kDpi);
}

// A4 paper (4961 x 7016 dots: 210 x 297 whole millimetres) with a printable area 4 mm in.
std::unique_ptr<CRecordingReportSurface> A4(int heightDots = 7016)
{
    return std::make_unique<CRecordingReportSurface>(kDpi, kDpi, QSize(4961, heightDots), QPoint(95, 95));
}

// Gives the first record whose text matches exactly, or null. The pointer leads into the vector
// passed in, which is why the tests keep the result of Texts(1) in a local variable for as long as
// they use the record.
const Record* FindText(const std::vector<Record>& texts, const QString& text)
{
    for (const Record& record : texts)
        if (record.text == text)
            return &record;
    return nullptr;
}

QStringList TextsOf(const std::vector<Record>& texts)
{
    QStringList all;
    for (const Record& record : texts)
        all << record.text;
    return all;
}

// Each test runs once per store and starts from one folder with two subjects whose initials are
// both JS. That is deliberate: shared initials get numbered codes, and the list is expected to
// show JS1 and JS2.
class NamesSheets : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base class only leaves the base's SetUp, so this one has to look for it
        // before it touches the job.
        if (IsSkipped())
            return;
        m_folder = Job().AddFolder(QStringLiteral("Class 1"));
        Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith"), m_folder);
        Job().AddSubject(QStringLiteral("Jane"), QStringLiteral("Sutton"), m_folder);
    }
    CObjectID m_folder;
};

TEST_P(NamesSheets, TheLinkSheetDrawsItsGridAtItsMillimetrePositions)
{
    auto surface = A4();
    ASSERT_TRUE(surface->StartDoc(QStringLiteral("link")));
    // The test starts the document and the print function finishes it, either by ending it or by
    // abandoning it when a page fails. The tab in the last argument separates two extra lines, and
    // 4 and 12 are the rows and the positions in a row.
    ASSERT_TRUE(reports::PrintNamesLinkSheets(Document(), *surface, {m_folder}, 4, 12, QStringLiteral("One\tTwo")));
    EXPECT_EQ(surface->PagesStarted(), 1);
    EXPECT_TRUE(surface->Ended());
    const std::vector<Record> texts = surface->Texts(1);

    // Heading 115 mm wide beside the list; the footer 190 mm.
    const Record* heading = FindText(texts, QString::fromStdU16String(Document().GetJobName()) + ": Class 1");
    // The next line reads through the pointer, so a missing heading has to stop the test here; the
    // message then lists what the page did contain.
    ASSERT_NE(heading, nullptr) << TextsOf(texts).join('|').toStdString();
    EXPECT_EQ(heading->rect, QRect(0, 0, D(115), D(10)));
    const Record* footer = FindText(texts, QStringLiteral("Completed by: ") + QString(90, '.'));
    ASSERT_NE(footer, nullptr);
    // Heading and footer both start at (0, 0) because each part of the sheet is recorded relative
    // to its own reference point, not to the page.
    EXPECT_EQ(footer->rect, QRect(0, 0, D(190), D(10)));

    // The grid, from its reference point (10 mm, 128 mm): rows numbered down from 4 at 19,
    // 29, 39 and 49 mm; twelve positions of 106/12 mm from 9 mm on; the extra lines from 63 mm.
    struct Cell {
        const char* text;
        QRect rect;
    };
    // Width of one position in millimetres, about 8.83. It stays a double so that the twelfth
    // position ends at 9 + 12 * c = 115 mm, exactly where the heading over the positions ends.
    const double c = 106.0 / 12;
    // A QRect made from two points includes the second one, hence the - 1 on right and bottom
    // edges. Rows are 8 mm high at a pitch of 10 mm, which leaves 2 mm between them. The extra
    // lines are drawn from a point, so their rectangles have no size.
    const Cell cells[] = {
        {"row", QRect(QPoint(0, D(8)), QPoint(D(9) - 1, D(17) - 1))},
        {"position in row", QRect(QPoint(D(9), D(8)), QPoint(D(115) - 1, D(12) - 1))},
        {"4", QRect(QPoint(0, D(19)), QPoint(D(9) - 1, D(27) - 1))},
        {"3", QRect(QPoint(0, D(29)), QPoint(D(9) - 1, D(37) - 1))},
        {"2", QRect(QPoint(0, D(39)), QPoint(D(9) - 1, D(47) - 1))},
        {"1", QRect(QPoint(0, D(49)), QPoint(D(9) - 1, D(57) - 1))},
        {"12", QRect(QPoint(D(9 + 11 * c), D(12)), QPoint(D(9 + 12 * c) - 1, D(17) - 1))},
        {"One", QRect(0, D(63), 0, 0)},
        {"Two", QRect(0, D(70), 0, 0)},
    };
    // Text and rectangle are compared together, because a number such as 4 can stand both beside a
    // row and above a position, and FindText would return whichever came first.
    for (const Cell& cell : cells) {
        std::vector<Record> found;
        for (const Record& record : texts)
            if (record.text == QLatin1String(cell.text) && record.rect == cell.rect)
                found.push_back(record);
        EXPECT_EQ(found.size(), 1u) << cell.text;
    }
    // The heading cells and the row numbers stand on light grey, filled before their text.
    std::vector<QRect> grey;
    for (const Record& record : surface->Records())
        if (record.op == CRecordingReportSurface::Op::Fill && record.page == 1 && record.colour == QColor(220, 220, 220))
            grey.push_back(record.rect);
    // Two heading cells, twelve position cells and four row numbers.
    EXPECT_EQ(grey.size(), 2u + 12u + 4u);
    // The fill behind "position in row" reaches down to 17 mm although its text ends at 12 mm, so
    // its rectangle is written out here instead of taken from the table. Each area must be filled
    // exactly once.
    for (const QRect& rect : {cells[0].rect, QRect(QPoint(D(9), D(8)), QPoint(D(115) - 1, D(17) - 1)), cells[2].rect,
                              cells[5].rect, cells[6].rect})
        EXPECT_EQ(std::count(grey.begin(), grey.end(), rect), 1) << rect.y();
    // Lines between the positions of every row: 4 rows of 11, the thin pen.
    int thin = 0;
    // Two points with the same x make a vertical line. The corner mark uses the same pen but has
    // three points, so it is not counted.
    for (const Record& line : surface->Polylines(1))
        if (line.points.size() == 2 && line.points[0].x() == line.points[1].x() && line.penWidth == 3)
            ++thin;
    EXPECT_EQ(thin, 4 * 11);
    // The list: a heading and one line per subject, 3.8 mm apart from 5 mm down.
    const Record* first = FindText(texts, QStringLiteral("Smith, John - JS1"));
    ASSERT_NE(first, nullptr);
    // The line's room runs from 2 to 70 mm, the 68 mm that decides when a long line shrinks.
    EXPECT_EQ(first->rect, QRect(QPoint(D(2), D(5)), QPoint(D(70) - 1, D(8.8) - 1)));
    EXPECT_NE(FindText(texts, QStringLiteral("Sutton, Jane - JS2")), nullptr);
    EXPECT_NE(FindText(texts, QStringLiteral("If a person is not listed, add their name")), nullptr);
}

TEST_P(NamesSheets, APageTooShortForOneRowPrintsNoGridButTheRest)
{
    // D(179) alone is 4228 dots, which convert back to 178.98 mm and would count as 178. Five more
    // dots give 179.2 mm, so the page measures 179.
    auto surface = A4(D(179) + 5); // 179 mm high
    ASSERT_TRUE(surface->StartDoc(QStringLiteral("link")));
    ASSERT_TRUE(reports::PrintNamesLinkSheets(Document(), *surface, {m_folder}, 4, 12, QStringLiteral("Extra")));
    const QStringList texts = TextsOf(surface->Texts(1));
    // The grid starts 128 mm down, which leaves 51 mm on this page. The extra lines hang below the
    // grid and go with it, while the list and the footer stay.
    EXPECT_FALSE(texts.contains(QStringLiteral("row")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Extra")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Name - Code")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Completed by: ") + QString(90, '.')));
}

TEST_P(NamesSheets, TheCheckSheetPrintsOnlyFoldersWithAGroupPage)
{
    const CObjectID plain = Job().AddFolder(QStringLiteral("Plain"));
    CGroupNames names;
    names.AppendRow(u"Front", 0);
    // The 0 is the index of the row appended just before.
    names.AppendName(0, TextPlace(QStringLiteral("Mr Teacher")));
    Job().AddGroupPage(m_folder, names);

    auto surface = A4();
    ASSERT_TRUE(surface->StartDoc(QStringLiteral("check")));
    ASSERT_TRUE(reports::PrintNamesCheckSheets(Document(), *surface, {m_folder, plain}, QString()));
    // Two folders are passed but only one page starts: a folder without a group page is passed
    // over and leaves no empty sheet.
    EXPECT_EQ(surface->PagesStarted(), 1);
    const std::vector<Record> texts = surface->Texts(1);
    const Record* heading = FindText(texts, QString::fromStdU16String(Document().GetJobName()) + ": Class 1");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->rect, QRect(0, 0, D(190), D(10)));
    EXPECT_NE(FindText(texts, QStringLiteral("PROOF PHOTO")), nullptr);
    EXPECT_NE(FindText(texts, QStringLiteral("Front")), nullptr);
    EXPECT_NE(FindText(texts, QStringLiteral("Mr Teacher")), nullptr);
    EXPECT_NE(FindText(texts, QStringLiteral("Checked by: ") + QString(100, '.')), nullptr);

    auto none = A4();
    ASSERT_TRUE(none->StartDoc(QStringLiteral("check")));
    // Having nothing to print is a success, not a failure, and the document is still closed
    // properly.
    EXPECT_TRUE(reports::PrintNamesCheckSheets(Document(), *none, {plain}, QString()));
    EXPECT_EQ(none->PagesStarted(), 0);
    EXPECT_TRUE(none->Ended()) << "an empty document is started and ended";
}

TEST_P(NamesSheets, APageThatFailsAbandonsTheDocument)
{
    const CObjectID second = Job().AddFolder(QStringLiteral("Class 2"));
    // Two folders make two pages, so the loop covers a failure on the first page and one on the
    // last. Class 2 has no subjects and still gets its page.
    for (int failing : {1, 2}) {
        auto surface = A4();
        surface->FailEndPageAt(failing);
        ASSERT_TRUE(surface->StartDoc(QStringLiteral("link")));
        EXPECT_FALSE(reports::PrintNamesLinkSheets(Document(), *surface, {m_folder, second}, 4, 12, QString()));
        EXPECT_TRUE(surface->Aborted()) << failing;
        EXPECT_FALSE(surface->Ended()) << failing;
        // No further page may be started once one has failed.
        EXPECT_EQ(surface->PagesStarted(), failing);
    }
}

TEST_P(NamesSheets, AProofMarkMarksThePhotoCorner)
{
    auto surface = A4();
    ASSERT_TRUE(surface->StartDoc(QStringLiteral("link")));
    ASSERT_TRUE(reports::PrintNamesLinkSheets(Document(), *surface, {m_folder}, 4, 12, QString()));
    const std::vector<Record> lines = surface->Polylines(1);
    ASSERT_FALSE(lines.empty());
    // The mark is the first polyline on the page: up the left side and along the top, 25 mm each
    // way, in a single stroke of three points.
    EXPECT_EQ(lines.front().points, QVector<QPoint>({QPoint(0, D(25)), QPoint(0, 0), QPoint(D(25), 0)}));
    EXPECT_EQ(lines.front().penWidth, 3);
    const std::vector<Record> texts = surface->Texts(1);
    const Record* mark = FindText(texts, QStringLiteral("PROOF PHOTO"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->rect.topLeft(), QPoint(D(15), D(15)));
}

// The list's font starts at 90 % of the line pitch and shrinks by a fifth while a line is
// wider than 68 mm and the size above 6 points; with hundreds of subjects the first size is
// kept, however small. The recording surface's texts are half their height wide per letter.
TEST_P(NamesSheets, TheListShrinksLongLinesToTheirRoom)
{
    const QString longName = QString(50, QLatin1Char('L')); // "L...L, Ann - AL": 60 letters
    Job().AddSubject(QStringLiteral("Ann"), longName, m_folder);
    auto surface = A4();
    ASSERT_TRUE(surface->StartDoc(QStringLiteral("link")));
    ASSERT_TRUE(reports::PrintNamesLinkSheets(Document(), *surface, {m_folder}, 4, 12, QString()));
    const std::vector<Record> texts = surface->Texts(1);
    const Record* normal = FindText(texts, QStringLiteral("Smith, John - JS1"));
    const Record* shrunk = FindText(texts, longName + QStringLiteral(", Ann - AL"));
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(normal->font.height, 75) << "9 points at 600 dpi, from a pitch of 3.8 mm";
    // At 9 points the 60 letters need 60 x 37 = 2220 dots and at 7 points 60 x 29 = 1740, both
    // more than the 1606 dots of 68 mm. At 6 points they need 60 x 25 = 1500 and fit.
    EXPECT_EQ(shrunk->font.height, 50) << "9, then 7, then 6 points";

    const CObjectID crowded = Job().AddFolder(QStringLiteral("Crowded"));
    // Padding to three digits keeps the names in numeric order when they are sorted as text, so
    // Number 000 is the first line and gets the code KN1.
    for (int i = 0; i < 300; ++i)
        Job().AddSubject(QStringLiteral("Kid"), QStringLiteral("Number %1").arg(i, 3, 10, QLatin1Char('0')), crowded);
    auto many = A4();
    ASSERT_TRUE(many->StartDoc(QStringLiteral("link")));
    ASSERT_TRUE(reports::PrintNamesLinkSheets(Document(), *many, {crowded}, 4, 12, QString()));
    const std::vector<Record> lines = many->Texts(1);
    const Record* first = FindText(lines, QStringLiteral("Number 000, Kid - KN1"));
    ASSERT_NE(first, nullptr);
    // 90 % of 0.82 mm is 2.1 points, cut to 2, and 2 points at 600 dpi are 16.7 dots, rounded to
    // 17.
    EXPECT_EQ(first->font.height, 17) << "2 points: a pitch of 247/300 mm";
    // 137 - 118 = 19 dots. The height is the difference of two converted edges, not the converted
    // pitch.
    EXPECT_EQ(first->rect.height(), D(5 + 247.0 / 300) - D(5));
}

// The store's name becomes the suffix of each test's name, so a failure tells which store it
// happened on.
INSTANTIATE_TEST_SUITE_P(Stores, NamesSheets, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NamesPageTest, MeasuresThePaperInWholeMillimetres)
{
    CRecordingReportSurface surface(kDpi, kDpi, QSize(4961, 7016), QPoint(95, 95));
    const reports::NamesPage page = reports::NamesPage::Of(surface);
    EXPECT_TRUE(page.valid);
    // 4961 dots are 210.01 mm, 7016 are 297.01 mm and the offset of 95 dots is 4.02 mm; the
    // fractions are dropped.
    EXPECT_EQ(page.widthMm, 210);
    EXPECT_EQ(page.heightMm, 297);
    EXPECT_EQ(page.offsetXMm, 4);
    EXPECT_EQ(page.offsetYMm, 4);
    // A resolution of 0 across would mean dividing by zero, so the page has to report itself as
    // invalid instead of giving measurements.
    CRecordingReportSurface flat(0, kDpi, QSize(4961, 7016), QPoint());
    EXPECT_FALSE(reports::NamesPage::Of(flat).valid);
}

} // namespace
