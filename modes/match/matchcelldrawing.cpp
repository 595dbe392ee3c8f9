// One cell of the match view: the grey cell with its selection bar, the entry's picture with
// background, mask and crop, the camera-card strip, the image-number box and the file-name
// tag, and the name plate of what the entry is matched to with its primary triangle and
// lock tab. A cell is drawn into an image of its own first, since the mask and the tag strip
// change pixels already drawn; the image then goes to the list.

#include "modes/match/matchview.h"

#include "controls/dialogunits.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/resources/aspectratios.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "imaging/bitmapsources.h"
#include "modes/match/matchfilterdlg.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// These four colours are packed QRgb values, so each use in the drawing below wraps them in
// QColor.
constexpr QRgb kWarning = qRgb(0xFF, 0x60, 0x60);
constexpr QRgb kFrame = qRgb(0x20, 0x20, 0x20);
constexpr QRgb kShadow = qRgb(0x40, 0x40, 0x40);
constexpr QRgb kLight = qRgb(0xC4, 0xC4, 0xC4);

// Windows rectangles end one past their last pixel.
int Right(const QRect& r)
{
    // QRect::right() names the last pixel inside, which is one less than this: left 10 and width 5
    // give 15 here but 14 there. The code below counts in exclusive edges, and mixing in right()
    // or bottom() would shift things by one pixel.
    return r.left() + r.width();
}
int Bottom(const QRect& r)
{
    return r.top() + r.height();
}
QRect FromEdges(int left, int top, int right, int bottom)
{
    // Crossed edges give an empty rectangle instead of a negative size: FromEdges(10, 0, 6, 4) is
    // 0 wide and 4 high at x 10. Callers can subtract margins from small cells without checking
    // first.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// The plate colour of each match kind: folder, subject, miscellaneous, family.
QColor PlateColour(int kind)
{
    // The numbers are those DrawCellLabel assigns. Subject, kind 2, has no case of its own and
    // takes the default white.
    switch (kind) {
    case 1: return QColor(0xFF, 0xF0, 0xD2);
    case 3: return QColor(0xE6, 0xFF, 0xF0);
    case 4: return QColor(0xAF, 0xCD, 0xDC);
    default: return Qt::white;
    }
}

// Draws a sunken edge, dark at the top and left and white at the right and bottom. The lines lie
// one pixel outside the rectangle, so they cover none of the picture drawn inside it.
void Frame3d(QPainter& p, const QRect& r)
{
    p.setPen(QColor(kShadow));
    p.drawLine(r.left() - 1, r.top() - 1, Right(r), r.top() - 1);
    p.drawLine(r.left() - 1, r.top() - 1, r.left() - 1, Bottom(r));
    p.setPen(Qt::white);
    p.drawLine(Right(r), r.top() - 1, Right(r), Bottom(r));
    p.drawLine(r.left() - 1, Bottom(r), Right(r), Bottom(r));
}

void Outline(QPainter& p, const QRect& r, const QColor& colour)
{
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // so it is shrunk to keep the outline inside.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// The 32-bit format is what lets ApplyMask treat scan lines as QRgb values. A missing bitmap
// becomes a null image, which the callers test for.
QImage ToRgb(const ovuImage::ImagePtr& bitmap)
{
    return bitmap ? BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32) : QImage();
}

// Where the mask is white the frame stays white, where it is black the picture shows.
void ApplyMask(QImage& picture, const QImage& mask)
{
    // The loops run over the picture's size and read the mask at the same coordinates without a
    // check, so the mask must be 32-bit and at least as large. DrawCellImage ensures this by
    // painting the mask into an image of the frame's size.
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* masks = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // A mask value of 255 gives 255 and 0 gives the picture's own value. Between them the
            // picture is lightened: mask 128 over picture 100 gives 128 + 127 * 100 / 255 = 177.
            const auto mix = [](int m, int b) { return m + (255 - m) * b / 255; };
            const QRgb m = masks[x];
            const QRgb b = line[x];
            line[x] = qRgb(mix(qRed(m), qRed(b)), mix(qGreen(m), qGreen(b)), mix(qBlue(m), qBlue(b)));
        }
    }
}

