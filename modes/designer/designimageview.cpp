/*
 * Shows the current design's root object in a composite control and carries out the editing
 * commands on it. Design events attach or detach the root, and attaching starts a new undo
 * history. Selection and content changes come back through OnSelectionChanged and
 * OnContentChanged, which update the cached selection state, inform the design and fill the
 * history. While m_inBatch is set, content changes are only noted in m_changePending, so that
 * several of them can become one undo step. Commands are rows built by ViewCommands, each joining
 * an id to its action and its enabled and checked tests.
 */
#include "modes/designer/designimageview.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "modes/designer/designcutmarksdlg.h"
#include "modes/designer/designersettings.h"

#include <QKeyEvent>

using namespace ovuImage;

namespace {

// Names an item of a composite by the object itself, which stays valid when other items are
// removed or reordered; Index names it by its place.
VARIANT Named(const std::shared_ptr<IUnknown>& object)
{
    VARIANT value;
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    return value;
}

VARIANT Index(LONG index)
{
    VARIANT value;
    value.vt = VT_I2;
    value.iVal = SHORT(index);
    return value;
}

} // namespace

// Clipboard
// ---------

void CDesignImageView::CClipboard::Clear()
{
    objects.clear();
    frames.clear();
    source = nullptr;
}

// Undo history
// ------------

void CDesignImageView::CUndo::Snapshot(UndoStep& step, const ImageObjectPtr& root)
{
    // A missing root is refused before the step is touched.
    if (!root)
        THROW_MY(E_POINTER, "E_POINTER");
    TOvuSize size;
    ThrowIfFailed(root->GetFrame(&size));
    ImageObjectPtr copy;
    ThrowIfFailed(root->Clone(&copy));
    step.size = size;
    step.snapshot = copy;
    // A snapshot starts without a selection, so callers store one after it.
    step.selection.reset();
}

// Drops the whole history and makes the root's present state step 0, with an empty selection.
// Nothing can be recorded before the first call, because Record and StoreSelection do nothing
// while there are no steps.
void CDesignImageView::CUndo::Reset(const ImageObjectPtr& root)
{
    std::vector<UndoStep> fresh(static_cast<size_t>(m_capacity));
    m_steps.swap(fresh);
    m_current = m_newest = m_oldest = 0;
    Snapshot(m_steps[0], root);
    m_steps[0].selection = std::make_shared<std::vector<int>>();
}

void CDesignImageView::CUndo::Record(const ImageObjectPtr& root)
{
    if (m_steps.empty())
        return;
    // At the newest step, m_newest moves ahead together with m_current, so the clearing loop below
    // starts at its own end and does nothing. Left behind, it would send that loop round the ring
    // through the steps Undo still needs.
    if (m_current == m_newest)
        m_newest = Next(m_current, 1);
    m_current = Next(m_current, 1);
    // A full ring gives up its oldest step.
    if (m_current == m_oldest)
        m_oldest = Next(m_oldest, 1);
    // What Redo could have reached is gone.
    for (int i = m_current; i != m_newest; i = Next(i, 1)) {
        m_steps[size_t(i)].snapshot.reset();
        m_steps[size_t(i)].selection.reset();
    }
    // With current 2 and newest 5, the new step takes slot 3 and newest becomes 3, so the steps in
    // 4 and 5 no longer count as newer ones.
    m_newest = m_current;
    Snapshot(m_steps[size_t(m_current)], root);
}

// Replaces the selection of the current step without making a new one, so a step holds the
// selection last stored while it was current.
void CDesignImageView::CUndo::StoreSelection(const std::vector<int>& places)
{
    if (!m_steps.empty())
        m_steps[size_t(m_current)].selection = std::make_shared<std::vector<int>>(places);
}

// Moves the position only; Restore must follow to bring the objects into line with it.
void CDesignImageView::CUndo::Step(int direction)
{
    if ((direction < 0 && CanUndo()) || (direction > 0 && CanRedo()))
        m_current = Next(m_current, direction);
}

