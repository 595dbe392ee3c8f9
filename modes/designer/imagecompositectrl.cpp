#include "modes/designer/imagecompositectrl.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/designer/designersettings.h"
#include "platform/safearray.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace ovuImage;

static_assert(sizeof(OvuFrame) == 48, "a frame travels as its 48 bytes");

namespace {

const OvuFrame kDefaultFrame{UNITS_RELATIVE, 0, 0, 1.0, 1.0, 0};
const QColor kSurround(194, 194, 194);

VARIANT UnknownVariant(const std::shared_ptr<IUnknown>& object)
{
    VARIANT value;
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    return value;
}

bool IsPhysical(LONG units)
{
    return units == UNITS_INCH || units == UNITS_MM;
}

struct Bounds {
    double left = 0, top = 0, right = 0, bottom = 0;
};

Bounds BoundsOf(const OvuFrame& frame)
{
    Bounds b;
    frame.GetBounds(&b.left, &b.top, &b.right, &b.bottom);
    return b;
}

// Moves the edges a handle names by the offset.
void MoveEdges(Bounds& b, int handle, double dx, double dy)
{
    switch (handle) {
    case 1: b.left += dx; b.top += dy; break;
    case 2: b.top += dy; break;
    case 3: b.right += dx; b.top += dy; break;
    case 4: b.right += dx; break;
    case 5: b.right += dx; b.bottom += dy; break;
    case 6: b.bottom += dy; break;
    case 7: b.left += dx; b.bottom += dy; break;
    case 8: b.left += dx; break;
    default: break;
    }
}

// The ruler ticks of one axis: positions in pixels from the image edge and lengths in percent.
struct Tick {
    int position;
    int length;
};

std::vector<Tick> RulerTicks(float p, float w, int dpi, bool metric, int* step)
{
    static const int inch64[16] = {100, 13, 25, 13, 50, 13, 25, 13, 75, 13, 25, 13, 50, 13, 25, 13};
    static const int inch32[16] = {100, 0, 25, 0, 50, 0, 25, 0, 75, 0, 25, 0, 50, 0, 25, 0};
    static const int inch16[16] = {100, 0, 0, 0, 50, 0, 0, 0, 75, 0, 0, 0, 50, 0, 0, 0};
    static const int inch8[16] = {100, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0};
    static const int inch1[16] = {100};
    static const int metric40[10] = {100, 25, 25, 25, 25, 50, 25, 25, 25, 25};
    static const int metric8[10] = {100, 0, 0, 0, 0, 50, 0, 0, 0, 0};
    static const int metric1[10] = {100};
    *step = 0;
    if (p < 1 || w <= 0)
        return {};
    const float threshold = metric ? float(dpi / 2.54 * 0.5) : float(dpi * 0.5);
    *step = 1;
    while (p < threshold) {
        p *= 2;
        *step *= 2;
    }
    const int count = metric ? 10 : 16;
    const int* pattern;
    if (metric)
        pattern = p >= 40 ? metric40 : p >= 8 ? metric8 : metric1;
    else
        pattern = p >= 64 ? inch64 : p >= 32 ? inch32 : p >= 16 ? inch16 : p >= 8 ? inch8 : inch1;
    std::vector<Tick> ticks;
    for (int i = 0;; ++i) {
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
    if (e >= 1) {
        while (e < threshold * 0.5f) {
            e *= 2;
            spacing *= 2;
        }
    } else {
        e = 0;
    }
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

VARIANT PackFrame(const OvuFrame& frame)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I1, 0, sizeof(OvuFrame));
    if (!array)
        throw std::bad_alloc();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        throw std::bad_alloc();
    }
    std::memcpy(data, &frame, sizeof(OvuFrame));
    SafeArrayUnaccessData(array);
    VARIANT value;
    value.vt = VT_ARRAY | VT_I1;
    value.parray = array;
    return value;
}

OvuFrame UnpackFrame(const VARIANT& value)
{
    SAFEARRAY* array = nullptr;
    if (value.vt == (VT_ARRAY | VT_I1))
        array = value.parray;
    else if (value.vt == (VT_BYREF | VT_ARRAY | VT_I1) && value.pparray)
        array = *value.pparray;
    else if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal)
        return UnpackFrame(*value.pvarVal);
    if (!array)
        throw std::invalid_argument("Invalid argument");
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    if (upper - lower + 1 != LONG(sizeof(OvuFrame)))
        return kDefaultFrame;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        throw std::invalid_argument("Invalid argument");
    OvuFrame frame;
    std::memcpy(&frame, data, sizeof(OvuFrame));
    SafeArrayUnaccessData(array);
    return frame;
}

bool SameObject(const IUnknown* a, const IUnknown* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return dynamic_cast<const void*>(a) == dynamic_cast<const void*>(b);
}

// The composite's change notifications, passed on while the control lives.
class CImageCompositeCtrl::EventsSink final : public IImageEvents {
public:
    explicit EventsSink(CImageCompositeCtrl* control) : m_control(control) {}
    void OnChanged(IUnknown*) override
    {
        if (m_control)
            RunCommand([&] { m_control->OnCompositeChanged(); });
    }
    void Detach() { m_control = nullptr; }

private:
    CImageCompositeCtrl* m_control;
};

