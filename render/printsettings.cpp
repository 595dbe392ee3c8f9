/*
 * Keeps the print choices in the profile and carries a printer's setup between there and Qt.
 * PrinterRecord is the plain value in the middle: FromPrinter and ApplyTo exchange it with a
 * QPrinter, ToBytes and FromBytes with the stored bytes. CPrinterInfo joins a printer name to an
 * optional record and lets a dialog edit it on a temporary QPrinter. CPrintSettings holds such a
 * printer beside the other values, and its Load and Save walk one shared list so that the two stay
 * in step. The properties dialog and the source of the report printer are function pointers that
 * other code can replace.
 */
#include "render/printsettings.h"

#include "foundation/profilefields.h"
#include "platform/guid.h"
#include "platform/profile.h"

#include <QApplication>
#include <QDataStream>
#include <QFileDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <cmath>

namespace {

const QString kPrint = QStringLiteral("Print");
const QString kPrinterSection = QStringLiteral("Print\\Printer");
const QString kBmpDump = QStringLiteral("Print\\BmpDump");
const QString kSharpen = QStringLiteral("Print\\Sharpen");

// The fixed part of a record after its name.
constexpr int kHeaderBytes = 4 + 2 + 2;
// In the order written: paper id 4, width and height 8 each, orientation 1, resolution 4, copies
// 2, duplex 1 and colour 1, together 29. A change here must go with the same change in ToBytes and
// FromBytes, since the length check in FromBytes is built on this sum.
constexpr int kTailBytes = 4 + 8 + 8 + 1 + 4 + 2 + 1 + 1;

// The user's choices land in the printer passed in, and the result tells only whether they were
// accepted.
bool RunQtPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

// Not null at any time, as SetPropertiesDialog puts the Qt dialog in place of a null one;
// DocumentProperties calls it without a check.
CPrinterInfo::PropertiesDialog g_propertiesDialog = &RunQtPrintDialog;

// The values read and written alike, each with its fallback: Load reads and Save writes
// this one list. The four paths fall back on the common path of older versions.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit, const QString& commonPath)
{
    // The strings are the keys in the profile, so renaming one makes Load miss what was saved
    // under the old name, while the members can be renamed freely. Settings is a template
    // parameter so that Save, which is const, can pass through the same list as Load.
    visit("ToScript", s.ToScript, ProfileBounded{0, 4});
    visit("PickBestSize", s.PickBestSize, 0);
    visit("UseCustomSizesOnly", s.UseCustomSizesOnly, false);
    visit("SendSeparatePages", s.SendSeparatePages, false);
    visit("Align", s.Align, 1);
    visit("CutMarksOn", s.CutMarksOn, true);
    visit("BitmapDPI", s.BitmapDPI, 300);
    visit("BitmapFormat", s.BitmapFormat, 10);
    visit("ToFile", s.ToFile, ProfileBounded{0, 2});
    visit("FilenamePathPrinter", s.FilenamePathPrinter, commonPath);
    visit("FilenamePathZRK", s.FilenamePathZRK, commonPath);
    visit("FilenamePathBitmap", s.FilenamePathBitmap, commonPath);
    visit("FilenamePathPDF", s.FilenamePathPDF, commonPath);
    visit("ToFileRerender", s.ToFileRerender, false);
    visit("ToFileCopies", s.ToFileCopies, false);
    visit("FilenamePre", s.FilenamePre, QString());
    visit("FilenameUse", s.FilenameUse, ProfileBounded{2, 4});
    visit("FilenamePost", s.FilenamePost, QString());
    visit("FilenameExt", s.FilenameExt, QStringLiteral("jpg"));
    visit("FilenameNextNo", s.FilenameNextNo, 1);
    visit("Mirror", s.Mirror, false);
    visit("BackprintText", s.BackprintText, QStringLiteral("@page"));
    visit("LUT", s.LUT, QString());
    visit("What", s.What, ProfileBounded{0, 2});
    visit("IgnoreUnmatched", s.IgnoreUnmatched, false);
    visit("UnprintedOnly", s.UnprintedOnly, true);
    visit("IncludeHeld", s.IncludeHeld, false);
    visit("Headers", s.Headers, ProfileBounded{0, 2});
    visit("UseDrafts", s.UseDrafts, false);
    visit("UseDraftsSheets", s.UseDraftsSheets, false);
    visit("BatchPrint", s.BatchPrint, 0);
    visit("PrintCutter", s.PrintCutter, false);
    visit("PDF_DPI", s.PdfDpi, 300);
    visit("PDF_References", s.PdfReferences, true);
}

} // namespace

