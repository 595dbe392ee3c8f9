/*
 * Prints pages as one document and reports the outcome in a PrintRunResult. The caller sets the
 * printer up first, with OpenPrinter or ConfigurePrinter, since its properties have to stand
 * before a painter begins on it. PrintPages then takes each page through the same steps: make it
 * current and prepare it, show it in the dialog, start a new sheet, draw it with PrintOnePage and
 * note what was left out. Events run only after a finished page, and the abort flag is looked at
 * before the next. A page that fails leaves by one exit, which drops the document and empties the
 * lists.
 */
#include "render/printloop.h"

#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "render/barcoderefusals.h"
#include "render/page.h"
#include "render/pageprint.h"
#include "render/printingdlg.h"
#include "render/renderdevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>


using namespace ovuImage;

namespace {

const QString kAppTitle = QStringLiteral("Quillmar"); // 57344

// The paper given to the preview: sides of 1 in relative units, so the thumbnail does not depend
// on the printer's sheet.
const ovuImage::TOvuSize kOwnFrame{UNITS_RELATIVE, 1.0, 1.0, 0};

QString NotStarted(const QPrinter& printer)
{
    return QStringLiteral("The print job could not be started on %1.")
        .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
}

// Between pages: the queued events (the Abort button among them) and deferred deletes.
void KeepAlive()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deleteLater requests alone, so without this line such objects would
    // pile up until the run is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A document given up: the printer drops it, and a file that was begun is removed, so that
// no half page is left behind.
void AbandonDocument(QPainter& painter, QPrinter& printer)
{
    // Comes before the painter ends, because end() on its own would complete the job and send it.
    printer.abort();
    if (painter.isActive())
        painter.end();
    // The file goes last, once the painter no longer writes to it. Only PDF output with a file
    // name has anything to remove.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
}

void ShowProgress(CPrintingDlg* progress, CPage& pages)
{
    if (!progress)
        return;
    progress->SetPageText(QString::fromStdU16String(pages.GetPageTitle()));
    progress->SetPreview(pages, kOwnFrame);
    // Paints at once: a queued update would wait for the events that run only after this page is
    // printed.
    progress->repaint();
}

// The barcodes the page just printed left blank, named by the page.
void NoteRefusedBarcodes(CPage& pages, QStringList& refusals)
{
    // The page index counts from 0, so index 2 with the title Cover gives "Page 3 (Cover)" in
    // front of each refusal.
    QString page = QStringLiteral("Page %1").arg(pages.GetCurrentPage() + 1);
    const QString title = QString::fromStdU16String(pages.GetPageTitle());
    if (!title.isEmpty())
        page += QStringLiteral(" (%1)").arg(title);
    for (const QString& refusal : RefusedBarcodes(pages.GetPageObject(2)))
        refusals << page + QStringLiteral(": ") + refusal;
}

} // namespace

// Empty parts are skipped before joining, so a lone error comes out without blank lines around it.
QString PrintRunResult::Message() const
{
    QStringList parts;
    for (const QString& part : {error, RefusedBarcodesMessage(refusedBarcodes), leftOutMasks.join(QLatin1Char('\n'))})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral("\n\n"));
}

void ConfigurePrinter(QPrinter& printer, const PrinterRecord& record, int copies, bool landscape)
{
    // Has to go first: it also sets the record's own copies and orientation, which the arguments
    // then replace.
    record.ApplyTo(printer);
    // Qt refuses a count of 0: such a page still prints once.
    printer.setCopyCount(copies > 0 ? copies : 1);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Puts the origin at the corner of the paper and not of the printable area, as PrintOnePage
    // expects with its rectangle from 0, 0.
    printer.setFullPage(true);
}

std::unique_ptr<QPrinter> OpenPrinter(const QString& name, const PrinterRecord& record, int copies, bool landscape)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid())
        return nullptr;
    ConfigurePrinter(*printer, record, copies, landscape);
    return printer;
}