CImageCompositeCtrl::CImageCompositeCtrl(CImageCompositeCtrlUser* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_sink(std::make_shared<EventsSink>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

CImageCompositeCtrl::~CImageCompositeCtrl()
{
    m_sink->Detach();
    try {
        SetRootObject(nullptr);
    } catch (...) {
        // Leaving the composite cannot be reported from a destructor; the sink is detached.
    }
}

// Attaching
// ---------

TOvuSize CImageCompositeCtrl::RootSize() const
{
    TOvuSize size;
    if (m_root)
        ThrowIfFailed(m_root->GetFrame(&size));
    return size;
}

void CImageCompositeCtrl::SetRootObject(const ImageObjectPtr& object)
{
    if (SameObject(object.get(), m_root.get()))
        return;
    m_selection.RemoveAllParseItems();
    ClearSelectionParts();
    if (m_root) {
        if (auto source = std::dynamic_pointer_cast<IImageEventSource>(m_root))
            source->Unadvise(m_eventsCookie);
        m_eventsCookie = 0;
        m_rootSize = TOvuSize();
        m_root.reset();
        m_rootUnknown.reset();
        m_items.clear();
    }
    if (object) {
        TOvuSize size;
        ThrowIfFailed(object->GetFrame(&size));
        auto source = std::dynamic_pointer_cast<IImageEventSource>(object);
        if (!source)
            THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
        DWORD cookie = 0;
        ThrowIfFailed(source->Advise(m_sink, &cookie));
        m_eventsCookie = cookie;
        m_rootSize = size;
        m_root = object;
        m_rootUnknown = object;
    }
    m_cutMarks = CCutMarks();
    RecalcLayout(true);
    if (m_root)
        QueryItems();
}

void CImageCompositeCtrl::SetCutMarks(const CCutMarks& marks)
{
    m_cutMarks.horizontal = marks.horizontal;
    m_cutMarks.positions = marks.positions;
    m_cutMarks.units = marks.units;
    UpdateCutMarkLines(true);
}

// Layout
// ------

void CImageCompositeCtrl::RecalcLayout(bool redraw)
{
    QRect c = rect();
    if (redraw)
        update();
    const int dpiX = std::max(1, logicalDpiX());
    const int dpiY = std::max(1, logicalDpiY());
    const DesignerSettings& settings = GetDesignerSettings();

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
    if (edged.width() >= 0 && edged.height() >= 0)
        c = edged;
    m_innerRect = c;
    const int mx = dpiX / 12;
    const int my = dpiY / 12;
    if (c.width() >= 2 * mx && c.height() >= 2 * my)
        c.adjust(mx, my, -mx, -my);
    m_imageArea = c;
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
    m_surround[0] = QRect(QPoint(in.left(), in.top()), QPoint(in.right(), im.top() - 1));
    m_surround[1] = QRect(QPoint(in.left(), im.top()), QPoint(im.left() - 1, im.bottom()));
    m_surround[2] = QRect(QPoint(im.right() + 1, im.top()), QPoint(in.right(), im.bottom()));
    m_surround[3] = QRect(QPoint(in.left(), im.bottom() + 1), QPoint(in.right(), in.bottom()));
    BuildRulers();
    BuildGrid();
    UpdateCutMarkLines(false);
}

void CImageCompositeCtrl::BuildRulers()
{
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
        if (size.units == UNITS_INCH && units > 0) {
            perUnit = float(extent / units);
        } else if (size.units == UNITS_MM && units > 0) {
            metric = true;
            perUnit = float(extent / (units / 10));
        } else if (size.units == UNITS_ABSTRACT && units > 0) {
            metric = metricOption;
            perUnit = float(extent / units);
        } else {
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

QStringList CImageCompositeCtrl::RulerLabels(bool top) const
{
    QStringList texts;
    for (const auto& label : top ? m_topLabels : m_leftLabels)
        texts << label.second;
    return texts;
}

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
    if ((!m_gridVisible && !m_snapToGrid) || !m_root)
        return;
    const TOvuSize size = RootSize();
    const int dpiX = std::max(1, logicalDpiX());
    const int dpiY = std::max(1, logicalDpiY());
    const bool metric = GetOptions().UseMetricUnits;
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
    const auto percent = [&](double spacing, int n) {
        build(spacing * size.width / 100, spacing * size.height / 100, n, 1.0f, optionRule);
    };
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
        if (s.GridAbsoluteAuto) {
            build(1, 1, 4, 1.0f, inchRule);
        } else if (s.GridAbsoluteUnits == 1) {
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
            build(10.0 * s.GridAbsoluteSpacing, 10.0 * s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, 1.0f,
                  cmRule);
        } else if (s.GridAbsoluteUnits == 2) {
            percent(s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions);
        } else {
            build(s.GridAbsoluteSpacing, s.GridAbsoluteSpacing, s.GridAbsoluteSubdivisions, 25.4f, inchRule);
            scaleSpacings(25.4);
        }
        break;
    default:
        m_gridVisible = m_snapToGrid = false;
        return;
    }
    if (m_gridX.majorPixels < 1 || m_gridY.majorPixels < 1) {
        m_gridX = m_gridY = GridAxis();
        m_gridVisible = m_snapToGrid = false;
        return;
    }
    const QRect& im = m_imageRect;
    const int right = im.left() + im.width();
    const int bottom = im.top() + im.height();
    for (float y = float(im.top());; y += m_gridY.majorPixels) {
        const int row = int(y + 0.5f);
        if (row >= bottom)
            break;
        for (float x = float(im.left());; x += m_gridX.majorPixels) {
            const int col = int(x + 0.5f);
            if (col >= right)
                break;
            m_majorPoints.push_back(QPoint(col, row));
            for (int k = 1; k < m_gridX.subdivisions; ++k) {
                const int c = int(x + k * m_gridX.minorPixels + 0.5f);
                if (c > right)
                    break;
                m_minorPoints.push_back(QPoint(c - 1, row - 1));
                m_minorPoints.push_back(QPoint(c, row));
            }
        }
        for (int j = 1; j < m_gridY.subdivisions; ++j) {
            const int r = int(y + j * m_gridY.minorPixels + 0.5f);
            if (r >= bottom)
                break;
            for (float x = float(im.left());; x += m_gridX.majorPixels) {
                const int col = int(x + 0.5f);
                if (col > right)
                    break;
                m_minorPoints.push_back(QPoint(col - 1, r - 1));
                m_minorPoints.push_back(QPoint(col, r));
                for (int k = 1; k < m_gridX.subdivisions; ++k) {
                    const int c = int(x + k * m_gridX.minorPixels + 0.5f);
                    if (c > right)
                        break;
                    m_minorPoints.push_back(QPoint(c - 1, r - 1));
                    m_minorPoints.push_back(QPoint(c, r));
                }
            }
        }
    }
}

void CImageCompositeCtrl::UpdateCutMarkLines(bool redraw)
{
    if (!m_root)
        return;
    if (redraw)
        update(m_innerRect);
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
        const double at = ConvertUnits(cut.offset, m_cutMarks.units, size.units);
        QLine line;
        if (m_cutMarks.horizontal) {
            if (size.width <= 0)
                continue;
            const int x = im.left() + int(at * im.width() / size.width + 0.5);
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

void CImageCompositeCtrl::OnRulersChanged()
{
    RecalcLayout(true);
    RefreshSelection();
}

// Items and mapping
// -----------------

OvuFrame CImageCompositeCtrl::LogicalFrame() const
{
    const TOvuSize size = RootSize();
    if (size.units == UNITS_RELATIVE) {
        const double w = m_imageRect.width(), h = m_imageRect.height();
        return OvuFrame{UNITS_ABSTRACT, w / 2, h / 2, w * size.width, h * size.height, 0};
    }
    return OvuFrame{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
}

TOvuMapping CImageCompositeCtrl::BuildMapping() const
{
    const TOvuSize size = RootSize();
    TOvuMapping mapping;
    if (size.units == UNITS_RELATIVE) {
        const double w = m_imageRect.width(), h = m_imageRect.height();
        SetMapping(&mapping, OvuFrame{UNITS_ABSTRACT, w / 2, h / 2, w, h, 0}, m_imageRect);
        mapping.logical = LogicalFrame();
    } else {
        SetMapping(&mapping, LogicalFrame(), m_imageRect);
    }
    return mapping;
}

QRect CImageCompositeCtrl::DeviceRect(const ParseItemPtr& item)
{
    OvuFrame device;
    ThrowIfFailed(item->GetDeviceFrame(&device));
    return device.BoundingFrame().ToDeviceRect();
}

void CImageCompositeCtrl::QueryItems()
{
    std::vector<Item> items;
    if (m_root && m_imageRect.width() > 0 && m_imageRect.height() > 0) {
        try {
            ParseItemsPtr collection;
            ThrowIfFailed(CreateParseItems(&collection));
            const TOvuMapping mapping = BuildMapping();
            const OvuFrame logical = mapping.logical;
            // Without nesting the engine gives the root item and the root's own objects.
            ThrowIfFailed(m_root->Parse(collection.get(), nullptr, mapping, logical, ObjectAttributes{1, logical}, 0));
            LONG count = 0;
            ThrowIfFailed(collection->GetCount(&count));
            items.reserve(size_t(count));
            for (LONG i = 0; i < count; ++i) {
                std::shared_ptr<IUnknown> unknown;
                ThrowIfFailed(collection->GetItem(VariantFromI4(i), &unknown));
                auto item = std::dynamic_pointer_cast<IImageParseItem>(unknown);
                if (!item)
                    continue;
                ParseItemPtr parent;
                item->GetParent(&parent);
                if (parent) {
                    std::shared_ptr<IUnknown> parentObject;
                    parent->GetObject(&parentObject);
                    if (!SameObject(parentObject.get(), m_rootUnknown.get()))
                        continue;
                }
                std::shared_ptr<IUnknown> object;
                ThrowIfFailed(item->GetObject(&object));
                items.push_back({item, object, DeviceRect(item)});
            }
        } catch (...) {
            // As the engine's query: a parse that fails leaves nothing to select.
            items.clear();
        }
    }
    // Only what changed is drawn again: an object that moved, came, went or changed places.
    // Effects may reach beyond an object's frame, so the area is taken generously. While the
    // root has (or just had) a mask or effects of its own, any change may show anywhere.
    const bool wasDecorated = m_rootDecorated;
    m_rootDecorated = m_root && IsRootDecorated();
    QRegion dirty;
    if (m_rootDecorated || wasDecorated)
        dirty += m_imageRect;
    const auto grown = [](const QRect& r) {
        const int m = std::max(r.width(), r.height()) / 2 + 4;
        return r.adjusted(-m, -m, m, m);
    };
    const size_t n = std::max(items.size(), m_items.size());
    for (size_t i = 1; i < n; ++i) {
        const Item* before = i < m_items.size() ? &m_items[i] : nullptr;
        const Item* after = i < items.size() ? &items[i] : nullptr;
        if (before && after && before->object == after->object && before->rect == after->rect)
            continue;
        if (before)
            dirty += grown(before->rect);
        if (after)
            dirty += grown(after->rect);
    }
    m_items = std::move(items);
    if (!dirty.isEmpty())
        update(dirty.intersected(m_imageRect));
}

bool CImageCompositeCtrl::IsRootItem(const ParseItemPtr& item) const
{
    return item && !m_items.empty() && item == m_items.front().item;
}

int CImageCompositeCtrl::IndexOfItem(const ParseItemPtr& item) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].item == item)
            return int(i);
    }
    return -1;
}

OvuFrame CImageCompositeCtrl::ConvertedFrame(const ParseItemPtr& item) const
{
    OvuFrame frame;
    ThrowIfFailed(item->GetFrame(&frame));
    return frame.ConvertTo(RootSize().units);
}

std::shared_ptr<IImageComposite> CImageCompositeCtrl::ParentComposite(const ParseItemPtr& item) const
{
    ParseItemPtr parent;
    if (FAILED(item->GetParent(&parent)) || !parent)
        return nullptr;
    std::shared_ptr<IUnknown> object;
    parent->GetObject(&object);
    return std::dynamic_pointer_cast<IImageComposite>(object);
}

void CImageCompositeCtrl::OnCompositeChanged()
{
    if (m_suppressChanges)
        return;
    m_owner->OnContentChanged();
    if (!m_root)
        return;
    const TOvuSize size = RootSize();
    const double width = ConvertUnits(m_rootSize.width, m_rootSize.units, size.units);
    const double height = ConvertUnits(m_rootSize.height, m_rootSize.units, size.units);
    if (size.width != width || size.height != height || size.extra != m_rootSize.extra) {
        m_rootSize = size;
        RecalcLayout(true);
    }
    RefreshSelection();
}

// Selection
// ---------

void CImageCompositeCtrl::RefreshSelection()
{
    QueryItems();
    ParseItemsPtr collection;
    bool changed = false;
    if (SUCCEEDED(CreateParseItems(&collection)) && collection) {
        for (const Item& item : m_items)
            collection->Add(item.item);
        changed = m_selection.SyncParseItems(m_root ? collection.get() : nullptr);
    }
    InvalidateDragFrame();
    m_selectionFrames.clear();
    m_selectionUnion = kDefaultFrame;
    m_dragFrame.Clear();
    for (int i = 0; i < m_selection.GetCount(); ++i) {
        const ParseItemPtr item = m_selection.GetParseItemAt(i);
        OvuFrame frame;
        ThrowIfFailed(item->GetFrame(&frame));
        m_dragFrame.AddRect(DeviceRect(item));
        m_selectionFrames.push_back(frame);
    }
    RebuildUnion();
    InvalidateDragFrame();
    if (changed)
        m_owner->OnSelectionChanged();
}

void CImageCompositeCtrl::InvalidateDragFrame()
{
    if (!m_dragFrame.BoundingRect().isEmpty())
        update(m_dragFrame.BoundingRect().adjusted(-8, -8, 8, 8));
}

void CImageCompositeCtrl::ClearSelectionParts()
{
    InvalidateDragFrame();
    m_selectionFrames.clear();
    m_selectionUnion = kDefaultFrame;
    m_dragFrame.Clear();
}

void CImageCompositeCtrl::RebuildUnion()
{
    if (m_selectionFrames.empty()) {
        m_selectionUnion = kDefaultFrame;
        return;
    }
    OvuFrame uni = m_selectionFrames.front();
    Bounds box = BoundsOf(uni);
    for (const OvuFrame& frame : m_selectionFrames) {
        const Bounds b = BoundsOf(frame.ConvertTo(uni.units));
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
    }
    uni.GrowToBounds(box.left, box.right, box.top, box.bottom);
    m_selectionUnion = uni;
}

void CImageCompositeCtrl::UpdateDragMode(const ParseItemPtr& last)
{
    SetDragMode(IsRootItem(last) ? 2 : 1);
}

void CImageCompositeCtrl::SetDragMode(int mode)
{
    if (mode == m_dragMode)
        return;
    m_dragMode = mode;
    const std::vector<QRect> rects = m_dragFrame.Rects();
    m_dragFrame = CDragFrame(mode == 2 ? CDragFrame::OutlinedHandles : CDragFrame::InvertedHandles);
    for (const QRect& r : rects)
        m_dragFrame.AddRect(r);
}

void CImageCompositeCtrl::AddToSelection(const ParseItemPtr& item, const OvuFrame& frame)
{
    InvalidateDragFrame();
    m_dragFrame.AddRect(DeviceRect(item));
    m_selectionFrames.push_back(frame);
    m_selection.AddParseItem(item);
    RebuildUnion();
    UpdateDragMode(item);
    InvalidateDragFrame();
}

void CImageCompositeCtrl::RemoveFromSelection(const ParseItemPtr& item)
{
    InvalidateDragFrame();
    m_dragFrame.RemoveRect(DeviceRect(item));
    const OvuFrame frame = ConvertedFrame(item);
    const auto found = std::find_if(m_selectionFrames.begin(), m_selectionFrames.end(), [&](const OvuFrame& f) {
        return f.ConvertTo(m_selectionUnion.units) == frame.ConvertTo(m_selectionUnion.units);
    });
    if (found != m_selectionFrames.end())
        m_selectionFrames.erase(found);
    m_selection.RemoveParseItem(item);
    RebuildUnion();
    InvalidateDragFrame();
}

void CImageCompositeCtrl::ReplaceSelection(const ParseItemPtr& item)
{
    m_selection.RemoveAllParseItems();
    ClearSelectionParts();
    if (item)
        AddToSelection(item, ConvertedFrame(item));
}

void CImageCompositeCtrl::SelectObject(const std::shared_ptr<IUnknown>& object)
{
    for (const Item& item : m_items) {
        if (SameObject(item.object.get(), object.get())) {
            ReplaceSelection(item.item);
            m_owner->OnSelectionChanged();
            return;
        }
    }
}

void CImageCompositeCtrl::SetSelection(const ParseItemArray& selection)
{
    if (m_items.empty())
        return;
    m_selection.RemoveAllParseItems();
    ClearSelectionParts();
    for (int i = 0; i < selection.GetCount(); ++i) {
        const ParseItemPtr item = selection.GetParseItemAt(i);
        AddToSelection(item, ConvertedFrame(item));
    }
    m_owner->OnSelectionChanged();
}

void CImageCompositeCtrl::DeleteSelection()
{
    if (m_selection.GetCount() == 0)
        return;
    m_suppressChanges = true;
    try {
        while (m_selection.GetCount() > 0) {
            const ParseItemPtr item = m_selection.GetParseItemAt(0);
            const auto parent = ParentComposite(item);
            if (!parent)
                break;
            m_selection.RemoveParseItemAt(0);
            std::shared_ptr<IUnknown> object;
            ThrowIfFailed(item->GetObject(&object));
            ThrowIfFailed(parent->Remove(UnknownVariant(object)));
        }
    } catch (...) {
        m_suppressChanges = false;
        throw;
    }
    m_suppressChanges = false;
    OnCompositeChanged();
}

bool CImageCompositeCtrl::CanDeleteSelection() const
{
    return m_selection.GetCount() > 0 && !m_items.empty() && !m_selection.ContainsParseItem(m_items.front().item);
}

void CImageCompositeCtrl::SetTool(int tool)
{
    if (tool == ToolSelect || tool == ToolInsert)
        m_tool = tool;
}

QRect CImageCompositeCtrl::InsertRect() const
{
    return QRect(m_trackStart, m_trackEnd).normalized();
}

QRect CImageCompositeCtrl::BandRect() const
{
    return QRect(m_trackStart, m_trackEnd).normalized();
}

void CImageCompositeCtrl::ShowInsertFrame(bool show)
{
    if (show == m_insertFrameVisible)
        return;
    m_insertFrameVisible = show;
    update(InsertRect().adjusted(-1, -1, 1, 1).intersected(m_innerRect));
}

void CImageCompositeCtrl::ResetInsertFrame()
{
    update(InsertRect().adjusted(-1, -1, 1, 1));
    m_trackStart = m_trackEnd = QPoint();
    m_trackStartLogical = m_trackEndLogical = TOvuPoint();
}

OvuFrame CImageCompositeCtrl::GetInsertFrame() const
{
    if (!m_root || m_trackStartLogical.units != m_trackEndLogical.units)
        return kDefaultFrame;
    const TOvuPoint& a = m_trackStartLogical;
    const TOvuPoint& b = m_trackEndLogical;
    return OvuFrame{a.units, (a.x + b.x) / 2, (a.y + b.y) / 2, std::abs(b.x - a.x), std::abs(b.y - a.y), 0};
}

// Mouse
// -----

ParseItemPtr CImageCompositeCtrl::HitTest(const QPoint& point) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->rect.contains(point))
            return it->item;
    }
    return nullptr;
}

