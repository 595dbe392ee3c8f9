#pragma once

// PNG files (private to the imaging library): the plain kinds the program writes decoded by
// libdeflate in one call, every other kind through libpng with its checks.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace ovuImage {

// True when the bytes open with the PNG signature.
bool IsPngStart(const QByteArray& head);

// Decodes an 8-bit grey, RGB or RGBA PNG file, not interlaced, into the pixels and format Qt's
// reader gives (Format_Grayscale8, Format_RGB32, Format_ARGB32). Only a file of the expected
// size is decoded (an invalid size: any size up to the picture limit), and only one whose
// chunks are the image's own and the pixel density, each with its checksum right, and whose
// compressed pixels fill its rows exactly. False for anything else, which DecodePng then
// decodes or refuses. Metadata of the file (density) is not read.
bool DecodePlainPng(const QByteArray& bytes, QSize expected, QImage* pixels);

enum class PngOutcome {
    Decoded,
    Damaged,  // `fault` says why
    TooLarge, // more pixels than the engine takes
    OutOfMemory,
};

struct PngResult {
    PngOutcome outcome = PngOutcome::Decoded;
    // For Damaged: what is wrong, as the end of a sentence naming the file.
    QString fault;
};

// Decodes a PNG file of any kind through libpng, into the pixels Qt's reader gives for a
// sound file: Format_Grayscale8 (grey), Format_Indexed8 with the palette (and its alpha),
// Format_RGB32, or Format_ARGB32 where the file has alpha or a transparent colour; 16-bit
// samples rounded to 8 bits, the transparent colour of a 16-bit file matched on all 16. The
// size is checked before anything is allocated; a file that cannot fill its picture (cut
// short, a checksum or compressed stream damaged, an index past the palette) is refused.
// Colour profiles and gamma are not applied; the pixel density is kept; texts are read only
// with `texts` (then as Qt's reader keeps them), else skipped unread.
PngResult DecodePng(const QByteArray& bytes, QImage* pixels, bool texts = false);

// The picture's size from the file's header; invalid when the bytes hold none.
QSize PngSize(const QByteArray& head);

} // namespace ovuImage
