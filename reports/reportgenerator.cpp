/*
 * Lays a report out as pages of typed columns and draws it on a CReportSurface. Print first
 * measures the page, fonts and column widths and then runs PrintDocument, which pulls groups and
 * rows from the subclass one at a time and draws each before asking for the next. The position m_y
 * runs down the page in device units; groups, rows and totals check it against m_height and open a
 * new page when too little is left. Values are added up on the way, so the totals are ready when
 * their line is printed.
 */
#include "reports/reportgenerator.h"

#include "controls/muldiv.h"
#include "foundation/localehelpers.h"
#include "foundation/texthelpers.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"
#include "render/printsettings.h"

namespace {

// 15 mm and 5 mm in inches.
constexpr double kMarginInches = 0.5905511811023623;
constexpr double kGapInches = 0.1968503937007874;

constexpr int kTitlePoints = 13;
constexpr int kGroupPoints = 11;
constexpr int kNotePoints = 10;
constexpr double kLargestPoints = 10;
constexpr double kSmallestPoints = 6;
constexpr double kPointsStep = 0.5;

const QString kContinued = QStringLiteral(" (Continued)");

int Trunc(double value)
{
    return int(value);
}

// Used for the headings. It agrees with the alignment FormatCell gives the values, so a heading
// sits over its column.
unsigned AlignmentOf(VARTYPE type)
{
    switch (type) {
    case VT_I4:
    case VT_CY:
        return ReportAlignRight;
    case VT_BOOL:
        return ReportAlignCenter;
    default:
        return ReportAlignLeft;
    }
}

// The text of a cell and how it sits; an empty, left-aligned text when the value does not
// convert to the column's type.
std::pair<QString, unsigned> FormatCell(const VARIANT& value, VARTYPE type)
{
    // Has to come first: an empty value converts to the number 0 and would print as one.
    if (value.vt == VT_EMPTY)
        return {QString(), ReportAlignLeft};
    VARIANT converted;
    switch (type) {
    case VT_I4:
        if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4)))
            break;
        return {QString::number(converted.lVal), ReportAlignRight};
    case VT_CY:
        if (FAILED(VariantChangeType(&converted, &value, 0, VT_CY)))
            break;
        return {FormatCurrency(COleCurrency(converted.cyVal)), ReportAlignRight};
    case VT_DATE:
        if (FAILED(VariantChangeType(&converted, &value, 0, VT_DATE)))
            break;
        return {FormatShortDate(COleDateTime(converted.date)), ReportAlignLeft};
    case VT_BSTR:
        if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR)))
            break;
        return {BstrToQString(converted.bstrVal), ReportAlignLeft};
    default:
        break;
    }
    return {QString(), ReportAlignLeft};
}

} // namespace

CReportGenerator::CReportGenerator(bool grouped, bool pageBreakPerGroup, bool groupTotals, bool grandTotals)
    : m_grouped(grouped), m_pageBreakPerGroup(pageBreakPerGroup), m_groupTotals(groupTotals), m_grandTotals(grandTotals)
{
}

CReportGenerator::~CReportGenerator() = default;

void CReportGenerator::AddColumn(const QString& heading, int weight, VARTYPE type)
{
    ReportColumn column;
    column.heading = heading;
    column.weight = weight;
    column.type = type;
    m_columns.push_back(column);
}

void CReportGenerator::AddColumns(std::initializer_list<ColumnSpec> columns)
{
    for (const ColumnSpec& column : columns)
        AddColumn(column.heading, column.weight, column.type);
}

bool CReportGenerator::NextGroup()
{
    return false;
}

bool CReportGenerator::GetGroupHeading(QString&)
{
    return false;
}

bool CReportGenerator::Print(const CPrinterInfo& printer, const QString& documentName)
{
    const std::unique_ptr<CReportSurface> surface = OpenReportOutput(printer, documentName);
    if (!surface)
        return false;
    return Print(*surface, documentName);
}

