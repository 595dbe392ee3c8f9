#pragma once

// The one form of a command table: the popups of a menu bar with their items (command id,
// text with the key it shows after a tab, the keys bound), the one builder that makes menus
// of it, and the handlers with their enabling by command id. The main window and every mode
// write their menus this way.

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CAlphaToolBar;
class QKeySequence;
class QMenu;
class QToolBar;
class QWidget;

struct CommandItem {
    CommandItem() = default;
    // An item named by its command alone: its command's row gives it its text, keys and
    // picture (TakeRowTexts). Tables list such items by id.
    CommandItem(int id) : id(id) {}
    CommandItem(int id, const char* text) : id(id), text(text) {}
    CommandItem(int id, const char* text, std::vector<CommandItem> items, const char* keys = nullptr, bool radio = false)
        : id(id), text(text), items(std::move(items)), keys(keys), radio(radio)
    {
    }

    // Both none: a separator. A text without an id: a sub-popup of `items`.
    int id = 0;
    const char* text = nullptr;
    std::vector<CommandItem> items;
    // The keys bound, "|" between several; none: as the table's key rule says.
    const char* keys = nullptr;
    // One of the popup's choices of which exactly one holds (shown as a radio item).
    bool radio = false;
    // A tool bar button's picture, a resource path; none: its command's row gives it.
    const char* picture = nullptr;
    // The status bar's prompt; none: its command's row gives it, else the string table.
    const char* prompt = nullptr;

    // The button shows this picture (for a command whose row lives in a pane).
    CommandItem&& Picture(const char* path) &&
    {
        picture = path;
        return std::move(*this);
    }
};

inline CommandItem CommandSeparator()
{
    return {};
}

// An item of a command whose row carries its text, keys and picture, where a table does not
// name it by id alone (a button given its own picture).
inline CommandItem CommandRow(int id)
{
    return {id, nullptr};
}

struct CommandPopup {
    const char* text;
    std::vector<CommandItem> items;
};

using CommandTable = std::vector<CommandPopup>;

// How the builder treats the table's items.
struct MenuRules {
    // An item without keys of its own is bound to the key its text shows; off, such an item
    // gets none here (the main window's key table binds it).
    bool keysFromText = true;
    // The status bar's prompt of each command.
    bool prompts = false;
    // The check mark of a command when its popup opens: none for an item without a mark,
    // else whether it is checked.
    std::function<std::optional<bool>(int id)> checked;
    // The marks are put on as the menus are made too, not only when a popup opens.
    bool marksWhenBuilt = false;
    // Whether an item's command is enabled, asked when its popup opens; an item without an
    // answer is left as it is.
    std::function<std::optional<bool>(int id)> enabled;
};

// The rules of popups whose items show a mark only while their command is checked.
MenuRules MarksWhileChecked(std::function<bool(int id)> isChecked);

// The items made into `menu`, which carry their command ids as data.
void FillMenu(QMenu* menu, const std::vector<CommandItem>& items, const MenuRules& rules);
// One popup made for the widget that takes it.
QMenu* BuildMenu(const CommandPopup& popup, QWidget* parent, const MenuRules& rules);
// The table's popups, in order.
QList<QMenu*> BuildMenus(const CommandTable& table, QWidget* parent, const MenuRules& rules);
// Refreshes the check marks of the menu's items and its sub-popups as the rules say.
void ShowCheckMarks(QMenu* menu, const MenuRules& rules);
// Enables the menu's items and its sub-popups' as `enabled` answers for their commands; an
// item it has no answer for is left as it is.
void EnableMenuItems(QMenu& menu, const std::function<std::optional<bool>(int id)>& enabled);

// The buttons of the main window's New, Open and Save of the job, with their texts and
// pictures.
std::vector<CommandItem> JobFileButtons();