// Refills the live root from the current step instead of putting another root in its place, so
// pointers to the root stay valid. Both casts are checked before RemoveAll, so a root of the wrong
// type loses nothing.
void CDesignImageView::CUndo::Restore(const ImageObjectPtr& root) const
{
    const UndoStep& step = m_steps.at(size_t(m_current));
    auto live = std::dynamic_pointer_cast<IImageComposite>(root);
    auto snapshot = std::dynamic_pointer_cast<IImageComposite>(step.snapshot);
    if (!live || !snapshot)
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    auto items = std::dynamic_pointer_cast<IImageCompositeItems>(step.snapshot);
    ThrowIfFailed(live->RemoveAll());
    LONG count = 0;
    ThrowIfFailed(snapshot->GetCount(&count));
    for (LONG i = 0; i < count; ++i) {
        const VARIANT index = Index(i);
        VARIANT tag;
        QString name;
        // Without the items interface, the tag and name stay empty and the item is inserted that
        // way.
        if (items) {
            ThrowIfFailed(items->GetItemTag(index, &tag));
            ThrowIfFailed(items->GetItemName(index, &name));
        }
        ImageObjectPtr object;
        OvuFrame frame;
        ObjectAttributes attributes;
        ThrowIfFailed(snapshot->GetItem(index, &object));
        ThrowIfFailed(snapshot->GetItemFrame(index, &frame));
        ThrowIfFailed(snapshot->GetItemAttributes(index, &attributes));
        ImageObjectPtr copy;
        // The live root gets a clone; otherwise later edits would change the stored step, and
        // going back to it again would show them.
        ThrowIfFailed(object->Clone(&copy));
        ThrowIfFailed(live->Insert(tag, name, &frame, &attributes, copy));
    }
    ThrowIfFailed(root->SetFrame(step.size));
}

// Gives an empty list both when there is no history and when the step has no selection stored.
std::vector<int> CDesignImageView::CUndo::CurrentSelection() const
{
    if (m_steps.empty() || !m_steps[size_t(m_current)].selection)
        return {};
    return *m_steps[size_t(m_current)].selection;
}

// The view
// --------

CDesignImageView::CDesignImageView(QWidget* parent) : QWidget(parent)
{
    m_control = new CImageCompositeCtrl(this, this);
    setFocusProxy(m_control);
}

CDesignImageView::~CDesignImageView()
{
    // Done here and not left to a base destructor: a notice sent while letting go can still reach
    // this class's overrides, and m_control still exists.
    SetDesignProxy(nullptr);
}

// OnSubscribed does the attaching, so only the case without a design, by a null proxy or an empty
// one, is cleared here.
void CDesignImageView::SetDesign(DesignProxyPtr proxy)
{
    SetDesignProxy(std::move(proxy));
    if (!GetDesign())
        Detach();
}

void CDesignImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_control->setGeometry(rect());
}

void CDesignImageView::focusInEvent(QFocusEvent*)
{
    m_control->setFocus();
}

void CDesignImageView::keyPressEvent(QKeyEvent* event)
{
    // Delete has no accelerator: the key reaches the command from here.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        OnCommand(ID_EDIT_CLEAR);
        return;
    }
    QWidget::keyPressEvent(event);
}

ImageObjectPtr CDesignImageView::CurrentRoot() const
{
    return std::dynamic_pointer_cast<IImageObject>(GetCurrentObject(false));
}

// For callers that cannot go on without a composite: raises E_FAIL where CurrentRoot would give
// null.
std::shared_ptr<IImageComposite> CDesignImageView::CurrentComposite() const
{
    auto composite = GetCurrentObject(false);
    if (!composite)
        THROW_MY(E_FAIL, "E_FAIL");
    return composite;
}

bool CDesignImageView::IsEditable() const
{
    return GetDesign() && GetDesign()->IsEditable();
}

void CDesignImageView::OnSubscribed(EventSource*)
{
    RunCommand([&] { Attach(); });
}

void CDesignImageView::OnUnsubscribed(EventSource*)
{
    Detach();
}

// A new, opened or exchanged design is attached afresh, which also drops the undo steps of the one
// before. The two Multiple events bracket changes made elsewhere that are to count as one step.
long CDesignImageView::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<DesignFileNewEvent>(event) || IsEvent<DesignFileOpenEvent>(event) ||
        IsEvent<DesignEditVersionChanged>(event)) {
        RunCommand([&] { Attach(); });
    } else if (IsEvent<DesignFileCloseEvent>(event)) {
        Detach();
    } else if (IsEvent<DesignMultipleBegin>(event)) {
        OnBeginChanges();
    } else if (IsEvent<DesignMultipleEnd>(event)) {
        OnEndChanges();
    }
    return 0;
}

