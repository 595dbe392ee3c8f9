// The composite control: attaching the composite, its items and their mapping, the selection and painting.

#include "modes/designer/imagecompositectrl.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "imaging/objects/effects.h"
#include "platform/safearray.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace ovuImage;

// PackFrame and UnpackFrame copy a frame as raw bytes and tell a whole one by its length alone, so
// its size must not change unnoticed.
static_assert(sizeof(OvuFrame) == 48, "a frame travels as its 48 bytes");

namespace {

// The frame used when there is none to give: no selection, an insert drag without usable points,
// or a byte array of the wrong length.
const OvuFrame kDefaultFrame{UNITS_RELATIVE, 0, 0, 1.0, 1.0, 0};
const QColor kSurround(194, 194, 194);

} // namespace

VARIANT PackFrame(const OvuFrame& frame)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I1, 0, sizeof(OvuFrame));
    if (!array)
        throw std::bad_alloc();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        throw std::bad_alloc();
    }
    std::memcpy(data, &frame, sizeof(OvuFrame));
    SafeArrayUnaccessData(array);
    VARIANT value;
    value.vt = VT_ARRAY | VT_I1;
    value.parray = array;
    return value;
}

// Takes the byte array directly, by reference, or inside a referenced VARIANT, which it follows by
// calling itself. Two failures are told apart: a value that is no byte array throws, while an
// array of another length than a frame yields kDefaultFrame.
OvuFrame UnpackFrame(const VARIANT& value)
{
    SAFEARRAY* array = nullptr;
    if (value.vt == (VT_ARRAY | VT_I1))
        array = value.parray;
    else if (value.vt == (VT_BYREF | VT_ARRAY | VT_I1) && value.pparray)
        array = *value.pparray;
    else if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal)
        return UnpackFrame(*value.pvarVal);
    if (!array)
        throw std::invalid_argument("Invalid argument");
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    if (upper - lower + 1 != LONG(sizeof(OvuFrame)))
        return kDefaultFrame;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        throw std::invalid_argument("Invalid argument");
    OvuFrame frame;
    std::memcpy(&frame, data, sizeof(OvuFrame));
    SafeArrayUnaccessData(array);
    return frame;
}

// Objects reached through different interfaces can have different IUnknown addresses. Casting to
// void gives the address of the complete object, which is the same from each of its interfaces.
// Two nulls count as the same, a single null does not.
bool SameObject(const IUnknown* a, const IUnknown* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return dynamic_cast<const void*>(a) == dynamic_cast<const void*>(b);
}

// The composite's change notifications, passed on while the control lives.
class CImageCompositeCtrl::EventsSink final : public IImageEvents {
public:
    // The composite is given a shared pointer to the sink and may hold it beyond the control's
    // life; after Detach a late notification finds no control and does nothing.
    explicit EventsSink(CImageCompositeCtrl* control) : m_control(control) {}
    void OnChanged(IUnknown*) override
    {
        if (m_control)
            RunCommand([&] { m_control->OnCompositeChanged(); });
    }
    void Detach() { m_control = nullptr; }

private:
    CImageCompositeCtrl* m_control;
};

