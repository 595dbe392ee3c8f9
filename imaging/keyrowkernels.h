#pragma once

// The kernels that key rows of pixels (private to the imaging library): the numbers a row is
// keyed by, the plain kernels the compiler vectorises for any processor, and the entry points
// of the kernels written out for AVX2 (keyrowsavx2.cpp) and AVX-512 (keyrowsavx512.cpp). Every
// kernel must give, to the last bit, what PreparedKey::Key gives (keying.cpp).

#include "imaging/keying.h"

#include <QImage>

#include <cmath>

// The options every kernel is compiled with: the square root of a distance is never of a
// negative number, and the loops are worth vectorising even where the cheap cost model of -O2
// would not. A function compiled under other options would not be inlined into a kernel.
#define QM_KEY_KERNELS_BEGIN                                                                                      \
    _Pragma("GCC push_options") _Pragma(                                                                          \
        "GCC optimize(\"tree-vectorize\", \"vect-cost-model=dynamic\", \"no-math-errno\", \"no-trapping-math\", \"fp-contract=off\")")
#define QM_KEY_KERNELS_END _Pragma("GCC pop_options")

namespace ovuImage::keyrows {

struct Chroma {
    double cb;
    double cr;
};

// The chroma and luma parts of every channel level, so that a pixel's chroma is three
// look-ups and two sums in the same order as ChromaOf: the same doubles to the last bit,
// without the divisions.
struct ChromaTables {
    double cbR[256], cbG[256], cbB[256];
    double crR[256], crG[256], crB[256];
    double lumaR[256], lumaG[256], lumaB[256];

    ChromaTables()
    {
        for (int v = 0; v < 256; ++v) {
            const double V = v / 255.0;
            cbR[v] = -0.168736 * V;
            cbG[v] = 0.331264 * V;
            cbB[v] = 0.5 * V;
            crR[v] = 0.5 * V;
            crG[v] = 0.418688 * V;
            crB[v] = 0.081312 * V;
            lumaR[v] = 0.299 * v;
            lumaG[v] = 0.587 * v;
            lumaB[v] = 0.114 * v;
        }
    }

