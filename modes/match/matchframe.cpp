/*
 * Assembles a mode's screen from a tool bar on top, a scrollable find bar at the left and the cell
 * view filling the rest, and supplies the mode's menus. The bar and the view hold the commands;
 * the frame passes on their command rows for naming, offers both as command panes and switches
 * them on and off together with the mode. Construction order matters, since the tool bar takes its
 * names from rows the view brings.
 */
#include "modes/match/matchframe.h"

#include "foundation/myexception.h"
#include "modes/match/findandmatchdlg.h"
#include "modes/match/matchview.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Menu 537 between File and Mode. The view's and the find bar's commands take their items
// from their rows.
const CommandTable& ModePopups()
{
    // Built once, at the first call, and shared by reference after that.
    static const CommandTable popups = {
        {"&Edit",
         {
             MatchCommand::SlideRight, MatchCommand::SlideLeft, MatchCommand::MoveRight, MatchCommand::MoveLeft,
             CommandSeparator(),
             MatchCommand::MatchSubject, MatchCommand::MatchFolder, MatchCommand::MatchFamily,
             MatchCommand::MatchMiscellaneous, MatchCommand::ChangeMiscellaneous,
             CommandSeparator(),
             MatchCommand::Lock, MatchCommand::RemoveObject, MatchCommand::RemoveAllObjects, MatchCommand::RemoveBlanks,
             CommandSeparator(),
             MatchCommand::MarkPrimary,
             CommandSeparator(),
             MatchCommand::LockTable
         }},
        {"F&ind",
         {
             FindCommand::Subject, FindCommand::Folder, FindCommand::Family,
             CommandSeparator(),
             FindCommand::Next, FindCommand::Previous
         }},
        {"&View",
         {
             MatchCommand::ViewNumbers, MatchCommand::ViewTags, MatchCommand::ViewCameraCards
         }},
    };
    return popups;
}

} // namespace


const ModeDescription& MatchMode()
{
    static const ModeDescription mode = DescribeMode<CMatchFrame>(5, MatchCommand::ShowMode, "&Match\tShift+F5", 4);
    return mode;
}

CMatchFrame::CMatchFrame(const ModeContext& context, QWidget* parent)
    : CToolBarModeFrame(parent, context.router), m_document(context.document)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The view carries the rows its buttons are named from; it joins the frame after the tool
    // bar, where the frame's order of bars and focus has it.
    auto view = std::make_unique<CMatchView>(m_document, nullptr);
    // Has to come before MakeToolBar, which needs the names for its buttons.
    NameCommandsFrom(view->Rows());
    layout->addWidget(MakeToolBar({
        MatchCommand::MoveLeft, MatchCommand::MoveRight, MatchCommand::SlideLeft, MatchCommand::SlideRight,
        CommandSeparator(),
        MatchCommand::Lock, MatchCommand::RemoveObject
    }));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body, 1);
    m_bar = new CFindAndMatchDlg(m_document, this);
    NameCommandsFrom(m_bar->Rows());
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_bar);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The horizontal scroll bar is off, so the fixed width must hold the whole bar; the extra 20
    // pixels leave room for a vertical one.
    scroll->setFixedWidth(m_bar->width() + 20);
    body->addWidget(scroll);
    // Until here the unique_ptr would delete the view if a step above threw. Adding it to the
    // layout makes the frame its parent, which then owns it.
    m_view = view.release();
    body->addWidget(m_view, 1);
    setFocusProxy(m_view);
}

CMatchFrame::~CMatchFrame() = default;

void CMatchFrame::OnModeActivate()
{
    // The checks on IsActive keep a repeated activation from switching on a pane that is already
    // active; OnModeDeactivate mirrors them.
    if (!m_bar->IsActive())
        m_bar->SetActive(true);
    m_view->setFocus();
    if (!m_view->IsActive())
        m_view->OnActive(true);
    FollowCommands(true);
}

void CMatchFrame::OnModeDeactivate()
{
    if (m_bar->IsActive())
        m_bar->SetActive(false);
    if (m_view->IsActive())
        m_view->OnActive(false);
    FollowCommands(false);
}

std::vector<CModeFrame::CommandPane> CMatchFrame::CommandPanes()
{
    return {PaneOf(*m_bar), PaneOf(*m_view)};
}

bool CMatchFrame::IsCommandChecked(int id)
{
    // Check marks come from the view alone; the find bar is not asked.
    return m_view->IsCommandChecked(id);
}

CommandTable CMatchFrame::Commands() const
{
    return ModePopups();
}
