#include "modes/common/panecommands.h"

#include "foundation/myexception.h"
#include "modes/common/commandids.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <stdexcept>
#include <string>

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
    EnableMenuItems(menu, [&rows](int id) { return rows.Update(id); });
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

namespace {

// How the commands shared by several modes show; a menu text of none: each mode writes its own.
const RowLook kSharedLooks[] = {
    {EditCommand::Delete, "&Delete\tDel", "Delete", ":/symbol/delete"},
    {EditCommand::SelectAll, "Select &all\tCtrl+A"},
    {ImagesCommand::EditImage, nullptr, "Edit image", ":/symbol/edit"},
    {ImagesCommand::MarkRetouching, "Mark/unmark &retouching\tCtrl+R"},
    {DocumentCommand::ExportImages, nullptr, "Export images", ":/icons/24/file_export"},
    // The orders of a subject or family, on the pre-orders and orders pages and the details
    // pages alike.
    {OrderCommand::AddOrder, "&Add order ...\tF3"},
    {OrderCommand::RemoveOrder, "&Remove order\tShift+Ctrl+F3"},
    {OrderCommand::MarkPaid, "&Mark paid\tCtrl+Num+"},
    {OrderCommand::MarkUnpaid, "Mark &unpaid\tCtrl+Num-"},
    {OrderCommand::EnterComment, "Enter &comment\tCtrl+Num*"},
};

const RowLook& LookOf(int id)
{
    for (const RowLook& look : kSharedLooks) {
        if (look.id == id)
            return look;
    }
    throw std::logic_error("Command " + std::to_string(id) + " has no shared look.");
}

} // namespace

void GiveLooks(std::vector<CommandHandler>& rows, const std::vector<RowLook>& looks)
{
    for (const RowLook& look : looks) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CommandHandler& each) { return each.id == look.id; });
        if (row == rows.end())
            throw std::logic_error("Command " + std::to_string(look.id) + " has a look but no row.");
        row->text = look.text;
        row->button = look.button;
        row->picture = look.picture;
    }
}

CommandHandler SharedLook(CommandHandler row)
{
    const RowLook& look = LookOf(row.id);
    for (const auto& [own, shared] : {std::pair{&CommandHandler::text, &RowLook::text},
                                      std::pair{&CommandHandler::button, &RowLook::button},
                                      std::pair{&CommandHandler::picture, &RowLook::picture}}) {
        if (!(row.*own))
            row.*own = look.*shared;
    }
    return row;
}