void CImageCompositeCtrl::ToggleItem(const ParseItemPtr& item)
{
    if (m_selection.ContainsParseItem(item))
        RemoveFromSelection(item);
    else
        AddToSelection(item, ConvertedFrame(item));
    UpdateDragMode(item);
}

bool CImageCompositeCtrl::ClickSelect(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    const ParseItemPtr hit = HitTest(point);
    bool changed = false;
    if (modifiers & Qt::ShiftModifier) {
        if (hit) {
            const bool rootSelected = !m_items.empty() && m_selection.ContainsParseItem(m_items.front().item);
            const bool mixes = IsRootItem(hit) ? (m_selection.GetCount() > 0 && !rootSelected) : rootSelected;
            // The root and the objects in it are never selected together.
            const bool othersWithRoot = IsRootItem(hit) && m_selection.GetCount() > (rootSelected ? 1 : 0);
            if (!mixes && !othersWithRoot) {
                ToggleItem(hit);
                changed = true;
            }
        }
    } else if (!hit || !m_selection.ContainsParseItem(hit)) {
        if (hit || m_selection.GetCount() > 0) {
            ReplaceSelection(hit);
            changed = true;
        }
    }
    if (changed)
        m_owner->OnSelectionChanged();
    return hit && !IsRootItem(hit);
}

