#pragma once

// The hand-over of pictures from capture programs to the hot source: the two messages
// "VantrelBitmapNo" and "VantrelBitmap" over a local socket, each answered with one byte,
// and the packed bitmap (a BITMAPINFOHEADER, its bit-field masks and colour table, the pixel
// rows) that the second one carries. Everything read from a sender is checked against the
// bytes received and bounded before anything is allocated for it.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace hotsource {

inline constexpr char kBitmapNoMessage[] = "VantrelBitmapNo";
inline constexpr char kBitmapMessage[] = "VantrelBitmap";

// Bounds of a handed-over picture: each side, all pixels (the engine's own limit), and the
// bytes of a packed bitmap.
inline constexpr qint64 kMaxSide = 65535;
inline constexpr qint64 kMaxPixels = qint64(1) << 28;
inline constexpr qint64 kMaxBitmapBytes = qint64(1) << 30;

struct Message {
    enum Kind { BitmapNo, Bitmap };
    Kind kind = BitmapNo;
    int number = 0;     // BitmapNo: the image number of the next picture
    QByteArray bitmap;  // Bitmap: the packed bitmap
};

enum class ReadResult { NeedMore, Complete, Refused };

// Reads the message at the front of `data`; with Complete, `used` is the number of bytes it
// took. Refused: not a message of the hand-over (unknown name, wrong length, too large).
ReadResult ReadMessage(const char* data, qint64 size, Message* message, qint64* used);
QByteArray WriteBitmapNoMessage(int number);
QByteArray WriteBitmapMessage(const QByteArray& bitmap);

// A packed bitmap's layout as its header gives it.
struct BitmapLayout {
    qint64 width = 0;
    qint64 height = 0;     // absolute
    bool topDown = false;  // a negative height: the first row is the top one
    int bits = 0;
    int compression = 0;   // 0 plain, 3 bit fields
    int colours = 0;       // entries of the colour table
    quint32 masks[3] = {}; // red, green, blue, for 16 and 32 bits
    qint64 rowBytes = 0;
    qint64 pixelOffset = 0; // where the rows begin
    qint64 size = 0;        // header, masks, colour table and rows
};

// Bytes of one pixel row: whole 32-bit words.
qint64 BitmapRowBytes(qint64 width, int bits);

// The layout of the packed bitmap at `data`; false when the header is not one of a plain or
// bit-field bitmap of 1, 4, 8, 16, 24 or 32 bits within the bounds, or when the bitmap is
// longer than the `size` bytes received.
bool ReadBitmapLayout(const uchar* data, qint64 size, BitmapLayout* layout);

// Why ReadBitmapLayout refuses the packed bitmap of `size` bytes, as the end of a sentence
// naming it in the words of a refused picture file ("is damaged: it ends before its last row
// of pixels"); empty when it takes it.
QString BitmapRefusal(const uchar* data, qint64 size);

// The picture (Format_RGB32) of the packed bitmap; a null image when the layout is refused.
QImage DecodeBitmap(const uchar* data, qint64 size);

// A 24-bit bottom-up packed bitmap of the image.
QByteArray PackBitmap(const QImage& image);

// The bitmap part of a BMP file (behind its 14-byte file header); empty when the bytes are
// not a BMP file whose pixel rows lie within it.
QByteArray PackedBitmapOfBmpFile(const QByteArray& file);

// The local socket the hot source of this user listens on: in the user's runtime folder.
QString DefaultServerName();

} // namespace hotsource
