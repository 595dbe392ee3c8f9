// Pixel buffers as pictures keep them: their form, their memory and their scaling.
#include "imaging/pixelbuffers.h"

#include "imaging/areascale.h"

#include <QColorSpace>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <sys/mman.h>

#include <deque>
#include <iterator>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>
#include <utility>

namespace ovuImage {

namespace {

constexpr int kDotsPerMeter = 3780; // 96 dpi

bool IsGreyFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return true;
    default:
        return false;
    }
}

// From this on a picture lies on huge pages. The allocator maps memory this large afresh
// (always in a new process), and each 4 KiB page of it faults on its first write: the
// 1.5 MB that a 6- or 24-megapixel file decodes into at the scale of a 1 MiB budget is
// about 370 faults, one huge page a single one. Below it a huge page would stay mostly empty.
constexpr qsizetype kHugePixelsBytes = qsizetype(1) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// From this on below a huge page, a picture's pages are mapped in one call before it is
// written: one fault a page costs several times more on a virtual machine.
constexpr qsizetype kPopulatedPixelsBytes = qsizetype(256) << 10;
constexpr std::size_t kPage = 4096;
// The mappings of pictures gone, kept for new pictures of their length as the allocator keeps
// the memory it frees, at most this much: a picture made again and again finds its pages
// mapped already, neither faulted nor cleared again.
constexpr std::size_t kKeptMappingBytes = std::size_t(128) << 20;

// Qt spreads a smooth scale of a picture of 128K pixels or more over its global thread pool,
// a part per 64K pixels, and waits for every part, unless it runs on a thread of that pool.
// Up to a megapixel the parts take less time than waking their threads, which on a busy
// machine adds up: such a picture is scaled whole, on one thread of the pool.
constexpr qint64 kSplitScalePixels = qint64(2) << 16;
constexpr qint64 kWholeScalePixels = qint64(1) << 20;

struct MappedPixels {
    void* base;
    std::size_t length;
};

// The mappings kept, the latest last.
class KeptMappings {
public:
    // A kept mapping of the length; null base when none.
    MappedPixels Take(std::size_t length)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
            if (it->length == length) {
                const MappedPixels found = *it;
                m_kept.erase(std::next(it).base());
                m_bytes -= length;
                return found;
            }
        }
        return {nullptr, 0};
    }

    // Keeps the mapping, giving up the oldest where they would hold too much.
    void Give(MappedPixels mapping)
    {
        std::vector<MappedPixels> gone;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (mapping.length > kKeptMappingBytes) {
                gone.push_back(mapping);
            } else {
                while (m_bytes + mapping.length > kKeptMappingBytes) {
                    gone.push_back(m_kept.front());
                    m_bytes -= m_kept.front().length;
                    m_kept.pop_front();
                }
                m_kept.push_back(mapping);
                m_bytes += mapping.length;
            }
        }
        for (const MappedPixels& each : gone)
            munmap(each.base, each.length);
    }

private:
    std::mutex m_lock;
    std::deque<MappedPixels> m_kept;
    std::size_t m_bytes = 0;
};

KeptMappings& Kept()
{
    static KeptMappings* const kept = new KeptMappings; // outlives every picture
    return *kept;
}

void UnmapPixels(void* info)
{
    auto* mapped = static_cast<MappedPixels*>(info);
    Kept().Give(*mapped);
    delete mapped;
}

} // namespace

QImage ScaledImage(const QImage& image, QSize size, Qt::TransformationMode mode)
{
    if (mode == Qt::SmoothTransformation && CanAreaScale(image, size))
        return AreaScaled(image, size);
    QThreadPool* pool = QThreadPool::globalInstance();
    const qint64 pixels = qint64(image.width()) * image.height();
    if (mode == Qt::SmoothTransformation && pixels >= kSplitScalePixels && pixels <= kWholeScalePixels &&
        !pool->contains(QThread::currentThread())) {
        QImage scaled;
        QSemaphore done;
        if (pool->tryStart([&] {
                scaled = image.scaled(size, Qt::IgnoreAspectRatio, mode);
                done.release();
            })) {
            done.acquire();
            return scaled;
        }
    }
    return image.scaled(size, Qt::IgnoreAspectRatio, mode);
}

