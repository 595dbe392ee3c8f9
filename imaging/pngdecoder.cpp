#include "imaging/pngdecoder.h"

#include "imaging/pixelbuffers.h"

#include <libdeflate.h>

#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace ovuImage {

namespace {

constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
constexpr quint32 kMaxChunk = 0x7FFFFFFFu; // the largest length the format allows
constexpr quint32 kMaxSide = 1000000;      // libpng's, refused by Qt's reader beyond

enum : uchar { GREY = 0, RGB = 2, RGBA = 6 };
enum : uchar { FILTER_NONE, FILTER_SUB, FILTER_UP, FILTER_AVERAGE, FILTER_PAETH };

quint32 Big32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
}

bool Is(const uchar* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor a thread, kept between pictures.
libdeflate_decompressor* Decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// Sixteen bytes added at once.
typedef uchar Bytes16 __attribute__((vector_size(16)));

uchar Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// Undoes the row's filter in place against the row above (zeros for the first); false for
// a filter type the format does not have. The samples to the left are carried in registers
// (through memory each byte would wait for the one before it to be stored), and the rows
// never overlap, which lets the compiler add a row above in wide steps.
template <int Bpp>
bool Unfilter(uchar filter, uchar* __restrict row, const uchar* __restrict above, std::size_t length)
{
    uchar left[Bpp] = {}, upLeft[Bpp] = {};
    switch (filter) {
    case FILTER_NONE:
        return true;
    case FILTER_SUB:
        for (std::size_t i = 0; i < length; i += Bpp)
            for (int c = 0; c < Bpp; ++c)
                left[c] = row[i + c] = uchar(row[i + c] + left[c]);
        return true;
    case FILTER_UP: {
        std::size_t i = 0;
        for (; i + sizeof(Bytes16) <= length; i += sizeof(Bytes16)) {
            Bytes16 sum, add;
            std::memcpy(&sum, row + i, sizeof sum);
            std::memcpy(&add, above + i, sizeof add);
            sum += add; // each byte wraps on its own
            std::memcpy(row + i, &sum, sizeof sum);
        }
        for (; i < length; ++i)
            row[i] = uchar(row[i] + above[i]);
        return true;
    }
    case FILTER_AVERAGE:
        for (std::size_t i = 0; i < length; i += Bpp)
            for (int c = 0; c < Bpp; ++c)
                left[c] = row[i + c] = uchar(row[i + c] + ((left[c] + above[i + c]) >> 1));
        return true;
    case FILTER_PAETH:
        for (std::size_t i = 0; i < length; i += Bpp)
            for (int c = 0; c < Bpp; ++c) {
                left[c] = row[i + c] = uchar(row[i + c] + Paeth(left[c], above[i + c], upLeft[c]));
                upLeft[c] = above[i + c];
            }
        return true;
    default:
        return false;
    }
}

bool Unfilter(uchar filter, uchar* row, const uchar* above, std::size_t length, std::size_t bpp)
{
    return bpp == 1 ? Unfilter<1>(filter, row, above, length)
           : bpp == 3 ? Unfilter<3>(filter, row, above, length)
                      : Unfilter<4>(filter, row, above, length);
}

} // namespace

bool IsPngStart(const QByteArray& head)
{
    return head.size() >= 8 && std::memcmp(head.constData(), kSignature, 8) == 0;
}