// PrinterRecord

QByteArray PrinterRecord::ToBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Byte order and precision are fixed, so the stored form does not depend on the machine, and
    // each double takes the 8 bytes counted in kTailBytes.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // The length is stored in 16 bits, so a longer name is cut to 65535 units.
    const QString shortName = name.left(0xFFFF);
    // The size covers the whole record, itself included: a name of 5 units gives 8 + 10 + 29 = 47
    // bytes.
    const quint32 size = quint32(kHeaderBytes + 2 * shortName.size() + kTailBytes);
    out << size << quint16(kVersion) << quint16(shortName.size());
    for (const QChar c : shortName)
        out << quint16(c.unicode());
    // The casts set the width of each field on disk and must agree with the types FromBytes reads
    // into.
    out << qint32(paperId) << paperMm.width() << paperMm.height() << quint8(orientation) << qint32(resolution)
        << qint16(copies) << quint8(duplex) << quint8(colour);
    return bytes;
}

std::optional<PrinterRecord> PrinterRecord::FromBytes(const QByteArray& bytes)
{
    // Even a record with an empty name has 37 bytes, so the header can be read without further
    // checks.
    if (bytes.size() < kHeaderBytes + kTailBytes)
        return std::nullopt;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    quint32 size = 0;
    quint16 version = 0;
    quint16 nameLength = 0;
    in >> size >> version >> nameLength;
    // Newer records may mean their fields differently: none of it is trusted.
    if (version == 0 || version > kVersion)
        return std::nullopt;
    // The size must agree both with the bytes at hand and with the name's length: a length of 5 is
    // accepted only in a record of exactly 47 bytes. This keeps the name loop below from running
    // into the fields behind it.
    if (size != quint32(bytes.size()) || size != quint32(kHeaderBytes + 2 * nameLength + kTailBytes))
        return std::nullopt;
    PrinterRecord record;
    QString name;
    name.reserve(nameLength);
    for (int i = 0; i < nameLength; ++i) {
        quint16 unit = 0;
        in >> unit;
        name.append(QChar(unit));
    }
    record.name = name;
    qint32 paperId = 0;
    double width = 0;
    double height = 0;
    quint8 orientation = 0;
    qint32 resolution = 0;
    qint16 copies = 0;
    quint8 duplex = 0;
    quint8 colour = 0;
    in >> paperId >> width >> height >> orientation >> resolution >> copies >> duplex >> colour;
    // A paper of no measurable size is no paper a printer can be given.
    if (in.status() != QDataStream::Ok || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    record.paperId = paperId;
    record.paperMm = QSizeF(width, height);
    // Small fields are brought into range and do not reject the record: another orientation than 0
    // is landscape, an unknown duplex mode becomes 0, and colour becomes 0 or 1. Resolution and
    // copies are taken as stored, since ApplyTo copes with values of 0 or less.
    record.orientation = orientation ? Landscape : Portrait;
    record.resolution = resolution;
    record.copies = copies;
    record.duplex = duplex <= QPrinter::DuplexShortSide ? duplex : 0;
    record.colour = colour ? 1 : 0;
    return record;
}

std::optional<PrinterRecord> PrinterRecord::Defaults(const QString& printerName)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (printerName.isEmpty() || info.isNull())
        return std::nullopt;
    // A QPrinter made only to be read: it supplies the resolution and the other values, and then
    // paper, duplex and colour are replaced by the defaults that the printer's info reports. Its
    // paper stays if the info names no valid one.
    QPrinter printer(info, QPrinter::HighResolution);
    PrinterRecord record = FromPrinter(printer);
    record.name = printerName;
    const QPageSize page = info.defaultPageSize();
    if (page.isValid()) {
        record.paperId = page.id();
        record.paperMm = page.size(QPageSize::Millimeter);
    }
    record.duplex = BYTE(info.defaultDuplexMode() <= QPrinter::DuplexShortSide ? info.defaultDuplexMode() : 0);
    record.colour = info.defaultColorMode() == QPrinter::GrayScale ? 0 : 1;
    return record;
}

