#pragma once

// The template designer's canvas: shows one composite (the root object of the design version
// being edited) fitted into the window with rulers, a grey surround, the layout grid, the
// design's cut marks and the selection, and edits the frames of the composite's objects by
// mouse and keys. It reports gestures, selection changes and content changes to its owner
// through CImageCompositeCtrlUser.
//
// Only the composite's top-level objects (and the root itself) can be selected. Errors of the
// imaging engine are raised as `_com_error`; painting swallows them.

#include "designer/cutmarks.h"
#include "imaging/objects/imageobject.h"
#include "imaging/objects/kinds.h"

#include "controls/dragframe.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DisplayDevice;

// The owner's side. OnTrackFrame gets every frame the control is about to store during a
// move, resize or nudge, packed as a VARIANT (PackFrame); handle 1-8 names the resize handle,
// 9 a move or nudge. The owner may put another frame into the VARIANT.
class CImageCompositeCtrlUser {
public:
    virtual ~CImageCompositeCtrlUser() = default;
    virtual void OnMouseDown() = 0;
    virtual void OnEditObject() = 0;
    virtual void OnInsertBegin() = 0;
    virtual void OnInsertTrack() = 0;
    virtual void OnInsertFrame() = 0;
    virtual void OnSelectionChanged() = 0;
    virtual void OnTrackFrame(VARIANT* frame, short handle) = 0;
    virtual void OnContentChanged() = 0;
    virtual void OnBeginChanges() = 0;
    virtual void OnEndChanges() = 0;
};

// A frame as a VARIANT: VT_ARRAY | VT_I1 over the frame's 48 bytes. Unpacking takes it by
// reference too; a VARIANT that is no array raises std::invalid_argument, an array of another
// length gives the default frame.
VARIANT PackFrame(const ovuImage::OvuFrame& frame);
ovuImage::OvuFrame UnpackFrame(const VARIANT& value);

// Two interface pointers name one object.
bool SameObject(const IUnknown* a, const IUnknown* b);

class CImageCompositeCtrl : public QWidget {
public:
    enum Tool { ToolSelect = 0, ToolInsert = 1 };
    enum TrackState { Idle = 0, TrackInsert = 1, TrackBand = 2, TrackMove = 3, TrackResize = 4 };

    // One axis of the layout grid.
    struct GridAxis {
        float majorPixels = 0;
        float minorPixels = 0;
        double majorSpacing = 0;
        double minorSpacing = 0;
        int subdivisions = 1;
    };

    explicit CImageCompositeCtrl(CImageCompositeCtrlUser* owner, QWidget* parent = nullptr);
    ~CImageCompositeCtrl() override;

    // Attaches a composite (null detaches); the same object again changes nothing.
    void SetRootObject(const ovuImage::ImageObjectPtr& object);
    const ovuImage::ImageObjectPtr& GetRootObject() const { return m_root; }
    void SetCutMarks(const CCutMarks& marks);
    void RecalcLayout(bool redraw);
    void RefreshSelection();
    void OnRulersChanged();
    void UpdateCutMarkLines(bool redraw);
    void UpdateGrid(bool redraw);

    // The selected items in selection order (read only for the owner).
    const ovuImage::ParseItemArray& GetSelection() const { return m_selection; }
    void SelectObject(const std::shared_ptr<IUnknown>& object);
    void SetSelection(const ovuImage::ParseItemArray& selection);
    void DeleteSelection();
    bool CanDeleteSelection() const;
    void SetTool(int tool);
    void ShowInsertFrame(bool show);
    void ResetInsertFrame();
    ovuImage::OvuFrame GetInsertFrame() const;

    // Moves or grows the selection by steps of the nudge settings (as the arrow keys do).
    void Nudge(int sx, int sy);
    void NudgeSize(int sx, int sy);

