/*
 * Checks how a grid is split into pages and drawn on paper, in three ways: page breaks as plain
 * arithmetic on row heights, printouts written to a PDF and read back as text, and pages painted
 * into an image whose pixels are examined. The fixture gives each test a fresh grid with headings
 * only; a test adds its rows, then prints. Print writes to the same PDF each time, so PageText
 * reads the latest printout. The PDF checks need the pdftotext tool on the path.
 */
#include "controls/gridprint.h"

#include "controls/gridctrl.h"

#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// `starts` holds the zero-based index of the first row of each page; an empty list means no pages.
struct PageStartsCase {
    const char* name;
    std::vector<int> heights;
    int available;
    std::vector<int> starts;
};

TEST(GridPageStarts, BreaksBeforeTheRowThatOverflowsThePage)
{
    // A row starts a page when it would push the sum over `available`; a sum equal to it still
    // fits. In {50, 50, 0, 50} the first two rows reach 100, the hidden one adds nothing and
    // stays, and the last would make 150, so pages start at 0 and 3. A row taller than the page is
    // not split, and no empty page comes before it when it is first.
    const PageStartsCase cases[] = {
        {"no rows", {}, 100, {}},
        {"all fit", {30, 30, 30}, 100, {0}},
        {"exactly full", {50, 50}, 100, {0}},
        {"one over", {50, 50, 1}, 100, {0, 2}},
        {"several pages", {40, 40, 40, 40, 40}, 100, {0, 2, 4}},
        {"hidden row at the break stays behind", {50, 50, 0, 50}, 100, {0, 3}},
        {"hidden rows first", {0, 0, 60, 60}, 100, {0, 3}},
        {"tall first row gets its page", {500, 20}, 100, {0, 1}},
        {"tall middle row gets its page", {20, 500, 20}, 100, {0, 1, 2}},
        {"hidden row after a tall one starts nothing", {500, 0, 20}, 100, {0, 2}},
        {"two tall rows", {500, 500}, 100, {0, 1}},
    };
    for (const PageStartsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GridPageStarts(c.heights, c.available), c.starts);
    }
}

// Row 1, column 0 gives "Cell01x0". The text has no spaces, so pdftotext reports it as one word,
// and with the few rows and columns used here no cell's text is contained in another's.
QString CellText(int row, int column)
{
    return QStringLiteral("Cell%1x%2").arg(row, 2, 10, QLatin1Char('0')).arg(column);
}

// A grid of three 100-pixel columns under one heading row, in a window with a caption.
class GridPrintTest : public ::testing::Test {
protected:
    // The window is the grid's Qt parent and deletes it, so the fixture has no destructor.
    // m_window must stay declared before m_grid, as members are built in that order.
    GridPrintTest() : m_grid(new CGridCtrl(&m_window))
    {
        m_window.setWindowTitle(QStringLiteral("Class list"));
        m_grid->SetColumnCount(3);
        m_grid->SetFixedRowCount(1);
        for (int column = 0; column < 3; ++column) {
            m_grid->SetColumnWidth(column, 100);
            m_grid->SetItemText(0, column, QStringLiteral("Head%1").arg(column));
        }
        m_pdf = m_dir.filePath(QStringLiteral("grid.pdf"));
    }

    // Rows of the heights given, every cell with its CellText.
    void AddRows(const std::vector<int>& heights)
    {
        for (int height : heights) {
            // The heading is row 0, so the first height given belongs to row 1. A height of 0
            // makes a hidden row.
            const int row = m_grid->InsertRow(QString());
            m_grid->SetRowHeight(row, height);
            for (int column = 0; column < 3; ++column)
                m_grid->SetItemText(row, column, CellText(row, column));
        }
    }

