#pragma once

// The export of group names to a UTF-8 text file: per chosen folder with a group page, a
// "[Group ...]" block with the rows of names as they would be printed under the photo, and
// the extra exported items with the folder's values.

#include "foundation/objectid.h"

#include <QString>

#include <functional>
#include <set>

class CTheDocument;
class QWidget;

// Writes the blocks of the folders (ordered by name, ignoring case) to the file, with a byte
// order mark and CR LF line ends; false when the file cannot be opened.
bool WriteGroupNamesExport(CTheDocument& document, const QString& path, const std::set<CObjectID>& folders,
                           const QString& extra);

// The command: commits pending edits (PrePrintEvent), asks for the folders and the file,
// and writes it; the file's folder becomes the export state's "Path".
void OnGroupNamesExport(CTheDocument& document, QWidget* parent);

// In place of the dialogs: the folders chooser answers false for Cancel; the file chooser
// an empty text.
using GroupNamesExportFolderChooser = std::function<bool(CTheDocument& document, std::set<CObjectID>& folders)>;
using GroupNamesExportFileChooser = std::function<QString(const QString& folder)>;
GroupNamesExportFolderChooser SetGroupNamesExportFolderChooser(GroupNamesExportFolderChooser chooser);
GroupNamesExportFileChooser SetGroupNamesExportFileChooser(GroupNamesExportFileChooser chooser);
