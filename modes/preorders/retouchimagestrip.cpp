// The retouching page's image strip: the images of the selected rows, drawn with their codes, opened and exported.

#include "modes/preorders/retouchpage.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/splitters.h"
#include "controls/textbackdrop.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/match/matchobjects.h"
#include "document/orders/orderevents.h"
#include "document/store/peopletypes.h"
#include "document/ui/editimage.h"
#include "export/imagesexportdlg.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "foundation/systemhelpers.h"
#include "imaging/bitmapsources.h"
#include "platform/widetext.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

// The filter bits of the store's request list.

#include <QPainter>
#include <QPolygon>

#include <climits>

namespace {

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

// Windows rectangles end one past their last pixel.
int Right(const QRect& r)
{
    // Qt's QRect::right() gives the last pixel inside, so the width is added instead: a rectangle
    // with left 10 and width 5 yields 15 here, while QRect::right() yields 14. Callers subtract 1
    // wherever they need the last pixel itself.
    return r.left() + r.width();
}
int Bottom(const QRect& r)
{
    return r.top() + r.height();
}

} // namespace

// ---- the image strip ---------------------------------------------------------------------

std::pair<CObjectID, QStringList> CRetouchPage::CellImage(int index) const
{
    // The cell text is the image id followed by tab-separated package codes, as OnGridSelChanged
    // builds it: "id\tA\tB" gives the id and the list A, B. Splitting yields at least one part
    // even for empty text, so takeFirst has something to take.
    QStringList parts = VariantToQString(m_cells->GetCellValue(index)).split(QLatin1Char('\t'));
    const CObjectID image(parts.takeFirst().toStdU16String());
    return {image, parts};
}

// Returns the images in cell order, not in the order they were selected. An image listed under two
// order keys has two cells and appears twice if both are selected.
QList<CObjectID> CRetouchPage::SelectedCellImages() const
{
    QList<CObjectID> images;
    for (int index = 0; index < m_cells->GetCellCount(); ++index) {
        if (m_cells->GetSelectionOrder(index) != 0)
            images << CellImage(index).first;
    }
    return images;
}

// Rebuilds the strip in two steps: it first gathers the images behind the selected rows, grouped
// by order key, then replaces all cells with them. Selection is not read from the old cells; it
// comes back from m_targetMarks, which OnCellClickSelect keeps.
void CRetouchPage::OnGridSelChanged()
{
    // The set drops repeats within one order, so an image requested both directly and through its
    // folder gets one cell there. Under a different order key it gets another cell.
    std::map<CStringW, std::set<CObjectID>> shown;
    for (int row = m_grid->GetNextSelectedRow(-1); row >= 0; row = m_grid->GetNextSelectedRow(row)) {
        const auto [key, id] = RowKey(row);
        QList<CRetouch> requests;
        // A row without a request id stands for the whole order and contributes all the retouches
        // of its group; a key with no group contributes nothing.
        if (id.empty()) {
            if (const auto group = m_groups.find(key); group != m_groups.end()) {
                for (const auto& [retouchId, retouch] : group->second.retouches)
                    requests << retouch;
            }
        } else {
            requests << FindRetouch(key, id);
        }
        for (const CRetouch& retouch : requests) {
            const COrderObject& target = retouch.Object;
            // An image target is taken as it is, while a folder, subject or family is expanded to
            // all its images. Other kinds, and containers with an empty key, add no cells.
            if (target.kind == COrderObject::Image) {
                shown[key].insert(target.key);
            } else if ((target.kind == COrderObject::Folder || target.kind == COrderObject::Subject ||
                        target.kind == COrderObject::Family) &&
                       !target.key.IsEmpty()) {
                for (const CObjectID& image : m_document.GetObjectImages(target))
                    shown[key].insert(image);
            }
        }
    }
    m_cells->SetRedraw(false);
    m_cells->DeleteAllCells();
    for (const auto& [key, images] : shown) {
        // The set holds the images in id order, so they are copied to a list that SortImages can
        // put in display order.
        QList<CObjectID> list(images.begin(), images.end());
        SortImages(key, list);
        const auto group = m_groups.find(key);
        for (const CObjectID& image : list) {
            QString text = image.toQString();
            if (group != m_groups.end()) {
                if (const auto used = group->second.imagePackages.find(image);
                    used != group->second.imagePackages.end()) {
                    for (const CStringW& code : used->second)
                        text += QLatin1Char('\t') + AsQString(code);
                }
            }
            const COwnerCellCtl::CellId cell = m_cells->InsertCellSorted(0, VariantFromQString(text));
            const auto mark = m_targetMarks.find(image);
            // Marks are stored by image, so a choice survives a rebuild even though cell indexes
            // change. An image never clicked has no entry, and one switched off has a false entry;
            // both stay unselected.
            if (cell.index >= 0 && mark != m_targetMarks.end() && mark->second)
                m_cells->SetSelected(cell.index, true);
        }
    }
    m_cells->SetRedraw(true);
    m_cells->Redraw();
    emit commandsChanged();
}

