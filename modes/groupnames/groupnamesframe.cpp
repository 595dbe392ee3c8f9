#include "modes/groupnames/groupnamesframe.h"

#include "controls/alphatoolbar.h"
#include "document/core/document.h"
#include "document/ui/folderselectdlg.h"
#include "foundation/myexception.h"
#include "modes/groupnames/groupnamesdataview.h"
#include "modes/groupnames/groupnamesexport.h"
#include "modes/groupnames/groupnamesimport.h"

#include <QMenu>
#include <QVBoxLayout>

namespace {

// Menu 596 without its File popup, which the main window carries. "&Add row" has no
// operation: rows are added through the rows grid's new-entry row, so the item stays grey.
const CommandTable& Menus()
{
    static const CommandTable menus = {
        {"&Edit",
         {{GroupNamesCommand::AddRow, "&Add row\tShift+Ctrl+R"},
          {GroupNamesCommand::RemoveRow, "Remove row"},
          {0, nullptr},
          {GroupNamesCommand::InsertPosition, "&Insert position for name\tCtrl+I"},
          {GroupNamesCommand::DeletePositions, "&Delete name position\tCtrl+D"},
          {GroupNamesCommand::EmptyPositions, "&Empty name position\tCtrl+E"},
          {0, nullptr},
          {GroupNamesCommand::MoveNameUp, "Move name &up\tShift+Ctrl+Up"},
          {GroupNamesCommand::MoveNameDown, "&Move name down\tShift+Ctrl+Down"},
          {0, nullptr},
          {GroupNamesCommand::MoveRowUp, "Move row up\tShift+Ctrl+Left"},
          {GroupNamesCommand::MoveRowDown, "Move row down\tShift+Ctrl+Right"},
          {0, nullptr},
          {GroupNamesCommand::FillRowWithMissing, "Fill row &with missing subjects\tCtrl+M"}}},
        {"&Reports", {{GroupNamesCommand::NamesLink, "Names &link ..."}, {GroupNamesCommand::NamesCheck, "Names &check ..."}}},
        {"&Names", {{GroupNamesCommand::Import, "&Import row/positions ..."}, CommandRow(GroupNamesCommand::Export)}},
    };
    return menus;
}

// Each tool button's tip, and the prompt the status bar shows for it.
struct ToolPrompt {
    int id;
    const char* prompt;
};

const std::vector<CommandItem> kToolButtons = AfterFileButtons({
    CommandSeparator(),
    CommandRow(GroupNamesCommand::ChooseFolder),
    CommandItem{GroupNamesCommand::ApplyRowNames, "Row Names Apply"}.Picture(":/symbol/accept"),
    CommandItem{GroupNamesCommand::DetectFaces, "Detect/recognize"}.Picture(":/icons/24/subjects"),
    CommandSeparator(),
    CommandItem{GroupNamesCommand::InsertPosition, "Insert Name Position"}.Picture(":/symbol/add"),
    CommandItem{GroupNamesCommand::DeletePositions, "Delete Name Position(s)"}.Picture(":/symbol/remove"),
    CommandItem{GroupNamesCommand::EmptyPositions, "Empty Name Position(s)"}.Picture(":/symbol/erase"),
});

const ToolPrompt kToolPrompts[] = {
    {GroupNamesCommand::ApplyRowNames, "Apply group row names"},
    {GroupNamesCommand::DetectFaces, "Detect and recognize faces"},
    {GroupNamesCommand::InsertPosition, "Insert a new name position"},
    {GroupNamesCommand::DeletePositions, "Delete selected name position(s)"},
    {GroupNamesCommand::EmptyPositions, "Empty the selected name position(s)"},
};

} // namespace


const ModeDescription& GroupNamesMode()
{
    // F6 switches to this mode while it is current, and Shift+F5 does nothing here.
    static const ModeDescription mode = DescribeMode<CGroupNamesFrame>(6, 33208, "&Group names", 7)
                                            .BeginMenuGroup()
                                            .RemapKeys({{"F6", 33208}, {"Shift+F5", 0}});
    return mode;
}

CGroupNamesFrame::CGroupNamesFrame(const ModeContext& context, QWidget* parent)
    : CModeFrame(parent, context.router), m_document(context.document)
{
    CAlphaToolBar* toolBar = MakeToolBar(kToolButtons);
    for (const ToolPrompt& prompt : kToolPrompts) {
        if (QAction* action = toolBar->CommandAction(prompt.id))
            action->setStatusTip(QString::fromLatin1(prompt.prompt));
    }
    m_view = new CGroupNamesDataView(m_document, context.appEvents, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_view, 1);
    connect(m_view, &CGroupNamesDataView::commandsChanged, this, &CGroupNamesFrame::UpdateToolBar);
    // Once more when the job has settled: a store may still count as open while it closes.
    connect(m_view, &CGroupNamesDataView::commandsChanged, this, &CGroupNamesFrame::UpdateToolBar,
            Qt::QueuedConnection);
    UpdateToolBar();
}

void CGroupNamesFrame::OnModeActivate()
{
    m_view->setFocus();
    m_view->SetActive(true);
    FollowCommands(true);
}

void CGroupNamesFrame::OnModeDeactivate()
{
    FollowCommands(false);
    RunCommand([&] { m_view->SaveGroupNames(); });
    m_view->SetActive(false);
}

CommandTable CGroupNamesFrame::Commands() const
{
    return Menus();
}

std::vector<CommandHandler> CGroupNamesFrame::OwnCommands()
{
    const auto open = [this] { return m_document.IsOpen(); };
    return {
        CommandHandler{GroupNamesCommand::ChooseFolder, "Folder", [this] { ChooseFolder(); }, open}.Picture(
            ":/icons/24/folders"),
        {GroupNamesCommand::Export, "&Export ...", [this] { OnGroupNamesExport(m_document, this); }, open},
    };
}

std::vector<CModeFrame::CommandPane> CGroupNamesFrame::CommandPanes()
{
    return {PaneOf(*m_view)};
}

void CGroupNamesFrame::ChooseFolder()
{
    CFolderSelectDlg dialog(m_document, m_view->GetCurrentFolder(), this, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.GetFolder() != m_view->GetCurrentFolder())
        m_view->ShowFolderGroup(dialog.GetFolder());
}
