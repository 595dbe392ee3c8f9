/*
 * Draws, moves and detects the head and feet marks of images. A mark is a fraction of the
 * picture's height counted up from the row under the picture, so the same value fits a thumbnail,
 * a draft bitmap or a cell of another size. Drags work from snapshots taken by StartDrag, nudges
 * from the stored marks, and detection from rows that MarkFromRow converts. These paths read both
 * marks from the document, change what they must and write both back. Blank images are skipped
 * throughout.
 */
#include "modes/images/heightstool.h"

#include "document/core/document.h"
#include "foundation/geometry.h"
#include "imaging/bitmapsources.h"
#include "imaging/bodydetector.h"
#include "imaging/ovuimage.h"
#include "modes/images/imagestoolhost.h"
#include "modes/images/thumbnailcache.h"

#include <QPainter>

#include <cmath>

namespace {

// Marks move in steps of half a percent of the picture's height.
double Step(double value)
{
    // Truncates toward zero, so 0.128 becomes 25.6, then 25, then 0.125, and -0.128 becomes
    // -0.125. A drag therefore needs a full half percent in either direction before a mark moves.
    return std::trunc(value * 200.0) / 200.0;
}

// A float widened to double is not exactly 0.005, so nudged marks can lie slightly off the values
// that Step gives.
const double kNudge = double(0.005f);

bool HeadInRange(double value)
{
    // The head may be at 0 but not at 1; the feet have it the other way round. NudgeMark relies on
    // this when it starts an unset mark from the excluded end.
    return value >= 0 && value < 1;
}

bool FeetInRange(double value)
{
    return value > 0 && value <= 1;
}

bool SameMark(const CImageMark& a, const CImageMark& b)
{
    return a.Value == b.Value && a.Unset == b.Unset;
}

} // namespace

double MarkFromRow(int row, int height)
{
    // Rows count down and marks count up, hence the subtraction: row 1 of 3 gives 0.333, stepped
    // to 0.33, and a mark of 0.67. A height of zero or less gives -1, which lies outside both mark
    // ranges.
    return height > 0 ? 1.0 - Step(double(row) / height) : -1.0;
}

CHeightsTool::CHeightsTool(CImagesToolHost& view) : m_view(view)
{
}

QSize CHeightsTool::PictureSize(const CObjectID& image) const
{
    // The cached thumbnail comes first, so that PictureRect matches the rectangle DrawHeightsCell
    // paints; the document is asked only when none is cached.
    const QImage cached = m_view.GetThumbnails().Find(image);
    if (!cached.isNull())
        return cached.size();
    return m_view.GetDocument().GetBitmapSize(image, false);
}

QRect CHeightsTool::PictureRect(const QRect& cell, const CObjectID& image) const
{
    const QSize size = PictureSize(image);
    if (size.isEmpty())
        return QRect();
    return ScaleToFit(m_view.GetInteriorRect(cell), size.width(), size.height());
}

bool CHeightsTool::DrawHeightsCell(QPainter& dc, const QRect& cell, const CObjectID& image)
{
    if (m_view.GetDocument().IsBlankImage(image))
        return false;
    const QImage picture = m_view.GetThumbnails().Find(image);
    if (picture.isNull())
        return false;
    const QRect rect = ScaleToFit(m_view.GetInteriorRect(cell), picture.width(), picture.height());
    dc.save();
    dc.setClipRect(rect);
    dc.fillRect(rect, Qt::white);
    // The pattern shows through the transparent parts of a keyed picture.
    dc.fillRect(rect, QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::DiagCrossPattern));
    dc.drawImage(rect, picture);
    const CImageMarks marks = m_view.GetDocument().GetImageMarks(image);
    // Marks count up from the row under the picture, as the mouse places them.
    const int bottom = rect.top() + rect.height();
    const int height = rect.height();
    if (!marks.Head.Unset) {
        const int y = bottom - int(std::trunc(height * marks.Head.Value));
        dc.setPen(QColor(255, 0, 0));
        dc.drawLine(rect.left(), y, rect.right(), y);
    }
    if (!marks.Feet.Unset) {
        // The extra row puts the feet line one row above a head line of equal value: at 0.25 of
        // 200 rows the head is drawn 50 rows above bottom, the feet 51.
        const int y = bottom - (int(std::trunc(height * marks.Feet.Value)) + 1);
        dc.setPen(QColor(0, 0, 255));
        dc.drawLine(rect.left(), y, rect.right(), y);
    }
    dc.restore();
    return true;
}

