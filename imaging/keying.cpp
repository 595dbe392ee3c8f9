/*
 * Keys pictures against a screen colour: a pixel's distance from that colour becomes its alpha in
 * a grey matte, and the screen's cast is taken out of the pixel itself. A profile arrives as text,
 * is parsed into numbers and is made ready once as a PreparedKey, from which whole pictures,
 * single rows and single colours are keyed. Rows go to the row kernels unless the profile has
 * tuned colours, which are worked pixel by pixel. The same distances serve to guess a first
 * profile from a picture and to adjust one from sampled colours. Beside this stand a matte made by
 * hue alone and the painting of kept and dropped regions into a matte, which has to follow the
 * keying because keying writes the matte afresh.
 */
#include "imaging/keying.h"

#include "imaging/keyrowkernels.h"

#include "imaging/pixelbuffers.h"
#include "imaging/poolthreads.h"

#include "platform/safearray.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ovuImage {

using namespace keyrows;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Runs of separators give no empty tokens. A zero byte separates too, since strchr also finds the
// terminator of `separators`.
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
    // The last token has no separator behind it to push it out.
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

// Takes 0 .. 2 and leaves `out` alone on failure. The finite test is needed beside the range test
// because a NaN passes both comparisons.
bool ParseUnit(const QByteArray& value, double* out)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 2)
        return false;
    *out = v;
    return true;
}


// Colour difference without brightness, each part within -0.5 .. 0.5. Both rows of factors sum to
// zero, so black, white and every grey land on (0, 0); pure green lands on (-0.331, -0.419).
Chroma ChromaOf(int r, int g, int b)
{
    const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
    return {-0.168736 * R - 0.331264 * G + 0.5 * B, 0.5 * R - 0.418688 * G - 0.081312 * B};
}