bool CImageCompositeCtrl::CycleSelect(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    const int n = int(m_items.size());
    int k = n - 1;
    for (int i = 0; i < n - 1; ++i) {
        if (m_items[size_t(i)].rect.contains(point) && m_selection.ContainsParseItem(m_items[size_t(i)].item)) {
            k = i;
            break;
        }
    }
    int found = -1;
    for (int i = k - 1; i >= 0 && found < 0; --i) {
        if (m_items[size_t(i)].rect.contains(point))
            found = i;
    }
    for (int i = n - 1; i >= 0 && found < 0; --i) {
        if (m_items[size_t(i)].rect.contains(point))
            found = i;
    }
    if (found < 0)
        return false;
    const ParseItemPtr item = m_items[size_t(found)].item;
    if (modifiers & Qt::ShiftModifier)
        ToggleItem(item);
    else
        ReplaceSelection(item);
    m_owner->OnSelectionChanged();
    return true;
}

TOvuPoint CImageCompositeCtrl::ToRootUnits(const QPoint& point) const
{
    const TOvuSize size = RootSize();
    const double w = std::max(1, m_imageRect.width());
    const double h = std::max(1, m_imageRect.height());
    return TOvuPoint{size.units, size.width / w * (point.x() - m_imageRect.left()),
                     size.height / h * (point.y() - m_imageRect.top())};
}

