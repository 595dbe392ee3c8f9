#include "imaging/keying.h"

#include "imaging/pixelbuffers.h"
#include "imaging/poolthreads.h"

#include "platform/safearray.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace ovuImage {

namespace {

constexpr double kTwoPi = 6.283185307179586;

QList<QByteArray> Tokens(const QByteArray& text, const char* separators)
{
    QList<QByteArray> tokens;
    QByteArray current;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            if (!current.isEmpty())
                tokens.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

bool ParseUnit(const QByteArray& value, double* out)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 2)
        return false;
    *out = v;
    return true;
}

struct Chroma {
    double cb;
    double cr;
};

Chroma ChromaOf(int r, int g, int b)
{
    const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
    return {-0.168736 * R - 0.331264 * G + 0.5 * B, 0.5 * R - 0.418688 * G - 0.081312 * B};
}

// Calls f(x, y, r, g, b) for every pixel of a colour, colour-with-alpha or grey picture.
template <class F>
void ForEachPixel(const QImage& pixels, F&& f)
{
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* line = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            if (grey) {
                f(x, y, line[x], line[x], line[x]);
            } else {
                const QRgb p = reinterpret_cast<const QRgb*>(line)[x];
                f(x, y, qRed(p), qGreen(p), qBlue(p));
            }
        }
    }
}

// All kept; canonical while it is the matte's only image, so that a picture handing it out
// shares it rather than copying it to make it so.
QImage NewMatte(const QImage& pixels)
{
    QImage matte = CanonicalPixels(NewPixels(pixels.size(), QImage::Format_Grayscale8));
    matte.fill(255);
    return matte;
}

bool Inside(const KeyRegion& region, double u, double v)
{
    const double left = std::min(region.left, region.right), right = std::max(region.left, region.right);
    const double top = std::min(region.top, region.bottom), bottom = std::max(region.top, region.bottom);
    if (region.kind == 0)
        return u >= left && u <= right && v >= top && v <= bottom;
    const double rx = (right - left) / 2, ry = (bottom - top) / 2;
    if (rx <= 0 || ry <= 0)
        return false;
    const double dx = (u - (left + right) / 2) / rx, dy = (v - (top + bottom) / 2) / ry;
    return dx * dx + dy * dy <= 1;
}

} // namespace

namespace {

constexpr double kTuneRadius = 0.1;   // chroma distance over which a tuned colour acts
constexpr double kTuneMerge = 0.02;   // a tune this near an earlier one changes that one
constexpr std::size_t kMaxTunes = 64; // bounds the work per pixel
constexpr double kStep = 0.25;        // one more / less step of a tuned colour

bool ParseHexColour(const QByteArray& value, QRgb* colour)
{
    bool ok = false;
    const uint rgb = value.toUInt(&ok, 16);
    if (!ok || value.size() != 6)
        return false;
    *colour = qRgb(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
    return true;
}

QByteArray HexColour(QRgb colour)
{
    return QByteArray::number(colour & 0xFFFFFFu, 16).rightJustified(6, '0').toUpper();
}

bool ParseInRange(const QByteArray& value, double low, double high, double* out)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < low || v > high)
        return false;
    *out = v;
    return true;
}

bool ParseChoice(const QByteArray& value, int* out)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok || v < 0 || v > 2)
        return false;
    *out = v;
    return true;
}

QByteArray Number(double v)
{
    return QByteArray::number(v, 'g', 6);
}

double Clamp(double v, double low, double high)
{
    return std::min(high, std::max(low, v));
}

int Channel(QRgb p, int c)
{
    return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
}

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

const ChromaTables& Tables()
{
    static const ChromaTables tables;
    return tables;
}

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

// A squared distance in floats lies within 1e-6 of the one in doubles (3.3e-7 at most over
// every colour and many backgrounds): the margin leaves a hundredfold to spare.
constexpr double kFloatMargin = 1e-4;

// A profile made ready for many pixels. Pictures are keyed by the fast form (the tables,
// distances compared squared); single colours by the plain formulas, which the fast form
// must match to the byte.
struct PreparedKey {
    struct Tune {
        Chroma chroma;
        KeyTune tune;
    };

