#pragma once

// BMP files of every kind written byte by byte, for the imaging tests: Qt's writer makes only
// bottom-up 24-bit files and palettes of greys.

#include <QByteArray>
#include <QImage>
#include <QVector>

#include <initializer_list>
#include <vector>

namespace bmptest {

// Little-endian, as every number of the file.
inline void Put(QByteArray& bytes, int at, quint32 value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// What a BMP file holds. The info header takes the fields its size has room for: 12 bytes
// the OS/2 form (16-bit size, three-byte palette entries), 16 to 64 the OS/2 2.x one, 40 and
// on the Windows ones, whose masks stand in the header from 52 bytes on and after a 40-byte
// one with masks (compression 3 or 6).
struct BmpFields {
    int width = 0;
    int height = 0; // the rows' count; written negative for a top-down file
    bool topDown = false;
    int infoBytes = 40;
    int bits = 24;
    quint32 compression = 0;
    quint32 coloursUsed = 0;
    QVector<QRgb> palette;
    std::vector<quint32> masks; // red, green, blue (, alpha)
    int gap = 0;                // bytes between the headers and the rows
    QByteArray rows;            // the pixels as they stand in the file
};

inline QByteArray BmpFile(const BmpFields& fields)
{
    const bool core = fields.infoBytes == 12;
    const bool masksAfter = fields.infoBytes == 40 && (fields.compression == 3 || fields.compression == 6);
    const int masksBytes = masksAfter ? int(fields.masks.size()) * 4 : 0;
    const int entryBytes = core ? 3 : 4;
    const int paletteAt = 14 + fields.infoBytes + masksBytes;
    const int firstRow = paletteAt + fields.palette.size() * entryBytes + fields.gap;
    QByteArray bytes(firstRow, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes += fields.rows;
    Put(bytes, 2, quint32(bytes.size()));
    Put(bytes, 10, quint32(firstRow));
    Put(bytes, 14, quint32(fields.infoBytes));
    const int height = fields.topDown ? -fields.height : fields.height;
    if (core) {
        Put(bytes, 18, quint32(fields.width), 2);
        Put(bytes, 20, quint32(height), 2);
        Put(bytes, 22, 1, 2);
        Put(bytes, 24, quint32(fields.bits), 2);
    } else {
        // A shortened OS/2 2.x header keeps what fits.
        const auto field = [&](int at, quint32 value, int size) {
            if (at + size <= fields.infoBytes)
                Put(bytes, 14 + at, value, size);
        };
        field(4, quint32(fields.width), 4);
        field(8, quint32(height), 4);
        field(12, 1, 2);
        field(14, quint32(fields.bits), 2);
        field(16, fields.compression, 4);
        field(20, quint32(fields.rows.size()), 4);
        field(24, 3780, 4);
        field(28, 3780, 4);
        field(32, fields.coloursUsed, 4);
        if (fields.infoBytes >= 52 && fields.infoBytes != 64) {
            for (std::size_t i = 0; i < fields.masks.size() && 40 + 4 * int(i) + 4 <= fields.infoBytes; ++i)
                field(40 + 4 * int(i), fields.masks[i], 4);
            if (fields.infoBytes >= 108)
                field(56, 0x73524742, 4); // "sRGB"
        }
    }
    for (std::size_t i = 0; masksAfter && i < fields.masks.size(); ++i)
        Put(bytes, 14 + fields.infoBytes + 4 * int(i), fields.masks[i]);
    for (int i = 0; i < fields.palette.size(); ++i) {
        const QRgb c = fields.palette[i];
        bytes[paletteAt + i * entryBytes] = char(qBlue(c));
        bytes[paletteAt + i * entryBytes + 1] = char(qGreen(c));
        bytes[paletteAt + i * entryBytes + 2] = char(qRed(c));
    }
    return bytes;
}

// Rows of `bits`-bit values (indices, or pixels of 16 or 32 bits little-endian), padded to
// four bytes, in the file's order: the bottom row first unless top down.
inline QByteArray PackedRows(const std::vector<std::vector<quint32>>& values, int bits, bool topDown)
{
    const int height = int(values.size());
    const int width = height ? int(values[0].size()) : 0;
    const int stride = (width * bits + 31) / 32 * 4;
    QByteArray rows(stride * height, '\0');
    for (int y = 0; y < height; ++y) {
        char* row = rows.data() + (topDown ? y : height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const quint32 v = values[std::size_t(y)][std::size_t(x)];
            if (bits >= 8) {
                for (int b = 0; b < bits / 8; ++b)
                    row[x * bits / 8 + b] = char(v >> (8 * b));
            } else {
                const int shift = 8 - bits * (x % (8 / bits) + 1);
                row[x * bits / 8] = char(uchar(row[x * bits / 8]) | uchar(v << shift));
            }
        }
    }
    return rows;
}

// A grid of values width x height, value(x, y) each.
template <class F>
std::vector<std::vector<quint32>> Grid(int width, int height, F&& value)
{
    std::vector<std::vector<quint32>> grid(std::size_t(height), std::vector<quint32>(std::size_t(width), 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grid[std::size_t(y)][std::size_t(x)] = value(x, y);
    return grid;
}

// Run-length bytes from pairs and codes as they stand.
inline QByteArray Runs(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (const int b : bytes)
        out += char(b);
    return out;
}

} // namespace bmptest
