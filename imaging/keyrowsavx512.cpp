// The row kernels written out for AVX-512: sixteen pixels to a register, sixty-four a step,
// their matte stored whole; the few pixels a float distance leaves unsure are worked out
// exactly, by the formulas of the plain kernels (keyrowkernels.h).

#include "imaging/keyrowkernels.h"

#include <immintrin.h>

namespace ovuImage::keyrows {

QM_KEY_KERNELS_BEGIN

namespace {

#define QM_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

// Shifts and conversions of sixteen lanes as the compiler's own vector operations: its
// intrinsics for them warn of an unset register they leave unset on purpose.
using Lanes16 = unsigned int __attribute__((vector_size(64)));
using Ints16 = int __attribute__((vector_size(64)));
using Floats16 = float __attribute__((vector_size(64)));

template <int Bits>
QM_AVX512 Q_ALWAYS_INLINE __m512i Shifted(__m512i v)
{
    if constexpr (Bits > 0)
        return __m512i(Lanes16(v) << Bits);
    else
        return __m512i(Lanes16(v) >> -Bits);
}

QM_AVX512 Q_ALWAYS_INLINE __m512 Floats(__m512i v)
{
    return __m512(__builtin_convertvector(Ints16(v), Floats16));
}

// Sixteen pixels with the default spill removed: the strongest channel becomes the rounded-up
// mean of the other two where that lies below it, bytewise min(strong, avg(other, other)).
template <int K, int Spill>
QM_AVX512 Q_ALWAYS_INLINE __m512i SpilledWide(__m512i p)
{
    if (Spill != SpillToMean)
        return p;
    // Byte K of every pixel: blue 0, green 1, red 2 in memory.
    constexpr __mmask64 strongBytes = 0x1111111111111111ull << (K == 0 ? 2 : K == 1 ? 1 : 0);
    const __m512i first = Shifted<K == 2 ? -8 : 8>(p);
    const __m512i second = Shifted<K == 0 ? 16 : K == 1 ? -8 : -16>(p);
    return _mm512_mask_min_epu8(p, strongBytes, p, _mm512_avg_epu8(first, second));
}

// Which of sixteen pixels are surely background and which surely foreground, by their
// distance in floats (fused, so nearer the exact one than the plain kernels' floats).
struct Settled {
    __mmask16 background, foreground;
};

template <int Algorithm>
class WideSettler {
public:
    // Red and green are taken where they stand in the pixel, 65536 and 256 times their level:
    // their factors are smaller by as much, which in floats is exact.
    QM_AVX512 Q_ALWAYS_INLINE explicit WideSettler(const RowKey& key)
        : cbR(_mm512_set1_ps(float(-0.168736 / 255) / 65536)),
          cbG(_mm512_set1_ps(float(-0.331264 / 255) / 256)),
          cbB(_mm512_set1_ps(float(0.5 / 255))),
          crR(_mm512_set1_ps(float(0.5 / 255) / 65536)),
          crG(_mm512_set1_ps(float(-0.418688 / 255) / 256)),
          crB(_mm512_set1_ps(float(-0.081312 / 255))),
          yR(_mm512_set1_ps(float(0.299 / 255) / 65536)),
          yG(_mm512_set1_ps(float(0.587 / 255) / 256)),
          yB(_mm512_set1_ps(float(0.114 / 255))),
          minusCb(_mm512_set1_ps(-float(key.bgCb))),
          minusCr(_mm512_set1_ps(-float(key.bgCr))),
          minusLuma(_mm512_set1_ps(-float(key.bgLuma))),
          quarter(_mm512_set1_ps(0.25f)),
          sureBackground(_mm512_set1_ps(key.sureBackground)),
          sureForeground(_mm512_set1_ps(key.sureForeground)),
          blue(_mm512_set1_epi32(0xFF)),
          green(_mm512_set1_epi32(0xFF00)),
          red(_mm512_set1_epi32(0xFF0000))
    {
    }

