/*
 * Geometry of turned frames, each a centre, a size, an angle in turns and a unit code: unit
 * conversion, bounding boxes, placing a child in its parent, and rounding to whole pixels. A child
 * is first placed in the unturned parent and then turned with it by RotatePoint. Unit codes that
 * cannot be combined are reported by exceptions. A TOvuMapping has to be filled by SetMapping,
 * InitMapping or SetFrameMapping first; ToDevice, SizeToDevice and FrameToDevice then divide by
 * its scale, which is logical units per pixel.
 */
#include "imaging/objects/frames.h"

#include <QRect>

#include <cmath>

namespace ovuImage {

namespace {

// Negative values are mirrored, so -2.5 gives -3 where floor(value + 0.5) would give -2.
double RoundHalfAway(double value)
{
    return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
}

// The sign is kept: 1.25 gives 0.25 and -1.25 gives -0.25.
double Fraction(double angle)
{
    return angle - std::trunc(angle);
}

// Inches per unit of the physical codes.
double InchesPer(LONG units)
{
    switch (units) {
    case UNITS_INCH:
        return 1.0;
    case UNITS_MM:
        return 1.0 / 25.4;
    case UNITS_TWIPS:
        return 1.0 / 1440.0;
    default:
        // The 0 for other codes must not reach the division in ConvertUnits, which filters with
        // IsPhysical first.
        return 0.0;
    }
}

bool IsPhysical(LONG units)
{
    // Relies on the physical codes lying together, with inches lowest and twips highest.
    return units >= UNITS_INCH && units <= UNITS_TWIPS;
}

} // namespace

// Goes through inches: 2 inches to millimetres is 2 * 1 / (1 / 25.4) = 50.8. If either code is not
// physical the number comes back unchanged and without an error, so callers must handle device,
// relative and abstract units themselves.
double ConvertUnits(double value, LONG from, LONG to)
{
    if (from == to || !IsPhysical(from) || !IsPhysical(to))
        return value;
    // Millimetres and twips meet through their own factor, as the program's tables give it.
    if (from == UNITS_MM && to == UNITS_TWIPS)
        return value * 56.69291338582677;
    if (from == UNITS_TWIPS && to == UNITS_MM)
        return value / 56.69291338582677;
    return value * InchesPer(from) / InchesPer(to);
}

void RotatePoint(double x, double y, double cx, double cy, double angle, double* outX, double* outY)
{
    // These four angles are computed without sine or cosine and stay unrounded. The match is
    // exact, so -0.25 or 1.25 takes the general branch.
    if (angle == 0) {
        *outX = x;
        *outY = y;
    } else if (angle == 0.25) {
        *outX = cx - cy + y;
        *outY = cx + cy - x;
    } else if (angle == 0.5) {
        *outX = 2 * cx - x;
        *outY = 2 * cy - y;
    } else if (angle == 0.75) {
        *outX = cx + cy - y;
        *outY = cy - cx + x;
    } else {
        // Results of this branch are rounded to five decimals, which removes the tiny residue that
        // the cosine leaves at angles such as -0.25.
        const double t = 2 * M_PI * Fraction(angle);
        const double rx = (x - cx) * std::cos(t) + (y - cy) * std::sin(t) + cx;
        const double ry = (y - cy) * std::cos(t) - (x - cx) * std::sin(t) + cy;
        *outX = RoundHalfAway(rx * 100000) / 100000;
        *outY = RoundHalfAway(ry * 100000) / 100000;
    }
}

bool TOvuSize::operator==(const TOvuSize& o) const
{
    // Compares exactly and without converting: 1 inch and 25.4 mm are different sizes.
    return units == o.units && width == o.width && height == o.height && extra == o.extra;
}

template <class T>
TOvuFrame<T> TOvuFrame<T>::ConvertTo(LONG u) const
{
    if (u == units)
        return *this;
    TOvuFrame result = *this;
    // The unit code changes even where ConvertUnits leaves the numbers alone, so the lengths are
    // truly converted only between physical units.
    result.units = u;
    result.cx = ConvertUnits(cx, units, u);
    result.cy = ConvertUnits(cy, units, u);
    result.width = ConvertUnits(width, units, u);
    result.height = ConvertUnits(height, units, u);
    return result;
}

// Half extents come from the absolute sine and cosine, so one formula serves every quadrant: 4 by
// 2 at angle 0.25 gives hx = 1 and hy = 2.
template <class T>
void TOvuFrame<T>::GetBounds(double* left, double* top, double* right, double* bottom) const
{
    const double a = angle == 0 ? 0.0 : 2 * M_PI * Fraction(angle);
    const double s = std::fabs(std::sin(a));
    const double c = std::fabs(std::cos(a));
    const double hx = (s * height + c * width) / 2;
    const double hy = (s * width + c * height) / 2;
    *left = cx - hx;
    *right = cx + hx;
    *top = cy - hy;
    *bottom = cy + hy;
}

template <class T>
TOvuFrame<T> TOvuFrame<T>::BoundingFrame() const
{
    TOvuFrame result = *this;
    // The box is upright and keeps the centre; only the size can differ from the frame's.
    result.angle = 0;
    if (angle == 0 || angle == 0.5)
        return result;
    // A quarter turn swaps the sides exactly; other angles need the four turned corners below.
    if (angle == 0.25 || angle == 0.75) {
        result.width = height;
        result.height = width;
        return result;
    }
    const double xs[] = {cx - width / 2, cx + width / 2};
    const double ys[] = {cy - height / 2, cy + height / 2};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (double x : xs) {
        for (double y : ys) {
            double rx, ry;
            RotatePoint(x, y, cx, cy, angle, &rx, &ry);
            // The first corner sets all four limits; otherwise the starting zeros would count as a
            // corner and stretch the box to the origin.
            if (first) {
                minX = maxX = rx;
                minY = maxY = ry;
                first = false;
            }
            minX = std::min(minX, rx);
            maxX = std::max(maxX, rx);
            minY = std::min(minY, ry);
            maxY = std::max(maxY, ry);
        }
    }
    result.width = maxX - minX;
    result.height = maxY - minY;
    return result;
}

// Takes left, right, top, bottom, while GetBounds gives left, top, right, bottom.
template <class T>
void TOvuFrame<T>::GrowToBounds(double left, double right, double top, double bottom)
{
    double l, t, r, b;
    GetBounds(&l, &t, &r, &b);
    const double a = angle == 0 ? 0.0 : 2 * M_PI * Fraction(angle);
    const double s = std::fabs(std::sin(a));
    const double c = std::fabs(std::cos(a));
    const double dx = (right - left) - (r - l);
    const double dy = (bottom - top) - (b - t);
    // Shares the box's growth out to the frame's own sides: at angle 0 the width takes dx, at 0.25
    // it takes dy.
    width += s * dy + c * dx;
    height += s * dx + c * dy;
    cx = (left + right) / 2;
    cy = (top + bottom) / 2;
}

// This is the bottom left corner of the unturned frame, then turned: for 4 by 2 centred on (0, 0),
// angle 0.25 moves (-2, 1) to (1, 2).
template <class T>
TOvuPoint TOvuFrame<T>::CornerPoint() const
{
    TOvuPoint p;
    p.units = units;
    RotatePoint(cx - width / 2, cy + height / 2, cx, cy, angle, &p.x, &p.y);
    return p;
}

// The names hold before turning; at angle 0.5 topLeft lies at the lower right.
template <class T>
void TOvuFrame<T>::GetCorners(TOvuPoint* topLeft, TOvuPoint* bottomRight) const
{
    topLeft->units = bottomRight->units = units;
    RotatePoint(cx - width / 2, cy - height / 2, cx, cy, angle, &topLeft->x, &topLeft->y);
    RotatePoint(cx + width / 2, cy + height / 2, cx, cy, angle, &bottomRight->x, &bottomRight->y);
}

// Edges and size are rounded separately, then an edge moves by a pixel until they agree, so the
// pixel size depends on the frame's size and not its position. The angle and unit code are not
// consulted. From 0.4 to 2.8 the edges round to 0 and 3 but the width 2.4 to 2; the left edge had
// moved further, so the result is 1 to 3.
template <class T>
QRect TOvuFrame<T>::ToDeviceRect() const
{
    const double l = cx - width / 2;
    const double r = l + width;
    const double t = cy - height / 2;
    const double b = t + height;
    double L = RoundHalfAway(l), R = RoundHalfAway(r), T_ = RoundHalfAway(t), B = RoundHalfAway(b);
    double W = RoundHalfAway(width);
    // A side that rounds away still gets one pixel: 0.3 becomes 1. Only an exact zero stays 0.
    if (W == 0)
        W = (r - l) > 0 ? 1 : ((r - l) < 0 ? -1 : 0);
    double H = RoundHalfAway(height);
    if (H == 0)
        H = (b - t) > 0 ? 1 : ((b - t) < 0 ? -1 : 0);
    if (R - L > W) {
        if (l - L > R - r)
            L += 1;
        else
            R -= 1;
    } else if (R - L < W) {
        // One pixel short, so the edge that rounding pulled further inwards goes back out: 0.6 to
        // 3.2 gives 1 and 3 for a width of 3, and the left edge returns to 0.
        if (L - l < r - R)
            R += 1;
        else
            L -= 1;
    }
    // Ties go differently here: vertically the top edge gives way and the bottom edge grows,
    // horizontally the right gives way and the left grows.
    if (B - T_ > H) {
        if (t - T_ < B - b)
            B -= 1;
        else
            T_ += 1;
    } else if (B - T_ < H) {
        if (T_ - t <= b - B)
            B += 1;
        else
            T_ -= 1;
    }
    // QRect's right and bottom are inclusive.
    return QRect(QPoint(int(L), int(T_)), QPoint(int(R) - 1, int(B) - 1));
}

// The largest size with the proportions of `size` that fits this frame, with centre, angle and
// units kept: 2 by 1 in a 4 by 3 frame has k = min(2, 3) and becomes 4 by 2.
template <class T>
TOvuFrame<T> TOvuFrame<T>::FitFrame(const TOvuSize& size) const
{
    if (units == UNITS_RELATIVE)
        throw IllegalParentFrameUnits();
    // Fractions of this frame become lengths in its own units; those are not relative, so the call
    // repeats just once.
    if (size.units == UNITS_RELATIVE) {
        TOvuSize absolute;
        absolute.units = units;
        absolute.width = width * size.width;
        absolute.height = height * size.height;
        absolute.extra = 0;
        return FitFrame(absolute);
    }
    double w = size.width;
    double h = size.height;
    if (IsPhysical(size.units) && units != UNITS_DEVICE && units != UNITS_ABSTRACT) {
        w = ConvertUnits(w, size.units, units);
        h = ConvertUnits(h, size.units, units);
    }
    // One zero side gives an infinite ratio and leaves the other side to set k, so at least one
    // side must be above zero.
    const double k = std::min(width / w, height / h);
    TOvuFrame result = *this;
    result.width = k * w;
    result.height = k * h;
    return result;
}

template <class T>
TOvuPoint TOvuFrame<T>::MapChildPoint(const TOvuPoint& child) const
{
    if (units == UNITS_RELATIVE)
        throw IllegalParentFrameUnits();
    TOvuPoint result;
    result.units = units;
    // An unknown code returns before any placing, with x and y as a new TOvuPoint has them.
    if (child.units > UNITS_TWIPS || child.units < 0)
        return result;
    const double left = cx - width / 2;
    const double top = cy - height / 2;
    double x = 0, y = 0;
    switch (child.units) {
    // These units have no factor to any other, so parent and child must share the code.
    case UNITS_DEVICE:
    case UNITS_ABSTRACT:
        if (units != child.units)
            throw IllegalChildFrameUnits();
        x = left + child.x;
        y = top + child.y;
        break;
    case UNITS_RELATIVE:
        // Fractions count from the parent's unturned top left: 0.5 across a parent 4 wide with its
        // left at 1 gives 3.
        x = left + child.x * width;
        y = top + child.y * height;
        break;
    default:
        if (units == UNITS_ABSTRACT)
            throw IllegalParentFrameUnits();
        x = left + ConvertUnits(child.x, child.units, units);
        y = top + ConvertUnits(child.y, child.units, units);
        break;
    }
    RotatePoint(x, y, cx, cy, angle, &result.x, &result.y);
    return result;
}

template <class T>
TOvuFrame<T> TOvuFrame<T>::MapChildFrame(const TOvuFrame& child) const
{
    TOvuPoint centre{child.units, child.cx, child.cy};
    centre = MapChildPoint(centre);
    if (units == UNITS_RELATIVE)
        throw IllegalParentFrameUnits();
    TOvuFrame result;
    result.units = units;
    result.cx = centre.x;
    result.cy = centre.y;
    // An unknown unit code gets a size of 1 by 1 instead of an exception.
    if (child.units > UNITS_TWIPS || child.units < 0) {
        result.width = 1.0;
        result.height = 1.0;
    } else if (child.units == UNITS_DEVICE || child.units == UNITS_ABSTRACT) {
        if (units != child.units)
            throw IllegalChildFrameUnits();
        result.width = child.width;
        result.height = child.height;
    } else if (child.units == UNITS_RELATIVE) {
        result.width = width * child.width;
        result.height = height * child.height;
    } else {
        if (units == UNITS_ABSTRACT)
            throw IllegalParentFrameUnits();
        result.width = ConvertUnits(child.width, child.units, units);
        result.height = ConvertUnits(child.height, child.units, units);
    }
    // The child's angle adds to the parent's and whole turns drop out: 0.75 + 0.5 gives 0.25.
    const double s = angle + child.angle;
    result.angle = s == 0 ? 0.0 : s - std::trunc(s);
    return result;
}

// The member bodies are in this source file, so other files can link only to the instantiation
// made here.
template struct TOvuFrame<void>;

// x and y must already be in the units of the logical centre; nothing is converted here.
void TOvuMapping::ToDevice(double x, double y, double* dx, double* dy) const
{
    *dx = (x - logicalCentre.x) / scale.x + deviceCentre.x;
    *dy = (y - logicalCentre.y) / scale.y + deviceCentre.y;
}

// For lengths, not positions: the centres play no part.
double TOvuMapping::ToDeviceX(double length) const
{
    return length / scale.x;
}

double TOvuMapping::ToDeviceY(double length) const
{
    return length / scale.y;
}

void SetMapping(TOvuMapping* mapping, const OvuFrame& logical, const QRect& device)
{
    if (logical.angle != 0)
        throw IllegalMappingParameter();
    // Device rectangles are exclusive of right and bottom, as the program's rectangles.
    const LONG left = device.left(), top = device.top();
    const LONG right = device.left() + device.width(), bottom = device.top() + device.height();
    mapping->left = left;
    mapping->top = top;
    mapping->right = right;
    mapping->bottom = bottom;
    mapping->logical = logical;
    mapping->logicalCentre = {logical.units, logical.cx, logical.cy};
    mapping->deviceCentre = {UNITS_DEVICE, left + (right - left) / 2.0, top + (bottom - top) / 2.0};
    // A logical width of 8 over 800 pixels gives 0.01. The rectangle must not be empty, as its
    // sides are the divisors.
    mapping->scale = {logical.units, logical.width / (right - left), logical.height / (bottom - top)};
}

// The identity mapping: ToDevice returns its input. The rectangle only fills the stored edges and
// does not shift or scale anything.
TOvuMapping InitMapping(const QRect& device)
{
    TOvuMapping m;
    m.left = device.left();
    m.top = device.top();
    m.right = device.left() + device.width();
    m.bottom = device.top() + device.height();
    m.logical = OvuFrame{UNITS_ABSTRACT, 0.0, 0.0, 1.0, 1.0, 0.0};
    m.logicalCentre = {UNITS_ABSTRACT, 0.0, 0.0};
    m.deviceCentre = {UNITS_DEVICE, 0.0, 0.0};
    m.scale = {UNITS_DEVICE, 1.0, 1.0};
    return m;
}

// Sets the scale and the two centres only; the edges and the logical frame keep their earlier
// values.
void SetFrameMapping(TOvuMapping* mapping, const OvuFrame& source, const OvuFrame& device)
{
    if (!(source.angle == 0) || !(device.angle == 0))
        throw IllegalMappingParameter();
    mapping->scale = {source.units, source.width / device.width, source.height / device.height};
    mapping->logicalCentre = {source.units, source.cx, source.cy};
    mapping->deviceCentre = {UNITS_DEVICE, device.cx, device.cy};
}

// The angle is stored without touching the size, so the rectangle is the frame before turning:
// left 5, width 10 gives centre 10.
OvuFrame FrameFromRect(const QRect& rect, double angle)
{
    const double left = rect.left(), top = rect.top();
    const double right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    return OvuFrame{UNITS_DEVICE, left + (right - left) * 0.5, top + (bottom - top) * 0.5, right - left, bottom - top,
                    angle};
}

// Rounds the size only, to thousandths of an inch or hundredths of a millimetre: 8.2677 inches
// becomes 8.268. Adding 0.5 before trunc expects sizes that are not negative.
OvuFrame RoundFrame(const OvuFrame& frame)
{
    OvuFrame result = frame;
    if (frame.units == UNITS_INCH) {
        result.width = std::trunc(frame.width * 1000 + 0.5) / 1000;
        result.height = std::trunc(frame.height * 1000 + 0.5) / 1000;
    } else if (frame.units == UNITS_MM) {
        result.width = std::trunc(frame.width * 100 + 0.5) / 100;
        result.height = std::trunc(frame.height * 100 + 0.5) / 100;
    }
    return result;
}

OvuFrame SizeToDevice(const PageDrawContext& context, const OvuFrame& frame)
{
    const TOvuPoint& scale = context.mapping.scale;
    const double w = ConvertUnits(frame.width, frame.units, scale.units);
    const double h = ConvertUnits(frame.height, frame.units, scale.units);
    OvuFrame result;
    result.units = UNITS_DEVICE;
    result.angle = frame.angle;
    result.cx = 0;
    result.cy = 0;
    // After a quarter turn the width runs down the page, so it takes the vertical scale: width 2
    // at scales 0.01 across and 0.02 down is 100 pixels, not 200.
    if (frame.angle == 0.25 || frame.angle == 0.75) {
        result.width = w / scale.y;
        result.height = h / scale.x;
    } else {
        result.width = w / scale.x;
        result.height = h / scale.y;
    }
    return result;
}

OvuFrame FrameToDevice(const PageDrawContext& context, const OvuFrame& frame)
{
    const TOvuMapping& m = context.mapping;
    OvuFrame result = SizeToDevice(context, frame);
    // The logical centre is subtracted unconverted, which works because SetMapping and
    // SetFrameMapping give it the scale's units and InitMapping puts it at zero.
    const double x = ConvertUnits(frame.cx, frame.units, m.scale.units) - m.logicalCentre.x;
    const double y = ConvertUnits(frame.cy, frame.units, m.scale.units) - m.logicalCentre.y;
    result.cx = m.deviceCentre.x + x / m.scale.x;
    result.cy = m.deviceCentre.y + y / m.scale.y;
    return result;
}

} // namespace ovuImage
