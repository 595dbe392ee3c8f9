// The images view itself: its cells and their fill, the pictures from the thumbnail cache,
// the tool bar and panels, and the document's events and requests.

#include "modes/images/imagesview.h"

#include "controls/cellsizepopup.h"
#include "controls/dialogunits.h"
#include "document/core/document.h"
#include "document/images/imageoperations.h"
#include "document/images/imageprocessing.h"
#include "document/store/barcodeevents.h"
#include "document/resources/aspectratios.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/store/selectevents.h"
#include "document/store/busyindicator.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/optionsevents.h"
#include "foundation/texthelpers.h"
#include "imaging/bitmapsources.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/ovuimage.h"
#include "modes/common/celllayoutbar.h"
#include "modes/common/colorref.h"
#include "modes/common/jobevents.h"
#include "modes/common/selectedcells.h"
#include "modes/images/chromakeytool.h"
#include "modes/images/heightsdlgs.h"
#include "modes/images/heightstool.h"
#include "modes/images/imagefacesdlg.h"
#include "modes/images/imagefilterdlg.h"
#include "modes/images/imageprimattedlg.h"
#include "modes/images/imagepanelevents.h"
#include "modes/images/primatteevents.h"
#include "modes/images/thumbnailcache.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"
#include "platform/prompt.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

const QString kSection = ImagesSettings::Section();
const QString kCellPrefix = QStringLiteral("Cell");

// The largest grid the cell-size pop-up offers.
constexpr int kLargestAcross = 16;
constexpr int kLargestDown = 16;

// The image an event of one of the kinds names; none for another event.
template <class... Kinds>
std::optional<CObjectID> ImageNamedBy(Event& event)
{
    // Each kind is tested in turn, and the cast is evaluated only for a kind that matched, so the
    // event is never read as a type it is not. Without a match the optional stays empty and the
    // caller's else-if chain goes on.
    std::optional<CObjectID> image;
    ((IsEvent<Kinds>(event) ? void(image = static_cast<Kinds&>(event).image) : void()), ...);
    return image;
}

// A cell's item is a pointer to a CObjectID on the heap, carried by the list as an opaque value. A
// null item reads as the empty id, so callers test IsEmpty and not the pointer.
CObjectID ItemImage(CellItem item)
{
    return item ? *reinterpret_cast<const CObjectID*>(item) : CObjectID();
}

// The keyed picture's colours with every pixel opaque, as the drafts are shown.
QImage OpaqueAsDrafts(QImage pixels)
{
    // The loop below treats a line as plain QRgb values, which needs this format. It is also not
    // premultiplied, so raising the alpha keeps the true colour: 0x40102030 becomes 0xFF102030.
    if (pixels.format() != QImage::Format_ARGB32)
        pixels.convertTo(QImage::Format_ARGB32);
    const int width = pixels.width(), height = pixels.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xFF000000u;
    }
    return pixels;
}

// The picture as a loader hands it to the thumbnails, labelled with the space of its colours.
QImage PictureThumbnail(const ovuImage::ImagePtr& picture)
{
    return LabelledThumbnail(BitmapToQImage(picture), IsSrgbFromOwnProfile(picture));
}

// Thumbnails of linked picture files are decoded on the workers straight from the file, at
// the smallest reduced scale that still covers the cell.
QImage LoadReduced(const QString& path, const QSize& size)
{
    // Every failure on the way gives a null image; nothing is thrown here for a file that does not
    // load.
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK)
        return QImage();
    auto extended = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
    if (!extended)
        return QImage();
    // The loader hands in the full size and gets back the size wanted: a 6000 x 4000 picture for a
    // 300 x 300 cell is asked for at 300 x 200.
    const ovuImage::SizeChooser chooser = [size](const QSize& full) {
        return full.scaled(size, Qt::KeepAspectRatio);
    };
    if (extended->LoadFileReduced(path, chooser) != S_OK)
        return QImage();
    return PictureThumbnail(picture);
}

} // namespace

class CImagesView::CListCtl : public COwnerCellCtl {
public:
    explicit CListCtl(CImagesView* view)
        : COwnerCellCtl(1, 1, OCS_DEFERDRAW | OCS_MULTISELECT, view), m_view(view)
    {
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        COwnerCellCtl::focusInEvent(event);
        // OnDrawCell frames the current cell according to whether the list has the focus, so
        // gaining it has to repaint.
        Redraw();
    }

private:
    CImagesView* m_view;
};