// Also runs without a design: the control then gets a null root, and neither the cut marks nor the
// event is sent.
void CDesignImageView::Attach()
{
    CDesign* design = GetDesign();
    const ImageObjectPtr root = design ? CurrentRoot() : nullptr;
    m_control->SetRootObject(root);
    // The new root comes without a selection; the windows told of it below ask about it.
    m_selectionCount = 0;
    m_rootSelected = false;
    if (design)
        m_control->SetCutMarks(*design->GetCutMarks());
    m_control->setGeometry(rect());
    if (auto* instance = dynamic_cast<CDesignInstance*>(design)) {
        ImageCtlSet set;
        set.object = root;
        instance->FireEvent(set);
    }
    // Comes before the reset: the selection it may store goes into the old steps, which Reset then
    // throws away.
    OnSelectionChanged();
    m_undo.Reset(root);
}

void CDesignImageView::Detach()
{
    RunCommand([&] { m_control->SetRootObject(nullptr); });
    m_selectionCount = 0;
    m_rootSelected = false;
}

// Gives the selected items as places in the control's list, since places still have a meaning
// after undo has put clones there. They keep the order of selection, on which matching to the last
// selected object depends. An item the control no longer lists is left out.
std::vector<int> CDesignImageView::SelectionPlaces() const
{
    std::vector<int> places;
    const ParseItemArray& selection = m_control->GetSelection();
    for (int i = 0; i < selection.GetCount(); ++i) {
        const ParseItemPtr item = selection.GetParseItemAt(i);
        for (int k = 0; k < m_control->GetItemCount(); ++k) {
            if (m_control->GetItem(k) == item) {
                places.push_back(k);
                break;
            }
        }
    }
    return places;
}

std::vector<std::shared_ptr<IUnknown>> CDesignImageView::SelectedObjects() const
{
    std::vector<std::shared_ptr<IUnknown>> objects;
    const ParseItemArray& selection = m_control->GetSelection();
    for (int i = 0; i < selection.GetCount(); ++i) {
        std::shared_ptr<IUnknown> object;
        ThrowIfFailed(selection.GetParseItemAt(i)->GetObject(&object));
        objects.push_back(object);
    }
    return objects;
}

void CDesignImageView::OnSelectionChanged()
{
    const ParseItemArray& selection = m_control->GetSelection();
    // The flag and the count are set before the event goes out, because handlers may ask for
    // command states that rest on them.
    m_rootSelected = false;
    m_selectionCount = selection.GetCount();
    const ImageObjectPtr root = GetDesign() ? CurrentRoot() : nullptr;
    for (int i = 0; i < selection.GetCount() && root; ++i) {
        std::shared_ptr<IUnknown> object;
        selection.GetParseItemAt(i)->GetObject(&object);
        if (SameObject(object.get(), root.get())) {
            m_rootSelected = true;
            break;
        }
    }
    if (auto* instance = dynamic_cast<CDesignInstance*>(GetDesign())) {
        ImageCtlSelectionChange change;
        // The event points to the control's own selection, not to a copy.
        change.selection = &selection;
        instance->FireEvent(change);
    }
    // Inside a batch the current step still describes the state before the changes, so the places
    // of the changed objects must not be written into it.
    if (!m_inBatch)
        m_undo.StoreSelection(SelectionPlaces());
}

void CDesignImageView::OnTrackFrame(VARIANT* frame, short)
{
    *frame = PackFrame(UnpackFrame(*frame));
}

void CDesignImageView::OnContentChanged()
{
    // The design is marked as modified at once, even when the undo step is put off to the end of a
    // batch.
    if (auto* instance = dynamic_cast<CDesignInstance*>(GetDesign()))
        instance->SetModifiedFlag(true);
    if (m_inBatch) {
        m_changePending = true;
        return;
    }
    m_undo.Record(CurrentRoot());
    // Must follow Record, whose snapshot clears the selection of the new step.
    m_undo.StoreSelection(SelectionPlaces());
}

// Opens a bracket that OnEndChanges closes. It is a flag and not a count, so the first end closes
// it however many begins came before.
void CDesignImageView::OnBeginChanges()
{
    m_inBatch = true;
    m_changePending = false;
}

void CDesignImageView::OnEndChanges()
{
    // Cleared before OnContentChanged runs, which would otherwise put the change off once more
    // instead of recording it.
    m_inBatch = false;
    RunCommand([&] {
        if (m_changePending) {
            m_changePending = false;
            OnContentChanged();
        }
    });
}