    explicit PreparedKey(const KeyProfile& profile) : p(profile), tables(&Tables())
    {
        const QRgb bg = profile.background;
        bgChroma = ChromaOf(qRed(bg), qGreen(bg), qBlue(bg));
        bgLuma = (0.299 * qRed(bg) + 0.587 * qGreen(bg) + 0.114 * qBlue(bg)) / 255;
        const double sum = std::max(1, qRed(bg) + qGreen(bg) + qBlue(bg));
        bgR = qRed(bg) / sum;
        bgG = qGreen(bg) / sum;
        strongest = qGreen(bg) >= qRed(bg) && qGreen(bg) >= qBlue(bg) ? 1 : qRed(bg) >= qBlue(bg) ? 0 : 2;
        for (const KeyTune& t : profile.tunes)
            tunes.push_back({ChromaOf(qRed(t.colour), qGreen(t.colour), qBlue(t.colour)), t});
        spillFloor = p.spillMinimum * 255;
        ramp = p.outer - p.inner;
        inner2 = p.inner * p.inner;
        outer2 = p.outer * p.outer;
        SetReplacement(profile.spillColour);
    }

    void SetReplacement(QRgb colour)
    {
        replacement = colour;
        for (int i = 0; i < 3; ++i)
            replacementChannel[i] = Channel(colour, i);
    }

    template <bool Fast = false>
    Chroma PixelChroma(int r, int g, int b) const
    {
        return Fast ? tables->Of(r, g, b) : ChromaOf(r, g, b);
    }

    template <bool Fast = false>
    Q_ALWAYS_INLINE double SquaredDistance(int r, int g, int b) const
    {
        if (p.algorithm == KeyChromaticity) {
            const double sum = std::max(1, r + g + b);
            const double dr = r / sum - bgR, dg = g / sum - bgG;
            return dr * dr + dg * dg;
        }
        const Chroma c = PixelChroma<Fast>(r, g, b);
        const double dcb = c.cb - bgChroma.cb, dcr = c.cr - bgChroma.cr;
        if (p.algorithm == KeyChromaLuma) {
            const double luma = Fast ? tables->Luma(r, g, b) : (0.299 * r + 0.587 * g + 0.114 * b) / 255;
            const double dy = (luma - bgLuma) / 4;
            return dcb * dcb + dcr * dcr + dy * dy;
        }
        return dcb * dcb + dcr * dcr;
    }

    double Distance(int r, int g, int b) const { return std::sqrt(SquaredDistance(r, g, b)); }

    // Alpha 0 .. 1 and the colour with its spill removed (in place).
    template <bool Fast = false>
    Q_ALWAYS_INLINE double Key(int& r, int& g, int& b) const
    {
        double alpha, spillFactor = p.spillAmount;
        if (Fast && tunes.empty()) {
            // Most pixels lie off the soft ramp; compared squared they need no square root.
            const double d2 = SquaredDistance<true>(r, g, b);
            alpha = d2 <= inner2 ? 0 : d2 >= outer2 || p.outer <= p.inner ? 1 : Ramp(std::sqrt(d2));
        } else {
            double d = std::sqrt(SquaredDistance<Fast>(r, g, b)), matte = 0;
            const Chroma c = PixelChroma<Fast>(r, g, b);
            for (const Tune& t : tunes) {
                const double dcb = c.cb - t.chroma.cb, dcr = c.cr - t.chroma.cr;
                const double near = std::sqrt(dcb * dcb + dcr * dcr);
                if (near >= kTuneRadius)
                    continue;
                const double w = 1 - near / kTuneRadius;
                d *= 1 + t.tune.detail * w;
                matte += t.tune.matte * w;
                spillFactor *= 1 + t.tune.spill * w;
            }
            alpha = d <= p.inner ? 0 : d >= p.outer || p.outer <= p.inner ? 1 : Ramp(d);
            alpha = Clamp(alpha + matte, 0, 1);
        }
        // The strongest channel as a constant, so that the three channels stay in registers.
        switch (strongest) {
        case 0: RemoveSpill<0>(r, g, b, spillFactor); break;
        case 1: RemoveSpill<1>(r, g, b, spillFactor); break;
        default: RemoveSpill<2>(r, g, b, spillFactor); break;
        }
        return alpha;
    }

    RowKey ForRows() const
    {
        return {tables, bgChroma.cb, bgChroma.cr, bgLuma, bgR, bgG, p.inner, inner2, outer2, ramp,
                spillFloor, p.spillAmount,
                {double(replacementChannel[0]), double(replacementChannel[1]), double(replacementChannel[2])},
                p.algorithm, strongest, p.spillMode, float(inner2 - kFloatMargin),
                float(std::max(inner2, outer2) + kFloatMargin)};
    }

    double Ramp(double d) const { return Clamp((d - p.inner) / ramp, 0, 1); }