CImagesView::CImagesView(CTheDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document), m_thumbnails(std::make_unique<CThumbnailCache>())
{
    m_numberFont = CellTextFont(7.2);
    m_labelFont = CellTextFont(7);
    m_fileNameFont = CellTextFont(7);

    m_toolBar = BuildViewCellLayoutBar(*this, kImageCellLayout);

    // The tools are made before the panels because the chroma panel is handed the chroma tool's
    // rows.
    m_heights = std::make_unique<CHeightsTool>(*this);
    m_chromaTool = std::make_unique<CChromaKeyTool>(*this);
    m_filterPanel = new CImageFilterDlg(m_document, this);
    m_chromaPanel = new CImagePrimatteDlg(
        m_document, m_chromaTool->Rows(), [this](int id) { RunEnabled(id); }, this);
    m_chromaPanel->hide();
    // Remembered so that a later options event can tell whether this one option changed and the
    // panels need a new layout.
    m_facesPanelOption = GetOptions().ImagesCorrectUseFaceDetect;
    m_facesPanel = new CImageFacesDlg(m_document, this);
    m_facesPanel->hide();
    connect(m_facesPanel, &CImageFacesDlg::command, this, [this](int id) { RunCommand([&] { RunEnabled(id); }); });
    m_heightsPanel = new CImageHeightsDlg(m_document, this);
    m_heightsPanel->hide();
    connect(m_heightsPanel, &CImageHeightsDlg::detect, this,
            [this] { RunCommand([&] { RunEnabled(ImagesCommand::DetectHeights); }); });

    m_list = new CListCtl(this);
    m_list->Create(WS_VISIBLE | WS_VSCROLL, QRect(0, 0, 100, 100), this, 0);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->installEventFilter(this);
    setFocusProxy(m_list);

    connect(m_thumbnails.get(), &CThumbnailCache::Ready, this, &CImagesView::OnPictureReady);
    // With a zero interval the timer fires from the event loop once the current drawing is over.
    // Cells only queue the pictures they lack while drawing; the reading is done in the timer's
    // call.
    m_wantTimer = new QTimer(this);
    m_wantTimer->setSingleShot(true);
    m_wantTimer->setInterval(0);
    connect(m_wantTimer, &QTimer::timeout, this, [this] { RunCommand([this] { RequestWantedPicture(); }); });

    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->Subscribe(this);
    m_document.Subscribe(this);

    m_cellArrange.Load(kSection, kCellPrefix);
    m_settings.Load();
    ApplyCellLayout();
    // The view starts in the closed state, disabled and empty, until the document's event about an
    // open job leads OnEvent to OpenList.
    CloseList();
}

CImagesView::~CImagesView()
{
    SaveCellArrange();
    m_settings.Save();
    // The cells go while this object is still a whole CImagesView: their ids are freed through
    // OnDeleteCellItem. The list itself is a child widget, destroyed only in the QWidget
    // destructor, when the callback's class is already gone.
    m_list->DeleteAllCells();
}

void CImagesView::SaveCellArrange() const
{
    m_cellArrange.Save(kSection, kCellPrefix);
}

void CImagesView::FireEvent(Event& event)
{
    m_document.FireEvent(event);
}

void CImagesView::FireSelectionChange()
{
    ImageSelectionChangeEvent event;
    FireEvent(event);
}

// A document without a store or without an open job counts as read-only too, so one test covers
// all three cases.
bool CImagesView::IsReadOnly()
{
    return !m_document.HasStore() || !m_document.IsOpen() || m_document.IsReadOnly();
}

// Layout

void CImagesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The children are placed first, so that the grid is applied to a list that already has its
    // new size.
    LayoutChildren(width(), height());
    ApplyCellLayout();
}

void CImagesView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_list->setFocus();
    ImagesFocusEvent focus;
    FireEvent(focus);
}

void CImagesView::LayoutChildren(int width, int height)
{
    // The tool bar keeps the bottom edge, the panels stack down from the top and the list gets
    // what is left. With a height of 600, a bar of 30, a filter of 40 and a heights panel of 80,
    // the list starts at 120 and is 450 high.
    const int bar = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, height - bar, width, bar);
    int top = 0;
    if (m_filterPanel) {
        const int filter = m_filterPanel->sizeHint().height();
        m_filterPanel->setGeometry(0, 0, width, filter);
        top += filter;
    }
    // The tool panels stand under the filter, one under the other, while their tool is chosen.
    const std::pair<QWidget*, bool> tools[] = {
        {m_facesPanel, (m_tool == ToolCrop || m_tool == ToolFaces) && m_facesPanelOption},
        {m_heightsPanel, m_tool == ToolHeights},
        {m_chromaPanel, m_tool == ToolChromaKey},
    };
    for (const auto& [panel, shown] : tools) {
        if (!panel)
            continue;
        // A hidden panel adds nothing to top, so the next shown one and the list move up into its
        // place.
        panel->setVisible(shown);
        if (shown) {
            const int panelHeight = panel->sizeHint().height();
            panel->setGeometry(0, top, width, panelHeight);
            top += panelHeight;
        }
    }
    // In a window lower than its bar and panels the remainder would be negative; the list then
    // gets height 0.
    m_list->setGeometry(0, top, width, std::max(0, height - bar - top));
}

void CImagesView::WalkSelectedBusy(const QString& text, const std::function<void(const CObjectID&)>& work)
{
    // The selection is copied before the walk, so work that changes the selection or the cells
    // does not change which images are visited.
    const QList<CObjectID> images = GetSelectedImages();
    if (images.isEmpty())
        return;
    const std::unique_ptr<CProgress> busy = BeginBusy(text, 1);
    // One RunCommand surrounds the whole loop, not each image: an exception from the work leaves
    // the loop, and the remaining images are not touched.
    RunCommand([&] {
        for (int i = 0; i < images.size(); ++i) {
            if (busy->IsCancelled())
                break;
            // Set before the work on the image, so three images show 33, 66 and 100, the last
            // already while the third is being worked on.
            busy->SetPercent((i + 1) * 100 / int(images.size()));
            work(images[i]);
        }
    });
}

void CImagesView::ApplyCellLayout()
{
    // The single-picture tool overrides the grid without touching m_cellArrange, so choosing
    // another tool brings the user's arrangement back.
    if (m_tool == ToolSingle) {
        m_list->SetCellLayout(1, 1);
        return;
    }
    ApplyCellGrid(*m_list, m_cellArrange, kLargestAcross, kLargestDown);
}

