#include "controls/gridprint.h"

#include "controls/gridctrl.h"
#include "controls/muldiv.h"
#include "foundation/myexception.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <ctime>

// What OnBeginPrinting works out for every page of the job, in the page's logical units (the
// grid's pixels).
struct GridPrintState {
    QFont font;
    int charWidth = 0;
    int charHeight = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int deviceWidth = 0;
    int deviceHeight = 0;
    int available = 0; // for the non-heading rows of a page
    std::vector<int> pageStarts;
};

namespace {

// The character size is measured over its first 52 characters (the typo is the program's).
const char kMeasuringText[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
constexpr int kMeasuredChars = 52;
const char kPageText[] = "Page %d of %d";

// The local date and time as the C library's "%c" writes it; empty when it cannot.
QString LocalDateTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return QString();
    char buffer[128];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%c", &local);
    return QString::fromLocal8Bit(buffer, int(length));
}

// Draws the rows [first, end) from the band's top-left, with the grid's lines: headings as
// fixed cells, the rest as cells. The lines use the painter's current pen.
void PrintRows(CGridCtrl& grid, QPainter& painter, int first, int end, bool headings)
{
    const bool vertical = grid.m_gridLines & 2;
    const bool horizontal = grid.m_gridLines & 1;
    const int columns = grid.GetColumnCount();
    bool firstPrintedRow = true;
    int bottom = -1;
    for (int row = first; row < end; ++row) {
        const int height = grid.GetRowHeight(row);
        if (height <= 0)
            continue;
        const int top = bottom + 1;
        bottom = top + height - 1;
        int right = -1;
        bool firstColumn = true;
        for (int column = 0; column < columns; ++column) {
            const int width = grid.GetColumnWidth(column);
            if (width <= 0)
                continue;
            const int left = right + 1;
            right = left + width - 1;
            const QRect cell(left, top, width - (vertical ? 1 : 0), height - (horizontal ? 1 : 0));
            if (headings)
                grid.DrawFixedCell(painter, row, column, cell, false);
            else
                grid.DrawCell(painter, row, column, cell, false);
            const int lineLeft = firstColumn ? left : left - 1;
            if (horizontal) {
                painter.drawLine(lineLeft, bottom, right, bottom);
                // Only the grid's own first row: below the headings the heading line serves.
                if (row == 0)
                    painter.drawLine(lineLeft, top, right, top);
            }
            if (vertical) {
                painter.drawLine(right, firstPrintedRow ? top : top - 1, right, bottom);
                if (firstColumn)
                    painter.drawLine(left, top, left, bottom);
            }
            firstColumn = false;
        }
        firstPrintedRow = false;
    }
}

// Cells are drawn on the printer as on the screen, scaled to the page: their fonts must
// resolve at the screen's resolution, not at the printer's, or the text outgrows its cells.
// This stands for the printer with the screen's resolution; painting goes to the printer.
class ScreenScaledDevice : public QPaintDevice {
public:
    ScreenScaledDevice(QPaintDevice& target, int dpiX, int dpiY) : m_target(target), m_dpiX(dpiX), m_dpiY(dpiY) {}

    QPaintEngine* paintEngine() const override { return m_target.paintEngine(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
            return m_dpiX;
        case PdmDpiY:
            return m_dpiY;
        case PdmDevicePixelRatioScaled:
            return int(m_target.devicePixelRatioF() * devicePixelRatioFScale());
        default:
            break;
        }
        // The other metrics are the printer's own, by the accessor that reads each.
        struct TargetMetric {
            PaintDeviceMetric metric;
            int (QPaintDevice::*read)() const;
        };
        static const TargetMetric kTargetMetrics[] = {
            {PdmWidth, &QPaintDevice::width},
            {PdmHeight, &QPaintDevice::height},
            {PdmWidthMM, &QPaintDevice::widthMM},
            {PdmHeightMM, &QPaintDevice::heightMM},
            {PdmNumColors, &QPaintDevice::colorCount},
            {PdmDepth, &QPaintDevice::depth},
            {PdmPhysicalDpiX, &QPaintDevice::physicalDpiX},
            {PdmPhysicalDpiY, &QPaintDevice::physicalDpiY},
            {PdmDevicePixelRatio, &QPaintDevice::devicePixelRatio},
        };
        for (const TargetMetric& row : kTargetMetrics)
            if (row.metric == metric)
                return (m_target.*row.read)();
        return 0;
    }