// Sixteen pixels a step where the processor has SSE2: the compiler makes no vector code of
// the plain loop at -O2.
void MatteIntoAlphaRow(QRgb* line, const uchar* matte, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(matte + x));
        const __m128i low = _mm_unpacklo_epi8(zero, m);
        const __m128i high = _mm_unpackhi_epi8(zero, m);
        const __m128i alphas[4] = {_mm_unpacklo_epi16(zero, low), _mm_unpackhi_epi16(zero, low),
                                   _mm_unpacklo_epi16(zero, high), _mm_unpackhi_epi16(zero, high)};
        for (int i = 0; i < 4; ++i) {
            auto* at = reinterpret_cast<__m128i*>(line + x + 4 * i);
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), colour), alphas[i]));
        }
    }
#endif
    for (; x < width; ++x)
        line[x] = (line[x] & 0x00FFFFFFu) | QRgb(matte[x]) << 24;
}

QImage NewPixels(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows padded to four bytes, as QImage lays them out itself.
    const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    if (size.isEmpty() || bytes < kPopulatedPixelsBytes)
        return QImage(size, format);
    const bool huge = bytes >= kHugePixelsBytes;
    // Whole huge pages, mapped with room to start on a huge-page boundary, which the kernel
    // needs to back them so; below them whole pages.
    const std::size_t unit = huge ? kHugePage : kPage;
    const std::size_t pages = (std::size_t(bytes) + unit - 1) / unit * unit;
    const std::size_t length = huge ? pages + kHugePage : pages;
    MappedPixels mapping = Kept().Take(length);
    const bool fresh = mapping.base == nullptr;
    if (fresh) {
        mapping = {mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), length};
        if (mapping.base == MAP_FAILED)
            return QImage(size, format);
    }
    auto* start =
        reinterpret_cast<uchar*>((reinterpret_cast<quintptr>(mapping.base) + unit - 1) & ~quintptr(unit - 1));
    // Only hints: without huge pages the mapping is used as it is, and a kernel that cannot
    // map the pages ahead leaves them to fault one by one as they are written.
    if (fresh && huge)
        madvise(start, pages, MADV_HUGEPAGE);
    else if (fresh)
        madvise(start, pages, MADV_POPULATE_WRITE);
    auto* mapped = new MappedPixels(mapping);
    QImage image(start, size.width(), size.height(), bytesPerLine, format, UnmapPixels, mapped);
    if (image.isNull())
        UnmapPixels(mapped);
    return image;
}

QImage CanonicalPixels(QImage image)
{
    if (image.isNull())
        return QImage();
    QImage::Format format = QImage::Format_RGB32;
    if (image.hasAlphaChannel())
        format = QImage::Format_ARGB32;
    else if (IsGreyFormat(image.format()) && image.isGrayscale())
        format = QImage::Format_Grayscale8;
    if (image.format() != format)
        image.convertTo(format);
    if (!image.textKeys().isEmpty()) {
        // QImage cannot drop its texts: a bare image is laid over the same pixels and keeps
        // their owner alive, so the pixels are not copied.
        uchar* bits = image.bits();
        const int width = image.width(), height = image.height(), bytesPerLine = image.bytesPerLine();
        auto* owner = new QImage(std::move(image));
        image = QImage(bits, width, height, bytesPerLine, owner->format(),
                       [](void* p) { delete static_cast<QImage*>(p); }, owner);
    }
    if (image.colorSpace().isValid())
        image.setColorSpace(QColorSpace());
    if (image.dotsPerMeterX() != kDotsPerMeter)
        image.setDotsPerMeterX(kDotsPerMeter);
    if (image.dotsPerMeterY() != kDotsPerMeter)
        image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}

} // namespace ovuImage
