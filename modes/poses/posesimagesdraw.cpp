// The drawing of the poses strip's cells: the thumbnail cut to the job's aspect ratio with
// its background and mask, the frame, the number box, the primary corner, the file-name tag
// and the pose label.

#include "modes/poses/posesimagesview.h"

#include "controls/dialogunits.h"
#include "controls/frameedge.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/resources/aspectratios.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "imaging/bitmapsources.h"
#include "modes/common/colorref.h"
#include "platform/widetext.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// Dialog units.
constexpr double kCellInset = 5.5;
// The label's height and gap come off the bottom of the cell before the picture is fitted, so a
// larger label shrinks the picture instead of covering it.
constexpr double kLabelHeight = 9.5;
constexpr double kLabelGap = 2;
constexpr double kSelectionInset = 1.5;
constexpr double kSelectionThickness = 1.5;

void DrawBorder(QPainter& dc, const QRect& box, const QColor& colour)
{
    dc.setPen(QPen(colour, 1));
    dc.setBrush(Qt::NoBrush);
    // QPainter outlines a rectangle one pixel beyond its fill at the right and bottom, so the box
    // is shrunk by one there to keep the border on the fill's own edge. The pen and brush set here
    // stay set for the caller.
    dc.drawRect(box.adjusted(0, 0, -1, -1));
}

// The picture as the screen shows it: converted from the job's colour space (sRGB for one
// that brought its own profile) when it can be.
QImage ScreenPicture(CTheDocument& document, const ovuImage::ImagePtr& bitmap)
{
    QImage picture = BitmapToQImage(bitmap);
    try {
        DisplayDevice device;
        DocSourceSpace source(document);
        ZelphIcmTransform transform(device, source);
        transform.Apply(picture, PictureIcmType(bitmap, ImageTypeIndividual));
    } catch (...) {
        // A job whose colour settings do not read shows its pictures unconverted.
    }
    return picture;
}

// Shifts the placement by a fraction of its size, then scales it about its moved centre. A 200 by
// 100 placement at 0,0 with CropX 0.1, CropY 0 and Scale 1.5 moves to 20,0, has its centre at
// 120,50 and ends as 300 by 150 at -30,-25. The result may reach outside the frame; DrawImage
// clips it.
QRect MoveCrop(QRect placement, const CCropScale& crop)
{
    placement.translate(int(placement.width() * crop.CropX), int(placement.height() * crop.CropY));
    const QPointF centre = QRectF(placement).center();
    const QSizeF size(placement.width() * crop.Scale, placement.height() * crop.Scale);
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height())
        .toRect();
}

} // namespace

// Returns whether the picture could be drawn. On the quick pass that fails for an image whose
// bitmap is not cached yet, while the background, selection frame and pose label are drawn all the
// same. An index below zero is a cell without an image and needs only its background.
bool CPosesImagesView::OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect&,
                                  int pass)
{
    const bool hasObject = m_object.kind != 0 && !m_object.key.IsEmpty();
    const QColor background = ColorFromColorRef(hasObject ? 0xD0D0D0 : 0xE0E0E0);
    dc.fillRect(cell, background);
    if (index < 0)
        return true;
    if (ctl->GetSelectionOrder(index) != 0) {
        const QRect frame = cell.adjusted(DialogUnitsToPixelsX(kSelectionInset), DialogUnitsToPixelsY(kSelectionInset),
                                          -DialogUnitsToPixelsX(kSelectionInset), -DialogUnitsToPixelsY(kSelectionInset));
        // The selection frame is four filled strips, not a pen outline, since its thickness across
        // and down is converted separately and may differ. At least one pixel is kept so that a
        // selection still shows at small sizes.
        const int tx = std::max(1, DialogUnitsToPixelsX(kSelectionThickness));
        const int ty = std::max(1, DialogUnitsToPixelsY(kSelectionThickness));
        dc.fillRect(QRect(frame.left(), frame.top(), frame.width(), ty), Qt::black);
        // QRect::right() is the last pixel inside, hence the + 1: with right() at 99 and tx at 2
        // the strip starts at 98 and covers 98 and 99. The bottom strip follows the same rule.
        dc.fillRect(QRect(frame.right() - tx + 1, frame.top(), tx, frame.height()), Qt::black);
        dc.fillRect(QRect(frame.left(), frame.bottom() - ty + 1, frame.width(), ty), Qt::black);
        dc.fillRect(QRect(frame.left(), frame.top(), tx, frame.height()), Qt::black);
    }
    const CObjectID image = CellImage(index);
    const int inset = DialogUnitsToPixelsY(kCellInset);
    const int labelHeight = DialogUnitsToPixelsY(kLabelHeight);
    const QRect area = cell.adjusted(inset, inset, -inset, -(inset + labelHeight + DialogUnitsToPixelsY(kLabelGap)));
    bool complete = true;
    RunCommand([&] {
        complete = DrawImage(dc, area, image, pass == CELL_PASS_QUICK);
        const int bottom = cell.bottom() + 1 - inset;
        DrawPoseLabel(dc, QRect(cell.left(), bottom - labelHeight, cell.width(), labelHeight), image);
    });
    return complete;
}