    template <int K>
    static int& Pick(int& r, int& g, int& b)
    {
        return K == 0 ? r : K == 1 ? g : b;
    }

    template <int K>
    Q_ALWAYS_INLINE void RemoveSpill(int& r, int& g, int& b, double spillFactor) const
    {
        int& strong = Pick<K>(r, g, b);
        const double limit = (Pick<(K + 1) % 3>(r, g, b) + Pick<(K + 2) % 3>(r, g, b)) / 2.0 + spillFloor;
        const double excess = strong - limit;
        if (excess <= 0 || spillFactor <= 0)
            return;
        const double removed = std::min(double(strong), excess * std::min(spillFactor, 2.0));
        strong = int(strong - removed + 0.5);
        if (p.spillMode != SpillComplement) {
            const double share = removed / 255;
            r = std::min(255, int(r + share * replacementChannel[0] + 0.5));
            g = std::min(255, int(g + share * replacementChannel[1] + 0.5));
            b = std::min(255, int(b + share * replacementChannel[2] + 0.5));
        }
    }

    KeyProfile p;
    const ChromaTables* tables;
    Chroma bgChroma{};
    double bgLuma = 0;
    double bgR = 0;
    double bgG = 0;
    int strongest = 1;
    double spillFloor = 0;
    double ramp = 0;
    double inner2 = 0;
    double outer2 = 0;
    std::vector<Tune> tunes;
    QRgb replacement;
    int replacementChannel[3] = {128, 128, 128};
};

// The square root of a distance is never of a negative number, and the loops below are
// worth vectorising even where the cheap cost model of -O2 would not.
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic", "no-math-errno", "no-trapping-math", "fp-contract=off")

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

// No spill or the default one, by a chroma distance: the rows of almost every profile, which
// the kernels written out for a processor take.
bool CommonRows(const RowKey& key)
{
    const bool spill = key.spillFactor <= 0 || (key.spillMode == SpillComplement && key.spillFactor == 1 &&
                                                 key.spillFloor == 0);
    return spill && (key.algorithm == KeyChroma || key.algorithm == KeyChromaLuma);
}

// Machines with AVX-512 settle sixteen pixels to a register, with AVX2 eight, every other one
// four.
bool HasAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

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

void KeyRowPlain(const RowKey& key, const QRgb* in, QRgb* out, uchar* matte, int n)
{
    KeyRowAny(key, in, out, matte, n);
}

#pragma GCC pop_options

// The mean colour of the pixels the profile keeps wholly, from a grid of at most 64K pixels.
QRgb MeanKeptColour(const QImage& pixels, const PreparedKey& key)
{
    const int step = std::max(1, int(std::sqrt(double(pixels.width()) * pixels.height() / 65536)));
    double sum[3] = {0, 0, 0};
    qint64 count = 0;
    for (int y = 0; y < pixels.height(); y += step) {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); x += step) {
            int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (key.Distance(r, g, b) < key.p.outer)
                continue;
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
            ++count;
        }
    }
    if (count == 0)
        return qRgb(128, 128, 128);
    return qRgb(int(sum[0] / count + 0.5), int(sum[1] / count + 0.5), int(sum[2] / count + 0.5));
}

// Adds or changes the tuned colour nearest the sample's mean.
KeyTune& TuneAt(KeyProfile& profile, QRgb colour)
{
    const Chroma c = ChromaOf(qRed(colour), qGreen(colour), qBlue(colour));
    for (KeyTune& t : profile.tunes) {
        const Chroma o = ChromaOf(qRed(t.colour), qGreen(t.colour), qBlue(t.colour));
        if (std::sqrt((c.cb - o.cb) * (c.cb - o.cb) + (c.cr - o.cr) * (c.cr - o.cr)) < kTuneMerge)
            return t;
    }
    if (profile.tunes.size() >= kMaxTunes)
        profile.tunes.erase(profile.tunes.begin());
    profile.tunes.push_back({colour, 0, 0, 0});
    return profile.tunes.back();
}

QRgb MeanColour(const std::vector<QRgb>& colours)
{
    double sum[3] = {0, 0, 0};
    for (QRgb c : colours) {
        sum[0] += qRed(c);
        sum[1] += qGreen(c);
        sum[2] += qBlue(c);
    }
    const double n = double(colours.size());
    return qRgb(int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5));
}

using KeyRowFunction = void (*)(const RowKey&, const QRgb*, QRgb*, uchar*, int);

