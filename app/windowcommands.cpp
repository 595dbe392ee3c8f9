// The main window's own commands, one row each: the File and Help menus' items with their
// texts (the key shown after the tab is the window's key, which a mode may remap), what runs
// them and when they are enabled. A command whose work the job does hands it to the document,
// whose command table holds its rule and its handler.

#include "app/mainframe.h"

#include "app/optionsdlg.h"
#include "app/zelphapp.h"
#include "document/core/document.h"
#include "document/ui/colormanagementdlg.h"
#include "document/ui/workspacesdlg.h"
#include "foundation/commandids.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using namespace WindowCommand;

CommandHandlers CMainFrame_Data::OwnCommands()
{
    const auto always = [] { return true; };
    // A row of a command the document answers: the runner its table names, enabled by its rule
    // while that runner is there.
    const auto document = [this](int id, const char* text) {
        return CommandHandler{id, text,
                              [this, id] {
                                  if (!m_document.OnFileCommand(UINT(id)))
                                      m_document.OnCommand(id, this);
                              },
                              [this, id] {
                                  return m_document.UpdateCommand(id).value_or(false) && m_document.HasCommandHandler(id);
                              }};
    };

    return CommandHandlers({
        // File.
        document(FileNew, "&New\tCtrl+N"),
        document(FileOpen, "&Open ...\tCtrl+O"),
        document(NewFromRuroCd, "&RURO CD ..."),
        document(NewFromJobFile, "&WKZ file ..."),
        document(NewJobFile, "&New WKZ file"),
        document(OpenJobFile, "&Open WKZ file ..."),
        document(NewSqlJob, "&New SQL job"),
        document(OpenSqlJob, "&Open SQL job ..."),
        document(FileClose, "Close"),
        document(CloseAndCompact, "Close && Compact"),
        document(DeleteJob, "&Delete ..."),
        document(Merge, "&Merge ..."),
        document(MergeJobFile, "&WKZ file ..."),
        document(MergeSqlJob, "&SQL job ..."),
        document(ImportJobFile, "Import &WKZ file ..."),
        document(ImportTextFile, "&Import text file ...\tCtrl+T"),
        document(Export, "&Export ..."),
        document(ExportToJobFile, "Export to WK&Z file ..."),
        document(LookupSubject, "&Subject ...\tAlt+Shift+S"),
        document(LookupImage, "&Image ...\tAlt+Shift+I"),
        document(FileSave, "&Save\tCtrl+S"),
        document(FileSaveAs, "Save &as ..."),
        document(PrintSetup, "Print set&up"),
        document(Print, "&Print\tCtrl+P"),
        document(Upload, "Up&load ..."),
        document(JobNotes, "Notes &..."),
        document(Properties, "P&roperties ..."),
        document(ImagePreviews, "Image previews ..."),
        document(DetailFields, "Fields ..."),
        document(AspectRatios, "&Aspect ratio && head guides ..."),
        {Options, "Options ...", [this] { RunOptionsDlg(this, 0, GetApp()); }, always},
        {ColorManagement, "Color management ...", [this] { OnColorManagement(this, m_document); }, always},
        {Workspaces, "&Workspaces ...",
         [this] {
             CWorkspacesDlg dialog(GetWorkspaces(), this);
             dialog.exec();
         },
         always},
        {Exit, "E&xit", [this] { close(); }, [this] { return !m_document.IsBusy(); }},
        // Help.
        {QuickStart, "&Quick start ...", [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_quickStartPath)); },
         [this] { return QFileInfo::exists(m_quickStartPath); }},
        {About, "&About Quillmar ...",
         [this] {
             if (m_about)
                 m_about(this);
         },
         always},
        // Without an item of the window's menus: the manual by its key, the packages on the
        // Details mode's menu.
        {Manual, [this] { OpenManual(); }, always},
        document(Packages, nullptr),
    });
}

// The File popup every mode's menu starts with; the rules by JobTypes cut it down.
std::vector<CommandItem> CMainFrame_Data::FileMenuItems() const
{
    std::vector<CommandItem> items = {
        CommandRow(FileNew),
        CommandRow(FileOpen),
        {0, "New &from", {CommandRow(NewFromRuroCd), CommandRow(NewFromJobFile)}},
        {0, "WKZ file", {CommandRow(NewJobFile), CommandRow(OpenJobFile)}},
        {0, "SQL job", {CommandRow(NewSqlJob), CommandRow(OpenSqlJob)}},
        CommandRow(FileClose),
        CommandRow(CloseAndCompact),
        CommandRow(DeleteJob),
        CommandSeparator(),
        CommandRow(Merge),
        {0, "Merge", {CommandRow(MergeJobFile), CommandRow(MergeSqlJob)}},
        CommandRow(ImportJobFile),
        CommandRow(ImportTextFile),
        CommandRow(Export),
        CommandRow(ExportToJobFile),
        // No handler: the rules take it off every menu.
        {SendToLab, "Send to &lab ..."},
        CommandSeparator(),
        {0, "Look&up", {CommandRow(LookupSubject), CommandRow(LookupImage)}},
        CommandSeparator(),
        // The recent files' place, which the list fills.
        {RecentFileFirst, "Recent files"},
        CommandSeparator(),
        CommandRow(FileSave),
        CommandRow(FileSaveAs),
        CommandSeparator(),
        CommandRow(PrintSetup),
        CommandRow(Print),
        CommandRow(Upload),
        CommandSeparator(),
        CommandRow(JobNotes),
        CommandRow(Properties),
        CommandRow(ImagePreviews),
        CommandRow(DetailFields),
        CommandRow(AspectRatios),
        CommandRow(Options),
        CommandRow(ColorManagement),
        CommandRow(Workspaces),
        CommandSeparator(),
        CommandRow(Exit),
    };
    TakeRowTexts(items, m_handlers);
    return items;
}

// Menu 502, appended last.
CommandPopup CMainFrame_Data::HelpPopup() const
{
    CommandPopup popup = {"&Help", {CommandRow(QuickStart), CommandSeparator(), CommandRow(About)}};
    TakeRowTexts(popup.items, m_handlers);
    return popup;
}