    Chroma Of(int r, int g, int b) const { return {cbR[r] - cbG[g] + cbB[b], crR[r] - crG[g] - crB[b]}; }
    double Luma(int r, int g, int b) const { return (lumaR[r] + lumaG[g] + lumaB[b]) / 255; }
};

// The numbers a row of pixels is keyed by when the profile has no tuned colours: the fast
// form of PreparedKey::Key, written without branches so that the compiler keys several
// pixels at once. It must stay equal to Key to the last bit.
struct RowKey {
    const ChromaTables* tables;
    double bgCb, bgCr, bgLuma, bgR, bgG;
    double inner, inner2, outer2, ramp;
    double spillFloor, spillFactor;
    double replacement[3];
    int algorithm, strongest, spillMode;
    // Squared distances, worked out in floats, below which a pixel is surely background and
    // above which surely foreground: a float distance is off by far less than the margin.
    float sureBackground, sureForeground;
};

// The kernels: each keys n pixels of `in` into `out` and writes their matte. The Alpha ones
// put the matte into the pixels' alpha alone, from pixels or (Bgr) from the 24-bit rows of a
// file; they take only the common rows (CommonRows).
void KeyRowPlain(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n);
void KeyRowAvx2(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n);
void KeyRowAvx2Alpha(const RowKey& key, const uchar* in, QRgb* out, int n);
void KeyBgrRowAvx2Alpha(const RowKey& key, const uchar* in, QRgb* out, int n);
void KeyRowAvx512(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n);
void KeyRowAvx512Alpha(const RowKey& key, const uchar* in, QRgb* out, int n);
void KeyBgrRowAvx512Alpha(const RowKey& key, const uchar* in, QRgb* out, int n);

QM_KEY_KERNELS_BEGIN

// No spill or the default one, by a chroma distance: the rows of almost every profile, which
// the kernels written out for a processor take.
inline bool CommonRows(const RowKey& key)
{
    const bool spill = key.spillFactor <= 0 || (key.spillMode == SpillComplement && key.spillFactor == 1 &&
                                                 key.spillFloor == 0);
    return spill && (key.algorithm == KeyChroma || key.algorithm == KeyChromaLuma);
}

QM_KEY_KERNELS_END

// What every back-end shares, compiled into each under the kernels' options.
namespace {

QM_KEY_KERNELS_BEGIN

// std::min and std::max as they are, here where the functions outside these options would
// not be inlined.
template <class T>
Q_ALWAYS_INLINE T Least(T a, T b)
{
    return b < a ? b : a;
}

template <class T>
Q_ALWAYS_INLINE T Most(T a, T b)
{
    return a < b ? b : a;
}
// How a row's spill is removed: not at all; as the default profile does (amount 1, no minimum,
// complement), which lowers the strongest channel to the mean of the other two, in integers;
// by another amount or minimum, to the complement; with a replacement colour.
enum RowSpill { NoSpill, SpillToMean, SpillAmount, SpillReplaced };

// The exact matte of one pixel, from the tables, as PreparedKey::Key has it. With no ramp
// (outer <= inner) every distance past inner is past outer too.
template <int Algorithm>
Q_ALWAYS_INLINE uchar ExactMatte(const RowKey& key, QRgb p)
{
    const ChromaTables& t = *key.tables;
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    double d2;
    if (Algorithm == KeyChromaticity) {
        const double sum = Most(1, r + g + b);
        const double dr = r / sum - key.bgR, dg = g / sum - key.bgG;
        d2 = dr * dr + dg * dg;
    } else {
        const double dcb = (t.cbR[r] - t.cbG[g] + t.cbB[b]) - key.bgCb;
        const double dcr = (t.crR[r] - t.crG[g] - t.crB[b]) - key.bgCr;
        d2 = dcb * dcb + dcr * dcr;
        if (Algorithm == KeyChromaLuma) {
            const double dy = ((t.lumaR[r] + t.lumaG[g] + t.lumaB[b]) / 255 - key.bgLuma) / 4;
            d2 = dcb * dcb + dcr * dcr + dy * dy;
        }
    }
    const double alpha = d2 <= key.inner2   ? 0.0
                         : d2 >= key.outer2 ? 1.0
                                            : Least(1.0, Most(0.0, (std::sqrt(d2) - key.inner) / key.ramp));
    return uchar(int(alpha * 255 + 0.5));
}

template <int Algorithm, int K, int Spill>
Q_ALWAYS_INLINE void KeyRowAs(const RowKey& key, const QRgb* __restrict in, QRgb* __restrict out,
                              uchar* __restrict matte, int n)
{
    const double bgCb = key.bgCb, bgCr = key.bgCr, bgLuma = key.bgLuma, bgR = key.bgR, bgG = key.bgG;
    const auto exact = [&](QRgb p) { return ExactMatte<Algorithm>(key, p); };
    // Most pixels lie far inside or far outside the key: their distance in floats, several
    // pixels to a register, settles them. The few near a threshold (the soft edge) are worked
    // out again exactly, block by block.
    const float sureBackground = key.sureBackground, sureForeground = key.sureForeground;
    const float fCb = float(bgCb), fCr = float(bgCr), fLuma = float(bgLuma), fR = float(bgR), fG = float(bgG);
    constexpr int kBlock = 256;
    for (int start = 0; start < n; start += kBlock) {
        const int count = Least(kBlock, n - start);
        const QRgb* __restrict from = in + start;
        uchar* __restrict to = matte + start;
        QRgb* __restrict spilled = out + start;
        int anyUnsure = 0;
        for (int x = 0; x < count; ++x) {
            const QRgb p = from[x];
            const float r = float(int((p >> 16) & 0xFF)), g = float(int((p >> 8) & 0xFF)), b = float(int(p & 0xFF));
            float d2;
            if (Algorithm == KeyChromaticity) {
                const float sum = Most(1.0f, r + g + b);
                const float dr = r / sum - fR, dg = g / sum - fG;
                d2 = dr * dr + dg * dg;
            } else {
                const float dcb = r * float(-0.168736 / 255) - g * float(0.331264 / 255) + b * float(0.5 / 255) - fCb;
                const float dcr = r * float(0.5 / 255) - g * float(0.418688 / 255) - b * float(0.081312 / 255) - fCr;
                d2 = dcb * dcb + dcr * dcr;
                if (Algorithm == KeyChromaLuma) {
                    const float dy =
                        (r * float(0.299 / 255) + g * float(0.587 / 255) + b * float(0.114 / 255) - fLuma) * 0.25f;
                    d2 += dy * dy;
                }
            }
            const int background = d2 < sureBackground, foreground = d2 > sureForeground;
            const int neither = 1 - (background | foreground);
            // 1 marks a pixel still to be worked out: no settled one is written so.
            to[x] = uchar(foreground * 255 + neither);
            anyUnsure |= neither;
            // The spill in integers while the pixel is at hand:
            // strong - (strong - others / 2) + 0.5, truncated, is (others + 1) / 2 exactly.
            if (Spill == SpillToMean) {
                const int c0 = int((p >> 16) & 0xFF), c1 = int((p >> 8) & 0xFF), c2 = int(p & 0xFF);
                const int strong = K == 0 ? c0 : K == 1 ? c1 : c2;
                const int others = K == 0 ? c1 + c2 : K == 1 ? c0 + c2 : c0 + c1;
                const int kept = 2 * strong > others ? (others + 1) >> 1 : strong;
                const int shift = K == 0 ? 16 : K == 1 ? 8 : 0;
                spilled[x] = (p & ~(0xFFu << shift)) | QRgb(kept) << shift;
            } else if (Spill == NoSpill) {
                spilled[x] = p;
            }
        }
        if (anyUnsure)
            for (int x = 0; x < count; ++x)
                if (to[x] == 1)
                    to[x] = exact(from[x]);
    }
    if (Spill == SpillToMean || Spill == NoSpill)
        return;
    // Then any other spill, in doubles, without branches, several pixels at once: every value
    // worked out and the right one picked.
    const double spillFloor = key.spillFloor, factor = Least(key.spillFactor, 2.0);
    const double rep0 = key.replacement[0], rep1 = key.replacement[1], rep2 = key.replacement[2];
    for (int x = 0; x < n; ++x) {
        const QRgb p = in[x];
        int c0 = int((p >> 16) & 0xFF), c1 = int((p >> 8) & 0xFF), c2 = int(p & 0xFF);
        const int strong = K == 0 ? c0 : K == 1 ? c1 : c2;
        const int others = K == 0 ? c1 + c2 : K == 1 ? c0 + c2 : c0 + c1;
        const double excess = strong - (others / 2.0 + spillFloor);
        const double removed = Least(double(strong), excess * factor);
        const int lowered = int(strong - removed + 0.5);
        int n0 = K == 0 ? lowered : c0, n1 = K == 1 ? lowered : c1, n2 = K == 2 ? lowered : c2;
        if (Spill == SpillReplaced) {
            const double share = removed / 255;
            n0 = Least(255, int(n0 + share * rep0 + 0.5));
            n1 = Least(255, int(n1 + share * rep1 + 0.5));
            n2 = Least(255, int(n2 + share * rep2 + 0.5));
        }
        const bool apply = excess > 0;
        c0 = apply ? n0 : c0;
        c1 = apply ? n1 : c1;
        c2 = apply ? n2 : c2;
        out[x] = (p & 0xFF000000u) | QRgb(c0) << 16 | QRgb(c1) << 8 | QRgb(c2);
    }
}

template <int Algorithm, int K>
Q_ALWAYS_INLINE void KeyRowSpill(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    if (key.spillFactor <= 0)
        KeyRowAs<Algorithm, K, NoSpill>(key, in, out, matte, n);
    else if (key.spillMode != SpillComplement)
        KeyRowAs<Algorithm, K, SpillReplaced>(key, in, out, matte, n);
    else if (key.spillFactor == 1 && key.spillFloor == 0)
        KeyRowAs<Algorithm, K, SpillToMean>(key, in, out, matte, n);
    else
        KeyRowAs<Algorithm, K, SpillAmount>(key, in, out, matte, n);
}

template <int Algorithm>
Q_ALWAYS_INLINE void KeyRowStrong(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    switch (key.strongest) {
    case 0: KeyRowSpill<Algorithm, 0>(key, in, out, matte, n); break;
    case 1: KeyRowSpill<Algorithm, 1>(key, in, out, matte, n); break;
    default: KeyRowSpill<Algorithm, 2>(key, in, out, matte, n); break;
    }
}

Q_ALWAYS_INLINE void KeyRowAny(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    switch (key.algorithm) {
    case KeyChromaLuma: KeyRowStrong<KeyChromaLuma>(key, in, out, matte, n); break;
    case KeyChromaticity: KeyRowStrong<KeyChromaticity>(key, in, out, matte, n); break;
    default: KeyRowStrong<KeyChroma>(key, in, out, matte, n); break;
    }
}

QM_KEY_KERNELS_END

} // namespace

} // namespace ovuImage::keyrows