bool CReportGenerator::Print(CReportSurface& surface, const QString& documentName)
{
    // Borrowed for the length of the print. The printer overload destroys its surface on return,
    // so nothing may draw through this pointer afterwards.
    m_surface = &surface;
    if (!surface.StartDoc(documentName))
        return false;
    m_dpiX = surface.DpiX();
    m_dpiY = surface.DpiY();
    // Without a resolution, margins and fonts would come out as 0. The document is already started
    // here, so it has to be aborted.
    if (m_dpiX == 0 || m_dpiY == 0) {
        surface.AbortDoc();
        return false;
    }
    // At 300 dpi 177.17 is cut to 177, so a page 2480 wide leaves 2480 - 354 = 2126 for the
    // report.
    const int mx = Trunc(m_dpiX * kMarginInches);
    const int my = Trunc(m_dpiY * kMarginInches);
    m_origin = QPoint(mx, my);
    m_width = surface.PaperSize().width() - 2 * mx;
    m_height = surface.PaperSize().height() - 2 * my;

    const auto height = [this](int points) { return MulDiv(points, m_dpiY, 72); };
    m_titleFont = ReportFont{height(kTitlePoints), true, false};
    m_groupFont = ReportFont{height(kGroupPoints), true, false};
    m_noteFont = ReportFont{height(kNotePoints), false, true};
    m_titleHeight = surface.FontLineHeight(m_titleFont);
    m_groupHeight = surface.FontLineHeight(m_groupFont);
    m_noteHeight = surface.FontLineHeight(m_noteFont);
    // Cells are drawn at 10 points or smaller, so this height also holds the texts FitText has
    // shrunk.
    m_rowHeight = surface.FontLineHeight(FontOf({true, true}, kNotePoints));

    // Each column takes its share of what the columns before it left, so the last one ends
    // exactly at the right margin.
    const int gap = Trunc(m_dpiX * kGapInches);
    // There is one gap fewer than columns. With a width of 2126, gaps of 59 and weights 6, 2, 2,
    // 3, 3, there are 1890 to share: 708, 236, 236, 355 and 355, which add up to 1890 with nothing
    // lost to rounding.
    int available = m_width - (int(m_columns.size()) - 1) * gap;
    int weights = 0;
    for (const ReportColumn& column : m_columns)
        weights += column.weight;
    int x = 0;
    for (ReportColumn& column : m_columns) {
        column.x = x;
        column.w = weights > 0 ? available * column.weight / weights : 0;
        available -= column.w;
        weights -= column.weight;
        x += column.w + gap;
    }

    const bool printed = PrintDocument();
    if (!printed) {
        surface.AbortDoc();
        return false;
    }
    // StartNewPage ends only the page before the one it opens, so the last page is closed here. A
    // report that printed nothing has no page to close.
    if (m_pages > 0 && !surface.EndPage()) {
        surface.AbortDoc();
        return false;
    }
    return surface.EndDoc();
}

bool CReportGenerator::PrintDocument()
{
    // Starting as if on a full page lets the first group, row or totals line open page one through
    // the same check as later pages. An empty report without grand totals therefore starts no
    // page.
    m_y = m_height;
    m_pages = 0;
    m_grandTotalValues.assign(m_columns.size(), VARIANT());
    m_groupTotalValues.assign(m_columns.size(), VARIANT());
    if (!(m_grouped ? PrintGroups() : PrintRows()))
        return false;
    if (m_grandTotals) {
        // A page that does not start ends the report: the totals would go nowhere.
        if (m_y + 4 * m_rowHeight >= m_height && !StartNewPage())
            return false;
        m_y = Trunc(m_y + 0.5 * m_rowHeight);
        PrintRow(m_grandTotalValues, {true, false});
        DrawRule();
    }
    return true;
}