CImageCompositeCtrl::Snapped CImageCompositeCtrl::Snap(const QPoint& point) const
{
    if (!m_snapToGrid)
        return {point, ToRootUnits(point)};
    const auto axis = [](int coordinate, int edge, const GridAxis& grid, int* device, double* logical) {
        const double d = std::abs(coordinate - edge);
        double f = std::floor(d / grid.majorPixels);
        double g = f * grid.majorPixels;
        double h = 0;
        if (d > g) {
            h = std::floor((d - g) / grid.minorPixels);
            g += h * grid.minorPixels;
            if (d > g && d - g > (g + grid.minorPixels) - d) {
                h += 1;
                if (h >= grid.subdivisions) {
                    f += 1;
                    h = 0;
                }
            }
        }
        const int snapped = int(h * grid.minorPixels + f * grid.majorPixels + 0.5);
        const int sign = coordinate < edge ? -1 : 1;
        *device = edge + sign * snapped;
        *logical = sign * (h * grid.minorSpacing + f * grid.majorSpacing);
    };
    Snapped result;
    int x = 0, y = 0;
    double lx = 0, ly = 0;
    axis(point.x(), m_imageRect.left(), m_gridX, &x, &lx);
    axis(point.y(), m_imageRect.top(), m_gridY, &y, &ly);
    result.device = QPoint(x, y);
    result.logical = TOvuPoint{RootSize().units, lx, ly};
    return result;
}

void CImageCompositeCtrl::StartTracking(const QPoint& point, int handle, const QPoint& reference)
{
    const Bounds b = BoundsOf(m_selectionUnion);
    const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    double ax = cx, ay = cy;
    switch (handle) {
    case 1: ax = b.left; ay = b.top; break;
    case 2: ay = b.top; break;
    case 3: ax = b.right; ay = b.top; break;
    case 4: ax = b.right; break;
    case 5: ax = b.right; ay = b.bottom; break;
    case 6: ay = b.bottom; break;
    case 7: ax = b.left; ay = b.bottom; break;
    case 8: ax = b.left; break;
    default: break;
    }
    const LONG units = RootSize().units;
    m_trackAnchor = TOvuPoint{units, ConvertUnits(ax, m_selectionUnion.units, units),
                              ConvertUnits(ay, m_selectionUnion.units, units)};
    m_lastPoint = point;
    m_grabOffset = point - reference;
    m_trackHandle = handle;
    m_trackUnion = m_selectionUnion;
    m_startFrames.clear();
    for (int i = 0; i < m_selection.GetCount(); ++i) {
        const ParseItemPtr item = m_selection.GetParseItemAt(i);
        if (!ParentComposite(item))
            continue;
        std::shared_ptr<IUnknown> object;
        ThrowIfFailed(item->GetObject(&object));
        StartFrames frames;
        ThrowIfFailed(item->GetFrame(&frames.logical));
        ThrowIfFailed(item->GetDeviceFrame(&frames.device));
        m_startFrames[dynamic_cast<const void*>(object.get())] = frames;
    }
}

void CImageCompositeCtrl::SetFrame(const std::shared_ptr<IImageComposite>& parent,
                                   const std::shared_ptr<IUnknown>& object, OvuFrame frame, short handle)
{
    VARIANT packed = PackFrame(frame);
    m_owner->OnTrackFrame(&packed, handle);
    frame = UnpackFrame(packed);
    const VARIANT named = UnknownVariant(object);
    ThrowIfFailed(parent->SetItemFrame(named, frame));
    ThrowIfFailed(parent->SetItemAttributes(named, ObjectAttributes{1, frame}));
}

