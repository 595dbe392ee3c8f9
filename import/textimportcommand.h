#pragma once

// Command 34925 "Import text file": the chosen file through the wizard into the open job.
// The import stays the document's busy object after the command, until the next import
// replaces it.

#include "document/core/document.h"

#include <memory>

class DatabaseManager;
class ImportFile;
class ImportSettingsHolder;
class QWidget;

class CImportTextFile : public CTheDocument::FileBusyObject {
public:
    explicit CImportTextFile(CTheDocument& document);
    ~CImportTextFile() override;

    // True while the image worker loads pictures or its results are still to be stored:
    // the job must stay open and unsaved under it.
    bool IsBusy() override;
    ImportFile& GetImport() { return *m_import; }

private:
    std::unique_ptr<ImportSettingsHolder> m_settings;
    std::unique_ptr<DatabaseManager> m_manager;
    std::unique_ptr<ImportFile> m_import;
};

// The handler: nothing while the document's busy object works; else a new import becomes
// the busy object and runs the file dialog, the wizard and the steps.
void OnImportTextFile(CTheDocument& document, QWidget* parent);
// Makes OnImportTextFile the document's handler of the command.
void InstallTextImportCommand();