bool CReportGenerator::StartNewPage()
{
    if (m_pages > 0 && !m_surface->EndPage())
        return false;
    if (!m_surface->StartPage())
        return false;
    m_surface->SetOrigin(m_origin);
    ++m_pages;
    m_y = 0;
    m_surface->DrawText(QRect(0, m_y, m_width, m_titleHeight), m_title, m_titleFont, ReportVCenter | ReportAlignLeft);
    m_y += 2 * m_titleHeight;
    if (!m_note.isEmpty()) {
        // The tokens are taken from a copy, so m_note is still whole for the next page. A note
        // with one tab takes two lines and a blank one.
        QString rest = m_note;
        while (!rest.isEmpty()) {
            const QString line = ExtractToken(rest, QLatin1Char('\t'));
            m_surface->DrawText(QRect(0, m_y, m_width, m_noteHeight), line, m_noteFont,
                                ReportVCenter | ReportAlignLeft);
            m_y += m_noteHeight;
        }
        m_y += m_noteHeight;
    }
    PrintHeadings();
    return true;
}

void CReportGenerator::PrintHeadings()
{
    for (const ReportColumn& column : m_columns) {
        const ReportFont font = FitText(column.heading, column.w, {true, true});
        m_surface->DrawText(QRect(column.x, m_y, column.w, m_rowHeight), column.heading, font,
                            ReportVCenter | AlignmentOf(column.type));
    }
    // DrawRule draws at m_y without moving it, so the space above and below the line is added
    // here.
    m_y = Trunc(m_y + 1.2 * m_rowHeight);
    DrawRule();
    if (m_grouped)
        m_y += m_groupHeight;
    else
        m_y = Trunc(m_y + 1.2 * m_rowHeight);
}

void CReportGenerator::DrawRule()
{
    m_surface->DrawLine(QPoint(0, m_y), QPoint(m_width, m_y), MulDiv(1, m_dpiY, 72));
}

// The continued form repeats the heading last fetched by PrintGroups when a group's rows run on to
// another page.
void CReportGenerator::PrintGroupHeading(bool continued)
{
    const QString text = continued ? m_groupHeading + kContinued : m_groupHeading;
    m_surface->DrawText(QRect(0, m_y, m_width, m_groupHeight), text, m_groupFont, ReportVCenter | ReportAlignLeft);
    m_y = Trunc(m_y + 1.5 * m_groupHeight);
}

void CReportGenerator::PrintRow(const std::vector<VARIANT>& values, FontStyle style)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ReportColumn& column = m_columns[i];
        const VARIANT& value = values[i];
        // An empty check value, as in a totals line, goes on to FormatCell and leaves a blank cell
        // rather than an unticked box.
        if (column.type == VT_BOOL && value.vt != VT_EMPTY) {
            VARIANT flag;
            if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL)))
                continue;
            const int s = Trunc(0.8 * m_rowHeight);
            const int cx = column.x + column.w / 2;
            const int cy = m_y + m_rowHeight / 2;
            const int left = cx - s / 2;
            const int top = cy - s / 2;
            m_surface->DrawBox(QRect(left, top, s, s), 0);
            if (flag.boolVal != VARIANT_FALSE) {
                // The mark reaches past the box on the right and at the top, as a tick drawn
                // by hand does.
                m_surface->DrawPolyline({QPoint(Trunc(left + 0.2 * s), Trunc(top + 0.5 * s)),
                                         QPoint(Trunc(left + 0.4 * s), Trunc(top + 0.8 * s)),
                                         QPoint(Trunc(left + 1.1 * s), Trunc(top - 0.1 * s))},
                                        MulDiv(2, m_dpiY, 72));
            }
            continue;
        }
        const auto [text, alignment] = FormatCell(value, column.type);
        const ReportFont font = FitText(text, column.w, style);
        // A value still too wide at the smallest size is cut at its column rather than
        // written over the next one (a long comment, say).
        const unsigned clip = m_surface->TextWidth(font, text) > column.w ? ReportClip : 0u;
        m_surface->DrawText(QRect(column.x, m_y, column.w, m_rowHeight), text, font, ReportVCenter | alignment | clip);
    }
    m_y = Trunc(m_y + 1.2 * m_rowHeight);
}

