#include "modes/common/panecommands.h"

#include "foundation/myexception.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

PaneCommands::PaneCommands(std::vector<CommandHandler> rows, HeardWhile heardWhile)
    : m_rows(std::move(rows)), m_heardWhile(std::move(heardWhile))
{
}

std::optional<bool> PaneCommands::Update(int id) const
{
    const auto heard = std::find_if(m_heardWhile.begin(), m_heardWhile.end(),
                                    [id](const auto& condition) { return condition.first == id; });
    if (heard != m_heardWhile.end() && !heard->second())
        return std::nullopt;
    return m_rows.Update(id);
}

namespace {

// Each item with a command runs it when picked (a popup's signal would also come from the
// popups above it).
void RunWhenPicked(QMenu& menu, QWidget* owner, const std::function<void(int id)>& run)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* popup = action->menu()) {
            RunWhenPicked(*popup, owner, run);
        } else if (action->data().isValid()) {
            QObject::connect(action, &QAction::triggered, owner,
                             [run, id = action->data().toInt()] { RunCommand([&] { run(id); }); });
        }
    }
}

} // namespace

void UpdatePaneMenu(QMenu& menu, const CommandHandlers& rows)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* popup = action->menu()) {
            UpdatePaneMenu(*popup, rows);
        } else if (action->data().isValid()) {
            if (const std::optional<bool> enabled = rows.Update(action->data().toInt()))
                action->setEnabled(*enabled);
        }
    }
}

QMenu* MakePaneMenu(QWidget* parent, const char* title, std::vector<CommandItem> items, const CommandHandlers& rows,
                    std::function<void(int id)> run, std::function<std::optional<bool>(int id)> checked)
{
    TakeRowTexts(items, rows);
    MenuRules rules;
    // The pane's keys are those of the mode's menus; a drop-down binds none of its own.
    rules.keysFromText = false;
    rules.checked = checked ? std::move(checked) : [&rows](int id) { return rows.Checked(id); };
    // Brought up to date when it opens only: the pane may not be whole yet.
    QMenu* menu = BuildMenu({title, std::move(items)}, parent, rules);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &rows] { RunCommand([&] { UpdatePaneMenu(*menu, rows); }); });
    RunWhenPicked(*menu, parent, run);
    return menu;
}