void CRetouchPage::SortImages(const CStringW& orderKey, QList<CObjectID>& images)
{
    const auto found = m_groups.find(orderKey);
    // A null group makes CompareImages skip the package test, so images of an unknown order are
    // ranked by the remaining rules alone.
    const COrderGroup* group = found == m_groups.end() ? nullptr : &found->second;
    std::stable_sort(images.begin(), images.end(),
                     [&](const CObjectID& a, const CObjectID& b) { return CompareImages(group, a, b); });
}

// Tells whether a goes before b. The tests run from strongest to weakest: used in a package of
// this order, having a match entry, the matched object's name, having poses, the poses themselves,
// and finally the image number.
bool CRetouchPage::CompareImages(const COrderGroup* group, const CObjectID& a, const CObjectID& b)
{
    if (group) {
        const bool usedA = group->imagePackages.count(a) > 0;
        const bool usedB = group->imagePackages.count(b) > 0;
        if (usedA != usedB)
            return usedA;
    }
    const bool matchedA = m_document.HasImageMatchEntry(a);
    const bool matchedB = m_document.HasImageMatchEntry(b);
    if (matchedA != matchedB)
        return matchedA;
    const auto byNumber = [&] { return m_document.GetImageNumber(a) < m_document.GetImageNumber(b); };
    // Both images have the same match state by now, so this one test covers the pair. It must
    // precede the owner lookup, which reads the match entries of both.
    if (!matchedA)
        return byNumber();
    const CObjectRef ownerA = m_document.GetMatchObject(m_document.GetImageMatchEntry(a));
    const CObjectRef ownerB = m_document.GetMatchObject(m_document.GetImageMatchEntry(b));
    if (ownerA != ownerB) {
        // Names are compared without regard to case. Two different owners with the same name are
        // separated by image number.
        const int c = CompareNoCase(AsQString(m_document.GetObjectDisplayName(ownerA)), AsQString(m_document.GetObjectDisplayName(ownerB)));
        return c != 0 ? c < 0 : byNumber();
    }
    const CPoseSet posesA = m_document.GetImagePoses(a);
    const CPoseSet posesB = m_document.GetImagePoses(b);
    if (posesA.empty() != posesB.empty())
        return !posesA.empty();
    // An empty posesA means both sets are empty here, because a difference was settled just above.
    if (posesA.empty() || std::equal(posesA.begin(), posesA.end(), posesB.begin(), posesB.end()))
        return byNumber();
    // Poses are compared one by one and a shorter set goes before a longer one that begins with
    // it: {A} precedes {A, B}.
    return std::lexicographical_compare(posesA.begin(), posesA.end(), posesB.begin(), posesB.end());
}

