#include "export/exportcommand.h"

#include "document/core/document.h"
#include "document/store/selectedimages.h"
#include "export/exportdlg.h"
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
    const int what = GetExportSettings().WhatImages;
    if (what == 3) {
        view.selected = RequestSelectedImages(document);
    } else if (what == 4 && shown) {
        view.shown = shown(document);
    }
    return view;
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
        if (!type)
            throw std::out_of_range("invalid export type index");
        std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
        CExportDlg dialog(document, *writer, ViewOf(document, shown), parent);
        dialog.exec();
        const QString folder = exportObject.subfolder.isEmpty() ? settings.Path
                                                                : QDir(settings.Path).filePath(exportObject.subfolder);
        AfxMessageBox(dialog.Summary() + QStringLiteral("\n") + QDir::toNativeSeparators(folder),
                      MB_OK | (dialog.Completed() ? MB_ICONINFORMATION : MB_ICONWARNING));
    } catch (...) {
        ReportCurrentException();
    }
}

void InstallExportCommands(ShownImagesQuery shown)
{
    CTheDocument::SetCommandHandler(WindowCommand::Export, [shown](CTheDocument& document, QWidget* parent) {
        OnFileExport(document, parent, GetExportCategories(), shown);
    });
    CTheDocument::SetCommandHandler(WindowCommand::NewFromRuroCd, OnFileNewFromRuroCd);
}