    int Print(int resolution = 600)
    {
        // The writer is local, so it is gone and the file is complete by the time a test reads the
        // PDF.
        QPdfWriter writer(m_pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(resolution);
        return PrintGrid(*m_grid, writer);
    }

    // The text of one page as pdftotext lays it out; "-bbox" gives the words' boxes instead.
    QString PageText(int page, const QString& mode = QStringLiteral("-layout")) const
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        EXPECT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is missing";
        QProcess process;
        // The same number as first and last page limits the output to that page, and the final "-"
        // sends it to standard output.
        process.start(tool, {mode, QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                             QString::number(page), m_pdf, QStringLiteral("-")});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // A page of the printout painted into an image of A4's proportions; pageCount gets the job's.
    QImage PageImage(int page, int* pageCount = nullptr)
    {
        QImage image(850, 1202, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        GridPrintInfo info;
        // The page count is known only after OnBeginPrinting. Pages are numbered from 1 and can be
        // printed singly: page 2 does not need page 1 before it.
        m_grid->OnBeginPrinting(painter, info);
        if (pageCount)
            *pageCount = info.pageCount;
        info.currentPage = page;
        m_grid->OnPrint(painter, info);
        m_grid->OnEndPrinting(painter, info);
        return image;
    }

    // Empties the body cells but keeps the headings, so that dark pixels found among the rows come
    // from grid lines and not from text.
    void ClearCellTexts()
    {
        for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(); ++row)
            for (int column = 0; column < 3; ++column)
                m_grid->SetItemText(row, column, QString());
    }

    QTemporaryDir m_dir;
    QWidget m_window;
    CGridCtrl* m_grid;
    QString m_pdf;
};

TEST_F(GridPrintTest, PrintsEachRowOnItsPageUnderTheHeadingsWithHeaderAndFooter)
{
    // Two 150-pixel rows fill a page of a 300-pixel-wide grid on A4, a third does not.
    AddRows(std::vector<int>(10, 150));
    ASSERT_EQ(Print(), 5);
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        const QString text = PageText(page);
        for (int column = 0; column < 3; ++column)
            EXPECT_TRUE(text.contains(QStringLiteral("Head%1").arg(column)));
        EXPECT_TRUE(text.contains(QCoreApplication::applicationName()));
        EXPECT_TRUE(text.contains(QStringLiteral("Class list")));
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of 5").arg(page)));
        for (int row = 1; row <= 10; ++row) {
            // Two rows to a page: rows 1 and 2 give 1, rows 3 and 4 give 2, rows 9 and 10 give 5.
            // Every cell is looked for on every page, so a row printed twice fails as well as a
            // missing one.
            const bool here = (row + 1) / 2 == page;
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(text.contains(CellText(row, column)), here) << CellText(row, column).toStdString();
        }
    }
}

TEST_F(GridPrintTest, FooterShowsThePageAtTheLeftAndTheDateAtTheRight)
{
    AddRows(std::vector<int>(10, 150));
    ASSERT_EQ(Print(), 5);
    // The lines are compared trimmed, which also removes the form feed that pdftotext puts at the
    // end of a page.
    const QStringList lines = PageText(2).split(QLatin1Char('\n'));
    const auto footer = std::find_if(lines.begin(), lines.end(),
                                     [](const QString& line) { return line.contains(QStringLiteral("Page 2 of 5")); });
    ASSERT_NE(footer, lines.end());
    const QString line = footer->trimmed();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Page 2 of 5"))) << line.toStdString();
    // Only the year is compared, so the order and form of day and month do not matter as long as a
    // four-digit year comes last.
    EXPECT_TRUE(line.endsWith(QString::number(QDate::currentDate().year()))) << line.toStdString();
    // The footer is the last thing on the page.
    EXPECT_TRUE(std::all_of(footer + 1, lines.end(), [](const QString& rest) { return rest.trimmed().isEmpty(); }));
}

TEST_F(GridPrintTest, HeadingsOnlyPrintNothingAndLeaveThePageCountUnset)
{
    {
        // The inner block ends the painter and closes the writer before the PDF is read.
        QPdfWriter writer(m_pdf);
        QPainter painter(&writer);
        GridPrintInfo info;
        m_grid->OnBeginPrinting(painter, info);
        EXPECT_EQ(info.pageCount, 0);
        info.currentPage = 1;
        m_grid->OnPrint(painter, info);
        m_grid->OnEndPrinting(painter, info);
    }
    EXPECT_TRUE(PageText(1).trimmed().isEmpty());
    EXPECT_EQ(Print(), 0);
    EXPECT_TRUE(PageText(1).trimmed().isEmpty());
}

TEST_F(GridPrintTest, HiddenRowsTakeNoSpaceAndAreNotPrinted)
{
    // Rows 1 and 2 fill the first page, the hidden row 3 adds nothing to it, and row 4 opens the
    // second. Row 3 is looked for on both pages because it lies at the break.
    AddRows({150, 150, 0, 150});
    ASSERT_EQ(Print(), 2);
    const QString first = PageText(1);
    EXPECT_TRUE(first.contains(CellText(1, 0)));
    EXPECT_TRUE(first.contains(CellText(2, 0)));
    EXPECT_FALSE(first.contains(CellText(3, 0)));
    const QString second = PageText(2);
    EXPECT_FALSE(second.contains(CellText(3, 0)));
    EXPECT_TRUE(second.contains(CellText(4, 0)));
}

