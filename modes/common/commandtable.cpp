/*
 * Builds menus and tool bars from tables of items keyed by command id, and answers for those ids
 * from a list of handler rows. Items that name only their command must pass through TakeRowTexts
 * before FillMenu or BuildToolBar sees them, since a command without a menu text or a button
 * picture throws there. Menu actions carry the command id as data, and the later passes that mark
 * and enable them find their command by it.
 */
#include "modes/common/commandtable.h"

#include "controls/alphatoolbar.h"
#include "foundation/commandids.h"
#include "foundation/myexception.h"
#include "resources/stringtable.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>

#include <stdexcept>
#include <string>

namespace {

QString ItemPrompt(const CommandItem& item)
{
    return item.prompt ? QString::fromUtf8(item.prompt) : CommandPrompt(item.id);
}

} // namespace

// The part after the first tab is rewritten into Qt's portable key names and then parsed:
// "&Next\tCtrl+PgDn" gives "Ctrl+PgDown". Text without a tab gives an empty sequence, which binds
// nothing.
QKeySequence KeyShownInMenuText(const QString& text)
{
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {};
    QString keys = text.mid(tab + 1);
    static const QRegularExpression pageDown(QStringLiteral("\\bPgDn$"));
    static const QRegularExpression del(QStringLiteral("\\bDel$"));
    static const QRegularExpression ins(QStringLiteral("\\bIns$"));
    // The patterns are anchored at the end, so only the last key is renamed and modifiers stay.
    // "Num+" becomes "Num++": Qt's keypad modifier, then the plus key.
    static const QRegularExpression keypad(QStringLiteral("\\bNum([-+*/])$"));
    keys.replace(pageDown, QStringLiteral("PgDown"));
    keys.replace(del, QStringLiteral("Delete"));
    keys.replace(ins, QStringLiteral("Insert"));
    keys.replace(keypad, QStringLiteral("Num+\\1"));
    return QKeySequence(keys, QKeySequence::PortableText);
}

MenuRules MarksWhileChecked(std::function<bool(int id)> isChecked)
{
    MenuRules rules;
    // An unchecked command answers none rather than false, so ShowCheckMarks makes a plain item
    // uncheckable instead of showing it with an empty mark.
    rules.checked = [isChecked = std::move(isChecked)](int id) {
        return isChecked(id) ? std::optional<bool>(true) : std::nullopt;
    };
    return rules;
}

void FillMenu(QMenu* menu, const std::vector<CommandItem>& items, const MenuRules& rules)
{
    // One group serves the whole popup, made at its first radio item. Separators do not split it,
    // while a sub-popup gets its own group because it is filled by its own call.
    QActionGroup* radio = nullptr;
    for (const CommandItem& item : items) {
        if (!item.text) {
            // An item named by its command alone whose row gave it no text.
            if (item.id != 0)
                throw std::logic_error("Command " + std::to_string(item.id) + " has no menu text.");
            menu->addSeparator();
            continue;
        }
        const QString text = QString::fromUtf8(item.text);
        // A text without an id is a sub-popup. Its action gets no data, and neither does a
        // separator's, so the later passes take only real commands for commands.
        if (item.id == 0) {
            QMenu* popup = menu->addMenu(text);
            FillMenu(popup, item.items, rules);
            continue;
        }
        QAction* action = menu->addAction(text);
        action->setData(item.id);
        if (rules.prompts)
            action->setStatusTip(ItemPrompt(item));
        // Keys given by the item win over the key its text shows. "Ctrl+C|Ctrl+Ins" binds two
        // shortcuts to the one action.
        if (item.keys) {
            QList<QKeySequence> keys;
            for (const QString& key : QString::fromUtf8(item.keys).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                keys << QKeySequence(key);
            action->setShortcuts(keys);
        } else if (rules.keysFromText) {
            action->setShortcut(KeyShownInMenuText(text));
        }
        if (item.radio) {
            if (!radio)
                radio = new QActionGroup(menu);
            action->setCheckable(true);
            radio->addAction(action);
        }
    }
}

void ShowCheckMarks(QMenu* menu, const MenuRules& rules)
{
    if (!rules.checked)
        return;
    RunCommand([&] {
        for (QAction* action : menu->actions()) {
            if (QMenu* popup = action->menu()) {
                ShowCheckMarks(popup, rules);
            } else if (action->data().isValid()) {
                const std::optional<bool> checked = rules.checked(action->data().toInt());
                // A radio item stays one of its group's choices.
                if (!action->actionGroup())
                    action->setCheckable(checked.has_value());
                // A radio item that answers none keeps its state here; it loses its mark when
                // another item of its exclusive group is checked.
                if (checked)
                    action->setChecked(*checked);
            }
        }
    });
}

void EnableMenuItems(QMenu& menu, const std::function<std::optional<bool>(int id)>& enabled)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* popup = action->menu()) {
            EnableMenuItems(*popup, enabled);
        } else if (action->data().isValid()) {
            if (const std::optional<bool> answer = enabled(action->data().toInt()))
                action->setEnabled(*answer);
        }
    }
}