CImageCompositeCtrl::CImageCompositeCtrl(CImageCompositeCtrlUser* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_sink(std::make_shared<EventsSink>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

CImageCompositeCtrl::~CImageCompositeCtrl()
{
    // Detached before the root is let go, so that a change reported meanwhile cannot reach a
    // control in destruction.
    m_sink->Detach();
    try {
        SetRootObject(nullptr);
    } catch (...) {
        // Leaving the composite cannot be reported from a destructor; the sink is detached.
    }
}

CImageCompositeCtrl::Bounds CImageCompositeCtrl::BoundsOf(const OvuFrame& frame)
{
    Bounds b;
    frame.GetBounds(&b.left, &b.top, &b.right, &b.bottom);
    return b;
}

VARIANT CImageCompositeCtrl::UnknownVariant(const std::shared_ptr<IUnknown>& object)
{
    VARIANT value;
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    return value;
}

// Attaching
// ---------

TOvuSize CImageCompositeCtrl::RootSize() const
{
    TOvuSize size;
    if (m_root)
        ThrowIfFailed(m_root->GetFrame(&size));
    return size;
}

// Leaves the old root completely before taking the new one. The new root is asked for its size and
// event source, and subscribed to, before its members are set, so a failure leaves the control
// without a root instead of half attached. Attaching the same object again does nothing.
void CImageCompositeCtrl::SetRootObject(const ImageObjectPtr& object)
{
    if (SameObject(object.get(), m_root.get()))
        return;
    m_selection.RemoveAllParseItems();
    ClearSelectionParts();
    if (m_root) {
        if (auto source = std::dynamic_pointer_cast<IImageEventSource>(m_root))
            source->Unadvise(m_eventsCookie);
        m_eventsCookie = 0;
        m_rootSize = TOvuSize();
        m_root.reset();
        m_rootUnknown.reset();
        m_items.clear();
    }
    if (object) {
        TOvuSize size;
        ThrowIfFailed(object->GetFrame(&size));
        auto source = std::dynamic_pointer_cast<IImageEventSource>(object);
        if (!source)
            THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
        DWORD cookie = 0;
        ThrowIfFailed(source->Advise(m_sink, &cookie));
        m_eventsCookie = cookie;
        m_rootSize = size;
        m_root = object;
        m_rootUnknown = object;
    }
    // Marks do not carry over to another root, so SetCutMarks has to come after this call.
    m_cutMarks = CCutMarks();
    RecalcLayout(true);
    if (m_root)
        QueryItems();
}

void CImageCompositeCtrl::SetCutMarks(const CCutMarks& marks)
{
    m_cutMarks.horizontal = marks.horizontal;
    m_cutMarks.positions = marks.positions;
    m_cutMarks.units = marks.units;
    UpdateCutMarkLines(true);
}

// Items and mapping
// -----------------

OvuFrame CImageCompositeCtrl::LogicalFrame() const
{
    // A relative root has no length of its own, so the image's pixels serve as abstract units: an
    // image of 400 x 300 and a root size of 1 x 1 give a frame of 400 x 300 around 200, 150. Other
    // roots use their own unit, starting at 0, 0, so 100 x 50 mm is centred at 50, 25.
    const TOvuSize size = RootSize();
    if (size.units == UNITS_RELATIVE) {
        const double w = m_imageRect.width(), h = m_imageRect.height();
        return OvuFrame{UNITS_ABSTRACT, w / 2, h / 2, w * size.width, h * size.height, 0};
    }
    return OvuFrame{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
}

TOvuMapping CImageCompositeCtrl::BuildMapping() const
{
    const TOvuSize size = RootSize();
    TOvuMapping mapping;
    if (size.units == UNITS_RELATIVE) {
        const double w = m_imageRect.width(), h = m_imageRect.height();
        SetMapping(&mapping, OvuFrame{UNITS_ABSTRACT, w / 2, h / 2, w, h, 0}, m_imageRect);
        // Put in only after SetMapping, which was given one abstract unit for each pixel. With a
        // root width of 0.5 in an image 400 wide, the mapping is set up for 400 units while the
        // logical frame is 200 wide.
        mapping.logical = LogicalFrame();
    } else {
        SetMapping(&mapping, LogicalFrame(), m_imageRect);
    }
    return mapping;
}

QRect CImageCompositeCtrl::DeviceRect(const ParseItemPtr& item)
{
    OvuFrame device;
    ThrowIfFailed(item->GetDeviceFrame(&device));
    return device.BoundingFrame().ToDeviceRect();
}

// Parses the root anew into m_items, with the root's own item at index 0 and its direct objects
// after it, in the order PaintComposite draws them. The new list is built aside, since the old one
// is needed to find what has to be drawn again.
void CImageCompositeCtrl::QueryItems()
{
    std::vector<Item> items;
    if (m_root && m_imageRect.width() > 0 && m_imageRect.height() > 0) {
        try {
            ParseItemsPtr collection;
            ThrowIfFailed(CreateParseItems(&collection));
            const TOvuMapping mapping = BuildMapping();
            const OvuFrame logical = mapping.logical;
            // Without nesting the engine gives the root item and the root's own objects.
            ThrowIfFailed(m_root->Parse(collection.get(), nullptr, mapping, logical, ObjectAttributes{1, logical}, 0));
            LONG count = 0;
            ThrowIfFailed(collection->GetCount(&count));
            items.reserve(size_t(count));
            for (LONG i = 0; i < count; ++i) {
                std::shared_ptr<IUnknown> unknown;
                ThrowIfFailed(collection->GetItem(VariantFromI4(i), &unknown));
                auto item = std::dynamic_pointer_cast<IImageParseItem>(unknown);
                if (!item)
                    continue;
                ParseItemPtr parent;
                item->GetParent(&parent);
                if (parent) {
                    std::shared_ptr<IUnknown> parentObject;
                    parent->GetObject(&parentObject);
                    // Objects of nested composites are left out; the root's own item has no parent
                    // and passes.
                    if (!SameObject(parentObject.get(), m_rootUnknown.get()))
                        continue;
                }
                std::shared_ptr<IUnknown> object;
                ThrowIfFailed(item->GetObject(&object));
                items.push_back({item, object, DeviceRect(item)});
            }
        } catch (...) {
            // As the engine's query: a parse that fails leaves nothing to select.
            items.clear();
        }
    }
    // Only what changed is drawn again: an object that moved, came, went or changed places.
    // Effects may reach beyond an object's frame, so the area is taken generously. While the
    // root has (or just had) a mask or effects of its own, any change may show anywhere.
    const bool wasDecorated = m_rootDecorated;
    m_rootDecorated = m_root && IsRootDecorated();
    QRegion dirty;
    if (m_rootDecorated || wasDecorated)
        dirty += m_imageRect;
    const size_t n = std::max(items.size(), m_items.size());
    // Index 0 is the root itself and is skipped, as its area is that of the whole image. Entries
    // are compared by index: when A goes from A, B, C, each of the three places differs, so the
    // areas of all three are drawn again.
    for (size_t i = 1; i < n; ++i) {
        const Item* before = i < m_items.size() ? &m_items[i] : nullptr;
        const Item* after = i < items.size() ? &items[i] : nullptr;
        if (before && after && before->object == after->object && before->rect == after->rect)
            continue;
        if (before)
            dirty += PaintedRect(*before);
        if (after)
            dirty += PaintedRect(*after);
    }
    m_items = std::move(items);
    if (!dirty.isEmpty())
        update(dirty.intersected(m_imageRect));
}

// The area an object is taken to paint, used both to mark changes and to choose what
// PaintComposite draws. The margin is half the longer side plus 4, or the reach of its effects
// plus 4 if that is more: without effects, 100 x 40 pixels gets 54 on each side, 208 x 148
// altogether.
QRect CImageCompositeCtrl::PaintedRect(const Item& item)
{
    const QRect& r = item.rect;
    const int side = std::max(r.width(), r.height());
    int m = side / 2 + 4;
    if (auto* effects = dynamic_cast<IObjectEffects*>(item.object.get()))
        m = std::max(m, int(std::ceil(EffectReachAtMost(*effects, side))) + 4);
    return r.adjusted(-m, -m, m, m);
}

// Compares the parse item and not its object, so the item has to be one from the current m_items;
// the next QueryItems replaces that list.
bool CImageCompositeCtrl::IsRootItem(const ParseItemPtr& item) const
{
    return item && !m_items.empty() && item == m_items.front().item;
}

int CImageCompositeCtrl::IndexOfItem(const ParseItemPtr& item) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].item == item)
            return int(i);
    }
    return -1;
}

