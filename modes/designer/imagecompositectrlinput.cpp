// The composite control's mouse and keys: hit tests, selecting by click, snapping, moving, resizing and nudging.

#include "modes/designer/imagecompositectrl.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "modes/designer/designersettings.h"
#include "render/icmsourcespace.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace ovuImage;

namespace {

// Turns mouse and key events into selection changes and new frames for the selected objects. A
// press first settles the selection, then picks a gesture and keeps it in m_trackState; later
// moves and the release act on that state. Moving and resizing copy the start frames in
// StartTracking, measure the whole offset since then in DragOffset, and store results through
// ChangeSelectedFrames and SetFrame. Arrow-key nudges share that last stretch but start from the
// present frames. Item 0 of m_items is treated as the root, and frame arithmetic is done in the
// root's units.
bool IsPhysical(LONG units)
{
    return units == UNITS_INCH || units == UNITS_MM;
}

} // namespace

// Mouse
// -----

void CImageCompositeCtrl::MoveEdges(Bounds& b, int handle, double dx, double dy)
{
    // Handles run clockwise from the top left corner, so odd numbers are corners and even ones are
    // edge middles. Y grows downwards: a positive dy on handle 6 makes the frame taller, on handle
    // 2 flatter. Any other number, 9 included, moves nothing.
    switch (handle) {
    case 1: b.left += dx; b.top += dy; break;
    case 2: b.top += dy; break;
    case 3: b.right += dx; b.top += dy; break;
    case 4: b.right += dx; break;
    case 5: b.right += dx; b.bottom += dy; break;
    case 6: b.bottom += dy; break;
    case 7: b.left += dx; b.bottom += dy; break;
    case 8: b.left += dx; break;
    default: break;
    }
}

ParseItemPtr CImageCompositeCtrl::HitTest(const QPoint& point) const
{
    // Walks from the last item to the first, so where rectangles overlap the later item wins. The
    // root stands first in the list and is hit only where no other item is.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->rect.contains(point))
            return it->item;
    }
    return nullptr;
}

void CImageCompositeCtrl::ToggleItem(const ParseItemPtr& item)
{
    if (m_selection.ContainsParseItem(item))
        RemoveFromSelection(item);
    else
        AddToSelection(item, ConvertedFrame(item));
    // Runs after the item is added or removed, so that the drag mode is worked out from the new
    // selection.
    UpdateDragMode(item);
}

// Returns whether an object other than the root lies under the point, not whether the selection
// changed. A press on the root therefore gives false, which lets mousePressEvent start a rubber
// band there.
bool CImageCompositeCtrl::ClickSelect(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    const ParseItemPtr hit = HitTest(point);
    bool changed = false;
    if (modifiers & Qt::ShiftModifier) {
        if (hit) {
            const bool rootSelected = !m_items.empty() && m_selection.ContainsParseItem(m_items.front().item);
            // With the root selected, Shift on an object is refused; with objects selected, Shift
            // on the root is refused. Shift on the root while it is the sole selection passes both
            // tests and deselects it.
            const bool mixes = IsRootItem(hit) ? (m_selection.GetCount() > 0 && !rootSelected) : rootSelected;
            // The root and the objects in it are never selected together.
            const bool othersWithRoot = IsRootItem(hit) && m_selection.GetCount() > (rootSelected ? 1 : 0);
            if (!mixes && !othersWithRoot) {
                ToggleItem(hit);
                changed = true;
            }
        }
    } else if (!hit || !m_selection.ContainsParseItem(hit)) {
        if (hit || m_selection.GetCount() > 0) {
            ReplaceSelection(hit);
            changed = true;
        }
    }
    if (changed)
        m_owner->OnSelectionChanged();
    return hit && !IsRootItem(hit);
}

