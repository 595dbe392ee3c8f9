// Pixel buffers as pictures keep them: their form, their memory and their scaling.
#include "imaging/pixelbuffers.h"

#include <QColorSpace>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <sys/mman.h>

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

// Below this the allocator may reuse pages it holds already; from it on, it maps fresh ones
// for every picture, as this does.
constexpr qsizetype kHugePixelsBytes = qsizetype(32) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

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

void UnmapPixels(void* info)
{
    auto* mapped = static_cast<MappedPixels*>(info);
    munmap(mapped->base, mapped->length);
    delete mapped;
}

} // namespace

QImage ScaledImage(const QImage& image, QSize size, Qt::TransformationMode mode)
{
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

QImage NewPixels(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows padded to four bytes, as QImage lays them out itself.
    const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    if (size.isEmpty() || bytes < kHugePixelsBytes)
        return QImage(size, format);
    // Mapped with room to start on a huge-page boundary, which the kernel needs to back it so.
    const std::size_t length = std::size_t(bytes) + kHugePage;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(size, format);
    auto* start = reinterpret_cast<uchar*>((reinterpret_cast<quintptr>(base) + kHugePage - 1) & ~quintptr(kHugePage - 1));
    // Only a hint: without huge pages the mapping is used as it is.
    madvise(start, std::size_t(bytes), MADV_HUGEPAGE);
    auto* mapped = new MappedPixels{base, length};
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
