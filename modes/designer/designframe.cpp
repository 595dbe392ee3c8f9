/*
 * Joins a tool bar and the design canvas in one widget and routes commands between them by number.
 * Menus and tool buttons carry their command id as action data; OnCommand runs a command and
 * OnUpdateCommand says whether it is enabled, each trying the frame's own commands before the
 * view's. Frame and view share the current design through one proxy, which SetDesign replaces in
 * both. The tool bar holds no state of its own: UpdateToolBar asks again after commands, a change
 * of design, mode activation and the view's selection events.
 */
#include "modes/designer/designframe.h"

#include "designer/designfile.h"
#include "foundation/myexception.h"
#include "modes/designer/designerdialogs.h"
#include "modes/designer/designimageview.h"
#include "platform/prompt.h"

#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kNew = 33605;
constexpr int kOpen = 33606;
constexpr int kSave = 33607;
constexpr int kSaveAs = 33608;
constexpr int kCloseCompact = 33661;
constexpr int kProperties = 33623;
constexpr int kOptions = 33645;
constexpr int kSetMask = 33633;

const QString kNotSaved = QStringLiteral("Template design has not been saved. Save?"); // 1072

// FillMenu tells the three shapes apart by text first: no text is a separator, text with id 0
// opens a sub-popup of items, and anything else is a command.
struct MenuItem {
    int id; // 0: a separator, or with items a sub-popup
    const char* text;
    const char* keys; // "|" between several
    std::vector<MenuItem> items;
};

struct Popup {
    const char* text;
    std::vector<MenuItem> items;
};

