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
         {{33804, "&Add row\tShift+Ctrl+R"},
          {33805, "Remove row"},
          {0, nullptr},
          {33801, "&Insert position for name\tCtrl+I"},
          {33802, "&Delete name position\tCtrl+D"},
          {33803, "&Empty name position\tCtrl+E"},
          {0, nullptr},
          {33808, "Move name &up\tShift+Ctrl+Up"},
          {33809, "&Move name down\tShift+Ctrl+Down"},
          {0, nullptr},
          {33810, "Move row up\tShift+Ctrl+Left"},
          {33811, "Move row down\tShift+Ctrl+Right"},
          {0, nullptr},
          {33815, "Fill row &with missing subjects\tCtrl+M"}}},
        {"&Reports", {{33813, "Names &link ..."}, {33814, "Names &check ..."}}},
        {"&Names", {{33817, "&Import row/positions ..."}, {33816, "&Export ..."}}},
    };
    return menus;
}

// Tool bar 594: each button's tip, and the prompt the status bar shows for it.
struct ToolPrompt {
    int id;
    const char* prompt;
};

const std::vector<CommandItem> kToolButtons = {
    {57600, "New"},
    {57601, "Open"},
    {57603, "Save"},
    CommandSeparator(),
    {33901, "Folder"},
    {35440, "Row Names Apply"},
    {35438, "Detect/recognize"},
    CommandSeparator(),
    {33801, "Insert Name Position"},
    {33802, "Delete Name Position(s)"},
    {33803, "Empty Name Position(s)"},
};

const ToolPrompt kToolPrompts[] = {
    {35440, "Apply group row names"},
    {35438, "Detect and recognize faces"},
    {33801, "Insert a new name position"},
    {33802, "Delete selected name position(s)"},
    {33803, "Empty the selected name position(s)"},
};

} // namespace

CGroupNamesFrame::CGroupNamesFrame(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : CModeFrame(parent), m_document(document)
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
    m_view = new CGroupNamesDataView(document, appEvents, this);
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
    case CmdChooseFolder:
    case CmdExport:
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
        if (id == CmdChooseFolder)
            ChooseFolder();
        else if (id == CmdExport)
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