// Lifts every channel into 224 ... 255, so that the tag's text reads on any picture.
void LiftStrip(QImage& canvas, const QRect& strip)
{
    // Clipping keeps the scan-line access inside the canvas when the strip reaches past its edge;
    // with no overlap the loops do not run.
    const QRect area = strip.intersected(canvas.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            // Black 0 becomes 224, 128 becomes 224 + 16 = 240 and 255 becomes 255, so a faint
            // trace of the picture remains under the text.
            const auto lift = [](int v) { return 224 + int(std::lround(v * 31.0 / 256)); };
            line[x] = qRgb(lift(qRed(line[x])), lift(qGreen(line[x])), lift(qBlue(line[x])));
        }
    }
}

} // namespace

// Composes the cell off screen and copies it to the list in one step. The result is that of
// DrawCellImage: false means the entry's bitmap was not to be had in this pass, though the rest of
// the cell is still drawn.
bool CMatchView::OnDrawCell(COwnerCellCtl*, QPainter& dc, int index, const QRect& cell, const QRect& clip, int pass)
{
    // A negative index has no key to look up, so only the background and the edge lines are
    // painted, straight to the list's painter.
    if (index < 0) {
        dc.fillRect(clip, QColor(0xE0, 0xE0, 0xE0));
        dc.setPen(Qt::white);
        dc.drawLine(cell.left(), cell.top(), Right(cell) - 1, cell.top());
        dc.setPen(QColor(kShadow));
        dc.drawLine(cell.left(), Bottom(cell) - 1, Right(cell) - 1, Bottom(cell) - 1);
        return true;
    }
    bool ok = true;
    RunCommand([&] {
        const DialogBaseUnits units = GetDialogBaseUnits();
        const int bar = units.x;
        const int inset = units.ToPixelsY(2.5);
        const int band = units.ToPixelsY(13);
        const int gap = units.ToPixelsY(2);

        QImage canvas(cell.size(), QImage::Format_RGB32);
        canvas.fill(QColor(0xD0, 0xD0, 0xD0));
        {
            QPainter p(&canvas);
            // Shifting the origin lets all the drawing use the list's coordinates: for a cell at
            // (300, 120) that point lands on canvas pixel (0, 0). Each painter opened on the
            // canvas needs the same shift.
            p.translate(-cell.topLeft());
            p.setPen(Qt::white);
            p.drawLine(cell.left(), cell.top(), Right(cell) - 1, cell.top());
            p.setPen(QColor(kShadow));
            p.drawLine(cell.left(), Bottom(cell) - 1, Right(cell) - 1, Bottom(cell) - 1);

            const LONG key = m_list->GetCellKey(index);
            // A key not seen before is recorded with an empty id, for which neither the picture
            // nor the label part draws anything.
            if (!m_cellEntries.count(key))
                m_cellEntries[key] = CObjectID();
            const CObjectID entry = m_cellEntries[key];
            if (m_list->GetSelectionOrder(index) > 0) {
                const QRect selection = FromEdges(cell.left(), cell.top(), cell.left() + bar, Bottom(cell));
                p.fillRect(selection, QColor(kShadow));
                Outline(p, selection, Qt::black);
            }
            // The picture keeps clear of half the selection bar at the left and of the label band
            // below. In a 100 by 100 cell at the origin with bar 8, inset 5, band 26 and gap 4 it
            // spans x 9 to 95 and y 5 to 70; the next step narrows x to 11 to 93.
            QRect picture = FromEdges(cell.left() + bar / 2 + inset, cell.top() + inset, Right(cell) - inset,
                                      Bottom(cell) - gap - band);
            picture = FromEdges(picture.left() + bar / 4, picture.top(), Right(picture) - bar / 4, Bottom(picture));
            // Qt allows one active painter on an image at a time, so each must end before the next
            // one opens on the canvas.
            p.end();
            // The picture part works on the canvas's pixels; it paints with its own painter.
            QPainter image(&canvas);
            image.translate(-cell.topLeft());
            ok = DrawCellImage(image, picture, entry, pass == CELL_PASS_QUICK);
            image.end();
            QPainter label(&canvas);
            label.translate(-cell.topLeft());
            DrawCellLabel(label, FromEdges(cell.left() + bar / 2, Bottom(cell) - band, Right(cell), Bottom(cell)),
                          entry);
        }
        // The inner block has closed the last painter by now, so the canvas is complete when it is
        // copied.
        dc.drawImage(cell.topLeft(), canvas);
    });
    return ok;
}