// Runs the work so that its content changes give at most one undo step, and none when nothing
// changed. For example, matching five objects to a sixth makes one step, not five or more. Within
// an outer batch the pending mark is left set, so that the outer one records the step.
template <class F>
void CDesignImageView::Batch(F&& work)
{
    const bool old = m_inBatch;
    m_inBatch = true;
    m_changePending = false;
    const auto finish = [&] {
        // The old state has to be back first: the test below and OnContentChanged both look at
        // m_inBatch.
        m_inBatch = old;
        if (m_changePending && !m_inBatch) {
            m_changePending = false;
            OnContentChanged();
        }
    };
    try {
        work();
    } catch (...) {
        // The objects changed before the failure stay changed: they make a step of their own.
        finish();
        throw;
    }
    finish();
}

// Commands
// --------

CommandHandlers CDesignImageView::ViewCommands()
{
    // Arranging acts on the selected objects unless the root is among them; matching needs a
    // second object to match.
    const auto many = [this] { return m_selectionCount >= 1 && !m_rootSelected; };
    const auto several = [this] { return m_selectionCount >= 2 && !m_rootSelected; };
    // Tests for a root as well as a design, as a design may have none to show.
    const auto shown = [this] { return GetDesign() && CurrentRoot() != nullptr; };
    // A setting of the view switched on and off; its mark shows it while a design is shown.
    const auto toggle = [this](bool DesignerSettings::*flag, void (CDesignImageView::*refresh)()) {
        return [this, flag, refresh] {
            DesignerSettings& s = GetDesignerSettings();
            s.*flag = !(s.*flag);
            (this->*refresh)();
        };
    };
    const auto setting = [shown](bool DesignerSettings::*flag) {
        return [shown, flag] { return shown() && GetDesignerSettings().*flag; };
    };
    const auto fillMode = [this] {
        // Stays empty unless the mode was read to the end, which makes the fill commands disabled
        // and unmarked.
        std::optional<LONG> mode;
        RunCommand([&] { mode = CurrentFillMode(); });
        return mode;
    };

    std::vector<CommandHandler> rows = {
        CommandHandler{ID_EDIT_UNDO, "&Undo\tCtrl+Z", [this] { UndoRedo(-1); }, [this] { return m_undo.CanUndo(); }}
            .Keys("Ctrl+Z|Alt+Backspace"),
        CommandHandler{ID_EDIT_REDO, "&Redo\tCtrl+Y", [this] { UndoRedo(+1); }, [this] { return m_undo.CanRedo(); }}
            .Keys("Ctrl+Y|Ctrl+Shift+Z"),
        CommandHandler{ID_EDIT_CUT, "Cu&t\tCtrl+X", [this] { Cut(); }, many}.Keys("Ctrl+X|Shift+Del"),
        CommandHandler{ID_EDIT_COPY, "&Copy\tCtrl+C", [this] { Copy(); }, many}.Keys("Ctrl+C|Ctrl+Ins"),
        // The clipboard outlives the design it came from, but needs one to paste into.
        CommandHandler{ID_EDIT_PASTE, "&Paste\tCtrl+V", [this] { Paste(); },
                       [this] { return IsEditable() && !m_clipboard.IsEmpty(); }}
            .Keys("Ctrl+V|Shift+Ins"),
        {ID_EDIT_CLEAR, "&Delete\tDel", [this] { Delete(); }, [this] { return m_control->CanDeleteSelection(); }},
        {ID_EDIT_CUT_MARKS, "&Edit Cut Marks ...", [this] { EditCutMarks(); },
         [this] { return GetDesign() && GetDesign()->AllowsCutMarks(); }},
        CommandHandler{ID_SET_MASK, [this] { SetMask(); },
                       [this] {
                           // Starts as false, so the command is offered only when CanSetMask came
                           // to an answer.
                           bool can = false;
                           RunCommand([&] { can = CanSetMask(); });
                           return can;
                       }}
            .Button("Set mask")
            .Picture(":/designer/set_mask"),
    };
    // The settings of the view switched on and off.
    struct Toggle {
        int id;
        const char* text;
        bool DesignerSettings::*flag;
        void (CDesignImageView::*refresh)();
        const char* button;
        const char* picture;
    };
    for (const Toggle& t : {Toggle{ID_SHOW_RULERS, "Show &Rulers", &DesignerSettings::ShowRulers,
                                   &CDesignImageView::OnRulersChanged, "Show rulers", ":/designer/show_rulers"},
                            Toggle{ID_SHOW_CUT_MARKS, "Show &Cut Marks", &DesignerSettings::ShowCutMarks,
                                   &CDesignImageView::OnCutMarkLinesChanged, "Show cut marks",
                                   ":/designer/show_cut_marks"},
                            Toggle{ID_SHOW_GRID, "Show &Grid", &DesignerSettings::ShowGrid,
                                   &CDesignImageView::OnGridChanged, "Show grid", ":/designer/show_grid"},
                            Toggle{ID_SNAP_TO_GRID, "&Snap to Grid", &DesignerSettings::SnapToGrid,
                                   &CDesignImageView::OnGridChanged, "Snap to grid", ":/designer/snap_to_grid"}})
        rows.push_back(CommandHandler{t.id, t.text, toggle(t.flag, t.refresh), shown, setting(t.flag)}
                           .Button(t.button)
                           .Picture(t.picture));
    // Commands that arrange the selected objects: their order among the others (enabled for
    // one object or more) and matching all but the last to the last one (for two or more):
    // its edges or centre, its width, height or angle.
    struct Arrange {
        int id;
        const char* text;
        const char* keys;
        const char* button;
        const char* picture;
        std::function<void()> run;
    };
    // Capturing rows by reference is fine here, since this helper is used only within the function
    // and is not stored in a row.
    const auto arrange = [&rows](std::initializer_list<Arrange> commands, const std::function<bool()>& enabled) {
        for (const Arrange& command : commands)
            rows.push_back(CommandHandler{command.id, command.text, command.run, enabled}
                               .Keys(command.keys)
                               .Button(command.button)
                               .Picture(command.picture));
    };
    arrange({{ID_OBJECT_UP, "&Up", "Ctrl+Shift+PgUp", "Up", ":/designer/object_up",
              [this] { ZOrder(&IImageComposite::BringForward); }},
             {ID_OBJECT_DOWN, "&Down", "Ctrl+Shift+PgDown", "Down", ":/designer/object_down",
              [this] { ZOrder(&IImageComposite::SendBackward); }},
             {ID_OBJECT_TOP, "To &Top", "Ctrl+Shift+Home", "To top", ":/designer/object_top",
              [this] { ZOrder(&IImageComposite::BringToFront); }},
             {ID_OBJECT_BOTTOM, "To &Bottom", "Ctrl+Shift+End", "To bottom", ":/designer/object_bottom",
              [this] { ZOrder(&IImageComposite::SendToBack); }}},
            many);
    // The two numbers are the horizontal and the vertical rule of Align; 0 leaves that direction
    // alone. "Centered vertically" passes 3 as the horizontal rule: the centres get the same cx
    // and so stand on one vertical line.
    arrange({{ID_ALIGN_LEFT, "&Left", "Ctrl+Shift+L", "Align left", ":/designer/align_left", [this] { Align(1, 0); }},
             {ID_ALIGN_RIGHT, "&Right", "Ctrl+Shift+R", "Align right", ":/designer/align_right", [this] { Align(2, 0); }},
             {ID_ALIGN_TOP, "&Top", "Ctrl+Shift+T", "Align top", ":/designer/align_top", [this] { Align(0, 1); }},
             {ID_ALIGN_BOTTOM, "&Bottom", "Ctrl+Shift+B", "Align bottom", ":/designer/align_bottom",
              [this] { Align(0, 2); }},
             {ID_ALIGN_CENTER_X, "Centered &vertically", "Ctrl+Shift+Y", "Center vertically",
              ":/designer/align_center_x", [this] { Align(3, 0); }},
             {ID_ALIGN_CENTER_Y, "Centered &horizontally", "Ctrl+Shift+X", "Center horizontally",
              ":/designer/align_center_y", [this] { Align(0, 3); }},
             {ID_SAME_WIDTH, "Same &width", "Ctrl+Shift+W", "Same width", ":/designer/same_width",
              [this] { SameSize(true, false, false); }},
             {ID_SAME_HEIGHT, "Same &height", "Ctrl+Shift+H", "Same height", ":/designer/same_height",
              [this] { SameSize(false, true, false); }},
             {ID_SAME_SIZE, "Same &size", "Ctrl+Shift+S", "Same size", ":/designer/same_size",
              [this] { SameSize(true, true, false); }},
             {ID_SAME_ANGLE, "Same &angle", "Ctrl+Shift+A", "Same angle", ":/designer/same_angle",
              [this] { SameSize(false, false, true); }}},
            several);
    // How the one selected image fills its frame; enabled where it has a fill to set.
    struct FillMode {
        int id;
        LONG mode;
        const char* button;
        const char* picture;
    };
    for (const FillMode& fill :
         {FillMode{ID_IMAGE_FILL, FIT_FILL, "Set image fill to fill the area", ":/designer/image_fill"},
          FillMode{ID_IMAGE_FIT, FIT_FIT, "Set image fill to fit in area", ":/designer/image_fit"},
          FillMode{ID_IMAGE_STRETCH, FIT_STRETCH, "Set image fill to stretch in area", ":/designer/image_stretch"}}) {
        // The mode is copied into each lambda because fill refers to a list that is gone after the
        // loop.
        rows.push_back(CommandHandler{fill.id, [this, mode = fill.mode] { SetFillMode(mode); },
                                      [fillMode] { return fillMode().has_value(); },
                                      [fillMode, mode = fill.mode] {
                                          const std::optional<LONG> now = fillMode();
                                          return now && *now == mode;
                                      }}
                           .Button(fill.button)
                           .Picture(fill.picture));
    }
    for (CommandHandler& insert : InsertCommands())
        rows.push_back(std::move(insert));
    return CommandHandlers(std::move(rows));
}

