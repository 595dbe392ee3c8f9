// The row kernels written out for AVX2, as keyrowsavx512.cpp writes them for AVX-512: eight
// pixels to a register, thirty-two a step.

#include "imaging/keyrowkernels.h"

#include <immintrin.h>

namespace ovuImage::keyrows {

QM_KEY_KERNELS_BEGIN

namespace {

#define QM_AVX2 __attribute__((target("avx2,fma")))

// Eight pixels with the default spill removed, as SpilledWide: the strongest channel becomes
// the rounded-up mean of the other two where that lies below it. The other bytes are kept by
// a mean forced to 255 there.
template <int K, int Spill>
QM_AVX2 Q_ALWAYS_INLINE __m256i SpilledNarrow(__m256i p)
{
    if (Spill != SpillToMean)
        return p;
    constexpr int strongShift = K == 0 ? 16 : K == 1 ? 8 : 0;
    const __m256i first = K == 2 ? _mm256_srli_epi32(p, 8) : _mm256_slli_epi32(p, 8);
    const __m256i second = K == 0 ? _mm256_slli_epi32(p, 16) : K == 1 ? _mm256_srli_epi32(p, 8) : _mm256_srli_epi32(p, 16);
    const __m256i others = _mm256_set1_epi32(int(~(0xFFu << strongShift)));
    return _mm256_min_epu8(p, _mm256_or_si256(_mm256_avg_epu8(first, second), others));
}

// Which of eight pixels are surely background and which surely foreground (all bits set in
// their lanes), by their distance in floats, as WideSettler settles sixteen.
struct NarrowSettled {
    __m256i background, foreground;
};

template <int Algorithm>
class NarrowSettler {
public:
    QM_AVX2 Q_ALWAYS_INLINE explicit NarrowSettler(const RowKey& key)
        : cbR(_mm256_set1_ps(float(-0.168736 / 255) / 65536)),
          cbG(_mm256_set1_ps(float(-0.331264 / 255) / 256)),
          cbB(_mm256_set1_ps(float(0.5 / 255))),
          crR(_mm256_set1_ps(float(0.5 / 255) / 65536)),
          crG(_mm256_set1_ps(float(-0.418688 / 255) / 256)),
          crB(_mm256_set1_ps(float(-0.081312 / 255))),
          yR(_mm256_set1_ps(float(0.299 / 255) / 65536)),
          yG(_mm256_set1_ps(float(0.587 / 255) / 256)),
          yB(_mm256_set1_ps(float(0.114 / 255))),
          minusCb(_mm256_set1_ps(-float(key.bgCb))),
          minusCr(_mm256_set1_ps(-float(key.bgCr))),
          minusLuma(_mm256_set1_ps(-float(key.bgLuma))),
          quarter(_mm256_set1_ps(0.25f)),
          sureBackground(_mm256_set1_ps(key.sureBackground)),
          sureForeground(_mm256_set1_ps(key.sureForeground)),
          blue(_mm256_set1_epi32(0xFF)),
          green(_mm256_set1_epi32(0xFF00)),
          red(_mm256_set1_epi32(0xFF0000))
    {
    }

    QM_AVX2 Q_ALWAYS_INLINE NarrowSettled operator()(__m256i p) const
    {
        const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(p, blue));
        const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(p, green));
        const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(p, red));
        const __m256 dcb = _mm256_fmadd_ps(r, cbR, _mm256_fmadd_ps(g, cbG, _mm256_fmadd_ps(b, cbB, minusCb)));
        const __m256 dcr = _mm256_fmadd_ps(r, crR, _mm256_fmadd_ps(g, crG, _mm256_fmadd_ps(b, crB, minusCr)));
        __m256 d2 = _mm256_fmadd_ps(dcb, dcb, _mm256_mul_ps(dcr, dcr));
        if (Algorithm == KeyChromaLuma) {
            const __m256 dy = _mm256_mul_ps(
                _mm256_fmadd_ps(r, yR, _mm256_fmadd_ps(g, yG, _mm256_fmadd_ps(b, yB, minusLuma))), quarter);
            d2 = _mm256_fmadd_ps(dy, dy, d2);
        }
        return NarrowSettled{_mm256_castps_si256(_mm256_cmp_ps(d2, sureBackground, _CMP_LT_OQ)),
                             _mm256_castps_si256(_mm256_cmp_ps(d2, sureForeground, _CMP_GT_OQ))};
    }

