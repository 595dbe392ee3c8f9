/*
 * Draws the pages of the names sheets on a report surface, one folder to a page. Positions are
 * millimetres on the paper: SetReference puts the surface's origin at a point of the page, and X,
 * Y and Rect convert distances from there into device units with the resolutions held in
 * NamesPage. Each drawing method sets its own reference point before it draws, so none relies on
 * the origin left by another. The PrintPage overrides only put these methods in order; table rows,
 * list lines and grid sizes come from the functions in namesdata.h.
 */
#include "reports/namessheets.h"

#include "controls/muldiv.h"
#include "document/core/document.h"
#include "foundation/texthelpers.h"
#include "platform/widetext.h"

#include <QtMath>

#include <algorithm>

namespace reports {

namespace {

constexpr double kMmPerInch = 25.4;
// 10, 15 and 25 divided by 25.4, so a product with the resolution gives device units: 10 mm at 600
// dpi is 236.
constexpr double kTenMm = 0.3937007874015748;     // inches
constexpr double kFifteenMm = 0.5905511811023623;
constexpr double kTwentyFiveMm = 0.984251968503937;

const QString kProofPhoto = QStringLiteral("PROOF PHOTO");
const QString kCheckedBy = QStringLiteral("Checked by");
const QString kCompletedBy = QStringLiteral("Completed by");
const QString kInstruction = QStringLiteral("Insert each person's code in the appropriate row/position.");
const QString kRow = QStringLiteral("row");
const QString kPositionInRow = QStringLiteral("position in row");
const QColor kCellGrey(220, 220, 220);
const QString kNameCode = QStringLiteral("Name - Code");
const QString kNotListed = QStringLiteral("If a person is not listed, add their name");
const QString kAddBelow = QStringLiteral("below and create a unique code for them.");

constexpr unsigned kLine = ReportVCenter | ReportClip;
constexpr unsigned kLineCentred = kLine | ReportAlignCenter;

// Cuts toward zero, for negative values too: 209.97 gives 209 and -3.9 gives -3. The value must
// lie within the range of int.
int Trunc(double value)
{
    return int(value);
}

// Taken by value because ExtractToken shortens the text, which is what ends the loop. An empty
// text gives no lines.
QStringList Lines(QString text)
{
    QStringList lines;
    while (!text.isEmpty())
        lines << ExtractToken(text, QLatin1Char('\t'));
    return lines;
}

} // namespace

NamesPage NamesPage::Of(CReportSurface& surface)
{
    NamesPage page;
    page.dpiX = surface.DpiX();
    page.dpiY = surface.DpiY();
    // The resolutions are divisors below. Without them the page goes back with valid still false,
    // and the caller has to test that.
    if (page.dpiX == 0 || page.dpiY == 0)
        return page;
    const QSize paper = surface.PaperSize();
    page.offset = surface.PrintableOffset();
    // Converted to double first, as whole-number division would lose most of the fraction: 4960
    // units at 600 dpi are 209.97 mm, kept as 209, where 4960 / 600 in int would give 203.
    page.widthMm = Trunc(double(paper.width()) / page.dpiX * kMmPerInch);
    page.heightMm = Trunc(double(paper.height()) / page.dpiY * kMmPerInch);
    page.offsetXMm = Trunc(double(page.offset.x()) / page.dpiX * kMmPerInch);
    page.offsetYMm = Trunc(double(page.offset.y()) / page.dpiY * kMmPerInch);
    page.valid = true;
    return page;
}

CNamesSheet::CNamesSheet(CTheDocument& document, CReportSurface& surface, const NamesPage& page,
                         int headingWidthMm, const QString& footer, int dots)
    : m_document(document), m_surface(surface), m_page(page), m_headingWidthMm(headingWidthMm), m_footer(footer),
      m_dots(dots)
{
}

CNamesSheet::~CNamesSheet() = default;

// Computed from the page's offset and not from the previous reference. With an offset of 100 units
// at 600 dpi (4.23 mm, kept as 4) and a = 10, the origin's x is 100 + 141 = 241.
void CNamesSheet::SetReference(double a, double b)
{
    // Measured from the printable area's corner in whole millimetres of offset, as the
    // device's own origin stands there.
    m_surface.SetOrigin(m_page.offset + QPoint(Trunc((a - m_page.offsetXMm) / kMmPerInch * m_page.dpiX),
                                               Trunc((b - m_page.offsetYMm) / kMmPerInch * m_page.dpiY)));
}

int CNamesSheet::X(double mm) const
{
    return Trunc(mm / kMmPerInch * m_page.dpiX);
}

int CNamesSheet::Y(double mm) const
{
    return Trunc(mm / kMmPerInch * m_page.dpiY);
}

QRect CNamesSheet::Rect(double left, double top, double right, double bottom) const
{
    // A QRect made from two points includes both, hence the - 1. At 600 dpi a cell from 0 to 9 mm
    // covers units 0 to 211 and its neighbour starts at 212, so they neither overlap nor leave a
    // gap.
    return QRect(QPoint(X(left), Y(top)), QPoint(X(right) - 1, Y(bottom) - 1));
}

ReportFont CNamesSheet::Font(int points, bool bold, bool italic) const
{
    // A size below one point would be no font at all.
    return ReportFont{MulDiv(std::max(points, 1), m_page.dpiY, 72), bold, italic};
}

int CNamesSheet::Pen(double factor) const
{
    // The factor is a width in inches: 0.005 gives 3 dots at 600 dpi, while at 150 dpi it would
    // truncate to 0 and is raised to 1.
    return std::max(1, Trunc(m_page.dpiX * factor));
}

void CNamesSheet::PrintProofMark()
{
    SetReference(10, 10);
    const int arm = Trunc(m_page.dpiX * kTwentyFiveMm);
    // One stroke from the foot of the upright arm over the corner to the end of the level arm, 25
    // mm each.
    m_surface.DrawPolyline({QPoint(0, Trunc(m_page.dpiY * kTwentyFiveMm)), QPoint(0, 0), QPoint(arm, 0)},
                           Pen(0.005));
    m_surface.TextOut(QPoint(Trunc(m_page.dpiX * kFifteenMm), Trunc(m_page.dpiY * kFifteenMm)), kProofPhoto,
                      Font(14));
}

void CNamesSheet::PrintHeading(const CObjectID& folder)
{
    // On the link sheet the heading is page width - 95 wide and starts at 10 mm, so it ends 5 mm
    // left of the subject list, which begins at page width - 80.
    SetReference(10, 115);
    const QString text = AsQString(m_document.GetJobName()) + QStringLiteral(": ") + AsQString(m_document.GetFolderName(folder));
    m_surface.DrawText(QRect(QPoint(0, 0), QPoint(X(m_headingWidthMm) - 1, Trunc(m_page.dpiY * kTenMm) - 1)), text,
                       Font(12, true), kLine);
}

void CNamesSheet::PrintFooter()
{
    SetReference(10, m_page.heightMm - 20);
    const QString text = m_footer + QStringLiteral(": ") + QString(m_dots, QLatin1Char('.'));
    // Uses the page width and not the heading width, so on the link sheet the footer also runs
    // below the subject list.
    m_surface.DrawText(QRect(QPoint(0, 0), QPoint(X(m_page.widthMm - 20) - 1, Trunc(m_page.dpiY * kTenMm) - 1)),
                       text, Font(10), kLine);
}

// The check sheet

CNamesCheckPage::CNamesCheckPage(CTheDocument& document, CReportSurface& surface, const NamesPage& page,
                                 const QString& extra)
    : CNamesSheet(document, surface, page, page.widthMm - 20, kCheckedBy, 100), m_extra(extra)
{
}

void CNamesCheckPage::PrintPage(const CObjectID& folder)
{
    PrintProofMark();
    PrintHeading(folder);
    PrintNamesTable(folder);
    PrintFooter();
}

void CNamesCheckPage::PrintNamesTable(const CObjectID& folder)
{
    QList<NamesTableRow> rows;
    // The rows are gathered whole before the first is drawn, so a failure here leaves the table
    // empty. Exceptions not derived from std::exception pass on to the caller.
    try {
        rows = GatherNamesCheckRows(m_document, folder, m_extra);
    } catch (const std::exception&) {
        // The table stops where it failed; the page still gets its footer.
        return;
    }
    // The body frame: 10 mm in from the left and right, from 130 mm down to 25 mm above the
    // bottom. A row's title stands in the left quarter; its cells follow, one after the
    // other, broken onto further lines where the frame ends.
    SetReference(10, 130);
    const int width = X(m_page.widthMm - 20);
    const int height = Y(m_page.heightMm - 155);
    const ReportFont titleFont = Font(11, true);
    const ReportFont textFont = Font(11);
    // The taller of the two fonts sets the line, so the bold title and its cells share one height.
    const int line = std::max(m_surface.FontLineHeight(titleFont), m_surface.FontLineHeight(textFont));
    const int titleWidth = width / 4;
    const int cellsLeft = titleWidth + X(2);
    const int cellsWidth = width - cellsLeft;
    const int space = m_surface.TextWidth(textFont, QStringLiteral(", "));
    int y = 0;
    for (const NamesTableRow& row : rows) {
        // A row that would cross the bottom of the frame ends the table, along with the rows after
        // it.
        if (y + line > height)
            return;
        m_surface.DrawText(QRect(0, y, titleWidth, line), row.title, titleFont, kLine);
        int x = 0;
        for (int i = 0; i < row.cells.size(); ++i) {
            const QString text = i + 1 < row.cells.size() ? row.cells.at(i) + QStringLiteral(",") : row.cells.at(i);
            const int w = m_surface.TextWidth(textFont, text);
            // Without x > 0, a cell wider than the column would move down and leave an empty line;
            // it stays at the start of its line instead.
            if (x > 0 && x + w > cellsWidth) {
                x = 0;
                y += line;
                if (y + line > height)
                    return;
            }
            // An empty last cell measures 0 wide; the minimum of 1 keeps its rectangle from being
            // empty.
            m_surface.DrawText(QRect(cellsLeft + x, y, std::max(w, 1), line), text, textFont, kLine);
            // The text already carries its comma, so the comma's width is taken out of the
            // separator and one blank's width remains.
            x += w + space - m_surface.TextWidth(textFont, QStringLiteral(","));
        }
        // Half a line separates the rows. A blank row without cells takes this height too.
        y += line + line / 2;
    }
}

// The link sheet

CNamesLinkPage::CNamesLinkPage(CTheDocument& document, CReportSurface& surface, const NamesPage& page, int rows,
                               int positions, const QString& extra)
    : CNamesSheet(document, surface, page, page.widthMm - 95, kCompletedBy, 90),
      m_grid(LayoutNamesLinkGrid(page.widthMm, page.heightMm, rows, positions)), m_extra(extra)
{
}

void CNamesLinkPage::PrintPage(const CObjectID& folder)
{
    PrintProofMark();
    PrintHeading(folder);
    PrintCodeGrid();
    PrintSubjectList(folder);
    PrintFooter();
}

void CNamesLinkPage::PrintCodeGrid()
{
    if (!m_grid.drawn)
        return;
    const double c = m_grid.cellWidth;
    const int X1 = m_grid.right;
    SetReference(10, 128);
    m_surface.DrawText(Rect(0, 0, m_grid.headingWidth, 8), kInstruction, Font(10, false, true), kLine);
    m_surface.FillRect(Rect(0, 8, 9, 17), kCellGrey);
    m_surface.DrawText(Rect(0, 8, 9, 17), kRow, Font(10, true), kLineCentred);
    // Grey fills the whole band from 8 to 17 mm; the caption takes the upper 4 mm and the position
    // numbers the lower 5.
    m_surface.FillRect(Rect(9, 8, X1, 17), kCellGrey);
    m_surface.DrawText(Rect(9, 8, X1, 12), kPositionInRow, Font(10, true), kLineCentred);
    for (int i = 0; i < m_grid.positions; ++i) {
        // Edges are multiples of c and not running sums, so rounding does not build up. With c =
        // 8.5 the third cell goes from 26 to 34.5 mm.
        m_surface.FillRect(Rect(9 + i * c, 12, 9 + (i + 1) * c, 17), kCellGrey);
        m_surface.DrawText(Rect(9 + i * c, 12, 9 + (i + 1) * c, 17), QString::number(i + 1), Font(10),
                           kLineCentred);
    }
    const int thick = Pen(0.015);
    for (int k = 0; k < m_grid.rows; ++k) {
        // Rows are 8 mm high at a pitch of 10, which leaves 2 mm between them.
        const int y = 19 + 10 * k;
        m_surface.FillRect(Rect(0, y, 9, y + 8), kCellGrey);
        // Numbered from the bottom up: of 4 rows the top one is 4 and the lowest is 1.
        m_surface.DrawText(Rect(0, y, 9, y + 8), QString::number(m_grid.rows - k), Font(12, true), kLineCentred);
        m_surface.DrawBox(Rect(0, y, X1, y + 8), thick);
        m_surface.DrawLine(QPoint(X(9), Y(y)), QPoint(X(9), Y(y + 8)), thick);
    }
    // Drawn after the grey fills, which would otherwise cover part of these lines.
    m_surface.DrawBox(Rect(0, 8, 9, 17), thick);
    m_surface.DrawBox(Rect(9, 8, X1, 17), thick);
    const int thin = Pen(0.005);
    for (int k = 0; k < m_grid.rows; ++k) {
        const int y = 19 + 10 * k;
        // The boxes already supply the outer edges, so 12 positions need 11 dividers.
        for (int j = 1; j < m_grid.positions; ++j)
            m_surface.DrawLine(QPoint(X(9 + j * c), Y(y)), QPoint(X(9 + j * c), Y(y + 8)), thin);
    }
    const QStringList lines = Lines(m_extra);
    // With 4 rows the grid ends at 57 mm; the first extra line stands at 63 and the next at 70.
    for (int n = 0; n < lines.size(); ++n)
        m_surface.TextOut(QPoint(0, Y(m_grid.rows * 10 + 23 + 7 * n)), lines.at(n), Font(10));
}

void CNamesLinkPage::PrintSubjectList(const CObjectID& folder)
{
    const QStringList lines = GatherNamesLinkLines(m_document, folder);
    // Without subjects the title, the rule and the notes are left out as well.
    if (lines.isEmpty())
        return;
    const int length = m_page.heightMm - 50;
    // Lines are 3.8 mm apart until the list gets too long, then closer. On 297 mm paper the length
    // is 247 mm, enough for 65 lines at full pitch; 100 lines get 2.47 mm each.
    const double pitch = std::min(3.8, double(length) / lines.size());
    SetReference(m_page.widthMm - 80, 10);
    m_surface.DrawText(Rect(2, 0, 70, 5), kNameCode, Font(10, true), kLine);
    m_surface.DrawLine(QPoint(0, Y(2)), QPoint(0, Y(length + 12)), Pen(0.02));
    // Converted edge by edge as Rect does, so it equals the width of the rectangle drawn below.
    const int room = X(70) - X(2);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& text = lines.at(i);
        // 90 % of the pitch in points, worked out anew for each line, so one long name does not
        // shrink the others. A pitch of 3.8 mm gives 9.69.
        double size = pitch / kMmPerInch * 72 * 0.9;
        ReportFont font;
        int width = 0;
        // Tries at least one font. size is already reduced for the next try when it is tested, so
        // from 9.69 the fonts are 9, 7 and 6 points; a text still too wide at 6 is drawn at that
        // size.
        do {
            font = Font(Trunc(size));
            width = m_surface.TextWidth(font, text);
            size *= 0.8;
        } while (width > room && size > 6);
        m_surface.DrawText(Rect(2, 5 + i * pitch, 70, 5 + (i + 1) * pitch), text, font, kLine);
    }
    // The notes follow the last line. With a full list on 297 mm paper they stand 266 and 270 mm
    // down the page, above the footer at 277.
    const double below = 5 + lines.size() * pitch;
    m_surface.TextOut(QPoint(X(2), Y(below + 4)), kNotListed, Font(9, false, true));
    m_surface.TextOut(QPoint(X(2), Y(below + 8)), kAddBelow, Font(9, false, true));
}

} // namespace reports