// The name is not applied, so the caller must already have made the QPrinter for the right device.
// Values the record lacks leave the printer's own in place.
void PrinterRecord::ApplyTo(QPrinter& printer) const
{
    // A custom id, or one outside Qt's list, says nothing about the size, so the measured
    // millimetres decide. Without a positive width and height the printer keeps its paper.
    if (paperId == QPageSize::Custom || paperId < 0 || paperId > QPageSize::LastPageSize) {
        if (paperMm.width() > 0 && paperMm.height() > 0)
            printer.setPageSize(QPageSize(paperMm, QPageSize::Millimeter));
    } else if (paperId != 0 || paperMm.isValid()) {
        // Id 0 is a real size in Qt and also what an unset field would hold, so it counts only
        // when the record has a valid measured size too.
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(paperId)));
    }
    printer.setPageOrientation(orientation == Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (resolution > 0)
        printer.setResolution(resolution);
    printer.setCopyCount(copies > 0 ? copies : 1);
    printer.setDuplex(QPrinter::DuplexMode(duplex));
    printer.setColorMode(colour ? QPrinter::Color : QPrinter::GrayScale);
}

PrinterRecord PrinterRecord::FromPrinter(const QPrinter& printer)
{
    PrinterRecord record;
    record.name = printer.printerName();
    const QPageSize page = printer.pageLayout().pageSize();
    record.paperId = page.id();
    record.paperMm = page.size(QPageSize::Millimeter);
    record.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? Landscape : Portrait;
    record.resolution = printer.resolution();
    // Held between 1 and 32767 so that the count fits the 16 bits it is stored in.
    record.copies = SHORT(qBound(1, printer.copyCount(), 0x7FFF));
    record.duplex = BYTE(printer.duplex() <= QPrinter::DuplexShortSide ? printer.duplex() : 0);
    record.colour = printer.colorMode() == QPrinter::GrayScale ? 0 : 1;
    return record;
}

// QSizeF compares with a small tolerance, so rounding in the millimetres does not make two records
// differ. A new field has to be added here as well as in the conversions.
bool PrinterRecord::operator==(const PrinterRecord& o) const
{
    return name == o.name && paperId == o.paperId && paperMm == o.paperMm && orientation == o.orientation
           && resolution == o.resolution && copies == o.copies && duplex == o.duplex && colour == o.colour;
}

// CPrinterInfo

CPrinterInfo::PropertiesDialog CPrinterInfo::SetPropertiesDialog(PropertiesDialog dialog)
{
    PropertiesDialog previous = g_propertiesDialog;
    g_propertiesDialog = dialog ? dialog : &RunQtPrintDialog;
    return previous;
}

// Gives 1 when a record was stored, and 2 when the printer is unknown or the dialog was cancelled;
// in both of the latter cases the earlier record is untouched. Without a prompt it settles on the
// existing record or, if there is none, on the printer's defaults.
int CPrinterInfo::DocumentProperties(QWidget* parent, bool prompt)
{
    std::optional<PrinterRecord> defaults = PrinterRecord::Defaults(m_name);
    if (!defaults)
        return 2;
    PrinterRecord record = m_devMode ? *m_devMode : *defaults;
    // The record always takes the current name, because Load throws away one whose name differs
    // from the name stored beside it.
    record.name = m_name;
    if (prompt) {
        // The dialog works on a temporary printer, so cancelling it has nothing to undo.
        QPrinter printer(QPrinterInfo::printerInfo(m_name), QPrinter::HighResolution);
        record.ApplyTo(printer);
        if (!g_propertiesDialog(printer, parent))
            return 2;
        // The dialog may have sent the output elsewhere; the choice stays with its printer.
        const PrinterRecord chosen = PrinterRecord::FromPrinter(printer);
        record = chosen;
        record.name = m_name;
    }
    m_devMode = record;
    return 1;
}

void CPrinterInfo::Load(const QString& section, const QString& prefix)
{
    m_devMode.reset();
    m_name = GetProfileString(section, prefix + QStringLiteral("Name"));
    const std::optional<QByteArray> bytes = GetProfileBinary(section, prefix + QStringLiteral("DevMode"));
    // Without a stored record the saved name stands and the printer goes without a setup. This
    // differs from a record that is there but unusable, which gives up the name as well and falls
    // back on the system's default printer.
    if (!bytes || bytes->isEmpty())
        return;
    m_devMode = PrinterRecord::FromBytes(*bytes);
    // A record for another printer would set up this one wrongly.
    if (m_devMode && m_devMode->name != m_name)
        m_devMode.reset();
    if (!m_devMode)
        m_name = QPrinterInfo::defaultPrinterName();
}

