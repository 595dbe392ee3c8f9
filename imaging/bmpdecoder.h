#pragma once

// BMP files of every kind the format has in common use, read straight into the pixels a
// picture keeps (private to the imaging library): palettes of 1, 2, 4 and 8 bits, run
// lengths of 4 and 8 bits, 16 and 32 bits with or without colour masks (and alpha), 24 bits,
// the OS/2 headers and the longer Windows ones. Every count of the headers is checked
// against the file before anything is allocated, and a file that cannot fill its picture is
// refused in words: no pixel is ever left to whatever the memory held.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

namespace ovuImage {

class ProfileRowKeyer;

enum class BmpOutcome {
    Decoded,
    // Only from the keyed read: a kind of file it leaves to the plain read.
    Unsupported,
    Damaged,  // the file cannot be what it says: `fault` says why
    NotRead,  // a kind of BMP file the program does not read: `fault` says which
    TooLarge, // more pixels than the engine takes
    ReadFailed,
    OutOfMemory,
};

struct BmpResult {
    BmpOutcome outcome = BmpOutcome::Decoded;
    // For Damaged and NotRead: what is wrong, as the end of a sentence naming the file
    // ("it ends before its last row of pixels").
    QString fault;
};

// True when the bytes open like a BMP file.
bool IsBmpStart(const QByteArray& head);

// Reads the open file into the pixels Qt's reader gives for a sound file of its kind:
// Format_Indexed8 with the file's palette, Format_RGB32, or Format_ARGB32 where its masks
// or header give it alpha. The file must be a plain file with a handle of the system's.
BmpResult DecodeBmp(QFile& file, QImage* pixels);
// The same from a file's bytes in memory.
BmpResult DecodeBmp(const QByteArray& bytes, QImage* pixels);
// Uncompressed 24- and 32-bit files keyed by the keyer as they are read: each row is keyed
// by the core that read it while the row is in its cache, into pixels and a matte written
// once, which are what ApplyProfileKey makes of the pixels DecodeBmp reads; without `matte`
// none is made (a keyer that puts it into alpha needs none). Unsupported for other kinds and
// for a keyer that cannot key rows alone.
BmpResult DecodeBmpKeyed(QFile& file, const ProfileRowKeyer& keyer, QImage* pixels, QImage* matte);

// The picture's size from the file's first bytes (at most kBmpHeadBytes of them), the file
// being `fileSize` bytes long; invalid when they are no BMP file it reads.
constexpr int kBmpHeadBytes = 14 + 124 + 16;
QSize BmpSize(const QByteArray& head, qint64 fileSize);

} // namespace ovuImage
