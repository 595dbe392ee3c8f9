/*
 * Runs the chroma key tool on the image cells: it draws keyed previews, turns the mouse into
 * samples, regions, zoom and pan, and reworks the key profiles of the selected images. OnPress
 * sets up the drag state, OnMove follows it and OnRelease ends it, so that the samples of one drag
 * make one undo step. For the live operations, panel values change only the previewed profile
 * until the final one stores the keys. View mode, operation and sample mode are static, hence
 * shared by all instances.
 */
#include "modes/images/chromakeytool.h"

#include "controls/keystate.h"
#include "controls/ownercellctl.h"
#include "document/core/document.h"
#include "document/store/documentguards.h"
#include "foundation/comerror.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "imaging/bitmapsources.h"
#include "imaging/keyer.h"
#include "imaging/ovuimage.h"
#include "modes/common/colorref.h"
#include "modes/common/panecommands.h"
#include "modes/common/selectedcells.h"
#include "modes/images/imagestoolhost.h"
#include "modes/images/primatteevents.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <tuple>

namespace {

using ovuImage::ProfileOperationsOf;

// The live operations key the selected cells while they preview.
constexpr int kAutoCompute = 1;
constexpr int kFineTune = 9;
constexpr int kSpillReplace = 16;
constexpr int kProtectArea = 17;
constexpr int kGarbageArea = 18;

// SendSample stores no profile for these operations, and DrawChromaKeyCell keys the selected cells
// itself while one of them is current.
bool IsLive(int operation)
{
    return operation == kAutoCompute || operation == kFineTune || operation == kSpillReplace;
}

// The product is formed in double, so it cannot overflow int. The result is rounded to nearest
// with halves away from zero: 5 * 3 / 2 gives 8. A zero divisor gives -1.
int MulDiv(int a, int b, int c)
{
    return c == 0 ? -1 : int(std::lround(double(a) * b / c));
}

void Check(HRESULT hr, const IID& iid)
{
    if (FAILED(hr))
        ThrowComError(hr, iid);
}

// Each call makes a new calculator, so no profile is carried from one command to the next. Null
// means it could not be made, and callers then give up without changing a key.
ovuImage::ProfileCalculatorPtr NewCalculator()
{
    ovuImage::ProfileCalculatorPtr calculator;
    if (FAILED(ovuImage::CreateProfileCalculator(&calculator)))
        return nullptr;
    return calculator;
}

// Puts each image's key profile into the calculator, runs the operation on it, and gives
// `store` the profile that comes out.
template <class Operation, class Store>
void ReworkProfiles(CTheDocument& document, const ovuImage::ProfileCalculatorPtr& calculator,
                    const QList<CObjectID>& images, Operation&& operation, Store&& store)
{
    // One calculator serves all images, so each image's own profile must be put in before the
    // operation, or the result of the previous image would be reworked. No undo step is committed
    // here; that is left to the callers, so several images can share one.
    for (const CObjectID& image : images) {
        Check(calculator->PutProfile(QByteArray::fromStdString(document.GetImageChromaKey(image).Profile)),
              ovuImage::IID_IProfileCalculator);
        Check(operation(), ovuImage::IID_IProfileCalculator);
        QByteArray profile;
        Check(calculator->GetProfile(&profile), ovuImage::IID_IProfileCalculator);
        store(image, profile);
    }
}

// A missing bitmap or a failed query gives an invalid size, whose isEmpty is true. Callers test
// that before they scale by it.
QSize SizeOf(const ovuImage::ImagePtr& bitmap)
{
    LONG w = 0, h = 0;
    if (!bitmap || FAILED(bitmap->GetWidth(&w)) || FAILED(bitmap->GetHeight(&h)))
        return QSize();
    return QSize(int(w), int(h));
}

// The commands that choose a keying operation, with its number.
constexpr std::pair<int, int> kOperationCommands[] = {
    {ChromaKeyCommand::AutoCompute, 1},     {ChromaKeyCommand::SelectBackground, 2},
    {ChromaKeyCommand::CleanBackground, 3}, {ChromaKeyCommand::CleanForeground, 4},
    {ChromaKeyCommand::SpillSponge, 5},     {ChromaKeyCommand::MatteSponge, 6},
    {ChromaKeyCommand::MakeTransparent, 7}, {ChromaKeyCommand::RestoreDetail, 8},
    {ChromaKeyCommand::FineTune, 9},        {ChromaKeyCommand::MoreSpill, 10},
    {ChromaKeyCommand::LessSpill, 11},      {ChromaKeyCommand::MoreMatte, 12},
    {ChromaKeyCommand::LessMatte, 13},      {ChromaKeyCommand::MoreDetail, 14},
    {ChromaKeyCommand::LessDetail, 15},     {ChromaKeyCommand::PickSolid, kSpillReplace},
    {ChromaKeyCommand::ProtectArea, kProtectArea}, {ChromaKeyCommand::GarbageArea, kGarbageArea},
};

// Without an application event source the event is dropped.
void FireAppEvent(Event& event)
{
    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->FireEvent(event);
}

} // namespace

// The dotted band over the list while a region or marquee is dragged.
class CChromaKeyTool::CRubberBand : public QWidget {
public:
    explicit CRubberBand(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through to the list, which has to go on receiving the drag under the
        // band. Without a system background the cells stay visible inside the outline.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(parent->rect());
    }
    void Set(QPoint from, QPoint to, bool ellipse)
    {
        m_from = from;
        m_to = to;
        m_ellipse = ellipse;
        // The list may have been resized since the band was made, so its area is taken again each
        // time.
        setGeometry(parentWidget()->rect());
        show();
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        // A drag may run up or to the left, and normalized puts the corners in order before
        // drawing.
        const QRect band = QRect(m_from, m_to).normalized();
        if (m_ellipse)
            p.drawEllipse(band);
        else
            p.drawRect(band);
    }

private:
    QPoint m_from;
    QPoint m_to;
    bool m_ellipse = true;
};