// Calls f(x, y, r, g, b) for every pixel of a colour, colour-with-alpha or grey picture.
template <class F>
void ForEachPixel(const QImage& pixels, F&& f)
{
    // Anything but Grayscale8 is read as 32-bit QRgb, so a caller must not pass another pixel
    // size.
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

// Kind 0 is a rectangle with its edges inside; another kind is the ellipse that fills the
// rectangle. Corners may come in either order.
bool Inside(const KeyRegion& region, double u, double v)
{
    const double left = std::min(region.left, region.right), right = std::max(region.left, region.right);
    const double top = std::min(region.top, region.bottom), bottom = std::max(region.top, region.bottom);
    if (region.kind == 0)
        return u >= left && u <= right && v >= top && v <= bottom;
    const double rx = (right - left) / 2, ry = (bottom - top) / 2;
    // An ellipse without width or height holds nothing and would divide by zero below; a rectangle
    // of no width still holds the points on its line.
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

// Six characters read as RRGGBB: "00FF00" gives green. qRgb sets the alpha to 255, which is why
// colours are compared without their top byte when a profile is written.
bool ParseHexColour(const QByteArray& value, QRgb* colour)
{
    bool ok = false;
    const uint rgb = value.toUInt(&ok, 16);
    if (!ok || value.size() != 6)
        return false;
    *colour = qRgb(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
    return true;
}

// The mask drops alpha, and the padding restores leading zeros that the number loses: blue comes
// as "ff" and leaves as "0000FF", the six characters ParseHexColour insists on.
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

// The range 0 .. 2 serves both the algorithm and the spill mode, which have three values each.
bool ParseChoice(const QByteArray& value, int* out)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok || v < 0 || v > 2)
        return false;
    *out = v;
    return true;
}

// Six significant digits, so a value may come back slightly changed from the text: 0.12345678 is
// written as 0.123457.
QByteArray Number(double v)
{
    return QByteArray::number(v, 'g', 6);
}

// The order of the arguments makes a NaN come out as `low`, because a comparison with it is false.
double Clamp(double v, double low, double high)
{
    return std::min(high, std::max(low, v));
}

// The numbering 0 red, 1 green, 2 blue is the one `strongest` and RemoveSpill's template argument
// use.
int Channel(QRgb p, int c)
{
    return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
}


const ChromaTables& Tables()
{
    // Built on the first call, which the language guards when several threads arrive at once. It
    // stays at one address to the end, so a PreparedKey and its copies can keep a plain pointer to
    // it.
    static const ChromaTables tables;
    return tables;
}


// A squared distance in floats lies within 1e-6 of the one in doubles (3.3e-7 at most over
// every colour and many backgrounds): the margin leaves a hundredfold to spare.
constexpr double kFloatMargin = 1e-4;

// A profile made ready for many pixels. Pictures are keyed by the fast form (the tables,
// distances compared squared); single colours by the plain formulas, which the fast form
// must match to the byte.
struct PreparedKey {
    // A tuned colour with its chroma worked out once, not for every pixel.
    struct Tune {
        Chroma chroma;
        KeyTune tune;
    };

    explicit PreparedKey(const KeyProfile& profile) : p(profile), tables(&Tables())
    {
        const QRgb bg = profile.background;
        bgChroma = ChromaOf(qRed(bg), qGreen(bg), qBlue(bg));
        bgLuma = (0.299 * qRed(bg) + 0.587 * qGreen(bg) + 0.114 * qBlue(bg)) / 255;
        // At least 1, so that a black background does not divide by zero.
        const double sum = std::max(1, qRed(bg) + qGreen(bg) + qBlue(bg));
        bgR = qRed(bg) / sum;
        bgG = qGreen(bg) / sum;
        // The channel that spill is taken from. Ties go to green, then to red: a grey background
        // counts as green.
        strongest = qGreen(bg) >= qRed(bg) && qGreen(bg) >= qBlue(bg) ? 1 : qRed(bg) >= qBlue(bg) ? 0 : 2;
        for (const KeyTune& t : profile.tunes)
            tunes.push_back({ChromaOf(qRed(t.colour), qGreen(t.colour), qBlue(t.colour)), t});
        spillFloor = p.spillMinimum * 255;
        // Zero when inner equals outer. Key tests for that before it calls Ramp, which divides by
        // this.
        ramp = p.outer - p.inner;
        inner2 = p.inner * p.inner;
        outer2 = p.outer * p.outer;
        SetReplacement(profile.spillColour);
    }

    // Keeps the packed colour and its split channels in step. Call it before ForRows, which copies
    // the channels: a RowKey made earlier keeps the old replacement.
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
        // Compares the red and green shares of the channel sum; blue's share follows from them.
        // Brightness cancels out: (0, 100, 0) and (0, 255, 0) both have the shares 0 and 1 and so
        // lie at distance 0.
        if (p.algorithm == KeyChromaticity) {
            const double sum = std::max(1, r + g + b);
            const double dr = r / sum - bgR, dg = g / sum - bgG;
            return dr * dr + dg * dg;
        }
        const Chroma c = PixelChroma<Fast>(r, g, b);
        const double dcb = c.cb - bgChroma.cb, dcr = c.cr - bgChroma.cr;
        if (p.algorithm == KeyChromaLuma) {
            const double luma = Fast ? tables->Luma(r, g, b) : (0.299 * r + 0.587 * g + 0.114 * b) / 255;
            // Brightness counts a quarter as much as chroma: black against white adds 0.25 to the
            // distance at most, so that an unevenly lit screen still holds together.
            const double dy = (luma - bgLuma) / 4;
            return dcb * dcb + dcr * dcr + dy * dy;
        }
        return dcb * dcb + dcr * dcr;
    }

    // The plain formulas without the tunes, in the same units as `inner` and `outer`. Measuring a
    // profile from samples goes through here.
    double Distance(int r, int g, int b) const { return std::sqrt(SquaredDistance(r, g, b)); }

    // Alpha 0 .. 1 and the colour with its spill removed (in place).
    template <bool Fast = false>
    Q_ALWAYS_INLINE double Key(int& r, int& g, int& b) const
    {
        // Alpha has to be settled before RemoveSpill runs, because that changes r, g and b, from
        // which the distance is measured.
        double alpha, spillFactor = p.spillAmount;
        if (Fast && tunes.empty()) {
            // Most pixels lie off the soft ramp; compared squared they need no square root.
            const double d2 = SquaredDistance<true>(r, g, b);
            // With inner 0.1 and outer 0.3 a distance of 0.2 has the square 0.04, between 0.01 and
            // 0.09, and Ramp gives 0.5. The test of outer against inner turns a profile without a
            // ramp into a hard edge and keeps Ramp from dividing by zero.
            alpha = d2 <= inner2 ? 0 : d2 >= outer2 || p.outer <= p.inner ? 1 : Ramp(std::sqrt(d2));
        } else {
            // Tunes within reach add up in their effect. Detail stretches or shrinks the distance
            // before the ramp, matte shifts alpha after it, and spill scales how much cast is
            // removed.
            double d = std::sqrt(SquaredDistance<Fast>(r, g, b)), matte = 0;
            const Chroma c = PixelChroma<Fast>(r, g, b);
            for (const Tune& t : tunes) {
                const double dcb = c.cb - t.chroma.cb, dcr = c.cr - t.chroma.cr;
                const double near = std::sqrt(dcb * dcb + dcr * dcr);
                if (near >= kTuneRadius)
                    continue;
                // Full at the tuned colour and falling evenly to nothing at kTuneRadius: at 0.05
                // the weight is 0.5, so a detail of 1 multiplies the distance by 1.5.
                const double w = 1 - near / kTuneRadius;
                d *= 1 + t.tune.detail * w;
                matte += t.tune.matte * w;
                spillFactor *= 1 + t.tune.spill * w;
            }
            alpha = d <= p.inner ? 0 : d >= p.outer || p.outer <= p.inner ? 1 : Ramp(d);
            // A matte tune of -1 at full weight brings alpha down to 0 and one of 1 brings it up
            // to 1, whatever the distance said; the clamp keeps the sum a valid alpha.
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

    // The numbers the row kernels need, by position, so the order must follow RowKey's fields.
    // Tunes are not among them, hence a tuned profile must not go through the kernels. The last
    // two floats widen the soft zone by the margin: a float distance below the first is surely
    // within inner, one above the second surely beyond outer, despite rounding.
    RowKey ForRows() const
    {
        return {tables, bgChroma.cb, bgChroma.cr, bgLuma, bgR, bgG, p.inner, inner2, outer2, ramp,
                spillFloor, p.spillAmount,
                {double(replacementChannel[0]), double(replacementChannel[1]), double(replacementChannel[2])},
                p.algorithm, strongest, p.spillMode, float(inner2 - kFloatMargin),
                float(std::max(inner2, outer2) + kFloatMargin)};
    }

    // Needs outer above inner. The clamp takes up rounding at the two ends.
    double Ramp(double d) const { return Clamp((d - p.inner) / ramp, 0, 1); }

    template <int K>
    static int& Pick(int& r, int& g, int& b)
    {
        return K == 0 ? r : K == 1 ? g : b;
    }

    // Spill is what the strongest channel has above the mean of the other two plus the floor. For
    // (60, 200, 40) on a green screen with floor 0 and factor 1 the limit is 50 and 150 is
    // removed, leaving (60, 50, 40). Outside complement mode 150/255 of the replacement is added:
    // grey 128 gives 75.3 to each channel, so (135, 125, 115).
    template <int K>
    Q_ALWAYS_INLINE void RemoveSpill(int& r, int& g, int& b, double spillFactor) const
    {
        int& strong = Pick<K>(r, g, b);
        const double limit = (Pick<(K + 1) % 3>(r, g, b) + Pick<(K + 2) % 3>(r, g, b)) / 2.0 + spillFloor;
        const double excess = strong - limit;
        if (excess <= 0 || spillFactor <= 0)
            return;
        // A factor up to 2 may push the channel below the mean of the others, but no more is taken
        // than the channel holds, so it cannot turn negative.
        const double removed = std::min(double(strong), excess * std::min(spillFactor, 2.0));
        strong = int(strong - removed + 0.5);
        // Complement mode stops at the subtraction, which by itself shifts the pixel towards the
        // opposite hue. The other modes give the lost light back in the replacement colour.
        if (p.spillMode != SpillComplement) {
            const double share = removed / 255;
            r = std::min(255, int(r + share * replacementChannel[0] + 0.5));
            g = std::min(255, int(g + share * replacementChannel[1] + 0.5));
            b = std::min(255, int(b + share * replacementChannel[2] + 0.5));
        }
    }

    // A copy, so the caller's profile may change or go away while this key is in use.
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




// Machines with AVX-512 settle sixteen pixels to a register, with AVX2 eight, every other one
// four.
bool HasAvx512()
{
    // These tests guard the choice in RowKernels: a kernel with instructions the processor lacks
    // would end the process.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}




// The mean colour of the pixels the profile keeps wholly, from a grid of at most 64K pixels.
QRgb MeanKeptColour(const QImage& pixels, const PreparedKey& key)
{
    // The same step both ways thins the picture evenly: 12 million pixels give the square root of
    // 183.1, so every 13th pixel of every 13th row.
    const int step = std::max(1, int(std::sqrt(double(pixels.width()) * pixels.height() / 65536)));
    double sum[3] = {0, 0, 0};
    qint64 count = 0;
    for (int y = 0; y < pixels.height(); y += step) {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); x += step) {
            int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            // Distance leaves the tunes out, so a pixel kept merely by a matte tune does not
            // count. Rows are read as QRgb, so a grey picture must not come here.
            if (key.Distance(r, g, b) < key.p.outer)
                continue;
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
            ++count;
        }
    }
    // With nothing kept there is no mean; middle grey stands in and avoids dividing by zero.
    if (count == 0)
        return qRgb(128, 128, 128);
    return qRgb(int(sum[0] / count + 0.5), int(sum[1] / count + 0.5), int(sum[2] / count + 0.5));
}

// Adds or changes the tuned colour nearest the sample's mean.
KeyTune& TuneAt(KeyProfile& profile, QRgb colour)
{
    // Returns a reference into profile.tunes, good until that vector next changes. The first tune
    // within kTuneMerge is taken and keeps its own stored colour, so repeated samples of one area
    // build on one entry.
    const Chroma c = ChromaOf(qRed(colour), qGreen(colour), qBlue(colour));
    for (KeyTune& t : profile.tunes) {
        const Chroma o = ChromaOf(qRed(t.colour), qGreen(t.colour), qBlue(t.colour));
        if (std::sqrt((c.cb - o.cb) * (c.cb - o.cb) + (c.cr - o.cr) * (c.cr - o.cr)) < kTuneMerge)
            return t;
    }
    // A full list gives up its oldest entry, so the newest request takes effect.
    if (profile.tunes.size() >= kMaxTunes)
        profile.tunes.erase(profile.tunes.begin());
    profile.tunes.push_back({colour, 0, 0, 0});
    return profile.tunes.back();
}

// Needs at least one colour, since it divides by their number. Both callers see to that.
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
    // Widest falls back to AVX2 and then to the plain row where the processor lacks the sets;
    // Plain is honoured on every machine.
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
    // Each pixel is read before its place is written, so unlike the kernels this loop also works
    // with `in` and `out` the same row.
    for (int x = 0; x < width; ++x) {
        const QRgb p = in[x];
        int r = qRed(p), g = qGreen(p), b = qBlue(p);
        // Key changes r, g and b by reference, so it has to run before the next line packs them.
        // Adding 0.5 rounds to nearest: an alpha of 0.5 becomes 128.
        matte[x] = uchar(key.Key<true>(r, g, b) * 255 + 0.5);
        out[x] = (p & 0xFF000000u) | QRgb(r) << 16 | QRgb(g) << 8 | QRgb(b);
    }
}

} // namespace

