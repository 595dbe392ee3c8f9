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
    static const CommandTable popups = {
        {"&Edit",
         {
             CommandRow(MatchCommand::SlideRight),
             CommandRow(MatchCommand::SlideLeft),
             CommandRow(MatchCommand::MoveRight),
             CommandRow(MatchCommand::MoveLeft),
             CommandSeparator(),
             CommandRow(MatchCommand::MatchSubject),
             CommandRow(MatchCommand::MatchFolder),
             CommandRow(MatchCommand::MatchFamily),
             CommandRow(MatchCommand::MatchMiscellaneous),
             CommandRow(MatchCommand::ChangeMiscellaneous),
             CommandSeparator(),
             CommandRow(MatchCommand::Lock),
             CommandRow(MatchCommand::RemoveObject),
             CommandRow(MatchCommand::RemoveAllObjects),
             CommandRow(MatchCommand::RemoveBlanks),
             CommandSeparator(),
             CommandRow(MatchCommand::MarkPrimary),
             CommandSeparator(),
             CommandRow(MatchCommand::LockTable),
         }},
        {"F&ind",
         {
             CommandRow(FindCommand::Subject),
             CommandRow(FindCommand::Folder),
             CommandRow(FindCommand::Family),
             CommandSeparator(),
             CommandRow(FindCommand::Next),
             CommandRow(FindCommand::Previous),
         }},
        {"&View",
         {
             CommandRow(MatchCommand::ViewNumbers),
             CommandRow(MatchCommand::ViewTags),
             CommandRow(MatchCommand::ViewCameraCards),
         }},
    };
    return popups;
}

} // namespace


const ModeDescription& MatchMode()
{
    static const ModeDescription mode = DescribeMode<CMatchFrame>(5, 33204, "&Match\tShift+F5", 4);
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
    std::vector<CommandItem> buttons = AfterFileButtons({
        CommandSeparator(),
        CommandRow(MatchCommand::MoveLeft),
        CommandRow(MatchCommand::MoveRight),
        CommandRow(MatchCommand::SlideLeft),
        CommandRow(MatchCommand::SlideRight),
        CommandSeparator(),
        CommandRow(MatchCommand::Lock),
        CommandRow(MatchCommand::RemoveObject),
    });
    TakeRowTexts(buttons, view->Rows(), true);
    // The file buttons are the main window's commands.
    layout->addWidget(MakeToolBar(buttons));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body, 1);
    m_bar = new CFindAndMatchDlg(m_document, this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_bar);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(m_bar->width() + 20);
    body->addWidget(scroll);
    m_view = view.release();
    body->addWidget(m_view, 1);
    setFocusProxy(m_view);
}

CMatchFrame::~CMatchFrame() = default;

void CMatchFrame::OnModeActivate()
{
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
    return m_view->IsCommandChecked(id);
}

CommandTable CMatchFrame::Commands() const
{
    CommandTable table = ModePopups();
    TakeRowTexts(table, m_view->Rows());
    TakeRowTexts(table, m_bar->Rows());
    return table;
}
