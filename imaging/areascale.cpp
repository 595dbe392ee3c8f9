// Pictures shrunk by averaging the area each new pixel covers.
//
// Each new row is made from the sums of the old rows it covers, weighted by how much of each it
// covers, and those sums are weighted the same way across. Weights are whole numbers of parts (a
// new pixel spans `span` parts of each direction), so the sums are exact and each pixel is their
// mean rounded once.
#include "imaging/areascale.h"

#include "imaging/pixelbuffers.h"
#include "imaging/poolthreads.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovuImage {

namespace {

// Old pixels worth a thread of the pool: a band of fewer takes less time than waking a thread.
constexpr qint64 kPixelsPerThread = qint64(1) << 19;

// How the old pixels of one direction fall into the new ones. An old pixel is `whole` parts long
// and a new one `span` parts (the two sizes over their greatest common divisor), so that every
// overlap is a whole number of parts. Every new pixel has as many weights as the one that covers
// most old pixels, the last ones 0 where it covers fewer: the loops over them have one length, and
// one that reads past the last old pixel multiplies it by 0.
struct Taps {
    std::vector<int> first; // for each new pixel: the first old pixel it covers
    std::vector<quint32> weights; // `taps` each: the parts of each old pixel it covers
    int taps = 1;
    quint32 span = 1;
    quint32 whole = 1;
};

Taps TapsFor(int from, int to)
{
    const int common = std::gcd(from, to);
    const qint64 span = from / common, whole = to / common;
    Taps taps;
    taps.span = quint32(span);
    taps.whole = quint32(whole);
    // A span of k parts starting anywhere within an old pixel of `whole` parts meets at most this
    // many old pixels.
    taps.taps = int((span + whole - 1) / whole + 1);
    taps.first.resize(std::size_t(to));
    taps.weights.assign(std::size_t(to) * std::size_t(taps.taps), 0);
    for (int i = 0; i < to; ++i) {
        const qint64 begin = i * span, end = begin + span;
        int x = int(begin / whole);
        taps.first[std::size_t(i)] = x;
        quint32* weight = &taps.weights[std::size_t(i) * std::size_t(taps.taps)];
        for (qint64 edge = begin; edge < end; ++x) {
            const qint64 next = std::min(end, (x + 1) * whole);
            *weight++ = quint32(next - edge);
            edge = next;
        }
    }
    return taps;
}

// Runs row(newRow, sums) for every new row, in bands on the pictures' pool where the old picture is
// large enough to pay for the threads; each band has its own `perBand` sums.
template <class Sum, class Row>
void EachRow(int rows, qint64 oldPixels, std::size_t perBand, Row&& row)
{
    std::vector<Sum> sums;
    int step = rows;
    const int most = int(
        std::clamp<qint64>(oldPixels / kPixelsPerThread, 1, qint64(std::max(1u, std::thread::hardware_concurrency()))));
    BandsOnFreeThreads(
        most,
        [&](int threads) {
            // Two bands a thread, so that a thread slowed by other work holds up less.
            const int bands = std::min(rows, threads > 1 ? 2 * threads : 1);
            step = (rows + bands - 1) / bands;
            const int made = (rows + step - 1) / step;
            sums.resize(std::size_t(made) * perBand); // here, where running out of memory can be answered
            return made;
        },
        [&](int band) {
            Sum* own = sums.data() + std::size_t(band) * perBand;
            for (int y = band * step, end = std::min(rows, (band + 1) * step); y < end; ++y)
                row(y, own);
        });
}

// The rows of a new picture, found before its bands are written on other threads: each call of
// QImage::scanLine counts as a change of the image.
struct NewRows {
    explicit NewRows(QImage& image)
        : bits(image.bits())
        , bytesPerLine(image.bytesPerLine())
    {
    }

    uchar* operator[](int y) const { return bits + y * bytesPerLine; }

