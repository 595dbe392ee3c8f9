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
struct BmpSpec {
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

inline QByteArray BmpFile(const BmpSpec& spec)
{
    const bool core = spec.infoBytes == 12;
    const bool masksAfter = spec.infoBytes == 40 && (spec.compression == 3 || spec.compression == 6);
    const int masksBytes = masksAfter ? int(spec.masks.size()) * 4 : 0;
    const int entryBytes = core ? 3 : 4;
    const int paletteAt = 14 + spec.infoBytes + masksBytes;
    const int firstRow = paletteAt + spec.palette.size() * entryBytes + spec.gap;
    QByteArray bytes(firstRow, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes += spec.rows;
    Put(bytes, 2, quint32(bytes.size()));
    Put(bytes, 10, quint32(firstRow));
    Put(bytes, 14, quint32(spec.infoBytes));
    const int height = spec.topDown ? -spec.height : spec.height;
    if (core) {
        Put(bytes, 18, quint32(spec.width), 2);
        Put(bytes, 20, quint32(height), 2);
        Put(bytes, 22, 1, 2);
        Put(bytes, 24, quint32(spec.bits), 2);
    } else {
        // A shortened OS/2 2.x header keeps what fits.
        const auto field = [&](int at, quint32 value, int size) {
            if (at + size <= spec.infoBytes)
                Put(bytes, 14 + at, value, size);
        };
        field(4, quint32(spec.width), 4);
        field(8, quint32(height), 4);
        field(12, 1, 2);
        field(14, quint32(spec.bits), 2);
        field(16, spec.compression, 4);
        field(20, quint32(spec.rows.size()), 4);
        field(24, 3780, 4);
        field(28, 3780, 4);
        field(32, spec.coloursUsed, 4);
        if (spec.infoBytes >= 52 && spec.infoBytes != 64) {
            for (std::size_t i = 0; i < spec.masks.size() && 40 + 4 * int(i) + 4 <= spec.infoBytes; ++i)
                field(40 + 4 * int(i), spec.masks[i], 4);
            if (spec.infoBytes >= 108)
                field(56, 0x73524742, 4); // "sRGB"
        }
    }
    for (std::size_t i = 0; masksAfter && i < spec.masks.size(); ++i)
        Put(bytes, 14 + spec.infoBytes + 4 * int(i), spec.masks[i]);
    for (int i = 0; i < spec.palette.size(); ++i) {
        const QRgb c = spec.palette[i];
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
