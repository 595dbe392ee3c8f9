#include "modes/designer/designimageview.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "modes/designer/designcutmarksdlg.h"
#include "modes/designer/designersettings.h"

#include <QKeyEvent>

using namespace ovuImage;

namespace {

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
    if (!root)
        THROW_MY(E_POINTER, "E_POINTER");
    TOvuSize size;
    ThrowIfFailed(root->GetFrame(&size));
    ImageObjectPtr copy;
    ThrowIfFailed(root->Clone(&copy));
    step.size = size;
    step.snapshot = copy;
    step.selection.reset();
}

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
    m_newest = m_current;
    Snapshot(m_steps[size_t(m_current)], root);
}

void CDesignImageView::CUndo::StoreSelection(const std::vector<int>& places)
{
    if (!m_steps.empty())
        m_steps[size_t(m_current)].selection = std::make_shared<std::vector<int>>(places);
}

void CDesignImageView::CUndo::Step(int direction)
{
    if ((direction < 0 && CanUndo()) || (direction > 0 && CanRedo()))
        m_current = Next(m_current, direction);
}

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
        ThrowIfFailed(object->Clone(&copy));
        ThrowIfFailed(live->Insert(tag, name, &frame, &attributes, copy));
    }
    ThrowIfFailed(root->SetFrame(step.size));
}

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
    SetDesignProxy(nullptr);
}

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
    OnSelectionChanged();
    m_undo.Reset(root);
}

void CDesignImageView::Detach()
{
    RunCommand([&] { m_control->SetRootObject(nullptr); });
    m_selectionCount = 0;
    m_rootSelected = false;
}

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
        change.selection = &selection;
        instance->FireEvent(change);
    }
    if (!m_inBatch)
        m_undo.StoreSelection(SelectionPlaces());
}

void CDesignImageView::OnTrackFrame(VARIANT* frame, short)
{
    *frame = PackFrame(UnpackFrame(*frame));
}

void CDesignImageView::OnContentChanged()
{
    if (auto* instance = dynamic_cast<CDesignInstance*>(GetDesign()))
        instance->SetModifiedFlag(true);
    if (m_inBatch) {
        m_changePending = true;
        return;
    }
    m_undo.Record(CurrentRoot());
    m_undo.StoreSelection(SelectionPlaces());
}

void CDesignImageView::OnBeginChanges()
{
    m_inBatch = true;
    m_changePending = false;
}

void CDesignImageView::OnEndChanges()
{
    m_inBatch = false;
    RunCommand([&] {
        if (m_changePending) {
            m_changePending = false;
            OnContentChanged();
        }
    });
}

