#include "modes/match/matchframe.h"

#include "foundation/myexception.h"
#include "modes/match/findandmatchdlg.h"
#include "modes/match/matchview.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <vector>

namespace {

// Menu 537 between File and Mode.
const CommandTable& ModePopups()
{
    static const CommandTable popups = {
        {"&Edit",
         {
             {MatchCommand::SlideRight, "Slide right\tCtrl+Right"},
             {MatchCommand::SlideLeft, "Slide left\tCtrl+Left"},
             {MatchCommand::MoveRight, "Move right from selected\tCtrl+Shift+Right"},
             {MatchCommand::MoveLeft, "Move left from selected\tCtrl+Shift+Left"},
             CommandSeparator(),
             {MatchCommand::MatchSubject, "Match with &subject\tCtrl+Enter", {}, "Ctrl+Return|Ctrl+Enter"},
             {MatchCommand::MatchFolder, "Match with &folder\tCtrl+F"},
             {MatchCommand::MatchFamily, "Match with famil&y\tCtrl+G"},
             {MatchCommand::MatchMiscellaneous, "Match with &miscellaneous\tCtrl+M"},
             {MatchCommand::ChangeMiscellaneous, "&Change miscellaneous text\tShift+Ctrl+M"},
             CommandSeparator(),
             {MatchCommand::Lock, "&Lock/unlock match\tCtrl+L"},
             {MatchCommand::RemoveObject, "&Remove matched object\tCtrl+R"},
             {MatchCommand::RemoveAllObjects, "Remove all matched objects"},
             {MatchCommand::RemoveBlanks, "Remove &all blank image/objects\tCtrl+B"},
             CommandSeparator(),
             {MatchCommand::MarkPrimary, "Mark primary &image\tCtrl+I"},
             CommandSeparator(),
             {MatchCommand::LockTable, "Lock/unlock entire &table"},
         }},
        {"F&ind",
         {
             {FindCommand::Subject, "&Subject\tCtrl+Shift+S"},
             {FindCommand::Folder, "&Folder\tCtrl+Shift+F"},
             {FindCommand::Family, "F&amily\tCtrl+Shift+G"},
             CommandSeparator(),
             {FindCommand::Next, "&Next\tCtrl+]"},
             {FindCommand::Previous, "&Previous\tCtrl+["},
         }},
        {"&View",
         {
             {MatchCommand::ViewNumbers, "Image &numbers\tAlt+Shift+N"},
             {MatchCommand::ViewTags, "Image filename &tags\tAlt+Shift+T"},
             {MatchCommand::ViewCameraCards, "&Camera cards\tAlt+Shift+C"},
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
    const std::vector<CommandItem> buttons = AfterFileButtons({
        CommandSeparator(),
        {MatchCommand::MoveLeft, "Move left"},
        {MatchCommand::MoveRight, "Move right"},
        {MatchCommand::SlideLeft, "Slide left"},
        {MatchCommand::SlideRight, "Slide right"},
        CommandSeparator(),
        {MatchCommand::Lock, "Lock"},
        {MatchCommand::RemoveObject, "Remove object"},
    });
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
    m_view = new CMatchView(m_document, this);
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
    return ModePopups();
}