    QPaintDevice* redirected(QPoint* offset) const override
    {
        if (offset)
            *offset = QPoint();
        return &m_target;
    }

private:
    QPaintDevice& m_target;
    int m_dpiX;
    int m_dpiY;
};

// The grid draws cells for a printout while it lives.
class PrintingScope {
public:
    explicit PrintingScope(CGridCtrl& grid) : m_grid(grid), m_was(grid.IsPrinting()) { grid.SetPrinting(true); }
    ~PrintingScope() { m_grid.SetPrinting(m_was); }
    PrintingScope(const PrintingScope&) = delete;
    PrintingScope& operator=(const PrintingScope&) = delete;

private:
    CGridCtrl& m_grid;
    bool m_was;
};

} // namespace

std::vector<int> GridPageStarts(const std::vector<int>& heights, int available)
{
    std::vector<int> starts;
    if (heights.empty())
        return starts;
    starts.push_back(0);
    int64_t sum = 0;
    for (std::size_t row = 0; row < heights.size(); ++row) {
        const int height = std::max(0, heights[row]);
        // A page that holds nothing yet takes the row even when it is too tall: it is printed
        // clipped rather than never.
        if (height > 0 && sum > 0 && sum + height > available) {
            starts.push_back(int(row));
            sum = 0;
        }
        sum += height;
    }
    return starts;
}

int CGridCtrl::OnBeginPrinting(QPainter& painter, GridPrintInfo& info)
{
    m_print.reset();
    const int fixedRows = GetFixedRowCount();
    const int rows = GetRowCount(true);
    QPaintDevice* device = painter.device();
    if (rows <= fixedRows || !device || device->width() <= 0 || device->height() <= 0)
        return 0;

    auto state = std::make_shared<GridPrintState>();
    state->font = QFont(QStringLiteral("Times New Roman"));
    state->font.setPixelSize(9);
    state->font.setWeight(QFont::Normal);
    painter.setFont(state->font);
    const QFontMetrics metrics(state->font, device);
    state->charWidth = metrics.horizontalAdvance(QString::fromLatin1(kMeasuringText).left(kMeasuredChars)) /
                       kMeasuredChars;
    state->charHeight = metrics.height();
    state->deviceWidth = device->width();
    state->deviceHeight = device->height();
    state->pageWidth = int(GetVirtualWidth()) + 8 * state->charWidth;
    state->pageHeight = MulDiv(state->pageWidth, state->deviceHeight, state->deviceWidth);
    state->available = state->pageHeight - 6 * state->charHeight - GetFixedRowHeight();

    std::vector<int> heights;
    heights.reserve(std::size_t(rows - fixedRows));
    for (int row = fixedRows; row < rows; ++row)
        heights.push_back(GetRowHeight(row));
    state->pageStarts = GridPageStarts(heights, state->available);
    for (int& start : state->pageStarts)
        start += fixedRows;

    info.pageCount = int(state->pageStarts.size());
    info.currentPage = 1;
    m_print = std::move(state);
    return 0;
}