    uchar* bits;
    qsizetype bytesPerLine;
};

// The weighted sums of the old rows a new row covers, one a byte of a row, in 32 bits: the caller
// made sure they fit, and that every weight is below 2^15.
void SumRows32(const QImage& image, const Taps& rows, int row, quint32* sums, int bytes)
{
    const quint32* weight = &rows.weights[std::size_t(row) * std::size_t(rows.taps)];
    const int firstRow = rows.first[std::size_t(row)];
    int count = 0;
    while (count < rows.taps && weight[count])
        ++count;
    // Two rows at a time: their bytes side by side, each pair times its two weights and added in
    // one step.
    for (int k = 0; k < count; k += 2) {
        const bool pair = k + 1 < count;
        const uchar* a = image.constScanLine(firstRow + k);
        const uchar* b = pair ? image.constScanLine(firstRow + k + 1) : a;
        const quint32 wa = weight[k], wb = pair ? weight[k + 1] : 0;
        int i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i w = _mm_set1_epi32(int(wa | wb << 16));
        for (; i + 16 <= bytes; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i mixed[2] = {_mm_unpacklo_epi8(x, y), _mm_unpackhi_epi8(x, y)};
            for (int h = 0; h < 2; ++h) {
                const __m128i products[2] = {_mm_madd_epi16(_mm_unpacklo_epi8(mixed[h], zero), w),
                    _mm_madd_epi16(_mm_unpackhi_epi8(mixed[h], zero), w)};
                for (int p = 0; p < 2; ++p) {
                    auto* at = reinterpret_cast<__m128i*>(sums + i + 8 * h + 4 * p);
                    _mm_storeu_si128(at, k ? _mm_add_epi32(_mm_loadu_si128(at), products[p]) : products[p]);
                }
            }
        }
#endif
        for (; i < bytes; ++i)
            sums[i] = (k ? sums[i] : 0) + a[i] * wa + b[i] * wb;
    }
}

// Division by the area of a new pixel, rounding to the nearest, as a multiplication and a shift:
// exact for every numerator below 2^31 (Granlund and Montgomery's round-up method).
struct AreaDivider {
    quint32 half;
    quint32 multiplier;
    int shift;

    explicit AreaDivider(quint64 area)
    {
        int bits = 0;
        while ((quint64(1) << bits) < area)
            ++bits;
        shift = 31 + bits;
        multiplier = quint32(((quint64(1) << shift) + area - 1) / area);
        half = quint32(area / 2);
    }

    uchar Mean(quint32 sum) const { return uchar((quint64(sum + half) * multiplier) >> shift); }
};

// Whether the sums of a new pixel of 8-bit values fit the 32-bit path: every numerator of the
// divider below 2^31, and every row weight below 2^15.
bool FitsInThirtyTwoBits(const Taps& columns, const Taps& rows)
{
    const quint64 area = quint64(columns.span) * rows.span;
    return area <= (quint64(1) << 31) / 256 && rows.whole < (1u << 15);
}

// The sums of a row are read up to this many values past its end (times 0).
std::size_t PastTheEnd(const Taps& columns, int channels)
{
    return std::size_t(columns.taps) * std::size_t(channels);
}

// A row of new grey pixels out of the sums of the old rows they cover.
void AverageColumnsGrey32(const quint32* sums, const int* first, const quint32* weights, int taps,
    const AreaDivider& divider, uchar* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const quint32* weight = weights + std::size_t(x) * std::size_t(taps);
        const quint32* in = sums + first[x];
        quint32 sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += weight[k] * in[k];
        out[x] = divider.Mean(sum);
    }
}

#if defined(__SSE2__)
// The sums of the old pixels a new one covers, each times its weight, four channels at once: in two
// pairs of 64-bit lanes, channels 0 and 2 in `even`, 1 and 3 in `odd`, added to what they hold.
// Taps > 0 is their number known in advance, 0 any.
template <int Taps>
inline void SumColumns(const quint32* sums, const quint32* weight, int taps, __m128i& even, __m128i& odd)
{
    if (Taps)
        taps = Taps;
#pragma GCC unroll 4
    for (int k = 0; k < taps; ++k) {
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * k));
        const __m128i w = _mm_set1_epi32(int(weight[k]));
        even = _mm_add_epi64(even, _mm_mul_epu32(pixel, w));
        odd = _mm_add_epi64(odd, _mm_mul_epu32(_mm_srli_epi64(pixel, 32), w));
    }
}

