#include "imaging/bmpdecoder.h"

#include "imaging/keying.h"
#include "imaging/pixelbuffers.h"
#include "imaging/poolthreads.h"

#include <QtEndian>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <immintrin.h>
#include <vector>

namespace ovuImage {

namespace {

// File header (14 bytes, little-endian): "BM", the file's size u32, reserved u32, the offset
// of the first row u32. The info header follows, its size u32 first:
//   12 (OS/2 1.x): width u16, height u16, planes u16 (1), bits per pixel u16; the palette's
//      entries are three bytes (blue, green, red).
//   40, 52, 56, 108, 124 (Windows) and 16 to 64 (OS/2 2.x, cut anywhere after the bits):
//      width i32, height i32 (negative: the top row comes first, else the bottom row),
//      planes u16, bits u16, compression u32, image size u32, densities 2 x i32, colours
//      used u32, colours important u32; from 52 bytes on the red, green and blue masks u32,
//      from 56 on the alpha mask; what follows (colour space, profile) the pixels do not
//      need. The palette's entries are four bytes (blue, green, red, unused).
// A 40-byte header with masks (compression 3, or 6 with alpha) is followed by them. The
// palette follows the headers. Uncompressed rows are width pixels packed into bytes (the
// first pixel in the high bits), padded to four bytes; the last row's padding may be missing.
// Run lengths (compression 1 for 8 bits, 2 for 4 bits) are pairs of bytes, the bottom row
// first: a count and an index (for 4 bits two, taken in turn), or 0 and a code: 0 ends a row,
// 1 ends the picture, 2 jumps by two more bytes, 3 and above are that many indices as they
// are, padded to two bytes. Pixels a run makes past its row's end are not the picture's.
constexpr qint64 kFileHeaderBytes = 14;
constexpr quint32 kCoreHeaderBytes = 12;
constexpr quint32 kInfoHeaderBytes = 40;
constexpr quint32 kMasksHeaderBytes = 52;
constexpr quint32 kAlphaHeaderBytes = 56;
constexpr quint32 kOs2HeaderBytes = 64;
constexpr quint32 kV4HeaderBytes = 108;
constexpr quint32 kV5HeaderBytes = 124;

enum Compression : quint32 {
    NONE = 0,
    RLE8 = 1,
    RLE4 = 2,
    BITFIELDS = 3, // OS/2: Huffman coding
    JPEG = 4,      // OS/2: 24-bit run lengths
    PNG = 5,
    ALPHABITFIELDS = 6,
};

// Rows are read in chunks about this large, which stay in a core's cache while they become
// pixels.
constexpr qint64 kChunkBytes = qint64(256) << 10;
// The most pixels one pair of run-length bytes makes.
constexpr qint64 kMaxRun = 255;

enum class Rows { Bgr, Bgrx, Indexed, Masked, RunLength };

// A colour's bits in a pixel, widened to eight as Qt's reader widens them: its top eight
// bits, the bits repeated into the missing low ones.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int missing = 8;

    static Channel Of(quint32 mask)
    {
        Channel c;
        c.mask = mask;
        if (mask == 0)
            return c;
        const int bits = __builtin_popcount(mask);
        c.shift = __builtin_ctz(mask) + std::max(0, bits - 8);
        c.missing = 8 - std::min(bits, 8);
        return c;
    }

