#pragma once

// PNG files of the plain kinds the program writes, decoded by libdeflate in one call
// (private to the imaging library). Every other PNG file is left to Qt's reader.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace ovuImage {

// True when the bytes open with the PNG signature.
bool IsPngStart(const QByteArray& head);

// Decodes an 8-bit grey, RGB or RGBA PNG file, not interlaced, into the pixels and format Qt's
// reader gives (Format_Grayscale8, Format_RGB32, Format_ARGB32). Only a file of the expected
// size is decoded (an invalid size: any size up to the picture limit), and only one whose
// chunks are the image's own and the pixel density, each with its checksum right, and whose
// compressed pixels fill its rows exactly. False for anything else, which Qt's reader then
// decodes or refuses as it always did. Metadata of the file (density) is not read.
bool DecodePlainPng(const QByteArray& bytes, QSize expected, QImage* pixels);

} // namespace ovuImage