// A new pixel's four channels, each the mean of its sums, in the low bytes of four 32-bit lanes.
template <int Taps>
inline __m128i AverageColumnRgb32(
    const quint32* sums, const quint32* weight, int taps, __m128i half, __m128i multiplier, __m128i shift)
{
    __m128i even = half, odd = half;
    SumColumns<Taps>(sums, weight, taps, even, odd);
    even = _mm_srl_epi64(_mm_mul_epu32(even, multiplier), shift);
    odd = _mm_srl_epi64(_mm_mul_epu32(odd, multiplier), shift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// A row of new pixels, two at a time where it can, packed together.
template <int Taps>
void AverageColumnsRgb32(const quint32* sums, const int* first, const quint32* weights, int taps,
    const AreaDivider& divider, uchar* row, int width)
{
    if (Taps)
        taps = Taps;
    auto* out = reinterpret_cast<QRgb*>(row);
    const __m128i half = _mm_set1_epi64x(divider.half);
    const __m128i multiplier = _mm_set1_epi64x(divider.multiplier);
    const __m128i shift = _mm_cvtsi32_si128(divider.shift);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const auto column = [&](int x) {
        return AverageColumnRgb32<Taps>(sums + std::size_t(first[x]) * 4, weights + std::size_t(x) * std::size_t(taps),
            taps, half, multiplier, shift);
    };
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        const __m128i means = _mm_packs_epi32(column(x), column(x + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(means, means), opaque));
    }
    if (x < width) {
        const __m128i means = _mm_packs_epi32(column(x), column(x));
        out[x] = QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(means, means))) | 0xFF000000u;
    }
}

// The weighted sums of the old rows a new row covers, four a pixel: blue, green and red times
// alpha, and alpha, in 32 bits: the caller made sure they fit, and that every weight is below 2^16.
void SumRowsPremultiplied32(const QImage& image, const Taps& rows, int row, quint32* sums, int width)
{
    const quint32* weight = &rows.weights[std::size_t(row) * std::size_t(rows.taps)];
    for (int k = 0; k < rows.taps && weight[k]; ++k) {
        const uchar* line = image.constScanLine(rows.first[std::size_t(row)] + k);
        const quint32 w = weight[k];
        const __m128i zero = _mm_setzero_si128();
        const __m128i w16 = _mm_set1_epi16(short(w));
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * x));
            const __m128i halves[2] = {_mm_unpacklo_epi8(in, zero), _mm_unpackhi_epi8(in, zero)};
            for (int h = 0; h < 2; ++h) {
                const __m128i alpha = _mm_shufflehi_epi16(
                    _mm_shufflelo_epi16(halves[h], _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
                // A colour times alpha fits 16 bits.
                const __m128i values = _mm_or_si128(_mm_andnot_si128(alphaLanes, _mm_mullo_epi16(halves[h], alpha)),
                    _mm_and_si128(alphaLanes, halves[h]));
                const __m128i low = _mm_mullo_epi16(values, w16);
                const __m128i high = _mm_mulhi_epu16(values, w16);
                const __m128i products[2] = {_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)};
                for (int p = 0; p < 2; ++p) {
                    auto* at = reinterpret_cast<__m128i*>(sums + 4 * x + 8 * h + 4 * p);
                    _mm_storeu_si128(at, k ? _mm_add_epi32(_mm_loadu_si128(at), products[p]) : products[p]);
                }
            }
        }
        for (; x < width; ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(line)[x];
            const quint32 a = quint32(qAlpha(p));
            const quint32 values[4] = {quint32(qBlue(p)) * a, quint32(qGreen(p)) * a, quint32(qRed(p)) * a, a};
            for (int c = 0; c < 4; ++c)
                sums[4 * x + c] = (k ? sums[4 * x + c] : 0) + values[c] * w;
        }
    }
}