// Steps down through the items stacked under the point and wraps to the top. With items 0, 1 and 2
// all under it and 2 selected, successive calls give 1, then 0, then 2 again. Unlike ClickSelect
// it returns true for the root as well, so no band starts.
bool CImageCompositeCtrl::CycleSelect(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    const int n = int(m_items.size());
    // The loop below leaves out the last index because k already has that value. It stops at the
    // lowest selected item under the point, and the search goes on beneath that one.
    int k = n - 1;
    for (int i = 0; i < n - 1; ++i) {
        if (m_items[size_t(i)].rect.contains(point) && m_selection.ContainsParseItem(m_items[size_t(i)].item)) {
            k = i;
            break;
        }
    }
    int found = -1;
    for (int i = k - 1; i >= 0 && found < 0; --i) {
        if (m_items[size_t(i)].rect.contains(point))
            found = i;
    }
    // Reached with found still negative when nothing lies below k; the search then starts again
    // from the top and may come back to k itself.
    for (int i = n - 1; i >= 0 && found < 0; --i) {
        if (m_items[size_t(i)].rect.contains(point))
            found = i;
    }
    if (found < 0)
        return false;
    const ParseItemPtr item = m_items[size_t(found)].item;
    if (modifiers & Qt::ShiftModifier)
        ToggleItem(item);
    else
        ReplaceSelection(item);
    m_owner->OnSelectionChanged();
    return true;
}

TOvuPoint CImageCompositeCtrl::ToRootUnits(const QPoint& point) const
{
    const TOvuSize size = RootSize();
    // The lower limit of 1 keeps the division valid while the image rectangle is empty. A root 10
    // units wide shown over 200 pixels gives 2.5 for a point 50 pixels in. Points outside the
    // image are not clamped and give values below 0 or beyond the size.
    const double w = std::max(1, m_imageRect.width());
    const double h = std::max(1, m_imageRect.height());
    return TOvuPoint{size.units, size.width / w * (point.x() - m_imageRect.left()),
                     size.height / h * (point.y() - m_imageRect.top())};
}

CImageCompositeCtrl::Snapped CImageCompositeCtrl::Snap(const QPoint& point) const
{
    if (!m_snapToGrid)
        return {point, ToRootUnits(point)};
    // Rounds the distance from the image edge to the nearest minor grid line. With 50 pixels to a
    // major step and 5 subdivisions of 10 pixels, a distance of 47 gives f = 0 and h = 4; the
    // remainder 7 exceeds the 3 left to the next line, so h becomes 5. A point exactly midway
    // stays on the line nearer the edge.
    const auto axis = [](int coordinate, int edge, const GridAxis& grid, int* device, double* logical) {
        const double d = std::abs(coordinate - edge);
        double f = std::floor(d / grid.majorPixels);
        double g = f * grid.majorPixels;
        double h = 0;
        if (d > g) {
            h = std::floor((d - g) / grid.minorPixels);
            g += h * grid.minorPixels;
            if (d > g && d - g > (g + grid.minorPixels) - d) {
                h += 1;
                // A full set of subdivisions is carried into the next major step: h = 5 of 5
                // becomes f = 1, h = 0, hence 50 pixels in the example.
                if (h >= grid.subdivisions) {
                    f += 1;
                    h = 0;
                }
            }
        }
        const int snapped = int(h * grid.minorPixels + f * grid.majorPixels + 0.5);
        // The distance was taken without its sign, so points left of or above the image snap as a
        // mirror image of those inside.
        const int sign = coordinate < edge ? -1 : 1;
        *device = edge + sign * snapped;
        *logical = sign * (h * grid.minorSpacing + f * grid.majorSpacing);
    };
    Snapped result;
    int x = 0, y = 0;
    double lx = 0, ly = 0;
    axis(point.x(), m_imageRect.left(), m_gridX, &x, &lx);
    axis(point.y(), m_imageRect.top(), m_gridY, &y, &ly);
    result.device = QPoint(x, y);
    result.logical = TOvuPoint{RootSize().units, lx, ly};
    return result;
}