// 0 shows the unkeyed picture, 1 the matte, 2 the keyed picture and 3 the keyed picture over its
// background.
int& CChromaKeyTool::ViewMode()
{
    static int mode = 3;
    return mode;
}

// Numbers 1 to 18 are those of kOperationCommands; 0 means no operation, and samples then change
// no profile.
int& CChromaKeyTool::Operation()
{
    static int operation = 2;
    return operation;
}

// 0 takes one sample per click, 1 samples a marquee on release, 2 samples continuously during the
// drag.
int& CChromaKeyTool::SampleMode()
{
    static int mode = 2;
    return mode;
}

CChromaKeyTool::CChromaKeyTool(CImagesToolHost& view) : m_view(view), m_document(view.GetDocument())
{
    // While it runs, the last sample is sent again five times a second. OnPress starts it only for
    // operations 10 to 15, and OnRelease stops it.
    m_sampleTimer = std::make_unique<QTimer>();
    m_sampleTimer->setInterval(200);
    QObject::connect(m_sampleTimer.get(), &QTimer::timeout, [this] { RunCommand([this] { OnTimer(); }); });
}

// Defined here because CRubberBand is complete only in this file, and destroying the band needs
// its full type.
CChromaKeyTool::~CChromaKeyTool() = default;

// Drawing

QRect CChromaKeyTool::GetPictureRect(const CObjectID& image, const QRect& cell, QRect* cropFrame)
{
    // The picture is fitted into the cell's interior, scaled about its centre and then moved by
    // the pan, which is a fraction of the zoomed size. A fitted width of 200 at left 0 with zoom 2
    // and panX 0.1 gives w = 400 and left = 100 + 40 - 200 = -60.
    const QSize size = SizeOf(m_document.GetDraftBitmap(image, 4));
    if (size.isEmpty())
        return QRect();
    const QRect fitted = ScaleToFit(m_view.GetInteriorRect(cell), size.width(), size.height());
    // An image that was not zoomed or panned yet gets a default entry here.
    const ViewZoom& zoom = m_viewZoom[image];
    const int w = int(fitted.width() * zoom.zoom), h = int(fitted.height() * zoom.zoom);
    const int right = fitted.left() + fitted.width(), bottom = fitted.top() + fitted.height();
    const int left = int((fitted.left() + right) / 2 + zoom.panX * w) - w / 2;
    const int top = int(zoom.panY * h + (fitted.top() + bottom) / 2) - h / 2;
    const QRect picture(left, top, w, h);
    if (cropFrame) {
        // The crop frame is the picture's size divided by the crop scale, centred on the picture
        // and shifted back by a fraction of the frame's own size. For a picture 300 wide at left
        // 0, Scale 1.5 gives fw = 200, and CropX 0.1 then puts the frame's left at 150 - 100 - 20
        // = 30.
        const CCropScale crop = m_document.GetImageCropScale(image, m_view.GetCropView());
        const int fw = int(w / crop.Scale), fh = int(h / crop.Scale);
        *cropFrame = QRect((left + left + w) / 2 - fw / 2 - int(fw * crop.CropX),
                           (top + top + h) / 2 - fh / 2 - int(fh * crop.CropY), fw, fh);
    }
    return picture;
}

