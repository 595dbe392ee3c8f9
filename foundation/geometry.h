#pragma once

// Fitting a picture's size into a rectangle, and how an image grid divides its client area
// into cells.

#include <QRect>
#include <QSize>
#include <QString>

// The size w x h scaled by min(width / w, height / h) and centred in the rectangle; the
// rectangle itself when w or h is 0.
QRect ScaleToFit(const QRect& rect, int w, int h);
// The same with max(width / w, height / h): the scaled size covers the rectangle.
QRect ScaleToFill(const QRect& rect, int w, int h);
// The size w x h scaled by s (rounded half up) and centred; an odd remainder goes to the
// left and top.
QRect CenterScaledSize(const QRect& rect, float s, int w, int h);

// The cell arrangement of an image grid; kept in the profile by section and value prefix.
struct CCellArrange {
    bool Arrange = true;  // false: the view shows one cell
    int NoAcross = 2;
    int NoDown = 2;
    bool IsLocked = false; // the cell size is fixed and the counts follow from the client size
    int LockedX = 0;
    int LockedY = 0;

    void Load(const QString& section, const QString& prefix);
    void Save(const QString& section, const QString& prefix) const;
    // Cells across (width) and down (height) for a client rectangle, at most the largest
    // counts; updates the counts kept in the object.
    QSize GetGrid(const QRect& client, int largestAcross, int largestDown);
};
