/*
 * Runs the export command from the wizard to the closing message. The type is looked up from the
 * export settings once the wizard is accepted, its writer is created, and a plan of subjects is
 * made with that writer. The plan has to come first, because the empty-run message, the code page
 * question and the run window all work from it. Exceptions on the way end in one handler that
 * reports them.
 */
#include "export/exportcommand.h"

#include "document/core/document.h"
#include "document/store/selectedimages.h"
#include "export/exportcodepage.h"
#include "export/exportdlg.h"
#include "export/exportrun.h"
#include "export/exportsettings.h"
#include "export/exportto.h"
#include "export/exporttypes.h"
#include "export/exportwizard.h"
#include "export/exportwriter.h"
#include "export/ruroimport.h"
#include "foundation/commandids.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QDir>

#include <stdexcept>

namespace {

ExportRunView ViewOf(CTheDocument& document, const ShownImagesQuery& shown)
{
    ExportRunView view;
    // The other modes leave the view empty, as does mode 4 when no query was given.
    const int what = GetExportSettings().WhatImages;
    if (what == 3) {
        view.selected = RequestSelectedImages(document);
    } else if (what == 4 && shown) {
        view.shown = shown(document);
    }
    return view;
}

// The texts a yearbook CD writes besides its rows (its README's school and lab texts).
QStringList TextsBesideRows(const CExportType& type, const CExport& exportObject)
{
    // For the other kinds the empty list means that the rows alone are checked against the code
    // page.
    if (type.GetKind() != CExportType::Yearbook && type.GetKind() != CExportType::SimplePhoto)
        return {};
    const CExportSettings& settings = GetExportSettings();
    return {exportObject.schoolName,      settings.LabName,         settings.LabLocation, settings.LabContactName,
            settings.LabContactEmail,     settings.LabContactPhone, settings.LabComment};
}

} // namespace

void OnFileExport(CTheDocument& document, QWidget* parent, const std::vector<CExportCategory>& categories,
                  const ShownImagesQuery& shown)
{
    try {
        CExport exportObject(&document);
        CExportCommandWizard wizard(document, exportObject, categories, parent);
        if (wizard.exec() != QDialog::Accepted)
            return;
        const CExportSettings& settings = GetExportSettings();
        const CExportType* type = FindExportType(categories, settings.TypeCategory, settings.TypeIndex);
        // Thrown so that a stale category or index is reported by the handler below like other
        // failures.
        if (!type)
            throw std::out_of_range("invalid export type index");
        std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
        const ExportRunPlan plan = PlanExportRun(document, *writer, ViewOf(document, shown));
        // The three wordings separate nothing chosen, one chosen subject and several; the last two
        // add the plan's reasons for leaving subjects out.
        if (plan.subjects.isEmpty()) {
            // Nothing is written: an export of no subject would leave empty files behind.
            const QString said =
                plan.chosen == 0
                    ? QStringLiteral("Nothing was exported: no subject is chosen on the page \"Export groups "
                                     "(grades)\", so no file was written.")
                : plan.chosen == 1
                    ? QStringLiteral("Nothing was exported: the one chosen subject cannot be exported, so no file "
                                     "was written.\n") + plan.LeftOutText(document)
                    : QStringLiteral("Nothing was exported: none of the %1 chosen subjects can be exported, so no "
                                     "file was written.\n")
                              .arg(plan.chosen) +
                          plan.LeftOutText(document);
            AfxMessageBox(said, MB_OK | MB_ICONWARNING);
            return;
        }
        // The order of the conditions matters: with UTF-8 already on, the rows are not gathered
        // and no question appears.
        if (!settings.Utf8TextFiles &&
            !OfferUtf8ForNames(NamesOutsideCodePage(exportObject, plan, type->Columns(), TextsBesideRows(*type, exportObject))))
            return;
        CExportDlg dialog(document, *writer, plan, parent);
        dialog.exec();
        // With the path "D:/out" and the subfolder "A" the message names "D:/out/A"; without a
        // subfolder it names the path itself.
        const QString folder = exportObject.subfolder.isEmpty() ? settings.Path
                                                                : QDir(settings.Path).filePath(exportObject.subfolder);
        // The summary is read after exec() has returned, when the counters are final. A stopped or
        // failed run gets the warning icon.
        AfxMessageBox(dialog.Summary() + QStringLiteral("\n") + QDir::toNativeSeparators(folder),
                      MB_OK | (dialog.Completed() ? MB_ICONINFORMATION : MB_ICONWARNING));
    } catch (...) {
        ReportCurrentException();
    }
}

void InstallExportCommands(ShownImagesQuery shown)
{
    // The query is captured by value because the handler outlives this call. The categories are
    // fetched when the command runs, not when it is installed.
    CTheDocument::SetCommandHandler(WindowCommand::Export, [shown](CTheDocument& document, QWidget* parent) {
        OnFileExport(document, parent, GetExportCategories(), shown);
    });
    CTheDocument::SetCommandHandler(WindowCommand::NewFromRuroCd, OnFileNewFromRuroCd);
}
