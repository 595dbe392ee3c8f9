// The composite control's layout: the item area, the rulers, the grid and the cut-mark lines.

#include "modes/designer/imagecompositectrl.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/designer/designersettings.h"

#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace ovuImage;

namespace {

// The ruler ticks of one axis: positions in pixels from the image edge and lengths in percent.
struct Tick {
    // Offset from the left or top edge of the image, rounded to whole pixels.
    int position;
    // 100 marks a whole step and spans the full ruler thickness; BuildRulers labels ticks of that
    // length only.
    int length;
};

// Here p is the pixels per ruler unit and w the image extent in pixels. The result runs from the
// image edge outwards, and step receives how many units lie between two full-length ticks, or 0
// when there are no ticks.
std::vector<Tick> RulerTicks(float p, float w, int dpi, bool metric, int* step)
{
    // Each table splits one step into equal parts and gives the tick length at each part, where 0
    // means no tick. The coarser tables blank out more parts, so they suit smaller steps.
    static const int inch64[16] = {100, 13, 25, 13, 50, 13, 25, 13, 75, 13, 25, 13, 50, 13, 25, 13};
    static const int inch32[16] = {100, 0, 25, 0, 50, 0, 25, 0, 75, 0, 25, 0, 50, 0, 25, 0};
    static const int inch16[16] = {100, 0, 0, 0, 50, 0, 0, 0, 75, 0, 0, 0, 50, 0, 0, 0};
    static const int inch8[16] = {100, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0};
    static const int inch1[16] = {100};
    static const int metric40[10] = {100, 25, 25, 25, 25, 50, 25, 25, 25, 25};
    static const int metric8[10] = {100, 0, 0, 0, 0, 50, 0, 0, 0, 0};
    static const int metric1[10] = {100};
    *step = 0;
    // The doubling below needs a positive p to end, and an empty extent has nothing to measure.
    if (p < 1 || w <= 0)
        return {};
    const float threshold = metric ? float(dpi / 2.54 * 0.5) : float(dpi * 0.5);
    *step = 1;
    // Full-length ticks end up at least half an inch or half a centimetre apart. At 96 dpi in
    // inches the threshold is 48, so p = 20 grows to 40 and then 80, and step becomes 4.
    while (p < threshold) {
        p *= 2;
        *step *= 2;
    }
    const int count = metric ? 10 : 16;
    const int* pattern;
    // The limits keep neighbouring ticks at least 4 pixels apart, except in the last table of each
    // kind, which has full-length ticks only. With p = 80 the first inch table applies and a tick
    // falls every 5 pixels.
    if (metric)
        pattern = p >= 40 ? metric40 : p >= 8 ? metric8 : metric1;
    else
        pattern = p >= 64 ? inch64 : p >= 32 ? inch32 : p >= 16 ? inch16 : p >= 8 ? inch8 : inch1;
    std::vector<Tick> ticks;
    for (int i = 0;; ++i) {
        // Computed from the index instead of summed up, so rounding errors do not build up along
        // the ruler. A tick exactly at the extent is still included.
        const float s = float(i) * p / float(count);
        if (s > w)
            break;
        if (const int length = pattern[i % count])
            ticks.push_back({int(s + 0.5f), length});
    }
    return ticks;
}

// One grid axis from a spacing in grid units, subdivisions and the pixels per grid unit.
CImageCompositeCtrl::GridAxis MakeAxis(double spacing, int subdivisions, float pixelsPerUnit, float threshold)
{
    CImageCompositeCtrl::GridAxis axis;
    float e = float(pixelsPerUnit * spacing);
    // A spacing under one pixel becomes 0, which BuildGrid takes as "no grid". The check also
    // keeps a zero spacing out of the doubling loop, which would never end.
    if (e >= 1) {
        // Pixels and spacing double together, so the points stay on multiples of the requested
        // spacing. With spacing 1, 20 pixels per unit and a threshold of 96, e goes 20, 40, 80 and
        // the spacing becomes 4.
        while (e < threshold * 0.5f) {
            e *= 2;
            spacing *= 2;
        }
    } else {
        e = 0;
    }
    // Minor points stay at least 4 pixels apart: a major step of 50 pixels allows 12 subdivisions,
    // so a request for 20 is cut to 12.
    if (subdivisions > e * 0.25f)
        subdivisions = int(e * 0.25f);
    // No subdivisions is one: a minor line on every major one.
    subdivisions = std::max(subdivisions, 1);
    axis.majorPixels = e;
    axis.minorPixels = float(pixelsPerUnit * spacing / subdivisions);
    axis.majorSpacing = spacing;
    axis.minorSpacing = spacing / subdivisions;
    axis.subdivisions = subdivisions;
    return axis;
}

} // namespace

