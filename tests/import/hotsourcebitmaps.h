#pragma once

// Packed bitmaps of every depth a capture program hands over, written byte by byte as the
// bitmap format lays them out, beside the pixels each one holds.

#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <ostream>

namespace hotsourcetest {

struct BitmapKind {
    int bits;
    bool topDown;
    bool bitFields; // 16 and 32 bits: masks after the header (5-6-5 and 8-8-8)
};

inline void PrintTo(const BitmapKind& kind, std::ostream* out)
{
    *out << kind.bits << (kind.topDown ? " bits top-down" : " bits bottom-up") << (kind.bitFields ? " bit fields" : "");
}

inline QRgb PaletteColour(int index)
{
    return qRgb((index * 37 + 11) & 0xFF, (index * 91 + 5) & 0xFF, (index * 53 + 200) & 0xFF);
}

inline int IndexAt(int x, int y, int colours)
{
    return (x * 7 + y * 3) % colours;
}

// Five and six bit channels as the decoder widens them.
inline int Widened(int value, int max)
{
    return (value * 255 + max / 2) / max;
}

inline QRgb TrueColourAt(int x, int y)
{
    return qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y + 7) & 0xFF);
}

// The picture the bitmap of the kind holds: its pattern in squares of `block` pixels (so
// that a lossy store keeps it closely).
inline QImage ExpectedPixels(const BitmapKind& kind, int width, int height, int block = 1)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb colour;
            if (kind.bits <= 8) {
                colour = PaletteColour(IndexAt(x / block, y / block, 1 << kind.bits));
            } else if (kind.bits == 16) {
                const QRgb c = TrueColourAt(x / block, y / block);
                colour = kind.bitFields ? qRgb(Widened(qRed(c) >> 3, 31), Widened(qGreen(c) >> 2, 63), Widened(qBlue(c) >> 3, 31))
                                        : qRgb(Widened(qRed(c) >> 3, 31), Widened(qGreen(c) >> 3, 31), Widened(qBlue(c) >> 3, 31));
            } else {
                colour = TrueColourAt(x / block, y / block);
            }
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

// The packed bitmap: header, masks, colour table, rows.
inline QByteArray MakeBitmap(const BitmapKind& kind, int width, int height, int block = 1)
{
    const int colours = kind.bits <= 8 ? 1 << kind.bits : 0;
    const int rowBytes = (width * kind.bits + 31) / 32 * 4;
    const int masks = kind.bitFields ? 12 : 0;
    QByteArray bytes(40 + masks + 4 * colours + rowBytes * height, '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint32>(40, out);
    qToLittleEndian<qint32>(width, out + 4);
    qToLittleEndian<qint32>(kind.topDown ? -height : height, out + 8);
    qToLittleEndian<quint16>(1, out + 12);
    qToLittleEndian<quint16>(quint16(kind.bits), out + 14);
    qToLittleEndian<quint32>(kind.bitFields ? 3 : 0, out + 16);
    uchar* at = out + 40;
    if (kind.bitFields) {
        const quint32 fields[2][3] = {{0xF800, 0x07E0, 0x001F}, {0x00FF0000, 0x0000FF00, 0x000000FF}};
        for (int i = 0; i < 3; ++i)
            qToLittleEndian<quint32>(fields[kind.bits == 16 ? 0 : 1][i], at + 4 * i);
        at += 12;
    }
    for (int i = 0; i < colours; ++i) {
        const QRgb c = PaletteColour(i);
        at[4 * i] = uchar(qBlue(c));
        at[4 * i + 1] = uchar(qGreen(c));
        at[4 * i + 2] = uchar(qRed(c));
    }
    at += 4 * colours;
    for (int y = 0; y < height; ++y) {
        uchar* row = at + (kind.topDown ? y : height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const int bx = x / block, by = y / block;
            const QRgb c = TrueColourAt(bx, by);
            switch (kind.bits) {
            case 1:
                row[x / 8] |= uchar(IndexAt(bx, by, 2) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= uchar(IndexAt(bx, by, 16) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = uchar(IndexAt(bx, by, 256));
                break;
            case 16: {
                const quint16 v = kind.bitFields ? quint16((qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3)
                                                 : quint16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
                qToLittleEndian<quint16>(v, row + 2 * x);
                break;
            }
            case 24:
                row[3 * x] = uchar(qBlue(c));
                row[3 * x + 1] = uchar(qGreen(c));
                row[3 * x + 2] = uchar(qRed(c));
                break;
            default:
                // The fourth byte is not alpha: it must not show.
                qToLittleEndian<quint32>(0x5A000000u | (c & 0xFFFFFF), row + 4 * x);
            }
        }
    }
    return bytes;
}

// A BMP file of the packed bitmap, its rows `gap` bytes behind the colour table.
inline QByteArray BmpFile(const QByteArray& packed, int pixelOffset, int gap = 0)
{
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    auto* header = reinterpret_cast<uchar*>(file.data());
    qToLittleEndian<quint32>(quint32(14 + packed.size() + gap), header + 2);
    qToLittleEndian<quint32>(quint32(14 + pixelOffset + gap), header + 10);
    file.append(packed.left(pixelOffset));
    file.append(QByteArray(gap, '\x7F'));
    file.append(packed.mid(pixelOffset));
    return file;
}

} // namespace hotsourcetest