void CImagesView::SetTool(int tool)
{
    if (tool == m_tool)
        return;
    // The tool is stored first because both calls below read it: LayoutChildren to choose the
    // panels, ApplyCellLayout to choose between one cell and the grid.
    m_tool = tool;
    LayoutChildren(width(), height());
    ApplyCellLayout();
    m_list->Redraw();
}

// Cells

int CImagesView::GetCellKey(const CObjectID& image)
{
    // Gives the key of the image's cell and inserts a cell if there is none, so Refill and
    // AddImageCell call it to add images without risking duplicates. Keys are kept in the map and
    // not indexes, since an index shifts when cells are inserted, removed or sorted.
    const auto found = m_cellKeys.find(image);
    if (found != m_cellKeys.end())
        return found->second;
    const COwnerCellCtl::CellId cell =
        m_list->InsertCellSorted(reinterpret_cast<CellItem>(new CObjectID(image)), VARIANT());
    m_cellKeys[image] = cell.key;
    return cell.key;
}

CObjectID CImagesView::GetCellImage(int index) const
{
    // An index out of range gives the empty id, so callers may pass the negative index that stands
    // for no cell.
    if (index < 0 || index >= m_list->GetCellCount())
        return CObjectID();
    return ItemImage(m_list->GetCellData(index));
}

QList<CObjectID> CImagesView::GetSelectedImages() const
{
    QList<CObjectID> images;
    for (const COwnerCellCtl::CellId& cell : SelectedCells(*m_list))
        images << GetCellImage(cell.index);
    return images;
}

CStringW CImagesView::GetCellCaption(const CObjectID& image)
{
    // An image without a match entry, or with an empty one, has no caption. A miscellaneous match
    // shows the text of the entry itself, other matches the display name of the object they point
    // to.
    if (!m_document.HasImageMatchEntry(image))
        return CStringW();
    const CObjectID entry = m_document.GetImageMatchEntry(image);
    if (entry.IsEmpty())
        return CStringW();
    const CObjectRef object = m_document.GetMatchObject(entry);
    if (object.kind == COrderObject::Miscellaneous)
        return m_document.GetMatchText(entry);
    return m_document.GetObjectDisplayName(object);
}

// Orders cells by image number: image 12 against image 7 gives 1 and goes after it, 7 against 12
// gives -1. Both numbers are asked of the document at each comparison, which is why Refill avoids
// sorting this way when it fills an empty list.
int CImagesView::CompareImages(const CObjectID& a, const CObjectID& b)
{
    return m_document.GetImageNumber(b) < m_document.GetImageNumber(a) ? 1 : -1;
}

void CImagesView::UpdateColourTransform()
{
    // Both transforms are gathered in locals and handed to the cache together after the try. The
    // second may fail when the first is already set, so the handler clears both and the cache
    // never gets a mixed pair.
    std::shared_ptr<const IcmTransform> transform, srgb;
    try {
        DisplayDevice device(screen());
        DocSourceSpace source(m_document);
        ZelphIcmTransform icm(device, source);
        // The same object is switched from one image type to the other, so Current has to be read
        // after each switch and before the next.
        icm.OnRenderIcm(ImageTypeIndividual);
        transform = icm.Current();
        icm.OnRenderIcm(kOwnProfileIcmType);
        srgb = icm.Current();
    } catch (...) {
        // A job whose colour settings cannot be read shows its pictures unconverted, as the
        // render devices draw them then.
        transform = nullptr;
        srgb = nullptr;
    }
    m_thumbnails->SetColourTransforms(std::move(transform), std::move(srgb));
}

void CImagesView::OpenList()
{
    RunCommand([&] {
        // The transforms are set before the fill, so that pictures requested for the new cells
        // find them in place. The open flag also comes before Refill, which does nothing while it
        // is false.
        UpdateColourTransform();
        m_open = true;
        Refill();
        m_list->setEnabled(true);
    });
}

void CImagesView::CloseList()
{
    // Brings the view back to the state without a job; the constructor uses it as well. The flag
    // goes first, so that a Refill arriving from here on returns at once.
    m_open = false;
    m_pictureFailures.clear();
    m_toldLeftOut.clear();
    m_leftOutToShow.clear();
    m_list->setEnabled(false);
    m_list->DeleteAllCells();
    // The keys belong to the cells just deleted, so the map has to be emptied with them; a key
    // left behind would make GetCellKey believe that the image still has a cell.
    m_cellKeys.clear();
    m_dragSnapshots.clear();
    m_deferredImages.clear();
    m_cropView = CObjectID();
    m_wanted.clear();
    m_thumbnails->Clear();
}