// Layout
// ------

void CImageCompositeCtrl::RecalcLayout(bool redraw)
{
    // Works from the outside in: rulers, a 2-pixel edge, a margin, then the image fitted into what
    // is left. Ticks, grid and cut marks are derived from the resulting rectangles.
    QRect c = rect();
    // This only schedules a paint event, so the paint sees the finished layout although the
    // request comes first.
    if (redraw)
        update();
    const int dpiX = std::max(1, logicalDpiX());
    const int dpiY = std::max(1, logicalDpiY());
    const DesignerSettings& settings = GetDesignerSettings();

    // A control smaller than the ruler thickness gets no rulers, whatever the setting says. At 96
    // dpi the thickness is 12 pixels.
    m_rulersVisible = settings.ShowRulers && c.width() >= dpiY / 8 && c.height() >= dpiX / 8;
    if (m_rulersVisible) {
        m_topRuler = QRect(c.left(), c.top(), c.width(), dpiX / 8);
        m_leftRuler = QRect(c.left(), c.top(), dpiY / 8, c.height());
        c.setLeft(c.left() + dpiY / 8);
        c.setTop(c.top() + dpiX / 8);
    } else {
        m_topRuler = m_leftRuler = QRect();
    }
    m_frameRect = c;
    const QRect edged = c.adjusted(2, 2, -2, -2);
    // The edge is dropped when the control is too small for it, so the rectangle does not turn
    // inside out. The margin below is guarded in the same way.
    if (edged.width() >= 0 && edged.height() >= 0)
        c = edged;
    m_innerRect = c;
    const int mx = dpiX / 12;
    const int my = dpiY / 12;
    if (c.width() >= 2 * mx && c.height() >= 2 * my)
        c.adjust(mx, my, -mx, -my);
    m_imageArea = c;
    // Without a root, or with a size that is not positive, the image rectangle stays the whole
    // item area.
    m_imageRect = c;
    if (m_root) {
        const TOvuSize size = RootSize();
        const OvuFrame area{UNITS_DEVICE, c.left() + c.width() * 0.5, c.top() + c.height() * 0.5,
                            double(c.width()), double(c.height()), 0};
        try {
            if (size.width > 0 && size.height > 0)
                m_imageRect = area.FitFrame(size).BoundingFrame().ToDeviceRect();
        } catch (const ovuimage_exception&) {
            m_imageRect = c; // a size that cannot be fitted shows the whole area
        }
    }
    const QRect& in = m_innerRect;
    const QRect& im = m_imageRect;
    // Four strips cover the inner rectangle around the image without overlapping: top and bottom
    // take the full width, left and right only the height of the image. QRect's right() and
    // bottom() are the last pixels inside, hence the steps of one; where the image touches the
    // inner edge, the strip is empty.
    m_surround[0] = QRect(QPoint(in.left(), in.top()), QPoint(in.right(), im.top() - 1));
    m_surround[1] = QRect(QPoint(in.left(), im.top()), QPoint(im.left() - 1, im.bottom()));
    m_surround[2] = QRect(QPoint(im.right() + 1, im.top()), QPoint(in.right(), im.bottom()));
    m_surround[3] = QRect(QPoint(in.left(), im.bottom() + 1), QPoint(in.right(), in.bottom()));
    // These three read m_imageRect, and the cut marks m_innerRect as well, so they have to come
    // after both are set.
    BuildRulers();
    BuildGrid();
    UpdateCutMarkLines(false);
}

