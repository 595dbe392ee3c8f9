#pragma once

// The chroma-key tool of the images view: every cell shows its image whole, zoomed and
// panned per image, unkeyed, as its matte, keyed, or keyed on its background; the selected
// images are keyed live while a preview operation runs. Clicks and drags on a picture take
// region samples that the profile calculator applies to the keying profile of every
// selected image, or add opaque and garbage regions. Every change goes through the
// document, which keeps the undo steps.

#include "foundation/objectid.h"
#include "modes/images/imagescommands.h"
#include "modes/common/commandtable.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class CImagesToolHost;
class CTheDocument;
class Event;
class QPainter;
class QTimer;
class QWidget;

class CChromaKeyTool {
public:
    // Program-wide state of the tool, shared by every images view.
    static int& ViewMode();      // 0 unkeyed, 1 matte, 2 keyed, 3 on background; starts at 3
    static int& Operation();     // the operation numbers; starts at 2
    static int& SampleMode();    // 0 click, 1 rubber band, 2 continuous; starts at 2

    struct ViewZoom {
        double zoom = 1.0;
        double panX = 0;
        double panY = 0;
    };

    explicit CChromaKeyTool(CImagesToolHost& view);
    ~CChromaKeyTool();

    // The cell of tool 3: false when no bitmap is at hand.
    bool DrawChromaKeyCell(QPainter& dc, const QRect& cell, const CObjectID& image, bool quick);
    // The profile the view keys the image with while an operation previews.
    QByteArray GetProfileText(const CObjectID& image);
    // The picture of the image in a cell, zoomed and panned, and its crop frame.
    QRect GetPictureRect(const CObjectID& image, const QRect& cell, QRect* cropFrame = nullptr);
    const ViewZoom& GetViewZoom(const CObjectID& image) { return m_viewZoom[image]; }

    void SetViewMode(int mode);
    void SetOperation(int operation);
    void SetKeyingAlgorithm(int algorithm);
    // SpillSolid (no colour given), SpillLastSolid, SpillComplement or SpillDefocus.
    void ApplySpillReplacement(int command);
    void ZoomView(int steps);
    void PanView(int dx, int dy);
    void ResetZoom();

    // Mouse handling of the tool on a cell; the press answers whether the list holds the
    // mouse until the release.
    bool OnPress(const CObjectID& image, bool selected, const QRect& cell, UINT flags, QPoint point);
    void OnMove(const CObjectID& image, const QRect& cell, UINT flags, QPoint point);
    void OnRelease(const QRect& cell, QPoint point);
    // An Alt double click: the image's zoom and pan go back to whole and centred.
    void OnDoubleClick(const CObjectID& image);
    void OnRightButton(UINT flags);
    // Escape during a rubber band; Ctrl changes its shape (to the rectangle when repeated).
    bool CancelRubberBand();
    void OnControlKey(bool repeated);
    bool IsSkippingClickSelect() { return std::exchange(m_skipClickSelect, false); }

    void TakeSample(const CObjectID& image, const QRect& cell, QPoint a, QPoint b);
    void SendSample(const VARIANT& sample);
    void AddRegion(bool opaque, const CObjectID& image, const QRect& cell, QPoint a, QPoint b);

    // The panel's preview events; false for another event.
    bool OnPanelEvent(Event& event);

    // The tool's commands, one row each: the views, the sample modes, the operations, the
    // keying algorithms, the spill replacements, zoom and pan.
    std::optional<bool> OnUpdateCommand(int id);
    bool IsCommandChecked(int id);
    bool OnCommand(int id);
    const CommandHandlers& Rows() const { return m_commands; }
    // The keying operation a command chooses; 0 for another command.
    static int OperationOfCommand(int id);

    // Whether the tool holds a press (between OnPress and OnRelease).
    bool IsPressed() const { return m_pressed; }
    const QByteArray& GetPreviewProfile() const { return m_profileText; }

private:
    // The images zoom and pan act on: the selected ones, else the current cell's while the
    // cells are not arranged.
    QList<CObjectID> ZoomTargets();
    // Changes the images' zoom and pan and redraws their cells.
    void ChangeZoom(const QList<CObjectID>& images, const std::function<void(ViewZoom&)>& change);
    QByteArray ComputeProfileText(const CObjectID& image);
    void ClearProfileCache();
    void RedrawSelected(int delay);
    void StoreProfile(const CObjectID& image, const QByteArray& profile);
    void StoreDefaultKeys(const QByteArray& profile);
    void OnTimer();
    void UpdateBand(QPoint to);
    CommandHandlers ToolCommands();

    CImagesToolHost& m_view;
    CTheDocument& m_document;
    std::map<CObjectID, ViewZoom> m_viewZoom;
    std::map<CObjectID, QByteArray> m_profileCache;
    QByteArray m_profileText;
    float m_autoComputeA = 0;
    float m_autoComputeB = 0;
    int m_spillColor = 0;
    int m_prevView[4] = {3, 3, 3, 3};
    CObjectID m_sampleImage;
    QRect m_sampleCell;
    QPoint m_dragStart;
    QPoint m_last;
    VARIANT m_sampleVariant;
    bool m_sampleSent = false;
    bool m_pressed = false;
    bool m_panning = false;
    bool m_skipClickSelect = false;
    bool m_rubberBand = false;
    bool m_rubberEllipse = true;
    std::unique_ptr<QTimer> m_sampleTimer;
    class CRubberBand;
    std::unique_ptr<CRubberBand> m_band;
    const CommandHandlers m_commands = ToolCommands();
};