std::optional<bool> CDesignImageView::OnUpdateCommand(int id)
{
    return m_commands.Update(id);
}

bool CDesignImageView::IsChecked(int id)
{
    return m_commands.Checked(id).value_or(false);
}

// The result tells whether a row has this id, not whether its command succeeded.
bool RunGuarded(const CommandHandlers& rows, int id)
{
    if (!rows.Find(id))
        return false;
    RunCommand([&] { rows.Run(id); });
    return true;
}

bool CDesignImageView::OnCommand(int id)
{
    return RunGuarded(m_commands, id);
}

// Fills the view's own clipboard with the selected objects themselves, not clones, and with their
// frames. Tags and names are not kept.
void CDesignImageView::Copy()
{
    if (!IsEditable())
        return;
    const ImageObjectPtr root = CurrentRoot();
    if (!root)
        THROW_MY(E_FAIL, "E_FAIL");
    m_clipboard.Clear();
    TOvuSize size;
    ThrowIfFailed(root->GetFrame(&size));
    const ParseItemArray& selection = m_control->GetSelection();
    for (int i = 0; i < selection.GetCount(); ++i) {
        const ParseItemPtr item = selection.GetParseItemAt(i);
        OvuFrame frame;
        std::shared_ptr<IUnknown> unknown;
        ThrowIfFailed(item->GetFrame(&frame));
        ThrowIfFailed(item->GetObject(&unknown));
        auto object = std::dynamic_pointer_cast<IImageObject>(unknown);
        if (!object)
            throw std::invalid_argument("Invalid argument");
        // Kept relative to the source, so that a paste into another size scales it.
        if (frame.units != UNITS_RELATIVE) {
            // At a source width of 200, a cx of 50 is kept as 0.25. The units field stays as it
            // was, and by it Paste knows that the numbers must be multiplied again.
            frame.cx /= size.width;
            frame.width /= size.width;
            frame.cy /= size.height;
            frame.height /= size.height;
        }
        m_clipboard.objects.push_back(object);
        m_clipboard.frames.push_back(frame);
    }
    // The cast to const void* gives the address of the complete object, which is the same
    // whichever interface the root is held by.
    m_clipboard.source = dynamic_cast<const void*>(root.get());
}

