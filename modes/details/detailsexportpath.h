#pragma once

// The save dialog of the details text exports: "Text file to export details", starting in the
// folder of the last export, with a Setup button that opens the export setup of the kind;
// and what the export says before and after it writes.

#include <QString>

class CTheDocument;
class QWidget;
struct DetailsExportOutcome;

// The chosen path; empty when cancelled.
QString ChooseDetailsExportPath(CTheDocument& document, int kind, const QString& folder, QWidget* parent);

// When the kind's setup chooses no column, every line of the file would be empty: asks
// whether to write it all the same, saying where the columns are chosen. True to write.
bool ConfirmDetailsExportColumns(int kind, int objects);

// What the export wrote and where, in which columns, and what it left out and why; or why
// the file could not be written.
void SayDetailsExportOutcome(int kind, const QString& path, bool written, const DetailsExportOutcome& outcome);