// The row kernels asked for, or the widest of them this processor runs.
KeyRowFunction RowKernels(KeyKernels kernels)
{
    return kernels == KeyKernels::Widest && HasAvx512() ? &KeyRowAvx512
           : kernels != KeyKernels::Plain && HasAvx2()   ? &KeyRowAvx2
                                                         : &KeyRowPlain;
}

// Keys a row of colour pixels from `in` into `out` and writes its matte: by the row kernels,
// which need the two rows apart, or pixel by pixel for a profile with tuned colours.
void KeyColourRow(const PreparedKey& key, const RowKey& rowKey, KeyRowFunction keyRow, const QRgb* in, QRgb* out,
                  uchar* matte, int width)
{
    if (key.tunes.empty()) {
        keyRow(rowKey, in, out, matte, width);
        return;
    }
    for (int x = 0; x < width; ++x) {
        const QRgb p = in[x];
        int r = qRed(p), g = qGreen(p), b = qBlue(p);
        matte[x] = uchar(key.Key<true>(r, g, b) * 255 + 0.5);
        out[x] = (p & 0xFF000000u) | QRgb(r) << 16 | QRgb(g) << 8 | QRgb(b);
    }
}

} // namespace

bool ParseKeyProfile(const QByteArray& text, KeyProfile* profile)
{
    KeyProfile parsed;
    bool haveBackground = false;
    for (const QByteArray& item : Tokens(text, " \t\r\n;")) {
        const int eq = item.indexOf('=');
        if (eq <= 0)
            return false;
        const QByteArray name = item.left(eq), value = item.mid(eq + 1);
        bool ok = true;
        if (name == "bg") {
            ok = ParseHexColour(value, &parsed.background);
            haveBackground = ok;
        } else if (name == "inner") {
            ok = ParseUnit(value, &parsed.inner);
        } else if (name == "outer") {
            ok = ParseUnit(value, &parsed.outer);
        } else if (name == "alg") {
            ok = ParseChoice(value, &parsed.algorithm);
        } else if (name == "spill") {
            ok = ParseChoice(value, &parsed.spillMode);
        } else if (name == "spillcolor") {
            ok = ParseHexColour(value, &parsed.spillColour);
        } else if (name == "spillamt") {
            ok = ParseInRange(value, 0, 2, &parsed.spillAmount);
        } else if (name == "spillmin") {
            ok = ParseInRange(value, 0, 1, &parsed.spillMinimum);
        } else if (name == "tune") {
            const QList<QByteArray> parts = value.split(',');
            KeyTune tune;
            ok = parts.size() == 4 && ParseHexColour(parts[0], &tune.colour) &&
                 ParseInRange(parts[1], -1, 1, &tune.spill) && ParseInRange(parts[2], -1, 1, &tune.matte) &&
                 ParseInRange(parts[3], -1, 1, &tune.detail);
            if (ok && parsed.tunes.size() < kMaxTunes)
                parsed.tunes.push_back(tune);
        }
        if (!ok)
            return false;
    }
    if (!haveBackground || parsed.inner > parsed.outer)
        return false;
    *profile = parsed;
    return true;
}

QByteArray FormatKeyProfile(const KeyProfile& profile)
{
    const KeyProfile initial;
    QByteArray text = "bg=" + HexColour(profile.background) + " inner=" + Number(profile.inner) +
                      " outer=" + Number(profile.outer);
    if (profile.algorithm != initial.algorithm)
        text += " alg=" + QByteArray::number(profile.algorithm);
    if (profile.spillMode != initial.spillMode)
        text += " spill=" + QByteArray::number(profile.spillMode);
    if ((profile.spillColour & 0xFFFFFFu) != (initial.spillColour & 0xFFFFFFu))
        text += " spillcolor=" + HexColour(profile.spillColour);
    if (profile.spillAmount != initial.spillAmount)
        text += " spillamt=" + Number(profile.spillAmount);
    if (profile.spillMinimum != initial.spillMinimum)
        text += " spillmin=" + Number(profile.spillMinimum);
    for (const KeyTune& t : profile.tunes)
        text += " tune=" + HexColour(t.colour) + ',' + Number(t.spill) + ',' + Number(t.matte) + ',' + Number(t.detail);
    return text;
}

