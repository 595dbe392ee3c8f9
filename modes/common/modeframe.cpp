/*
 * Answers for a mode's commands on behalf of its menus, tool bars and keypad keys. An id goes to
 * the mode's own rows first and then to its panes in order; a tool bar button that none of them
 * knows falls to the main window through m_run and m_enabled. Rows and panes are asked for on
 * first use and kept. A timer shared by the tool bars refreshes their buttons while FollowCommands
 * has it running.
 */
#include "modes/common/modeframe.h"

#include "controls/alphatoolbar.h"
#include "foundation/myexception.h"

#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <iterator>

CModeFrame::CModeFrame(QWidget* parent, const ModeCommandRouter& router)
    : QWidget(parent), m_run(router.run), m_enabled(router.enabled)
{
}

void CModeFrame::Activate()
{
    if (m_active)
        return;
    // Set before the handler runs, so IsActive is already true inside OnModeActivate and a nested
    // Activate returns at once.
    m_active = true;
    show();
    OnModeActivate();
}

void CModeFrame::Deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    hide();
    OnModeDeactivate();
}

namespace {

// Whether any item names only its command, or a button lacks its picture, for its row to fill
// in.
bool NamesRows(const std::vector<CommandItem>& items, bool buttons = false)
{
    return std::any_of(items.begin(), items.end(), [buttons](const CommandItem& item) {
        return item.id == 0 ? NamesRows(item.items, buttons) : !item.text || (buttons && !item.picture);
    });
}

} // namespace

void CModeFrame::TakeTexts(std::vector<CommandItem>& items, bool buttons)
{
    // Checked first, so that a table complete with its texts does not ask for the mode's rows.
    if (!NamesRows(items, buttons))
        return;
    for (const CommandHandlers* rows : m_paneRows)
        TakeRowTexts(items, *rows, buttons);
    TakeRowTexts(items, OwnRows(), buttons);
}

CommandTable CModeFrame::TakeTexts(CommandTable table)
{
    for (CommandPopup& popup : table)
        TakeTexts(popup.items);
    return table;
}

QList<QMenu*> CModeFrame::CreateMenus(QWidget* parent)
{
    const CommandTable table = TakeTexts(Commands());
    // The items follow the mode's answers also where no main window asks for them.
    MenuRules rules = CommandRules();
    rules.enabled = [this](int id) -> std::optional<bool> {
        try {
            return OnUpdateCommand(id);
        } catch (...) {
            // As the window's items: a state that cannot be told shows grey, not a box each time.
            return false;
        }
    };
    return BuildMenus(table, parent, rules);
}

const CommandHandlers& CModeFrame::OwnRows()
{
    if (!m_commands)
        m_commands = CommandHandlers(OwnCommands());
    return *m_commands;
}

void CModeFrame::MakeCommandLookup()
{
    OwnRows();
    // The panes need a flag of their own: an empty list is a valid answer, and m_commands may have
    // been filled earlier by TakeTexts.
    if (m_panesMade)
        return;
    m_panes = CommandPanes();
    m_panesMade = true;
}

std::optional<bool> CModeFrame::OnUpdateCommand(int id)
{
    MakeCommandLookup();
    // A row that answers false ends the search too, since the optional then holds a value; only an
    // empty one passes the id on to the panes.
    if (std::optional<bool> own = m_commands->Update(id))
        return own;
    for (const CommandPane& pane : m_panes) {
        if (std::optional<bool> answer = pane.update ? pane.update(id) : std::nullopt)
            return answer;
    }
    return std::nullopt;
}

bool CModeFrame::OnCommand(int id)
{
    MakeCommandLookup();
    bool done = RunIfEnabled(m_commands->Update(id), [&] { m_commands->Run(id); });
    for (auto pane = m_panes.begin(); !done && pane != m_panes.end(); ++pane)
        done = pane->run(id);
    UpdateToolBar();
    return done;
}