    uchar From(quint32 pixel) const
    {
        const quint32 value = (pixel & mask) >> shift;
        if (missing == 0 || missing == 8)
            return uchar(value);
        quint32 widened = value << missing;
        for (int filled = 8 - missing; filled < 8; filled <<= 1)
            widened |= widened >> filled;
        return uchar(widened);
    }
};

struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    Rows rows = Rows::Bgr;
    quint32 compression = NONE;
    qint64 firstRow = 0; // the offset of the first row in the file
    qint64 stride = 0;
    // The palette: where it lies, how many entries the pixels may name, their size.
    qint64 paletteAt = 0;
    int paletteEntries = 0;
    int entryBytes = 4;
    Channel red, green, blue, alpha;
    // The resolution the file states; zero where it states none.
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

BmpResult Refused(BmpOutcome outcome, const QString& why = QString())
{
    return BmpResult{outcome, why};
}

BmpResult Damaged(const char* why)
{
    return Refused(BmpOutcome::Damaged, QString::fromLatin1(why));
}

constexpr char kCutShort[] = "it ends before its last row of pixels";
constexpr char kBadIndex[] = "a pixel names a colour its palette does not hold";

// A mask of one run of bits.
bool Contiguous(quint32 mask)
{
    if (mask == 0)
        return true;
    const quint32 low = mask >> __builtin_ctz(mask);
    return (low & (low + 1)) == 0;
}

// The picture's layout from the headers in `head` (the file's first bytes) and the file's
// size: everything the rows need but the palette's colours, each count checked against the
// file. Nothing is allocated for the picture before this passes.
BmpResult ParseLayout(const QByteArray& head, qint64 fileSize, Layout* layout)
{
    const auto* b = reinterpret_cast<const uchar*>(head.constData());
    const qint64 have = head.size();
    if (have < 2 || b[0] != 'B' || b[1] != 'M')
        return Damaged("it is no BMP file");
    if (fileSize < kFileHeaderBytes + 4 || have < kFileHeaderBytes + 4)
        return Damaged("it ends inside its header");
    const qint64 firstRow = qFromLittleEndian<quint32>(b + 10);
    const quint32 infoBytes = qFromLittleEndian<quint32>(b + 14);
    const bool core = infoBytes == kCoreHeaderBytes;
    const bool windows = infoBytes == kInfoHeaderBytes || infoBytes == kMasksHeaderBytes ||
                         infoBytes == kAlphaHeaderBytes || infoBytes == kV4HeaderBytes || infoBytes == kV5HeaderBytes;
    const bool os2 = !windows && infoBytes >= 16 && infoBytes <= kOs2HeaderBytes;
    if (!core && !windows && !os2)
        return Damaged("its header is of a size no BMP file has");
    if (kFileHeaderBytes + infoBytes > fileSize || kFileHeaderBytes + qint64(std::min(infoBytes, 64u)) > have)
        return Damaged("it ends inside its header");
    // A field of the info header at its offset there; zero where a shortened header ends first.
    const auto field = [&](quint32 at, int size) -> quint32 {
        if (at + quint32(size) > infoBytes)
            return 0;
        return size == 2 ? qFromLittleEndian<quint16>(b + kFileHeaderBytes + at)
                         : qFromLittleEndian<quint32>(b + kFileHeaderBytes + at);
    };
    qint64 width = 0, height = 0;
    quint32 planes = 0, bits = 0, compression = NONE, coloursUsed = 0;
    if (core) {
        width = field(4, 2);
        height = field(6, 2);
        planes = field(8, 2);
        bits = field(10, 2);
    } else {
        width = qint32(field(4, 4));
        height = qint32(field(8, 4));
        planes = field(12, 2);
        bits = field(14, 2);
        compression = field(16, 4);
        coloursUsed = field(32, 4);
    }
    if (planes != 1)
        return Damaged("its header is damaged");
    if (bits == 64)
        return Refused(BmpOutcome::NotRead, QStringLiteral("the program does not read BMP files of 64 bits a pixel"));
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Damaged("its header gives a number of bits a pixel no BMP file has");
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return Damaged("its header gives no size a picture can have");
    const bool masked = !os2 && (compression == BITFIELDS || compression == ALPHABITFIELDS);
    if (os2 && (compression == BITFIELDS || compression == JPEG))
        return Refused(BmpOutcome::NotRead,
                       QStringLiteral("the program does not read its OS/2 compression (%1)").arg(compression));
    if (compression == JPEG || compression == PNG)
        return Refused(BmpOutcome::NotRead, QStringLiteral("it holds a %1 file, which the program does not read "
                                                           "inside a BMP file")
                                                .arg(compression == JPEG ? QStringLiteral("JPEG") : QStringLiteral("PNG")));
    if (compression != NONE && compression != RLE8 && compression != RLE4 && !masked)
        return Refused(BmpOutcome::NotRead,
                       QStringLiteral("the program does not read its compression (%1)").arg(compression));
    if ((compression == RLE8 && bits != 8) || (compression == RLE4 && bits != 4) || (masked && bits != 16 && bits != 32))
        return Damaged("its compression does not fit its pixels");
    const bool runLength = compression == RLE8 || compression == RLE4;
    if (runLength && height < 0)
        return Damaged("its compressed rows run top down, which the format does not allow");
    layout->width = int(width);
    layout->height = int(height < 0 ? -height : height);
    layout->topDown = height < 0;
    layout->bits = int(bits);
    layout->compression = compression;
    if (!core) {
        layout->dotsPerMeterX = std::max(0, qint32(field(24, 4)));
        layout->dotsPerMeterY = std::max(0, qint32(field(28, 4)));
    }
    layout->firstRow = firstRow;
    if (qint64(layout->width) * layout->height > kMaxPicturePixels)
        return Refused(BmpOutcome::TooLarge);

    qint64 headersEnd = kFileHeaderBytes + infoBytes;
    if (masked || bits == 16 || bits == 32) {
        // Without masks: 5 bits each of 16, 8 bits each of 32.
        quint32 masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
        if (bits == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
        if (masked && infoBytes >= kMasksHeaderBytes) {
            for (int i = 0; i < 3; ++i)
                masks[i] = field(40 + 4 * i, 4);
            masks[3] = field(52, 4);
        } else if (masked) {
            const int count = compression == ALPHABITFIELDS ? 4 : 3;
            if (headersEnd + 4 * count > fileSize || headersEnd + 4 * count > have)
                return Damaged("it ends inside its header");
            for (int i = 0; i < count; ++i)
                masks[i] = qFromLittleEndian<quint32>(b + headersEnd + 4 * i);
            headersEnd += 4 * count;
        } else if (bits == 32 && windows && field(52, 4) == 0xFF000000u) {
            // Alpha in the unused byte, as Qt's reader takes it from a header that says so.
            masks[3] = 0xFF000000u;
        }
        const quint32 all = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        quint32 seen = 0;
        for (const quint32 mask : masks) {
            if ((mask & ~all) != 0 || (mask & seen) != 0 || !Contiguous(mask))
                return Damaged("its colour masks are damaged");
            seen |= mask;
        }
        layout->red = Channel::Of(masks[0]);
        layout->green = Channel::Of(masks[1]);
        layout->blue = Channel::Of(masks[2]);
        layout->alpha = Channel::Of(masks[3]);
        const bool plain = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF && masks[3] == 0;
        layout->rows = bits == 32 && plain ? Rows::Bgrx : Rows::Masked;
    } else if (bits == 24) {
        layout->rows = Rows::Bgr;
    } else {
        layout->rows = runLength ? Rows::RunLength : Rows::Indexed;
        // A palette of more colours than the pixels can name is read as far as they can.
        const quint32 colours = coloursUsed ? coloursUsed : 1u << bits;
        if (colours > 256)
            return Damaged("its palette claims more colours than a BMP file can hold");
        layout->paletteAt = headersEnd;
        layout->paletteEntries = int(std::min(colours, 1u << bits));
        layout->entryBytes = core ? 3 : 4;
        headersEnd += qint64(layout->paletteEntries) * layout->entryBytes;
        if (headersEnd > fileSize)
            return Damaged("it ends inside its palette");
    }
    if (firstRow < headersEnd)
        return Damaged("its pixels begin inside its header");
    if (firstRow > fileSize)
        return Damaged(kCutShort);

    if (runLength) {
        // Every pixel is made by the runs; the largest run makes 255 of them from two bytes.
        const qint64 runBytes = fileSize - firstRow;
        if (qint64(layout->width) * layout->height > kMaxRun * (runBytes / 2))
            return Damaged("it is larger than its compressed pixels could fill");
        return {};
    }
    layout->stride = (qint64(layout->width) * layout->bits + 31) / 32 * 4;
    const qint64 rowBytes = (qint64(layout->width) * layout->bits + 7) / 8;
    const qint64 end = firstRow + (layout->height - 1) * layout->stride + rowBytes;
    if (end > fileSize)
        return Damaged(kCutShort);
    return {};
}

// Puts the size bytes at the offset into the buffer; false on a failure or at the end of the
// file. Called from every core at once.
using ReadAt = std::function<bool(char* buffer, qint64 size, qint64 offset)>;

bool ReadFileAt(int handle, char* buffer, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t got = pread(handle, buffer, std::size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        size -= got;
        offset += got;
    }
    return true;
}

BmpResult ReadLayout(const ReadAt& readAt, qint64 fileSize, Layout* layout, QVector<QRgb>* palette)
{
    QByteArray head(int(std::min<qint64>(fileSize, kBmpHeadBytes)), '\0');
    if (!readAt(head.data(), head.size(), 0))
        return Refused(BmpOutcome::ReadFailed);
    const BmpResult parsed = ParseLayout(head, fileSize, layout);
    if (parsed.outcome != BmpOutcome::Decoded || layout->paletteEntries == 0)
        return parsed;
    QByteArray entries(layout->paletteEntries * layout->entryBytes, '\0');
    if (!readAt(entries.data(), entries.size(), layout->paletteAt))
        return Refused(BmpOutcome::ReadFailed);
    palette->resize(layout->paletteEntries);
    const auto* e = reinterpret_cast<const uchar*>(entries.constData());
    for (int i = 0; i < layout->paletteEntries; ++i, e += layout->entryBytes)
        (*palette)[i] = qRgb(e[2], e[1], e[0]);
    return parsed;
}

// The rows of a file become pixels as vectorised as this compiler makes them, on the widest
// processor version the machine runs. Not under the thread sanitizer: the loader picks the
// version before the sanitizer's runtime is up, and its checks in the picking crash.
#if defined(__SANITIZE_THREAD__)
#define QM_PROCESSOR_VERSIONS
#else
#define QM_PROCESSOR_VERSIONS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
QM_PROCESSOR_VERSIONS void
FromBgrPlain(const uchar* __restrict in, QRgb* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = 0xFF000000u | QRgb(in[3 * x + 2]) << 16 | QRgb(in[3 * x + 1]) << 8 | QRgb(in[3 * x]);
}

// Eight pixels a step: the twelve bytes of four pixels to each half of a register, spread to
// four bytes a pixel. A step reads four bytes past its pixels, which lie in the row while ten
// pixels are left; the last few take the plain way.
__attribute__((target("avx2"))) void FromBgrAvx2(const uchar* __restrict in, QRgb* __restrict out, int width)
{
    const __m256i spread =
        _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9,
                         10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 10 <= width; x += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x + 12));
        const __m256i pixels = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(pixels, opaque));
    }
    FromBgrPlain(in + 3 * x, out + x, width - x);
}