void CPrinterInfo::Save(const QString& section, const QString& prefix) const
{
    WriteProfileString(section, prefix + QStringLiteral("Name"), m_name);
    // An empty array replaces an older record, and Load takes it as none.
    WriteProfileBinary(section, prefix + QStringLiteral("DevMode"), m_devMode ? m_devMode->ToBytes() : QByteArray());
}

QStringList ListPrinters()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // The default printer moves to the front only if it was in the list, so no name is added that
    // the system did not offer; the others keep their order.
    if (names.removeOne(preferred))
        names.prepend(preferred);
    return names;
}

const QString kPrintToPdfFile = QStringLiteral("Print to File (PDF)");

// Compares the exact text, so the constant itself must be passed on unchanged.
bool IsPrintToPdfFile(const QString& printerName)
{
    return printerName == kPrintToPdfFile;
}

// Waits until the dialog closes and returns an empty string when it is cancelled, so callers must
// check for that before printing.
QString AskPdfFileName(const QString& documentName)
{
    // The document name holds the job's name, which may hold a path separator.
    QString suggested = documentName;
    // A separator would make the dialog look for a folder: "A/B" is suggested as "A-B.pdf". The
    // dialog's title keeps the name as it was.
    suggested.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    QFileDialog dialog(QApplication::activeWindow(), documentName,
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       QStringLiteral("PDF files (*.pdf)"));
    dialog.setObjectName(QStringLiteral("ReportPdfFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(suggested + QStringLiteral(".pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

namespace {
ReportPrinterSource g_reportPrinter = nullptr;
} // namespace

ReportPrinterSource SetReportPrinterSource(ReportPrinterSource source)
{
    const ReportPrinterSource previous = g_reportPrinter;
    g_reportPrinter = source;
    return previous;
}

// Asks the source afresh on each call and keeps no copy, so a change of source takes effect at the
// next call. With no source set, a default CPrinterInfo comes back.
CPrinterInfo GetReportPrinter()
{
    return g_reportPrinter ? g_reportPrinter() : CPrinterInfo();
}

// CPrintSettings

CPrintSettings& CPrintSettings::Get()
{
    // Built at the first call and shared by all callers, the printing dialog's printer line among
    // them, so a change made through one reference is seen through the others.
    static CPrintSettings settings;
    return settings;
}

void CPrintSettings::Load()
{
    // The four paths started as one common path.
    ForEachValue(*this, ProfileReader{kPrint}, GetProfileString(kPrint, QStringLiteral("FilenamePath")));
    Printer.Load(kPrinterSection, QString());
    // Cleared first, so that an id which is missing or cannot be read does not leave the previous
    // component marked valid.
    BmpDump = BitmapDumpComponent();
    const QString current = GetProfileString(kBmpDump, QStringLiteral("Current"));
    // No component registry here: the class is kept by its id alone.
    if (!current.isEmpty() && GuidFromString(current, &BmpDump.classId))
        BmpDump.valid = true;
    // The mask keeps the value between 0 and 3 whatever was stored: 5 becomes 1 and -1 becomes 3.
    BitmapRotate = GetProfileInt(kPrint, QStringLiteral("BitmapRotate"), 0) & 3;
    LoadLutsFromProfile(kPrint, LUTs);
    Sharpen.Load(kSharpen);
    // Read, never written.
    BitmapQuality = GetProfileInt(kPrint, QStringLiteral("BitmapQuality"), 2);
    PrintDPI = GetProfileInt(kPrint, QStringLiteral("PrintDPI"), -1);
}

void CPrintSettings::Save() const
{
    ForEachValue(*this, ProfileWriter{kPrint}, QString());
    Printer.Save(kPrinterSection, QString());
    // When no component is valid the entry is deleted, or the next Load would bring the old one
    // back.
    if (BmpDump.valid)
        WriteProfileString(kBmpDump, QStringLiteral("Current"), GuidToString(BmpDump.classId));
    else
        DeleteProfileEntry(kBmpDump, QStringLiteral("Current"));
    WriteProfileInt(kPrint, QStringLiteral("BitmapRotate"), BitmapRotate);
    // The four paths have been written under their own keys above, so the common one is emptied
    // and no longer serves as their fallback.
    WriteProfileString(kPrint, QStringLiteral("FilenamePath"), QString());
    SaveLutsToProfile(kPrint, LUTs);
    Sharpen.Save(kSharpen);
    // Written, never read back.
    WriteProfileInt(kPrint, QStringLiteral("BatchPrintSheets"), BatchPrintSheets);
    WriteProfileInt(kPrint, QStringLiteral("SetPrintPreak"), PrintBreak);
}