CModeFrame::CommandPane CModeFrame::HeardByAll(std::vector<int> ids, std::vector<CommandPane> panes)
{
    const auto heard = [ids](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    CommandPane all;
    all.update = [heard, panes](int id) {
        std::optional<bool> answer;
        if (!heard(id))
            return answer;
        for (const CommandPane& pane : panes) {
            // Answers of false, none and true give true; false and none give false; none from
            // every pane stays none, so the lookup goes on.
            if (const std::optional<bool> each = pane.update(id))
                answer = answer.value_or(false) || *each;
        }
        return answer;
    };
    all.run = [heard, panes](int id) {
        if (!heard(id))
            return false;
        // Every pane gets the command whatever the others return. Both functions of each pane must
        // be set, as they are called here untested.
        for (const CommandPane& pane : panes)
            pane.run(id);
        return true;
    };
    return all;
}

void CModeFrame::SetCommandRouter(std::function<bool(int)> run, std::function<bool(int)> enabled)
{
    m_run = std::move(run);
    m_enabled = std::move(enabled);
}

void CModeFrame::RouteKeypadKeys(std::vector<KeypadCommandKey> keys)
{
    if (keys.empty())
        return;
    new CKeypadKeyRouter(this, std::move(keys), [this](int id) {
        // Stays false for a command the mode does not know, so the press goes on to the widget.
        bool handled = false;
        RunCommand([&] { handled = RunIfEnabled(OnUpdateCommand(id), [&] { OnCommand(id); }); });
        return handled;
    });
}

CAlphaToolBar* CModeFrame::MakeToolBar(std::vector<CommandItem> buttons, const QString& caption)
{
    // Only the first bar gets the file buttons, put in front: three of them and two own buttons
    // make 3 + 1 + 2 = 6 items with the separator.
    if (m_toolBars.isEmpty()) {
        std::vector<CommandItem> files = FileButtons();
        if (!buttons.empty())
            files.push_back(CommandSeparator());
        buttons.insert(buttons.begin(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    }
    TakeTexts(buttons, true);
    CAlphaToolBar* bar = BuildToolBar(this, buttons, [this](int id) {
        // A disabled command of the mode counts as taken, so it does not fall through to the main
        // window.
        if (!RunIfEnabled(OnUpdateCommand(id), [&] { OnCommand(id); }))
            RunMainCommand(id);
        UpdateToolBar();
    });
    if (!caption.isEmpty())
        bar->setWindowTitle(caption);
    m_toolBars << bar;
    if (!m_updateTimer) {
        m_updateTimer = new QTimer(this);
        m_updateTimer->setInterval(250);
        connect(m_updateTimer, &QTimer::timeout, this, [this] { RunCommand([&] { UpdateToolBar(); }); });
    }
    return bar;
}

void CModeFrame::FollowCommands(bool shown)
{
    // The timer is made with the first tool bar, so a call before that has no effect and is not
    // remembered.
    if (!m_updateTimer)
        return;
    if (!shown) {
        m_updateTimer->stop();
        return;
    }
    m_updateTimer->start();
    // Spares the buttons a stale look for the first 250 ms.
    UpdateToolBar();
}

void CModeFrame::UpdateToolBar()
{
    if (m_toolBars.isEmpty())
        return;
    const auto enabled = [this](int id) {
        const std::optional<bool> own = OnUpdateCommand(id);
        return own ? *own : IsMainCommandEnabled(id);
    };
    // The marks are the menus' marks; a button of the main window's command shows none.
    MenuRules rules = CommandRules();
    if (rules.checked) {
        // The mode's own check is moved into the wrapper that replaces it, which asks it only for
        // commands the mode handles.
        rules.checked = [this, checked = std::move(rules.checked)](int id) {
            return OnUpdateCommand(id) ? checked(id) : std::nullopt;
        };
    }
    for (const QToolBar* bar : m_toolBars)
        UpdateToolButtons(*bar, enabled, rules);
}