// Reads name=value items in free order. An unknown name is passed over, a repeated one takes the
// later value, and each tune adds an entry. One bad value refuses the whole text, and `profile` is
// written only on success.
bool ParseKeyProfile(const QByteArray& text, KeyProfile* profile)
{
    KeyProfile parsed;
    bool haveBackground = false;
    for (const QByteArray& item : Tokens(text, " \t\r\n;")) {
        const int eq = item.indexOf('=');
        // Refuses an item without '=' and one with nothing before it.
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
            // Tunes past the limit are still checked but dropped, so a text keeps its first 64,
            // where TuneAt keeps the latest.
            if (ok && parsed.tunes.size() < kMaxTunes)
                parsed.tunes.push_back(tune);
        }
        if (!ok)
            return false;
    }
    // Checked once the items are read, since inner and outer may come in either order. A text that
    // gives one of them is measured against the default of the other.
    if (!haveBackground || parsed.inner > parsed.outer)
        return false;
    *profile = parsed;
    return true;
}

// Leaves out what equals a fresh KeyProfile; the parser starts from the same defaults, so the
// short text means the same profile. A changed default therefore changes what stored texts mean.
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

// Replaces `pixels` with the keyed colours and returns the matte. The rows are independent once
// the replacement colour is settled, so they can be shared among threads.
QImage ApplyProfileKey(QImage& pixels, const KeyProfile& profile, KeyKernels kernels)
{
    if (pixels.isNull())
        return NewMatte(pixels);
    // Every byte of the matte is written below.
    QImage matte = NewPixels(pixels.size(), QImage::Format_Grayscale8);
    PreparedKey shared(profile);
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    // The mean comes from unkeyed colours of the whole picture, so it has to be taken before the
    // first row is overwritten and before the threads copy `shared`.
    if (!grey && profile.spillMode == SpillDefocus)
        shared.SetReplacement(MeanKeptColour(pixels, shared));
    const int width = pixels.width();
    // Pixels shared with another picture are keyed into new ones rather than copied first and
    // keyed after; a picture's own pixels are keyed where they lie, so that no new memory is
    // filled for them. Rows are taken before the threads start, so that no thread detaches them.
    QImage source;
    // `source` keeps the old pixels alive as input while `pixels` moves on to new memory; the
    // other pictures sharing them see no change.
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
                    // Key writes through its three arguments, so they must be separate variables.
                    // A grey picture takes only the alpha: what Key made of the colour is dropped
                    // and the grey value is kept as it was.
                    int v = from[x], v2 = v, v3 = v;
                    m[x] = uchar(key.Key<true>(v, v2, v3) * 255 + 0.5);
                    to[x] = from[x];
                }
                continue;
            }
            const QRgb* in = reinterpret_cast<const QRgb*>(from);
            // The copy is empty for a tuned profile, whose loop may work in place, and when the
            // source already lies in other memory.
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