bool DecodePlainPng(const QByteArray& bytes, QSize expected, QImage* pixels)
{
    if (!IsPngStart(bytes))
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const std::size_t size = std::size_t(bytes.size());

    // The chunks: the header first, the density before the pixels, the pixels in one run,
    // the end last. Anything else (a palette, transparency, gamma, texts, bytes after the
    // end) is Qt's reader's.
    quint32 width = 0, height = 0;
    uchar colourType = 0;
    std::vector<std::pair<const uchar*, std::size_t>> idat;
    std::size_t idatBytes = 0;
    bool header = false, ended = false;
    std::size_t at = 8;
    while (!ended) {
        if (size - at < 12)
            return false;
        const quint32 length = Big32(data + at);
        const uchar* type = data + at + 4;
        if (length > kMaxChunk || size - at - 12 < length)
            return false;
        const uchar* body = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != Big32(body + length))
            return false;
        if (!header) {
            if (!Is(type, "IHDR") || length != 13)
                return false;
            width = Big32(body);
            height = Big32(body + 4);
            colourType = body[9];
            // 8 bits a sample, deflate, adaptive filters, not interlaced.
            if (body[8] != 8 || (colourType != GREY && colourType != RGB && colourType != RGBA) || body[10] != 0 ||
                body[11] != 0 || body[12] != 0)
                return false;
            header = true;
        } else if (Is(type, "IDAT")) {
            idat.emplace_back(body, length);
            idatBytes += length;
        } else if (Is(type, "pHYs")) {
            if (length != 9 || !idat.empty())
                return false;
        } else if (Is(type, "IEND")) {
            if (length != 0 || idat.empty())
                return false;
            ended = true;
        } else {
            return false;
        }
        at += 12 + std::size_t(length);
    }
    if (at != size)
        return false;

    // The size checked against the expected one before anything is allocated.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        qint64(width) * height > kMaxPicturePixels)
        return false;
    if (expected.isValid() && (qint64(width) != expected.width() || qint64(height) != expected.height()))
        return false;

    const std::size_t channels = colourType == GREY ? 1 : colourType == RGB ? 3 : 4;
    const std::size_t rowBytes = std::size_t(width) * channels;
    const std::size_t stride = rowBytes + 1;
    const std::size_t rawBytes = stride * height;

    if (idatBytes < 2)
        return false;
    std::unique_ptr<uchar[]> joined;
    const uchar* compressed = idat.front().first;
    if (idat.size() > 1) {
        joined.reset(new (std::nothrow) uchar[idatBytes]);
        if (!joined)
            return false;
        std::size_t offset = 0;
        for (const auto& [start, length] : idat) {
            std::memcpy(joined.get() + offset, start, length);
            offset += length;
        }
        compressed = joined.get();
    }
    // Behind a window smaller than the rows, a distance could reach past it, which zlib (and
    // so Qt's reader) refuses and libdeflate does not look for.
    const int window = compressed[0] >> 4;
    if (window > 7 || (window < 7 && rawBytes > (std::size_t(1) << (window + 8))))
        return false;

    std::unique_ptr<uchar[]> raw(new (std::nothrow) uchar[rawBytes]);
    libdeflate_decompressor* decompressor = Decompressor();
    if (!raw || !decompressor)
        return false;
    std::size_t consumed = 0;
    // Exactly the rows' bytes, the stream whole with its checksum, and nothing after it.
    if (libdeflate_zlib_decompress_ex(decompressor, compressed, idatBytes, raw.get(), rawBytes, &consumed, nullptr) !=
            LIBDEFLATE_SUCCESS ||
        consumed != idatBytes)
        return false;

    const QImage::Format format = colourType == GREY  ? QImage::Format_Grayscale8
                                  : colourType == RGB ? QImage::Format_RGB32
                                                      : QImage::Format_ARGB32;
    QImage image = NewPixels(QSize(int(width), int(height)), format);
    if (image.isNull())
        return false;
    const std::vector<uchar> zeros(rowBytes, 0);
    const uchar* above = zeros.data();
    for (quint32 y = 0; y < height; ++y) {
        uchar* row = raw.get() + std::size_t(y) * stride;
        uchar* samples = row + 1;
        if (!Unfilter(row[0], samples, above, rowBytes, channels))
            return false;
        above = samples;
        uchar* line = image.scanLine(int(y));
        if (colourType == GREY) {
            std::memcpy(line, samples, rowBytes);
        } else if (channels == 4) {
            // RGBA read as one word turns into ARGB by a rotation.
            auto* out = reinterpret_cast<QRgb*>(line);
            for (quint32 x = 0; x < width; ++x, samples += 4) {
                const quint32 rgba = qFromBigEndian<quint32>(samples);
                out[x] = (rgba >> 8) | (rgba << 24);
            }
        } else {
            // RGB and the next pixel's first byte read as one word; the row's last pixel by
            // its bytes, as the word would reach past the rows.
            auto* out = reinterpret_cast<QRgb*>(line);
            for (quint32 x = 0; x + 1 < width; ++x, samples += 3)
                out[x] = (qFromBigEndian<quint32>(samples) >> 8) | 0xFF000000u;
            out[width - 1] = qRgb(samples[0], samples[1], samples[2]);
        }
    }
    *pixels = std::move(image);
    return true;
}

} // namespace ovuImage