QImage ApplyProfileKey(QImage& pixels, const KeyProfile& profile, KeyKernels kernels)
{
    if (pixels.isNull())
        return NewMatte(pixels);
    // Every byte of the matte is written below.
    QImage matte = NewPixels(pixels.size(), QImage::Format_Grayscale8);
    PreparedKey shared(profile);
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    if (!grey && profile.spillMode == SpillDefocus)
        shared.SetReplacement(MeanKeptColour(pixels, shared));
    const int width = pixels.width();
    // Pixels shared with another picture are keyed into new ones rather than copied first and
    // keyed after; a picture's own pixels are keyed where they lie, so that no new memory is
    // filled for them. Rows are taken before the threads start, so that no thread detaches them.
    QImage source;
    if (!pixels.isDetached()) {
        source = pixels;
        pixels = NewPixels(source.size(), source.format());
    }
    const bool inPlace = source.isNull();
    // Pixels another image's memory lends are copied here, once.
    uchar* const bits = pixels.bits();
    const uchar* const sourceBits = inPlace ? bits : source.constBits();
    const qsizetype bytesPerLine = pixels.bytesPerLine();
    const qsizetype sourceBytesPerLine = inPlace ? bytesPerLine : source.bytesPerLine();
    uchar* const matteBits = matte.bits();
    const qsizetype matteBytesPerLine = matte.bytesPerLine();
    const KeyRowFunction keyRow = RowKernels(kernels);
    RowsOnFreeThreads(pixels.height(), qint64(width) * pixels.height(), [&](int first, int end) {
        // Copies of its own on each thread: the stores into the rows may alias anything that
        // is not local, and would make the profile's numbers be read again for every pixel.
        const PreparedKey key = shared;
        const RowKey rowKey = key.ForRows();
        // The row kernels read a row apart from the one they write.
        std::vector<QRgb> rowCopy(inPlace && !grey && key.tunes.empty() ? std::size_t(width) : 0);
        for (int y = first; y < end; ++y) {
            uchar* m = matteBits + qsizetype(y) * matteBytesPerLine;
            const uchar* from = sourceBits + qsizetype(y) * sourceBytesPerLine;
            uchar* to = bits + qsizetype(y) * bytesPerLine;
            if (grey) {
                for (int x = 0; x < width; ++x) {
                    int v = from[x], v2 = v, v3 = v;
                    m[x] = uchar(key.Key<true>(v, v2, v3) * 255 + 0.5);
                    to[x] = from[x];
                }
                continue;
            }
            const QRgb* in = reinterpret_cast<const QRgb*>(from);
            if (!rowCopy.empty()) {
                std::copy_n(in, width, rowCopy.data());
                in = rowCopy.data();
            }
            KeyColourRow(key, rowKey, keyRow, in, reinterpret_cast<QRgb*>(to), m, width);
        }
    });
    // Canonical while it is the matte's only image, so that a picture handing it out later
    // shares it rather than copying it to make it so.
    return CanonicalPixels(std::move(matte));
}

struct ProfileRowKeyer::Prepared {
    Prepared(const KeyProfile& profile, KeyKernels kernels)
        : key(profile),
          rowKey(key.ForRows()),
          keyRow(RowKernels(kernels)),
          keyRowAlpha(!key.tunes.empty() || !CommonRows(rowKey) ? nullptr
                      : keyRow == &KeyRowAvx512                    ? &KeyRowAvx512Alpha
                      : keyRow == &KeyRowAvx2                      ? &KeyRowAvx2Alpha
                                                                   : nullptr),
          keyBgrRowAlpha(keyRowAlpha == &KeyRowAvx512Alpha ? &KeyBgrRowAvx512Alpha
                         : keyRowAlpha == &KeyRowAvx2Alpha ? &KeyBgrRowAvx2Alpha
                                                           : nullptr)
    {
    }

    const PreparedKey key;
    const RowKey rowKey;
    const KeyRowFunction keyRow;
    // Rows keyed with their matte in alpha alone, and 24-bit rows so, where the kernels do
    // that.
    using KeyAlphaRowFunction = void (*)(const RowKey&, const uchar*, QRgb*, int);
    const KeyAlphaRowFunction keyRowAlpha;
    const KeyAlphaRowFunction keyBgrRowAlpha;
};

ProfileRowKeyer::ProfileRowKeyer(const KeyProfile& profile, KeyKernels kernels, bool matteAsAlpha)
    : m_prepared(std::make_unique<const Prepared>(profile, kernels)), m_matteAsAlpha(matteAsAlpha)
{
}

ProfileRowKeyer::~ProfileRowKeyer() = default;

bool ProfileRowKeyer::KeysRows() const
{
    return m_prepared->key.p.spillMode != SpillDefocus;
}

bool ProfileRowKeyer::KeysBgrRows() const
{
    return m_matteAsAlpha && m_prepared->keyBgrRowAlpha;
}

