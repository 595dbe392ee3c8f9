#pragma once

// The printer choice (a printer's name with the settings kept for it) and the
// application-wide print settings of section "Print". The printer's settings are a record of
// our own in place of a driver's private block: versioned, and checked for length before a
// byte of it is used, since the profile may hold anything.

#include "document/images/sharpenvalues.h"
#include "imaging/lut.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;
class QWidget;

// What a printer is asked to do, as its properties dialog leaves it.
struct PrinterRecord {
    static constexpr WORD kVersion = 1;
    enum Orientation : BYTE { Portrait = 0, Landscape = 1 };

    QString name;
    int paperId = 0;     // QPageSize::PageSizeId; Custom uses the size below
    QSizeF paperMm;      // the paper in millimetres
    BYTE orientation = Portrait;
    int resolution = 0;  // dots per inch; 0 the printer's own
    SHORT copies = 1;
    BYTE duplex = 0;     // QPrinter::DuplexMode
    BYTE colour = 1;     // QPrinter::ColorMode: 0 grey, 1 colour

    // u32 size (of the whole record) | u16 version | u16 name length n | n UTF-16LE units |
    // i32 paper id | f64 paper width mm | f64 paper height mm | u8 orientation |
    // i32 resolution | i16 copies | u8 duplex | u8 colour
    QByteArray ToBytes() const;
    // None for a record that is short, longer or shorter than its size says, of a newer
    // version, whose texts run past its end, or whose paper size is not a finite number.
    static std::optional<PrinterRecord> FromBytes(const QByteArray& bytes);

    // The printer's own defaults; none when no such printer is installed.
    static std::optional<PrinterRecord> Defaults(const QString& printer);
    // Puts the record onto a printer (the printer's name is set by the caller).
    void ApplyTo(QPrinter& printer) const;
    static PrinterRecord FromPrinter(const QPrinter& printer);

    bool operator==(const PrinterRecord& other) const;
};

class CPrinterInfo {
public:
    CPrinterInfo() = default;
    explicit CPrinterInfo(const QString& name) : m_name(name) {}

    const QString& GetName() const { return m_name; }
    const std::optional<PrinterRecord>& GetDevMode() const { return m_devMode; }
    void SetDevMode(const std::optional<PrinterRecord>& record) { m_devMode = record; }

    // 1 (OK) or 2. Without a prompt the printer's settings are completed from its defaults;
    // with one the properties dialog is shown on the current settings. A printer that is not
    // installed answers 2 and leaves the choice as it was.
    int DocumentProperties(QWidget* parent, bool prompt);
    bool Validate(QWidget* parent) { return DocumentProperties(parent, false) == 1; }
    bool EditProperties(QWidget* parent) { return DocumentProperties(parent, true) == 1; }

    // prefix + "Name" and prefix + "DevMode". A record that does not read is refused and the
    // choice falls back to the system's default printer; an empty one is no record.
    void Load(const QString& section, const QString& prefix);
    void Save(const QString& section, const QString& prefix) const;

    // The properties dialog: shown with the printer set up from the choice; answers whether
    // the user pressed OK. Tests put a scripted one in place.
    using PropertiesDialog = bool (*)(QPrinter& printer, QWidget* parent);
    static PropertiesDialog SetPropertiesDialog(PropertiesDialog dialog);

private:
    QString m_name;
    std::optional<PrinterRecord> m_devMode;
};

// The system's printers, the default first when there is one.
QStringList ListPrinters();

// The entry the printer lists of reports and sheets offer after the installed printers, so
// that they print on a machine without a printer: the output goes to a PDF file whose name
// is asked as it prints.
extern const QString kPrintToPdfFile;
bool IsPrintToPdfFile(const QString& printerName);
// The PDF file's name from a save dialog titled with the document name; empty when cancelled.
QString AskPdfFileName(const QString& documentName);

// The printer the reports print on (the report settings, "Report\Printer"), which the print
// sheet dialog starts from. The report settings sit above this library, so the program
// installs where they keep it; until then there is no printer.
using ReportPrinterSource = CPrinterInfo (*)();
ReportPrinterSource SetReportPrinterSource(ReportPrinterSource source);
CPrinterInfo GetReportPrinter();

struct BitmapDumpComponent {
    bool valid = false;
    GUID classId{};
    QString className;
    QString progId;
};

class CPrintSettings {
public:
    static CPrintSettings& Get();

    void Load();
    void Save() const;

    int ToScript = 0; // 0 printer, 1 print-job file, 2 bitmap file, 3 bitmap dump component, 4 PDF file
    CPrinterInfo Printer;
    BitmapDumpComponent BmpDump;
    int PickBestSize = 0;
    bool UseCustomSizesOnly = false;
    bool SendSeparatePages = false;
    int Align = 1;
    bool CutMarksOn = true;
    int BitmapDPI = 300;
    int BitmapFormat = 10;
    int BitmapQuality = 2;
    int BitmapRotate = 0;
    int ToFile = 0;
    QString FilenamePathPrinter;
    QString FilenamePathZRK;
    QString FilenamePathBitmap;
    QString FilenamePathPDF;
    bool ToFileRerender = false;
    bool ToFileCopies = false;
    QString FilenamePre;
    int FilenameUse = 2;
    QString FilenamePost;
    QString FilenameExt = QStringLiteral("jpg");
    int FilenameNextNo = 1;
    bool Mirror = false;
    QString BackprintText = QStringLiteral("@page");
    QString LUT;
    CLUTList LUTs;
    CSharpenValues Sharpen{false, 3, 100};
    int What = 0;
    bool IgnoreUnmatched = false;
    QString PrintJobExtension = QStringLiteral("zrk");
    QString SecondPrintFileExtension = QStringLiteral("zrb");
    bool UnprintedOnly = true;
    bool IncludeHeld = false;
    int Headers = 0;
    int PrintDPI = -1;
    bool UseDrafts = false;
    bool UseDraftsSheets = false;
    int BatchPrint = 0;
    int BatchPrintSheets = 0;
    int PrintBreak = 2;
    bool PrintCutter = false;
    int PdfDpi = 300;
    bool PdfReferences = true;
};
