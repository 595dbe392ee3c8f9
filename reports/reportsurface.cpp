/*
 * Draws report pages through QPainter on a printer or PDF file, or keeps the calls as records, and
 * opens the surface for a chosen printer. A caller runs StartDoc, then StartPage, drawing and
 * EndPage for each page, then EndDoc, or AbortDoc to give up. On the printer surface the painter
 * begins in the first StartPage, so drawing needs a page while font measuring does not.
 * OpenReportOutput sends the PDF file straight to MakePrinterReportSurface and other printers
 * through the replaceable opener.
 */
#include "reports/reportsurface.h"

#include "foundation/collation.h"
#include "platform/prompt.h"
#include "render/printloop.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <map>
#include <tuple>

// Orders the fonts map, so it must compare the same fields as operator==; a field left out would
// make two different fonts share one QFont. Height counts first: 40 bold comes before 41 plain.
bool ReportFont::operator<(const ReportFont& o) const
{
    return std::tie(height, bold, italic) < std::tie(o.height, o.bold, o.italic);
}

CReportSurface::~CReportSurface() = default;

void CReportSurface::DrawBox(const QRect& rect, int penWidth)
{
    // QRect::right() is x + width - 1, so the edges are computed by hand: a rectangle at 10, 20
    // sized 100 by 50 gets corners 10, 20 and 110, 70. The fifth point closes the outline.
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    DrawPolyline({{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}}, penWidth);
}

// The printer surface

struct CPrinterReportSurface::Private {
    QPrinter& printer;
    QPainter painter;
    std::map<ReportFont, QFont> fonts;
    bool begun = false;
    int pages = 0;

    explicit Private(QPrinter& p) : printer(p) {}

    // Each font is made once and kept; the returned reference stays valid because a std::map does
    // not move its entries when it grows.
    const QFont& FontOf(const ReportFont& font)
    {
        auto found = fonts.find(font);
        if (found != fonts.end())
            return found->second;
        QFont made(QStringLiteral("Arial"));
        made.setPixelSize(qMax(1, font.height));
        made.setBold(font.bold);
        made.setItalic(font.italic);
        return fonts.emplace(font, made).first->second;
    }
};

CPrinterReportSurface::CPrinterReportSurface(QPrinter& printer) : d(std::make_unique<Private>(printer))
{
    // Positions are taken from the paper's corner, as the reports measure them.
    printer.setFullPage(true);
}

// A document neither ended nor aborted is finished here, not discarded. The painter must end while
// the printer still exists.
CPrinterReportSurface::~CPrinterReportSurface()
{
    if (d->painter.isActive())
        d->painter.end();
}

bool CPrinterReportSurface::StartDoc(const QString& documentName)
{
    if (!d->printer.isValid())
        return false;
    // The name has to be set before the painter begins. Nothing is opened yet, so a device that
    // refuses to begin shows up in the first StartPage.
    d->printer.setDocName(documentName);
    return true;
}

bool CPrinterReportSurface::StartPage()
{
    // The painter begins with the first page, so a document without pages prints nothing.
    if (!d->begun) {
        // begin() already opens the first page; calling newPage() as well would leave a blank
        // sheet.
        if (!d->painter.begin(&d->printer))
            return false;
        d->begun = true;
    } else if (!d->printer.newPage()) {
        return false;
    }
    ++d->pages;
    // The painter keeps its transform across newPage(), so the last SetOrigin must be undone.
    d->painter.resetTransform();
    return true;
}

// Nothing is sent here: the page is finished by the next newPage() or by end().
bool CPrinterReportSurface::EndPage()
{
    return d->painter.isActive() || !d->begun;
}

bool CPrinterReportSurface::EndDoc()
{
    if (!d->begun)
        return true;
    d->begun = false;
    return d->painter.end();
}

void CPrinterReportSurface::AbortDoc()
{
    if (!d->begun)
        return;
    d->begun = false;
    // abort() has to come while the painter is still active, since end() would complete the
    // document. The file is removed after end(), once the painter has let go of it.
    const bool aborted = d->printer.abort();
    if (d->painter.isActive())
        d->painter.end();
    // Qt's PDF engine cannot abort: the half-written file is removed instead.
    const QString file = d->printer.outputFileName();
    if (!aborted && !file.isEmpty())
        QFile::remove(file);
}

int CPrinterReportSurface::DpiX() const
{
    return d->printer.resolution();
}

int CPrinterReportSurface::DpiY() const
{
    return d->printer.resolution();
}

QSize CPrinterReportSurface::PaperSize() const
{
    return d->printer.pageLayout().fullRectPixels(d->printer.resolution()).size();
}

QPoint CPrinterReportSurface::PrintableOffset() const
{
    const QMarginsF margins = d->printer.pageLayout().minimumMargins();
    const double perPoint = d->printer.resolution() / 72.0;
    return QPoint(int(margins.left() * perPoint), int(margins.top() * perPoint));
}

void CPrinterReportSurface::SetOrigin(QPoint paperPoint)
{
    // Without the reset, translations would add up: 100, 100 followed by 200, 300 would land at
    // 300, 400.
    d->painter.resetTransform();
    d->painter.translate(paperPoint);
}

