#pragma once

// What the reports draw on: a print document of pages holding texts in rectangles, lines
// and boxes, in device units of the printer. The printer surface draws with QPainter on a
// QPrinter; the recording surface keeps every call, so that the layout of a report can be
// checked number by number without a printer.
//
// Positions are logical: SetOrigin puts logical (0, 0) at a point of the paper (device
// units from the paper's top left corner); every drawing call after it is relative to that
// point until the next SetOrigin. A page starts with the origin at the paper's corner.

#include "render/printsettings.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

// A face of the reports' one family: the character height (the em, without the internal
// leading) in device units, bold and italic.
struct ReportFont {
    int height = 0;
    bool bold = false;
    bool italic = false;

    bool operator==(const ReportFont& o) const { return height == o.height && bold == o.bold && italic == o.italic; }
    bool operator<(const ReportFont& o) const;
};

// How a text sits in its rectangle.
enum ReportTextFlags : unsigned {
    ReportAlignLeft = 0,
    ReportAlignCenter = 1,
    ReportAlignRight = 2,
    ReportAlignMask = 3,
    // One line, centred vertically; else the text's top stands at the rectangle's top.
    ReportVCenter = 4,
    // Cut at the rectangle; else the text may run past it.
    ReportClip = 8,
};

class CReportSurface {
public:
    virtual ~CReportSurface();

    // The document's pages: each answers false when the device refused.
    virtual bool StartDoc(const QString& documentName) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    // Abandons the document: what was printed of it is thrown away.
    virtual void AbortDoc() = 0;

    // Dots per inch across and down; 0 when the device does not say.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    // The whole paper, and where its printable area begins, in device units.
    virtual QSize PaperSize() const = 0;
    virtual QPoint PrintableOffset() const = 0;

    virtual void SetOrigin(QPoint paperPoint) = 0;

    // The line height of the font (ascent and descent) and the width of a text in it.
    virtual int FontLineHeight(const ReportFont& font) = 0;
    virtual int TextWidth(const ReportFont& font, const QString& text) = 0;

    // "&" is drawn as it stands; the text is never wrapped.
    virtual void DrawText(const QRect& rect, const QString& text, const ReportFont& font, unsigned flags) = 0;
    // The text's top left corner at the point.
    virtual void TextOut(QPoint at, const QString& text, const ReportFont& font) = 0;
    // Solid black strokes; a width of 0 is one device dot.
    virtual void DrawPolyline(const QVector<QPoint>& points, int penWidth) = 0;
    // The rectangle (right and bottom edges included) filled with the colour, no outline.
    virtual void FillRect(const QRect& rect, QColor colour) = 0;
    void DrawLine(QPoint from, QPoint to, int penWidth) { DrawPolyline({from, to}, penWidth); }
    // The outline of the rectangle (its right and bottom edges at right() + 1, bottom() + 1).
    void DrawBox(const QRect& rect, int penWidth);
};

// The surface of a real printer (or a PDF file a QPrinter writes). The surface does not own
// the printer.
class CPrinterReportSurface : public CReportSurface {
public:
    explicit CPrinterReportSurface(QPrinter& printer);
    ~CPrinterReportSurface() override;

    bool StartDoc(const QString& documentName) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    void AbortDoc() override;
    int DpiX() const override;
    int DpiY() const override;
    QSize PaperSize() const override;
    QPoint PrintableOffset() const override;
    void SetOrigin(QPoint paperPoint) override;
    int FontLineHeight(const ReportFont& font) override;
    int TextWidth(const ReportFont& font, const QString& text) override;
    void DrawText(const QRect& rect, const QString& text, const ReportFont& font, unsigned flags) override;
    void TextOut(QPoint at, const QString& text, const ReportFont& font) override;
    void DrawPolyline(const QVector<QPoint>& points, int penWidth) override;
    void FillRect(const QRect& rect, QColor colour) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Keeps every call. Its metrics are plain arithmetic, so that a layout can be worked out by
// hand: a font's line height is its height plus a fifth (rounded down), a text is half the
// font's height wide per character (rounded down over the whole text).
class CRecordingReportSurface : public CReportSurface {
public:
    enum class Op { StartDoc, StartPage, EndPage, EndDoc, AbortDoc, Text, Polyline, Fill };

