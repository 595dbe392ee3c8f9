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

#include <memory>

namespace {

// Menu 596 without its File popup, which the main window carries. The mode's commands are
// named by id, their rows give them their looks; the reports and the import are the document's.
const CommandTable& Menus()
{
    static const CommandTable menus = {
        {"&Edit",
         {GroupNamesCommand::AddRow, GroupNamesCommand::RemoveRow,
          CommandSeparator(),
          GroupNamesCommand::InsertPosition, GroupNamesCommand::DeletePositions, GroupNamesCommand::EmptyPositions,
          CommandSeparator(),
          GroupNamesCommand::MoveNameUp, GroupNamesCommand::MoveNameDown,
          CommandSeparator(),
          GroupNamesCommand::MoveRowUp, GroupNamesCommand::MoveRowDown,
          CommandSeparator(),
          GroupNamesCommand::FillRowWithMissing}},
        {"&Reports", {{DocumentCommand::NamesLink, "Names &link ..."}, {DocumentCommand::NamesCheck, "Names &check ..."}}},
        {"&Names", {{DocumentCommand::ImportGroupNames, "&Import row/positions ..."}, DocumentCommand::ExportGroupNames}},
    };
    return menus;
}

std::vector<CommandItem> ToolButtons()
{
    return {
        GroupNamesCommand::ChooseFolder, GroupNamesCommand::ApplyRowNames, GroupNamesCommand::DetectFaces,
        CommandSeparator(),
        GroupNamesCommand::InsertPosition, GroupNamesCommand::DeletePositions, GroupNamesCommand::EmptyPositions
    };
}

} // namespace


const ModeDescription& GroupNamesMode()
{
    // F6 switches to this mode while it is current, and Shift+F5 does nothing here.
    static const ModeDescription mode = DescribeMode<CGroupNamesFrame>(6, GroupNamesCommand::ShowMode, "&Group names", 7)
                                            .BeginMenuGroup()
                                            .RemapKeys({{"F6", 33208}, {"Shift+F5", 0}});
    return mode;
}

CGroupNamesFrame::CGroupNamesFrame(const ModeContext& context, QWidget* parent)
    : CModeFrame(parent, context.router), m_document(context.document)
{
    // The view carries the rows its buttons are named from; it joins the frame below the tool bar.
    auto view = std::make_unique<CGroupNamesDataView>(m_document, context.appEvents, nullptr);
    NameCommandsFrom(view->CommandRows());
    CAlphaToolBar* toolBar = MakeToolBar(ToolButtons());
    m_view = view.release();
    m_view->setParent(this);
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
        {DocumentCommand::ExportGroupNames, "&Export ...", [this] { OnGroupNamesExport(m_document, this); }, open},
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
