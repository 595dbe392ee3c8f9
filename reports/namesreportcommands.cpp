/*
 * Carries a names report from the menu command to the finished print job. RunNamesReport shows the
 * dialog, stores its answers in the report settings, opens a surface and starts the document. The
 * Print functions then build a sheet and pass it to PrintSheets, which makes the pages and ends or
 * abandons the document. StartDoc is therefore the caller's task, and EndDoc or AbortDoc that of
 * PrintSheets. Check and link reports share this path and differ in the dialog, the sheet class
 * and the folder filter.
 */
#include "reports/namesreportcommands.h"

#include "document/core/document.h"
#include "document/details/detailsnames.h"
#include "document/store/documentguards.h"
#include "document/store/printevents.h"
#include "foundation/commandids.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "reports/namesreportdlg.h"
#include "reports/namessheets.h"
#include "reports/reportsettings.h"
#include "reports/reportsurface.h"

#include <QApplication>
#include <QCursor>

namespace reports {

namespace {

const QString kProductName = QStringLiteral("Quillmar");

// Pages of one sheet per folder; a page that does not start or end, or a drawing that
// fails, stops the run and abandons the document.
bool PrintSheets(CReportSurface& surface, const QList<CObjectID>& folders, CNamesSheet& sheet,
                 const std::function<bool(const CObjectID&)>& prints)
{
    bool failed = false;
    for (const CObjectID& folder : folders) {
        // The filter is asked before StartPage, so a skipped folder leaves no blank page.
        if (!prints(folder))
            continue;
        if (!surface.StartPage()) {
            failed = true;
            break;
        }
        // An exception let through here would pass over AbortDoc below and leave the document
        // open.
        try {
            sheet.PrintPage(folder);
        } catch (...) {
            // The page is lost; what was printed of the job goes with it.
            failed = true;
            break;
        }
        if (!surface.EndPage()) {
            failed = true;
            break;
        }
    }
    if (failed) {
        surface.AbortDoc();
        return false;
    }
    return surface.EndDoc();
}

void RunNamesReport(CTheDocument& document, QWidget* parent, bool link)
{
    // Fired before the dialog opens, so it happens even when the user then cancels.
    document.FireEvent(PrePrintEvent());
    CReportSettings& settings = GetReportSettings();
    // The kind indexes the extra texts, so the check and link reports each keep their own.
    const int kind = int(link ? ReportKind::GroupNames : ReportKind::GroupNamesCheck);
    NamesReportChoices choices{settings.Printer, settings.GetExtraText(kind), settings.NamesLinkRows,
                               settings.NamesLinkPositions};
    std::unique_ptr<CReportGroupNamesDlg> dialog;
    if (link)
        dialog = std::make_unique<CReportGroupNamesLinkDlg>(document, choices, parent);
    else
        dialog = std::make_unique<CReportGroupNamesCheckDlg>(document, choices, parent);
    const int answer = DialogRunner<CReportGroupNamesDlg>::Run(*dialog);
    // The printer picked stays, OK or Cancel.
    if (const auto printer = dialog->ChosenPrinter())
        settings.Printer = *printer;
    if (answer != QDialog::Accepted)
        return;
    // Stored before the test for an empty selection, so the extra text and grid numbers are kept
    // even when nothing gets printed.
    choices = dialog->Choices();
    settings.ExtraText[kind] = choices.extra;
    if (link) {
        settings.NamesLinkRows = choices.rows;
        settings.NamesLinkPositions = choices.positions;
    }
    // A copy, since GetCheckedFolders returns a reference into the dialog, which is destroyed on
    // the next line.
    const std::set<CObjectID> checked = dialog->GetCheckedFolders();
    dialog.reset();
    if (checked.empty())
        return;
    // repaint() paints at once, where update() would wait until control is back in the event loop.
    if (parent)
        parent->repaint();
    WaitCursor wait;
    const QList<CObjectID> folders = OrderFoldersByName(document, checked);

    // The printer record and the forced portrait orientation go into this local object;
    // settings.Printer is not assigned again.
    CPrinterInfo printer = settings.Printer;
    printer.SetDevMode(ReportPrinterRecord(printer));
    if (!printer.GetDevMode())
        return;
    PrinterRecord portrait = *printer.GetDevMode();
    portrait.orientation = PrinterRecord::Portrait;
    printer.SetDevMode(portrait);

    const QString name = (link ? QStringLiteral("Group names link") : QStringLiteral("Group names check"))
                         + QStringLiteral(" - ") + kProductName;
    const std::unique_ptr<CReportSurface> surface = OpenReportOutput(printer, name);
    if (!surface)
        return;
    // Measured before StartDoc, so a surface without a resolution is left with no document to
    // abandon.
    const NamesPage page = NamesPage::Of(*surface);
    if (!page.valid)
        return;
    if (!surface->StartDoc(name))
        return;
    // Once either call returns, PrintSheets has ended or abandoned the document, and only the
    // surface remains to be released.
    if (link)
        PrintNamesLinkSheets(document, *surface, folders, choices.rows, choices.positions, choices.extra);
    else
        PrintNamesCheckSheets(document, *surface, folders, choices.extra);
}

} // namespace

bool PrintNamesCheckSheets(CTheDocument& document, CReportSurface& surface, const QList<CObjectID>& folders,
                           const QString& extra)
{
    CNamesCheckPage sheet(document, surface, NamesPage::Of(surface), extra);
    return PrintSheets(surface, folders, sheet,
                       [&](const CObjectID& folder) { return document.FolderHasGroup(folder); });
}

bool PrintNamesLinkSheets(CTheDocument& document, CReportSurface& surface, const QList<CObjectID>& folders,
                          int rows, int positions, const QString& extra)
{
    // One sheet object serves all the folders: the grid depends on the page size and the two
    // numbers, not on the folder.
    CNamesLinkPage sheet(document, surface, NamesPage::Of(surface), rows, positions, extra);
    return PrintSheets(surface, folders, sheet, [](const CObjectID&) { return true; });
}

void OnReportGroupNamesCheck(CTheDocument& document, QWidget* parent)
{
    RunCommand([&] { RunNamesReport(document, parent, false); });
}

void OnReportGroupNamesLink(CTheDocument& document, QWidget* parent)
{
    RunCommand([&] { RunNamesReport(document, parent, true); });
}

NamesReportDialogRunner SetNamesReportDialogRunner(NamesReportDialogRunner runner)
{
    return DialogRunner<CReportGroupNamesDlg>::Install(std::move(runner));
}

void InstallNamesReportCommands()
{
    CTheDocument::SetCommandHandler(DocumentCommand::NamesCheck, OnReportGroupNamesCheck);
    CTheDocument::SetCommandHandler(DocumentCommand::NamesLink, OnReportGroupNamesLink);
}

} // namespace reports