    QM_AVX512 Q_ALWAYS_INLINE Settled operator()(__m512i p) const
    {
        const __m512 b = Floats(_mm512_and_si512(p, blue));
        const __m512 g = Floats(_mm512_and_si512(p, green));
        const __m512 r = Floats(_mm512_and_si512(p, red));
        const __m512 dcb = _mm512_fmadd_ps(r, cbR, _mm512_fmadd_ps(g, cbG, _mm512_fmadd_ps(b, cbB, minusCb)));
        const __m512 dcr = _mm512_fmadd_ps(r, crR, _mm512_fmadd_ps(g, crG, _mm512_fmadd_ps(b, crB, minusCr)));
        __m512 d2 = _mm512_fmadd_ps(dcb, dcb, _mm512_mul_ps(dcr, dcr));
        if (Algorithm == KeyChromaLuma) {
            const __m512 dy = _mm512_mul_ps(
                _mm512_fmadd_ps(r, yR, _mm512_fmadd_ps(g, yG, _mm512_fmadd_ps(b, yB, minusLuma))), quarter);
            d2 = _mm512_fmadd_ps(dy, dy, d2);
        }
        return Settled{_mm512_cmp_ps_mask(d2, sureBackground, _CMP_LT_OQ),
                       _mm512_cmp_ps_mask(d2, sureForeground, _CMP_GT_OQ)};
    }

private:
    const __m512 cbR, cbG, cbB, crR, crG, crB, yR, yG, yB;
    const __m512 minusCb, minusCr, minusLuma, quarter, sureBackground, sureForeground;
    const __m512i blue, green, red;
};

// Sixteen pixels with their spill removed and the settled matte in their alpha bytes: 255
// where they are surely foreground, else 0 (the unsure ones are worked out after). Their own
// alpha is cleared first unless it is 0 already (Bgr).
template <int K, int Spill, bool Bgr>
QM_AVX512 Q_ALWAYS_INLINE __m512i WithSettledAlpha(__m512i p, Settled settled)
{
    __m512i colour = SpilledWide<K, Spill>(p);
    if (!Bgr)
        colour = _mm512_and_si512(colour, _mm512_set1_epi32(0x00FFFFFF));
    return _mm512_mask_or_epi32(colour, settled.foreground, colour, _mm512_set1_epi32(int(0xFF000000u)));
}

// The common rows (a chroma distance, the default spill or none) written out for AVX-512,
// sixty-four pixels a step with their matte stored whole, in 0.6 of the time the compiler's
// own vectorising of KeyRowAs takes over them. The matte is 255 or 0 where the float distance
// settles it; the few near a threshold (the soft edge) are worked out exactly.
template <int Algorithm, int K, int Spill>
QM_AVX512 Q_ALWAYS_INLINE void KeyRowWide(const RowKey& key, const QRgb* __restrict in, QRgb* __restrict out,
                                          uchar* __restrict matte, int n)
{
    const WideSettler<Algorithm> settle(key);
    const __m512i one = _mm512_set1_epi8(1), full = _mm512_set1_epi8(char(0xFF));
    int x = 0;
    const auto step = [&](int at) QM_AVX512 {
        const __m512i p = _mm512_loadu_si512(in + at);
        _mm512_storeu_si512(out + at, SpilledWide<K, Spill>(p));
        return settle(p);
    };
    for (; x + 64 <= n; x += 64) {
        const Settled s0 = step(x), s1 = step(x + 16), s2 = step(x + 32), s3 = step(x + 48);
        const __mmask64 background = _mm512_kunpackd(_mm512_kunpackw(s3.background, s2.background),
                                                      _mm512_kunpackw(s1.background, s0.background));
        const __mmask64 foreground = _mm512_kunpackd(_mm512_kunpackw(s3.foreground, s2.foreground),
                                                      _mm512_kunpackw(s1.foreground, s0.foreground));
        _mm512_storeu_si512(matte + x,
                            _mm512_maskz_mov_epi8(~background, _mm512_mask_blend_epi8(foreground, one, full)));
        for (quint64 unsure = ~(background | foreground); unsure; unsure &= unsure - 1) {
            const int at = x + __builtin_ctzll(unsure);
            matte[at] = ExactMatte<Algorithm>(key, in[at]);
        }
    }
    for (; x < n; x += 16) {
        const __mmask16 lanes = n - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - x)) - 1);
        const __m512i p = _mm512_maskz_loadu_epi32(lanes, in + x);
        const auto [background, foreground] = settle(p);
        _mm512_mask_storeu_epi32(out + x, lanes, SpilledWide<K, Spill>(p));
        const __m512i settled = _mm512_maskz_mov_epi32(
            __mmask16(~background), _mm512_mask_blend_epi32(foreground, _mm512_set1_epi32(1), _mm512_set1_epi32(255)));
        _mm512_mask_cvtepi32_storeu_epi8(matte + x, lanes, settled);
        for (unsigned unsure = unsigned(~(background | foreground) & lanes); unsure; unsure &= unsure - 1) {
            const int at = x + __builtin_ctz(unsure);
            matte[at] = ExactMatte<Algorithm>(key, in[at]);
        }
    }
}

