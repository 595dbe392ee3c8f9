#pragma once

// The commands of a pane (a view, a page, a panel, a tool), written once as rows: the pane
// answers a command by one lookup in its rows, and its own menus (a button's drop-down, a
// context menu) name their items by id and take text, enabling and check marks from them.

#include "modes/common/commandtable.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QWidget;

// A pane's rows, some of which are the pane's only at times (while its list has the focus,
// while it is the page shown): at other times the pane does not answer whether the command
// is enabled, and the command goes on to the next pane. Running a row is the row's own
// business at all times.
class PaneCommands {
public:
    using HeardWhile = std::vector<std::pair<int, std::function<bool()>>>;

    explicit PaneCommands(std::vector<CommandHandler> rows, HeardWhile heardWhile = {});

    // Whether the command is enabled now; none for a command without a row here or one not
    // heard now.
    std::optional<bool> Update(int id) const;
    // Runs the command's row; false for a command without one here.
    bool Run(int id) const { return m_rows.Run(id); }
    // Whether the command is checked now; false for a command without a mark here.
    bool IsChecked(int id) const { return m_rows.Checked(id).value_or(false); }
    const CommandHandlers& Rows() const { return m_rows; }

private:
    CommandHandlers m_rows;
    HeardWhile m_heardWhile;
};

// A pane's menu of `items` named by id under `parent`: the texts come from `rows`; each time
// it opens (and only then), its items are enabled and marked as `rows` say (or as `checked` says, when given:
// a mark that is the pane's state rather than the command's). A pick runs `run` with the
// command: the pane's own OnCommand, or the way its commands go.
QMenu* MakePaneMenu(QWidget* parent, const char* title, std::vector<CommandItem> items, const CommandHandlers& rows,
                    std::function<void(int id)> run, std::function<std::optional<bool>(int id)> checked = {});

// Brings the menu's items up to date as MakePaneMenu does when it opens.
void UpdatePaneMenu(QMenu& menu, const CommandHandlers& rows);

// How a row's command shows in the mode's menus and on its tool bar: its menu text (with the key
// after a tab), and the button's text (none: the menu's) and picture.
struct RowLook {
    int id;
    const char* text;
    const char* button = nullptr;
    const char* picture = nullptr;
};

// Gives rows made in a loop or by a shared maker their looks; a look without a row is a fault
// of the program (std::logic_error).
void GiveLooks(std::vector<CommandHandler>& rows, const std::vector<RowLook>& looks);

// A command that panes of several modes answer (Delete, Edit image, Export images) shows alike
// in each: its button's text and picture, and where every mode's menu says the same, its menu
// text with its key, written here once. The row keeps what it writes itself and takes the rest.
CommandHandler SharedLook(CommandHandler row);
