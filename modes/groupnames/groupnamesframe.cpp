#include "modes/groupnames/groupnamesframe.h"

#include "controls/alphatoolbar.h"
#include "document/core/document.h"
#include "controls/windowcommand.h"
#include "document/ui/folderselectdlg.h"
#include "foundation/myexception.h"
#include "modes/groupnames/groupnamesdataview.h"
#include "modes/groupnames/groupnamesexport.h"
#include "modes/groupnames/groupnamesimport.h"

#include <QMenu>
#include <QTimer>
#include <QToolBar>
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
        {"&Names", {{GroupNamesCommand::Import, "&Import row/positions ..."}, {GroupNamesCommand::Export, "&Export ..."}}},
    };
    return menus;
}

// Tool bar 594: each button's tip, and the prompt the status bar shows for it.
struct ToolPrompt {
    int id;
    const char* prompt;
};

const std::vector<CommandItem> kToolButtons = AfterFileButtons({
    CommandSeparator(),
    {GroupNamesCommand::ChooseFolder, "Folder"},
    {GroupNamesCommand::ApplyRowNames, "Row Names Apply"},
    {GroupNamesCommand::DetectFaces, "Detect/recognize"},
    CommandSeparator(),
    {GroupNamesCommand::InsertPosition, "Insert Name Position"},
    {GroupNamesCommand::DeletePositions, "Delete Name Position(s)"},
    {GroupNamesCommand::EmptyPositions, "Empty Name Position(s)"},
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
    : CModeFrame(parent, ResourceNumber, context.router), m_document(context.document)
{
    CAlphaToolBar* toolBar = BuildToolBar(this, kToolButtons, [this](int id) {
        if (IsFileButton(id))
            RunWindowCommand(*this, id, *m_toolBar);
        else
            OnCommand(id);
    });
    m_toolBar = toolBar;
    for (const ToolPrompt& prompt : kToolPrompts) {
        if (QAction* action = toolBar->CommandAction(prompt.id))
            action->setStatusTip(QString::fromLatin1(prompt.prompt));
    }
    m_toolTimer = FollowWindowCommands(*this, [this] { UpdateToolBar(); });
    m_view = new CGroupNamesDataView(m_document, context.appEvents, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    connect(m_view, &CGroupNamesDataView::commandsChanged, this, &CGroupNamesFrame::UpdateToolBar);
    // Once more when the job has settled: a store may still count as open while it closes.
    connect(m_view, &CGroupNamesDataView::commandsChanged, this, &CGroupNamesFrame::UpdateToolBar,
            Qt::QueuedConnection);
    UpdateToolBar();
}

void CGroupNamesFrame::UpdateToolBar()
{
    EnableToolButtons(*this, *m_toolBar, [this](int id) { return OnUpdateCommand(id); });
}

void CGroupNamesFrame::OnModeActivate()
{
    m_view->setFocus();
    m_view->SetActive(true);
    UpdateToolBar();
    m_toolTimer->start();
}

void CGroupNamesFrame::OnModeDeactivate()
{
    m_toolTimer->stop();
    RunCommand([&] { m_view->SaveGroupNames(); });
    m_view->SetActive(false);
}

CommandTable CGroupNamesFrame::Commands() const
{
    return Menus();
}

std::optional<bool> CGroupNamesFrame::OnUpdateCommand(int id)
{
    if (std::optional<bool> answer = m_view->OnUpdateCommand(id))
        return answer;
    switch (id) {
    case GroupNamesCommand::ChooseFolder:
    case GroupNamesCommand::Export:
        return m_document.IsOpen();
    default:
        return std::nullopt;
    }
}

bool CGroupNamesFrame::OnCommand(int id)
{
    bool handled = false;
    RunCommand([&] {
        if (m_view->OnCommand(id)) {
            handled = true;
            return;
        }
        if (!OnUpdateCommand(id))
            return;
        handled = true;
        if (!m_document.IsOpen())
            return;
        if (id == GroupNamesCommand::ChooseFolder)
            ChooseFolder();
        else if (id == GroupNamesCommand::Export)
            OnGroupNamesExport(m_document, this);
    });
    UpdateToolBar();
    return handled;
}

void CGroupNamesFrame::ChooseFolder()
{
    CFolderSelectDlg dialog(m_document, m_view->GetCurrentFolder(), this, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.GetFolder() != m_view->GetCurrentFolder())
        m_view->ShowFolderGroup(dialog.GetFolder());
}