void CGridCtrl::OnPrint(QPainter& painter, GridPrintInfo& info)
{
    if (!m_print)
        return;
    const GridPrintState& state = *m_print;
    const int charWidth = state.charWidth;
    const int charHeight = state.charHeight;
    const int bandWidth = state.pageWidth - 8 * charWidth;
    const PrintingScope printing(*this);
    painter.save();
    painter.setFont(state.font);
    // The grid's whole width and a margin of 4 characters either side fill the paper's width.
    painter.setWindow(-4 * charWidth, 0, state.pageWidth, state.pageHeight);
    painter.setViewport(0, 0, state.deviceWidth, state.deviceHeight);

    info.drawRect = QRect(0, 0, bandWidth, 2 * charHeight);
    PrintHeader(painter, info);
    painter.translate(0, 3 * charHeight);

    const int headingHeight = GetFixedRowHeight();
    info.drawRect = QRect(0, 0, bandWidth, headingHeight);
    PrintColumnHeadings(painter, info);
    painter.translate(0, headingHeight);

    const int page = info.currentPage;
    if (page < 1 || page > int(state.pageStarts.size())) {
        painter.restore();
        return;
    }
    const int first = state.pageStarts[std::size_t(page - 1)];
    const int end = page < int(state.pageStarts.size()) ? state.pageStarts[std::size_t(page)] : GetRowCount(true);
    painter.save();
    // Only a row taller than the page reaches past the rows' area; it is cut off there.
    painter.setClipRect(QRect(-4 * charWidth, -1, state.pageWidth, state.available + 1), Qt::IntersectClip);
    PrintRows(*this, painter, first, end, false);
    painter.restore();

    painter.setWorldTransform(QTransform());
    painter.translate(0, state.pageHeight - 2 * charHeight);
    info.drawRect = QRect(0, 0, bandWidth, 2 * charHeight);
    PrintFooter(painter, info);
    painter.restore();
}

void CGridCtrl::OnEndPrinting(QPainter& /*painter*/, GridPrintInfo& /*info*/)
{
    m_print.reset();
}

void CGridCtrl::PrintColumnHeadings(QPainter& painter, GridPrintInfo& /*info*/)
{
    painter.save();
    if (m_print)
        painter.setFont(m_print->font);
    const PrintingScope printing(*this);
    PrintRows(*this, painter, 0, GetFixedRowCount(), true);
    painter.restore();
}

void CGridCtrl::PrintHeader(QPainter& painter, GridPrintInfo& info)
{
    painter.save();
    QFont bold = m_print ? m_print->font : painter.font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QRect band = info.drawRect;
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QCoreApplication::applicationName());
    QString caption;
    for (const QWidget* window = parentWidget(); window && caption.isEmpty(); window = window->parentWidget())
        caption = window->windowTitle();
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    painter.setPen(Qt::black);
    painter.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
    painter.restore();
}

void CGridCtrl::PrintFooter(QPainter& painter, GridPrintInfo& info)
{
    painter.save();
    QRect band = info.drawRect;
    painter.drawLine(band.left(), band.top(), band.right(), band.top());
    QFont bold = m_print ? m_print->font : painter.font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setBackgroundMode(Qt::TransparentMode);
    band.translate(0, (m_print ? m_print->charHeight : QFontMetrics(bold).height()) / 2);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    painter.drawText(band, Qt::AlignLeft | flags, QString::asprintf(kPageText, info.currentPage, info.pageCount));
    painter.drawText(band, Qt::AlignRight | flags, LocalDateTimeText());
    painter.restore();
}

int PrintGrid(CGridCtrl& grid, QPagedPaintDevice& device)
{
    ScreenScaledDevice screenScaled(device, grid.logicalDpiX(), grid.logicalDpiY());
    QPainter painter;
    if (!painter.begin(&screenScaled))
        THROW_HR(E_FAIL);
    GridPrintInfo info;
    grid.OnBeginPrinting(painter, info);
    // The printer font and the page layout go with the job, also when a page fails.
    struct EndPrinting {
        CGridCtrl& grid;
        QPainter& painter;
        GridPrintInfo& info;
        ~EndPrinting() { grid.OnEndPrinting(painter, info); }
    } end{grid, painter, info};
    for (int page = 1; page <= info.pageCount; ++page) {
        if (page > 1 && !device.newPage())
            THROW_HR(E_FAIL);
        info.currentPage = page;
        grid.OnPrint(painter, info);
    }
    return info.pageCount;
}