// A row of new pixels whose colour is weighted by alpha: each colour sum over the alpha sum, two at
// a time in doubles (they hold sums below 2^52 exactly).
template <int Taps>
void AverageColumnsArgb32(const quint32* sums, const int* first, const quint32* weights, int taps,
    const AreaDivider& divider, uchar* row, int width)
{
    if (Taps)
        taps = Taps;
    auto* out = reinterpret_cast<QRgb*>(row);
    const __m128i exponent = _mm_set1_epi64x(0x4330000000000000);
    const __m128d bias = _mm_set1_pd(0x1p52);
    const __m128d nudge = _mm_set1_pd(0x1p-40);
    const auto toDouble = [&](__m128i v) { return _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(v, exponent)), bias); };
    for (int x = 0; x < width; ++x) {
        __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
        SumColumns<Taps>(
            sums + std::size_t(first[x]) * 4, weights + std::size_t(x) * std::size_t(taps), taps, even, odd);
        // even holds blue and red, odd green and alpha.
        const __m128i alphas = _mm_unpackhi_epi64(odd, odd);
        const auto alpha = quint64(_mm_cvtsi128_si64(alphas));
        if (!alpha) {
            out[x] = 0;
            continue;
        }
        // Each colour C over alpha A rounded as floor((2C + A) / 2A): the quotient, below 256, of a
        // divisor below 2^33 is never nearer a whole number than 2^-33 unless it is one, and its
        // product with the reciprocal is off by less than 2^-43; a whole quotient is kept whole by
        // adding a little more than that.
        const __m128d reciprocal = _mm_set1_pd(1.0 / double(qint64(2 * alpha)));
        const auto over = [&](__m128i colours) {
            const __m128d twice = toDouble(_mm_add_epi64(_mm_add_epi64(colours, colours), alphas));
            return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(twice, reciprocal), nudge));
        };
        const __m128i blueRed = over(even);
        const auto blue = quint32(_mm_cvtsi128_si32(blueRed)),
                   red = quint32(_mm_cvtsi128_si32(_mm_srli_si128(blueRed, 4)));
        const auto green = quint32(_mm_cvtsi128_si32(over(odd)));
        out[x] = blue | green << 8 | red << 16 | quint32(divider.Mean(quint32(alpha))) << 24;
    }
}

#endif

// A row of new pixels out of the sums of the old rows they cover.
using ColumnsAverage = void (*)(const quint32*, const int*, const quint32*, int, const AreaDivider&, uchar*, int);

// Sums in 32 bits: the caller made sure they fit (and has SSE2 for four channels).
void Shrink32(const QImage& image, QImage& scaled, const Taps& columns, const Taps& rows)
{
    const NewRows lines(scaled);
    const AreaDivider divider(quint64(columns.span) * rows.span);
    const int oldWidth = image.width(), width = scaled.width(), taps = columns.taps;
    const int* first = columns.first.data();
    const quint32* weights = columns.weights.data();
    const bool alpha = image.format() == QImage::Format_ARGB32;
    const int channels = image.format() == QImage::Format_Grayscale8 ? 1 : 4;
    ColumnsAverage average = AverageColumnsGrey32;
#if defined(__SSE2__)
    // Shrinks to little under the old size meet two or three old pixels across.
    if (channels == 4)
        average = alpha ? AverageColumnsArgb32<0> : AverageColumnsRgb32<0>;
    if (channels == 4 && taps == 2)
        average = alpha ? AverageColumnsArgb32<2> : AverageColumnsRgb32<2>;
    else if (channels == 4 && taps == 3)
        average = alpha ? AverageColumnsArgb32<3> : AverageColumnsRgb32<3>;
#endif
    EachRow<quint32>(scaled.height(), qint64(oldWidth) * image.height(),
        std::size_t(oldWidth) * std::size_t(channels) + PastTheEnd(columns, channels), [&](int y, quint32* sums) {
#if defined(__SSE2__)
            if (alpha)
                SumRowsPremultiplied32(image, rows, y, sums, oldWidth);
            else
#endif
                SumRows32(image, rows, y, sums, oldWidth * channels);
            average(sums, first, weights, taps, divider, lines[y], width);
        });
}

// The mean of sums over a divisor, rounded to the nearest: in doubles, which hold both exactly, and
// exact because a quotient below 256 of a divisor below 2^45 is never nearer to a whole number than
// its rounding error unless it is one.
uchar NearestMean(quint64 sum, quint64 divisor)
{
    return uchar(std::floor(double(2 * sum + divisor) / double(2 * divisor)));
}

