#pragma once

// The orientation a picture file asks for in its EXIF data (tag 0x0112, values 1 to 8):
// phones and cameras store a picture held upright as the sensor saw it, sideways, and say in
// the tag how it is to be turned and mirrored to show upright.

#include <QByteArray>
#include <QString>

// Turned first by quarter turns to the left, then mirrored: the order of an image's
// processing settings.
struct PictureOrientation {
    int leftQuarters = 0; // 0 to 3
    bool flipHorizontal = false;
    bool flipVertical = false;

    bool IsUpright() const { return leftQuarters == 0 && !flipHorizontal && !flipVertical; }
};

// What shows the stored pixels of a file with the tag's value upright; nothing to do for 1
// and for a value outside 1 to 8.
PictureOrientation OrientationOfExifValue(int value);

// The tag's value in a picture file, or in a file's bytes; 0 when there is none, it is not
// 1 to 8, or the file is nothing Exiv2 reads. Never raises; any thread.
int ReadExifOrientation(const QString& path);
int ReadExifOrientation(const QByteArray& bytes);