void CImageCompositeCtrl::BuildRulers()
{
    // Cleared before the early return, so hidden rulers or a missing root leave no old ticks or
    // labels behind.
    m_topTicks.clear();
    m_leftTicks.clear();
    m_topLabels.clear();
    m_leftLabels.clear();
    if (!m_rulersVisible || !m_root)
        return;
    const TOvuSize size = RootSize();
    const bool metricOption = GetOptions().UseMetricUnits;
    const int dpiX = std::max(1, logicalDpiX());
    const int dpiY = std::max(1, logicalDpiY());
    const QFontMetrics metrics(font());
    const int lead = std::max(0, metrics.leading() - 1);

    for (const bool top : {true, false}) {
        const float extent = float(top ? m_imageRect.width() : m_imageRect.height());
        const double units = top ? size.width : size.height;
        const int dpi = top ? dpiX : dpiY;
        bool metric = false;
        float perUnit = 0;
        // The root's units decide the ruler's units. Millimetre sizes are counted in centimetres:
        // 254 mm across 508 pixels gives 20 pixels per centimetre. For abstract sizes the option
        // only chooses the tick pattern and threshold, not the scale.
        if (size.units == UNITS_INCH && units > 0) {
            perUnit = float(extent / units);
        } else if (size.units == UNITS_MM && units > 0) {
            metric = true;
            perUnit = float(extent / (units / 10));
        } else if (size.units == UNITS_ABSTRACT && units > 0) {
            metric = metricOption;
            perUnit = float(extent / units);
        } else {
            // An axis with other units or no size stays without ticks, while the other axis is
            // still built.
            continue;
        }
        int step = 0;
        const std::vector<Tick> ticks = RulerTicks(perUnit, extent, dpi, metric, &step);
        const QRect& ruler = top ? m_topRuler : m_leftRuler;
        std::vector<QLine>& lines = top ? m_topTicks : m_leftTicks;
        auto& labels = top ? m_topLabels : m_leftLabels;
        int counter = 0;
        bool toggle = false;
        for (const Tick& tick : ticks) {
            QLine line;
            if (top) {
                const int x = m_imageRect.left() + tick.position;
                // Ticks start at the ruler's edge next to the image and grow away from it. In a
                // ruler 12 pixels thick, length 50 gives 6 pixels.
                const int bottom = ruler.top() + ruler.height();
                line = QLine(x, bottom - ruler.height() * tick.length / 100, x, bottom);
            } else {
                const int y = m_imageRect.top() + tick.position;
                const int right = ruler.left() + ruler.width();
                line = QLine(right - ruler.width() * tick.length / 100, y, right, y);
            }
            lines.push_back(line);
            if (tick.length != 100)
                continue;
            // Every second full-length tick is labelled, starting with the second, so the origin
            // has no number. With step 1 the labels are 1, 3, 5; with step 4 they are 4, 12, 20.
            // The counter advances on the unlabelled ticks too.
            if (toggle) {
                const QString text = QString::number(counter);
                if (top)
                    labels.push_back({QPoint(line.x1() + dpiX / 24, line.y1() - lead), text});
                else
                    labels.push_back({QPoint(line.x1() - lead, line.y1() - dpiY / 24), text});
            }
            counter += step;
            toggle = !toggle;
        }
    }
}

// The label texts of one ruler, in order from the image origin.
QStringList CImageCompositeCtrl::RulerLabels(bool top) const
{
    QStringList texts;
    for (const auto& label : top ? m_topLabels : m_leftLabels)
        texts << label.second;
    return texts;
}

// Rebuilds the grid inside the existing image rectangle. Grid settings do not move the image, so
// no new layout is needed.
void CImageCompositeCtrl::UpdateGrid(bool redraw)
{
    if (redraw)
        update(m_imageRect);
    BuildGrid();
}