    struct Record {
        explicit Record(Op kind = Op::Text) : op(kind) {}
        Op op;
        int page = 0;          // the page drawn on, 1 for the first; 0 outside pages
        QRect rect;            // Text: the rectangle (TextOut: the point, empty size); Fill
        QColor colour;         // Fill
        QString text;          // Text: the text; StartDoc: the document name
        ReportFont font;
        unsigned flags = 0;
        QVector<QPoint> points; // Polyline, logical
        int penWidth = 0;
    };

    // A page of A4 paper at 600 dots per inch with a printable area 100 dots in.
    CRecordingReportSurface();
    CRecordingReportSurface(int dpiX, int dpiY, QSize paper, QPoint printableOffset);

    // Failures to play: the n-th page start or page end (from 1) refuses; 0 never.
    void FailStartDoc() { m_failStartDoc = true; }
    void FailStartPageAt(int n) { m_failStartPage = n; }
    void FailEndPageAt(int n) { m_failEndPage = n; }

    bool StartDoc(const QString& documentName) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    void AbortDoc() override;
    int DpiX() const override { return m_dpiX; }
    int DpiY() const override { return m_dpiY; }
    QSize PaperSize() const override { return m_paper; }
    QPoint PrintableOffset() const override { return m_offset; }
    void SetOrigin(QPoint paperPoint) override { m_origin = paperPoint; }
    int FontLineHeight(const ReportFont& font) override;
    int TextWidth(const ReportFont& font, const QString& text) override;
    void DrawText(const QRect& rect, const QString& text, const ReportFont& font, unsigned flags) override;
    void TextOut(QPoint at, const QString& text, const ReportFont& font) override;
    void DrawPolyline(const QVector<QPoint>& points, int penWidth) override;
    void FillRect(const QRect& rect, QColor colour) override;

    const std::vector<Record>& Records() const { return m_records; }
    // The texts drawn, in order (on one page when page > 0).
    std::vector<Record> Texts(int page = 0) const { return RecordsOf(Op::Text, page); }
    std::vector<Record> Polylines(int page = 0) const { return RecordsOf(Op::Polyline, page); }
    int PagesStarted() const { return m_pages; }
    bool Ended() const { return m_ended; }
    bool Aborted() const { return m_aborted; }
    // Where logical (0, 0) stood on the paper when the page was last drawn on.
    QPoint Origin() const { return m_origin; }

private:
    std::vector<Record> RecordsOf(Op op, int page) const;
    int m_dpiX;
    int m_dpiY;
    QSize m_paper;
    QPoint m_offset;
    QPoint m_origin;
    bool m_failStartDoc = false;
    int m_failStartPage = 0;
    int m_failEndPage = 0;
    int m_pages = 0;
    int m_pageEnds = 0;
    bool m_pageOpen = false;
    bool m_ended = false;
    bool m_aborted = false;
    std::vector<Record> m_records;
};

// A surface on which a report prints, opened for a printer choice; none when the printer
// cannot be opened. The program opens the named printer with the choice's settings; tests
// send the report elsewhere.
using ReportSurfaceOpener = std::function<std::unique_ptr<CReportSurface>(const CPrinterInfo& printer)>;
ReportSurfaceOpener SetReportSurfaceOpener(ReportSurfaceOpener opener);
std::unique_ptr<CReportSurface> OpenReportSurface(const CPrinterInfo& printer);

// The same for a QPrinter that the caller set up (a PDF file, say): the surface owns it.
std::unique_ptr<CReportSurface> MakePrinterReportSurface(std::unique_ptr<QPrinter> printer);

// The installed printers in name order, then the PDF file.
QStringList ReportPrinterChoices(QStringList installed);
// What a list of report printers starts on: the stored printer when it is listed, the first
// listed (the system's default) when none is stored, -1 for a stored one that is gone.
int InitialReportPrinter(const QStringList& listed, const QString& stored, const QString& systemDefault);

// The settings a report prints with: the choice's own, else the printer's defaults; the PDF
// file is A4 by default. None for a printer that is not installed.
std::optional<PrinterRecord> ReportPrinterRecord(const CPrinterInfo& printer);

// Where a report goes: the printer, or for the PDF file a file named by the user in a save
// dialog titled with the document name. None when the user cancelled the file dialog, or
// when it cannot be opened: "Cannot open printer" is said then.
std::unique_ptr<CReportSurface> OpenReportOutput(const CPrinterInfo& printer, const QString& documentName);