// Returns true when there is nothing left to fetch, which includes an entry without a picture, and
// false when no bitmap could be obtained. The quick pass looks only in the cache; the other pass
// falls back on the draft bitmap.
bool CMatchView::DrawCellImage(QPainter& dc, const QRect& area, const CObjectID& entry, bool quick)
{
    if (entry.IsEmpty() || !m_document.HasMatchImage(entry))
        return true;
    const DialogBaseUnits units = GetDialogBaseUnits();
    const int number = m_document.GetMatchImageNumber(entry);
    const CObjectID image = m_document.GetMatchImage(entry);
    // An entry can have an image number but no image; its number then stands in the middle of the
    // picture area.
    if (image.IsEmpty()) {
        dc.setFont(m_numberFont);
        dc.setPen(Qt::black);
        dc.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, QString::number(number));
        return true;
    }
    QImage bitmap = ToRgb(m_document.GetCachedBitmap(image, 4));
    if (bitmap.isNull()) {
        if (quick)
            return false;
        bitmap = ToRgb(m_document.GetDraftBitmap(image, 4));
        if (bitmap.isNull())
            return false;
    }
    const int w = bitmap.width();
    const int h = bitmap.height();
    QRect pictureArea = area;
    // The strip needs two pixels of width: at 1 both source edges round to 0 and the source is
    // empty, at 2 they are 0 and 1.
    if (m_settings.ViewCameraCards && w >= 2) {
        // The source is the lowest fifth of the picture without a tenth at either side. A 1000 by
        // 1500 picture gives 800 by 300 pixels, which in a strip 200 wide become 300 * 200 / 800 =
        // 75 high.
        const QRect source = FromEdges(w * 10 / 100, h * 80 / 100, w * 90 / 100, h);
        const int s = area.width() - 2 * units.ToPixelsX(4);
        const int t = source.width() > 0 ? source.height() * s / source.width() : 0;
        const QRect strip = FromEdges(area.left() + units.ToPixelsX(4), Bottom(area) - t,
                                      area.left() + units.ToPixelsX(4) + s, Bottom(area));
        dc.drawImage(strip, bitmap, source);
        Frame3d(dc, strip);
        // The picture gives up the strip's height and a small gap, so the two never overlap.
        pictureArea = FromEdges(area.left(), area.top(), Right(area), Bottom(area) - t - units.ToPixelsY(0.5));
    }
    const QRect frame = ScaleToFit(pictureArea, w, h);
    QRect placed = ScaleToFill(frame, w, h);
    const CCropScale crop = m_document.GetImageCropScale(image, CObjectID());
    // The crop offsets are fractions of the placed size, and the scale grows the picture about its
    // centre. At 200 wide, CropX 0.1 moves it 20 to the right, and Scale 1.5 adds 50 on each side
    // to make 300.
    placed.translate(int(crop.CropX * placed.width()), int(crop.CropY * placed.height()));
    const int growX = int(placed.width() * (crop.Scale - 1) / 2);
    const int growY = int(placed.height() * (crop.Scale - 1) / 2);
    placed.adjust(-growX, -growY, growX, growY);

    const QImage mask = ToRgb(m_document.GetImageMaskBitmap(image, false));
    QImage background = ToRgb(m_document.GetImageBackgroundBitmap(image));
    if (background.width() == 0 || background.height() == 0)
        background = QImage();
    // The picture over its background, clipped to the frame, on white.
    QImage composed(frame.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and white must show wherever neither background nor
    // picture reaches.
    composed.fill(Qt::white);
    // An empty frame makes a null image, on which no painter can open.
    if (!frame.isEmpty()) {
        QPainter p(&composed);
        p.translate(-frame.topLeft());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!background.isNull())
            p.drawImage(ScaleToFill(frame, background.width(), background.height()), background);
        p.drawImage(placed, bitmap);
    }
    if (!mask.isNull() && mask.width() > 0 && mask.height() > 0 && !frame.isEmpty()) {
        QRect maskRect = frame;
        const CImageTrim& trim = m_document.GetAspectRatios(ImageTypeIndividual).ImageTrim;
        // The trim's longer side follows the frame's longer side, however X and Y are stored. With
        // a trim of 8 by 10, a 300 by 200 frame fits the mask as 10 to 8, while an upright or
        // square frame uses 8 to 10.
        if (trim.IsOn && trim.X > 0 && trim.Y > 0) {
            const int longSide = int(std::max(trim.X, trim.Y));
            const int shortSide = int(std::min(trim.X, trim.Y));
            maskRect = frame.width() > frame.height() ? ScaleToFit(frame, longSide, shortSide)
                                                      : ScaleToFit(frame, shortSide, longSide);
        }
        QImage masks(frame.size(), QImage::Format_RGB32);
        // White around the mask's rectangle makes ApplyMask blank whatever lies outside it.
        masks.fill(Qt::white);
        QPainter p(&masks);
        p.translate(-frame.topLeft());
        p.drawImage(maskRect, mask);
        p.end();
        ApplyMask(composed, masks);
    }
    dc.drawImage(frame.topLeft(), composed);
    Frame3d(dc, frame);

    if (m_settings.ViewImageNumbers) {
        const QString text = QStringLiteral("  %1  ").arg(number);
        const int tw = QFontMetrics(m_numberFont).horizontalAdvance(text);
        // The box hangs off the frame's left edge, overlapping it by one unit, but goes no more
        // than 2.5 units left of the area. With frame left 60, unit 2 and text width 30 it would
        // start at 32; an area starting at 40 holds it at 35.
        const int left = std::max(frame.left() + units.ToPixelsX(1) - tw, area.left() - units.ToPixelsX(2.5));
        const QRect box(left, frame.top() + units.ToPixelsY(2), tw, units.ToPixelsY(8));
        dc.fillRect(box.translated(units.ToPixelsX(1), units.ToPixelsX(1)), QColor(kShadow));
        // An image that is switched off shows its number on grey instead of white.
        dc.fillRect(box, m_document.IsImageOff(image) ? QColor(kLight) : QColor(Qt::white));
        Outline(dc, box, QColor(kFrame));
        dc.setFont(m_numberFont);
        dc.setPen(Qt::black);
        dc.drawText(box.translated(0, 1), Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    if (m_settings.ViewImageTags) {
        const QString text = QString::fromStdU16String(m_document.GetImageFileName(image, GetOptions().ViewImageTagExt));
        const QFontMetrics metrics(m_tagFont);
        // A long name is held to the frame's width less a margin and elided when drawn. In a very
        // narrow frame the width can fall to zero or below, and the tag is then left out.
        const int width = std::min(frame.width() - units.ToPixelsX(2), metrics.horizontalAdvance(text) + units.ToPixelsX(3));
        const int height = metrics.height() + units.ToPixelsY(1);
        const int bottom = Bottom(frame) - units.ToPixelsY(2.5);
        const QRect strip((frame.left() + Right(frame)) / 2 - width / 2, bottom - height, width, height);
        // LiftStrip works on raw canvas pixels, so the strip is first mapped through the painter's
        // shift. It has to run before the outline and text are drawn, or the black letters would
        // be lifted to light grey too.
        if (width > 0) {
            // The strip's pixels are lifted on the device itself when it is an image.
            if (auto* canvas = dynamic_cast<QImage*>(dc.device()))
                LiftStrip(*canvas, dc.transform().mapRect(strip));
            Outline(dc, strip, QColor(kLight));
            dc.setFont(m_tagFont);
            dc.setPen(Qt::black);
            dc.drawText(strip, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, strip.width()));
        }
    }
    return true;
}