template <class F>
void CDesignImageView::Batch(F&& work)
{
    const bool old = m_inBatch;
    m_inBatch = true;
    m_changePending = false;
    const auto finish = [&] {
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

std::optional<bool> CDesignImageView::OnUpdateCommand(int id)
{
    const bool many = m_selectionCount >= 1 && !m_rootSelected;
    const bool several = m_selectionCount >= 2 && !m_rootSelected;
    switch (id) {
    case ID_EDIT_UNDO:
        return m_undo.CanUndo();
    case ID_EDIT_REDO:
        return m_undo.CanRedo();
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
        return many;
    case ID_EDIT_PASTE:
        return !m_clipboard.IsEmpty();
    case ID_EDIT_CLEAR:
        return m_control->CanDeleteSelection();
    case ID_OBJECT_UP:
    case ID_OBJECT_DOWN:
    case ID_OBJECT_TOP:
    case ID_OBJECT_BOTTOM:
        return many;
    case ID_ALIGN_LEFT:
    case ID_ALIGN_RIGHT:
    case ID_ALIGN_TOP:
    case ID_ALIGN_BOTTOM:
    case ID_ALIGN_CENTER_X:
    case ID_ALIGN_CENTER_Y:
    case ID_SAME_WIDTH:
    case ID_SAME_HEIGHT:
    case ID_SAME_SIZE:
    case ID_SAME_ANGLE:
        return several;
    case ID_IMAGE_FILL:
    case ID_IMAGE_FIT:
    case ID_IMAGE_STRETCH: {
        std::optional<LONG> mode;
        RunCommand([&] { mode = CurrentFillMode(); });
        return mode.has_value();
    }
    case ID_SHOW_RULERS:
    case ID_SHOW_CUT_MARKS:
    case ID_SHOW_GRID:
    case ID_SNAP_TO_GRID:
        return GetDesign() && CurrentRoot() != nullptr;
    case ID_EDIT_CUT_MARKS:
        return GetDesign() && GetDesign()->AllowsCutMarks();
    case ID_SET_MASK: {
        bool can = false;
        RunCommand([&] { can = CanSetMask(); });
        return can;
    }
    default:
        return OnUpdateInsertCommand(id);
    }
}

bool CDesignImageView::IsChecked(int id)
{
    const DesignerSettings& s = GetDesignerSettings();
    const bool shown = GetDesign() && CurrentRoot() != nullptr;
    switch (id) {
    case ID_SHOW_RULERS: return shown && s.ShowRulers;
    case ID_SHOW_CUT_MARKS: return shown && s.ShowCutMarks;
    case ID_SHOW_GRID: return shown && s.ShowGrid;
    case ID_SNAP_TO_GRID: return shown && s.SnapToGrid;
    case ID_IMAGE_FILL:
    case ID_IMAGE_FIT:
    case ID_IMAGE_STRETCH: {
        std::optional<LONG> mode;
        RunCommand([&] { mode = CurrentFillMode(); });
        const LONG wanted = id == ID_IMAGE_FILL ? FIT_FILL : id == ID_IMAGE_FIT ? FIT_FIT : FIT_STRETCH;
        return mode && *mode == wanted;
    }
    default: return InsertModeOf(id) != INSERT_NONE && InsertModeOf(id) == m_insertMode;
    }
}

bool CDesignImageView::OnCommand(int id)
{
    if (!OnUpdateCommand(id).has_value())
        return false;
    RunCommand([&] {
        switch (id) {
        case ID_EDIT_UNDO: UndoRedo(-1); break;
        case ID_EDIT_REDO: UndoRedo(+1); break;
        case ID_EDIT_CUT: Cut(); break;
        case ID_EDIT_COPY: Copy(); break;
        case ID_EDIT_PASTE: Paste(); break;
        case ID_EDIT_CLEAR: Delete(); break;
        case ID_OBJECT_UP:
        case ID_OBJECT_DOWN:
        case ID_OBJECT_TOP:
        case ID_OBJECT_BOTTOM: ZOrder(id); break;
        case ID_ALIGN_LEFT: Align(1, 0); break;
        case ID_ALIGN_RIGHT: Align(2, 0); break;
        case ID_ALIGN_TOP: Align(0, 1); break;
        case ID_ALIGN_BOTTOM: Align(0, 2); break;
        case ID_ALIGN_CENTER_X: Align(3, 0); break;
        case ID_ALIGN_CENTER_Y: Align(0, 3); break;
        case ID_SAME_WIDTH: SameSize(true, false, false); break;
        case ID_SAME_HEIGHT: SameSize(false, true, false); break;
        case ID_SAME_SIZE: SameSize(true, true, false); break;
        case ID_SAME_ANGLE: SameSize(false, false, true); break;
        case ID_IMAGE_FILL: SetFillMode(FIT_FILL); break;
        case ID_IMAGE_FIT: SetFillMode(FIT_FIT); break;
        case ID_IMAGE_STRETCH: SetFillMode(FIT_STRETCH); break;
        case ID_EDIT_OBJECT_ATTRIBUTES: OnEditObject(); break;
        case ID_SET_MASK: SetMask(); break;
        case ID_EDIT_CUT_MARKS: EditCutMarks(); break;
        default:
            if (const int mode = InsertModeOf(id))
                SetInsertMode(mode);
            else
                Toggle(id);
            break;
        }
    });
    return true;
}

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
            frame.cx /= size.width;
            frame.width /= size.width;
            frame.cy /= size.height;
            frame.height /= size.height;
        }
        m_clipboard.objects.push_back(object);
        m_clipboard.frames.push_back(frame);
    }
    m_clipboard.source = dynamic_cast<const void*>(root.get());
}