bool CRetouchPage::OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                              int pass)
{
    if (ctl != m_cells)
        return ctl->OnDrawCell(dc, index, cell, clip, pass);
    const bool selected = index >= 0 && m_cells->GetSelectionOrder(index) != 0;
    // The background is painted before the early return, so the area without a cell (a negative
    // index) and the page before loading are still filled.
    dc.fillRect(clip, index < 0 ? Rgb(224, 224, 224) : selected ? Rgb(144, 144, 144) : Rgb(208, 208, 208));
    if (!m_loaded || index < 0)
        return true;
    dc.save();
    dc.setClipRect(clip);
    dc.setPen(selected ? Rgb(128, 128, 128) : Rgb(160, 160, 160));
    dc.setBrush(Qt::NoBrush);
    // A one-pixel pen draws an outline one pixel wider and taller than the rectangle given, so the
    // size is reduced to keep the border inside the cell.
    dc.drawRect(cell.adjusted(0, 0, -1, -1));
    const auto [image, codes] = CellImage(index);
    const DialogBaseUnits units = GetDialogBaseUnits();
    const int m = units.y * 4 / 8;
    const int n = units.x * 4 / 4;
    const int h = Dy(9.5);
    const int g = Dy(2);
    // The picture takes what the caption leaves. With cell top 0, height 100, n 8, h 19 and g 4,
    // the picture covers rows 8 to 68 and the caption rows 73 to 91, with g rows between them.
    const QRect picture(QPoint(cell.left() + m, cell.top() + n),
                        QPoint(Right(cell) - m - 1, Bottom(cell) - h - g - n - 1));
    const QRect caption(QPoint(cell.left() + m, Bottom(cell) - h - n), QPoint(Right(cell) - m - 1, Bottom(cell) - n - 1));
    const bool drawn = DrawCellImage(dc, picture, image, pass == CELL_PASS_QUICK);
    // Kept in a variable rather than called inside the && below, which would skip the caption
    // whenever the picture could not be drawn.
    const bool captionDone = DrawCellCaption(dc, caption, image, codes);
    dc.restore();
    return drawn && captionDone;
}