// Returns false before anything is painted when the bitmap is not to be had or the regions cannot
// be set. With quick set only a cached bitmap will do.
bool CChromaKeyTool::DrawChromaKeyCell(QPainter& dc, const QRect& cell, const CObjectID& image, bool quick)
{
    const int mode = ViewMode();
    const QColor backdrop = ColorFromColorRef(mode == 1 ? 0x808080 : 0xFFFFFF);
    const QColor hatch = ColorFromColorRef(mode == 1 ? 0x404040 : 0xA0A0A0);
    COwnerCellCtl& list = m_view.GetList();
    // Only selected cells follow the live operation; the others go on showing their stored key.
    const bool live = mode != 0 && IsLive(Operation()) &&
                      list.GetSelectionOrder(COwnerCellCtl::CellRef::Key(m_view.GetCellKey(image))) > 0;
    // The engine's keyed picture has its spill removed already: live keying starts from the
    // unkeyed one.
    const int variant = mode == 0 || live ? 3 : 4;
    ovuImage::ImagePtr bitmap =
        quick ? m_document.GetCachedBitmap(image, variant) : m_document.GetDraftBitmap(image, variant);
    if (!bitmap)
        return false;

    if (live) {
        // The profile and the regions are set on a copy, which leaves the document's bitmap as it
        // is. If no copy can be made, the unkeyed picture is drawn.
        ovuImage::ImagePtr copy;
        if (SUCCEEDED(ovuImage::CreateImage(&copy)) && copy && SUCCEEDED(copy->CopyFrom(bitmap.get()))) {
            std::shared_ptr<ovuImage::IImageChromaProfile> keyer;
            if (SUCCEEDED(ovuImage::QueryInterface(copy, &keyer)))
                Check(keyer->SetProfile(GetProfileText(image)), ovuImage::IID_IImageChromaProfile);
            const ChromaKey key = m_document.GetImageChromaKey(image);
            std::shared_ptr<ovuImage::IImageChromaMattes> regions;
            if ((!key.Opaque.isEmpty() || !key.Garbage.isEmpty()) &&
                SUCCEEDED(ovuImage::QueryInterface(copy, &regions))) {
                const int rotation = m_document.GetImageRotation(image);
                // The angle is rotation / 3600 - 1, so 3600 gives 0 and 1800 gives -0.5. A
                // rotation of 0 is a case of its own: the formula would turn it into -1.
                const float angle = rotation == 0 ? 0.0f : float(rotation) / 3600.0f - 1.0f;
                if (FAILED(regions->SetMattes(QByteArray::fromStdString(FormatChromaKeySamples(key.Opaque)),
                                              QByteArray::fromStdString(FormatChromaKeySamples(key.Garbage)), angle)))
                    return false;
            }
            bitmap = copy;
        }
    }

    QRect frame;
    const QRect picture = GetPictureRect(image, cell, &frame);
    const QRect interior = m_view.GetInteriorRect(cell);
    // A zoomed picture can be larger than the cell, so painting is clipped to the part that lies
    // inside the interior.
    const QRect visible = interior.intersected(picture);
    dc.save();
    dc.setClipRect(visible);
    dc.fillRect(visible, backdrop);
    dc.fillRect(visible, QBrush(hatch, Qt::DiagCrossPattern));

    // Pictures go through the engine's drawing objects, which show a keyed picture's matte.
    const auto drawBitmap = [&dc](const ovuImage::ImagePtr& picture, const QRect& target) {
        std::shared_ptr<ovuImage::IBitmapDrawObject> object;
        if (!picture || FAILED(ovuImage::CreateBitmapDrawObject(&object)) || FAILED(object->SetImage(picture)))
            return false;
        const auto draw = std::dynamic_pointer_cast<ovuImage::IDrawObject>(object);
        if (!draw)
            return false;
        Check(draw->Draw(&dc, QRectF(target)), ovuImage::IID_IDrawObject);
        return true;
    };
    ovuImage::ImagePtr shown = bitmap;
    // The matte takes the place of the picture. shown is emptied first, so if no matte can be had
    // nothing is drawn over the hatch, rather than the colour picture.
    if (mode == 1) {
        std::shared_ptr<ovuImage::IImageRawBitmap> raw;
        shown.reset();
        if (SUCCEEDED(ovuImage::QueryInterface(bitmap, &raw)))
            raw->GetMatte(&shown);
    }
    if (mode == 3) {
        // The background fills the crop frame, not the picture, and is drawn first so that it
        // shows through the keyed parts of the picture.
        const ovuImage::ImagePtr background = m_document.GetImageBackgroundBitmap(image);
        const QSize size = SizeOf(background);
        if (!size.isEmpty())
            drawBitmap(background, ScaleToFill(frame, size.width(), size.height()));
    }
    // This composition mode inverts what is already painted, whatever the brush. It therefore runs
    // only after the matte has really been drawn; otherwise it would invert the bare hatch.
    if (drawBitmap(shown, picture) && mode == 1) {
        dc.setCompositionMode(QPainter::RasterOp_NotDestination);
        dc.fillRect(picture, Qt::black);
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    dc.restore();
    dc.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, hence the -1 to
    // keep the outline on the picture's own edge.
    dc.drawRect(picture.adjusted(0, 0, -1, -1));
    return true;
}

QByteArray CChromaKeyTool::GetProfileText(const CObjectID& image)
{
    // Fine tuning uses one profile from the panel for all images, so it bypasses the per-image
    // cache. The cache holds results for the current operation and its values only, and must be
    // cleared when either changes.
    if (Operation() == kFineTune)
        return m_profileText;
    const auto cached = m_profileCache.find(image);
    if (cached != m_profileCache.end())
        return cached->second;
    const WaitCursor wait;
    const ovuImage::ProfileCalculatorPtr calculator = NewCalculator();
    if (!calculator)
        return QByteArray();
    const ovuImage::ImagePtr raw = m_document.GetDraftBitmap(image, 0);
    QByteArray profile;
    if (raw) {
        if (Operation() == kAutoCompute) {
            Check(ProfileOperationsOf(calculator)->ComputeProfile(raw.get(), m_autoComputeB, m_autoComputeA),
                  ovuImage::IID_IProfileCalculator);
        } else if (Operation() == kSpillReplace) {
            const ChromaKey key = m_document.GetImageChromaKey(image);
            // A spill colour modifies an existing profile, so it is applied only to an image whose
            // key is on and of kind 1. Other images get the profile of the new calculator
            // unchanged.
            if (key.IsOn && key.Kind == 1) {
                Check(calculator->PutProfile(QByteArray::fromStdString(key.Profile)), ovuImage::IID_IProfileCalculator);
                Check(ProfileOperationsOf(calculator)->SetSpillSolid(ovuImage::COLORREF(m_spillColor)), ovuImage::IID_IProfileCalculator);
            }
        }
        Check(calculator->GetProfile(&profile), ovuImage::IID_IProfileCalculator);
    }
    m_profileCache[image] = profile;
    return profile;
}

// Modes and operations

void CChromaKeyTool::SetViewMode(int mode)
{
    if (mode != ViewMode()) {
        // Remembers for each mode which one it was entered from, so that OnRightButton can go
        // back.
        m_prevView[mode] = ViewMode();
        ViewMode() = mode;
        PrimatteViewChange changed;
        FireAppEvent(changed);
    }
    if (m_view.GetTool() != CImagesToolHost::ToolChromaKey)
        m_view.SetTool(CImagesToolHost::ToolChromaKey);
}

void CChromaKeyTool::OnRightButton(UINT flags)
{
    const bool ctrl = flags & MK_CONTROL, shift = flags & MK_SHIFT;
    // No key gives mode 0, Ctrl 1, Shift 3 and both 2. Asking for the current mode returns to the
    // one before it: Ctrl in mode 3 shows the matte and notes 3 for mode 1, and Ctrl again leads
    // back to 3.
    int mode = ctrl ? (shift ? 2 : 1) : (shift ? 3 : 0);
    if (mode == ViewMode())
        mode = m_prevView[mode];
    SetViewMode(mode);
}

void CChromaKeyTool::SetOperation(int operation)
{
    if (m_view.GetTool() != CImagesToolHost::ToolChromaKey)
        m_view.SetTool(CImagesToolHost::ToolChromaKey);
    const int previous = Operation();
    if (operation == previous)
        return;
    Operation() = operation;
    // The cached profiles belong to the operation being left. Drawing reads Operation(), so the
    // new number is set first and the cells then fall back to their stored keys.
    if (previous == kAutoCompute || previous == kSpillReplace) {
        ClearProfileCache();
        RedrawSelected(0);
    }
    // These operations begin from fixed values, zero or the colour in the options, and not from
    // those of their last use. Fine tuning has no start value here, as its profile arrives with a
    // TmpPrimatte event.
    if (operation == kAutoCompute || operation == kSpillReplace) {
        if (operation == kAutoCompute)
            m_autoComputeA = m_autoComputeB = 0;
        else
            m_spillColor = GetOptions().PrimatteSpillSuppressColor;
        RedrawSelected(0);
    }
    // Sent last, so that listeners already find the new operation and its start values.
    PrimatteOpChange changed;
    FireAppEvent(changed);
}

void CChromaKeyTool::ClearProfileCache()
{
    m_profileCache.clear();
}

void CChromaKeyTool::RedrawSelected(int delay)
{
    COwnerCellCtl& list = m_view.GetList();
    for (const COwnerCellCtl::CellId& cell : SelectedCells(list)) {
        if (delay > 0)
            list.ScheduleCellUpdate(COwnerCellCtl::CellRef::Key(cell.key), delay);
        else
            list.RedrawCell(COwnerCellCtl::CellRef::Key(cell.key));
    }
}

// Starts from the image's present key, so its Opaque and Garbage regions survive a new profile.
// The caller commits the undo step.
void CChromaKeyTool::StoreProfile(const CObjectID& image, const QByteArray& profile)
{
    ChromaKey key = m_document.GetImageChromaKey(image);
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = profile.toStdString();
    m_document.SetImageChromaKey(image, key);
}

void CChromaKeyTool::SetKeyingAlgorithm(int algorithm)
{
    const ovuImage::ProfileCalculatorPtr calculator = NewCalculator();
    if (!calculator)
        return;
    ProfileOperationsOf(calculator)->SetAlgorithm(algorithm);
    const QList<CObjectID> images = m_view.GetSelectedImages();
    if (images.isEmpty())
        return;
    // The algorithm is set again for each image, since it has to act on the profile that has just
    // been put into the calculator.
    ReworkProfiles(m_document, calculator, images,
                   [&] { return ProfileOperationsOf(calculator)->SetAlgorithm(algorithm); },
                   [this](const CObjectID& image, const QByteArray& profile) { StoreProfile(image, profile); });
    // One commit after the loop lets a single undo take back the change on all images.
    m_document.CommitUndoStep();
}

void CChromaKeyTool::ApplySpillReplacement(int command)
{
    // Ends the current operation first, even when no image is selected. A live preview would
    // otherwise go on covering the stored profiles, and later samples would go on changing them.
    SetOperation(0);
    const QList<CObjectID> images = m_view.GetSelectedImages();
    if (images.isEmpty())
        return;
    const ovuImage::ProfileCalculatorPtr calculator = NewCalculator();
    if (!calculator)
        return;
    ReworkProfiles(
        m_document, calculator, images,
        [&] {
            switch (command) {
            case ChromaKeyCommand::SpillSolid: return ProfileOperationsOf(calculator)->SetSpillSolid(ovuImage::NO_COLOR);
            case ChromaKeyCommand::SpillLastSolid:
                return ProfileOperationsOf(calculator)->SetSpillSolid(
                    ovuImage::COLORREF(GetOptions().PrimatteSpillSuppressColor));
            case ChromaKeyCommand::SpillComplement: return ProfileOperationsOf(calculator)->SetSpillComplement();
            // Covers SpillDefocus, the remaining one of the four commands that ToolCommands sends
            // here.
            default: return ProfileOperationsOf(calculator)->SetSpillDefocus();
            }
        },
        [this](const CObjectID& image, const QByteArray& profile) { StoreProfile(image, profile); });
    m_document.CommitUndoStep();
}

// Zoom and pan

QList<CObjectID> CChromaKeyTool::ZoomTargets()
{
    // Follows the same rule as the zoomable condition in ToolCommands; the two must change
    // together, or an enabled command would find nothing to act on. An empty list makes zoom, pan
    // and reset do nothing.
    COwnerCellCtl& list = m_view.GetList();
    if (list.GetCellCount() == 0)
        return {};
    QList<CObjectID> images = m_view.GetSelectedImages();
    if (images.isEmpty() && !m_view.GetCellArrange().Arrange && list.GetCurrent() >= 0)
        images << m_view.GetCellImage(list.GetCurrent());
    return images;
}

void CChromaKeyTool::ChangeZoom(const QList<CObjectID>& images, const std::function<void(ViewZoom&)>& change)
{
    for (const CObjectID& image : images) {
        change(m_viewZoom[image]);
        m_view.GetList().RedrawCell(COwnerCellCtl::CellRef::Key(m_view.GetCellKey(image)));
    }
}

void CChromaKeyTool::ZoomView(int steps)
{
    // One step is 0.04 of the fitted size, added and not multiplied.
    const double step = steps * 4 / 100.0;
    const QList<CObjectID> images = ZoomTargets();
    // All images are tested before any is changed, so they zoom together or not at all. With one
    // image at 9.98, a step in would give 10.02, and none of them changes.
    for (const CObjectID& image : images) {
        const double zoom = m_viewZoom[image].zoom + step;
        if (zoom < 0.1 || zoom > 10)
            return;
    }
    ChangeZoom(images, [step](ViewZoom& view) { view.zoom += step; });
}

void CChromaKeyTool::PanView(int dx, int dy)
{
    ChangeZoom(ZoomTargets(), [dx, dy](ViewZoom& view) {
        // A step is a hundredth of the zoomed picture, because GetPictureRect multiplies the pan
        // by the zoomed size: 4 pixels for a picture 400 wide.
        view.panX += dx * 0.01;
        view.panY += dy * 0.01;
    });
}

void CChromaKeyTool::ResetZoom()
{
    ChangeZoom(ZoomTargets(), [](ViewZoom& view) { view = ViewZoom(); });
}

// Mouse

bool CChromaKeyTool::OnPress(const CObjectID& image, bool selected, const QRect& cell, UINT flags, QPoint point)
{
    // Returns true only when a drag begins that OnMove and OnRelease carry on. The cases depend on
    // their order: copying and pasting a key also work on a cell that is not selected, and panning
    // starts anywhere in a selected cell, so both come before the stricter tests for sampling.
    const QRect picture = GetPictureRect(image, cell);
    // A zoomed picture may reach beyond the cell, so the point must lie in both rectangles.
    const bool onPicture = m_view.GetInteriorRect(cell).contains(point) && picture.contains(point);
    const bool ctrl = flags & MK_CONTROL, shift = flags & MK_SHIFT, alt = flags & MK_ALT;
    // Ctrl alone picks up the image's key as the held one and leaves the document unchanged.
    if (onPicture && ctrl && !shift) {
        m_view.SetHeldChromaKey(m_document.GetImageChromaKey(image));
        m_skipClickSelect = true;
        return false;
    }
    // Shift gives the image the held key but keeps its own regions. With Ctrl as well the held
    // Opaque regions replace its own, and with Alt the held Garbage regions do.
    if (onPicture && shift) {
        const ChromaKey own = m_document.GetImageChromaKey(image);
        ChromaKey key = m_view.GetHeldChromaKey();
        if (!ctrl)
            key.Opaque = own.Opaque;
        if (!alt)
            key.Garbage = own.Garbage;
        m_document.SetImageChromaKey(image, key);
        m_document.CommitUndoStep();
        m_skipClickSelect = true;
        return false;
    }
    if (!selected)
        return false;
    if (alt) {
        m_dragStart = m_last = point;
        m_sampleImage = image;
        m_pressed = m_panning = true;
        return true;
    }
    if (!onPicture || m_document.IsBlankImage(image))
        return false;
    // OnRelease commits an undo step only if a sample was sent after this point.
    m_sampleSent = false;
    const int operation = Operation();
    // Protect and garbage areas are always drawn with the band, whatever the sample mode.
    if (operation == kProtectArea || operation == kGarbageArea || SampleMode() == 1) {
        m_dragStart = m_last = point;
        m_sampleImage = image;
        m_sampleCell = cell;
        m_pressed = m_rubberBand = true;
        // A press with Ctrl on the picture has already returned above, so the band starts as an
        // ellipse; OnControlKey may change its shape during the drag.
        m_rubberEllipse = !ctrl;
        UpdateBand(point);
        return true;
    }
    if (SampleMode() == 2) {
        m_dragStart = m_last = point;
        m_sampleImage = image;
        m_sampleCell = cell;
        m_pressed = true;
        TakeSample(image, cell, point, point);
        // The plus and minus operations go on working while the button is held still, since the
        // timer repeats the sample.
        if (operation >= 10 && operation <= 15)
            m_sampleTimer->start();
        return true;
    }
    // Click mode starts no drag, so its undo step is committed here and not left to OnRelease.
    TakeSample(image, cell, point, point);
    m_document.CommitUndoStep();
    return false;
}

void CChromaKeyTool::UpdateBand(QPoint to)
{
    // Made on the first drag as a child of the list, then hidden and reused.
    if (!m_band)
        m_band = std::make_unique<CRubberBand>(&m_view.GetList());
    m_band->Set(m_dragStart, to, m_rubberEllipse);
}

void CChromaKeyTool::OnMove(const CObjectID& image, const QRect& cell, UINT flags, QPoint point)
{
    if (!m_pressed)
        return;
    if (m_rubberBand) {
        UpdateBand(point);
    } else if (m_panning || (flags & MK_ALT)) {
        // Dividing by the zoomed size makes the picture follow the pointer: 20 pixels on a picture
        // 400 wide add 0.05, which GetPictureRect turns back into 20 pixels. The image pressed on
        // is moved, even when the pointer is over another.
        const QRect picture = GetPictureRect(m_sampleImage, cell);
        if (!cell.isEmpty() && !picture.isEmpty()) {
            m_viewZoom[m_sampleImage].panX += double(point.x() - m_last.x()) / picture.width();
            m_viewZoom[m_sampleImage].panY += double(point.y() - m_last.y()) / picture.height();
            m_view.GetList().RedrawCell(COwnerCellCtl::CellRef::Key(m_view.GetCellKey(m_sampleImage)));
        }
    } else if (!image.IsEmpty() && m_view.GetInteriorRect(cell).contains(point) &&
               GetPictureRect(image, cell).contains(point) && point != m_last && SampleMode() == 2) {
        TakeSample(m_sampleImage, cell, point, point);
    }
    // The next pan step is measured from here, and OnControlKey redraws the band up to this point.
    m_last = point;
}

// Ends the drag without adding a region or taking a sample, and tells whether there was a band to
// end. OnRelease uses it too, just to take the band down.
bool CChromaKeyTool::CancelRubberBand()
{
    if (!m_rubberBand)
        return false;
    m_rubberBand = false;
    m_pressed = false;
    if (m_band)
        m_band->hide();
    return true;
}

void CChromaKeyTool::OnControlKey(bool repeated)
{
    if (!m_rubberBand)
        return;
    // A call with repeated set makes the band a rectangle, one without it an ellipse. The band is
    // redrawn only when its shape changes.
    const bool ellipse = !repeated;
    if (ellipse != m_rubberEllipse) {
        m_rubberEllipse = ellipse;
        UpdateBand(m_last);
    }
}

void CChromaKeyTool::OnRelease(const QRect& cell, QPoint point)
{
    // Kept before CancelRubberBand clears the flag, as the code below still has to know whether a
    // band was drawn.
    const bool band = m_rubberBand;
    CancelRubberBand();
    // Stopped before the commit below, so that no repeated sample falls after the undo step it
    // belongs to.
    m_sampleTimer->stop();
    m_pressed = m_panning = false;
    if (band) {
        // AddRegion commits its own undo step. A marquee sample sets m_sampleSent instead and is
        // committed below, like the samples of a continuous drag.
        if (Operation() == kProtectArea)
            AddRegion(true, m_sampleImage, m_sampleCell, m_dragStart, point);
        else if (Operation() == kGarbageArea)
            AddRegion(false, m_sampleImage, m_sampleCell, m_dragStart, point);
        else if (SampleMode() == 1)
            TakeSample(m_sampleImage, cell, m_dragStart, point);
    }
    if (m_sampleSent) {
        m_sampleSent = false;
        m_document.CommitUndoStep();
    }
}

void CChromaKeyTool::OnDoubleClick(const CObjectID& image)
{
    // Without an entry the image is drawn with the default zoom and pan again.
    m_viewZoom.erase(image);
    m_view.GetList().RedrawCell(COwnerCellCtl::CellRef::Key(m_view.GetCellKey(image)));
}

void CChromaKeyTool::OnTimer()
{
    // Empty when the last TakeSample got no sample, and there is then nothing to repeat.
    if (m_sampleVariant.vt != VT_EMPTY)
        SendSample(m_sampleVariant);
}

// Samples and regions

void CChromaKeyTool::TakeSample(const CObjectID& image, const QRect& cell, QPoint a, QPoint b)
{
    if (image.IsEmpty() || m_document.IsBlankImage(image))
        return;
    const ovuImage::ImagePtr bitmap = m_document.GetDraftBitmap(image, 0);
    const QSize size = SizeOf(bitmap);
    if (size.isEmpty())
        return;
    const QRect pic = GetPictureRect(image, cell);
    // One corner on the picture is enough; the clamping below cuts off what lies outside.
    if (!pic.contains(a) && !pic.contains(b))
        return;
    const auto toPixels = [&](QPoint p) {
        // Converts list coordinates to bitmap pixels. With the picture at left 50 and 200 wide and
        // a bitmap 800 wide, x = 100 becomes 50 * 800 / 200 = 200.
        return QPoint(MulDiv(p.x() - pic.left(), size.width(), pic.width()),
                      MulDiv(p.y() - pic.top(), size.height(), pic.height()));
    };
    const QPoint pa = toPixels(a), pb = toPixels(b);
    const int left = std::clamp(std::min(pa.x(), pb.x()), 0, size.width());
    const int top = std::clamp(std::min(pa.y(), pb.y()), 0, size.height());
    // The added 1 makes right and bottom exclusive, so a click, where both points are equal, still
    // covers one pixel: 200 to 201.
    const int right = std::clamp(std::max(pa.x(), pb.x()), 0, size.width()) + 1;
    const int bottom = std::clamp(std::max(pa.y(), pb.y()), 0, size.height()) + 1;
    // Cleared first, so that a failed read leaves it empty and the timer does not repeat an old
    // sample.
    if (const HRESULT hr = VariantClear(&m_sampleVariant); FAILED(hr))
        ThrowComError(hr);
    std::shared_ptr<ovuImage::IImageRawBitmap> raw;
    ovuImage::QueryInterface(bitmap, &raw);
    // Compared with S_OK and not with SUCCEEDED, so any other success code counts as no sample.
    if (raw && raw->GetRegionSample(left, top, right, bottom, &m_sampleVariant) == S_OK) {
        SendSample(m_sampleVariant);
        m_sampleSent = true;
    }
}

void CChromaKeyTool::SendSample(const VARIANT& sample)
{
    const QList<CObjectID> images = m_view.GetSelectedImages();
    if (images.isEmpty())
        return;
    // The event goes out for every operation. Only after it do operation 0 and the live ones stop,
    // as they take no sample into a stored profile.
    PrimatteSendSample sent(sample);
    m_document.FireEvent(sent);
    const int operation = Operation();
    if (operation == 0 || IsLive(operation))
        return;
    const ovuImage::ProfileCalculatorPtr calculator = NewCalculator();
    if (!calculator)
        return;
    // The sample is applied to all selected images, not just the one it was taken from. It may be
    // one of many in a drag, so the commit is left to OnPress or OnRelease.
    ReworkProfiles(m_document, calculator, images,
                   [&] { return ProfileOperationsOf(calculator)->ApplySample(operation, sample); },
                   [this](const CObjectID& image, const QByteArray& profile) { StoreProfile(image, profile); });
}

void CChromaKeyTool::AddRegion(bool opaque, const CObjectID& image, const QRect& cell, QPoint a, QPoint b)
{
    if (image.IsEmpty() || m_document.IsBlankImage(image))
        return;
    const QSize size = SizeOf(m_document.GetDraftBitmap(image, 0));
    const QRect pic = GetPictureRect(image, cell);
    if (size.isEmpty() || pic.isEmpty())
        return;
    const auto toPixels = [&](QPoint p) {
        return QPoint(MulDiv(p.x() - pic.left(), size.width(), pic.width()),
                      MulDiv(p.y() - pic.top(), size.height(), pic.height()));
    };
    const QPoint pa = toPixels(a), pb = toPixels(b);
    // Regions are stored in thousandths of the bitmap, which makes them independent of its
    // resolution: pixels 200 to 600 of 800 become 250 and 750. The first number is 1 for an
    // ellipse and 0 for a rectangle. Min and max make the direction of the drag irrelevant.
    const ChromaKeySample region{m_rubberEllipse ? 1 : 0, MulDiv(1000, std::min(pa.x(), pb.x()), size.width()),
                                 MulDiv(1000, std::min(pa.y(), pb.y()), size.height()),
                                 MulDiv(1000, std::max(pa.x(), pb.x()), size.width()),
                                 MulDiv(1000, std::max(pa.y(), pb.y()), size.height())};
    // Only the list of regions grows; the profile, its kind and whether the key is on stay as they
    // were.
    ChromaKey key = m_document.GetImageChromaKey(image);
    (opaque ? key.Opaque : key.Garbage).append(region);
    m_document.SetImageChromaKey(image, key);
    m_document.CommitUndoStep();
}

// The panel's previews

void CChromaKeyTool::StoreDefaultKeys(const QByteArray& profile)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = profile.toStdString();
    for (const CObjectID& image : m_view.GetSelectedImages()) {
        // A null profile means that each image gets its own, worked out by GetProfileText for the
        // current operation. An empty profile that is not null is stored as it is, the same for
        // all images.
        if (profile.isNull()) {
            ChromaKey own = key;
            own.Profile = GetProfileText(image).toStdString();
            m_document.SetImageChromaKey(image, own);
        } else {
            m_document.SetImageChromaKey(image, key);
        }
    }
    m_document.CommitUndoStep();
}