TEST_F(GridPrintTest, RowTallerThanAPageIsPrintedClippedOnAPageOfItsOwn)
{
    AddRows({100, 5000, 100});
    // The tall row's top shows; its bottom falls beyond the page and is cut off.
    m_grid->SetItemText(2, 0, QStringLiteral("TallTop"));
    // The mask limits SetItem to the format, so the text set just before stays. The copy made for
    // the second cell keeps the row and the mask and changes only the column and the alignment.
    GridItem top;
    top.row = 2;
    top.column = 0;
    top.mask = GVIF_FORMAT;
    top.format = DT_LEFT | DT_SINGLELINE;
    ASSERT_TRUE(m_grid->SetItem(top));
    m_grid->SetItemText(2, 1, QStringLiteral("TallBottom"));
    GridItem bottom = top;
    bottom.column = 1;
    bottom.format = DT_LEFT | DT_BOTTOM | DT_SINGLELINE;
    ASSERT_TRUE(m_grid->SetItem(bottom));

    ASSERT_EQ(Print(), 3);
    EXPECT_TRUE(PageText(1).contains(CellText(1, 0)));
    const QString tall = PageText(2);
    EXPECT_TRUE(tall.contains(QStringLiteral("TallTop")));
    EXPECT_FALSE(tall.contains(QStringLiteral("TallBottom")));
    EXPECT_TRUE(tall.contains(QStringLiteral("Head0")));
    EXPECT_TRUE(tall.contains(QStringLiteral("Page 2 of 3")));
    EXPECT_TRUE(PageText(3).contains(CellText(3, 0)));
}

// Where dark pixels begin along a line of the image, from `from` up to `to`.
std::vector<int> DarkRunStarts(const QImage& image, bool alongRow, int at, int from, int to)
{
    std::vector<int> starts;
    bool dark = false;
    for (int i = from; i < to; ++i) {
        const QColor pixel = alongRow ? image.pixelColor(i, at) : image.pixelColor(at, i);
        const bool now = qGray(pixel.rgb()) < 128;
        if (now && !dark)
            starts.push_back(i);
        dark = now;
    }
    return starts;
}

TEST_F(GridPrintTest, DrawsTheGridLinesItIsSetToAndCentresTheGridOnThePaper)
{
    struct Case {
        // Works as two bits: 1 draws the horizontal lines, 2 the vertical ones, 3 both.
        int gridLines;
        bool horizontal;
        bool vertical;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    // One row this tall covers the middle of the page, where both scans below begin or run.
    AddRows({300});
    ClearCellTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gridLines);
        m_grid->m_gridLines = c.gridLines;
        const QImage page = PageImage(1);
        // Across the tall row: the left edge and the right edge of each of the three columns.
        const std::vector<int> across = DarkRunStarts(page, true, page.height() / 2, 0, page.width());
        EXPECT_EQ(across.size(), c.vertical ? 4u : 0u);
        // The size is checked again because the EXPECT above does not stop the test, and the
        // indexes below need all four entries.
        if (c.vertical && across.size() == 4) {
            const int leftMargin = across.front();
            // back() is where the last line begins, so this margin includes that line's thickness;
            // the tolerance of 4 pixels takes in this and rounding.
            const int rightMargin = page.width() - 1 - across.back();
            EXPECT_GT(leftMargin, 0);
            EXPECT_NEAR(leftMargin, rightMargin, 4);
            EXPECT_NEAR(across[1] - across[0], across[2] - across[1], 4);
        }
        // Down the middle column, below the row's middle and above the footer: the row's bottom.
        const std::vector<int> down =
            DarkRunStarts(page, false, page.width() / 2, page.height() / 2, page.height() * 9 / 10);
        EXPECT_EQ(down.size(), c.horizontal ? 1u : 0u);
    }
}

TEST_F(GridPrintTest, TheRowsUnderTheHeadingsLookAlikeOnEveryPage)
{
    // One row a page; only the footer tells the pages apart.
    AddRows({300, 300});
    ClearCellTexts();
    int pages = 0;
    const QImage first = PageImage(1, &pages);
    ASSERT_EQ(pages, 2);
    const QImage second = PageImage(2);
    // 85 percent of 1202 is 1021, so the comparison leaves out the lowest 181 pixel rows, where
    // the footer with its page number is.
    const int rowsEnd = first.height() * 85 / 100;
    EXPECT_EQ(first.copy(0, 0, first.width(), rowsEnd), second.copy(0, 0, second.width(), rowsEnd));
}