QMenu* BuildMenu(const CommandPopup& popup, QWidget* parent, const MenuRules& rules)
{
    auto* menu = new QMenu(QString::fromUtf8(popup.text), parent);
    FillMenu(menu, popup.items, rules);
    // The closures copy what they need of the rules, so the caller's object may be a temporary.
    // Only this popup is hooked, because both passes descend into the sub-popups and bring them up
    // to date before they can open.
    if (rules.enabled) {
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         [menu, enabled = rules.enabled] { RunCommand([&] { EnableMenuItems(*menu, enabled); }); });
    }
    if (rules.checked)
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, rules] { ShowCheckMarks(menu, rules); });
    // This asks `rules.checked` at once, so whatever that function reads must already exist when
    // the menu is built.
    if (rules.marksWhenBuilt)
        ShowCheckMarks(menu, rules);
    return menu;
}

QList<QMenu*> BuildMenus(const CommandTable& table, QWidget* parent, const MenuRules& rules)
{
    QList<QMenu*> menus;
    for (const CommandPopup& popup : table)
        menus << BuildMenu(popup, parent, rules);
    return menus;
}

void UpdateToolButtons(const QToolBar& bar, const std::function<bool(int id)>& enabled, const MenuRules& rules)
{
    RunCommand([&] {
        for (QAction* action : bar.actions()) {
            // Missing data reads as 0, so an action that carries no command id is left alone, as
            // separators are.
            const int id = action->data().toInt();
            if (action->isSeparator() || !id)
                continue;
            action->setEnabled(enabled(id));
            if (!rules.checked)
                continue;
            const std::optional<bool> checked = rules.checked(id);
            // The mark is made possible before it is set, since Qt ignores setChecked on an action
            // that is not checkable. Setting it does not emit triggered, the signal BuildToolBar
            // connects, so a refresh does not run the command.
            action->setCheckable(checked.has_value());
            if (checked)
                action->setChecked(*checked);
        }
    });
}

// The first row with the id wins, so of two rows for one command the later is not reached. The
// pointer leads into m_handlers and is valid only while this object keeps its rows.
const CommandHandler* CommandHandlers::Find(int id) const
{
    for (const CommandHandler& handler : m_handlers) {
        if (handler.id == id)
            return &handler;
    }
    return nullptr;
}

std::optional<bool> CommandHandlers::Update(int id) const
{
    const CommandHandler* handler = Find(id);
    if (!handler)
        return std::nullopt;
    // A row without an `enabled` function counts as enabled; none is kept for ids that have no
    // row, so a caller can pass those on elsewhere.
    return !handler->enabled || handler->enabled();
}

std::optional<bool> CommandHandlers::Checked(int id) const
{
    const CommandHandler* handler = Find(id);
    if (!handler || !handler->checked)
        return std::nullopt;
    return handler->checked();
}