private:
    const __m256 cbR, cbG, cbB, crR, crG, crB, yR, yG, yB;
    const __m256 minusCb, minusCr, minusLuma, quarter, sureBackground, sureForeground;
    const __m256i blue, green, red;
};

// Which of the eight pixels the float distance left unsure, a bit each.
QM_AVX2 Q_ALWAYS_INLINE unsigned Unsure(NarrowSettled settled)
{
    return unsigned(~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(settled.background, settled.foreground)))) &
           0xFFu;
}

// The common rows written out for AVX2 as KeyRowWide is for AVX-512: thirty-two pixels a step,
// eight to a register, their matte stored whole; the few a float distance leaves unsure are
// worked out exactly.
template <int Algorithm, int K, int Spill>
QM_AVX2 Q_ALWAYS_INLINE void KeyRowNarrow(const RowKey& key, const QRgb* __restrict in, QRgb* __restrict out,
                                          uchar* __restrict matte, int n)
{
    const NarrowSettler<Algorithm> settle(key);
    const __m256i one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(255);
    // The matte of eight pixels as 0, 255, or 1 where still unsure; and which are unsure.
    const auto step = [&](int at, unsigned* unsure) QM_AVX2 {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), SpilledNarrow<K, Spill>(p));
        const NarrowSettled settled = settle(p);
        *unsure = Unsure(settled);
        return _mm256_or_si256(_mm256_and_si256(settled.foreground, full),
                               _mm256_andnot_si256(_mm256_or_si256(settled.background, settled.foreground), one));
    };
    // Packing works within halves of a register: the four quarters are put back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        unsigned u0, u1, u2, u3;
        const __m256i m0 = step(x, &u0), m1 = step(x + 8, &u1), m2 = step(x + 16, &u2), m3 = step(x + 24, &u3);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(m0, m1), _mm256_packs_epi32(m2, m3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(matte + x), _mm256_permutevar8x32_epi32(bytes, order));
        for (quint32 unsure = u0 | u1 << 8 | u2 << 16 | u3 << 24; unsure; unsure &= unsure - 1) {
            const int at = x + __builtin_ctz(unsure);
            matte[at] = ExactMatte<Algorithm>(key, in[at]);
        }
    }
    if (x < n)
        KeyRowAs<Algorithm, K, Spill>(key, in + x, out + x, matte + x, n - x);
}

// The common rows keyed with their matte in the pixels' alpha alone, each pixel stored once,
// as KeyAlphaRowWide keys them for AVX-512: from pixels (Format_RGB32), or with Bgr from the
// 24-bit pixels of a file, each made in a register from the file's bytes.
template <int Algorithm, int K, int Spill, bool Bgr>
QM_AVX2 Q_ALWAYS_INLINE void KeyAlphaRowNarrow(const RowKey& key, const uchar* __restrict in, QRgb* __restrict out,
                                               int n)
{
    const NarrowSettler<Algorithm> settle(key);
    const auto* const pixelsIn = reinterpret_cast<const QRgb*>(in);
    // The twenty-four bytes of eight 24-bit pixels: the twelve of each four to a half of the
    // register, then spread to four bytes a pixel, alpha 0.
    const __m256i halves = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i spread = _mm256_setr_epi32(int(0xFF020100u), int(0xFF050403u), int(0xFF080706u), int(0xFF0B0A09u),
                                             int(0xFF020100u), int(0xFF050403u), int(0xFF080706u), int(0xFF0B0A09u));
    const __m256i firstSix = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
    const auto pixel = [&](int at) {
        const uchar* bytes = in + 3 * at;
        return Bgr ? QRgb(bytes[2]) << 16 | QRgb(bytes[1]) << 8 | QRgb(bytes[0]) : pixelsIn[at];
    };
    // Eight pixels keyed and stored; answers which are unsure. 24-bit ones from whole
    // thirty-two bytes while the row holds them, else from their own twenty-four.
    const auto step = [&](int at) QM_AVX2 {
        __m256i p;
        if (!Bgr) {
            p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixelsIn + at));
        } else {
            const __m256i bytes = at + 11 <= n
                                      ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 3 * at))
                                      : _mm256_maskload_epi32(reinterpret_cast<const int*>(in + 3 * at), firstSix);
            p = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(bytes, halves), spread);
        }
        const NarrowSettled settled = settle(p);
        // The alpha byte from the foreground lanes (all bits set, or none), the rest from the
        // colour.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                            _mm256_blendv_epi8(SpilledNarrow<K, Spill>(p), settled.foreground, alphaBytes));
        return Unsure(settled);
    };
    const auto exact = [&](int at) { out[at] = (out[at] & 0x00FFFFFFu) | QRgb(ExactMatte<Algorithm>(key, pixel(at))) << 24; };
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const quint32 unsure = step(x) | step(x + 8) << 8 | step(x + 16) << 16 | step(x + 24) << 24;
        for (quint32 left = unsure; left; left &= left - 1)
            exact(x + __builtin_ctz(left));
    }
    for (; x + 8 <= n; x += 8)
        for (unsigned left = step(x); left; left &= left - 1)
            exact(x + __builtin_ctz(left));
    if (x < n) {
        // The last few as the plain rows key them, their matte then put in alpha.
        QRgb rest[8];
        uchar matte[8];
        const int count = n - x;
        for (int i = 0; i < count; ++i)
            rest[i] = pixel(x + i);
        KeyRowAs<Algorithm, K, Spill>(key, rest, out + x, matte, count);
        for (int i = 0; i < count; ++i)
            out[x + i] = (out[x + i] & 0x00FFFFFFu) | QRgb(matte[i]) << 24;
    }
}

