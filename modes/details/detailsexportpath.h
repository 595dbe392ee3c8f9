#pragma once

// The save dialog of the details text exports: "Text file to export details", starting in the
// folder of the last export, with a Setup button that opens the export setup of the kind.

#include <QString>

class CTheDocument;
class QWidget;

// The chosen path; empty when cancelled.
QString ChooseDetailsExportPath(CTheDocument& document, int kind, const QString& folder, QWidget* parent);