// Records what a drag measures from; the later steps read these values and never change them,
// except m_lastPoint. The handle picks the anchor on the selection's union: a corner, the middle
// of an edge, or the centre for 9. Call it once the selection is settled, since it copies the
// union and the items' frames.
void CImageCompositeCtrl::StartTracking(const QPoint& point, int handle, const QPoint& reference)
{
    const Bounds b = BoundsOf(m_selectionUnion);
    const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    double ax = cx, ay = cy;
    switch (handle) {
    case 1: ax = b.left; ay = b.top; break;
    case 2: ay = b.top; break;
    case 3: ax = b.right; ay = b.top; break;
    case 4: ax = b.right; break;
    case 5: ax = b.right; ay = b.bottom; break;
    case 6: ay = b.bottom; break;
    case 7: ax = b.left; ay = b.bottom; break;
    case 8: ax = b.left; break;
    default: break;
    }
    const LONG units = RootSize().units;
    m_trackAnchor = TOvuPoint{units, ConvertUnits(ax, m_selectionUnion.units, units),
                              ConvertUnits(ay, m_selectionUnion.units, units)};
    m_lastPoint = point;
    // DragOffset subtracts this before snapping, so in a move the reference point lands on the
    // grid and not the cursor. A resize passes the press point itself as reference, which makes
    // the offset zero and snaps the cursor.
    m_grabOffset = point - reference;
    m_trackHandle = handle;
    m_trackUnion = m_selectionUnion;
    m_startFrames.clear();
    for (int i = 0; i < m_selection.GetCount(); ++i) {
        const ParseItemPtr item = m_selection.GetParseItemAt(i);
        // An item without a parent composite has no frame that SetFrame could store, so it gets no
        // start frame.
        if (!ParentComposite(item))
            continue;
        std::shared_ptr<IUnknown> object;
        ThrowIfFailed(item->GetObject(&object));
        StartFrames frames;
        ThrowIfFailed(item->GetFrame(&frames.logical));
        ThrowIfFailed(item->GetDeviceFrame(&frames.device));
        // The cast to void yields the address of the complete object, so the key is the same
        // whichever interface the pointer was obtained through. ChangeSelectedFrames must build
        // its key in the same way.
        m_startFrames[dynamic_cast<const void*>(object.get())] = frames;
    }
}

void CImageCompositeCtrl::SetFrame(const std::shared_ptr<IImageComposite>& parent,
                                   const std::shared_ptr<IUnknown>& object, OvuFrame frame, short handle)
{
    VARIANT packed = PackFrame(frame);
    m_owner->OnTrackFrame(&packed, handle);
    // The frame is read back so that whatever the owner put into the VARIANT is what gets stored.
    // If the owner leaves something that is no array there, this throws before the parent is
    // touched.
    frame = UnpackFrame(packed);
    const VARIANT named = UnknownVariant(object);
    ThrowIfFailed(parent->SetItemFrame(named, frame));
    ThrowIfFailed(parent->SetItemAttributes(named, ObjectAttributes{1, frame}));
}

std::optional<TOvuPoint> CImageCompositeCtrl::DragOffset(const QPoint& point) const
{
    // Mouse events that repeat the last handled position are dropped, which spares storing the
    // same frames again.
    if (point == m_lastPoint)
        return std::nullopt;
    const Snapped q = Snap(point - m_grabOffset);
    // The anchor was converted to the root's units at the press. Subtracting is meaningless if
    // those units have changed during the drag.
    if (q.logical.units != m_trackAnchor.units)
        return std::nullopt;
    TOvuPoint offset;
    offset.units = q.logical.units;
    // This is the distance from the drag's start, not from the previous step: an anchor at 2 and a
    // snapped point at 3.5 give 1.5, whatever came between.
    offset.x = q.logical.x - m_trackAnchor.x;
    offset.y = q.logical.y - m_trackAnchor.y;
    return offset;
}

void CImageCompositeCtrl::MoveStep(const QPoint& point)
{
    const std::optional<TOvuPoint> offset = DragOffset(point);
    if (!offset)
        return;
    const double dx = offset->x, dy = offset->y;
    // Only the centre is shifted, so the rest of the frame stays as it was at the start of the
    // drag.
    TrackSelection(point, offset->units, 9, [&](OvuFrame& frame) {
        frame.cx += dx;
        frame.cy += dy;
        return true;
    });
}

