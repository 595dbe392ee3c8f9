#pragma once

// The heights tool of the images view: each image shown whole with its head mark (red) and
// feet mark (blue), placed by double click, dragged, nudged by keys, or found by the body
// detector. Positions are fractions of the picture's height from its bottom edge; the marks
// are stored with the image through the document.

#include "document/images/imagetypes.h"
#include "foundation/objectid.h"

#include <QImage>
#include <QRect>

#include <climits>
#include <map>

class CImagesToolHost;
class QPainter;

class CHeightsTool {
public:
    // The dy of a placement at the point rather than a drag.
    static constexpr int Place = INT_MAX;

    explicit CHeightsTool(CImagesToolHost& view);

    // The picture whole with its marks; false while the picture is not at hand.
    bool DrawHeightsCell(QPainter& dc, const QRect& cell, const CObjectID& image);
    // Remembers the marks of the image a drag starts on.
    void StartDrag(const CObjectID& image);
    void EndDrag() { m_snapshots.clear(); }
    void DragHeadMark(const QRect& cell, int y, int dy) { DragMark(true, cell, y, dy); }
    void DragFeetMark(const QRect& cell, int y, int dy) { DragMark(false, cell, y, dy); }
    void NudgeHeadMark(int steps) { NudgeMark(true, steps); }
    void NudgeFeetMark(int steps) { NudgeMark(false, steps); }
    // Head and feet from the body detector: the alpha of a keyed picture, else the people
    // detector. Nothing for a blank image.
    void DetectHeights(const CObjectID& image);
    void DetectSelectedHeights();

    // Where the picture of the image lies in a cell.
    QRect PictureRect(const QRect& cell, const CObjectID& image) const;

private:
    void DragMark(bool head, const QRect& cell, int y, int dy);
    void NudgeMark(bool head, int steps);
    QSize PictureSize(const CObjectID& image) const;

    CImagesToolHost& m_view;
    std::map<CObjectID, CImageMarks> m_snapshots;
};

// The mark for a row counted from the top of a picture of the height given.
double MarkFromRow(int row, int height);