OvuFrame CImageCompositeCtrl::ConvertedFrame(const ParseItemPtr& item) const
{
    OvuFrame frame;
    ThrowIfFailed(item->GetFrame(&frame));
    return frame.ConvertTo(RootSize().units);
}

// Null for the root's item, which DeleteSelection takes as the sign to stop.
std::shared_ptr<IImageComposite> CImageCompositeCtrl::ParentComposite(const ParseItemPtr& item) const
{
    ParseItemPtr parent;
    if (FAILED(item->GetParent(&parent)) || !parent)
        return nullptr;
    std::shared_ptr<IUnknown> object;
    parent->GetObject(&object);
    return std::dynamic_pointer_cast<IImageComposite>(object);
}

void CImageCompositeCtrl::OnCompositeChanged()
{
    // Set while DeleteSelection removes objects one by one; it calls this method itself once at
    // the end.
    if (m_suppressChanges)
        return;
    m_owner->OnContentChanged();
    if (!m_root)
        return;
    const TOvuSize size = RootSize();
    // The former size is converted to the present unit before comparing, so that a mere change of
    // unit is not by itself taken for a change of size. The layout is redone before
    // RefreshSelection, which needs the new m_imageRect.
    const double width = ConvertUnits(m_rootSize.width, m_rootSize.units, size.units);
    const double height = ConvertUnits(m_rootSize.height, m_rootSize.units, size.units);
    if (size.width != width || size.height != height || size.extra != m_rootSize.extra) {
        m_rootSize = size;
        RecalcLayout(true);
    }
    RefreshSelection();
}