void CDesignImageView::Cut()
{
    if (!IsEditable())
        return;
    Copy();
    const auto composite = CurrentComposite();
    const auto objects = SelectedObjects();
    Batch([&] {
        for (const auto& object : objects)
            ThrowIfFailed(composite->Remove(Named(object)));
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
                frame.units = size.units;
                frame.cx *= size.width;
                frame.width *= size.width;
                frame.cy *= size.height;
                frame.height *= size.height;
            }
            const ObjectAttributes attributes{1, frame};
            ThrowIfFailed(composite->Insert(VARIANT(), QString(), &frame, &attributes, copy));
        }
    });
}

void CDesignImageView::Delete()
{
    if (!IsEditable())
        return;
    m_control->DeleteSelection();
    OnSelectionChanged();
}

void CDesignImageView::UndoRedo(int direction)
{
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
    m_changePending = false;
    if (m_undo.IsEmpty())
        return;
    // The places of the step's selection name the restored objects.
    ParseItemArray selection;
    for (int place : m_undo.CurrentSelection()) {
        if (place >= 0 && place < m_control->GetItemCount())
            selection.AddParseItem(m_control->GetItem(place));
    }
    m_control->SetSelection(selection);
}

void CDesignImageView::ZOrder(int id)
{
    const auto composite = CurrentComposite();
    for (const auto& object : SelectedObjects()) {
        const VARIANT item = Named(object);
        switch (id) {
        case ID_OBJECT_UP: ThrowIfFailed(composite->BringForward(item)); break;
        case ID_OBJECT_DOWN: ThrowIfFailed(composite->SendBackward(item)); break;
        case ID_OBJECT_TOP: ThrowIfFailed(composite->BringToFront(item)); break;
        default: ThrowIfFailed(composite->SendToBack(item)); break;
        }
    }
}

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
            ThrowIfFailed(composite->SetItemAttributes(item, ObjectAttributes{1, f}));
        }
    });
    m_control->update();
}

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

std::optional<LONG> CDesignImageView::CurrentFillMode() const
{
    if (m_selectionCount != 1)
        return std::nullopt;
    const auto objects = SelectedObjects();
    auto object = std::dynamic_pointer_cast<IImageObject>(objects.front());
    if (!object)
        return std::nullopt;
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
    if (!CurrentFillMode())
        return;
    auto object = std::dynamic_pointer_cast<IImageObject>(SelectedObjects().front());
    ImageObjectPtr copy;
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
    m_control->SelectObject(copy);
}

void CDesignImageView::Toggle(int id)
{
    DesignerSettings& s = GetDesignerSettings();
    switch (id) {
    case ID_SHOW_RULERS:
        s.ShowRulers = !s.ShowRulers;
        m_control->OnRulersChanged();
        break;
    case ID_SHOW_CUT_MARKS:
        s.ShowCutMarks = !s.ShowCutMarks;
        m_control->UpdateCutMarkLines(true);
        break;
    case ID_SHOW_GRID:
        s.ShowGrid = !s.ShowGrid;
        m_control->UpdateGrid(true);
        break;
    case ID_SNAP_TO_GRID:
        s.SnapToGrid = !s.SnapToGrid;
        m_control->UpdateGrid(true);
        break;
    default:
        break;
    }
}

void CDesignImageView::EditCutMarks()
{
    CDesign* design = GetDesign();
    if (!design || !design->AllowsCutMarks())
        return;
    try {
        CCutMarks marks = *design->GetCutMarks();
        if (::EditCutMarks(this, marks)) {
            design->SetCutMarks(marks);
            m_control->SetCutMarks(*design->GetCutMarks());
        }
    } catch (...) {
        // Editing cut marks never reports: a failure leaves the design's marks as they were.
    }
    m_control->setFocus();
}
