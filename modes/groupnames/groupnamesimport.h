#pragma once

// The import of group-name rows and positions from a text file: each line names a subject
// and the row and position where it stands on the group photo of a folder. Missing folders,
// group pages, rows and positions are made on the way; rows count from the bottom of the
// page. How a line is cut comes from the import settings.

#include <QString>

#include <functional>

class CTheDocument;
class QWidget;

// Reads the file into the job's group pages; false when the file cannot be opened (nothing
// is changed then). The main window given is disabled while it runs.
bool ImportGroupNames(CTheDocument& document, const QString& path, QWidget* mainWindow = nullptr);

// The command: the file dialog (with its Setup button), then the import under the busy
// indicator; the chosen file's folder becomes the settings' "Path". A file that cannot be
// opened is reported.
void OnGroupNamesImport(CTheDocument& document, QWidget* parent);

// Installs the command (33817) as a handler of the document; the program does it at start-up.
void InstallGroupNamesImportCommand();

// Answers the file to import, or an empty text on Cancel, in place of the dialog.
using GroupNamesImportChooser = std::function<QString(CTheDocument& document, const QString& folder)>;
// Installs a chooser (null: the dialog); answers the previous one.
GroupNamesImportChooser SetGroupNamesImportChooser(GroupNamesImportChooser chooser);