// Draws the plate for the first kind that applies, in the order folder, subject, family,
// miscellaneous. An entry matched to nothing gets no plate.
void CMatchView::DrawCellLabel(QPainter& dc, const QRect& band, const CObjectID& entry)
{
    if (entry.IsEmpty())
        return;
    const DialogBaseUnits units = GetDialogBaseUnits();
    const bool tableLocked = m_document.IsMatchTableLocked();
    const bool locked = m_document.IsMatchLocked(entry);
    // The document keeps the monitoring of mismatched faces off.
    const bool mismatched = false;
    bool warning = GetMatchFilter() == CMatchFilterDlg::NoPrimary || mismatched;
    // The entry's image goes along as context for the list text; it stays empty when there is
    // none.
    const CStringW context = m_document.HasMatchImage(entry) ? m_document.GetMatchImage(entry).text() : CStringW();
    QString label;
    QList<CObjectID> list;
    int kind = 0;
    if (m_document.IsMatchedToFolder(entry)) {
        const CObjectID folder = m_document.GetMatchFolder(entry);
        label = QString::fromStdU16String(m_document.GetFolderListText(folder, CObjectID(context)));
        list = m_document.GetFolderMatches(folder);
        kind = 1;
    } else if (m_document.IsMatchedToItem(entry)) {
        const CObjectID subject = m_document.GetMatchItem(entry);
        label = QString::fromStdU16String(m_document.GetItemListText(subject, context));
        list = m_document.GetItemMatches(subject);
        kind = 2;
    } else if (m_document.IsMatchedToFamily(entry)) {
        const CObjectID family = m_document.GetMatchFamily(entry);
        label = QString::fromStdU16String(m_document.GetFamilyListText(family, CObjectID(context)));
        list = m_document.GetFamilyMatches(family);
        kind = 4;
    } else if (m_document.IsMatchedToMiscellaneous(entry)) {
        // Miscellaneous matches fill no list, so their plate never gets a triangle.
        label = QString::fromStdU16String(m_document.GetMatchText(entry));
        kind = 3;
    } else {
        return;
    }
    bool hasPrimary = false;
    bool isPrimary = false;
    if (list.size() > 1) {
        CObjectID primary;
        // Several matches of one object may be marked primary, and the option decides whether the
        // first or the last counts. With A, B, C and both B and C marked, it is B when the primary
        // comes first and C otherwise.
        if (m_document.IsPrimaryImageFirst()) {
            const auto found = std::find_if(list.cbegin(), list.cend(), [&](const CObjectID& e) { return m_document.IsMatchPrimary(e); });
            if (found != list.cend())
                primary = *found;
        } else {
            const auto found = std::find_if(list.crbegin(), list.crend(), [&](const CObjectID& e) { return m_document.IsMatchPrimary(e); });
            if (found != list.crend())
                primary = *found;
        }
        hasPrimary = !primary.IsEmpty();
        isPrimary = primary == entry;
        // With two or more matches the plate drops the warning set for the "no primary" filter;
        // the triangle's colour tells of a missing primary instead.
        warning = mismatched;
    }
    QRect plate = FromEdges(band.left() + units.ToPixelsX(1), band.top() + units.ToPixelsY(1),
                            Right(band) - units.ToPixelsX(1.5), Bottom(band) - units.ToPixelsY(3));
    // A plate that can still be changed looks raised: it moves up and left, and its shadow lies
    // the same distance beyond the old place. With dx 2 a plate at x 10 is drawn at 8 and its
    // shadow at 12. Locked plates stay flat.
    if (!tableLocked && !locked) {
        const int dx = units.ToPixelsX(0.75);
        const int dy = units.ToPixelsY(0.75);
        plate.translate(-dx, -dy);
        dc.fillRect(plate.translated(2 * dx, 2 * dy), warning ? QColor(kWarning) : QColor(kShadow));
    }
    dc.fillRect(plate, PlateColour(kind));
    Outline(dc, plate, warning ? QColor(kWarning) : QColor(kFrame));
    dc.save();
    dc.setFont(m_labelFont);
    dc.setPen(Qt::black);
    const QRect text = plate.adjusted(units.ToPixelsX(2), 0, -units.ToPixelsX(2), 0);
    dc.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(m_labelFont).elidedText(label, Qt::ElideRight, text.width()));
    dc.restore();
    if (list.size() > 1) {
        const int r = Right(plate) - 1;
        const int b = Bottom(plate) - 1;
        QPainterPath triangle;
        triangle.addPolygon(QPolygonF({QPointF(r, b), QPointF(r - units.ToPixelsX(6), b), QPointF(r, b - units.ToPixelsY(6))}));
        triangle.closeSubpath();
        // Dark means this entry is the primary, light grey that another match is, and the warning
        // colour that none of them is.
        dc.fillPath(triangle, isPrimary ? QColor(kFrame) : hasPrimary ? QColor(kLight) : QColor(kWarning));
    }
    if (locked) {
        // The tab is centred on the plate and sits on its top edge. A plate at x 10 and 100 wide
        // with a tab of 16 gives 60 - 8 = 52, so it spans 52 to 68.
        const int x0 = plate.left() + plate.width() / 2 - units.ToPixelsX(8) / 2;
        dc.fillRect(FromEdges(x0, plate.top() - units.ToPixelsY(3), x0 + units.ToPixelsX(8), plate.top()), QColor(kFrame));
    }
}