// Brings the cells in line with the ids from GetImageIds: cells no longer wanted go, missing ones
// are added, and the others keep their cell and key. It serves the first fill, the filter, a
// refresh and the end of a bulk change alike.
void CImagesView::Refill()
{
    if (!m_open)
        return;
    // While the view is not shown the fill is only noted as pending; SetActive makes up for it
    // when the view appears.
    if (m_shown.PutOff())
        return;
    m_shown.Done();
    RunCommand([&] {
        // Drawing is held back while cells come and go. The earlier state is kept and put back
        // below, not simply switched on, in case a caller had already turned drawing off.
        const bool redraw = m_list->SetRedraw(false);
        const QList<CObjectID> ids = GetImageIds();
        const std::set<CObjectID> wanted(ids.begin(), ids.end());
        // The index moves on only past a cell that stays, because a removal shifts the next cell
        // into the same place: of A, B, C with B unwanted, C stands at index 1 after the removal
        // and is tested there.
        for (int index = 0; index < m_list->GetCellCount();) {
            const CObjectID image = GetCellImage(index);
            if (!wanted.count(image))
                RemoveImageCell(image);
            else
                ++index;
        }
        if (m_list->GetCellCount() == 0) {
            // An empty list is filled in number order by appending, so that neither the
            // insertions nor the sort ask the store for numbers again and again.
            std::vector<std::pair<int, CObjectID>> numbered;
            numbered.reserve(wanted.size());
            for (const CObjectID& image : wanted)
                numbered.emplace_back(m_document.GetImageNumber(image), image);
            std::stable_sort(numbered.begin(), numbered.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [number, image] : numbered) {
                auto item = std::make_unique<CObjectID>(image);
                // The unique_ptr owns the id until InsertCell has returned, so an exception from
                // the insertion does not leak it.
                const COwnerCellCtl::CellId cell =
                    m_list->InsertCell(m_list->GetCellCount(), reinterpret_cast<CellItem>(item.get()), VARIANT());
                item.release(); // the list's now, given back in OnDeleteCellItem
                m_cellKeys[image] = cell.key;
            }
        } else {
            // Cells that exist are merely looked up here and missing ones inserted. The sort
            // afterwards covers the cells that stayed, whose numbers may have changed since they
            // were placed.
            for (const CObjectID& image : wanted)
                GetCellKey(image);
            m_list->SortCells();
        }
        m_list->SetRedraw(redraw);
        ApplyCellLayout();
        m_list->Redraw();
    });
}

void CImagesView::SetActive(bool active)
{
    // The order matters: the view must count as shown before Refill and the selections, which
    // would otherwise put themselves off again, and the fill must precede the selection so that
    // the cell to select exists.
    m_shown.SetShown(active);
    m_filterPanel->SetActive(active);
    if (!active)
        return;
    if (m_shown.IsPending())
        Refill();
    // At most one of the two is waiting, since SelectImage and SelectImages each clear the other's
    // request when they store their own. The latest request made while hidden wins.
    if (!m_pendingImage.IsEmpty()) {
        const CObjectID image = m_pendingImage;
        m_pendingImage = CObjectID();
        SelectImage(image);
    } else if (!m_pendingImages.isEmpty()) {
        const QList<CObjectID> images = m_pendingImages;
        m_pendingImages.clear();
        SelectImages(images);
    }
}

bool CImagesView::RemoveImageCell(const CObjectID& image)
{
    const auto found = m_cellKeys.find(image);
    if (found == m_cellKeys.end())
        return false;
    // The cell, its key and its thumbnail go together, so that no map entry outlives its cell. The
    // cell is addressed by key because the stored value is no index.
    m_list->DeleteCell(COwnerCellCtl::CellRef::Key(found->second));
    m_cellKeys.erase(found);
    m_thumbnails->Remove(image);
    return true;
}

void CImagesView::AddImageCell(const CObjectID& image, bool select)
{
    RunCommand([&] {
        if (!IsImageShown(image))
            return;
        // While m_capturing is set no cell is added; the image is put on the deferred list. There
        // is one select flag for the whole list, so the last image added decides it.
        if (m_capturing) {
            m_deferredImages << image;
            m_selectDeferred = select;
            return;
        }
        // The key is held across the sort, which may move the new cell to another index.
        const LONG key = GetCellKey(image);
        m_list->SortCells();
        if (select) {
            m_list->EnsureVisible(COwnerCellCtl::CellRef::Key(key));
            m_list->SelectCell(COwnerCellCtl::CellRef::Key(key), false);
        }
    });
}

void CImagesView::SelectImage(const CObjectID& image)
{
    // A hidden view may still have an unfinished fill, so the wish is kept for SetActive instead
    // of being looked up now.
    if (!m_shown.IsShown()) {
        m_pendingImage = image;
        m_pendingImages.clear();
        return;
    }
    const auto found = m_cellKeys.find(image);
    // An image without a cell, for example one the filter leaves out, changes nothing: the present
    // selection stays.
    if (found == m_cellKeys.end())
        return;
    m_list->SelectCell(COwnerCellCtl::CellRef::Key(found->second), true);
    m_list->EnsureVisible(COwnerCellCtl::CellRef::Key(found->second));
}

void CImagesView::SelectImages(const QList<CObjectID>& images)
{
    if (!m_shown.IsShown()) {
        m_pendingImages = images;
        m_pendingImage = CObjectID();
        return;
    }
    // A single image takes the path that also scrolls to its cell; a selection of several leaves
    // the scroll position alone.
    if (images.size() == 1) {
        SelectImage(images.first());
        return;
    }
    m_list->SelectCell(-1, false);
    // OnSelectionChanged tells the others only while this flag is set. It is off during the loop,
    // so that selecting twenty images ends in the one event fired below and not in one for each
    // image.
    m_notifySelection = false;
    for (const CObjectID& image : images) {
        const auto found = m_cellKeys.find(image);
        if (found != m_cellKeys.end())
            m_list->SetSelected(COwnerCellCtl::CellRef::Key(found->second), true);
    }
    m_notifySelection = true;
    FireSelectionChange();
}

void CImagesView::InvalidateImage(const CObjectID& image)
{
    const auto found = m_cellKeys.find(image);
    if (found == m_cellKeys.end())
        return;
    // Dropping the thumbnail makes the next drawing ask for the picture anew. The noted failure
    // has to go as well, or RequestWantedPicture would go on skipping the image although its
    // content has changed.
    m_thumbnails->Remove(image);
    m_pictureFailures.erase(image);
    m_list->DrawCellNow(COwnerCellCtl::CellRef::Key(found->second));
}

