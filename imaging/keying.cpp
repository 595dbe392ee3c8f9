#include "imaging/keying.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstring>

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

QImage NewMatte(const QImage& pixels)
{
    QImage matte(pixels.size(), QImage::Format_Grayscale8);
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

bool ParseKeyProfile(const QByteArray& text, KeyProfile* profile)
{
    KeyProfile parsed;
    bool haveBackground = false;
    for (const QByteArray& item : Tokens(text, " \t\r\n;")) {
        const int eq = item.indexOf('=');
        if (eq <= 0)
            return false;
        const QByteArray name = item.left(eq), value = item.mid(eq + 1);
        if (name == "bg") {
            bool ok = false;
            const uint rgb = value.toUInt(&ok, 16);
            if (!ok || value.size() != 6)
                return false;
            parsed.background = qRgb(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
            haveBackground = true;
        } else if (name == "inner") {
            if (!ParseUnit(value, &parsed.inner))
                return false;
        } else if (name == "outer") {
            if (!ParseUnit(value, &parsed.outer))
                return false;
        }
    }
    if (!haveBackground || parsed.inner > parsed.outer)
        return false;
    *profile = parsed;
    return true;
}

QByteArray FormatKeyProfile(const KeyProfile& profile)
{
    const uint rgb = profile.background & 0xFFFFFFu;
    return "bg=" + QByteArray::number(rgb, 16).rightJustified(6, '0').toUpper() +
           " inner=" + QByteArray::number(profile.inner, 'g', 6) + " outer=" + QByteArray::number(profile.outer, 'g', 6);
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

QImage ProfileKeyMatte(const QImage& pixels, const KeyProfile& profile)
{
    QImage matte = NewMatte(pixels);
    const Chroma bg = ChromaOf(qRed(profile.background), qGreen(profile.background), qBlue(profile.background));
    const double span = profile.outer - profile.inner;
    ForEachPixel(pixels, [&](int x, int y, int r, int g, int b) {
        const Chroma c = ChromaOf(r, g, b);
        const double d = std::hypot(c.cb - bg.cb, c.cr - bg.cr);
        double alpha;
        if (d <= profile.inner)
            alpha = 0;
        else if (d >= profile.outer || span <= 0)
            alpha = 1;
        else
            alpha = (d - profile.inner) / span;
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
    for (int y = 0; y < h; ++y) {
        uchar* line = matte.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            const double u = (c * dx + s * dy + uw / 2) * 1000 / uw;
            const double v = (-s * dx + c * dy + uh / 2) * 1000 / uh;
            for (const KeyRegion& region : garbage)
                if (Inside(region, u, v))
                    line[x] = 0;
            for (const KeyRegion& region : opaque)
                if (Inside(region, u, v))
                    line[x] = 255;
        }
    }
}

} // namespace ovuImage