// A profile and the functions chosen for it, settled once for many rows. The alpha kernels stay
// null for tuned profiles, for rows CommonRows turns down and for plain kernels; the BGR kernel
// exists only where the alpha kernel does.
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

    // Members are initialised in the order they are declared here, and each initialiser reads
    // earlier ones: rowKey needs key, keyRowAlpha needs both and keyRow, keyBgrRowAlpha needs
    // keyRowAlpha. Reordering them would read unset values.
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

// The defocus mode needs the mean of the whole picture before its first row, which a row keyer
// does not have.
bool ProfileRowKeyer::KeysRows() const
{
    return m_prepared->key.p.spillMode != SpillDefocus;
}

bool ProfileRowKeyer::KeysBgrRows() const
{
    return m_matteAsAlpha && m_prepared->keyBgrRowAlpha;
}

// Call it only where KeysBgrRows answers true: elsewhere the function pointer may be null.
void ProfileRowKeyer::KeyBgrRow(const uchar* in, QRgb* out, int width) const
{
    m_prepared->keyBgrRowAlpha(m_prepared->rowKey, in, out, width);
}

// With the matte kept apart, `matte` receives it. With the matte as alpha, an alpha kernel writes
// the pixels in one go and leaves `matte` untouched; without such a kernel `matte` is working
// space of at least `width` bytes. `in` and `out` must be different rows for the kernels.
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
    // The last piece is the remainder: a row of 2500 pixels goes as 1024, 1024 and 452.
    for (int x = 0; x < width; x += kPiece) {
        const int n = std::min(kPiece, width - x);
        KeyColourRow(prepared.key, prepared.rowKey, prepared.keyRow, in + x, out + x, matte + x, n);
        MatteIntoAlphaRow(out + x, matte + x, n);
    }
}

