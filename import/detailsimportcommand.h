#pragma once

// Command 34002 "Import text file" of the Details mode: the open dialog (whose Setup edits
// the import's settings), the order set for the imported pre-orders, and the line-by-line
// import of subject details over the disabled main window.

class CTheDocument;
class QWidget;

void OnDetailsItemsImport(CTheDocument& document, QWidget* parent);
// Makes OnDetailsItemsImport the document's handler of the command.
void InstallDetailsImportCommand();
