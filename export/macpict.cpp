#include "export/macpict.h"

#include <algorithm>

namespace {

// All numbers of the format are big-endian.
void Be16(QByteArray& bytes, int value)
{
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
}

void Be32(QByteArray& bytes, quint32 value)
{
    Be16(bytes, int(value >> 16));
    Be16(bytes, int(value & 0xFFFF));
}

// top, left, bottom, right
void Rect(QByteArray& bytes, int width, int height)
{
    Be16(bytes, 0);
    Be16(bytes, 0);
    Be16(bytes, height);
    Be16(bytes, width);
}

// Runs of 2 to 128 equal bytes as (1 - n, byte), the rest as literals of up to 128.
QByteArray PackBits(const QByteArray& data)
{
    QByteArray packed;
    int i = 0;
    const int size = int(data.size());
    while (i < size) {
        int run = 1;
        while (i + run < size && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            packed.append(char(1 - run));
            packed.append(data[i]);
            i += run;
            continue;
        }
        const int start = i;
        while (i < size && i - start < 128 && !(i + 1 < size && data[i + 1] == data[i]))
            ++i;
        packed.append(char(i - start - 1));
        packed.append(data.mid(start, i - start));
    }
    return packed;
}

} // namespace

QByteArray MacPictBytes(const QImage& source, int dpi)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const quint32 resolution = quint32(std::clamp(dpi, 1, 0x7FFF)) << 16; // Fixed 16.16
    const int rowBytes = 4 * width;

    QByteArray bytes(512, '\0'); // the header that file systems without resource forks keep
    Be16(bytes, 0);              // picture size, patched below
    Rect(bytes, width, height);
    Be16(bytes, 0x0011); // version
    Be16(bytes, 0x02FF);
    Be16(bytes, 0x0C00); // extended header
    Be16(bytes, 0xFFFE);
    Be16(bytes, 0);
    Be32(bytes, resolution);
    Be32(bytes, resolution);
    Rect(bytes, width, height);
    Be32(bytes, 0);
    Be16(bytes, 0x0001); // clip region: the frame
    Be16(bytes, 10);
    Rect(bytes, width, height);

    Be16(bytes, 0x009A); // DirectBitsRect
    Be32(bytes, 0x000000FF);
    Be16(bytes, rowBytes | 0x8000);
    Rect(bytes, width, height);
    Be16(bytes, 0);  // pixmap version
    Be16(bytes, 4);  // pack type: planes, PackBits
    Be32(bytes, 0);  // pack size
    Be32(bytes, resolution);
    Be32(bytes, resolution);
    Be16(bytes, 16); // RGB direct
    Be16(bytes, 32);
    Be16(bytes, 3);
    Be16(bytes, 8);
    Be32(bytes, 0);
    Be32(bytes, 0);
    Be32(bytes, 0);
    Rect(bytes, width, height);
    Rect(bytes, width, height);
    Be16(bytes, 0); // srcCopy
    QByteArray planes(3 * width, '\0');
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            planes[x] = char(qRed(row[x]));
            planes[width + x] = char(qGreen(row[x]));
            planes[2 * width + x] = char(qBlue(row[x]));
        }
        const QByteArray packed = PackBits(planes);
        // Rows wider than 250 bytes give their packed length as a word, others as a byte.
        if (rowBytes > 250)
            Be16(bytes, int(packed.size()));
        else
            bytes.append(char(packed.size()));
        bytes.append(packed);
    }
    if (bytes.size() % 2 != 0)
        bytes.append('\0'); // opcodes start on even offsets
    Be16(bytes, 0x00FF); // end of picture
    const int pictureSize = int((bytes.size() - 512) & 0xFFFF);
    bytes[512] = char(pictureSize >> 8);
    bytes[513] = char(pictureSize & 0xFF);
    return bytes;
}