void CHeightsTool::StartDrag(const CObjectID& image)
{
    m_snapshots[image] = m_view.GetDocument().GetImageMarks(image);
}

void CHeightsTool::DragMark(bool head, const QRect& cell, int y, int dy)
{
    CTheDocument& document = m_view.GetDocument();
    const auto inRange = head ? HeadInRange : FeetInRange;
    for (const CObjectID& image : m_view.GetSelectedImages()) {
        if (document.IsBlankImage(image))
            continue;
        const QRect picture = PictureRect(cell, image);
        if (picture.isEmpty())
            continue;
        const double h = picture.height();
        // QRect::bottom() is the picture's last row; marks count from the row under it.
        const double position = Step((picture.top() + picture.height() - y) / h);
        // A selected image without a snapshot gets a default entry here.
        CImageMarks& snapshot = m_snapshots[image];
        CImageMarks marks = document.GetImageMarks(image);
        CImageMark& mark = head ? marks.Head : marks.Feet;
        const CImageMark& before = head ? snapshot.Head : snapshot.Feet;
        // An unset mark has no start to move from, so it is placed at the pointer, as for Place.
        // The snapshot then takes the new marks, and later calls of the drag start from them.
        if (before.Unset || dy == Place) {
            if (inRange(position))
                mark = CImageMark{position, false};
            snapshot = marks;
            document.SetImageMarks(image, marks);
            continue;
        }
        // The snapshot is not updated in this branch, so dy must be the whole distance since the
        // drag began. Down is positive: a start of 0.5 and dy of 50 on 200 rows give 0.25.
        const double moved = before.Value - Step(dy / h);
        const CImageMark stored = mark;
        if (inRange(moved))
            mark = CImageMark{moved, false};
        // Compared with what is stored, not with the drag's start: a drag back to its start
        // must put the mark back there.
        if (SameMark(mark, stored))
            continue;
        document.SetImageMarks(image, marks);
    }
}

void CHeightsTool::NudgeMark(bool head, int steps)
{
    CTheDocument& document = m_view.GetDocument();
    for (const CObjectID& image : m_view.GetSelectedImages()) {
        if (document.IsBlankImage(image))
            continue;
        CImageMarks marks = document.GetImageMarks(image);
        CImageMark& mark = head ? marks.Head : marks.Feet;
        // An unset mark starts at its excluded end, so only a step into the picture sets it: one
        // step of 1 puts the head near 0.995, while -1 would pass 1 and leaves it unset.
        const double start = mark.Unset ? (head ? 1.0 : 0.0) : mark.Value;
        const double value = start - steps * kNudge;
        if (head ? HeadInRange(value) : FeetInRange(value))
            mark = CImageMark{value, false};
        document.SetImageMarks(image, marks);
    }
}

void CHeightsTool::DetectHeights(const CObjectID& image)
{
    CTheDocument& document = m_view.GetDocument();
    if (document.IsBlankImage(image))
        return;
    const ovuImage::ImagePtr bitmap = document.GetDraftBitmap(image, 2);
    if (!bitmap)
        return;
    QImage picture = BitmapToQImage(bitmap);
    if (picture.isNull())
        return;
    // Pictures come out as ARGB whether they are keyed or not: only a picture with
    // transparency has an alpha worth weighing.
    bool transparent = false;
    // If the question itself fails, the picture is treated as opaque and goes to the outline
    // detector.
    if (FAILED(bitmap->HasTransparency(&transparent)))
        transparent = false;
    BodyDetectorResult result;
    if (transparent) {
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        BodyDetectorImpl().Detect(result, picture, BodyDetector::FindTop | BodyDetector::FindBottom, true);
    } else {
        // An unkeyed picture has no alpha to weigh: the person is found by its outline.
        PeopleBodyDetector().Detect(result, picture, BodyDetector::FindTop | BodyDetector::FindBottom, false);
    }
    // The stored marks are read first, so that an end the detector did not find keeps its old
    // mark.
    CImageMarks marks = document.GetImageMarks(image);
    if (result.found & BodyDetectorResult::TopFound)
        marks.Head = CImageMark{MarkFromRow(result.top, picture.height()), false};
    if (result.found & BodyDetectorResult::BottomFound)
        marks.Feet = CImageMark{MarkFromRow(result.bottom, picture.height()), false};
    document.SetImageMarks(image, marks);
}

void CHeightsTool::DetectSelectedHeights()
{
    m_view.WalkSelectedBusy(QStringLiteral("Detecting heights"), [this](const CObjectID& image) { DetectHeights(image); });
}