// Selection
// ---------

void CImageCompositeCtrl::RefreshSelection()
{
    // New parse items come first: SyncParseItems matches the kept selection against them, and the
    // frames and handles below are read from the result.
    QueryItems();
    ParseItemsPtr collection;
    bool changed = false;
    if (SUCCEEDED(CreateParseItems(&collection)) && collection) {
        for (const Item& item : m_items)
            collection->Add(item.item);
        changed = m_selection.SyncParseItems(m_root ? collection.get() : nullptr);
    }
    // Invalidated at the old place here and again at the new place once the frames are rebuilt, so
    // that no old handles stay on screen.
    InvalidateDragFrame();
    m_selectionFrames.clear();
    m_selectionUnion = kDefaultFrame;
    m_dragFrame.Clear();
    for (int i = 0; i < m_selection.GetCount(); ++i) {
        const ParseItemPtr item = m_selection.GetParseItemAt(i);
        OvuFrame frame;
        ThrowIfFailed(item->GetFrame(&frame));
        m_dragFrame.AddRect(DeviceRect(item));
        m_selectionFrames.push_back(frame);
    }
    RebuildUnion();
    InvalidateDragFrame();
    // Told last, when selection, frames and union agree again, so that the owner can read them.
    if (changed)
        m_owner->OnSelectionChanged();
}

void CImageCompositeCtrl::InvalidateDragFrame()
{
    if (!m_dragFrame.BoundingRect().isEmpty())
        update(m_dragFrame.BoundingRect().adjusted(-8, -8, 8, 8));
}

void CImageCompositeCtrl::ClearSelectionParts()
{
    InvalidateDragFrame();
    m_selectionFrames.clear();
    m_selectionUnion = kDefaultFrame;
    m_dragFrame.Clear();
}

// Works in the unit of the first frame, to which the others are converted. Frames from 0 to 10 and
// from 5 to 30 give 0 to 30.
void CImageCompositeCtrl::RebuildUnion()
{
    if (m_selectionFrames.empty()) {
        m_selectionUnion = kDefaultFrame;
        return;
    }
    OvuFrame uni = m_selectionFrames.front();
    Bounds box = BoundsOf(uni);
    for (const OvuFrame& frame : m_selectionFrames) {
        const Bounds b = BoundsOf(frame.ConvertTo(uni.units));
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
    }
    // GrowToBounds takes left, right, top, bottom, an order different from that of GetBounds.
    uni.GrowToBounds(box.left, box.right, box.top, box.bottom);
    m_selectionUnion = uni;
}

void CImageCompositeCtrl::UpdateDragMode(const ParseItemPtr& last)
{
    // The item added last decides the look of the whole drag frame: the root gets outlined
    // handles, other objects inverted ones.
    SetDragMode(IsRootItem(last) ? 2 : 1);
}

void CImageCompositeCtrl::SetDragMode(int mode)
{
    if (mode == m_dragMode)
        return;
    m_dragMode = mode;
    // The style is chosen when a CDragFrame is built, so the frame is replaced and its rectangles
    // are carried over.
    const std::vector<QRect> rects = m_dragFrame.Rects();
    m_dragFrame = CDragFrame(mode == 2 ? CDragFrame::OutlinedHandles : CDragFrame::InvertedHandles);
    for (const QRect& r : rects)
        m_dragFrame.AddRect(r);
}