// A tool bar of the program's pictures, made from the same items: a button for each command,
// showing the item's picture at `pictureSize` pixels square, and a separator for each item
// without one; an item's text and keys reach its button, the keys anywhere in `owner`, and
// its command's prompt in the string table the status bar. A
// click runs `click` with the button's command. A button without a picture, or whose
// picture the program lacks, is a fault of the program (std::logic_error).
CAlphaToolBar* BuildToolBar(QWidget* owner, const std::vector<CommandItem>& buttons, std::function<void(int id)> click,
                            int pictureSize = 16);

// Brings a tool bar's buttons up to date: enabled as `enabled` answers for their commands,
// marked as the rules mark a menu item of the same command.
void UpdateToolButtons(const QToolBar& bar, const std::function<bool(int id)>& enabled, const MenuRules& rules);

// A command's handler, whether it is enabled now (none: always) and whether it shows a check
// mark now (none: it has no mark). A command written once carries its menu item too: the
// text (with the key shown after a tab), the keys bound and the tool bar button's text and
// picture, and the menus and tool bars name it by id alone.
struct CommandHandler {
    CommandHandler(int id, std::function<void()> run, std::function<bool()> enabled = {},
                   std::function<bool()> checked = {})
        : id(id), run(std::move(run)), enabled(std::move(enabled)), checked(std::move(checked))
    {
    }
    CommandHandler(int id, const char* text, std::function<void()> run, std::function<bool()> enabled = {},
                   std::function<bool()> checked = {})
        : CommandHandler(id, std::move(run), std::move(enabled), std::move(checked))
    {
        this->text = text;
    }

    // The keys bound, "|" between several; none: as the menu's key rule says.
    CommandHandler&& Keys(const char* bound) &&
    {
        keys = bound;
        return std::move(*this);
    }
    // The button's text where it is shorter than the menu's.
    CommandHandler&& Button(const char* shown) &&
    {
        button = shown;
        return std::move(*this);
    }
    // The tool bar button's picture, a resource path.
    CommandHandler&& Picture(const char* path) &&
    {
        picture = path;
        return std::move(*this);
    }
    // The status bar's prompt where the string table has none for the command.
    CommandHandler&& Prompt(const char* shown) &&
    {
        prompt = shown;
        return std::move(*this);
    }

    int id;
    std::function<void()> run;
    std::function<bool()> enabled;
    std::function<bool()> checked;
    const char* text = nullptr;
    const char* keys = nullptr;
    const char* button = nullptr;
    const char* picture = nullptr;
    const char* prompt = nullptr;
};

// Runs a command behind its enabling, as a window's OnCommand does: false when `enabled` is
// none (the command is not the window's); a disabled command is taken without running.
template <class Run>
bool RunIfEnabled(const std::optional<bool>& enabled, Run&& run)
{
    if (!enabled)
        return false;
    if (*enabled)
        run();
    return true;
}

// The handlers of a window's own commands, by id.
class CommandHandlers {
public:
    CommandHandlers() = default;
    explicit CommandHandlers(std::vector<CommandHandler> handlers) : m_handlers(std::move(handlers)) {}

    // Whether the command is enabled now; none for a command without a handler here.
    std::optional<bool> Update(int id) const;
    // Runs the command's handler; false for a command without one here.
    bool Run(int id) const;
    // Whether the command shows a check mark now; none for a command without a row here or
    // without a mark.
    std::optional<bool> Checked(int id) const;
    // The command's row; null for a command without one here.
    const CommandHandler* Find(int id) const;

private:

    std::vector<CommandHandler> m_handlers;
};

// Fills the items that name only their command (and those of their sub-popups) from the
// command's row in `rows`: its text and keys, or for a tool bar its button's text (and the
// row's keys when the row has no menu text). A button without a picture of its own takes its
// row's. An item whose command has no row here is left
// as it is.
void TakeRowTexts(std::vector<CommandItem>& items, const CommandHandlers& rows, bool buttons = false);
void TakeRowTexts(CommandTable& table, const CommandHandlers& rows);

// The key a menu item's text shows after its tab, read as the menus write keys ("PgDn",
// "Del", "Num+" for the keypad's plus); empty when it shows none or none that reads.
QKeySequence KeyShownInMenuText(const QString& text);