void CImagesView::RedrawImageCell(const CObjectID& image)
{
    // Only draws again with the thumbnail at hand; when the picture itself has changed,
    // InvalidateImage is the one to call.
    const auto found = m_cellKeys.find(image);
    if (found != m_cellKeys.end())
        m_list->DrawCellNow(COwnerCellCtl::CellRef::Key(found->second));
}

void CImagesView::InvalidateAllImages()
{
    // Only the cells on the visible page are scheduled, and the count cuts off a last page that is
    // not full: with 15 cells, the first visible at 12 and a page of 6, cells 12 to 14 are
    // updated.
    for (int index = m_list->GetFirstVisible();
         index < m_list->GetCellCount() && index < m_list->GetFirstVisible() + m_list->GetPageSize(); ++index)
        m_list->ScheduleCellUpdate(index, 250);
}

// Pictures

void CImagesView::RequestPicture(const CObjectID& image, const QSize& size)
{
    // Chooses the cheapest source that serves: the linked file itself, else the store's draft,
    // else the final picture when the draft is too small. The document is read here, and the
    // loader takes along what it needs by value because it runs later on a worker.
    if (m_thumbnails->IsPending(image) || m_document.IsBlankImage(image))
        return;
    CThumbnailCache::Loader loader;
    // A linked file shown without any setting of its own is read on the workers; anything
    // else is the store's draft with its settings applied.
    if (m_document.IsLinkedImage(image) && !m_document.GetImageAdjustments(image).HasProcessing() &&
        m_document.GetImageColorCorrection(image).IsZero() && m_document.GetImageRotation(image) == 0 &&
        !m_document.GetImageChromaKey(image).IsOn) {
        const QString path = QString::fromStdU16String(m_document.GetLinkedImageFile(image));
        if (!path.isEmpty())
            loader = [path, size] { return LoadReduced(path, size); };
    }
    if (!loader) {
        // Reached too by a linked image whose path is empty. Without a draft nothing is requested
        // and the cell stays without a picture.
        const ovuImage::ImagePtr cached = m_document.GetDraftBitmap(image, 4);
        if (!cached)
            return;
        // The conversion runs on the workers, on a copy of the store's draft: the copy
        // shares the pixels until either side changes them.
        ovuImage::ImagePtr draft;
        if (ovuImage::CreateImage(&draft) != S_OK || FAILED(draft->CopyFrom(cached.get())))
            return;
        // The test below fits the draft into the cell and compares widths. A 400 x 300 draft in an
        // 800 x 800 cell would be shown at 800 x 600, wider than it is, so the final picture is
        // wanted; in a 200 x 200 cell it is shown at 200 x 150 and suffices.
        LONG width = 0, height = 0;
        draft->GetWidth(&width);
        draft->GetHeight(&height);
        // A cell grown past the draft gets its picture made from the final one on the workers;
        // when that cannot be made the draft stands for the cell's size, not asked for again.
        if (QSize(int(width), int(height)).scaled(size, Qt::KeepAspectRatio).width() > width) {
            if (CFinalPictureReader reader = m_document.GetFinalPictureReader(image)) {
                // Asked now and captured as a plain value, so that the worker need not turn to the
                // document.
                const bool keyed = m_document.GetImageChromaKey(image).IsOn;
                loader = [reader = std::move(reader), size, draft, keyed] {
                    QImage large;
                    try {
                        large = reader(size);
                    } catch (...) {
                        // The draft is shown instead, as for a final picture that does not decode.
                    }
                    if (large.isNull())
                        return PictureThumbnail(draft);
                    // The cell shows a keyed picture as its draft does: whole, its matte not drawn.
                    if (keyed)
                        large = OpaqueAsDrafts(std::move(large));
                    return large;
                };
            }
        }
        if (!loader)
            loader = [draft] { return PictureThumbnail(draft); };
    }
    m_thumbnails->Request(image, size, std::move(loader));
}

// The cell at position 0 stands for all of them, so one size serves every request. Each side is at
// least 64: an interior of 50 x 90 asks for 64 x 90.
QSize CImagesView::PictureSize() const
{
    return GetInteriorRect(m_list->GetPositionRect(0)).size().expandedTo(QSize(64, 64));
}

void CImagesView::WantPicture(const CObjectID& image)
{
    // A cell drawn several times before the timer fires is queued once. Starting a running timer
    // merely sets it going anew.
    if (!m_wanted.contains(image))
        m_wanted << image;
    m_wantTimer->start();
}

void CImagesView::RequestWantedPicture()
{
    // Works through the queue until one request has gone out, then leaves the rest to the next
    // timer call, so that the window can react between two pictures. Images that need nothing are
    // dropped without ending the turn.
    while (!m_wanted.isEmpty()) {
        const CObjectID image = m_wanted.takeFirst();
        const auto found = m_cellKeys.find(image);
        // A cell paged away since it was drawn waits until it is seen again.
        if (found == m_cellKeys.end() || !m_list->IsCellVisible(COwnerCellCtl::CellRef::Key(found->second)))
            continue;
        // An image that failed before is passed over, otherwise each drawing of its cell would
        // start the same failure again.
        if (m_thumbnails->Covers(image, PictureSize()) || m_thumbnails->IsPending(image) ||
            m_pictureFailures.count(image))
            continue;
        if (RequestPictureOnce(image))
            break;
    }
    // Armed before the failure below is thrown, as that leaves the method; the pictures still
    // queued would otherwise wait for the next drawing.
    if (!m_wanted.isEmpty())
        m_wantTimer->start();
    if (m_pictureFailure) {
        // One report for a run of pictures that fail; the cells stay empty meanwhile.
        std::exception_ptr failure;
        // Taken out of the member before it is thrown, so the next timer call does not report it a
        // second time.
        std::swap(failure, m_pictureFailure);
        std::rethrow_exception(failure);
    }
}