// Drag frame, frames and m_selection each gain an entry; they have to change together, as the
// handles, the union and the deletion read different ones. `frame` is expected in the root's unit,
// as ConvertedFrame gives it. There is no check for an item already selected, and telling the
// owner is left to the caller.
void CImageCompositeCtrl::AddToSelection(const ParseItemPtr& item, const OvuFrame& frame)
{
    InvalidateDragFrame();
    m_dragFrame.AddRect(DeviceRect(item));
    m_selectionFrames.push_back(frame);
    m_selection.AddParseItem(item);
    RebuildUnion();
    UpdateDragMode(item);
    InvalidateDragFrame();
}

void CImageCompositeCtrl::RemoveFromSelection(const ParseItemPtr& item)
{
    InvalidateDragFrame();
    m_dragFrame.RemoveRect(DeviceRect(item));
    const OvuFrame frame = ConvertedFrame(item);
    // Frames do not name their item, so the entry is found by value, with both sides in the
    // union's unit: RefreshSelection stores frames as the items give them, SetSelection converted
    // ones. Where two objects share a frame either entry will do, the union being the same.
    const auto found = std::find_if(m_selectionFrames.begin(), m_selectionFrames.end(), [&](const OvuFrame& f) {
        return f.ConvertTo(m_selectionUnion.units) == frame.ConvertTo(m_selectionUnion.units);
    });
    if (found != m_selectionFrames.end())
        m_selectionFrames.erase(found);
    m_selection.RemoveParseItem(item);
    RebuildUnion();
    InvalidateDragFrame();
}

void CImageCompositeCtrl::ReplaceSelection(const ParseItemPtr& item)
{
    m_selection.RemoveAllParseItems();
    ClearSelectionParts();
    if (item)
        AddToSelection(item, ConvertedFrame(item));
}

// An object that is not among the root's items leaves the selection as it is, and the owner is not
// told.
void CImageCompositeCtrl::SelectObject(const std::shared_ptr<IUnknown>& object)
{
    for (const Item& item : m_items) {
        if (SameObject(item.object.get(), object.get())) {
            ReplaceSelection(item.item);
            m_owner->OnSelectionChanged();
            return;
        }
    }
}

// `selection` must not be the control's own m_selection, which is emptied before the argument is
// read. While there are no items the call is ignored.
void CImageCompositeCtrl::SetSelection(const ParseItemArray& selection)
{
    if (m_items.empty())
        return;
    m_selection.RemoveAllParseItems();
    ClearSelectionParts();
    for (int i = 0; i < selection.GetCount(); ++i) {
        const ParseItemPtr item = selection.GetParseItemAt(i);
        AddToSelection(item, ConvertedFrame(item));
    }
    m_owner->OnSelectionChanged();
}

void CImageCompositeCtrl::DeleteSelection()
{
    if (m_selection.GetCount() == 0)
        return;
    // A removal can make the composite report a change, and RefreshSelection would then rebuild
    // m_selection in the middle of the loop. The reports are held back and answered once after it.
    m_suppressChanges = true;
    try {
        while (m_selection.GetCount() > 0) {
            const ParseItemPtr item = m_selection.GetParseItemAt(0);
            const auto parent = ParentComposite(item);
            // The root has no parent to remove it from, so the loop ends there. CanDeleteSelection
            // answers false for a selection that holds the root.
            if (!parent)
                break;
            m_selection.RemoveParseItemAt(0);
            std::shared_ptr<IUnknown> object;
            ThrowIfFailed(item->GetObject(&object));
            ThrowIfFailed(parent->Remove(UnknownVariant(object)));
        }
    } catch (...) {
        // The flag must be cleared before the exception leaves, or later changes of the composite
        // would go unnoticed.
        m_suppressChanges = false;
        throw;
    }
    m_suppressChanges = false;
    OnCompositeChanged();
}

bool CImageCompositeCtrl::CanDeleteSelection() const
{
    return m_selection.GetCount() > 0 && !m_items.empty() && !m_selection.ContainsParseItem(m_items.front().item);
}