// The part of a text after the tab is only displayed; the shortcuts themselves come from keys.
// "&Delete\tDel" thus shows Del in the menu but has no shortcut set here.
const std::vector<Popup>& Menus()
{
    static const std::vector<Popup> menus = {
        {"&Design",
         {
             {kNew, "&New", nullptr, {}},
             {kOpen, "&Open", nullptr, {}},
             {kSave, "&Save", nullptr, {}},
             {kSaveAs, "Save &As ...", nullptr, {}},
             {kCloseCompact, "Close && &compact", nullptr, {}},
             {0, nullptr, nullptr, {}},
             {kProperties, "&Properties ...", nullptr, {}},
             {kOptions, "Designer Opt&ions ...", nullptr, {}},
         }},
        {"&Edit",
         {
             {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Ctrl+Z|Alt+Backspace", {}},
             {ID_EDIT_REDO, "&Redo\tCtrl+Y", "Ctrl+Y|Ctrl+Shift+Z", {}},
             {0, nullptr, nullptr, {}},
             {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Ctrl+X|Shift+Del", {}},
             {ID_EDIT_COPY, "&Copy\tCtrl+C", "Ctrl+C|Ctrl+Ins", {}},
             {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Ctrl+V|Shift+Ins", {}},
             {ID_EDIT_CLEAR, "&Delete\tDel", nullptr, {}},
             {0, nullptr, nullptr, {}},
             {0, "&Insert object", nullptr,
              {
                  {33612, "&Hole (for image)", nullptr, {}},
                  {33650, "G&rid (to place items)", nullptr, {}},
                  {33609, "&Graphic", nullptr, {}},
                  {33610, "&Text", nullptr, {}},
                  {33652, "&Curved text", nullptr, {}},
                  {33611, "&Barcode", nullptr, {}},
                  {33657, "&2D Barcode", nullptr, {}},
                  {33613, "&Labeled image", nullptr, {}},
                  {33653, "&Fill", nullptr, {}},
              }},
         }},
        {"&Layout",
         {
             {ID_SHOW_RULERS, "Show &Rulers", nullptr, {}},
             {ID_SHOW_CUT_MARKS, "Show &Cut Marks", nullptr, {}},
             {ID_SHOW_GRID, "Show &Grid", nullptr, {}},
             {ID_SNAP_TO_GRID, "&Snap to Grid", nullptr, {}},
             {0, nullptr, nullptr, {}},
             {ID_OBJECT_UP, "&Up", "Ctrl+Shift+PgUp", {}},
             {ID_OBJECT_DOWN, "&Down", "Ctrl+Shift+PgDown", {}},
             {ID_OBJECT_TOP, "To &Top", "Ctrl+Shift+Home", {}},
             {ID_OBJECT_BOTTOM, "To &Bottom", "Ctrl+Shift+End", {}},
             {0, nullptr, nullptr, {}},
             {0, "&Align", nullptr,
              {
                  {ID_ALIGN_LEFT, "&Left", "Ctrl+Shift+L", {}},
                  {ID_ALIGN_RIGHT, "&Right", "Ctrl+Shift+R", {}},
                  {ID_ALIGN_TOP, "&Top", "Ctrl+Shift+T", {}},
                  {ID_ALIGN_BOTTOM, "&Bottom", "Ctrl+Shift+B", {}},
                  {ID_ALIGN_CENTER_X, "Centered &vertically", "Ctrl+Shift+Y", {}},
                  {ID_ALIGN_CENTER_Y, "Centered &horizontally", "Ctrl+Shift+X", {}},
              }},
             {ID_SAME_WIDTH, "Same &width", "Ctrl+Shift+W", {}},
             {ID_SAME_HEIGHT, "Same &height", "Ctrl+Shift+H", {}},
             {ID_SAME_SIZE, "Same &size", "Ctrl+Shift+S", {}},
             {ID_SAME_ANGLE, "Same &angle", "Ctrl+Shift+A", {}},
         }},
    };
    return menus;
}

// The refresh code asks the view for a mark only on actions made checkable here, so a new on/off
// command has to be added to this list to show its state.
bool IsCheckable(int id)
{
    return id == ID_SHOW_RULERS || id == ID_SHOW_CUT_MARKS || id == ID_SHOW_GRID || id == ID_SNAP_TO_GRID ||
           id == ID_IMAGE_FILL || id == ID_IMAGE_FIT || id == ID_IMAGE_STRETCH;
}

// Calls itself for sub-popups, so the table may nest to any depth.
void FillMenu(QMenu* menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        if (!item.text) {
            menu->addSeparator();
        } else if (item.id == 0) {
            FillMenu(menu->addMenu(QString::fromLatin1(item.text)), item.items);
        } else {
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            action->setData(item.id);
            action->setCheckable(IsCheckable(item.id));
            // "Ctrl+Z|Alt+Backspace" becomes two sequences on one action. Qt treats the first as
            // the primary shortcut, so the order in the table matters.
            if (item.keys) {
                QList<QKeySequence> keys;
                for (const QString& key : QString::fromLatin1(item.keys).split(QLatin1Char('|')))
                    keys << QKeySequence(key);
                action->setShortcuts(keys);
            }
        }
    }
}

// Null both when there is no design and when the design is of another kind, so callers need only
// one test.
CDesignTemplate* AsTemplate(CDesign* design)
{
    return dynamic_cast<CDesignTemplate*>(design);
}

} // namespace

CDesignFrame::CDesignFrame(QWidget* parent) : QWidget(parent)
{
    m_layoutBar = new QToolBar(QStringLiteral("Layout"), this);
    const struct {
        int id;
        const char* text;
        const char* tip;
    } buttons[] = {
        {kSetMask, "Mask", "Set mask"},
        {0, nullptr, nullptr},
        {ID_IMAGE_FILL, "Fill", "Set image fill to fill the area"},
        {ID_IMAGE_FIT, "Fit", "Set image fill to fit in area"},
        {ID_IMAGE_STRETCH, "Stretch", "Set image fill to stretch in area"},
    };
    for (const auto& button : buttons) {
        if (!button.text) {
            m_layoutBar->addSeparator();
            continue;
        }
        QAction* action = m_layoutBar->addAction(QString::fromLatin1(button.text));
        action->setData(button.id);
        action->setToolTip(QString::fromLatin1(button.tip));
        action->setCheckable(IsCheckable(button.id));
        // The id is captured by value because the buttons array is gone once the constructor
        // returns. Qt flips a checkable action before triggered is sent, so the refresh afterwards
        // puts the mark back to what the view reports.
        connect(action, &QAction::triggered, this, [this, id = button.id] {
            OnCommand(id);
            UpdateToolBar();
        });
    }
    m_view = new CDesignImageView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_layoutBar);
    layout->addWidget(m_view, 1);
    // Has to come after the view is created, since the state of the buttons is asked from it.
    UpdateToolBar();
}

// The view is a child widget, which Qt deletes only in the QWidget destructor, after this body has
// run. It is therefore made to let go of the design first, and the frame's own proxy goes second.
CDesignFrame::~CDesignFrame()
{
    m_view->SetDesign(nullptr);
    SetDesignProxy(nullptr);
}

// Replaces the design without asking about unsaved changes; a caller that may lose some has to go
// through SavePrompt first, as OnNew does.
void CDesignFrame::SetDesign(std::unique_ptr<CDesign> design)
{
    auto proxy = std::make_shared<CDesignProxy>(std::move(design));
    SetDesignProxy(proxy);
    m_view->SetDesign(proxy);
    UpdateToolBar();
}