void CDesignImageView::Cut()
{
    if (!IsEditable())
        return;
    Copy();
    const auto composite = CurrentComposite();
    // Collected before the first removal, since removing items can change the selection being
    // read. If Copy raises an error, nothing has been removed yet.
    const auto objects = SelectedObjects();
    Batch([&] {
        for (const auto& object : objects)
            ThrowIfFailed(composite->Remove(Named(object)));
        // Brings the count and the root flag up to date while still inside the batch, so no
        // selection is stored in the step that describes the state before the cut.
        OnSelectionChanged();
    });
}

void CDesignImageView::Paste()
{
    if (!IsEditable())
        return;
    const ImageObjectPtr root = CurrentRoot();
    const auto composite = CurrentComposite();
    Batch([&] {
        // The return leaves only the lambda; Batch still ends properly and records nothing if
        // nothing changed.
        if (m_clipboard.IsEmpty())
            return;
        TOvuSize size;
        ThrowIfFailed(root->GetFrame(&size));
        for (int i = 0; i < m_clipboard.GetCount(); ++i) {
            // Always a copy: the clipboard's objects may still stand in their design, and a
            // second paste must not put the same object in two places.
            ImageObjectPtr copy;
            ThrowIfFailed(m_clipboard.objects[size_t(i)]->Clone(&copy));
            OvuFrame frame = m_clipboard.frames[size_t(i)];
            if (frame.units != UNITS_RELATIVE) {
                // The fractions become lengths in the target's units: 0.25 in a root 400 wide
                // gives a cx of 100. Frames that were relative from the start are inserted
                // unchanged.
                frame.units = size.units;
                frame.cx *= size.width;
                frame.width *= size.width;
                frame.cy *= size.height;
                frame.height *= size.height;
            }
            const ObjectAttributes attributes{1, frame};
            // Pasted items are inserted with an empty tag and an empty name.
            ThrowIfFailed(composite->Insert(VARIANT(), QString(), &frame, &attributes, copy));
        }
    });
}