void CImageCompositeCtrl::BuildGrid()
{
    m_gridX = m_gridY = GridAxis();
    m_majorPoints.clear();
    m_minorPoints.clear();
    const DesignerSettings& s = GetDesignerSettings();
    m_gridVisible = s.ShowGrid;
    m_snapToGrid = s.SnapToGrid;
    // The axes are also built when only snapping is on and the grid itself is hidden.
    if ((!m_gridVisible && !m_snapToGrid) || !m_root)
        return;
    const TOvuSize size = RootSize();
    const int dpiX = std::max(1, logicalDpiX());
    const int dpiY = std::max(1, logicalDpiY());
    const bool metric = GetOptions().UseMetricUnits;
    // Pixels per root unit. A size that is not positive gives 0, which ends in the check on
    // majorPixels further down.
    const float dx = size.width > 0 ? float(m_imageRect.width() / size.width) : 0;
    const float dy = size.height > 0 ? float(m_imageRect.height() / size.height) : 0;
    const auto inchRule = [](int dpi) { return float(dpi); };
    const auto cmRule = [](int dpi) { return float(dpi / 2.54); };
    const auto optionRule = [&](int dpi) { return metric ? cmRule(dpi) : inchRule(dpi); };
    // Both axes by one rule: spacing per axis (x, y), subdivisions, pixels per unit scale.
    const auto build = [&](double ax, double ay, int n, float scale, auto rule) {
        m_gridX = MakeAxis(ax, n, dx * scale, rule(dpiX));
        m_gridY = MakeAxis(ay, n, dy * scale, rule(dpiY));
    };
    // The percentage applies to each side separately: 10 percent of an 8 by 4 inch root is 0.8
    // inch across and 0.4 inch down.
    const auto percent = [&](double spacing, int n) {
        build(spacing * size.width / 100, spacing * size.height / 100, n, 1.0f, optionRule);
    };
    // Converts spacings from grid units back to root units after the axes are built. The pixel
    // fields are already right and stay untouched.
    const auto scaleSpacings = [&](double factor) {
        for (GridAxis* axis : {&m_gridX, &m_gridY}) {
            axis->majorSpacing *= factor;
            axis->minorSpacing *= factor;
        }
    };
    switch (size.units) {
    case UNITS_ABSTRACT:
        if (s.GridAbstractAuto)
            build(1, 1, 2, 1.0f, optionRule);
        else if (s.GridAbstractUnits == 0)
            build(s.GridAbstractSpacing, s.GridAbstractSpacing, s.GridAbstractSubdivisions, 1.0f, optionRule);
        else
            percent(s.GridAbstractSpacing, s.GridAbstractSubdivisions);
        break;
    case UNITS_INCH:
        // Without the automatic grid, GridAbsoluteUnits decides how the spacing is read: 1 as
        // centimetres, 2 as percent and other values as inches. The millimetre case below reads it
        // the same way.
        if (s.GridAbsoluteAuto) {
            build(1, 1, 4, 1.0f, inchRule);
        } else if (s.GridAbsoluteUnits == 1) {
            // The axis is built in centimetres so that doubling keeps whole multiples of the
            // centimetre spacing; only then is it converted to inches.
            build(s.GridAbsoluteSpacing, s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, float(1 / 2.54),
                  cmRule);
            scaleSpacings(1 / 2.54);
        } else if (s.GridAbsoluteUnits == 2) {
            percent(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions);
        } else {
            build(s.GridAbsoluteSpacing, s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, 1.0f, inchRule);
        }
        break;
    case UNITS_MM:
        if (s.GridAbsoluteAuto) {
            build(10, 10, 2, 1.0f, cmRule);
        } else if (s.GridAbsoluteUnits == 1) {
            // Centimetres convert to millimetres by a plain factor of 10, so the spacing is scaled
            // up front and needs no conversion afterwards.
            build(10.0 * s.GridAbsoluteSpacing, 10.0 * s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, 1.0f,
                  cmRule);
        } else if (s.GridAbsoluteUnits == 2) {
            percent(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions);
        } else {
            // Pixels per millimetre times 25.4 gives pixels per inch. The resulting spacings are
            // in inches and are turned into millimetres on the next line.
            build(s.GridAbsoluteSpacing, s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, 25.4f, inchRule);
            scaleSpacings(25.4);
        }
        break;
    default:
        m_gridVisible = m_snapToGrid = false;
        return;
    }
    // The loops below advance by majorPixels and would never end at 0. If one axis fails, both are
    // reset, and display and snapping are switched off together.
    if (m_gridX.majorPixels < 1 || m_gridY.majorPixels < 1) {
        m_gridX = m_gridY = GridAxis();
        m_gridVisible = m_snapToGrid = false;
        return;
    }
    const QRect& im = m_imageRect;
    // One past the last pixel, unlike QRect's own right() and bottom().
    const int right = im.left() + im.width();
    const int bottom = im.top() + im.height();
    // A minor point is two pixels, the one at the point and the one above and left of it.
    const auto addMinor = [this](int col, int row) {
        m_minorPoints.push_back(QPoint(col - 1, row - 1));
        m_minorPoints.push_back(QPoint(col, row));
    };
    // The minor points on the row between the major column at x and the next.
    const auto addMinorsAfter = [&](float x, int row) {
        for (int k = 1; k < m_gridX.subdivisions; ++k) {
            const int c = int(x + k * m_gridX.minorPixels + 0.5f);
            // A point at right itself is let through: its second pixel, one to the left, still
            // lies in the last image column.
            if (c > right)
                break;
            addMinor(c, row);
        }
    };
    // The position is kept as a float and rounded only for the point itself. Steps of 37.8 pixels
    // from 0 give rows 0, 38, 76 and 113, so the grid does not drift from its true spacing.
    for (float y = float(im.top());; y += m_gridY.majorPixels) {
        const int row = int(y + 0.5f);
        if (row >= bottom)
            break;
        for (float x = float(im.left());; x += m_gridX.majorPixels) {
            const int col = int(x + 0.5f);
            if (col >= right)
                break;
            m_majorPoints.push_back(QPoint(col, row));
            addMinorsAfter(x, row);
        }
        // Rows between two major rows hold minor points only, so the major columns get a minor
        // point here too. With one subdivision the loop does not run.
        for (int j = 1; j < m_gridY.subdivisions; ++j) {
            const int r = int(y + j * m_gridY.minorPixels + 0.5f);
            if (r >= bottom)
                break;
            for (float x = float(im.left());; x += m_gridX.majorPixels) {
                const int col = int(x + 0.5f);
                if (col > right)
                    break;
                addMinor(col, r);
                addMinorsAfter(x, r);
            }
        }
    }
}