void CImageCompositeCtrl::ResizeStep(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const std::optional<TOvuPoint> offset = DragOffset(point);
    if (!offset)
        return;
    const double dx = offset->x, dy = offset->y;
    const Bounds from = BoundsOf(m_trackUnion.ConvertTo(offset->units));
    Bounds to = from;
    MoveEdges(to, m_trackHandle, dx, dy);
    // A drag past the opposite edge is ignored as a whole, and the objects keep the last size that
    // was valid.
    if (to.right - to.left <= 0 || to.bottom - to.top <= 0)
        return;
    // Shift moves the named edges of each object by the same offset; otherwise the objects scale
    // together with the union. Dragging handle 4 so that a union from 0 to 10 ends at 20 turns an
    // object from 4 to 6 into 8 to 12, or with Shift into 4 to 16.
    const bool own = modifiers & Qt::ShiftModifier;
    const double sx = (to.right - to.left) / std::max(1e-12, from.right - from.left);
    const double sy = (to.bottom - to.top) / std::max(1e-12, from.bottom - from.top);
    TrackSelection(point, offset->units, short(m_trackHandle), [&](OvuFrame& frame) {
        Bounds b = BoundsOf(frame);
        if (own) {
            MoveEdges(b, m_trackHandle, dx, dy);
        } else {
            b = Bounds{(b.left - from.left) * sx + to.left, (b.top - from.top) * sy + to.top,
                       (b.right - from.left) * sx + to.left, (b.bottom - from.top) * sy + to.top};
        }
        // An object can collapse although the union does not, as with Shift and a narrow object.
        // It is skipped for this step while the others change; the negated test also rejects NaN.
        if (!(b.right > b.left && b.bottom > b.top))
            return false;
        frame.GrowToBounds(b.left, b.right, b.top, b.bottom);
        return true;
    });
}

bool CImageCompositeCtrl::ChangeSelectedFrames(LONG units, short handle, bool fromDragStart,
                                               const std::function<bool(OvuFrame&)>& change)
{
    const bool old = m_suppressChanges;
    // The flag is raised while frames are stored one by one and gets its old value back on every
    // way out, the early return and the exception included. A new exit from this method must
    // restore it too.
    m_suppressChanges = true;
    int set = 0;
    try {
        for (int i = 0; i < m_selection.GetCount(); ++i) {
            const ParseItemPtr item = m_selection.GetParseItemAt(i);
            const auto parent = ParentComposite(item);
            if (!parent) {
                m_suppressChanges = old;
                return false;
            }
            std::shared_ptr<IUnknown> object;
            ThrowIfFailed(item->GetObject(&object));
            OvuFrame start;
            if (fromDragStart) {
                const auto found = m_startFrames.find(dynamic_cast<const void*>(object.get()));
                if (found == m_startFrames.end())
                    continue;
                // Starting each step from the saved frame keeps a drag from adding up: offsets of
                // 3 and then 5 leave the object moved by 5, not 8.
                start = found->second.logical;
            } else {
                ThrowIfFailed(item->GetFrame(&start));
            }
            OvuFrame frame = start.ConvertTo(units);
            if (!change(frame))
                continue;
            // The change was made in the caller's units, but the frame goes back in the units the
            // object had, so editing does not switch them.
            SetFrame(parent, object, frame.ConvertTo(start.units), handle);
            ++set;
        }
    } catch (...) {
        m_suppressChanges = old;
        throw;
    }
    m_suppressChanges = old;
    // Sent after the flag is restored, and left out when no frame was stored.
    if (set)
        OnCompositeChanged();
    return true;
}

void CImageCompositeCtrl::TrackSelection(const QPoint& point, LONG units, short handle,
                                         const std::function<bool(OvuFrame&)>& change)
{
    // On failure m_lastPoint stays as it was, so the same position can be tried again.
    if (!ChangeSelectedFrames(units, handle, true, change))
        return;
    m_lastPoint = point;
    if (!m_cursorSet) {
        UpdateCursor(point);
        m_cursorSet = true;
    }
}

void CImageCompositeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The owner is called before m_root and m_tool are read, so a change it makes to either in
    // OnMouseDown already counts for this press.
    RunCommand([&] {
        m_owner->OnMouseDown();
        if (!m_root)
            return;
        const QPoint point = event->pos();
        if (m_tool == ToolInsert) {
            m_trackState = TrackInsert;
            // The old insert rectangle is taken before the track points are overwritten, because
            // its area must be redrawn once the new frame starts at the snapped point.
            const QRect old = InsertRect();
            const Snapped s = Snap(point);
            m_trackStart = m_trackEnd = s.device;
            m_trackStartLogical = m_trackEndLogical = s.logical;
            update(old.adjusted(-1, -1, 1, 1));
            m_owner->OnInsertBegin();
            return;
        }
        bool hit = false;
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // A plain click on the selection keeps it, so that several objects can be dragged;
        // Shift always toggles what it hits.
        if (modifiers & Qt::ControlModifier)
            hit = CycleSelect(modifiers, point);
        else if ((modifiers & Qt::ShiftModifier) ||
                 !(m_dragMode == 1 && (m_dragFrame.HitTestHandle(point) != 0 ||
                                       CDragFrame::Contains(m_dragFrame.BoundingRect(), point))))
            hit = ClickSelect(modifiers, point);
        bool started = false;
        // This looks at the selection as the click has just left it, so one press can both select
        // an object and begin to drag it.
        if (m_dragMode == 1 && m_selection.GetCount() > 0) {
            const int handle = m_dragFrame.HitTestHandle(point);
            const QRect bounds = m_dragFrame.BoundingRect();
            // Handles are tested before the inside of the frame, so a press where both apply
            // resizes instead of moving.
            if (handle >= 1 && handle <= 8) {
                m_trackState = TrackResize;
                StartTracking(point, handle, point);
                started = true;
            } else if (CDragFrame::Contains(bounds, point)) {
                const int zone = CDragFrame::HitTestNinth(bounds, point);
                m_trackState = TrackMove;
                StartTracking(point, zone, CDragFrame::HandlePoint(bounds, zone));
                started = true;
            }
        }
        if (started) {
            InvalidateDragFrame();
            m_cursorSet = false;
            // Sent even if the mouse never moves; the release answers with OnEndChanges for both
            // moving and resizing.
            m_owner->OnBeginChanges();
        } else if (!hit) {
            m_trackState = TrackBand;
            // The former band's area is invalidated first, while the track points still describe
            // it.
            update(BandRect().adjusted(-1, -1, 1, 1));
            m_trackStart = m_trackEnd = point;
            m_trackStartLogical = m_trackEndLogical = ToRootUnits(point);
        }
    });
}

void CImageCompositeCtrl::TrackInsertTo(const QPoint& point)
{
    const Snapped s = Snap(point);
    // Invalidated once with the old corner and once with the new, so that the previous outline is
    // erased as well as the next one drawn.
    update(InsertRect().adjusted(-1, -1, 1, 1));
    m_trackEnd = s.device;
    m_trackEndLogical = s.logical;
    update(InsertRect().adjusted(-1, -1, 1, 1));
}

void CImageCompositeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->pos();
    if (!(event->buttons() & Qt::LeftButton) || !m_root) {
        UpdateCursor(point);
        return;
    }
    RunCommand([&] {
        switch (m_trackState) {
        case TrackInsert:
            TrackInsertTo(point);
            m_owner->OnInsertTrack();
            break;
        case TrackBand:
            update(BandRect().adjusted(-1, -1, 1, 1));
            m_trackEnd = point;
            m_trackEndLogical = ToRootUnits(point);
            update(BandRect().adjusted(-1, -1, 1, 1));
            break;
        case TrackMove:
            MoveStep(point);
            break;
        case TrackResize:
            // The modifiers are read at each move, so pressing or releasing Shift in the middle of
            // a drag switches between the two ways of resizing.
            ResizeStep(point, event->modifiers());
            break;
        default:
            break;
        }
    });
}

void CImageCompositeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_root) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->pos();
    RunCommand([&] {
        switch (m_trackState) {
        case TrackInsert: {
            TrackInsertTo(point);
            m_startFrames.clear();
            // The state is idle before the owner is called, so its handler finds the gesture
            // finished. Unlike the band, the track points are kept here.
            m_trackState = Idle;
            m_owner->OnInsertFrame();
            break;
        }
        case TrackBand: {
            m_trackEnd = point;
            const QRect band = BandRect();
            // A press and release without a real band leaves the selection to what the press made
            // of it.
            if (!band.isEmpty() && band.width() > 0 && band.height() > 0 && m_trackStart != m_trackEnd) {
                if (!(event->modifiers() & Qt::ShiftModifier)) {
                    m_selection.RemoveAllParseItems();
                    ClearSelectionParts();
                }
                // Starts at 1 to pass over the root. An object counts when its centre is inside
                // the band: with a band from 0 to 100, one reaching from 60 to 120 is taken and
                // one from 80 to 140 is not.
                for (size_t i = 1; i < m_items.size(); ++i) {
                    OvuFrame device;
                    ThrowIfFailed(m_items[i].item->GetDeviceFrame(&device));
                    const QPoint centre(int(device.cx), int(device.cy));
                    if (band.contains(centre) && !m_selection.ContainsParseItem(m_items[i].item))
                        AddToSelection(m_items[i].item, ConvertedFrame(m_items[i].item));
                }
                SetDragMode(1);
                m_owner->OnSelectionChanged();
            }
            m_trackStart = m_trackEnd = QPoint();
            m_trackState = Idle;
            update();
            break;
        }
        case TrackMove:
        case TrackResize:
            InvalidateDragFrame();
            m_startFrames.clear();
            m_lastPoint = m_grabOffset = QPoint();
            m_trackState = Idle;
            m_owner->OnEndChanges();
            break;
        default:
            break;
        }
    });
}

void CImageCompositeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so mousePressEvent does not run again and
    // no drag begins.
    if (event->button() == Qt::LeftButton)
        RunCommand([&] { m_owner->OnEditObject(); });
}

// Keys
// ----

bool CImageCompositeCtrl::focusNextPrevChild(bool)
{
    // Tab walks the objects of the design, not the windows.
    return false;
}

void CImageCompositeCtrl::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int steps = modifiers & Qt::ControlModifier ? 10 : 1;
    const bool size = modifiers & Qt::ShiftModifier;
    int sx = 0, sy = 0;
    switch (event->key()) {
    // Tab arrives here because focusNextPrevChild declines it. Shift+Tab comes from Qt as Backtab,
    // and Shift is set explicitly so that SelectNext sees one form.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        RunCommand([&] { SelectNext(event->key() == Qt::Key_Backtab ? modifiers | Qt::ShiftModifier : modifiers); });
        return;
    case Qt::Key_Control:
        UpdateCursor(mapFromGlobal(QCursor::pos()));
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Left: sx = -steps; break;
    case Qt::Key_Right: sx = steps; break;
    case Qt::Key_Up: sy = -steps; break;
    case Qt::Key_Down: sy = steps; break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    RunCommand([&] { NudgeBy(sx, sy, size); });
}

void CImageCompositeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        UpdateCursor(mapFromGlobal(QCursor::pos()));
    QWidget::keyReleaseEvent(event);
}

// Not wrapped in RunCommand as the arrow keys are, so errors raised while storing frames reach the
// caller.
void CImageCompositeCtrl::Nudge(int sx, int sy)
{
    NudgeBy(sx, sy, false);
}

void CImageCompositeCtrl::NudgeSize(int sx, int sy)
{
    NudgeBy(sx, sy, true);
}