// What the table wrote itself is kept, and the row fills only the gaps. Picture and prompt are
// filled one by one, but keys come only together with the text: an item with its own text takes no
// keys from its row.
void TakeRowTexts(std::vector<CommandItem>& items, const CommandHandlers& rows, bool buttons)
{
    for (CommandItem& item : items) {
        // This covers both sub-popups and separators; a separator has no items, so the call does
        // nothing for it.
        if (item.id == 0) {
            TakeRowTexts(item.items, rows, buttons);
            continue;
        }
        const CommandHandler* row = rows.Find(item.id);
        if (!row)
            continue;
        if (buttons && !item.picture)
            item.picture = row->picture;
        if (!item.prompt)
            item.prompt = row->prompt;
        // A button prefers the row's shorter button text and falls back to the menu text, which
        // may still hold a tab and a key.
        const char* text = buttons && row->button ? row->button : row->text;
        if (item.text || !text)
            continue;
        item.text = text;
        // A row's keys are bound once: by its menu item, or by its button when no menu shows it.
        if (!buttons || (!item.keys && !row->text))
            item.keys = row->keys;
    }
}

void TakeRowTexts(CommandTable& table, const CommandHandlers& rows)
{
    for (CommandPopup& popup : table)
        TakeRowTexts(popup.items, rows);
}

bool CommandHandlers::Run(int id) const
{
    const CommandHandler* handler = Find(id);
    if (!handler)
        return false;
    // The row's `enabled` is not asked here; callers check Update first, for example through
    // RunIfEnabled. `run` must be set, since calling an empty std::function throws.
    handler->run();
    return true;
}

std::vector<CommandItem> JobFileButtons()
{
    return {CommandItem{WindowCommand::FileNew, "New"}.Picture(":/icons/24/job_new"),
            CommandItem{WindowCommand::FileOpen, "Open"}.Picture(":/icons/24/job_open"),
            CommandItem{WindowCommand::FileSave, "Save"}.Picture(":/icons/24/job_save")};
}

CAlphaToolBar* BuildToolBar(QWidget* owner, const std::vector<CommandItem>& buttons, std::function<void(int id)> click,
                            int pictureSize)
{
    auto* bar = new CAlphaToolBar(owner);
    bar->setWindowTitle(QStringLiteral("Control Bar"));
    ToolBarDescription description{pictureSize, pictureSize, {}};
    // An item with id 0 becomes an empty entry, the bar's separator. Pictures are checked here,
    // before anything is loaded.
    for (const CommandItem& button : buttons) {
        if (button.id == 0) {
            description.buttons.push_back({});
            continue;
        }
        if (!button.picture)
            throw std::logic_error("Command " + std::to_string(button.id) + " has no button picture.");
        description.buttons.push_back({button.id, QString::fromUtf8(button.picture)});
    }
    if (!bar->LoadButtons(description))
        throw std::logic_error("A tool bar button's picture is not among the program's resources.");
    // Texts, keys and clicks are attached in a second pass because the actions exist only once
    // LoadButtons has made them. An item needs its text by now: one without is skipped, its click
    // included.
    for (const CommandItem& button : buttons) {
        QAction* action = button.text ? bar->CommandAction(button.id) : nullptr;
        if (!action)
            continue;
        action->setText(QString::fromUtf8(button.text));
        action->setStatusTip(ItemPrompt(button));
        if (button.keys) {
            action->setShortcut(QKeySequence(QString::fromUtf8(button.keys)));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // Adding the action to the owner as well makes its key work wherever the focus is
            // within the owner, not just in the bar.
            owner->addAction(action);
        }
        // Each button keeps its own copy of `click` and its id. With `owner` as the context, the
        // connection ends when the owner is destroyed.
        QObject::connect(action, &QAction::triggered, owner, [click, id = button.id] { RunCommand([&] { click(id); }); });
    }
    return bar;
}
