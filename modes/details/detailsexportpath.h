#pragma once

// The save dialog of the details text exports: "Text file to export details", starting in the
// folder of the last export, with a Setup button that opens the export setup of the kind.
// Tests install a chooser of their own.

#include <QString>

#include <functional>

class CTheDocument;
class QWidget;

// The chosen path; empty when cancelled.
QString ChooseDetailsExportPath(CTheDocument& document, int kind, const QString& folder, QWidget* parent);

using DetailsExportChooser = std::function<QString(CTheDocument& document, int kind, const QString& folder)>;
// Installs a chooser in place of the dialog (null: the dialog); answers the previous one.
DetailsExportChooser SetDetailsExportChooser(DetailsExportChooser chooser);
