#pragma once

// Frames, sizes, points, object attributes and device mappings: the records every position
// and size exchanged with the design objects is made of, and the pure operations on them.

#include "platform/hresult.h"

#include <exception>

class QRect;

namespace ovuImage {

// Unit codes of frames, sizes and points.
enum : LONG {
    UNITS_DEVICE = 0,   // device pixels
    UNITS_ABSTRACT = 1, // a design without a physical size
    UNITS_RELATIVE = 2, // fractions of the parent frame's width and height
    UNITS_INCH = 3,
    UNITS_MM = 4,
    UNITS_TWIPS = 5,
};

// Converts a length between inches, millimetres and twips (1 inch = 25.4 mm = 1440 twips);
// any other pair of codes leaves the value unchanged.
double ConvertUnits(double value, LONG from, LONG to);

// Turns (x, y) about (cx, cy) by `angle` turns. The quarter turns are exact; any other
// angle goes through sin/cos of the fractional part and is rounded to 5 decimals.
void RotatePoint(double x, double y, double cx, double cy, double angle, double* outX, double* outY);

class ovuimage_exception : public std::exception {
public:
    const char* what() const noexcept override { return "ovuImage exception"; }
};
class IllegalMappingParameter : public ovuimage_exception {
public:
    const char* what() const noexcept override { return "Illegal mapping parameter"; }
};
class IllegalParentFrameUnits : public ovuimage_exception {
public:
    const char* what() const noexcept override { return "Illegal parent frame units"; }
};
class IllegalChildFrameUnits : public ovuimage_exception {
public:
    const char* what() const noexcept override { return "Illegal child frame units"; }
};

// A size: the answer of IImageObject::GetFrame. `extra` is 0 in every size the designer
// sets; a frame made from the size takes it as its angle.
struct TOvuSize {
    LONG units = UNITS_RELATIVE;
    double width = 1.0;
    double height = 1.0;
    double extra = 0.0;
    bool operator==(const TOvuSize& o) const;
    bool operator!=(const TOvuSize& o) const { return !(*this == o); }
};

struct TOvuPoint {
    LONG units = UNITS_DEVICE;
    double x = 0.0;
    double y = 0.0;
    bool operator==(const TOvuPoint& o) const { return units == o.units && x == o.x && y == o.y; }
};

// A rectangle given by its centre and size, turned by `angle` turns about its centre (only
// the fractional part counts); y grows downwards. The default is the whole parent.
template <class = void>
struct TOvuFrame {
    LONG units = UNITS_RELATIVE;
    double cx = 0.0;
    double cy = 0.0;
    double width = 1.0;
    double height = 1.0;
    double angle = 0.0;

    bool operator==(const TOvuFrame& o) const
    {
        return units == o.units && cx == o.cx && cy == o.cy && width == o.width && height == o.height &&
               angle == o.angle;
    }
    bool operator!=(const TOvuFrame& o) const { return !(*this == o); }

    // The frame in units u (centre and size converted, angle kept).
    TOvuFrame ConvertTo(LONG u) const;
    // Left, top, right, bottom of the turned frame's axis-aligned box.
    void GetBounds(double* left, double* top, double* right, double* bottom) const;
    // An unturned frame of the same centre and units enclosing this one.
    TOvuFrame BoundingFrame() const;
    // Keeps the angle and grows the frame so that its bounds become the given box.
    void GrowToBounds(double left, double right, double top, double bottom);
    // (cx - width/2, cy + height/2) turned about the centre.
    TOvuPoint CornerPoint() const;
    // The turned top-left and bottom-right corners.
    void GetCorners(TOvuPoint* topLeft, TOvuPoint* bottomRight) const;
    // The pixel rectangle of a frame in pixels (angle ignored), rounded so that it keeps the
    // frame's rounded width and height.
    QRect ToDeviceRect() const;
    // Centre, units and angle of this frame, the size scaled by one factor to fit it.
    // Throws IllegalParentFrameUnits for a relative frame.
    TOvuFrame FitFrame(const TOvuSize& size) const;
    // A point or frame given in this frame's child coordinates (from its unturned top-left
    // corner) in this frame's units, turned with it. Throw IllegalParentFrameUnits or
    // IllegalChildFrameUnits for unit codes that cannot meet.
    TOvuPoint MapChildPoint(const TOvuPoint& child) const;
    TOvuFrame MapChildFrame(const TOvuFrame& child) const;
};
extern template struct TOvuFrame<void>;
using OvuFrame = TOvuFrame<>;

// The placement of an object inside its composite. Flags 1: `frame` places the object;
// flags 0: the object fills its parent (the default frame).
struct ObjectAttributes {
    DWORD flags = 0;
    OvuFrame frame;
    bool operator==(const ObjectAttributes& o) const { return flags == o.flags && frame == o.frame; }
};

// Maps a logical frame onto device pixels. `left`..`bottom` is the device rectangle,
// `logical` the frame drawn into it; a logical point (x, y) lies at device pixel
// ((x - logicalCentre.x) / scale.x + deviceCentre.x, likewise y).
struct TOvuMapping {
    LONG left = 0, top = 0, right = 0, bottom = 0;
    OvuFrame logical;
    TOvuPoint logicalCentre;
    TOvuPoint deviceCentre;
    TOvuPoint scale;

    // Logical point (in the scale's units) to device pixels, and a length on each axis.
    void ToDevice(double x, double y, double* dx, double* dy) const;
    double ToDeviceX(double length) const;
    double ToDeviceY(double length) const;
};

// Stores the rectangle and frame and fills the three points from them. Throws
// IllegalMappingParameter for a turned frame, leaving the mapping as it was.
void SetMapping(TOvuMapping* mapping, const OvuFrame& logical, const QRect& device);
// A mapping of the rectangle with the initial values: logical frame {1, 0, 0, 1, 1, 0},
// logical centre {1, 0, 0}, device centre {0, 0, 0}, scale {0, 1, 1}.
TOvuMapping InitMapping(const QRect& device);
// Rewrites the three points from a source frame onto a device frame (rectangle and logical
// frame untouched). Throws IllegalMappingParameter when either is turned (NaN included).
void SetFrameMapping(TOvuMapping* mapping, const OvuFrame& source, const OvuFrame& device);
// {0, the rectangle's centre, its size, angle}.
OvuFrame FrameFromRect(const QRect& rect, double angle);
// Rounds width and height of inch (1/1000) and millimetre (1/100) frames.
OvuFrame RoundFrame(const OvuFrame& frame);

// What a page hands to its render device: the mapping and the device rectangle again.
struct PageDrawContext {
    TOvuMapping mapping;
    LONG left = 0, top = 0, right = 0, bottom = 0;
    SHORT flag = 0;
};
// The frame's size in device pixels through the context's scale (axes swapped for quarter
// turns); units 0, the angle kept.
OvuFrame SizeToDevice(const PageDrawContext& context, const OvuFrame& frame);
// The frame in device pixels: centre through the mapping, size as SizeToDevice.
OvuFrame FrameToDevice(const PageDrawContext& context, const OvuFrame& frame);

} // namespace ovuImage