bool CImagesView::RequestPictureOnce(const CObjectID& image)
{
    try {
        RequestPicture(image, PictureSize());
        return true;
    } catch (...) {
        // Only the first failure is kept for the report, and the test has to come before the
        // insertion, after which the set is no longer empty. The set empties when the job closes
        // or InvalidateImage has removed its entries, and the next failure is then reported again.
        if (m_pictureFailures.empty())
            m_pictureFailure = std::current_exception();
        m_pictureFailures.insert(image);
        return false;
    }
}

void CImagesView::OnPictureReady(const QString& image)
{
    // The picture arrives from a worker after a delay in which the cell may have been removed; it
    // is then ignored.
    const auto found = m_cellKeys.find(CObjectID(image));
    if (found != m_cellKeys.end())
        m_list->RedrawCell(COwnerCellCtl::CellRef::Key(found->second));
}

void CImagesView::DrawCellCaption(QPainter& dc, const QRect& band, const CObjectID& image)
{
    const DialogBaseUnits units = GetDialogBaseUnits();
    const QString number = QStringLiteral("  %1  ").arg(m_document.GetImageNumber(image));
    const QFontMetrics metrics(m_numberFont);
    // The sizes follow the dialog font. With a base height of 16 the plate is 15 high, and in the
    // band of 24 that OnDrawCell passes it starts 4 below the top.
    const int boxHeight = int(units.y * 7.8 / 8);
    const QRect box(band.left() + units.x / 4, band.top() + (band.height() - boxHeight) / 2,
                    metrics.horizontalAdvance(number), boxHeight);
    // The state is saved because the clip set for the label would otherwise cut off whatever is
    // drawn next with the same painter.
    dc.save();
    dc.fillRect(box.translated(units.x / 4, units.x / 4), QColor(0x40, 0x40, 0x40));
    const bool off = m_document.IsImageOff(image);
    QColor fill = Qt::white;
    // A COLORREF holds red in its lowest byte, so this is red DC, green F0, blue FF, a light blue.
    // The folder colour goes before the grey of an image that is off; the text colour still shows
    // that it is off.
    if (m_document.IsFolderImage(image))
        fill = ColorFromColorRef(0xFFF0DC);
    else if (off)
        fill = QColor(0xC4, 0xC4, 0xC4);
    dc.fillRect(box, fill);
    dc.setPen(QColor(0x80, 0x80, 0x80));
    dc.drawRect(box.adjusted(0, 0, -1, -1));
    dc.setFont(m_numberFont);
    dc.setPen(off ? QColor(0x40, 0x40, 0x40) : QColor(Qt::black));
    dc.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, number);

    const QString label = QString::fromStdU16String(GetCellCaption(image));
    if (!label.isEmpty()) {
        // The label gets the space from just right of the number plate to the end of the band;
        // longer text is cut off there by the clip.
        const QRect labelRect(QPoint(box.right() + 1 + units.x * 3 / 4, box.top()), QPoint(band.right(), box.bottom()));
        dc.setFont(m_labelFont);
        dc.setPen(Qt::black);
        dc.setClipRect(labelRect);
        dc.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
    dc.restore();
}

// The owner interface

void CImagesView::OnDeleteCellItem(COwnerCellCtl*, CellItem item)
{
    // Frees the id allocated in GetCellKey or released to the list in Refill. No other code may
    // delete it while the cell lives.
    delete reinterpret_cast<CObjectID*>(item);
}

bool CImagesView::OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                             int pass)
{
    const CObjectID image = GetCellImage(index);
    // In a bulk change removals are not followed cell by cell, so a cell may name an image that is
    // already gone. It is drawn as empty space until the Refill at the end removes it.
    if (index < 0 || (m_bulkChange && !m_document.ImageExists(image))) {
        dc.fillRect(clip, ColorFromColorRef(m_settings.ColorVoid));
        return true;
    }
    const bool selected = ctl->GetSelectionOrder(index) > 0;
    dc.fillRect(cell, ColorFromColorRef(selected ? m_settings.ColorSelected : m_settings.ColorBackground));
    COwnerCellCtl::DrawCellFrame(dc, cell, ctl->GetCurrent() == index && ctl->hasFocus(), selected);
    // Starts as true, so that a drawing broken off by an exception counts as finished and is not
    // asked for again and again.
    bool complete = true;
    RunCommand([&] {
        complete = DrawImageCell(dc, cell, image, pass == CELL_PASS_QUICK);
        const int band = GetDialogBaseUnits().y * 12 / 8;
        DrawCellCaption(dc, QRect(QPoint(cell.left() + 1, cell.bottom() - band + 1), QPoint(cell.right() - 1, cell.bottom() - 1)),
                        image);
    });
    // Only the quick pass may report an unfinished cell and so call for another pass. After any
    // other pass the cell counts as done, even if its picture is still on the way.
    return complete || pass != CELL_PASS_QUICK;
}