void CImageCompositeCtrl::UpdateCutMarkLines(bool redraw)
{
    if (!m_root)
        return;
    // The lines reach beyond the image into the margin, so the whole inner rectangle is repainted.
    if (redraw)
        update(m_innerRect);
    // Emptied before the visibility check, so switching the cut marks off also removes their
    // lines.
    m_softCuts.clear();
    m_hardCuts.clear();
    m_cutMarksVisible = GetDesignerSettings().ShowCutMarks;
    if (!m_cutMarksVisible)
        return;
    const TOvuSize size = RootSize();
    const QRect& im = m_imageRect;
    const QRect& in = m_innerRect;
    const int imRight = im.left() + im.width(), imBottom = im.top() + im.height();
    const int inRight = in.left() + in.width(), inBottom = in.top() + in.height();
    for (const CCutMarks::Position& cut : m_cutMarks.positions) {
        // The cut marks carry their own units; the offset is brought into the root's units before
        // it is scaled to pixels.
        const double at = ConvertUnits(cut.offset, m_cutMarks.units, size.units);
        QLine line;
        if (m_cutMarks.horizontal) {
            if (size.width <= 0)
                continue;
            // Offsets along the width give vertical lines. A cut at 2 inches of an 8 inch width
            // drawn 400 pixels wide lies 100 pixels from the left image edge.
            const int x = im.left() + int(at * im.width() / size.width + 0.5);
            // Each end reaches two thirds of the way from the image edge to the inner edge. With
            // the image top at 30 and the inner top at 0, the line starts at 10.
            line = QLine(x, im.top() + (in.top() - im.top()) * 2 / 3, x, imBottom + (inBottom - imBottom) * 2 / 3);
        } else {
            if (size.height <= 0)
                continue;
            const int y = im.top() + int(at * im.height() / size.height + 0.5);
            line = QLine(im.left() + (in.left() - im.left()) * 2 / 3, y, imRight + (inRight - imRight) * 2 / 3, y);
        }
        (cut.hard ? m_hardCuts : m_softCuts).push_back(line);
    }
}

// Rulers take space from the item area, so the image can move and change size. The layout is
// therefore recalculated before the selection is refreshed.
void CImageCompositeCtrl::OnRulersChanged()
{
    RecalcLayout(true);
    RefreshSelection();
}