bool CReportGenerator::PrintRows()
{
    std::vector<VARIANT> values(m_columns.size());
    while (NextRow()) {
        // The vector is reused, so the last row's values must be cleared for GetRow to find each
        // one empty.
        for (VARIANT& value : values)
            VariantClear(&value);
        if (!GetRow(values))
            return false;
        // GetRow may have resized the vector, and PrintRow and AddInto index it by column.
        values.resize(m_columns.size());
        // Checked only once a row is in hand, so no page is opened for a group that has ended.
        // With a height of 3000 and rows of 50, a row at 2899 still prints and one at 2900 moves
        // to the next page.
        if (m_y + 2 * m_rowHeight >= m_height) {
            if (!StartNewPage())
                return false;
            if (m_grouped)
                PrintGroupHeading(true);
        }
        PrintRow(values, {false, false});
        // A row goes into one set of totals only. With group totals on, PrintGroups passes each
        // group's sum on to the grand totals, and adding the rows there as well would count them
        // twice.
        if (m_groupTotals)
            AddInto(m_groupTotalValues, values);
        else if (m_grandTotals)
            AddInto(m_grandTotalValues, values);
    }
    return true;
}

bool CReportGenerator::PrintGroups()
{
    while (NextGroup()) {
        // Comes before the group's first row: it supplies the text for continued headings, and a
        // subclass may load its rows in it.
        if (!GetGroupHeading(m_groupHeading))
            return false;
        // A page that does not start ends the report, with or without a break per group.
        if (m_pageBreakPerGroup || m_y + 3 * m_groupHeight >= m_height) {
            if (!StartNewPage())
                return false;
        }
        PrintGroupHeading(false);
        // Emptied per group, or the sums would run on from the group before.
        m_groupTotalValues.assign(m_columns.size(), VARIANT());
        if (!PrintRows())
            return false;
        if (m_groupTotals) {
            // The gap is added in two halves around the check, so after a page break only the
            // second half stands above the totals.
            m_y = Trunc(m_y + 0.5 * m_rowHeight);
            if (m_y + 3 * m_rowHeight >= m_height && !StartNewPage())
                return false;
            m_y = Trunc(m_y + 0.5 * m_rowHeight);
            PrintRow(m_groupTotalValues, {true, false});
            AddInto(m_grandTotalValues, m_groupTotalValues);
        }
        m_y += m_rowHeight;
    }
    return true;
}

void CReportGenerator::AddInto(std::vector<VARIANT>& totals, const std::vector<VARIANT>& values) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const VARTYPE type = m_columns[i].type;
        const VARIANT& value = values[i];
        // Only whole number and currency columns are summed; the others stay VT_EMPTY and are
        // blank in a totals line.
        if (value.vt == VT_EMPTY || (type != VT_I4 && type != VT_CY))
            continue;
        VARIANT converted;
        if (FAILED(VariantChangeType(&converted, &value, 0, type)))
            continue;
        VARIANT& total = totals[i];
        if (type == VT_I4) {
            // A total is VT_EMPTY until its first value, so a column to which nothing was added
            // prints blank and not 0.
            const LONG before = total.vt == VT_EMPTY ? 0 : total.lVal;
            total = VariantFromI4(before + converted.lVal);
        } else {
            const COleCurrency before = total.vt == VT_EMPTY ? COleCurrency() : COleCurrency(total.cyVal);
            total = VariantFromCy((before + COleCurrency(converted.cyVal)).m_cur);
        }
    }
}

ReportFont CReportGenerator::FontOf(FontStyle style, int points) const
{
    return ReportFont{MulDiv(points, m_dpiY, 72), style.bold, style.italic};
}

ReportFont CReportGenerator::FitText(const QString& text, int width, FontStyle style)
{
    // 10, 9.5, 9 ... 6 points, each made a whole point; still too wide at 6 it runs over.
    double size = kLargestPoints;
    ReportFont font = FontOf(style, Trunc(size));
    while (m_surface->TextWidth(font, text) > width) {
        size -= kPointsStep;
        // Leaves the 6 point font chosen; PrintRow measures again and clips a value that is still
        // too wide.
        if (size < kSmallestPoints)
            break;
        font = FontOf(style, Trunc(size));
    }
    return font;
}