void ProfileRowKeyer::KeyBgrRow(const uchar* in, QRgb* out, int width) const
{
    m_prepared->keyBgrRowAlpha(m_prepared->rowKey, in, out, width);
}

void ProfileRowKeyer::KeyRow(const QRgb* in, QRgb* out, uchar* matte, int width) const
{
    const Prepared& prepared = *m_prepared;
    if (!m_matteAsAlpha) {
        KeyColourRow(prepared.key, prepared.rowKey, prepared.keyRow, in, out, matte, width);
        return;
    }
    if (prepared.keyRowAlpha) {
        prepared.keyRowAlpha(prepared.rowKey, reinterpret_cast<const uchar*>(in), out, width);
        return;
    }
    // A piece of the row at a time, so that the pixels just keyed take their matte while they
    // are in the core's first cache: a long row would have left it.
    constexpr int kPiece = 1024;
    for (int x = 0; x < width; x += kPiece) {
        const int n = std::min(kPiece, width - x);
        KeyColourRow(prepared.key, prepared.rowKey, prepared.keyRow, in + x, out + x, matte + x, n);
        MatteIntoAlphaRow(out + x, matte + x, n);
    }
}

void AddKeyTune(KeyProfile& profile, QRgb colour, double spill, double matte, double detail)
{
    KeyTune& t = TuneAt(profile, colour);
    t.spill = Clamp(t.spill + spill, -1, 1);
    t.matte = Clamp(t.matte + matte, -1, 1);
    t.detail = Clamp(t.detail + detail, -1, 1);
}

KeyedColour KeyColour(const KeyProfile& profile, QRgb colour)
{
    const PreparedKey key(profile);
    int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    KeyedColour keyed;
    keyed.alpha = key.Key(r, g, b);
    keyed.colour = qRgb(r, g, b);
    return keyed;
}

KeyProfile ComputeKeyProfile(const QImage& pixels, double backgroundFactor, double foregroundFactor)
{
    KeyProfile profile;
    profile.background = qRgb(0, 255, 0);
    if (pixels.isNull())
        return profile;
    constexpr int kBins = 32;
    const int step = std::max(1, int(std::sqrt(double(pixels.width()) * pixels.height() / 65536)));
    std::vector<QRgb> grid;
    std::vector<int> count(kBins * kBins, 0);
    const auto binOf = [](const Chroma& c) {
        const int u = std::clamp(int((c.cb + 0.5) * kBins), 0, kBins - 1);
        const int v = std::clamp(int((c.cr + 0.5) * kBins), 0, kBins - 1);
        return v * kBins + u;
    };
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < pixels.height(); y += step) {
        const uchar* line = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); x += step) {
            const QRgb p = grey ? qRgb(line[x], line[x], line[x]) : reinterpret_cast<const QRgb*>(line)[x];
            const Chroma c = ChromaOf(qRed(p), qGreen(p), qBlue(p));
            grid.push_back(p | 0xFF000000u);
            // The screen is saturated; greys and skin of low chroma are not candidates.
            if (std::sqrt(c.cb * c.cb + c.cr * c.cr) > 0.06)
                ++count[std::size_t(binOf(c))];
        }
    }
    const auto best = std::max_element(count.begin(), count.end());
    if (*best == 0)
        return profile;
    const int bin = int(best - count.begin());
    std::vector<QRgb> screen;
    for (QRgb p : grid) {
        const int other = binOf(ChromaOf(qRed(p), qGreen(p), qBlue(p)));
        if (std::abs(other % kBins - bin % kBins) <= 1 && std::abs(other / kBins - bin / kBins) <= 1)
            screen.push_back(p);
    }
    profile.background = MeanColour(screen);
    const PreparedKey key(profile);
    std::vector<double> spread;
    for (QRgb p : screen)
        spread.push_back(key.Distance(qRed(p), qGreen(p), qBlue(p)));
    std::sort(spread.begin(), spread.end());
    const double p98 = spread[std::min(spread.size() - 1, spread.size() * 98 / 100)];
    const double inner = std::max(0.03, p98 + 0.02);
    // The soft ramp reaches most of the way to the nearest common foreground colours, so that
    // a blended edge keeps its share of subject.
    std::vector<double> foreground;
    for (QRgb p : grid) {
        const double d = key.Distance(qRed(p), qGreen(p), qBlue(p));
        if (d > 2 * inner)
            foreground.push_back(d);
    }
    double gap = 0.12;
    if (!foreground.empty()) {
        std::sort(foreground.begin(), foreground.end());
        gap = Clamp(0.9 * foreground[foreground.size() / 10] - inner, 0.08, 0.3);
    }
    profile.inner = Clamp(inner * (1 + Clamp(backgroundFactor, -0.5, 0.5)), 0, 2);
    profile.outer = Clamp(profile.inner + gap * (1 - Clamp(foregroundFactor, -0.5, 0.5)), profile.inner, 2);
    return profile;
}