// Handles the three value events of the panels and returns true for them, also when a value brings
// no change; any other event returns false.
bool CChromaKeyTool::OnPanelEvent(Event& event)
{
    // A panel's value previews on the selected cells while it moves; its final value stores
    // the keys of the selected images.
    const auto follow = [this](bool final, auto held, const auto& value, bool keysChange, const QByteArray& profile) {
        if (!final) {
            if (value != held) {
                // held is a tuple of references made by std::tie, so this assignment writes the
                // tool's own members although the tuple is passed by value.
                held = value;
                // Profiles worked out from the old values must go before the cells are drawn
                // again. Fine tuning passes false, because its profile is never cached.
                if (keysChange)
                    ClearProfileCache();
                RedrawSelected(500);
            }
        } else if (m_view.HasSelection() && NewCalculator() != nullptr) {
            StoreDefaultKeys(profile);
        }
        return true;
    };
    if (auto* values = EventCast<PrimatteAutoComputeValues>(event))
        return follow(values->final, std::tie(m_autoComputeA, m_autoComputeB), std::tie(values->a, values->b), true,
                      QByteArray());
    if (auto* colour = EventCast<PrimatteSpillSuppressColorValues>(event))
        return follow(colour->final, std::tie(m_spillColor), std::tie(colour->colour), true, QByteArray());
    // A null profile from the panel is passed on as an empty one that is not null, since
    // StoreDefaultKeys would take null as a request to work out a profile for each image.
    if (auto* tuned = EventCast<TmpPrimatte>(event))
        return follow(tuned->final, std::tie(m_profileText), std::tie(tuned->profile), false,
                      tuned->profile.isNull() ? QByteArray("") : tuned->profile);
    return false;
}