void FromBgr(const uchar* in, QRgb* out, int width)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        FromBgrAvx2(in, out, width);
    else
        FromBgrPlain(in, out, width);
}

QM_PROCESSOR_VERSIONS void
FromBgrx(const uchar* __restrict in, QRgb* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = 0xFF000000u | QRgb(in[4 * x + 2]) << 16 | QRgb(in[4 * x + 1]) << 8 | QRgb(in[4 * x]);
}
#pragma GCC pop_options

// A row of packed indices (the first pixel in the high bits) a byte each; answers the
// largest index.
uchar Unpack(const uchar* in, uchar* out, int width, int bits)
{
    uchar largest = 0;
    if (bits == 8) {
        for (int x = 0; x < width; ++x)
            largest = std::max(largest, out[x] = in[x]);
        return largest;
    }
    const int perByte = 8 / bits;
    const uchar low = uchar((1 << bits) - 1);
    for (int x = 0; x < width; ++x) {
        const int shift = 8 - bits * (x % perByte + 1);
        largest = std::max(largest, out[x] = uchar((in[x / perByte] >> shift) & low));
    }
    return largest;
}

void FromMasked(const Layout& layout, const uchar* in, QRgb* out, int width)
{
    const bool alpha = layout.alpha.mask != 0;
    for (int x = 0; x < width; ++x) {
        const quint32 pixel = layout.bits == 16 ? quint32(qFromLittleEndian<quint16>(in + 2 * x))
                                                : qFromLittleEndian<quint32>(in + 4 * x);
        out[x] = qRgba(layout.red.From(pixel), layout.green.From(pixel), layout.blue.From(pixel),
                       alpha ? layout.alpha.From(pixel) : 255);
    }
}