// Adds to what the tuned colour already has. The limits are those ParseKeyProfile accepts, so the
// result can be written as text and read back.
void AddKeyTune(KeyProfile& profile, QRgb colour, double spill, double matte, double detail)
{
    KeyTune& t = TuneAt(profile, colour);
    t.spill = Clamp(t.spill + spill, -1, 1);
    t.matte = Clamp(t.matte + matte, -1, 1);
    t.detail = Clamp(t.detail + detail, -1, 1);
}

// Uses the plain formulas and the profile's own spill colour. In defocus mode too, since there is
// no picture here to take a mean from.
KeyedColour KeyColour(const KeyProfile& profile, QRgb colour)
{
    const PreparedKey key(profile);
    int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    KeyedColour keyed;
    keyed.alpha = key.Key(r, g, b);
    keyed.colour = qRgb(r, g, b);
    return keyed;
}

// Finds the most frequent saturated chroma, takes the mean colour around it as the screen, sets
// inner to enclose nearly all of that screen, and lets outer reach towards the nearest other
// colours. Without a picture or a saturated pixel the answer is pure green with the default
// distances.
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
    // Maps chroma to a 32 by 32 table. Pure green has column int(0.1687 * 32) = 5 and row
    // int(0.0813 * 32) = 2, so bin 69. The clamp catches a part of exactly 0.5, which would give
    // 32.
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
        // Takes the peak and its eight neighbours, as a screen often straddles a bin's edge.
        // Column and row are compared apart, because the last bin of one row and the first of the
        // next are adjacent numbers but distant colours. The peak bin counted at least one grid
        // pixel, so `screen` is not empty.
        if (std::abs(other % kBins - bin % kBins) <= 1 && std::abs(other / kBins - bin / kBins) <= 1)
            screen.push_back(p);
    }
    profile.background = MeanColour(screen);
    const PreparedKey key(profile);
    std::vector<double> spread;
    for (QRgb p : screen)
        spread.push_back(key.Distance(qRed(p), qGreen(p), qBlue(p)));
    std::sort(spread.begin(), spread.end());
    // The 98th percentile, so that a few stray pixels do not widen the screen: of 1000 sorted
    // distances it is the one at index 980.
    const double p98 = spread[std::min(spread.size() - 1, spread.size() * 98 / 100)];
    const double inner = std::max(0.03, p98 + 0.02);
    // The soft ramp reaches most of the way to the nearest common foreground colours, so that
    // a blended edge keeps its share of subject.
    std::vector<double> foreground;
    for (QRgb p : grid) {
        const double d = key.Distance(qRed(p), qGreen(p), qBlue(p));
        // Colours nearer than twice inner may be shadow or blended edge and are not taken for
        // foreground.
        if (d > 2 * inner)
            foreground.push_back(d);
    }
    double gap = 0.12;
    if (!foreground.empty()) {
        std::sort(foreground.begin(), foreground.end());
        // A low tenth of the distances stands for the nearest common foreground. With inner 0.05
        // and 0.3 at that place the gap is 0.27 - 0.05 = 0.22, putting outer at 0.27 when both
        // factors are 0.
        gap = Clamp(0.9 * foreground[foreground.size() / 10] - inner, 0.08, 0.3);
    }
    // A positive background factor widens what is keyed out, a positive foreground factor shortens
    // the ramp; at 0.5 inner grows by half and the gap halves. The clamp below keeps outer at or
    // above inner, as ParseKeyProfile demands.
    profile.inner = Clamp(inner * (1 + Clamp(backgroundFactor, -0.5, 0.5)), 0, 2);
    profile.outer = Clamp(profile.inner + gap * (1 - Clamp(foregroundFactor, -0.5, 0.5)), profile.inner, 2);
    return profile;
}