// Any size: the sums in 64 bits, a byte at a time; ARGB32 colour weighted by alpha.
void ShrinkAnySize(const QImage& image, QImage& scaled, const Taps& columns, const Taps& rows)
{
    const NewRows lines(scaled);
    const quint64 area = quint64(columns.span) * rows.span;
    const int oldWidth = image.width(), width = scaled.width(), taps = columns.taps;
    const bool alpha = image.format() == QImage::Format_ARGB32;
    const int channels = image.format() == QImage::Format_Grayscale8 ? 1 : 4;
    const std::size_t values = std::size_t(oldWidth) * std::size_t(channels);
    EachRow<quint64>(scaled.height(), qint64(oldWidth) * image.height(), values + PastTheEnd(columns, channels),
        [&](int y, quint64* sums) {
            std::fill(sums, sums + values, 0);
            const quint32* rowWeight = &rows.weights[std::size_t(y) * std::size_t(rows.taps)];
            for (int k = 0; k < rows.taps && rowWeight[k]; ++k) {
                const uchar* line = image.constScanLine(rows.first[std::size_t(y)] + k);
                const quint64 w = rowWeight[k];
                if (alpha) {
                    // Alpha, then each colour times alpha.
                    const auto* pixels = reinterpret_cast<const QRgb*>(line);
                    for (int x = 0; x < oldWidth; ++x) {
                        const QRgb p = pixels[x];
                        const quint64 a = quint64(qAlpha(p)) * w;
                        quint64* at = sums + 4 * x;
                        at[0] += a;
                        at[1] += a * quint32(qRed(p));
                        at[2] += a * quint32(qGreen(p));
                        at[3] += a * quint32(qBlue(p));
                    }
                } else {
                    for (std::size_t i = 0; i < values; ++i)
                        sums[i] += line[i] * w;
                }
            }
            uchar* out = lines[y];
            for (int x = 0; x < width; ++x) {
                const quint32* weight = &columns.weights[std::size_t(x) * std::size_t(taps)];
                const quint64* in = sums + std::size_t(columns.first[std::size_t(x)]) * std::size_t(channels);
                quint64 mean[4] = {0, 0, 0, 0};
                for (int k = 0; k < taps; ++k)
                    for (int c = 0; c < channels; ++c)
                        mean[c] += weight[k] * in[k * channels + c];
                if (alpha) {
                    const quint64 a = mean[0];
                    const auto colour = [&](quint64 sum) { return a ? NearestMean(sum, a) : uchar(0); };
                    reinterpret_cast<QRgb*>(out)[x] =
                        qRgba(colour(mean[1]), colour(mean[2]), colour(mean[3]), NearestMean(a, area));
                } else {
                    for (int c = 0; c < channels; ++c)
                        out[x * channels + c] = NearestMean(mean[c], area);
                    if (channels == 4)
                        reinterpret_cast<QRgb*>(out)[x] |= 0xFF000000u;
                }
            }
        });
}

} // namespace

bool CanAreaScale(const QImage& image, QSize size)
{
    const QImage::Format format = image.format();
    return (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_Grayscale8) &&
        qint64(image.width()) * image.height() <= kMaxPicturePixels && !size.isEmpty() &&
        size.width() <= image.width() && size.height() <= image.height() && size != image.size();
}

QImage AreaScaled(const QImage& image, QSize size)
{
    QImage scaled = NewPixels(size, image.format());
    if (scaled.isNull())
        return scaled;
    const Taps columns = TapsFor(image.width(), size.width());
    const Taps rows = TapsFor(image.height(), size.height());
    const bool fits = FitsInThirtyTwoBits(columns, rows);
    bool vectors = false;
#if defined(__SSE2__)
    // With alpha, colour times alpha times the weights of a column of old pixels in 32 bits.
    vectors = image.format() == QImage::Format_RGB32 || quint64(rows.span) * 255 * 255 <= 0xFFFFFFFFu;
#endif
    if (fits && (image.format() == QImage::Format_Grayscale8 || vectors))
        Shrink32(image, scaled, columns, rows);
    else
        ShrinkAnySize(image, scaled, columns, rows);
    return scaled;
}

} // namespace ovuImage