void CImagesView::TellLeftOutPictures(const CObjectID& image, bool withoutMask, bool withoutBackground)
{
    QStringList words;
    if (withoutMask)
        words << m_document.GetImageMaskLeftOut(image);
    if (withoutBackground)
        words << m_document.GetImageBackgroundPreviewLeftOut(image);
    for (const QString& said : words) {
        // Once for each damaged mask or background, however many images show without it:
        // what follows the image's number names it.
        if (said.isEmpty() || !m_toldLeftOut.insert(said.section(QStringLiteral(": "), 1)).second)
            continue;
        // Told after the drawing, which a message box must not interrupt.
        if (m_leftOutToShow.isEmpty() && !m_leftOutShowing)
            QTimer::singleShot(0, this, [this] { ShowLeftOutPictures(); });
        // The timer set above fires only from the event loop, so this line is in the list by then.
        // Further lines find the list filled and set no second timer; while a box is open, the
        // loop in ShowLeftOutPictures picks them up.
        m_leftOutToShow << said;
    }
}

void CImagesView::ShowLeftOutPictures()
{
    // One box, not one per mask: cells drawn while it is open add their lines to the next.
    while (!m_leftOutToShow.isEmpty()) {
        const QString lines = m_leftOutToShow.join(QLatin1String("\n\n"));
        // Emptied before the box opens: the box runs its own event loop, and lines added meanwhile
        // have to be left for the next round, not cleared unread.
        m_leftOutToShow.clear();
        m_leftOutShowing = true;
        AfxMessageBox(lines, MB_OK | MB_ICONWARNING);
        m_leftOutShowing = false;
    }
}

int CImagesView::OnCompareCells(COwnerCellCtl*, int, CellItem itemA, int, CellItem itemB)
{
    return CompareImages(ItemImage(itemA), ItemImage(itemB));
}

void CImagesView::OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index)
{
    // The view's own flag holds for one click and is used up here, also when it was the chroma
    // tool that asked for the skip.
    if (m_skipClickSelect || m_chromaTool->IsSkippingClickSelect()) {
        m_skipClickSelect = false;
        return;
    }
    // With the chroma-key tool a click on a selected cell leaves the selection alone; a click used
    // on the picture would otherwise reduce several selected images to one.
    if (m_tool == ToolChromaKey && index >= 0 && ctl->GetSelectionOrder(index) > 0)
        return;
    // The qualified call goes straight to the control's own selection handling, past any override.
    ctl->COwnerCellCtl::OnCellClickSelect(flags, index);
}

void CImagesView::OnSelectionChanged(COwnerCellCtl*, int index)
{
    if (m_notifySelection)
        FireSelectionChange();
    // The index may stand for no cell, as when the selection was cleared; there is then no image
    // to follow.
    const CObjectID image = GetCellImage(index);
    if (image.IsEmpty())
        return;
    RunCommand([&] {
        // Notes the crop the image has in the chosen view at the moment it is selected, before any
        // dragging changes it.
        m_dragSnapshots[image].crop = m_document.GetImageCropScale(image, m_cropView);
        if (m_document.HasImageMatchEntry(image)) {
            const CObjectID entry = m_document.GetImageMatchEntry(image);
            // An image matched to an item sends that item out as selected too, so that windows
            // listening for items follow the image.
            if (!entry.IsEmpty() && m_document.IsMatchedToItem(entry)) {
                ItemSelectEvent follow(m_document.GetMatchItem(entry), 3);
                FireEvent(follow);
            }
        }
    });
}

void CImagesView::AnswerSelectionRequest(ImageSelectionRequestEvent& request) const
{
    // The answer tells which field to read: 0 for no selection, 1 for one image in image, 2 for
    // several in images.
    const int count = m_list->GetSelectedCount();
    if (count == 0) {
        request.answer = 0;
        return;
    }
    if (count == 1) {
        request.answer = 1;
        request.image = GetCellImage(m_list->GetFirstSelected().index);
        return;
    }
    // The order the user picked them in: the first picked is the one the others follow.
    QList<QPair<int, CObjectID>> picked;
    // The cells are collected first and then sorted by the order of picking. If cell 7 was picked
    // before cell 3, they have the orders 1 and 2, and image 7's cell comes first in the answer.
    for (const COwnerCellCtl::CellId& cell : SelectedCells(*m_list))
        picked << qMakePair(m_list->GetSelectionOrder(cell.index), GetCellImage(cell.index));
    std::stable_sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<CObjectID> images;
    for (const auto& one : picked)
        images << one.second;
    request.answer = 2;
    // A list that already holds the same images is left untouched.
    if (request.images != images)
        request.images = images;
}

void CImagesView::AnswerSetRequest(ImageSetRequestEvent& request) const
{
    const int count = m_list->GetCellCount();
    // Rest and Next count from the first selected cell: with five cells and index 2 selected, Rest
    // gives 2, 3 and 4, Next gives 3. A negative index, for no selection, gives an empty list in
    // both.
    const int first = m_list->GetFirstSelected().index;
    QList<CObjectID> images;
    switch (request.scope) {
    case ImageSetRequestEvent::All:
        // Taken from the cells and not from the document, so images without a cell are not part of
        // the answer.
        for (int index = 0; index < count; ++index)
            images << GetCellImage(index);
        break;
    case ImageSetRequestEvent::Rest:
        for (int index = std::max(first, 0); first >= 0 && index < count; ++index)
            images << GetCellImage(index);
        break;
    case ImageSetRequestEvent::Selected: images = GetSelectedImages(); break;
    case ImageSetRequestEvent::Next:
        if (first >= 0 && first + 1 < count)
            images << GetCellImage(first + 1);
        break;
    default: break;
    }
    // Also set for an empty list or an unknown scope: it says that the request was answered, not
    // that there are images.
    request.answer = 1;
    request.images = images;
}