// Accepts one colour or a two-dimensional array of them, and answers an empty list for anything
// else. A COLORREF holds red in its lowest byte, so 0x000000FF becomes red.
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
    // The starting bounds describe an empty array: if the bounds cannot be read, the count is 0
    // and the next test returns.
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
    // Reads the elements straight through in memory order, since the sample operations use only
    // means and extremes. Nothing returns between the access and the release of the array.
    for (qint64 i = 0; i < n; ++i)
        colours.push_back(fromColorref(static_cast<const DWORD*>(data)[i]));
    SafeArrayUnaccessData(array);
    return colours;
}

// Answers false, with the profile unchanged, for an empty sample or an unknown operation. The
// distances below are measured against the profile as it was before the operation.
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
        // The least amount by which the screen's channel exceeds the mean of the other two in the
        // sample, in channel steps; negative where a colour has no cast.
        leastSpill = std::min(leastSpill, Channel(c, k) - (Channel(c, (k + 1) % 3) + Channel(c, (k + 2) % 3)) / 2.0);
    }
    switch (operation) {
    case SampleSelectBackground: profile.background = mean; return true;
    case SampleCleanBackground:
        // Inner only grows here, to just past the farthest sample colour, and pushes outer along
        // if it overtakes it.
        profile.inner = Clamp(std::max(profile.inner, farthest + 0.01), 0, 2);
        profile.outer = std::max(profile.outer, profile.inner);
        return true;
    case SampleCleanForeground:
        // The mirror image: outer only shrinks, to just short of the nearest sample colour, and
        // pulls inner down with it, so inner stays at or below outer.
        profile.outer = Clamp(std::min(profile.outer, nearest - 0.01), 0, 2);
        profile.inner = std::min(profile.inner, profile.outer);
        return true;
    case SampleSpillSponge:
        // Lowers the floor to just under the least cast in the sample, so that even that colour
        // loses some: an excess of 51 gives 51 / 255 - 0.01 = 0.19. A floor already lower stays.
        profile.spillMinimum = Clamp(std::min(profile.spillMinimum, leastSpill / 255 - 0.01), 0, 1);
        profile.spillAmount = std::max(profile.spillAmount, 1.0);
        return true;
    // The sponges set their amount to the full value at once, whereas the more and less operations
    // below move it by kStep. The tune's other amounts stay as they were.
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

// Reads groups of five numbers, the first being 0 or 1. A final group of four gets 0 as its fifth
// number. Reading ends at a shorter group or another first number, and the regions before it are
// kept; a token that is no number counts as 0.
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
    // A negative hue stands for no key: the picture is kept whole.
    if (keyHue < 0)
        return matte;
    // Hue is counted in turns, so whole turns are dropped: 1.25 is the same as 0.25.
    const double key = keyHue - std::floor(keyHue);
    const double width = std::fabs(hueWidth), soft = std::fabs(hueSoftness);
    const double low = saturationLow, high = saturationHigh;
    ForEachPixel(pixels, [&](int x, int y, int r, int g, int b) {
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        // Black and greys have no hue and would divide by zero; they keep the matte's 255.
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
        // From sixths of the circle to turns: red 0, green 1/3, blue 2/3. Hues between magenta and
        // red come out negative and are moved up by one turn.
        hue /= 6;
        if (hue < 0)
            hue += 1;
        double d = std::fabs(hue - key);
        // The shorter way round the circle: 0.95 and 0.05 are 0.1 apart, not 0.9.
        d = std::min(d, 1 - d);
        // Full within the width, then falling evenly over the softness: with both at 0.1, a
        // distance of 0.15 gives 0.5. Zero softness gives a hard edge.
        const double hueWeight = d <= width ? 1 : (soft > 0 && d < width + soft ? 1 - (d - width) / soft : 0);
        double satWeight;
        if (saturation <= low)
            satWeight = 0;
        else if (saturation >= high)
            satWeight = 1;
        else
            satWeight = (saturation - low) / (high - low);
        // A pixel is keyed out only as far as both its hue and its saturation fit. The division
        // above is reached only with low < saturation < high, so its divisor is positive.
        const double alpha = 1 - hueWeight * satWeight;
        matte.scanLine(y)[x] = uchar(std::lround(alpha * 255));
    });
    return matte;
}