std::vector<QRgb> SampleColours(const VARIANT& sample)
{
    const auto fromColorref = [](DWORD c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
    if (sample.vt == VT_I4)
        return {fromColorref(DWORD(sample.lVal))};
    if (sample.vt == VT_UI4)
        return {fromColorref(sample.ulVal)};
    if (sample.vt != (VT_ARRAY | VT_I4) && sample.vt != (VT_ARRAY | VT_UI4))
        return {};
    SAFEARRAY* array = sample.parray;
    if (!array || SafeArrayGetDim(array) != 2)
        return {};
    LONG low1 = 0, high1 = -1, low2 = 0, high2 = -1;
    SafeArrayGetLBound(array, 1, &low1);
    SafeArrayGetUBound(array, 1, &high1);
    SafeArrayGetLBound(array, 2, &low2);
    SafeArrayGetUBound(array, 2, &high2);
    const qint64 n = qint64(high1 - low1 + 1) * (high2 - low2 + 1);
    void* data = nullptr;
    if (n <= 0 || FAILED(SafeArrayAccessData(array, &data)))
        return {};
    std::vector<QRgb> colours;
    colours.reserve(std::size_t(n));
    for (qint64 i = 0; i < n; ++i)
        colours.push_back(fromColorref(static_cast<const DWORD*>(data)[i]));
    SafeArrayUnaccessData(array);
    return colours;
}

bool ApplyKeySample(KeyProfile& profile, int operation, const std::vector<QRgb>& sample)
{
    if (sample.empty())
        return false;
    const QRgb mean = MeanColour(sample);
    const PreparedKey key(profile);
    double nearest = 1e9, farthest = 0, leastSpill = 1e9;
    for (QRgb c : sample) {
        const double d = key.Distance(qRed(c), qGreen(c), qBlue(c));
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
        const int k = key.strongest;
        leastSpill = std::min(leastSpill, Channel(c, k) - (Channel(c, (k + 1) % 3) + Channel(c, (k + 2) % 3)) / 2.0);
    }
    switch (operation) {
    case SampleSelectBackground: profile.background = mean; return true;
    case SampleCleanBackground:
        profile.inner = Clamp(std::max(profile.inner, farthest + 0.01), 0, 2);
        profile.outer = std::max(profile.outer, profile.inner);
        return true;
    case SampleCleanForeground:
        profile.outer = Clamp(std::min(profile.outer, nearest - 0.01), 0, 2);
        profile.inner = std::min(profile.inner, profile.outer);
        return true;
    case SampleSpillSponge:
        profile.spillMinimum = Clamp(std::min(profile.spillMinimum, leastSpill / 255 - 0.01), 0, 1);
        profile.spillAmount = std::max(profile.spillAmount, 1.0);
        return true;
    case SampleMatteSponge: TuneAt(profile, mean).matte = 1; return true;
    case SampleMakeTransparent: TuneAt(profile, mean).matte = -1; return true;
    case SampleRestoreDetail: TuneAt(profile, mean).detail = 1; return true;
    case SampleMoreSpill:
    case SampleLessSpill: {
        KeyTune& t = TuneAt(profile, mean);
        t.spill = Clamp(t.spill + (operation == SampleMoreSpill ? kStep : -kStep), -1, 1);
        return true;
    }
    case SampleMoreMatte:
    case SampleLessMatte: {
        KeyTune& t = TuneAt(profile, mean);
        t.matte = Clamp(t.matte + (operation == SampleMoreMatte ? kStep : -kStep), -1, 1);
        return true;
    }
    case SampleMoreDetail:
    case SampleLessDetail: {
        KeyTune& t = TuneAt(profile, mean);
        t.detail = Clamp(t.detail + (operation == SampleMoreDetail ? kStep : -kStep), -1, 1);
        return true;
    }
    default: return false;
    }
}

std::vector<KeyRegion> ParseKeyRegions(const QByteArray& text)
{
    std::vector<KeyRegion> regions;
    const QList<QByteArray> tokens = Tokens(text, " \t\r\n");
    for (int at = 0; at < tokens.size(); at += 5) {
        const int available = std::min(5, int(tokens.size()) - at);
        if (available < 4)
            break;
        int v[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < available; ++i)
            v[i] = tokens[at + i].toInt();
        if (v[0] != 0 && v[0] != 1)
            break;
        regions.push_back({v[0], v[1], v[2], v[3], v[4]});
        if (available < 5)
            break;
    }
    return regions;
}

QImage HueKeyMatte(const QImage& pixels, float keyHue, float hueWidth, float hueSoftness, float saturationLow,
                   float saturationHigh)
{
    QImage matte = NewMatte(pixels);
    if (keyHue < 0)
        return matte;
    const double key = keyHue - std::floor(keyHue);
    const double width = std::fabs(hueWidth), soft = std::fabs(hueSoftness);
    const double low = saturationLow, high = saturationHigh;
    ForEachPixel(pixels, [&](int x, int y, int r, int g, int b) {
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        if (mx == 0 || mx == mn)
            return;
        const double delta = mx - mn;
        const double saturation = delta / mx;
        double hue;
        if (mx == r)
            hue = (g - b) / delta;
        else if (mx == g)
            hue = 2 + (b - r) / delta;
        else
            hue = 4 + (r - g) / delta;
        hue /= 6;
        if (hue < 0)
            hue += 1;
        double d = std::fabs(hue - key);
        d = std::min(d, 1 - d);
        const double hueWeight = d <= width ? 1 : (soft > 0 && d < width + soft ? 1 - (d - width) / soft : 0);
        double satWeight;
        if (saturation <= low)
            satWeight = 0;
        else if (saturation >= high)
            satWeight = 1;
        else
            satWeight = (saturation - low) / (high - low);
        const double alpha = 1 - hueWeight * satWeight;
        matte.scanLine(y)[x] = uchar(std::lround(alpha * 255));
    });
    return matte;
}

void ApplyKeyRegions(QImage& matte, const std::vector<KeyRegion>& opaque, const std::vector<KeyRegion>& garbage,
                     float turns)
{
    if (matte.isNull() || (opaque.empty() && garbage.empty()))
        return;
    const int w = matte.width(), h = matte.height();
    const double t = turns - std::floor(turns);
    const double quarters = t * 4;
    const bool oddQuarter = std::fabs(quarters - std::round(quarters)) < 1e-6 && (long(std::round(quarters)) % 2) == 1;
    const double uw = oddQuarter ? h : w, uh = oddQuarter ? w : h;
    const double c = std::cos(t * kTwoPi), s = std::sin(t * kTwoPi);
    const auto toRegion = [&](int x, int y, double* u, double* v) {
        const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
        *u = (c * dx + s * dy + uw / 2) * 1000 / uw;
        *v = (-s * dx + c * dy + uh / 2) * 1000 / uh;
    };
    // Each region is walked over the pixels of its own bounding box only, garbage first so
    // that an opaque region wins where the two overlap.
    const auto apply = [&](const KeyRegion& region, uchar value) {
        double left = w, top = h, right = -1, bottom = -1;
        for (const double u : {double(region.left), double(region.right)})
            for (const double v : {double(region.top), double(region.bottom)}) {
                const double cu = u * uw / 1000 - uw / 2, cv = v * uh / 1000 - uh / 2;
                const double x = c * cu - s * cv + w / 2.0 - 0.5, y = s * cu + c * cv + h / 2.0 - 0.5;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        const int x0 = std::max(0, int(std::floor(left)) - 1), x1 = std::min(w - 1, int(std::ceil(right)) + 1);
        const int y0 = std::max(0, int(std::floor(top)) - 1), y1 = std::min(h - 1, int(std::ceil(bottom)) + 1);
        // A region is convex, so its pixels on a row are one run: find its two ends and fill
        // between them.
        const auto in = [&](int x, int y) {
            double u, v;
            toRegion(x, y, &u, &v);
            return Inside(region, u, v);
        };
        for (int y = y0; y <= y1; ++y) {
            int first = x0;
            while (first <= x1 && !in(first, y))
                ++first;
            if (first > x1)
                continue;
            int last = x1;
            while (last > first && !in(last, y))
                --last;
            std::memset(matte.scanLine(y) + first, value, std::size_t(last - first + 1));
        }
    };
    for (const KeyRegion& region : garbage)
        apply(region, 0);
    for (const KeyRegion& region : opaque)
        apply(region, 255);
}

} // namespace ovuImage