long CImagesView::OnEvent(EventSource*, Event& event)
{
    // FollowJob tells the opening and closing of a job from the other events, so OnJobEvent deals
    // only with what happens in between.
    return FollowJob(
        event, [this] { OpenList(); }, [this] { CloseList(); }, [this](Event& other) { OnJobEvent(other); });
}

// What changes in the open job, and what the other windows ask of the view.
void CImagesView::OnJobEvent(Event& event)
{
    // An event is taken by the first branch that recognises it, so the order of the branches
    // counts where an event could suit two of them.
    if (auto* message = EventCast<MessageEvent>(event)) {
        OnPanelKey(*message);
    } else if (auto* added = EventCast<ImageAddedEvent>(event)) {
        if (!m_bulkChange)
            AddImageCell(added->image, added->follow);
    } else if (auto* removed = EventCast<ImageRemovedEvent>(event)) {
        if (!m_bulkChange)
            RemoveImageCell(removed->image);
    } else if (const auto image = ImageNamedBy<ImageReplacedEvent, ImageChangedEvent>(event)) {
        if (!m_bulkChange)
            InvalidateImage(*image);
    } else if (const auto image = ImageNamedBy<ImageStatusEvent, ImageRetouchedEvent, ImageColorCorrectChangeEvent,
                                               ImageChromaKeyChangeEvent, ImageRotationChangeEvent,
                                               ImageFaceChangeEvent, ImageForFolderEvent>(event)) {
        InvalidateImage(*image);
    } else if (const auto image = ImageNamedBy<ImageCropScaleChangeEvent, ImageMarksChangeEvent>(event)) {
        // The thumbnail holds the whole picture: only its placing or the marks over it changed.
        const auto found = m_cellKeys.find(*image);
        if (found != m_cellKeys.end())
            m_list->DrawCellNow(COwnerCellCtl::CellRef::Key(found->second));
    } else if (EventCast<ImageDraftSizeChanged>(event)) {
        // Thumbnails made from drafts of the old size are of no use now; the later redraw asks for
        // new ones as cells are drawn.
        m_thumbnails->Clear();
        m_list->RedrawLater(250);
    } else if (EventCast<ImageMultipleBeginEvent>(event)) {
        // Until the end event, additions and removals are left alone and made up for by one
        // Refill. The flag has to be cleared before drawing resumes there, since OnDrawCell reads
        // it as well.
        m_bulkChange = true;
    } else if (EventCast<ImageMultipleEndEvent>(event)) {
        m_bulkChange = false;
        Refill();
    } else if (EventCast<FileRefreshEvent>(event) || EventCast<PrimaryImageIsFirstChangeEvent>(event)) {
        Refill();
    } else if (EventCast<AspectRatiosChangeEvent>(event) || EventCast<DetailTagsChangedEvent>(event) ||
               EventCast<DetailFieldsChangedEvent>(event)) {
        // The plates name their subjects, families and folders by the job's fields and name
        // templates.
        m_list->Redraw();
    } else if (EventCast<OptionsChange>(event)) {
        // The event does not say which option changed, so the value is compared with the
        // remembered one and other changes cost no new layout.
        if (GetOptions().ImagesCorrectUseFaceDetect != m_facesPanelOption) {
            m_facesPanelOption = GetOptions().ImagesCorrectUseFaceDetect;
            // The faces tool shows the panel as the crop tool does.
            if (m_tool == ToolCrop || m_tool == ToolFaces) {
                LayoutChildren(width(), height());
                ApplyCellLayout();
            }
        }
    } else if (auto* select = EventCast<ImageSelectEvent>(event)) {
        // Flag 0 names one image in id, flag 1 several in more; other values are ignored.
        if (select->flag == 0)
            SelectImage(select->id);
        else if (select->flag == 1)
            SelectImages(select->more);
    } else if (auto* scan = EventCast<BCImageEvent>(event)) {
        // A scan is left alone while the view is not shown.
        if (m_shown.IsShown())
            OnBarcode(scan->text);
    } else if (auto* selection = EventCast<ImageSelectionRequestEvent>(event)) {
        AnswerSelectionRequest(*selection);
    } else if (auto* request = EventCast<ImageSetRequestEvent>(event)) {
        AnswerSetRequest(*request);
    } else if (auto* match = EventCast<MatchSelectEvent>(event)) {
        if (!match->entry.IsEmpty() && m_document.HasMatchImage(match->entry))
            SelectImage(m_document.GetMatchImage(match->entry));
    } else if (EventCast<ImageFilterEvent>(event)) {
        // A changed filter changes what GetImageIds returns, so the cells are compared with it
        // anew.
        Refill();
    } else if (EventCast<PrimatteViewChange>(event)) {
        m_list->Redraw();
    } else if (EventCast<PrimatteOpChange>(event)) {
        // The panel shows the page of the new operation once it has seen the change too.
        QTimer::singleShot(0, this, [this] { LayoutChildren(width(), height()); });
    } else if (m_chromaTool->OnPanelEvent(event)) {
    } else if (auto* chosen = EventCast<ImageViewSelectEvent>(event)) {
        // Reached only by events the chroma tool did not take; the empty branch above ends the
        // chain for those it did. The view chosen here is also the one OnSelectionChanged reads
        // the crop for, and CloseList sets it back to the default.
        m_cropView = chosen->view;
        m_list->Redraw();
    }
}
