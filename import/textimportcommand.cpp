/*
 * Runs the text-file import on the open document, which owns the import object so that it outlives
 * the command while pictures still arrive.
 */
#include "import/textimportcommand.h"

#include "controls/importsettingsholder.h"
#include "document/core/document.h"
#include "foundation/commandids.h"
#include "import/importobjects.h"
#include "import/textimport.h"

CImportTextFile::CImportTextFile(CTheDocument& document)
    : m_settings(std::make_unique<ImportSettingsHolder>()),
      m_manager(std::make_unique<DatabaseManager>(&document)),
      m_import(std::make_unique<ImportFile>(*m_settings, *m_manager))
{
}

CImportTextFile::~CImportTextFile()
{
    // The importer goes first because it refers to both the manager and the settings.
    m_import.reset();
    m_manager.reset();
    m_settings.reset();
}

bool CImportTextFile::IsBusy()
{
    return m_import->isImporting();
}

void OnImportTextFile(CTheDocument& document, QWidget* parent)
{
    if (document.GetBusyObject() && document.GetBusyObject()->IsBusy())
        return;
    auto busy = std::make_unique<CImportTextFile>(document);
    CImportTextFile& import = *busy;
    // The reference was taken above because the move empties busy; after Cancel the new object
    // simply stays, idle.
    document.SetBusyObject(std::move(busy));
    const QString path = import.GetImport().chooseFile(parent);
    if (!path.isEmpty())
        import.GetImport().importPath(path, parent);
}

void InstallTextImportCommand()
{
    CTheDocument::SetCommandHandler(WindowCommand::ImportTextFile, OnImportTextFile);
}
