#pragma once

// Uncompressed BMP files of 24 and 32 bits read straight into the pixels a picture keeps,
// their rows on all cores (private to the imaging library). Every other kind of BMP file
// (palettes, run lengths, bit fields, the OS/2 form) is left to Qt's reader.

#include <QByteArray>
#include <QFile>
#include <QImage>

namespace ovuImage {

class ProfileRowKeyer;

enum class BmpOutcome {
    Decoded,
    // A kind of BMP file this reader leaves to Qt's; nothing of the file is spent.
    Unsupported,
    CutShort, // rows missing from the end of the file
    TooLarge, // more pixels than the engine takes
    ReadFailed,
    OutOfMemory,
};

// True when the bytes open like a BMP file.
bool IsBmpStart(const QByteArray& head);

// Reads the open file into Format_RGB32 pixels, the pixels Qt's reader gives for it. The
// file must be a plain file with a handle of the system's.
BmpOutcome DecodeBmp(QFile& file, QImage* pixels);
// The same, keyed by the keyer as it is read: each row is keyed by the core that read it
// while the row is in its cache, into pixels and a matte written once, which are what
// ApplyProfileKey makes of the pixels DecodeBmp reads. Unsupported also for a keyer that
// cannot key rows alone.
BmpOutcome DecodeBmpKeyed(QFile& file, const ProfileRowKeyer& keyer, QImage* pixels, QImage* matte);
// The same from a file's bytes in memory.
BmpOutcome DecodeBmp(const QByteArray& bytes, QImage* pixels);

} // namespace ovuImage