void CImageCompositeCtrl::MoveStep(const QPoint& point)
{
    if (point == m_lastPoint)
        return;
    const Snapped q = Snap(point - m_grabOffset);
    if (q.logical.units != m_trackAnchor.units)
        return;
    const double dx = q.logical.x - m_trackAnchor.x;
    const double dy = q.logical.y - m_trackAnchor.y;
    const bool old = m_suppressChanges;
    m_suppressChanges = true;
    int set = 0;
    try {
        for (int i = 0; i < m_selection.GetCount(); ++i) {
            const ParseItemPtr item = m_selection.GetParseItemAt(i);
            const auto parent = ParentComposite(item);
            if (!parent) {
                m_suppressChanges = old;
                return;
            }
            std::shared_ptr<IUnknown> object;
            ThrowIfFailed(item->GetObject(&object));
            const auto start = m_startFrames.find(dynamic_cast<const void*>(object.get()));
            if (start == m_startFrames.end())
                continue;
            OvuFrame frame = start->second.logical.ConvertTo(q.logical.units);
            frame.cx += dx;
            frame.cy += dy;
            SetFrame(parent, object, frame.ConvertTo(start->second.logical.units), 9);
            ++set;
        }
    } catch (...) {
        m_suppressChanges = old;
        throw;
    }
    m_suppressChanges = old;
    if (set)
        OnCompositeChanged();
    m_lastPoint = point;
    if (!m_cursorSet) {
        UpdateCursor(point);
        m_cursorSet = true;
    }
}

void CImageCompositeCtrl::ResizeStep(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    if (point == m_lastPoint)
        return;
    const Snapped q = Snap(point - m_grabOffset);
    if (q.logical.units != m_trackAnchor.units)
        return;
    const double dx = q.logical.x - m_trackAnchor.x;
    const double dy = q.logical.y - m_trackAnchor.y;
    const Bounds from = BoundsOf(m_trackUnion.ConvertTo(q.logical.units));
    Bounds to = from;
    MoveEdges(to, m_trackHandle, dx, dy);
    if (to.right - to.left <= 0 || to.bottom - to.top <= 0)
        return;
    const bool own = modifiers & Qt::ShiftModifier;
    const double sx = (to.right - to.left) / std::max(1e-12, from.right - from.left);
    const double sy = (to.bottom - to.top) / std::max(1e-12, from.bottom - from.top);
    const bool old = m_suppressChanges;
    m_suppressChanges = true;
    int set = 0;
    try {
        for (int i = 0; i < m_selection.GetCount(); ++i) {
            const ParseItemPtr item = m_selection.GetParseItemAt(i);
            const auto parent = ParentComposite(item);
            if (!parent) {
                m_suppressChanges = old;
                return;
            }
            std::shared_ptr<IUnknown> object;
            ThrowIfFailed(item->GetObject(&object));
            const auto start = m_startFrames.find(dynamic_cast<const void*>(object.get()));
            if (start == m_startFrames.end())
                continue;
            OvuFrame frame = start->second.logical.ConvertTo(q.logical.units);
            Bounds b = BoundsOf(frame);
            if (own) {
                MoveEdges(b, m_trackHandle, dx, dy);
            } else {
                b = Bounds{(b.left - from.left) * sx + to.left, (b.top - from.top) * sy + to.top,
                           (b.right - from.left) * sx + to.left, (b.bottom - from.top) * sy + to.top};
            }
            if (!(b.right > b.left && b.bottom > b.top))
                continue;
            frame.GrowToBounds(b.left, b.right, b.top, b.bottom);
            SetFrame(parent, object, frame.ConvertTo(start->second.logical.units), short(m_trackHandle));
            ++set;
        }
    } catch (...) {
        m_suppressChanges = old;
        throw;
    }
    m_suppressChanges = old;
    if (set)
        OnCompositeChanged();
    m_lastPoint = point;
    if (!m_cursorSet) {
        UpdateCursor(point);
        m_cursorSet = true;
    }
}

void CImageCompositeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    RunCommand([&] {
        m_owner->OnMouseDown();
        if (!m_root)
            return;
        const QPoint point = event->pos();
        if (m_tool == ToolInsert) {
            m_trackState = TrackInsert;
            const QRect old = InsertRect();
            const Snapped s = Snap(point);
            m_trackStart = m_trackEnd = s.device;
            m_trackStartLogical = m_trackEndLogical = s.logical;
            update(old.adjusted(-1, -1, 1, 1));
            m_owner->OnInsertBegin();
            return;
        }
        bool hit = false;
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // A plain click on the selection keeps it, so that several objects can be dragged;
        // Shift always toggles what it hits.
        if (modifiers & Qt::ControlModifier)
            hit = CycleSelect(modifiers, point);
        else if ((modifiers & Qt::ShiftModifier) ||
                 !(m_dragMode == 1 && (m_dragFrame.HitTestHandle(point) != 0 ||
                                       CDragFrame::Contains(m_dragFrame.BoundingRect(), point))))
            hit = ClickSelect(modifiers, point);
        bool started = false;
        if (m_dragMode == 1 && m_selection.GetCount() > 0) {
            const int handle = m_dragFrame.HitTestHandle(point);
            const QRect bounds = m_dragFrame.BoundingRect();
            if (handle >= 1 && handle <= 8) {
                m_trackState = TrackResize;
                StartTracking(point, handle, point);
                started = true;
            } else if (CDragFrame::Contains(bounds, point)) {
                const int zone = CDragFrame::HitTestNinth(bounds, point);
                m_trackState = TrackMove;
                StartTracking(point, zone, CDragFrame::HandlePoint(bounds, zone));
                started = true;
            }
        }
        if (started) {
            InvalidateDragFrame();
            m_cursorSet = false;
            m_owner->OnBeginChanges();
        } else if (!hit) {
            m_trackState = TrackBand;
            update(BandRect().adjusted(-1, -1, 1, 1));
            m_trackStart = m_trackEnd = point;
            m_trackStartLogical = m_trackEndLogical = ToRootUnits(point);
        }
    });
}

void CImageCompositeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->pos();
    if (!(event->buttons() & Qt::LeftButton) || !m_root) {
        UpdateCursor(point);
        return;
    }
    RunCommand([&] {
        switch (m_trackState) {
        case TrackInsert: {
            const Snapped s = Snap(point);
            update(InsertRect().adjusted(-1, -1, 1, 1));
            m_trackEnd = s.device;
            m_trackEndLogical = s.logical;
            update(InsertRect().adjusted(-1, -1, 1, 1));
            m_owner->OnInsertTrack();
            break;
        }
        case TrackBand:
            update(BandRect().adjusted(-1, -1, 1, 1));
            m_trackEnd = point;
            m_trackEndLogical = ToRootUnits(point);
            update(BandRect().adjusted(-1, -1, 1, 1));
            break;
        case TrackMove:
            MoveStep(point);
            break;
        case TrackResize:
            ResizeStep(point, event->modifiers());
            break;
        default:
            break;
        }
    });
}

void CImageCompositeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_root) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->pos();
    RunCommand([&] {
        switch (m_trackState) {
        case TrackInsert: {
            const Snapped s = Snap(point);
            update(InsertRect().adjusted(-1, -1, 1, 1));
            m_trackEnd = s.device;
            m_trackEndLogical = s.logical;
            update(InsertRect().adjusted(-1, -1, 1, 1));
            m_startFrames.clear();
            m_trackState = Idle;
            m_owner->OnInsertFrame();
            break;
        }
        case TrackBand: {
            m_trackEnd = point;
            const QRect band = BandRect();
            if (!band.isEmpty() && band.width() > 0 && band.height() > 0 && m_trackStart != m_trackEnd) {
                if (!(event->modifiers() & Qt::ShiftModifier)) {
                    m_selection.RemoveAllParseItems();
                    ClearSelectionParts();
                }
                for (size_t i = 1; i < m_items.size(); ++i) {
                    OvuFrame device;
                    ThrowIfFailed(m_items[i].item->GetDeviceFrame(&device));
                    const QPoint centre(int(device.cx), int(device.cy));
                    if (band.contains(centre) && !m_selection.ContainsParseItem(m_items[i].item))
                        AddToSelection(m_items[i].item, ConvertedFrame(m_items[i].item));
                }
                SetDragMode(1);
                m_owner->OnSelectionChanged();
            }
            m_trackStart = m_trackEnd = QPoint();
            m_trackState = Idle;
            update();
            break;
        }
        case TrackMove:
        case TrackResize:
            InvalidateDragFrame();
            m_startFrames.clear();
            m_lastPoint = m_grabOffset = QPoint();
            m_trackState = Idle;
            m_owner->OnEndChanges();
            break;
        default:
            break;
        }
    });
}

void CImageCompositeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        RunCommand([&] { m_owner->OnEditObject(); });
}

// Keys
// ----

bool CImageCompositeCtrl::focusNextPrevChild(bool)
{
    // Tab walks the objects of the design, not the windows.
    return false;
}

void CImageCompositeCtrl::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int steps = modifiers & Qt::ControlModifier ? 10 : 1;
    const bool size = modifiers & Qt::ShiftModifier;
    int sx = 0, sy = 0;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        RunCommand([&] { SelectNext(event->key() == Qt::Key_Backtab ? modifiers | Qt::ShiftModifier : modifiers); });
        return;
    case Qt::Key_Control:
        UpdateCursor(mapFromGlobal(QCursor::pos()));
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Left: sx = -steps; break;
    case Qt::Key_Right: sx = steps; break;
    case Qt::Key_Up: sy = -steps; break;
    case Qt::Key_Down: sy = steps; break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    RunCommand([&] { NudgeBy(sx, sy, size); });
}

void CImageCompositeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        UpdateCursor(mapFromGlobal(QCursor::pos()));
    QWidget::keyReleaseEvent(event);
}

void CImageCompositeCtrl::Nudge(int sx, int sy)
{
    NudgeBy(sx, sy, false);
}

void CImageCompositeCtrl::NudgeSize(int sx, int sy)
{
    NudgeBy(sx, sy, true);
}

void CImageCompositeCtrl::NudgeBy(int sx, int sy, bool size)
{
    if (!m_root)
        return;
    const DesignerSettings& s = GetDesignerSettings();
    const LONG units = RootSize().units;
    double stepX = 0, stepY = 0;
    if (units == UNITS_ABSTRACT) {
        stepX = s.NudgeAbstractX;
        stepY = s.NudgeAbstractY;
    } else if (IsPhysical(units)) {
        const LONG from = s.NudgeAbsoluteUnits ? UNITS_MM : UNITS_INCH;
        stepX = ConvertUnits(s.NudgeAbsoluteX, from, units);
        stepY = ConvertUnits(s.NudgeAbsoluteY, from, units);
    } else {
        return;
    }
    const double dx = sx * stepX, dy = sy * stepY;
    const bool old = m_suppressChanges;
    m_suppressChanges = true;
    int set = 0;
    try {
        for (int i = 0; i < m_selection.GetCount(); ++i) {
            const ParseItemPtr item = m_selection.GetParseItemAt(i);
            const auto parent = ParentComposite(item);
            if (!parent) {
                m_suppressChanges = old;
                return;
            }
            std::shared_ptr<IUnknown> object;
            ThrowIfFailed(item->GetObject(&object));
            OvuFrame own;
            ThrowIfFailed(item->GetFrame(&own));
            OvuFrame frame = own.ConvertTo(units);
            if (size) {
                Bounds b = BoundsOf(frame);
                b.right += dx;
                b.bottom += dy;
                if (!(b.right > b.left && b.bottom > b.top))
                    continue;
                frame.GrowToBounds(b.left, b.right, b.top, b.bottom);
            } else {
                frame.cx += dx;
                frame.cy += dy;
            }
            SetFrame(parent, object, frame.ConvertTo(own.units), 9);
            ++set;
        }
    } catch (...) {
        m_suppressChanges = old;
        throw;
    }
    m_suppressChanges = old;
    if (set)
        OnCompositeChanged();
}

void CImageCompositeCtrl::SelectNext(Qt::KeyboardModifiers modifiers)
{
    const int n = int(m_items.size());
    if (n == 0)
        return;
    const bool adding = (modifiers & Qt::ControlModifier) && m_selection.GetCount() > 0;
    if (adding && m_selection.ContainsParseItem(m_items.front().item))
        return;
    int next = 0;
    if (m_selection.GetCount() > 0) {
        const ParseItemPtr last = m_selection.GetParseItemAt(m_selection.GetCount() - 1);
        int c = -1;
        for (int i = n - 1; i >= 0; --i) {
            if (m_items[size_t(i)].item == last) {
                c = i;
                break;
            }
        }
        if (c < 0)
            return;
        const int first = adding ? 1 : 0;
        if (modifiers & Qt::ShiftModifier)
            next = c + 1 >= n ? first : c + 1;
        else
            next = c <= first ? n - 1 : c - 1;
    }
    const ParseItemPtr item = m_items[size_t(next)].item;
    if (adding)
        AddToSelection(item, ConvertedFrame(item));
    else
        ReplaceSelection(item);
    m_owner->OnSelectionChanged();
}

