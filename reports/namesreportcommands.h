#pragma once

// Commands 33814 "Names check ..." and 33813 "Names link ...": the names sheets of the chosen
// folders, one page each, printed on the report printer in portrait.

#include "foundation/dialogrunner.h"
#include "foundation/objectid.h"

#include <QList>

#include <functional>

class CReportSurface;
class CTheDocument;
class QWidget;

namespace reports {

class CReportGroupNamesDlg;

// Prints the sheets of the folders, in the order given, on an open surface; the check sheet
// skips folders without a group page. False when a page failed; the document is then
// abandoned.
bool PrintNamesCheckSheets(CTheDocument& document, CReportSurface& surface, const QList<CObjectID>& folders,
                           const QString& extra);
bool PrintNamesLinkSheets(CTheDocument& document, CReportSurface& surface, const QList<CObjectID>& folders,
                          int rows, int positions, const QString& extra);

void OnReportGroupNamesCheck(CTheDocument& document, QWidget* parent);
void OnReportGroupNamesLink(CTheDocument& document, QWidget* parent);

// Tests answer the dialog in its place: the answer is the dialog's exec result.
using NamesReportDialogRunner = DialogRunner<CReportGroupNamesDlg>::Runner;
NamesReportDialogRunner SetNamesReportDialogRunner(NamesReportDialogRunner runner);

// Installs the two commands' handlers on the document.
void InstallNamesReportCommands();

} // namespace reports