void CDesignImageView::Delete()
{
    if (!IsEditable())
        return;
    m_control->DeleteSelection();
    // The cached count and root flag must not go on describing the deleted objects, as the
    // commands' enabled tests use them.
    OnSelectionChanged();
}

void CDesignImageView::UndoRedo(int direction)
{
    // Restoring empties and refills the root. Without the batch flag, those changes would be
    // recorded as new steps and cut off Redo, and the selection stored in the step could be
    // overwritten.
    m_inBatch = true;
    try {
        const bool allowed = direction < 0 ? m_undo.CanUndo() : m_undo.CanRedo();
        const ImageObjectPtr root = GetDesign() ? CurrentRoot() : nullptr;
        if (allowed && root) {
            m_undo.Step(direction);
            m_undo.Restore(root);
        }
    } catch (...) {
        m_inBatch = false;
        throw;
    }
    m_inBatch = false;
    // The restore is not an edit of its own, so the change it may have left pending is dropped,
    // not recorded.
    m_changePending = false;
    if (m_undo.IsEmpty())
        return;
    // The places of the step's selection name the restored objects.
    ParseItemArray selection;
    for (int place : m_undo.CurrentSelection()) {
        // A place outside the present list is skipped.
        if (place >= 0 && place < m_control->GetItemCount())
            selection.AddParseItem(m_control->GetItem(place));
    }
    m_control->SetSelection(selection);
}

// Applies one of the composite's four ordering methods to each selected object, in the order of
// selection. The objects are collected before the first move, so a changed order cannot disturb
// the loop.
void CDesignImageView::ZOrder(HRESULT (IImageComposite::*move)(const VARIANT& item))
{
    const auto composite = CurrentComposite();
    for (const auto& object : SelectedObjects())
        ThrowIfFailed(((*composite).*move)(Named(object)));
}

// Shared by aligning and sizing: calls change for each selected object but the last, whose frame
// is the model and is not altered. With A, B and C selected in that order, A and B are matched to
// C. All the changes go into one batch, and nothing happens with fewer than two objects or with
// the root among them.
void CDesignImageView::MatchToLastSelected(const std::function<void(OvuFrame& frame, const OvuFrame& last)>& change)
{
    if (m_selectionCount < 2 || m_rootSelected)
        return;
    const auto composite = CurrentComposite();
    const auto objects = SelectedObjects();
    Batch([&] {
        OvuFrame r;
        ThrowIfFailed(composite->GetItemFrame(Named(objects.back()), &r));
        for (size_t i = 0; i + 1 < objects.size(); ++i) {
            const VARIANT item = Named(objects[i]);
            OvuFrame f;
            ThrowIfFailed(composite->GetItemFrame(item, &f));
            change(f, r);
            ThrowIfFailed(composite->SetItemFrame(item, f));
            // The attributes carry a frame too, so they are set along with the item's frame to
            // keep the two alike.
            ThrowIfFailed(composite->SetItemAttributes(item, ObjectAttributes{1, f}));
        }
    });
    m_control->update();
}

// Moves frames without resizing them. In each direction 1 matches the top left corner, 2 the
// bottom right corner, 3 the centre, and 0 changes nothing. With left edges at 10 and 30, rule 1
// gives a dx of 20, so a cx of 25 becomes 45.
void CDesignImageView::Align(int horizontal, int vertical)
{
    MatchToLastSelected([&](OvuFrame& f, const OvuFrame& r) {
        TOvuPoint rTopLeft, rBottomRight;
        r.GetCorners(&rTopLeft, &rBottomRight);
        TOvuPoint topLeft, bottomRight;
        f.GetCorners(&topLeft, &bottomRight);
        double dx = 0, dy = 0;
        switch (horizontal) {
        case 1: dx = rTopLeft.x - topLeft.x; break;
        case 2: dx = rBottomRight.x - bottomRight.x; break;
        case 3: dx = r.cx - f.cx; break;
        default: break;
        }
        switch (vertical) {
        case 1: dy = rTopLeft.y - topLeft.y; break;
        case 2: dy = rBottomRight.y - bottomRight.y; break;
        case 3: dy = r.cy - f.cy; break;
        default: break;
        }
        f.cx += dx;
        f.cy += dy;
    });
}