// The menus belong to the given parent, not to the frame. Only the check marks are wired here,
// refreshed each time a menu opens; the actions' triggers are left unconnected, so whoever takes
// the menus has to pass the ids on to OnCommand.
QList<QMenu*> CDesignFrame::CreateMenus(QWidget* parent)
{
    QList<QMenu*> menus;
    for (const Popup& popup : Menus()) {
        auto* menu = new QMenu(QString::fromLatin1(popup.text), parent);
        FillMenu(menu, popup.items);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateChecks(menu); });
        menus << menu;
    }
    return menus;
}

// Goes down into sub-popups as well, so one call on the top menu covers its whole tree.
void CDesignFrame::UpdateChecks(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            UpdateChecks(action->menu());
        else if (action->isCheckable())
            action->setChecked(m_view->IsChecked(action->data().toInt()));
    }
}

void CDesignFrame::UpdateToolBar()
{
    for (QAction* action : m_layoutBar->actions()) {
        if (action->isSeparator())
            continue;
        const int id = action->data().toInt();
        // A command that nobody answers for counts as disabled.
        action->setEnabled(OnUpdateCommand(id).value_or(false));
        if (action->isCheckable())
            action->setChecked(m_view->IsChecked(id));
    }
}

// Three answers: true for enabled, false for known but grey, and nullopt for a command that
// neither the frame nor the view knows, which leaves the caller free to ask elsewhere.
std::optional<bool> CDesignFrame::OnUpdateCommand(int id)
{
    switch (id) {
    case kNew:
    case kOptions:
        return true;
    case kProperties:
        return AsTemplate(GetDesign()) != nullptr;
    case kOpen:
    case kSave:
    case kSaveAs:
    case kCloseCompact:
    case kSetMask:
        return false;
    default:
        break;
    }
    if (std::optional<bool> answer = m_view->OnUpdateCommand(id))
        return answer;
    // The commands of the designer still to come (inserting objects) are the frame's: grey.
    static const int coming[] = {33612, 33650, 33609, 33610, 33652, 33611, 33657, 33613, 33653};
    // Reached only when the view gave no answer, so an answer from the view for one of these ids
    // takes precedence.
    for (int each : coming) {
        if (each == id)
            return false;
    }
    return std::nullopt;
}

// True means the command was recognised, not that it did something: New returns true even when the
// user cancels.
bool CDesignFrame::OnCommand(int id)
{
    switch (id) {
    case kNew:
        RunCommand([&] { OnNew(); });
        return true;
    case kProperties:
        RunCommand([&] {
            // Without a template nothing opens. OK marks the design as modified, which is what
            // makes SavePrompt ask later; Cancel leaves the flag alone.
            if (CDesignTemplate* design = AsTemplate(GetDesign())) {
                CDesignPropertiesDlg dialog(*design, this);
                if (dialog.exec() == QDialog::Accepted)
                    design->SetModifiedFlag(true);
            }
        });
        return true;
    case kOptions:
        RunCommand([&] {
            // The options affect how the canvas is laid out, so after OK the layout is worked out
            // again before the selection is refreshed.
            if (ShowDesignerOptions(this)) {
                m_view->Control().RecalcLayout(true);
                m_view->Control().RefreshSelection();
            }
        });
        return true;
    default:
        break;
    }
    // The cases above return before this refresh; New gets its own through SetDesign.
    const bool handled = m_view->OnCommand(id);
    UpdateToolBar();
    return handled;
}

// The current design is replaced only at the end, so cancelling either the prompt or the dialog
// keeps it. Answering No to the prompt does not clear its modified flag, so it is asked about
// again next time.
void CDesignFrame::OnNew()
{
    if (!SavePrompt())
        return;
    CDesignNewDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetDesign(NewDesign(dialog.kind));
}

// True means the caller may go on: nothing to save, the user declined to save, or the save
// succeeded.
bool CDesignFrame::SavePrompt()
{
    CDesignTemplate* design = AsTemplate(GetDesign());
    if (!design || !design->IsModified())
        return true;
    switch (AfxMessageBox(kNotSaved, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDNO:
        return true;
    case IDYES: {
        // Starts as false so that a Save that throws before returning does not count as saved.
        bool saved = false;
        RunCommand([&] { saved = design->Save(); });
        return saved;
    }
    // Cancel, like any answer other than Yes or No, means stay.
    default:
        return false;
    }
}

void CDesignFrame::OnModeActivate()
{
    UpdateToolBar();
    // Gives the keyboard to the canvas rather than leaving it where it was before the switch.
    m_view->setFocus();
}

long CDesignFrame::OnEvent(EventSource*, Event& event)
{
    // A new selection or image can change which buttons apply and which is checked.
    if (IsEvent<ImageCtlSelectionChange>(event) || IsEvent<ImageCtlSet>(event))
        UpdateToolBar();
    return 0;
}