TEST_F(GridPrintTest, TheHeaderShowsTheCaptionOfTheNearestTitledWindow)
{
    // The parent must be declared before the child: locals are destroyed in reverse order, so
    // `untitled` is gone before `window` would delete it.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sessions"));
    QWidget untitled(&window);
    // The grid's direct parent now has an empty title, so the caption has to come from one level
    // further up.
    m_grid->setParent(&untitled);
    AddRows({30});
    ASSERT_EQ(Print(), 1);
    // The caption in the middle, the application's name at the right.
    const QString header = PageText(1).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    EXPECT_TRUE(header.startsWith(QStringLiteral("Sessions"))) << header.toStdString();
    EXPECT_TRUE(header.endsWith(QCoreApplication::applicationName())) << header.toStdString();
    // `untitled` deletes its children when it goes out of scope; handing the grid back first keeps
    // m_grid valid.
    m_grid->setParent(&m_window);
}

TEST_F(GridPrintTest, TheNewEntryRowIsPrintedAndCountsForThePages)
{
    AddRows({150, 150});
    m_grid->SetNewEntryRow(true);
    // GetRowCount(true) includes the new entry row, which is the last one. The two rows of 150
    // already fill page one, so this third one must open page two.
    const int newEntry = m_grid->GetRowCount(true) - 1;
    m_grid->SetRowHeight(newEntry, 150);
    m_grid->SetItemText(newEntry, 0, QStringLiteral("NewEntry"));
    ASSERT_EQ(Print(), 2);
    EXPECT_TRUE(PageText(2).contains(QStringLiteral("NewEntry")));
    EXPECT_TRUE(PageText(2).contains(QStringLiteral("Page 2 of 2")));
}

// The height of a cell's word on the page, in points.
double WordHeight(const QString& bboxText, const QString& word)
{
    const QRegularExpression box(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">%1<").arg(word));
    const QRegularExpressionMatch match = box.match(bboxText);
    return match.hasMatch() ? match.captured(2).toDouble() - match.captured(1).toDouble() : -1;
}

TEST_F(GridPrintTest, CellTextKeepsItsSizeWhateverThePrinterResolution)
{
    AddRows({30});
    ASSERT_EQ(Print(300), 1);
    // Measured before the next Print, which overwrites the file. A text sized in device pixels
    // would differ fourfold between 300 and 1200 dots per inch.
    const double coarse = WordHeight(PageText(1, QStringLiteral("-bbox")), CellText(1, 0));
    ASSERT_EQ(Print(1200), 1);
    const double fine = WordHeight(PageText(1, QStringLiteral("-bbox")), CellText(1, 0));
    ASSERT_GT(coarse, 0);
    EXPECT_NEAR(fine, coarse, 0.5);
    // A 30-pixel row of a 300-pixel grid on A4 is about 50 points high: the text fits in it.
    EXPECT_LT(fine, 40);
}

TEST_F(GridPrintTest, PrintedCellsShowNoSelectionOrFocus)
{
    // Three kinds of marking are set up at once: a selected row, the focus cell and a single cell
    // with the selected state. None of them may reach the paper.
    m_grid->m_listMode = true;
    AddRows({30, 30});
    m_grid->SetRowSelected(1, true);
    m_grid->SetFocusCell(1, 0);
    m_grid->SetItemState(1, 1, m_grid->GetItemState(1, 1) | GVIS_SELECTED);
    const QColor highlight = m_grid->palette().color(QPalette::Highlight);

    QImage page(600, 850, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        GridPrintInfo info;
        m_grid->OnBeginPrinting(painter, info);
        ASSERT_EQ(info.pageCount, 1);
        m_grid->OnPrint(painter, info);
        m_grid->OnEndPrinting(painter, info);
    }
    // The same grid is drawn on the screen below, so it must have left its printing state by then.
    EXPECT_FALSE(m_grid->IsPrinting());
    // Only pixels of exactly the highlight colour count; blended shades at the edges of text do
    // not.
    int highlighted = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            highlighted += page.pixelColor(x, y) == highlight;
    EXPECT_EQ(highlighted, 0);

    // On the screen the same row is highlighted, so the check above can see it.
    QImage screen(320, 120, QImage::Format_RGB32);
    // Matches the image's size and has room for the three 100-pixel columns. render() draws the
    // viewport into the image without the window being shown.
    m_grid->resize(320, 120);
    m_grid->viewport()->render(&screen);
    int onScreen = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            onScreen += screen.pixelColor(x, y) == highlight;
    EXPECT_GT(onScreen, 0);
}

} // namespace
