/*
 * Cuts, mirrors and sharpens a picture held as pixels with an optional matte and an optional mask
 * image. Each operation checks its arguments and the pixels first, then does the work inside
 * OutOfMemoryAsError on new or copied images, and stores the result through Assign as its last
 * step or close to it. Extraction fills a separate picture and leaves this one alone, while
 * mirroring and sharpening replace this one's pixels. Sharpening compares each pixel with the mean
 * of the square around it, taken from box sums built in two passes.
 */
#include "imaging/picture.h"

#include <QPainter>

#include <algorithm>
#include <new>
#include <vector>

namespace ovuImage {

namespace {

// Sums of each run of `window` values of `in` centred on every index (the ends repeated
// outwards), written every `stride` values to `out`.
void BoxSums(const int* in, int* out, int count, int stride, int window)
{
    // The window has to be odd, as the run covers 2 * half + 1 values, and count at least 1 for
    // the clamp to have a valid range.
    const int half = window / 2;
    const auto at = [&](int i) { return in[std::clamp(i, 0, count - 1)]; };
    int sum = 0;
    for (int i = -half; i <= half; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum;
        // Sliding the run by one adds the value entering and drops the one leaving, so the cost
        // does not grow with the window. For 1, 2, 3 and a window of 3 the sums are 4, 6 and 8.
        sum += at(i + half + 1) - at(i - half);
    }
}

// One channel of the picture sharpened in place: `get` reads it, `put` writes it.
template <class Get, class Put>
void SharpenChannel(int width, int height, int kernel, int strength, Get get, Put put)
{
    // The box sums of every pixel: the rows first, then the columns of the row sums.
    std::vector<int> line(std::size_t(std::max(width, height)));
    // An int is wide enough: the largest kernel used, 7, sums to at most 49 * 255 = 12495.
    std::vector<int> sums(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            line[std::size_t(x)] = get(x, y);
        BoxSums(line.data(), sums.data() + std::size_t(y) * width, width, 1, kernel);
    }
    // Each column is copied to `line` first, because its sums are written over the same cells of
    // `sums` that they are computed from.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            line[std::size_t(y)] = sums[std::size_t(y) * width + x];
        BoxSums(line.data(), sums.data() + x, height, width, kernel);
    }
    const qint64 area = qint64(kernel) * kernel;
    // Everything is scaled by 100 times the area so that the mean and the percentage are divided
    // out only once, with one rounding.
    const qint64 denominator = 100 * area;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int value = get(x, y);
            // value + strength / 100 x (value - sum / area), rounded to the nearest.
            const qint64 scaled = qint64(strength) * (qint64(value) * area - sums[std::size_t(y) * width + x]);
            // Integer division cuts towards zero, so half the denominator is added or subtracted
            // by sign. With kernel 3, strength 50, value 100 and sum 801, scaled is 4950 and the
            // denominator 900, which gives a shift of 6 and a result of 106.
            const qint64 shift = (scaled >= 0 ? scaled + denominator / 2 : scaled - denominator / 2) / denominator;
            // Writing in place is fine here: the sums are finished, and each pixel is read just
            // before it is replaced.
            put(x, y, int(std::clamp<qint64>(value + shift, 0, 255)));
        }
    }
}

// The part `source` of the image drawn into an image of the size, in a format QPainter draws
// into; grey comes back grey.
QImage DrawRegion(const QImage& image, const QRectF& source, const QSize& size, bool smooth)
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QImage out(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image; raising it here lets the caller's
    // OutOfMemoryAsError deal with it like any other.
    if (out.isNull())
        throw std::bad_alloc();
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Source mode replaces the pixels, alpha included, instead of blending them over the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    painter.end();
    return grey ? out.convertToFormat(QImage::Format_Grayscale8) : out;
}

} // namespace