bool CRetouchPage::DrawCellImage(QPainter& dc, const QRect& rect, const CObjectID& image, bool quick)
{
    ovuImage::ImagePtr bitmap = m_document.GetCachedBitmap(image, 4);
    if (!bitmap) {
        // The quick pass uses only a bitmap that is already cached; the draft is requested in the
        // other passes. False reports that the picture has not been drawn.
        if (quick)
            return false;
        bitmap = m_document.GetDraftBitmap(image, 4);
        if (!bitmap)
            return false;
    }
    QImage picture = BitmapToQImage(bitmap);
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return false;
    try {
        DisplayDevice display(screen());
        DocSourceSpace space(m_document);
        ZelphIcmTransform(display, space).Apply(picture, PictureIcmType(bitmap, ImageTypeIndividual));
    } catch (...) {
        // Colour settings that cannot be read leave the thumbnail as it is stored.
    }
    const QRect fit = ScaleToFit(rect, picture.width(), picture.height());
    QRect drawn = ScaleToFill(fit, picture.width(), picture.height());
    const CCropScale crop = m_document.GetImageCropScale(image, CObjectID());
    // The shift is taken from the size before scaling, then the rectangle grows equally on all
    // sides. For a width of 120, CropX 0.1 moves it 12 pixels right and Scale 1.5 adds 30 on each
    // side, making it 180 wide.
    drawn.translate(int(drawn.width() * crop.CropX), int(drawn.height() * crop.CropY));
    const int growX = int(drawn.width() * (crop.Scale - 1) / 2);
    const int growY = int(drawn.height() * (crop.Scale - 1) / 2);
    drawn.adjust(-growX, -growY, growX, growY);

    dc.save();
    // Intersecting keeps the cell's own clip in force and cuts off whatever the crop pushes
    // outside fit. The white fill and hatching remain visible where the picture is transparent or
    // does not reach.
    dc.setClipRect(fit, Qt::IntersectClip);
    dc.fillRect(rect, Qt::white);
    dc.fillRect(rect, QBrush(Rgb(192, 192, 192), Qt::DiagCrossPattern));
    dc.drawImage(drawn, picture);
    dc.restore();

    const int s = Dx(8.5);
    const int u = Dy(8.5);
    // The primary mark, for images of objects with more than one.
    if (m_document.HasImageMatchEntry(image)) {
        const CObjectID entry = m_document.GetImageMatchEntry(image);
        const CObjectRef owner = m_document.GetMatchObject(entry);
        if (owner.kind == COrderObject::Folder || owner.kind == COrderObject::Subject ||
            owner.kind == COrderObject::Family) {
            const QList<CObjectID> entries = m_document.GetMatchesForObject(owner);
            if (entries.size() > 1) {
                CObjectID primary;
                for (const CObjectID& each : entries) {
                    if (!m_document.IsMatchPrimary(each))
                        continue;
                    primary = each;
                    // With several primary entries the option decides which counts: if B and C of
                    // A, B, C are primary, stopping at the first gives B, and running on gives C.
                    if (m_document.IsPrimaryImageFirst())
                        break;
                }
                // Red means the object has no primary entry, dark that this image is the primary
                // one, light grey that another image is.
                const QColor colour = primary.IsEmpty() ? Rgb(255, 96, 96)
                                      : primary == entry ? Rgb(32, 32, 32)
                                                         : Rgb(196, 196, 196);
                const QPoint a(Right(fit) - 1, Bottom(fit) - 1);
                const QPoint b(Right(fit) - s - 1, Bottom(fit) - 1);
                const QPoint c(Right(fit) - 1, Bottom(fit) - u - 1);
                dc.setPen(Qt::NoPen);
                dc.setBrush(colour);
                dc.drawPolygon(QPolygon({a, b, c}));
                dc.setPen(Qt::white);
                dc.drawLine(b, c);
            }
        }
    }
    // Images with a retouch count get a blue triangle in the top left corner, opposite the primary
    // mark, so both can show at once.
    if (m_document.GetImageRetouchCount(image) != 0) {
        const QPoint a(fit.left(), fit.top());
        const QPoint b(fit.left() + s, fit.top());
        const QPoint c(fit.left(), fit.top() + u);
        dc.setPen(Qt::NoPen);
        dc.setBrush(Rgb(64, 64, 192));
        dc.drawPolygon(QPolygon({a, b, c}));
        dc.setPen(Qt::black);
        dc.drawLine(b, c);
    }

    // The file name on a lightened strip at the bottom.
    QFont font = dc.font();
    // Qt needs a pixel size above zero, hence the lower bound of 1 for very small units.
    font.setPixelSize(std::max(1, Dy(7)));
    font.setWeight(QFont::Normal);
    dc.setFont(font);
    const QString name = AsQString(m_document.GetImageFileName(image, GetOptions().ViewImageTagExt));
    const QFontMetrics metrics(font);
    // The label is as wide as the name plus padding but leaves a margin inside the picture. On a
    // very narrow picture the width drops to zero or below and the label is left out.
    const int labelWidth = std::min(fit.width() - Dx(16), metrics.horizontalAdvance(name) + Dx(3));
    const int labelHeight = metrics.height() + Dy(1.5);
    if (labelWidth > 0 && labelHeight > 0) {
        const QRect label((fit.left() + Right(fit)) / 2 - labelWidth / 2, Bottom(fit) - Dy(3) - labelHeight, labelWidth,
                          labelHeight);
        // Lightening changes the image's pixels directly, bypassing the painter, so the label is
        // first mapped to device coordinates: under a translation of (100, 50), a label at (10,
        // 20) lies at (110, 70). Other devices get a plain grey box.
        if (auto* target = dynamic_cast<QImage*>(dc.device())) {
            LightenForText(*target, dc.transform().mapRect(label));
        } else {
            dc.fillRect(label, QColor(240, 240, 240));
        }
        dc.setPen(Rgb(196, 196, 196));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(label.adjusted(0, 0, -1, -1));
        dc.setPen(Qt::black);
        dc.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                    metrics.elidedText(name, Qt::ElideRight, label.width()));
    }

    // The edges come last so that the picture, corner marks and label cannot cover them. Dark top
    // and left with white bottom and right give a sunken look.
    dc.setPen(Rgb(64, 64, 64));
    dc.drawLine(fit.left(), fit.top(), Right(fit) - 1, fit.top());
    dc.drawLine(fit.left(), fit.top(), fit.left(), Bottom(fit) - 1);
    dc.setPen(Qt::white);
    dc.drawLine(fit.left(), Bottom(fit) - 1, Right(fit) - 1, Bottom(fit) - 1);
    dc.drawLine(Right(fit) - 1, fit.top(), Right(fit) - 1, Bottom(fit) - 1);
    return true;
}