    // Layout, for the owner and tests.
    QRect ImageRect() const { return m_imageRect; }
    QRect InnerRect() const { return m_innerRect; }
    QRect TopRuler() const { return m_topRuler; }
    QRect LeftRuler() const { return m_leftRuler; }
    bool RulersVisible() const { return m_rulersVisible; }
    bool GridVisible() const { return m_gridVisible; }
    bool SnapsToGrid() const { return m_snapToGrid; }
    const GridAxis& GridX() const { return m_gridX; }
    const GridAxis& GridY() const { return m_gridY; }
    int RulerTickCount(bool top) const { return int((top ? m_topTicks : m_leftTicks).size()); }
    QStringList RulerLabels(bool top) const;
    const std::vector<QLine>& SoftCutLines() const { return m_softCuts; }
    const std::vector<QLine>& HardCutLines() const { return m_hardCuts; }
    int GetItemCount() const { return int(m_items.size()); }
    ovuImage::ParseItemPtr GetItem(int index) const { return m_items.at(size_t(index)).item; }
    // The device rectangle of an item, as hit testing sees it.
    QRect ItemRect(int index) const { return m_items.at(size_t(index)).rect; }
    int GetTrackState() const { return m_trackState; }
    // The region the last paint covered (the bench checks that a drag repaints little).
    const QRegion& LastPaintRegion() const { return m_lastPaint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class EventsSink;
    // The edges of a frame, in its own units.
    struct Bounds {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    static Bounds BoundsOf(const ovuImage::OvuFrame& frame);
    // Moves the edges a handle names by the offset.
    static void MoveEdges(Bounds& b, int handle, double dx, double dy);
    static VARIANT UnknownVariant(const std::shared_ptr<IUnknown>& object);
    struct Item {
        ovuImage::ParseItemPtr item;
        std::shared_ptr<IUnknown> object;
        QRect rect; // of the bounding frame of the device frame
    };
    struct StartFrames {
        ovuImage::OvuFrame logical;
        ovuImage::OvuFrame device;
    };
    struct Snapped {
        QPoint device;
        ovuImage::TOvuPoint logical;
    };

    void OnCompositeChanged();
    void QueryItems();
    ovuImage::TOvuMapping BuildMapping() const;
    ovuImage::OvuFrame LogicalFrame() const;
    ovuImage::TOvuSize RootSize() const;
    bool IsRootItem(const ovuImage::ParseItemPtr& item) const;
    int IndexOfItem(const ovuImage::ParseItemPtr& item) const;
    ovuImage::OvuFrame ConvertedFrame(const ovuImage::ParseItemPtr& item) const;
    static QRect DeviceRect(const ovuImage::ParseItemPtr& item);
    // The rectangle an item may paint: a text may run over its frame, and effects reach out as
    // far as their lengths do.
    static QRect PaintedRect(const Item& item);
    std::shared_ptr<ovuImage::IImageComposite> ParentComposite(const ovuImage::ParseItemPtr& item) const;

    // Selection parts.
    void ClearSelectionParts();
    void AddToSelection(const ovuImage::ParseItemPtr& item, const ovuImage::OvuFrame& frame);
    void RemoveFromSelection(const ovuImage::ParseItemPtr& item);
    void ReplaceSelection(const ovuImage::ParseItemPtr& item);
    void UpdateDragMode(const ovuImage::ParseItemPtr& last);
    void SetDragMode(int mode);
    void RebuildUnion();
    void InvalidateDragFrame();

    ovuImage::ParseItemPtr HitTest(const QPoint& point) const;
    bool ClickSelect(Qt::KeyboardModifiers modifiers, const QPoint& point);
    bool CycleSelect(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void ToggleItem(const ovuImage::ParseItemPtr& item);
    Snapped Snap(const QPoint& point) const;
    ovuImage::TOvuPoint ToRootUnits(const QPoint& point) const;
    void StartTracking(const QPoint& point, int handle, const QPoint& reference);
    // The snapped drag from its anchor, in the anchor's units; none when the point has not
    // moved or snaps to other units.
    std::optional<ovuImage::TOvuPoint> DragOffset(const QPoint& point) const;
    void MoveStep(const QPoint& point);
    void ResizeStep(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // Sets each selected item's frame, taken in the units from where it starts (its frame at the
    // drag's start, or its frame now), as change makes it (false leaves the item); then one
    // change notice. False when an item has no parent: the items after it are left.
    bool ChangeSelectedFrames(LONG units, short handle, bool fromDragStart,
                              const std::function<bool(ovuImage::OvuFrame&)>& change);
    // The insert frame's free corner to the snapped point, both frames redrawn.
    void TrackInsertTo(const QPoint& point);
    // A drag step: the selected items' frames from the drag's start, then the cursor.
    void TrackSelection(const QPoint& point, LONG units, short handle,
                        const std::function<bool(ovuImage::OvuFrame&)>& change);
    void SetFrame(const std::shared_ptr<ovuImage::IImageComposite>& parent, const std::shared_ptr<IUnknown>& object,
                  ovuImage::OvuFrame frame, short handle);
    void NudgeBy(int sx, int sy, bool size);
    void SelectNext(Qt::KeyboardModifiers modifiers);
    void UpdateCursor(const QPoint& point);
    QRect BandRect() const;
    QRect InsertRect() const;

    void BuildRulers();
    void BuildGrid();
    void PaintComposite(QPainter& painter, const QRect& clip);
    // Whether the root carries a mask or effects of its own, which reach every object.
    bool IsRootDecorated() const;

    CImageCompositeCtrlUser* m_owner;
    ovuImage::ImageObjectPtr m_root;
    std::shared_ptr<IUnknown> m_rootUnknown;
    ovuImage::TOvuSize m_rootSize;
    std::shared_ptr<EventsSink> m_sink;
    DWORD m_eventsCookie = 0;
    CCutMarks m_cutMarks;

    std::vector<Item> m_items;
    bool m_rootDecorated = false;
    ovuImage::ParseItemArray m_selection;
    std::vector<ovuImage::OvuFrame> m_selectionFrames;
    ovuImage::OvuFrame m_selectionUnion;
    CDragFrame m_dragFrame{CDragFrame::InvertedHandles};
    int m_dragMode = 1;

    bool m_insertFrameVisible = false;
    int m_tool = ToolSelect;
    int m_trackState = Idle;
    QPoint m_trackStart, m_trackEnd;
    ovuImage::TOvuPoint m_trackStartLogical, m_trackEndLogical;
    QPoint m_lastPoint, m_grabOffset;
    int m_trackHandle = 0;
    ovuImage::TOvuPoint m_trackAnchor;
    ovuImage::OvuFrame m_trackUnion;
    std::map<const void*, StartFrames> m_startFrames;
    bool m_cursorSet = false;
    bool m_suppressChanges = false;

    bool m_rulersVisible = false;
    bool m_cutMarksVisible = false;
    bool m_gridVisible = false;
    bool m_snapToGrid = false;
    QRect m_topRuler, m_leftRuler, m_frameRect, m_innerRect, m_imageArea, m_imageRect;
    QRect m_surround[4];
    std::vector<QLine> m_topTicks, m_leftTicks;
    std::vector<std::pair<QPoint, QString>> m_topLabels, m_leftLabels;
    GridAxis m_gridX, m_gridY;
    std::vector<QPoint> m_majorPoints, m_minorPoints;
    std::vector<QLine> m_softCuts, m_hardCuts;

    std::unique_ptr<DisplayDevice> m_device;
    QRegion m_lastPaint;
};