// The common rows keyed with their matte in the pixels' alpha alone, each pixel stored once:
// from pixels (Format_RGB32), or with Bgr from the 24-bit pixels of a file (blue, green, red
// bytes, as a BMP file holds them), each made in a register from the file's bytes.
template <int Algorithm, int K, int Spill, bool Bgr>
QM_AVX512 Q_ALWAYS_INLINE void KeyAlphaRowWide(const RowKey& key, const uchar* __restrict in, QRgb* __restrict out,
                                               int n)
{
    const WideSettler<Algorithm> settle(key);
    const auto* const pixelsIn = reinterpret_cast<const QRgb*>(in);
    // The forty-eight bytes of sixteen 24-bit pixels: the twelve of each four to a quarter of
    // the register, then spread to four bytes a pixel.
    const __m512i quarters = _mm512_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12);
    const __m512i spread =
        _mm512_setr4_epi32(int(0xFF020100u), int(0xFF050403u), int(0xFF080706u), int(0xFF0B0A09u));
    // Sixteen pixels, or `count` fewer at the row's end. 24-bit ones from whole sixty-four
    // bytes while the row holds them, else from their own forty-eight or fewer. (The
    // permutation is masked, with every lane: the plain intrinsic leaves a register unset on
    // purpose, which the compiler warns of.)
    const auto pixels = [&](int at, int count) QM_AVX512 {
        if (!Bgr)
            return count == 16 ? _mm512_loadu_si512(pixelsIn + at)
                               : _mm512_maskz_loadu_epi32(__mmask16((1u << count) - 1), pixelsIn + at);
        const __m512i bytes = at + 22 <= n ? _mm512_loadu_si512(in + 3 * at)
                                           : _mm512_maskz_loadu_epi8(__mmask64((1ull << (3 * count)) - 1), in + 3 * at);
        return _mm512_shuffle_epi8(_mm512_maskz_permutexvar_epi32(0xFFFF, quarters, bytes), spread);
    };
    // The matte of a pixel the float distance left unsure, worked out exactly.
    const auto exact = [&](int at) QM_AVX512 {
        const uchar* bytes = in + 3 * at;
        const QRgb p = Bgr ? QRgb(bytes[2]) << 16 | QRgb(bytes[1]) << 8 | QRgb(bytes[0]) : pixelsIn[at];
        out[at] = (out[at] & 0x00FFFFFFu) | QRgb(ExactMatte<Algorithm>(key, p)) << 24;
    };
    // Sixteen pixels keyed and stored; answers which are unsure.
    const auto step = [&](int at) QM_AVX512 {
        const __m512i p = pixels(at, 16);
        const Settled settled = settle(p);
        _mm512_storeu_si512(out + at, WithSettledAlpha<K, Spill, Bgr>(p, settled));
        return quint64(__mmask16(~(settled.background | settled.foreground)));
    };
    int x = 0;
    for (; x + 64 <= n; x += 64) {
        const quint64 unsure = step(x) | step(x + 16) << 16 | step(x + 32) << 32 | step(x + 48) << 48;
        for (quint64 left = unsure; left; left &= left - 1)
            exact(x + __builtin_ctzll(left));
    }
    for (; x < n; x += 16) {
        const int count = Least(16, n - x);
        const __mmask16 lanes = __mmask16((1u << count) - 1);
        const __m512i p = pixels(x, count);
        const Settled settled = settle(p);
        _mm512_mask_storeu_epi32(out + x, lanes, WithSettledAlpha<K, Spill, Bgr>(p, settled));
        for (unsigned left = unsigned(__mmask16(~(settled.background | settled.foreground)) & lanes); left;
             left &= left - 1)
            exact(x + __builtin_ctz(left));
    }
}