void CImageCompositeCtrl::SetTool(int tool)
{
    if (tool == ToolSelect || tool == ToolInsert)
        m_tool = tool;
}

QRect CImageCompositeCtrl::InsertRect() const
{
    return QRect(m_trackStart, m_trackEnd).normalized();
}

QRect CImageCompositeCtrl::BandRect() const
{
    return QRect(m_trackStart, m_trackEnd).normalized();
}

void CImageCompositeCtrl::ShowInsertFrame(bool show)
{
    if (show == m_insertFrameVisible)
        return;
    m_insertFrameVisible = show;
    update(InsertRect().adjusted(-1, -1, 1, 1).intersected(m_innerRect));
}

void CImageCompositeCtrl::ResetInsertFrame()
{
    // Invalidated before the points are cleared, because InsertRect is worked out from them.
    update(InsertRect().adjusted(-1, -1, 1, 1));
    m_trackStart = m_trackEnd = QPoint();
    m_trackStartLogical = m_trackEndLogical = TOvuPoint();
}

// Works for a drag in either direction: from 10, 20 to 40, 60 or back, the frame is centred at 25,
// 40 and measures 30 x 40. Points in different units cannot be combined and give kDefaultFrame.
OvuFrame CImageCompositeCtrl::GetInsertFrame() const
{
    if (!m_root || m_trackStartLogical.units != m_trackEndLogical.units)
        return kDefaultFrame;
    const TOvuPoint& a = m_trackStartLogical;
    const TOvuPoint& b = m_trackEndLogical;
    return OvuFrame{a.units, (a.x + b.x) / 2, (a.y + b.y) / 2, std::abs(b.x - a.x), std::abs(b.y - a.y), 0};
}

// Painting
// --------

void CImageCompositeCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The items' device rectangles follow m_imageRect, so the layout is renewed first and the
    // items are queried again after it.
    RunCommand([&] {
        RecalcLayout(true);
        if (m_root)
            RefreshSelection();
    });
}

bool CImageCompositeCtrl::IsRootDecorated() const
{
    ImagePtr mask;
    if (auto masked = std::dynamic_pointer_cast<IObjectMask>(m_root); masked && SUCCEEDED(masked->GetMask(&mask)) && mask)
        return true;
    LONG effects = 0;
    auto withEffects = std::dynamic_pointer_cast<IObjectEffects>(m_root);
    return withEffects && SUCCEEDED(withEffects->GetEffectCount(&effects)) && effects > 0;
}

void CImageCompositeCtrl::PaintComposite(QPainter& painter, const QRect& clip)
{
    if (!m_device)
        m_device = std::make_unique<DisplayDevice>(screen());
    sRgbSourceSpace source;
    const TOvuMapping mapping = BuildMapping();
    const OvuFrame logical = mapping.logical;
    painter.save();
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Holds a failure of the decorated root until the painter's state has been restored; only then
    // is it thrown.
    HRESULT hr = S_OK;
    if (m_rootDecorated) {
        // The root as a whole, so that its own mask and effects show as they print.
        hr = m_device->DrawObject(source, m_root, &painter, mapping, logical, ObjectAttributes{1, logical}, DRAW_UNFILLED_FIELDS);
    } else {
        // A plain root draws the same object by object, so that a small change draws only
        // the objects it touches.
        for (size_t i = 1; i < m_items.size(); ++i) {
            if (!PaintedRect(m_items[i]).intersects(clip))
                continue;
            auto object = std::dynamic_pointer_cast<IImageObject>(m_items[i].object);
            OvuFrame frame;
            if (!object || FAILED(m_items[i].item->GetFrame(&frame)))
                continue;
            // The result is not passed on: an object that fails to draw does not keep those after
            // it from being drawn.
            m_device->DrawObject(source, object, &painter, mapping, logical, ObjectAttributes{1, frame}, DRAW_UNFILLED_FIELDS);
        }
    }
    painter.restore();
    ThrowIfFailed(hr);
}