void FitPaperToPage(QPrinter& printer, const TOvuSize& pageFrame)
{
    const double width = ConvertUnits(pageFrame.width, pageFrame.units, UNITS_INCH);
    const double height = ConvertUnits(pageFrame.height, pageFrame.units, UNITS_INCH);
    // Written as a negation so that a size that is not a number is turned away too.
    if (!(width > 0 && height > 0))
        return;
    // The size is given upright and the orientation turns it: a page 10 wide and 8 high becomes 8
    // by 10 in landscape. A square page stays portrait. ExactMatch keeps Qt from swapping in a
    // standard size that is merely close.
    const QSizeF portrait(std::min(width, height), std::max(width, height));
    printer.setPageSize(QPageSize(portrait, QPageSize::Inch, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(width > height ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    printer.setFullPage(true);
}

QString PrintDocumentName(const QString& jobName)
{
    return GetPathFileTitle(jobName) + QStringLiteral(" - ") + kAppTitle;
}

void PrintOnePage(QPainter& painter, QPrinter& printer, CPage& page)
{
    const QRect device = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect physical(0, 0, device.width(), device.height());
    // Pixels over resolution give inches: 4800 by 3600 pixels at 600 dots per inch are a paper of
    // 8 by 6.
    const TOvuSize paper{UNITS_INCH, float(physical.width()) / float(printer.resolution()),
                         float(physical.height()) / float(printer.resolution()), 0};
    ThePrinterDevice target(printer.printerName(), 2);
    PrintPage(&painter, target, physical, page, paper);
}

// The printer, the pages and the dialog must outlive the whole run, because KeepAlive lets other
// slots run in the middle of it. With all unset the page is drawn as it stands, so the caller must
// have made it current and prepared it.
PrintRunResult PrintPages(QPrinter& printer, CPage& pages, CPrintingDlg* progress, bool all)
{
    PrintRunResult result;
    if (pages.IsOwnPaper())
        FitPaperToPage(printer, pages.GetPageFrame());
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        result.error = NotStarted(printer);
        result.failed = true;
        return result;
    }
    const int count = all ? pages.GetPageCount() : 1;
    for (int u = 0;; ++u) {
        // Only a run that shows the printing dialog can be aborted from it.
        if (u >= count || (all && progress && PrintAbortRequested())) {
            // The end of the pages and an abort share this exit. An Abort pressed during the last
            // page finds u equal to count and is not reported as one; a count of 0 ends the
            // document here as well.
            result.aborted = u < count;
            if (!painter.end())
                result.error = QStringLiteral("The print job could not be ended.");
            break;
        }
        if (all) {
            pages.SetCurrentPage(u);
            pages.PrepareAll();
        }
        ShowProgress(progress, pages);
        // Beginning the painter already opened the first page, so a new one is asked for only from
        // the second on.
        if (u > 0 && !printer.newPage()) {
            result.error = QStringLiteral("The printer refused a new page.");
            result.failed = true;
        } else {
            try {
                PrintOnePage(painter, printer, pages);
                ++result.pagesPrinted;
                NoteRefusedBarcodes(pages, result.refusedBarcodes);
                // The same text from several pages is listed once, while the refused barcodes
                // carry their page and are all kept.
                for (const QString& leftOut : pages.TakeLeftOutMasks())
                    if (!result.leftOutMasks.contains(leftOut))
                        result.leftOutMasks << leftOut;
            } catch (...) {
                CCaughtException().GetQMessage(result.error);
                result.failed = true;
            }
        }
        if (result.failed) {
            AbandonDocument(painter, printer);
            // The output is gone, so nothing counts as printed and only the error is left to tell.
            result.pagesPrinted = 0;
            result.refusedBarcodes.clear();
            result.leftOutMasks.clear();
            break;
        }
        if (all)
            KeepAlive();
    }
    return result;
}