// Regions are given in thousandths of the picture as it stands after turning by `turns`, while the
// matte is unturned; pixels are carried over into the region's frame to be tested.
void ApplyKeyRegions(QImage& matte, const std::vector<KeyRegion>& opaque, const std::vector<KeyRegion>& garbage,
                     float turns)
{
    if (matte.isNull() || (opaque.empty() && garbage.empty()))
        return;
    const int w = matte.width(), h = matte.height();
    const double t = turns - std::floor(turns);
    const double quarters = t * 4;
    // An odd number of quarter turns swaps width and height: 0.25 and 0.75 do, 0.5 does not. The
    // tolerance absorbs the rounding of a float turn.
    const bool oddQuarter = std::fabs(quarters - std::round(quarters)) < 1e-6 && (long(std::round(quarters)) % 2) == 1;
    const double uw = oddQuarter ? h : w, uh = oddQuarter ? w : h;
    const double c = std::cos(t * kTwoPi), s = std::sin(t * kTwoPi);
    const auto toRegion = [&](int x, int y, double* u, double* v) {
        // Measured from the picture's middle to the pixel's centre. Unturned and 200 wide, pixel
        // 99 has dx -0.5 and so u = 99.5 * 1000 / 200 = 497.5.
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
                // The inverse of toRegion, applied to the region's four corners to get its
                // bounding box on the matte.
                const double cu = u * uw / 1000 - uw / 2, cv = v * uh / 1000 - uh / 2;
                const double x = c * cu - s * cv + w / 2.0 - 0.5, y = s * cu + c * cv + h / 2.0 - 0.5;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        // One pixel more on each side makes up for rounding, and the clamp keeps writes inside the
        // matte. A region wholly outside leaves an empty range, so the loops below write nothing.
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
            // Stops at `first` at the latest, which is known to be inside, so the run holds at
            // least one pixel.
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