int CPrinterReportSurface::FontLineHeight(const ReportFont& font)
{
    return QFontMetrics(d->FontOf(font), &d->printer).height();
}

int CPrinterReportSurface::TextWidth(const ReportFont& font, const QString& text)
{
    return QFontMetrics(d->FontOf(font), &d->printer).horizontalAdvance(text);
}

void CPrinterReportSurface::DrawText(const QRect& rect, const QString& text, const ReportFont& font, unsigned flags)
{
    int qtFlags = Qt::TextSingleLine;
    // The low two bits pick the horizontal alignment, and the clip bit is the reverse of Qt's
    // TextDontClip. Flags 14 (2 + 4 + 8) give right-aligned, vertically centred, clipped text.
    switch (flags & ReportAlignMask) {
    case ReportAlignCenter:
        qtFlags |= Qt::AlignHCenter;
        break;
    case ReportAlignRight:
        qtFlags |= Qt::AlignRight;
        break;
    default:
        qtFlags |= Qt::AlignLeft;
        break;
    }
    qtFlags |= (flags & ReportVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    if (!(flags & ReportClip))
        qtFlags |= Qt::TextDontClip;
    d->painter.setFont(d->FontOf(font));
    d->painter.setPen(Qt::black);
    d->painter.drawText(rect, qtFlags, text);
}

void CPrinterReportSurface::TextOut(QPoint at, const QString& text, const ReportFont& font)
{
    d->painter.setFont(d->FontOf(font));
    d->painter.setPen(Qt::black);
    // drawText() at a point would take it as the baseline; a 1 by 1 rectangle with top alignment
    // and no clipping hangs the text below the point instead.
    d->painter.drawText(QRect(at, QSize(1, 1)), Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                        text);
}

void CPrinterReportSurface::DrawPolyline(const QVector<QPoint>& points, int penWidth)
{
    QPen pen(Qt::black);
    // Width 0 is Qt's cosmetic pen, one dot wide at any scale; negative widths are raised to it.
    pen.setWidth(qMax(0, penWidth));
    pen.setStyle(Qt::SolidLine);
    d->painter.save();
    d->painter.setPen(pen);
    d->painter.drawPolyline(points.constData(), points.size());
    d->painter.restore();
}

void CPrinterReportSurface::FillRect(const QRect& rect, QColor colour)
{
    d->painter.fillRect(rect, colour);
}

namespace {

struct PrinterHolder {
    std::unique_ptr<QPrinter> printer;
};

// The holder comes first among the bases, so the painter ends before the printer goes.
class OwningPrinterSurface : private PrinterHolder, public CPrinterReportSurface {
public:
    // Bases are initialised in order, so *printer reads the member just filled from owned. The
    // pointer must not be null; MakePrinterReportSurface checks that.
    explicit OwningPrinterSurface(std::unique_ptr<QPrinter> owned)
        : PrinterHolder{std::move(owned)}, CPrinterReportSurface(*printer)
    {
    }
};

} // namespace

// The recording surface

CRecordingReportSurface::CRecordingReportSurface() : CRecordingReportSurface(600, 600, QSize(4961, 7016), QPoint(100, 100))
{
}

CRecordingReportSurface::CRecordingReportSurface(int dpiX, int dpiY, QSize paper, QPoint printableOffset)
    : m_dpiX(dpiX), m_dpiY(dpiY), m_paper(paper), m_offset(printableOffset)
{
}

bool CRecordingReportSurface::StartDoc(const QString& documentName)
{
    Record record{Op::StartDoc};
    record.text = documentName;
    m_records.push_back(record);
    return !m_failStartDoc;
}

bool CRecordingReportSurface::StartPage()
{
    // Compares with the page about to start: with 2 the first start passes and the second refuses,
    // as does each retry, since m_pages stays at 1. 0 never matches.
    if (m_failStartPage == m_pages + 1)
        return false;
    ++m_pages;
    m_pageOpen = true;
    m_origin = QPoint();
    Record record{Op::StartPage};
    record.page = m_pages;
    m_records.push_back(record);
    return true;
}

bool CRecordingReportSurface::EndPage()
{
    // Counts attempts, refused ones included, so a retry after the refusal passes. The refused
    // page stays open.
    ++m_pageEnds;
    if (m_failEndPage == m_pageEnds)
        return false;
    m_pageOpen = false;
    Record record{Op::EndPage};
    record.page = m_pages;
    m_records.push_back(record);
    return true;
}

bool CRecordingReportSurface::EndDoc()
{
    m_ended = true;
    m_records.push_back(Record{Op::EndDoc});
    return true;
}

void CRecordingReportSurface::AbortDoc()
{
    m_aborted = true;
    m_records.push_back(Record{Op::AbortDoc});
}

int CRecordingReportSurface::FontLineHeight(const ReportFont& font)
{
    return font.height + font.height / 5;
}

int CRecordingReportSurface::TextWidth(const ReportFont& font, const QString& text)
{
    // Multiplied before halving, so three characters at height 25 give 75 / 2 = 37.
    return text.size() * font.height / 2;
}

void CRecordingReportSurface::DrawText(const QRect& rect, const QString& text, const ReportFont& font, unsigned flags)
{
    Record record{Op::Text};
    record.page = m_pageOpen ? m_pages : 0;
    record.rect = rect;
    record.text = text;
    record.font = font;
    record.flags = flags;
    m_records.push_back(record);
}

void CRecordingReportSurface::TextOut(QPoint at, const QString& text, const ReportFont& font)
{
    DrawText(QRect(at, QSize(0, 0)), text, font, ReportAlignLeft);
}

void CRecordingReportSurface::DrawPolyline(const QVector<QPoint>& points, int penWidth)
{
    Record record{Op::Polyline};
    record.page = m_pageOpen ? m_pages : 0;
    record.points = points;
    record.penWidth = penWidth;
    m_records.push_back(record);
}

void CRecordingReportSurface::FillRect(const QRect& rect, QColor colour)
{
    Record record{Op::Fill};
    record.page = m_pageOpen ? m_pages : 0;
    record.rect = rect;
    record.colour = colour;
    m_records.push_back(record);
}

std::vector<CRecordingReportSurface::Record> CRecordingReportSurface::RecordsOf(Op op, int page) const
{
    std::vector<Record> records;
    for (const Record& record : m_records) {
        // Page 0 matches every page, including records made outside a page.
        if (record.op == op && (page == 0 || record.page == page))
            records.push_back(record);
    }
    return records;
}

// Opening

namespace {

std::unique_ptr<CReportSurface> OpenNamedPrinter(const CPrinterInfo& choice)
{
    if (choice.GetName().isEmpty())
        return nullptr;
    const std::optional<PrinterRecord> record = ReportPrinterRecord(choice);
    if (!record)
        return nullptr;
    std::unique_ptr<QPrinter> printer =
        OpenPrinter(choice.GetName(), *record, record->copies, record->orientation == PrinterRecord::Landscape);
    if (!printer)
        return nullptr;
    return MakePrinterReportSurface(std::move(printer));
}

ReportSurfaceOpener& Opener()
{
    static ReportSurfaceOpener opener = &OpenNamedPrinter;
    return opener;
}

} // namespace

ReportSurfaceOpener SetReportSurfaceOpener(ReportSurfaceOpener opener)
{
    ReportSurfaceOpener previous = std::move(Opener());
    // An empty opener restores the default, so OpenReportSurface can call it without a check.
    Opener() = opener ? std::move(opener) : ReportSurfaceOpener(&OpenNamedPrinter);
    return previous;
}

std::unique_ptr<CReportSurface> OpenReportSurface(const CPrinterInfo& printer)
{
    return Opener()(printer);
}

std::unique_ptr<CReportSurface> MakePrinterReportSurface(std::unique_ptr<QPrinter> printer)
{
    if (!printer)
        return nullptr;
    return std::make_unique<OwningPrinterSurface>(std::move(printer));
}

// The PDF file

QStringList ReportPrinterChoices(QStringList installed)
{
    // Removed first so the PDF entry appears once and last, even if it was among the installed
    // names.
    installed.removeAll(kPrintToPdfFile);
    std::stable_sort(installed.begin(), installed.end(), CollatesBefore);
    installed << kPrintToPdfFile;
    return installed;
}

int InitialReportPrinter(const QStringList& listed, const QString& stored, const QString& systemDefault)
{
    // A stored printer that is gone gives -1, not the default, so a report does not silently move
    // to another printer.
    if (!stored.isEmpty())
        return listed.indexOf(stored);
    const int preferred = systemDefault.isEmpty() ? -1 : listed.indexOf(systemDefault);
    return preferred >= 0 ? preferred : (listed.isEmpty() ? -1 : 0);
}

std::optional<PrinterRecord> ReportPrinterRecord(const CPrinterInfo& printer)
{
    if (printer.GetDevMode())
        return printer.GetDevMode();
    if (!IsPrintToPdfFile(printer.GetName()))
        return PrinterRecord::Defaults(printer.GetName());
    PrinterRecord record;
    record.name = printer.GetName();
    record.paperId = QPageSize::A4;
    record.paperMm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return record;
}

std::unique_ptr<CReportSurface> OpenReportOutput(const CPrinterInfo& printer, const QString& documentName)
{
    if (!IsPrintToPdfFile(printer.GetName())) {
        std::unique_ptr<CReportSurface> surface = OpenReportSurface(printer);
        if (!surface)
            PromptMessageBox(QStringLiteral("Cannot open printer"), ApplicationTitle(), MB_OK);
        return surface;
    }
    // A cancelled file dialog ends without a message, unlike a printer that fails to open.
    const QString file = AskPdfFileName(documentName);
    if (file.isEmpty())
        return nullptr;
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setOutputFileName(file);
    // Dereferenced without a check because ReportPrinterRecord returns a record on every path for
    // the PDF name.
    ReportPrinterRecord(printer)->ApplyTo(*pdf);
    pdf->setFullPage(true);
    return MakePrinterReportSurface(std::move(pdf));
}