void CImageCompositeCtrl::NudgeBy(int sx, int sy, bool size)
{
    if (!m_root)
        return;
    const DesignerSettings& s = GetDesignerSettings();
    const LONG units = RootSize().units;
    double stepX = 0, stepY = 0;
    if (units == UNITS_ABSTRACT) {
        stepX = s.NudgeAbstractX;
        stepY = s.NudgeAbstractY;
    } else if (IsPhysical(units)) {
        const LONG from = s.NudgeAbsoluteUnits ? UNITS_MM : UNITS_INCH;
        // The settings hold one physical step in millimetres or inches, converted here to the
        // root's units. A step of 1 mm on a root in inches, times 10 with Ctrl, moves by about
        // 0.39.
        stepX = ConvertUnits(s.NudgeAbsoluteX, from, units);
        stepY = ConvertUnits(s.NudgeAbsoluteY, from, units);
    } else {
        return;
    }
    const double dx = sx * stepX, dy = sy * stepY;
    // Works from the present frames, so repeated nudges add up. The owner sees handle 9 for a
    // change of size too.
    ChangeSelectedFrames(units, 9, false, [&](OvuFrame& frame) {
        if (!size) {
            frame.cx += dx;
            frame.cy += dy;
            return true;
        }
        Bounds b = BoundsOf(frame);
        // The left and top edges stay put; a negative step shrinks the object, and one that would
        // leave it empty is refused.
        b.right += dx;
        b.bottom += dy;
        if (!(b.right > b.left && b.bottom > b.top))
            return false;
        frame.GrowToBounds(b.left, b.right, b.top, b.bottom);
        return true;
    });
}

void CImageCompositeCtrl::SelectNext(Qt::KeyboardModifiers modifiers)
{
    const int n = int(m_items.size());
    if (n == 0)
        return;
    const bool adding = (modifiers & Qt::ControlModifier) && m_selection.GetCount() > 0;
    // The root is never joined by other objects here, so Ctrl does nothing while it is selected.
    if (adding && m_selection.ContainsParseItem(m_items.front().item))
        return;
    // With nothing selected the walk begins at the root.
    int next = 0;
    if (m_selection.GetCount() > 0) {
        const ParseItemPtr last = m_selection.GetParseItemAt(m_selection.GetCount() - 1);
        int c = -1;
        for (int i = n - 1; i >= 0; --i) {
            if (m_items[size_t(i)].item == last) {
                c = i;
                break;
            }
        }
        if (c < 0)
            return;
        // When adding, index 0 is left out of the round so that the root cannot join. With 4 items
        // and the last selected at index 1, Tab gives 0, or with Ctrl wraps to 3; Shift gives 2 in
        // both cases.
        const int first = adding ? 1 : 0;
        if (modifiers & Qt::ShiftModifier)
            next = c + 1 >= n ? first : c + 1;
        else
            next = c <= first ? n - 1 : c - 1;
    }
    const ParseItemPtr item = m_items[size_t(next)].item;
    if (adding)
        AddToSelection(item, ConvertedFrame(item));
    else
        ReplaceSelection(item);
    m_owner->OnSelectionChanged();
}

void CImageCompositeCtrl::UpdateCursor(const QPoint& point)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_tool == ToolInsert) {
        shape = Qt::CrossCursor;
    } else if (m_dragMode == 1) {
        // During a resize the tracked handle decides, so the shape holds even when the pointer
        // leaves the handle. A move likewise keeps its own shape throughout.
        int handle = m_trackState == TrackResize ? m_trackHandle : m_dragFrame.HitTestHandle(point);
        if (m_trackState == TrackMove)
            handle = 9;
        switch (handle) {
        case 1: case 5: shape = Qt::SizeFDiagCursor; break;
        case 2: case 6: shape = Qt::SizeVerCursor; break;
        case 3: case 7: shape = Qt::SizeBDiagCursor; break;
        case 4: case 8: shape = Qt::SizeHorCursor; break;
        case 9: shape = Qt::SizeAllCursor; break;
        default: break;
        }
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}