// Orders the cells by image number: 7 against 3 gives 1, 3 against 7 gives -1. Equal numbers also
// give -1, so a tie is never reported. An item that is null is looked up as an empty ID.
int CPosesImagesView::OnCompareCells(COwnerCellCtl*, int, CellItem itemA, int, CellItem itemB)
{
    const CObjectID a = itemA ? *reinterpret_cast<const CObjectID*>(itemA) : CObjectID();
    const CObjectID b = itemB ? *reinterpret_cast<const CObjectID*>(itemB) : CObjectID();
    return m_document.GetImageNumber(b) < m_document.GetImageNumber(a) ? 1 : -1;
}

// Each cell owns the CObjectID that Reload allocated for it, and this callback is where it is
// freed. Code that needs the ID after its cell has gone must hold a copy.
void CPosesImagesView::OnDeleteCellItem(COwnerCellCtl*, CellItem item)
{
    delete reinterpret_cast<CObjectID*>(item);
}

bool CPosesImagesView::DrawImage(QPainter& dc, const QRect& area, const CObjectID& image, bool quick)
{
    ovuImage::ImagePtr bitmap = m_document.GetCachedBitmap(image, 4);
    // The quick pass makes do with the cache; the draft is asked for on the other passes alone.
    // Without a bitmap the method leaves before it draws anything.
    if (!bitmap && !quick)
        bitmap = m_document.GetDraftBitmap(image, 4);
    if (!bitmap)
        return false;
    const QImage picture = ScreenPicture(m_document, bitmap);
    if (picture.isNull())
        return false;
    const int w = picture.width();
    const int h = picture.height();
    const QSize ratio = m_document.GetAspectRatios(ImageTypeIndividual).GetWidestRatio(QSize(w, h), true);
    // The frame has the job's ratio and fits the area, while the picture is placed to fill that
    // frame; what runs over the frame's edge is cut off by the clip set below.
    const QRect frame = ScaleToFit(area, ratio.width(), ratio.height());
    QRect placement = ScaleToFill(frame, w, h);

    QImage backdrop;
    QRect backdropPlacement;
    if (ovuImage::ImagePtr back = m_document.GetImageBackgroundBitmap(image)) {
        backdrop = ScreenPicture(m_document, back);
        // A backdrop without pixels is dropped here, so the drawing below has to test isNull()
        // alone.
        if (!backdrop.isNull() && backdrop.width() > 0 && backdrop.height() > 0)
            backdropPlacement = ScaleToFill(frame, backdrop.width(), backdrop.height());
        else
            backdrop = QImage();
    }
    // The crop is applied to the picture after the backdrop has its place, so the backdrop stays
    // put while the picture moves over it. The mask starts from this moved placement and so
    // follows the picture.
    placement = MoveCrop(placement, m_document.GetImageCropScale(image, CObjectID()));

    dc.save();
    dc.fillRect(frame, Qt::white);
    // Intersecting keeps any clip the painter already carries, so a cell drawn in part does not
    // spill over its neighbours.
    dc.setClipRect(frame, Qt::IntersectClip);
    ovuImage::ImagePtr maskBitmap = m_document.GetImageMaskBitmap(image, false);
    const QImage mask = maskBitmap ? BitmapToQImage(maskBitmap) : QImage();
    if (mask.isNull()) {
        if (!backdrop.isNull())
            dc.drawImage(backdropPlacement, backdrop);
        dc.drawImage(placement, picture);
    } else {
        // White parts of the mask show white, black parts the picture.
        QImage composed(frame.size(), QImage::Format_RGB32);
        composed.fill(Qt::white);
        {
            // The painter works in the frame's coordinates on an image that starts at 0,0, hence
            // the shift. Its block ends before the pixels are read, so the painting is finished by
            // then.
            QPainter p(&composed);
            p.translate(-frame.topLeft());
            if (!backdrop.isNull())
                p.drawImage(backdropPlacement, backdrop);
            p.drawImage(placement, picture);
        }
        QRect maskRect = placement;
        const CAspectRatioList& ratios = m_document.GetAspectRatios(ImageTypeIndividual);
        if (ratios.ImageTrim.IsOn) {
            // With the trim on, the mask takes the trim's ratio inside the picture, its longer
            // side along the frame's longer side. A trim of 4 and 6 gives 6 to 4 in a wide frame
            // and 4 to 6 in a tall or square one.
            const bool wide = frame.width() > frame.height();
            const int tx = std::max(ratios.ImageTrim.X, ratios.ImageTrim.Y);
            const int ty = std::min(ratios.ImageTrim.X, ratios.ImageTrim.Y);
            maskRect = wide ? ScaleToFit(placement, tx, ty) : ScaleToFit(placement, ty, tx);
        }
        QImage matte(frame.size(), QImage::Format_RGB32);
        // The matte starts white, so whatever the mask does not reach, such as the margin left by
        // the trim, comes out white in the cell.
        matte.fill(Qt::white);
        {
            QPainter p(&matte);
            p.translate(-frame.topLeft());
            p.drawImage(maskRect, mask);
        }
        for (int y = 0; y < composed.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(composed.scanLine(y));
            const auto* t = reinterpret_cast<const QRgb*>(matte.constScanLine(y));
            for (int x = 0; x < composed.width(); ++x) {
                // Mixes white and the picture by the mask's value k, channel by channel. 255 gives
                // pure white and 0 the picture; k = 128 over a picture value of 100 gives 128 + 49
                // = 177. Both images have the same size and four bytes a pixel, so x and y mean
                // the same spot in each.
                auto blend = [](int a, int b, int k) { return k * a / 255 + (255 - k) * b / 255; };
                out[x] = qRgb(blend(255, qRed(out[x]), qRed(t[x])), blend(255, qGreen(out[x]), qGreen(t[x])),
                              blend(255, qBlue(out[x]), qBlue(t[x])));
            }
        }
        dc.drawImage(frame.topLeft(), composed);
    }
    // The clip ends here because the frame's edge lies a pixel outside it and the number box may
    // hang out at the left.
    dc.restore();

    // The frame: dark at the top and left, white at the bottom and right.
    DrawFrameEdge(dc, frame.adjusted(-1, -1, 0, 0), ColorFromColorRef(0x404040), Qt::white);

    if (m_showNumbers) {
        const QString text = QStringLiteral("  %1  ").arg(m_document.GetImageNumber(image));
        dc.setFont(m_numberFont);
        const int textWidth = dc.fontMetrics().horizontalAdvance(text);
        // The box hangs to the left of the frame and overlaps it by one unit, but goes no further
        // left than 2.5 units beyond the area. With a 24 pixel text, units of 2 and 5 pixels and
        // the area at 20, a frame at 50 puts the box at 28; a frame at 20 would put it at -2, so
        // it is held at 15.
        const int left = std::max(frame.left() + DialogUnitsToPixelsX(1) - textWidth,
                                  area.left() - DialogUnitsToPixelsX(2.5));
        const QRect box(left, frame.top() + DialogUnitsToPixelsY(2), textWidth, DialogUnitsToPixelsY(8));
        const int shadow = DialogUnitsToPixelsX(1);
        dc.fillRect(box.translated(shadow, shadow), ColorFromColorRef(0x404040));
        dc.fillRect(box, m_document.IsImageOff(image) ? ColorFromColorRef(0xC4C4C4) : QColor(Qt::white));
        DrawBorder(dc, box, ColorFromColorRef(0x808080));
        dc.setPen(Qt::black);
        dc.drawText(box.translated(0, 1), Qt::AlignCenter | Qt::TextSingleLine, text);
    }

    const QList<CObjectID> entries = m_document.GetMatchesForObject(m_object);
    // With a single match there is nothing to choose between, so the corner is left out.
    if (entries.size() > 1) {
        // The search runs in the same order as FindPrimaryImage, so when several entries are
        // marked primary both settle on the same one.
        QList<CObjectID> search = entries;
        if (!m_document.IsPrimaryImageFirst())
            std::reverse(search.begin(), search.end());
        CObjectID primary;
        for (const CObjectID& entry : search) {
            if (m_document.IsMatchPrimary(entry)) {
                primary = entry;
                break;
            }
        }
        const CObjectID own = m_document.GetImageMatchEntry(image);
        // Light red while no match is primary, dark on the primary image and grey on the others.
        // The values are COLORREFs with red in the lowest byte, so 0x6060FF is a red and not a
        // blue.
        const unsigned colour = primary.IsEmpty() ? 0x6060FF : primary == own ? 0x202020 : 0xC4C4C4;
        const int d = DialogUnitsToPixelsX(8.5);
        const int e = DialogUnitsToPixelsY(8.5);
        const QPoint corner(frame.right(), frame.bottom());
        QPolygon triangle;
        triangle << corner << QPoint(corner.x() - d, corner.y()) << QPoint(corner.x(), corner.y() - e);
        dc.setPen(Qt::NoPen);
        dc.setBrush(ColorFromColorRef(colour));
        dc.drawPolygon(triangle);
        dc.setPen(QPen(Qt::white, 1));
        dc.drawLine(QPoint(corner.x() - d, corner.y()), QPoint(corner.x(), corner.y() - e));
        dc.setBrush(Qt::NoBrush);
    }

    if (m_showTags) {
        const QString text = AsQString(m_document.GetImageFileName(image, GetOptions().ViewImageTagExt));
        dc.setFont(m_tagFont);
        const QFontMetrics metrics = dc.fontMetrics();
        // On a narrow frame the limit can fall below zero, which is why the tag's width is held at
        // zero or more further down. A tag of no width gives a null image and skips the wash.
        const int width =
            std::min(frame.width() - DialogUnitsToPixelsX(16), metrics.horizontalAdvance(text) + DialogUnitsToPixelsX(3));
        const int height = metrics.height() + DialogUnitsToPixelsY(1.5);
        const int bottom = frame.bottom() + 1 - DialogUnitsToPixelsY(3);
        const QRect tag(frame.left() + (frame.width() - width) / 2, bottom - height, std::max(0, width), height);
        QImage under(tag.size(), QImage::Format_RGB32);
        if (!under.isNull() && dc.device()) {
            // The wash reads back what is already painted under the tag, which works only when the
            // painter draws on a QImage. On other devices the tag is just a border and text.
            if (auto* target = dynamic_cast<QImage*>(dc.device())) {
                const QRect mapped = dc.transform().mapRect(tag);
                under = target->copy(mapped).convertToFormat(QImage::Format_RGB32);
                for (int y = 0; y < under.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(under.scanLine(y));
                    for (int x = 0; x < under.width(); ++x) {
                        // Squeezes every channel into the light range so the black text stays
                        // readable while the picture still shows through: 0 becomes 224 and 255
                        // becomes 254.
                        auto wash = [](int v) { return 224 + v * 31 / 256; };
                        line[x] = qRgb(wash(qRed(line[x])), wash(qGreen(line[x])), wash(qBlue(line[x])));
                    }
                }
                dc.drawImage(tag.topLeft(), under);
            }
        }
        DrawBorder(dc, tag, ColorFromColorRef(0xC4C4C4));
        dc.setPen(Qt::black);
        dc.drawText(tag, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, tag.width()));
    }
    return true;
}