void CImageCompositeCtrl::UpdateCursor(const QPoint& point)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_tool == ToolInsert) {
        shape = Qt::CrossCursor;
    } else if (m_dragMode == 1) {
        int handle = m_trackState == TrackResize ? m_trackHandle : m_dragFrame.HitTestHandle(point);
        if (m_trackState == TrackMove)
            handle = 9;
        switch (handle) {
        case 1: case 5: shape = Qt::SizeFDiagCursor; break;
        case 2: case 6: shape = Qt::SizeVerCursor; break;
        case 3: case 7: shape = Qt::SizeBDiagCursor; break;
        case 4: case 8: shape = Qt::SizeHorCursor; break;
        case 9: shape = Qt::SizeAllCursor; break;
        default: break;
        }
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}

// Painting
// --------

void CImageCompositeCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RunCommand([&] {
        RecalcLayout(true);
        if (m_root)
            RefreshSelection();
    });
}

bool CImageCompositeCtrl::IsRootDecorated() const
{
    ImagePtr mask;
    if (auto masked = std::dynamic_pointer_cast<IObjectMask>(m_root); masked && SUCCEEDED(masked->GetMask(&mask)) && mask)
        return true;
    LONG effects = 0;
    auto withEffects = std::dynamic_pointer_cast<IObjectEffects>(m_root);
    return withEffects && SUCCEEDED(withEffects->GetEffectCount(&effects)) && effects > 0;
}

void CImageCompositeCtrl::PaintComposite(QPainter& painter, const QRect& clip)
{
    if (!m_device)
        m_device = std::make_unique<DisplayDevice>(screen());
    sRgbSourceSpace source;
    const TOvuMapping mapping = BuildMapping();
    const OvuFrame logical = mapping.logical;
    painter.save();
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    HRESULT hr = S_OK;
    if (m_rootDecorated) {
        // The root as a whole, so that its own mask and effects show as they print.
        hr = m_device->DrawObject(source, m_root, &painter, mapping, logical, ObjectAttributes{1, logical}, 0);
    } else {
        // A plain root draws the same object by object, so that a small change draws only
        // the objects it touches.
        for (size_t i = 1; i < m_items.size(); ++i) {
            const QRect& r = m_items[i].rect;
            const int m = std::max(r.width(), r.height()) / 2 + 4;
            if (!r.adjusted(-m, -m, m, m).intersects(clip))
                continue;
            auto object = std::dynamic_pointer_cast<IImageObject>(m_items[i].object);
            OvuFrame frame;
            if (!object || FAILED(m_items[i].item->GetFrame(&frame)))
                continue;
            m_device->DrawObject(source, object, &painter, mapping, logical, ObjectAttributes{1, frame}, 0);
        }
    }
    painter.restore();
    ThrowIfFailed(hr);
}

void CImageCompositeCtrl::paintEvent(QPaintEvent* event)
{
    m_lastPaint = event->region();
    QPainter painter(this);
    const QRect paint = event->rect();
    const QPalette& pal = palette();
    if (m_rulersVisible) {
        for (const bool top : {true, false}) {
            const QRect& ruler = top ? m_topRuler : m_leftRuler;
            if (!ruler.intersects(paint))
                continue;
            painter.fillRect(ruler, pal.color(QPalette::Button));
            painter.setPen(QPen(pal.color(QPalette::Dark), 1));
            for (const QLine& line : top ? m_topTicks : m_leftTicks)
                painter.drawLine(line);
            QFont labelFont = font();
            labelFont.setPixelSize(std::max(6, logicalDpiY() / 10));
            painter.setFont(labelFont);
            const QFontMetrics metrics(labelFont);
            for (const auto& [at, text] : top ? m_topLabels : m_leftLabels) {
                if (top) {
                    painter.drawText(QPoint(at.x(), at.y() + metrics.ascent()), text);
                } else {
                    // Running upwards, as the vertical font does.
                    painter.save();
                    painter.translate(at.x() + metrics.ascent(), at.y());
                    painter.rotate(-90);
                    painter.drawText(QPoint(0, 0), text);
                    painter.restore();
                }
            }
        }
    }
    qDrawShadePanel(&painter, m_frameRect, pal, true, 2);
    painter.setClipRect(m_innerRect);
    for (const QRect& r : m_surround) {
        if (r.isValid())
            painter.fillRect(r, kSurround);
    }
    if (!m_root) {
        painter.fillRect(m_imageRect, kSurround);
        return;
    }
    const QRect clip = m_imageRect.intersected(paint);
    try {
        if (!clip.isEmpty()) {
            painter.fillRect(clip, Qt::white);
            PaintComposite(painter, clip);
        }
        painter.setPen(QColor(128, 128, 128));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_imageRect.adjusted(0, 0, -1, -1));
        if (m_gridVisible) {
            painter.save();
            painter.setClipRect(clip);
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.setPen(Qt::black);
            std::vector<QPoint> pixels;
            pixels.reserve(m_majorPoints.size() * 8 + m_minorPoints.size());
            for (const QPoint& p : m_majorPoints) {
                if (!clip.adjusted(-2, -2, 2, 2).contains(p))
                    continue;
                const int x = p.x(), y = p.y();
                pixels.insert(pixels.end(), {QPoint(x - 2, y - 2), QPoint(x + 1, y - 2), QPoint(x - 1, y - 1),
                                             QPoint(x, y - 1), QPoint(x - 1, y), QPoint(x, y), QPoint(x - 2, y + 1),
                                             QPoint(x + 1, y + 1)});
            }
            for (const QPoint& p : m_minorPoints) {
                if (clip.contains(p))
                    pixels.push_back(p);
            }
            painter.drawPoints(pixels.data(), int(pixels.size()));
            painter.restore();
        }
    } catch (...) {
        // A paint cannot report: what did not draw stays white.
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (m_insertFrameVisible && !InsertRect().isEmpty())
        painter.fillRect(InsertRect(), Qt::black);
    if (m_trackState == TrackBand && m_trackStart != m_trackEnd) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(BandRect());
    }
    painter.restore();
    if (m_selection.GetCount() > 0)
        m_dragFrame.Draw(painter);
    if (m_cutMarksVisible) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashDotLine));
        for (const QLine& line : m_softCuts)
            painter.drawLine(line);
        painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
        for (const QLine& line : m_hardCuts)
            painter.drawLine(line);
    }
}