// The picture is scaled evenly until it covers `placement`, centred on it, and the part of the
// placement inside the picture's own bounds becomes the result. The output has the size of that
// part.
HRESULT Picture::ExtractRegion(const QRect& placement, LONG flags, ImagePtr* result)
{
    if (!result)
        return E_POINTER;
    // Cleared before the other checks, so a caller finds null after any later failure.
    result->reset();
    if (flags != EXTRACT_SMOOTH && flags != EXTRACT_NEAREST)
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    const QRect cut = placement & m_pixels.rect();
    if (placement.isEmpty() || cut.isEmpty())
        return E_INVALIDARG;
    const double width = m_pixels.width();
    const double height = m_pixels.height();
    // The larger ratio covers the placement in both directions; the other direction overhangs
    // equally on both sides. A 400 x 300 picture placed at 0, 0 with 200 x 100 gets scale 0.5,
    // left 0 and top -25, so the source is the 400 x 200 strip starting at row 50.
    const double scale = std::max(placement.width() / width, placement.height() / height);
    // Where the picture's top left lies in the output once it covers the placement.
    const double left = placement.x() + (placement.width() - width * scale) / 2;
    const double top = placement.y() + (placement.height() - height * scale) / 2;
    const QRectF source((cut.x() - left) / scale, (cut.y() - top) / scale, cut.width() / scale,
                        cut.height() / scale);
    return OutOfMemoryAsError([&] {
        const bool smooth = flags == EXTRACT_SMOOTH;
        auto picture = std::make_shared<Picture>();
        picture->Assign(DrawRegion(m_pixels, source, cut.size(), smooth),
                        m_matte.isNull() ? QImage() : DrawRegion(m_matte, source, cut.size(), smooth));
        picture->m_maskColor = m_maskColor;
        picture->m_srgbFromOwnProfile = m_srgbFromOwnProfile;
        *result = std::move(picture);
        return S_OK;
    });
}

HRESULT Picture::Mirror(bool horizontal, bool vertical)
{
    if (m_pixels.isNull())
        return E_FAIL;
    return OutOfMemoryAsError([&] {
        ImagePtr mask;
        if (m_maskImage) {
            // A new mask, as a turn makes one: a caller holding the old one keeps it.
            HRESULT hr = CreateImage(&mask);
            if (FAILED(hr) || FAILED(hr = mask->CopyFrom(m_maskImage.get())))
                return hr;
            // The cast relies on CreateImage making a Picture.
            auto* own = static_cast<Picture*>(mask.get());
            // An empty mask stays empty; mirroring it would return E_FAIL and fail the whole call.
            if (!own->m_pixels.isNull() && FAILED(hr = own->Mirror(horizontal, vertical)))
                return hr;
        }
        // Reached only once the mask is done, so a mask that cannot be copied or mirrored leaves
        // this picture unchanged.
        Assign(m_pixels.mirrored(horizontal, vertical),
               m_matte.isNull() ? QImage() : m_matte.mirrored(horizontal, vertical));
        m_maskImage = std::move(mask);
        return S_OK;
    });
}

HRESULT Picture::FlipVertical()
{
    return Mirror(false, true);
}

HRESULT Picture::FlipHorizontal()
{
    return Mirror(true, false);
}

// Strength is a percentage of each pixel's distance from its local mean. A negative one moves
// pixels towards the mean, reaching it at -100.
HRESULT Picture::Sharpen(LONG kernel, LONG strength)
{
    if (kernel != 3 && kernel != 5 && kernel != 7)
        return E_INVALIDARG;
    if (m_pixels.isNull())
        return E_FAIL;
    if (strength == 0)
        return S_OK;
    return OutOfMemoryAsError([&] {
        // Shares its data with m_pixels until the first write detaches it, so the picture keeps
        // its old pixels until Assign.
        QImage pixels = m_pixels;
        const int width = pixels.width(), height = pixels.height();
        if (pixels.format() == QImage::Format_Grayscale8) {
            SharpenChannel(
                width, height, int(kernel), int(strength), [&](int x, int y) { return int(pixels.constScanLine(y)[x]); },
                [&](int x, int y, int v) { pixels.scanLine(y)[x] = uchar(v); });
        } else {
            const auto line = [&](int y) { return reinterpret_cast<QRgb*>(pixels.scanLine(y)); };
            const auto constLine = [&](int y) { return reinterpret_cast<const QRgb*>(pixels.constScanLine(y)); };
            // One pass for each colour channel; each writes back the other two and alpha as they
            // are, so no pass affects what the next one reads.
            SharpenChannel(
                width, height, int(kernel), int(strength), [&](int x, int y) { return qRed(constLine(y)[x]); },
                [&](int x, int y, int v) {
                    QRgb& p = line(y)[x];
                    p = qRgba(v, qGreen(p), qBlue(p), qAlpha(p));
                });
            SharpenChannel(
                width, height, int(kernel), int(strength), [&](int x, int y) { return qGreen(constLine(y)[x]); },
                [&](int x, int y, int v) {
                    QRgb& p = line(y)[x];
                    p = qRgba(qRed(p), v, qBlue(p), qAlpha(p));
                });
            SharpenChannel(
                width, height, int(kernel), int(strength), [&](int x, int y) { return qBlue(constLine(y)[x]); },
                [&](int x, int y, int v) {
                    QRgb& p = line(y)[x];
                    p = qRgba(qRed(p), qGreen(p), v, qAlpha(p));
                });
        }
        Assign(std::move(pixels), m_matte);
        return S_OK;
    });
}

} // namespace ovuImage
