#pragma once

// A Macintosh PICT (version 2) file of one picture: a DirectBitsRect of 32-bit pixels,
// each row's red, green and blue planes PackBits-compressed.

#include <QByteArray>
#include <QImage>

QByteArray MacPictBytes(const QImage& image, int dpi);
