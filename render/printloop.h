#pragma once

// Sending pages to a printer: one printed page per page of the pages object, each drawn at
// its place on the printer's paper, with the progress shown and the application kept alive
// between pages. The printing dialog's Abort ends the document after the page in hand; a
// page that fails aborts the document, so the output holds whole pages or nothing.

#include "render/printsettings.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ovuImage {
struct TOvuSize;
}

class CPage;
class CPrintingDlg;
class QPainter;
class QPrinter;

// Sets the printer up as the choice says, for pages of that orientation and copies.
void ConfigurePrinter(QPrinter& printer, const PrinterRecord& record, int copies, bool landscape);

// The printer as the choice sets it up for the pages: their orientation (landscape when the
// page frame is wider than high) and the copies (a count below 1 prints once). None when the
// printer cannot be opened.
std::unique_ptr<QPrinter> OpenPrinter(const QString& name, const PrinterRecord& record, int copies,
                                      bool landscape);

// The printer's paper becomes the page's size (in the page's orientation), with no margins.
// A frame without a size leaves the paper as it is.
void FitPaperToPage(QPrinter& printer, const ovuImage::TOvuSize& pageFrame);

// The job's title, " - " and the program's.
QString PrintDocumentName(const QString& jobName);

struct PrintRunResult {
    int pagesPrinted = 0;
    bool aborted = false;  // by the user, after a whole page
    bool failed = false;   // the document was abandoned
    QString error;         // shown in a warning box when not empty
    // The barcodes of the printed pages left blank, each with its page: the run goes on.
    QStringList refusedBarcodes;
    // The masks left out of the printed pictures, damaged, in words: the pictures print
    // unmasked.
    QStringList leftOutMasks;

    // The error, the refused barcodes and the masks left out, for the warning box; empty when
    // all went well.
    QString Message() const;
};

// Prints every page from the first (all) or the current page alone. Pages that are their
// own paper print on paper of their size whatever the printer was given. The pages are
// prepared in full before each is drawn when all is set. Only a run with a progress dialog
// is stopped by its Abort.
PrintRunResult PrintPages(QPrinter& printer, CPage& pages, CPrintingDlg* progress, bool all);

// Draws the page at its place on the printer's paper.
void PrintOnePage(QPainter& painter, QPrinter& printer, CPage& page);