QString CPosesImagesView::PoseLabel(const CObjectID& image)
{
    QStringList names;
    for (const CStringW& pose : m_document.GetImagePoses(image))
        names << AsQString(pose);
    return names.join(QStringLiteral(" \u00B7 "));
}

void CPosesImagesView::DrawPoseLabel(QPainter& dc, const QRect& label, const CObjectID& image)
{
    const QString text = PoseLabel(image);
    if (text.isEmpty())
        return;
    dc.setFont(m_labelFont);
    const QFontMetrics metrics = dc.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    const int margin = DialogUnitsToPixelsX(3);
    const int dx = DialogUnitsToPixelsX(0.75);
    const int dy = DialogUnitsToPixelsY(0.75);
    // The box is centred on the text and then widened by the margin at both sides, which the inner
    // rectangle takes off again for the text.
    QRect box(label.left() + (label.width() - textWidth) / 2, label.top(), textWidth, label.height());
    box.adjust(-margin, dy, margin, -dy);
    // The box moves up and left by as much as its shadow moves down and right, so the two together
    // stay centred: with dx at 1 the box lies at -1 and the shadow at +1.
    box.translate(-dx, -dy);
    dc.fillRect(box.translated(2 * dx, 2 * dy), ColorFromColorRef(0x404040));
    dc.fillRect(box, Qt::white);
    DrawBorder(dc, box, ColorFromColorRef(0x808080));
    dc.setPen(Qt::black);
    const QRect inner = box.adjusted(margin, 0, -margin, 0);
    dc.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, inner.width()));
}
