#pragma once

// The import of group-name rows and positions from a text file: each line names a subject
// and the row and position where it stands on the group photo of a folder. Missing folders,
// group pages, rows and positions are made on the way; rows count from the bottom of the
// page. How a line is cut comes from the import settings.

#include <QString>
#include <QStringList>

#include <functional>

class CTheDocument;
class QWidget;

// What one import did, for the summary the user is shown.
struct GroupNamesImportResult {
    bool opened = false;
    int linesRead = 0;    // lines holding anything, the skipped first line not counted
    int rowsMade = 0;     // rows added to group pages
    int namesPlaced = 0;  // name positions set to a subject
    int foldersMade = 0;
    QStringList unmatched; // "line N: text" of each line whose subject was not found
    QStringList outOfRange; // "line N: text" of each line whose row or position is not usable
};

// Reads the file into the job's group pages; opened is false when the file cannot be opened
// (nothing is changed then). The main window given is disabled while it runs.
GroupNamesImportResult ImportGroupNames(CTheDocument& document, const QString& path, QWidget* mainWindow = nullptr);

// The words the user is shown after an import: the counts, and the lines that placed nobody.
QString GroupNamesImportSummary(const GroupNamesImportResult& result);

// The command: the file dialog (with its Setup button), then the import under the busy
// indicator; the chosen file's folder becomes the settings' "Path". A file that cannot be
// opened is reported, and so is what an import did.
void OnGroupNamesImport(CTheDocument& document, QWidget* parent);

// Installs the command (33817) as a handler of the document; the program does it at start-up.
void InstallGroupNamesImportCommand();

// Answers the file to import, or an empty text on Cancel, in place of the dialog.
using GroupNamesImportChooser = std::function<QString(CTheDocument& document, const QString& folder)>;
// Installs a chooser (null: the dialog); answers the previous one.
GroupNamesImportChooser SetGroupNamesImportChooser(GroupNamesImportChooser chooser);