QImage::Format FormatOf(const Layout& layout)
{
    if (layout.rows == Rows::Indexed || layout.rows == Rows::RunLength)
        return QImage::Format_Indexed8;
    return layout.rows == Rows::Masked && layout.alpha.mask != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Run lengths into the picture's rows, every pixel of which they must make: a file that ends,
// jumps or closes early leaves pixels that are in no file, and is refused.
BmpResult DecodeRuns(const Layout& layout, const QByteArray& runs, QImage& image)
{
    const auto* d = reinterpret_cast<const uchar*>(runs.constData());
    const qint64 size = runs.size();
    const int width = layout.width;
    const int height = layout.height;
    const bool four = layout.compression == RLE4;
    const int entries = layout.paletteEntries;
    qint64 at = 0;
    int x = 0, y = 0; // y counts rows from the bottom
    bool ended = false;
    const auto row = [&] { return image.scanLine(height - 1 - y); };
    // What is at the picture's width: writers that pad their rows (ImageMagick) run into the
    // padding, which is not the picture's.
    const auto fits = [&](int count) { return std::min(count, width - x); };
    // What follows the last row is not read.
    while (!ended && y < height && size - at >= 2) {
        const uchar count = d[at], code = d[at + 1];
        at += 2;
        if (count > 0) {
            const int n = fits(count);
            const uchar first = four ? uchar(code >> 4) : code, second = four ? uchar(code & 15) : code;
            if ((n > 0 && first >= entries) || (n > 1 && second >= entries))
                return Damaged(kBadIndex);
            uchar* line = row() + x;
            for (int i = 0; i < n; ++i)
                line[i] = (i & 1) ? second : first;
            x += n;
        } else if (code == 0) {
            if (x < width)
                return Damaged("its compressed pixels end a row before it is full");
            x = 0;
            ++y;
        } else if (code == 1) {
            ended = true;
        } else if (code == 2) {
            if (size - at < 2)
                return Damaged(kCutShort);
            if (d[at] != 0 || d[at + 1] != 0)
                return Damaged("its compressed pixels skip pixels, which are then in no file");
            at += 2;
        } else {
            const qint64 bytes = four ? (code + 1) / 2 : code;
            if (size - at < bytes)
                return Damaged(kCutShort);
            const int n = fits(code);
            uchar* line = row() + x;
            for (int i = 0; i < n; ++i) {
                const uchar index = four ? uchar((i & 1) ? d[at + i / 2] & 15 : d[at + i / 2] >> 4) : d[at + i];
                if (index >= entries)
                    return Damaged(kBadIndex);
                line[i] = index;
            }
            x += n;
            at += (bytes + 1) & ~qint64(1);
        }
    }
    // The last row needs no mark of its end.
    if (y == height || (y == height - 1 && x == width))
        return {};
    return Damaged(ended ? "its compressed pixels end before the picture is full" : kCutShort);
}

// With a keyer, each row is made in a buffer of the worker's own and keyed from there into
// the picture and its matte, so that the picture's memory is written once.
BmpResult Decode(qint64 fileSize, const ReadAt& readAt, const ProfileRowKeyer* keyer, QImage* pixels, QImage* matte)
{
    Layout layout;
    QVector<QRgb> palette;
    const BmpResult read = ReadLayout(readAt, fileSize, &layout, &palette);
    if (read.outcome != BmpOutcome::Decoded)
        return read;
    if (keyer && layout.rows != Rows::Bgr && layout.rows != Rows::Bgrx)
        return Refused(BmpOutcome::Unsupported);
    const QSize size(layout.width, layout.height);
    QImage decoded = NewPixels(size, FormatOf(layout));
    // Without a matte asked for, each row's matte goes to a row of the worker's own.
    QImage keyedMatte = keyer && matte ? NewPixels(size, QImage::Format_Grayscale8) : QImage();
    if (decoded.isNull() || (keyer && matte && keyedMatte.isNull()))
        return Refused(BmpOutcome::OutOfMemory);
    if (!palette.isEmpty())
        decoded.setColorTable(palette);
    if (layout.dotsPerMeterX > 0 && layout.dotsPerMeterY > 0) {
        decoded.setDotsPerMeterX(layout.dotsPerMeterX);
        decoded.setDotsPerMeterY(layout.dotsPerMeterY);
    }

    if (layout.rows == Rows::RunLength) {
        QByteArray runs(int(std::min<qint64>(fileSize - layout.firstRow, INT_MAX)), '\0');
        if (!readAt(runs.data(), runs.size(), layout.firstRow))
            return Refused(BmpOutcome::ReadFailed);
        const BmpResult decodedRuns = DecodeRuns(layout, runs, decoded);
        if (decodedRuns.outcome != BmpOutcome::Decoded)
            return decodedRuns;
        *pixels = std::move(decoded);
        return {};
    }

    // Rows are taken before the threads start, so that no thread detaches them.
    uchar* const bits = decoded.bits();
    const qsizetype bytesPerLine = decoded.bytesPerLine();
    uchar* const matteBits = keyer && matte ? keyedMatte.bits() : nullptr;
    const qsizetype matteBytesPerLine = matteBits ? keyedMatte.bytesPerLine() : 0;
    const qint64 rowBytes = (qint64(layout.width) * layout.bits + 7) / 8;
    const int chunkRows = int(std::max<qint64>(1, kChunkBytes / layout.stride));
    // 24-bit rows keyed with their matte as alpha are made into pixels by the keyer itself,
    // in its registers.
    const bool keysBytes = keyer && !matteBits && layout.rows == Rows::Bgr && keyer->KeysBgrRows();
    std::atomic<bool> failed{false}, badIndex{false};
    RowsOnFreeThreads(layout.height, qint64(layout.width) * layout.height, [&](int first, int end) {
        std::vector<char> chunk;
        std::vector<QRgb> row(keyer && !keysBytes ? std::size_t(layout.width) : 0);
        std::vector<uchar> rowMatte(keyer && !matteBits && !keysBytes ? std::size_t(layout.width) : 0);
        for (int top = first; top < end && !failed && !badIndex; top += chunkRows) {
            const int count = std::min(chunkRows, end - top);
            // The file rows of picture rows top .. top + count - 1 lie together, in the
            // opposite order in a bottom-up file.
            const qint64 lowest = layout.topDown ? top : qint64(layout.height) - top - count;
            const qint64 length = (count - 1) * layout.stride + rowBytes;
            chunk.resize(std::size_t(length));
            if (!readAt(chunk.data(), length, layout.firstRow + lowest * layout.stride)) {
                failed = true;
                return;
            }
            for (int i = 0; i < count; ++i) {
                const int y = top + i;
                const int inChunk = layout.topDown ? i : count - 1 - i;
                const auto* in = reinterpret_cast<const uchar*>(chunk.data()) + inChunk * layout.stride;
                uchar* line = bits + qsizetype(y) * bytesPerLine;
                auto* out = reinterpret_cast<QRgb*>(line);
                if (keysBytes) {
                    keyer->KeyBgrRow(in, out, layout.width);
                    continue;
                }
                QRgb* made = keyer ? row.data() : out;
                switch (layout.rows) {
                case Rows::Bgr: FromBgr(in, made, layout.width); break;
                case Rows::Bgrx: FromBgrx(in, made, layout.width); break;
                case Rows::Masked: FromMasked(layout, in, made, layout.width); break;
                default:
                    if (Unpack(in, line, layout.width, layout.bits) >= layout.paletteEntries)
                        badIndex = true;
                    break;
                }
                if (keyer)
                    keyer->KeyRow(made, out, matteBits ? matteBits + qsizetype(y) * matteBytesPerLine : rowMatte.data(),
                                  layout.width);
            }
        }
    });
    if (failed)
        return Refused(BmpOutcome::ReadFailed);
    if (badIndex)
        return Damaged(kBadIndex);
    *pixels = std::move(decoded);
    // Canonical while it is the matte's only image, as ApplyProfileKey makes its mattes.
    if (matte)
        *matte = CanonicalPixels(std::move(keyedMatte));
    return {};
}

ReadAt FileReader(int handle)
{
    return [handle](char* buffer, qint64 size, qint64 offset) { return ReadFileAt(handle, buffer, size, offset); };
}

} // namespace