// Paints from the back to the front: rulers, bevel, surround and white page, then the design,
// grid, tracking outlines, handles and cut lines.
void CImageCompositeCtrl::paintEvent(QPaintEvent* event)
{
    m_lastPaint = event->region();
    QPainter painter(this);
    const QRect paint = event->rect();
    const QPalette& pal = palette();
    if (m_rulersVisible) {
        for (const bool top : {true, false}) {
            const QRect& ruler = top ? m_topRuler : m_leftRuler;
            if (!ruler.intersects(paint))
                continue;
            painter.fillRect(ruler, pal.color(QPalette::Button));
            painter.setPen(QPen(pal.color(QPalette::Dark), 1));
            for (const QLine& line : top ? m_topTicks : m_leftTicks)
                painter.drawLine(line);
            QFont labelFont = font();
            labelFont.setPixelSize(std::max(6, logicalDpiY() / 10));
            painter.setFont(labelFont);
            const QFontMetrics metrics(labelFont);
            for (const auto& [at, text] : top ? m_topLabels : m_leftLabels) {
                if (top) {
                    painter.drawText(QPoint(at.x(), at.y() + metrics.ascent()), text);
                } else {
                    // Running upwards, as the vertical font does.
                    painter.save();
                    painter.translate(at.x() + metrics.ascent(), at.y());
                    painter.rotate(-90);
                    painter.drawText(QPoint(0, 0), text);
                    painter.restore();
                }
            }
        }
    }
    qDrawShadePanel(&painter, m_frameRect, pal, true, 2);
    painter.setClipRect(m_innerRect);
    for (const QRect& r : m_surround) {
        if (r.isValid())
            painter.fillRect(r, kSurround);
    }
    if (!m_root) {
        painter.fillRect(m_imageRect, kSurround);
        return;
    }
    const QRect clip = m_imageRect.intersected(paint);
    try {
        if (!clip.isEmpty()) {
            painter.fillRect(clip, Qt::white);
            PaintComposite(painter, clip);
        }
        painter.setPen(QColor(128, 128, 128));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_imageRect.adjusted(0, 0, -1, -1));
        if (m_gridVisible) {
            painter.save();
            painter.setClipRect(clip);
            // Inverts what is there, so that the grid shows on light and dark alike; the pen's
            // colour has no effect.
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.setPen(Qt::black);
            std::vector<QPoint> pixels;
            pixels.reserve(m_majorPoints.size() * 8 + m_minorPoints.size());
            for (const QPoint& p : m_majorPoints) {
                // A major mark reaches from 2 pixels before its point to 1 after it, so a point
                // just outside the clip can still have pixels inside.
                if (!clip.adjusted(-2, -2, 2, 2).contains(p))
                    continue;
                const int x = p.x(), y = p.y();
                pixels.insert(pixels.end(), {QPoint(x - 2, y - 2), QPoint(x + 1, y - 2), QPoint(x - 1, y - 1),
                                             QPoint(x, y - 1), QPoint(x - 1, y), QPoint(x, y), QPoint(x - 2, y + 1),
                                             QPoint(x + 1, y + 1)});
            }
            for (const QPoint& p : m_minorPoints) {
                if (clip.contains(p))
                    pixels.push_back(p);
            }
            painter.drawPoints(pixels.data(), int(pixels.size()));
            painter.restore();
        }
    } catch (...) {
        // A paint cannot report: what did not draw stays white.
    }
    painter.save();
    // Outlines inverted over the design, so that they show on any colour and leave in sight
    // what lies inside: the frame of a new object dashed, the rubber band dotted.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setBrush(Qt::NoBrush);
    if (m_insertFrameVisible && !InsertRect().isEmpty()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(InsertRect().adjusted(0, 0, -1, -1));
    }
    // A press without movement has equal points and shows no band.
    if (m_trackState == TrackBand && m_trackStart != m_trackEnd) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(BandRect());
    }
    painter.restore();
    if (m_selection.GetCount() > 0)
        m_dragFrame.Draw(painter);
    if (m_cutMarksVisible) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashDotLine));
        for (const QLine& line : m_softCuts)
            painter.drawLine(line);
        painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
        for (const QLine& line : m_hardCuts)
            painter.drawLine(line);
    }
}