// Commands

int CChromaKeyTool::OperationOfCommand(int id)
{
    // An id outside the table gives 0, the same number as no operation.
    for (const auto& [command, operation] : kOperationCommands) {
        if (command == id)
            return operation;
    }
    return 0;
}

CommandHandlers CChromaKeyTool::ToolCommands()
{
    using namespace ChromaKeyCommand;
    // Changing a key needs an open document with a store that is not read-only. Choosing a mode or
    // an operation does not, so those rows go without this condition.
    const auto writable = [this] { return m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly(); };
    // Zoom and pan act on the selected images, else on the current cell while the cells are
    // not arranged; they choose the tool first.
    const auto zoomable = [this] {
        const COwnerCellCtl& list = m_view.GetList();
        return m_view.HasSelection() ||
               (!m_view.GetCellArrange().Arrange && list.GetCellCount() > 0 && list.GetCurrent() >= 0);
    };
    // Wraps a change so that the tool is current before it runs.
    const auto inTool = [this](std::function<void()> change) {
        return [this, change = std::move(change)] {
            if (m_view.GetTool() != CImagesToolHost::ToolChromaKey)
                m_view.SetTool(CImagesToolHost::ToolChromaKey);
            change();
        };
    };
    // Rows are collected here by command and get their menu texts from GiveLooks at the end,
    // matched by id. The spill rows bring their own texts.
    std::vector<CommandHandler> rows;
    // Relies on the four view commands having consecutive ids in the order of the view modes,
    // starting at ViewUnkeyed. The algorithm commands rely on the same from Algorithm0.
    for (int mode = 0; mode < 4; ++mode)
        rows.push_back({ViewUnkeyed + mode, [this, mode] { SetViewMode(mode); }, {}, [mode] { return ViewMode() == mode; }});
    // The sample modes in the order of their numbers: click, marquee (a rubber band), continuous.
    for (const auto& [id, mode] : {std::pair{SampleClick, 0}, std::pair{SampleMarquee, 1}, std::pair{SampleContinuous, 2}})
        rows.push_back({id, [mode = mode] { SampleMode() = mode; }, {}, [mode = mode] { return SampleMode() == mode; }});
    // The operations that take a region show no mark of their own.
    for (const auto& [id, operation] : kOperationCommands) {
        // Rows without a mark get an empty function in place of the test for the current
        // operation.
        const bool marked = operation != kSpillReplace && operation != kProtectArea && operation != kGarbageArea;
        rows.push_back({id, [this, operation = operation] { SetOperation(operation); }, {},
                        marked ? std::function<bool()>([operation = operation] { return Operation() == operation; })
                               : std::function<bool()>()});
    }
    for (const int algorithm : {0, 1, 2}) {
        rows.push_back({Algorithm0 + algorithm,
                        [this, algorithm] {
                            // Tested again when the command runs, apart from the condition that
                            // the row carries.
                            if (!m_document.IsReadOnly())
                                SetKeyingAlgorithm(algorithm);
                        },
                        writable});
    }
    const std::pair<int, const char*> spill[] = {{SpillLastSolid, "&Last solid color"},
                                                 {SpillSolid, "&Solid color"},
                                                 {SpillComplement, "&Complement"},
                                                 {SpillDefocus, "&Defocus"}};
    for (const auto& [id, text] : spill) {
        rows.push_back({id, text,
                        [this, id = id] {
                            if (!m_document.IsReadOnly())
                                ApplySpillReplacement(id);
                        },
                        writable});
    }
    const std::pair<int, std::function<void()>> views[] = {
        {ZoomIn, [this] { ZoomView(1); }},        {ZoomOut, [this] { ZoomView(-1); }},
        {ZoomReset, [this] { ResetZoom(); }},     {PanLeft, [this] { PanView(-1, 0); }},
        {PanRight, [this] { PanView(1, 0); }},    {PanUp, [this] { PanView(0, -1); }},
        {PanDown, [this] { PanView(0, 1); }},
    };
    for (const auto& [id, change] : views)
        rows.push_back({id, inTool(change), zoomable});
    // The tool's items of the mode's Chroma key menu.
    GiveLooks(rows, {
        {ViewUnkeyed, "View &unkeyed image\tCtrl+Alt+1"},
        {ViewMatte, "View &matte\tCtrl+Alt+2"},
        {ViewKeyed, "View &keyed image\tCtrl+Alt+3"},
        {ViewOnBackground, "&View image on background\tCtrl+Alt+4"},
        {AutoCompute, "&Auto compute\tCtrl+Alt+A"},
        {SelectBackground, "&Select background color\tCtrl+Alt+S"},
        {CleanBackground, "Clean &background\tCtrl+Alt+B"},
        {CleanForeground, "Clean &foreground\tCtrl+Alt+F"},
        {SpillSponge, "Spill sponge"},
        {MatteSponge, "Matte sponge"},
        {FineTune, "Fine &tune"},
        {MoreSpill, "Spill plus"},
        {LessSpill, "Spill minus"},
        {MoreMatte, "Matte plus"},
        {LessMatte, "Matte minus"},
        {MoreDetail, "Detail plus"},
        {LessDetail, "Detail minus"},
        {SampleClick, "&Click\tCtrl+Alt+Num-"},
        {SampleContinuous, "C&ontinuous\tCtrl+Alt+Num+"},
        {SampleMarquee, "&Marquee\tCtrl+Alt+Num*"},
        {ZoomIn, "Zoom &in\tAlt+PgDn"},
        {ZoomOut, "Zoom &out\tAlt+PgUp"},
        {ZoomReset, "&Zoom reset\tAlt+Home"},
        // The spill replacement menus begin with it.
        {PickSolid, "&Pick solid color ..."},
    });
    return CommandHandlers(std::move(rows));
}

std::optional<bool> CChromaKeyTool::OnUpdateCommand(int id)
{
    return m_commands.Update(id);
}

bool CChromaKeyTool::IsCommandChecked(int id)
{
    // A command without a checked state counts as not checked.
    return m_commands.Checked(id).value_or(false);
}

bool CChromaKeyTool::OnCommand(int id)
{
    return m_commands.Run(id);
}