void CDesignImageView::SameSize(bool width, bool height, bool angle)
{
    MatchToLastSelected([&](OvuFrame& f, const OvuFrame& r) {
        if (width) {
            // cx is the centre, so it moves by half the difference to keep an unrotated frame's
            // left edge in place. With cx 30 and width 20 the edge is at 20; taking a width of 50
            // moves cx to 45, and 45 - 25 is 20 again. The height works likewise and keeps the top
            // edge.
            f.cx += (r.width - f.width) / 2;
            f.width = r.width;
        }
        if (height) {
            f.cy += (r.height - f.height) / 2;
            f.height = r.height;
        }
        if (angle)
            f.angle = r.angle;
    });
}

// Empty unless exactly one object is selected and it is an image holder, a bitmap frame or a
// vector frame; the fill commands use that as their enabled test.
std::optional<LONG> CDesignImageView::CurrentFillMode() const
{
    if (m_selectionCount != 1)
        return std::nullopt;
    const auto objects = SelectedObjects();
    auto object = std::dynamic_pointer_cast<IImageObject>(objects.front());
    if (!object)
        return std::nullopt;
    // Holders are asked first because their mode is part of the placement, while frames answer
    // through GetFitMode. SetFillMode makes the same distinction when writing.
    if (auto holder = std::dynamic_pointer_cast<IImageHolder>(object)) {
        HolderPlacement placement;
        ThrowIfFailed(holder->GetPlacement(&placement));
        return placement.fitMode;
    }
    if (!std::dynamic_pointer_cast<IBitmapFrame>(object) && !std::dynamic_pointer_cast<IVectorFrame>(object))
        return std::nullopt;
    LONG mode = 0;
    ThrowIfFailed(object->GetFitMode(&mode));
    return mode;
}

void CDesignImageView::SetFillMode(LONG mode)
{
    // Besides refusing objects without a fill, this ensures that the selection has a first object
    // and that the cast below succeeds.
    if (!CurrentFillMode())
        return;
    auto object = std::dynamic_pointer_cast<IImageObject>(SelectedObjects().front());
    ImageObjectPtr copy;
    // The mode is set on a clone that then replaces the object in the composite, so the object
    // itself is not altered.
    ThrowIfFailed(object->Clone(&copy));
    if (auto holder = std::dynamic_pointer_cast<IImageHolder>(copy)) {
        HolderPlacement placement;
        ThrowIfFailed(holder->GetPlacement(&placement));
        placement.fitMode = mode;
        ThrowIfFailed(holder->SetPlacement(placement));
    } else {
        ThrowIfFailed(copy->SetFitMode(mode));
    }
    ThrowIfFailed(CurrentComposite()->Replace(Named(object), copy));
    // The selected object has just left the composite, so its replacement is selected for the next
    // command to act on.
    m_control->SelectObject(copy);
}

void CDesignImageView::OnRulersChanged()
{
    m_control->OnRulersChanged();
}

void CDesignImageView::OnCutMarkLinesChanged()
{
    m_control->UpdateCutMarkLines(true);
}

void CDesignImageView::OnGridChanged()
{
    m_control->UpdateGrid(true);
}

void CDesignImageView::EditCutMarks()
{
    CDesign* design = GetDesign();
    if (!design || !design->AllowsCutMarks())
        return;
    try {
        // The dialog works on a copy, so cancelling it leaves the design's marks alone.
        CCutMarks marks = *design->GetCutMarks();
        // The leading :: is needed, as the member of the same name hides the dialog function.
        if (::EditCutMarks(this, marks)) {
            design->SetCutMarks(marks);
            // Read back from the design, so the control shows what the design now holds and not
            // the dialog's copy.
            m_control->SetCutMarks(*design->GetCutMarks());
        }
    } catch (...) {
        // Editing cut marks never reports: a failure leaves the design's marks as they were.
    }
    // Reached after OK, cancel and failure alike, so that the keyboard goes back to the canvas.
    m_control->setFocus();
}