template <int Algorithm, bool Bgr>
QM_AVX512 Q_ALWAYS_INLINE void KeyAlphaRowWideSpill(const RowKey& key, const uchar* in, QRgb* out, int n)
{
    const bool toMean = key.spillFactor > 0;
    switch (key.strongest) {
    case 0:
        toMean ? KeyAlphaRowWide<Algorithm, 0, SpillToMean, Bgr>(key, in, out, n)
               : KeyAlphaRowWide<Algorithm, 0, NoSpill, Bgr>(key, in, out, n);
        break;
    case 1:
        toMean ? KeyAlphaRowWide<Algorithm, 1, SpillToMean, Bgr>(key, in, out, n)
               : KeyAlphaRowWide<Algorithm, 1, NoSpill, Bgr>(key, in, out, n);
        break;
    default:
        toMean ? KeyAlphaRowWide<Algorithm, 2, SpillToMean, Bgr>(key, in, out, n)
               : KeyAlphaRowWide<Algorithm, 2, NoSpill, Bgr>(key, in, out, n);
        break;
    }
}

template <int Algorithm>
QM_AVX512 Q_ALWAYS_INLINE void KeyRowWideSpill(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    const bool toMean = key.spillFactor > 0;
    switch (key.strongest) {
    case 0:
        toMean ? KeyRowWide<Algorithm, 0, SpillToMean>(key, in, out, matte, n)
               : KeyRowWide<Algorithm, 0, NoSpill>(key, in, out, matte, n);
        break;
    case 1:
        toMean ? KeyRowWide<Algorithm, 1, SpillToMean>(key, in, out, matte, n)
               : KeyRowWide<Algorithm, 1, NoSpill>(key, in, out, matte, n);
        break;
    default:
        toMean ? KeyRowWide<Algorithm, 2, SpillToMean>(key, in, out, matte, n)
               : KeyRowWide<Algorithm, 2, NoSpill>(key, in, out, matte, n);
        break;
    }
}

#undef QM_AVX512

} // namespace

// Clang takes no vector width in a target: it has an attribute of its own for it.
#if defined(__clang__)
#define QM_AVX512_ROWS __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"), min_vector_width(512)))
#else
#define QM_AVX512_ROWS __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,prefer-vector-width=512")))
#endif
QM_AVX512_ROWS void KeyRowAvx512(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    if (CommonRows(key) && key.algorithm == KeyChroma)
        KeyRowWideSpill<KeyChroma>(key, in, out, matte, n);
    else if (CommonRows(key))
        KeyRowWideSpill<KeyChromaLuma>(key, in, out, matte, n);
    else
        KeyRowAny(key, in, out, matte, n);
}

// The common rows with their matte in the pixels' alpha alone, each pixel stored once: rows
// of pixels, and 24-bit rows.
QM_AVX512_ROWS void KeyRowAvx512Alpha(const RowKey& key, const uchar* in, QRgb* out, int n)
{
    if (key.algorithm == KeyChroma)
        KeyAlphaRowWideSpill<KeyChroma, false>(key, in, out, n);
    else
        KeyAlphaRowWideSpill<KeyChromaLuma, false>(key, in, out, n);
}

QM_AVX512_ROWS void KeyBgrRowAvx512Alpha(const RowKey& key, const uchar* in, QRgb* out, int n)
{
    if (key.algorithm == KeyChroma)
        KeyAlphaRowWideSpill<KeyChroma, true>(key, in, out, n);
    else
        KeyAlphaRowWideSpill<KeyChromaLuma, true>(key, in, out, n);
}
#undef QM_AVX512_ROWS

QM_KEY_KERNELS_END

} // namespace ovuImage::keyrows
