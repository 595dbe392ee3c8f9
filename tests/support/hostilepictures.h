#pragma once

// Picture files that claim more than they hold, made here byte by byte (or by Qt's writer and
// cut), each with the reason a refusal gives for it, as the end of a sentence about "it"; an
// empty reason: the file loads. Every way a picture comes in meets the same table.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace hostiletest {

inline const char kCutShort[] = "it is damaged: it ends before its last row of pixels";
inline const char kTooShort[] = "it is damaged: it is too short to hold the picture its header describes";
inline const char kTooManyPixels[] = "it has more pixels than a picture can have";

struct HostileFile {
    std::string name; // a file name, its suffix the kind's
    std::function<QByteArray()> bytes; // made when asked: the table is built before Qt starts
    std::string reason;
    // Whether Qt's readers refuse it too wherever the program makes one (through the bounded
    // reader): Qt's JPEG reader gives the rows of a cut file grey, which only the engine's
    // reader refuses.
    bool byQtReadersToo = true;
};

inline void PrintTo(const HostileFile& file, std::ostream* os)
{
    *os << file.name;
}

// The name as a test's name.
inline std::string TestName(const HostileFile& file)
{
    std::string name;
    bool upper = true;
    for (const char c : file.name) {
        if (std::isalnum(uchar(c))) {
            name += upper ? char(std::toupper(uchar(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

inline void AppendBig16(QByteArray* out, int value)
{
    out->append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
}

inline void AppendBig32(QByteArray* out, quint32 value)
{
    uchar bytes[4];
    qToBigEndian(value, bytes);
    out->append(reinterpret_cast<const char*>(bytes), 4);
}

inline void AppendLittle(QByteArray* out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->append(char((value >> (8 * i)) & 0xFF));
}

// A grey baseline JPEG file of the size whose every block is flat mid-grey: one-bit codes for
// its DC difference and its end of block, so `entropy` holds two bits a block (all zero).
// With `withData` false the file stops after its scan header and its end marker.
inline QByteArray FlatGreyJpeg(int width, int height, bool withData)
{
    QByteArray out("\xFF\xD8", 2);
    out.append("\xFF\xDB", 2);
    AppendBig16(&out, 67);
    out.append('\0');
    out.append(QByteArray(64, '\1'));
    out.append("\xFF\xC0", 2);
    AppendBig16(&out, 11);
    out.append('\x08');
    AppendBig16(&out, height);
    AppendBig16(&out, width);
    out.append("\x01\x01\x11\x00", 4);
    // DC table 0 and AC table 0: one code each, "0", for category 0 and for the end of block.
    for (const char tableClass : {'\x00', '\x10'}) {
        out.append("\xFF\xC4", 2);
        AppendBig16(&out, 2 + 1 + 16 + 1);
        out.append(tableClass);
        out.append('\x01').append(QByteArray(15, '\0'));
        out.append('\0');
    }
    out.append("\xFF\xDA", 2);
    AppendBig16(&out, 8);
    out.append("\x01\x01\x00\x00\x3F\x00", 6);
    if (withData) {
        const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
        // Two bits a block; the last byte's unused bits are ones, as the format pads.
        const qint64 bits = 2 * blocks;
        out.append(QByteArray(int(bits / 8), '\0'));
        if (bits % 8)
            out.append(char(0xFF >> (bits % 8)));
    }
    out.append("\xFF\xD9", 2);
    return out;
}

inline QByteArray QtJpeg(int width, int height, bool progressive)
{
    QImage scene(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scene.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(scene);
    return bytes;
}

inline QByteArray EndMarker()
{
    return QByteArray("\xFF\xD9", 2);
}

// A progressive file of its first scan only, its end marker after it.
inline QByteArray FirstScanThenEnd(const QByteArray& progressive)
{
    const int first = progressive.indexOf(QByteArray("\xFF\xDA", 2));
    const int second = progressive.indexOf(QByteArray("\xFF\xDA", 2), first + 2);
    return progressive.left(second) + EndMarker();
}

inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    AppendBig32(&out, quint32(data.size()));
    QByteArray body(type, 4);
    body += data;
    out += body;
    AppendBig32(&out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return out;
}

// An 8-bit RGB PNG of the size whose one IDAT holds a few compressed bytes.
inline QByteArray ShortPng(int width, int height)
{
    QByteArray header;
    AppendBig32(&header, quint32(width));
    AppendBig32(&header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5);
    QByteArray idat(64, '\0');
    uLongf size = uLongf(idat.size());
    const QByteArray raw(16, '\0');
    compress2(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 9);
    idat.truncate(int(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", idat) +
           PngChunk("IEND", QByteArray());
}

// A sound PNG whose end chunk is replaced by the head of a compressed text chunk that claims
// 1.4 GB and three bytes of it: its length and type are in the file, the rest of its frame
// is not.
inline QByteArray PngWithLastChunkPastTheEnd()
{
    QImage scene(64, 48, QImage::Format_RGB32); // kPngPastTheEndSize
    scene.fill(qRgb(30, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    scene.save(&buffer, "png");
    bytes.chop(12);
    AppendBig32(&bytes, 0x53724E00u);
    bytes.append("zTXtCom", 7);
    return bytes;
}

// A GIF of 35 bytes whose screen is of the size, its one image a pixel.
inline QByteArray TinyGif(int width, int height)
{
    QByteArray out("GIF89a", 6);
    AppendLittle(&out, quint32(width), 2);
    AppendLittle(&out, quint32(height), 2);
    out.append("\x80\x00\x00", 3);
    out.append("\x00\x00\x00\xFF\xFF\xFF", 6);
    out.append('\x2C');
    AppendLittle(&out, 0, 4);
    AppendLittle(&out, 1, 2);
    AppendLittle(&out, 1, 2);
    out.append('\0');
    out.append("\x02\x02\x44\x01\x00", 5);
    out.append('\x3B');
    return out;
}

// A 24-bit BMP file of the size without its rows.
inline QByteArray RowlessBmp(int width, int height)
{
    QByteArray out("BM", 2);
    AppendLittle(&out, 54, 4);
    AppendLittle(&out, 0, 4);
    AppendLittle(&out, 54, 4);
    AppendLittle(&out, 40, 4);
    AppendLittle(&out, quint32(width), 4);
    AppendLittle(&out, quint32(height), 4);
    AppendLittle(&out, 1, 2);
    AppendLittle(&out, 24, 2);
    out.append(QByteArray(24, '\0'));
    return out;
}

// An 8-bit grey uncompressed TIFF of the size in one strip its counts place past the end.
inline QByteArray ShortTiff(int width, int height)
{
    QByteArray out("II\x2A\x00", 4);
    AppendLittle(&out, 8, 4);
    const struct {
        quint16 tag, type;
        quint32 value;
    } entries[] = {
        {256, 4, quint32(width)}, {257, 4, quint32(height)}, {258, 3, 8},    {259, 3, 1},
        {262, 3, 1},              {273, 4, 200},             {277, 3, 1},    {278, 4, quint32(height)},
        {279, 4, quint32(width) * quint32(height)},
    };
    AppendLittle(&out, sizeof entries / sizeof entries[0], 2);
    for (const auto& e : entries) {
        AppendLittle(&out, e.tag, 2);
        AppendLittle(&out, e.type, 2);
        AppendLittle(&out, 1, 4);
        AppendLittle(&out, e.value, 4);
    }
    AppendLittle(&out, 0, 4);
    out.append(QByteArray(200 + 16 - out.size(), '\0'));
    return out;
}

// The size of the picture in PngWithLastChunkPastTheEnd, which loads.
inline const QSize kPngPastTheEndSize(64, 48);

// The table; the last, the whole 20000 x 20000 JPEG (1.5 MB, which djpeg reads without a
// warning), is refused for its pixels, not as damaged.
inline std::vector<HostileFile> HostileFiles()
{
    return {
        {"baseline-cut-at-half-then-its-end-marker.jpg",
         [] {
             const QByteArray baseline = QtJpeg(320, 240, false);
             return baseline.left(baseline.size() / 2) + EndMarker();
         },
         kCutShort, false},
        {"progressive-of-its-first-scan-then-its-end-marker.jpg", [] { return FirstScanThenEnd(QtJpeg(320, 240, true)); },
         kCutShort, false},
        {"header-of-16000-square.jpg", [] { return FlatGreyJpeg(16000, 16000, false); }, kTooShort},
        {"screen-of-16000-square.gif", [] { return TinyGif(16000, 16000); }, kTooShort},
        {"header-of-16000-square.png", [] { return ShortPng(16000, 16000); }, kTooShort},
        {"header-of-16000-square.bmp", [] { return RowlessBmp(16000, 16000); }, kCutShort},
        {"header-of-16000-square.tif", [] { return ShortTiff(16000, 16000); }, kTooShort},
        {"last-chunk-past-the-end.png", [] { return PngWithLastChunkPastTheEnd(); }, ""},
        {"whole-20000-square.jpg", [] { return FlatGreyJpeg(20000, 20000, true); }, kTooManyPixels},
    };
}

} // namespace hostiletest
