#include "imaging/bmpdecoder.h"

#include "imaging/keying.h"
#include "imaging/pixelbuffers.h"

#include <QtEndian>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <immintrin.h>
#include <vector>

namespace ovuImage {

namespace {

// File header (14 bytes, little-endian): "BM", the file's size u32, reserved u32, the offset
// of the first row u32. The info header follows: its size u32 (40 or more; 12 is the OS/2
// form), width i32, height i32 (negative: the top row comes first, else the bottom row),
// planes u16 (1), bits per pixel u16, compression u32 (0: none), then sizes, densities and
// colour counts the rows do not need. A row is width pixels of blue, green, red (and an
// unused byte at 32 bits), padded to four bytes; the last row's padding may be missing.
constexpr qint64 kFileHeaderBytes = 14;
constexpr qint64 kInfoHeaderBytes = 40;
constexpr qint64 kHeadBytes = kFileHeaderBytes + kInfoHeaderBytes;
constexpr quint32 kUncompressed = 0;
// Rows are read in chunks about this large, which stay in a core's cache while they become
// pixels.
constexpr qint64 kChunkBytes = qint64(256) << 10;

struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bytesPerPixel = 0;
    qint64 firstRow = 0; // the offset of the first row in the file
    qint64 stride = 0;
};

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

BmpOutcome ReadLayout(const ReadAt& readAt, qint64 fileSize, Layout* layout)
{
    char head[kHeadBytes];
    if (fileSize < kHeadBytes || !readAt(head, kHeadBytes, 0))
        return BmpOutcome::Unsupported;
    const auto* bytes = reinterpret_cast<const uchar*>(head);
    const qint64 firstRow = qFromLittleEndian<quint32>(bytes + 10);
    const qint64 infoBytes = qFromLittleEndian<quint32>(bytes + 14);
    const qint32 width = qFromLittleEndian<qint32>(bytes + 18);
    const qint32 height = qFromLittleEndian<qint32>(bytes + 22);
    const quint16 planes = qFromLittleEndian<quint16>(bytes + 26);
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    // A 32-bit file with a header of masks may carry alpha: Qt's reader judges those.
    const bool plainBits = bits == 24 || (bits == 32 && infoBytes == kInfoHeaderBytes);
    if (head[0] != 'B' || head[1] != 'M' || infoBytes < kInfoHeaderBytes || infoBytes > fileSize || planes != 1 ||
        !plainBits || compression != kUncompressed || width <= 0 || height == 0 || height == INT32_MIN ||
        firstRow < kFileHeaderBytes + infoBytes)
        return BmpOutcome::Unsupported;
    layout->width = width;
    layout->height = height < 0 ? -height : height;
    layout->topDown = height < 0;
    layout->bytesPerPixel = bits / 8;
    layout->firstRow = firstRow;
    layout->stride = (qint64(width) * bits + 31) / 32 * 4;
    if (qint64(layout->width) * layout->height > kMaxPicturePixels)
        return BmpOutcome::TooLarge;
    const qint64 end = firstRow + (layout->height - 1) * layout->stride + qint64(width) * layout->bytesPerPixel;
    return end <= fileSize ? BmpOutcome::Decoded : BmpOutcome::CutShort;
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

// With a keyer, each row is made in a buffer of the worker's own and keyed from there into
// the picture and its matte, so that the picture's memory is written once.
BmpOutcome Decode(qint64 fileSize, const ReadAt& readAt, const ProfileRowKeyer* keyer, QImage* pixels, QImage* matte)
{
    Layout layout;
    const BmpOutcome outcome = ReadLayout(readAt, fileSize, &layout);
    if (outcome != BmpOutcome::Decoded)
        return outcome;
    const QSize size(layout.width, layout.height);
    QImage decoded = NewPixels(size, QImage::Format_RGB32);
    QImage keyedMatte = keyer ? NewPixels(size, QImage::Format_Grayscale8) : QImage();
    if (decoded.isNull() || (keyer && keyedMatte.isNull()))
        return BmpOutcome::OutOfMemory;
    // Rows are taken before the threads start, so that no thread detaches them.
    uchar* const bits = decoded.bits();
    const qsizetype bytesPerLine = decoded.bytesPerLine();
    uchar* const matteBits = keyer ? keyedMatte.bits() : nullptr;
    const qsizetype matteBytesPerLine = keyer ? keyedMatte.bytesPerLine() : 0;
    const qint64 rowBytes = qint64(layout.width) * layout.bytesPerPixel;
    const int chunkRows = int(std::max<qint64>(1, kChunkBytes / layout.stride));
    std::atomic<bool> failed{false};
    ParallelRows(layout.height, qint64(layout.width) * layout.height, [&](int first, int end) {
        std::vector<char> chunk;
        std::vector<QRgb> row(keyer ? std::size_t(layout.width) : 0);
        for (int top = first; top < end && !failed; top += chunkRows) {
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
                auto* out = reinterpret_cast<QRgb*>(bits + qsizetype(y) * bytesPerLine);
                QRgb* made = keyer ? row.data() : out;
                if (layout.bytesPerPixel == 3)
                    FromBgr(in, made, layout.width);
                else
                    FromBgrx(in, made, layout.width);
                if (keyer)
                    keyer->KeyRow(made, out, matteBits + qsizetype(y) * matteBytesPerLine, layout.width);
            }
        }
    });
    if (failed)
        return BmpOutcome::ReadFailed;
    *pixels = std::move(decoded);
    // Canonical while it is the matte's only image, as ApplyProfileKey makes its mattes.
    if (matte)
        *matte = CanonicalPixels(std::move(keyedMatte));
    return BmpOutcome::Decoded;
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

BmpOutcome DecodeBmp(QFile& file, QImage* pixels)
{
    const int handle = file.handle();
    if (handle < 0)
        return BmpOutcome::Unsupported;
    return Decode(file.size(), FileReader(handle), nullptr, pixels, nullptr);
}

BmpOutcome DecodeBmpKeyed(QFile& file, const ProfileRowKeyer& keyer, QImage* pixels, QImage* matte)
{
    const int handle = file.handle();
    if (handle < 0 || !keyer.KeysRows())
        return BmpOutcome::Unsupported;
    return Decode(file.size(), FileReader(handle), &keyer, pixels, matte);
}

BmpOutcome DecodeBmp(const QByteArray& bytes, QImage* pixels)
{
    return Decode(bytes.size(), [&bytes](char* buffer, qint64 size, qint64 offset) {
        if (offset < 0 || size > bytes.size() - offset)
            return false;
        std::memcpy(buffer, bytes.constData() + offset, std::size_t(size));
        return true;
    }, nullptr, pixels, nullptr);
}

} // namespace ovuImage