template <int Algorithm, bool Bgr>
QM_AVX2 Q_ALWAYS_INLINE void KeyAlphaRowNarrowSpill(const RowKey& key, const uchar* in, QRgb* out, int n)
{
    const bool toMean = key.spillFactor > 0;
    switch (key.strongest) {
    case 0:
        toMean ? KeyAlphaRowNarrow<Algorithm, 0, SpillToMean, Bgr>(key, in, out, n)
               : KeyAlphaRowNarrow<Algorithm, 0, NoSpill, Bgr>(key, in, out, n);
        break;
    case 1:
        toMean ? KeyAlphaRowNarrow<Algorithm, 1, SpillToMean, Bgr>(key, in, out, n)
               : KeyAlphaRowNarrow<Algorithm, 1, NoSpill, Bgr>(key, in, out, n);
        break;
    default:
        toMean ? KeyAlphaRowNarrow<Algorithm, 2, SpillToMean, Bgr>(key, in, out, n)
               : KeyAlphaRowNarrow<Algorithm, 2, NoSpill, Bgr>(key, in, out, n);
        break;
    }
}

template <int Algorithm>
QM_AVX2 Q_ALWAYS_INLINE void KeyRowNarrowSpill(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    const bool toMean = key.spillFactor > 0;
    switch (key.strongest) {
    case 0:
        toMean ? KeyRowNarrow<Algorithm, 0, SpillToMean>(key, in, out, matte, n)
               : KeyRowNarrow<Algorithm, 0, NoSpill>(key, in, out, matte, n);
        break;
    case 1:
        toMean ? KeyRowNarrow<Algorithm, 1, SpillToMean>(key, in, out, matte, n)
               : KeyRowNarrow<Algorithm, 1, NoSpill>(key, in, out, matte, n);
        break;
    default:
        toMean ? KeyRowNarrow<Algorithm, 2, SpillToMean>(key, in, out, matte, n)
               : KeyRowNarrow<Algorithm, 2, NoSpill>(key, in, out, matte, n);
        break;
    }
}

#undef QM_AVX2

} // namespace

__attribute__((target("avx2,fma"))) void KeyRowAvx2(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    if (CommonRows(key) && key.algorithm == KeyChroma)
        KeyRowNarrowSpill<KeyChroma>(key, in, out, matte, n);
    else if (CommonRows(key))
        KeyRowNarrowSpill<KeyChromaLuma>(key, in, out, matte, n);
    else
        KeyRowAny(key, in, out, matte, n);
}

// The common rows with their matte in the pixels' alpha alone, for AVX2: rows of pixels, and
// 24-bit rows.
__attribute__((target("avx2,fma"))) void KeyRowAvx2Alpha(const RowKey& key, const uchar* in, QRgb* out, int n)
{
    if (key.algorithm == KeyChroma)
        KeyAlphaRowNarrowSpill<KeyChroma, false>(key, in, out, n);
    else
        KeyAlphaRowNarrowSpill<KeyChromaLuma, false>(key, in, out, n);
}

__attribute__((target("avx2,fma"))) void KeyBgrRowAvx2Alpha(const RowKey& key, const uchar* in, QRgb* out, int n)
{
    if (key.algorithm == KeyChroma)
        KeyAlphaRowNarrowSpill<KeyChroma, true>(key, in, out, n);
    else
        KeyAlphaRowNarrowSpill<KeyChromaLuma, true>(key, in, out, n);
}

QM_KEY_KERNELS_END

} // namespace ovuImage::keyrows
