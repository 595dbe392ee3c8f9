#pragma once

// The cut marks of a design: where along one axis a layout printed on a long medium is
// cut. A hard mark splits the layout into separate pages (strips); a soft one is passed on
// to the printer as a cut position within a page.

#include <QList>
#include <QSizeF>

class Archive;

class CCutMarks {
public:
    enum Units : int {
        Inches = 3,
        Millimetres = 4,
    };

    struct Position {
        double offset = 0.0; // in the record's units, from the start of the layout
        bool hard = false;
        bool second = false; // carried through the file and into the strips, never shown
        bool operator==(const Position& o) const
        {
            return offset == o.offset && hard == o.hard && second == o.second;
        }
    };

    // One page of a layout cut at its hard marks, in the unit code asked for.
    struct Strip {
        int units = 0;
        double cx = 0.0;
        double cy = 0.0;
        double width = 0.0;
        double height = 0.0;
        double extra = 0.0;
        QList<float> softMarks; // from the strip's start
        int direction = 1;      // 1 horizontal, 2 vertical
        bool second = false;    // of the position that ended the strip
    };

    // Horizontal, no positions, the units of the "UseMetricUnits" option as it is now.
    CCutMarks();

    // As the constructor, but the changed flag stays.
    void Reset();

    // Changed is not compared.
    bool operator==(const CCutMarks& other) const;
    bool operator!=(const CCutMarks& other) const { return !(*this == other); }

    // Archive form: schema 0x0100 (u16), horizontal (u8), units (i32), count (i32, 0 or less
    // is none), then per position the offset (f64) and a flags byte (1 hard, 2 second).
    void Read(Archive& archive);
    void Write(Archive& archive) const;

    // The layout of width x height in the unit code `units`, cut into strips at the hard
    // marks.
    QList<Strip> GetStrips(int units, float width, float height) const;

    // The pieces that cutting the layout of width x height (unit code `units`) at every
    // position within it, hard or soft, yields, each as its width and height in those
    // units; none when no position falls inside the layout.
    QList<QSizeF> GetUnits(int units, double width, double height) const;

    bool changed = false; // set since last written; not stored
    bool horizontal = true;
    QList<Position> positions;
    int units = Inches;
};