bool IsBmpStart(const QByteArray& head)
{
    return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

BmpResult DecodeBmp(QFile& file, QImage* pixels)
{
    const int handle = file.handle();
    if (handle < 0)
        return Refused(BmpOutcome::ReadFailed);
    return Decode(file.size(), FileReader(handle), nullptr, pixels, nullptr);
}

BmpResult DecodeBmpKeyed(QFile& file, const ProfileRowKeyer& keyer, QImage* pixels, QImage* matte)
{
    const int handle = file.handle();
    if (handle < 0 || !keyer.KeysRows())
        return Refused(BmpOutcome::Unsupported);
    return Decode(file.size(), FileReader(handle), &keyer, pixels, matte);
}

BmpResult DecodeBmp(const QByteArray& bytes, QImage* pixels)
{
    return Decode(bytes.size(), [&bytes](char* buffer, qint64 size, qint64 offset) {
        if (offset < 0 || size > bytes.size() - offset)
            return false;
        std::memcpy(buffer, bytes.constData() + offset, std::size_t(size));
        return true;
    }, nullptr, pixels, nullptr);
}

QSize BmpSize(const QByteArray& head, qint64 fileSize)
{
    Layout layout;
    if (ParseLayout(head.left(kBmpHeadBytes), fileSize, &layout).outcome != BmpOutcome::Decoded)
        return QSize();
    return QSize(layout.width, layout.height);
}

} // namespace ovuImage