bool CRetouchPage::DrawCellCaption(QPainter& dc, const QRect& rect, const CObjectID& image, const QStringList& codes)
{
    QFont font = dc.font();
    font.setPixelSize(std::max(1, Dy(7)));
    font.setWeight(QFont::Normal);
    dc.setFont(font);
    const QFontMetrics metrics(font);
    int x = rect.left();
    QString poses;
    for (const CStringW& pose : m_document.GetImagePoses(image)) {
        if (!poses.isEmpty())
            poses += QStringLiteral(" \u00B7 ");
        poses += AsQString(pose);
    }
    const int p = Dx(3);
    if (!poses.isEmpty()) {
        const int textWidth = metrics.horizontalAdvance(poses);
        const int shrink = GetDialogBaseUnits().y * 3 / 32;
        const int sx = Dx(0.75);
        const int sy = Dy(0.75);
        // The box is the text plus p on each side, and inner takes that padding off again. With a
        // text width of 40 and p 5 the box is 50 wide, and the codes start 55 from the left edge.
        QRect box(QPoint(x + p - p, rect.top() + shrink), QPoint(x + p + textWidth + p - 1, Bottom(rect) - shrink - 1));
        // The box moves up and left by the same amount as its shadow ends up down and right, so
        // the pair stays centred on the original place.
        box.translate(-sx, -sy);
        dc.fillRect(box.translated(2 * sx, 2 * sy), Rgb(64, 64, 64));
        dc.fillRect(box, Qt::white);
        dc.setPen(Rgb(128, 128, 128));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(box.adjusted(0, 0, -1, -1));
        dc.setPen(Qt::black);
        const QRect inner = box.adjusted(p, 0, -p, 0);
        dc.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(poses, Qt::ElideRight, inner.width()));
        x += textWidth + 3 * p;
    }
    if (!codes.isEmpty()) {
        dc.setPen(Qt::black);
        dc.drawText(QRect(QPoint(x, rect.top()), QPoint(Right(rect) - 1, Bottom(rect) - 1)),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, codes.join(QStringLiteral(" / ")));
    }
    return false;
}

// A click toggles the cell without touching the others. The new state is also recorded by image,
// because the next OnGridSelChanged discards the cells and restores the selection from these
// marks.
void CRetouchPage::OnCellClickSelect(COwnerCellCtl*, UINT, int index)
{
    if (index < 0 || index >= m_cells->GetCellCount())
        return;
    const bool wasSelected = m_cells->GetSelectionOrder(index) != 0;
    m_targetMarks[CellImage(index).first] = !wasSelected;
    m_cells->SetSelected(index, !wasSelected);
    emit commandsChanged();
}

void CRetouchPage::OnCellOpen(COwnerCellCtl*, int)
{
    // The index of the opened cell is not used: OnEditImage works on all selected cells.
    RunCommand([&] { OnEditImage(); });
}

void CRetouchPage::RefreshImageCell(const CObjectID& image)
{
    for (COwnerCellCtl::CellId cell = m_cells->GetFirstSelected(); cell.index >= 0;
         cell = m_cells->GetNextSelected(cell.index + 1)) {
        if (CellImage(cell.index).first == image) {
            m_cells->ScheduleCellUpdate(cell.index, 250);
            return;
        }
    }
}

void CRetouchPage::OnEditImage()
{
    // m_editing turns away a second call while the first is still inside EditImages.
    if (!IsActive() || m_editing || !IsJobWritable())
        return;
    const QList<CObjectID> images = SelectedCellImages();
    if (images.isEmpty())
        return;
    m_editing = true;
    try {
        EditImages(m_document, images, this);
    } catch (...) {
        // The flag is cleared before the exception goes on; left set, it would block editing on
        // this page from then on.
        m_editing = false;
        throw;
    }
    m_editing = false;
}

void CRetouchPage::OnExportImages()
{
    const QList<CObjectID> images = SelectedCellImages();
    if (images.isEmpty())
        return;
    CImagesExportDlg dialog(m_document, images, this);
    dialog.exec();
    // The dialog's own IsListComplete decides, not the result of exec. The retouch is added for
    // the list taken before the dialog opened, whatever is selected by then.
    if (!dialog.IsListComplete())
        return;
    for (const CObjectID& image : images)
        m_document.AddImageRetouch(image);
}
