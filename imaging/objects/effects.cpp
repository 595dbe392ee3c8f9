#include "imaging/objects/effectpaint.h"

#include "imaging/objects/imageobjectbase.h"

#include <QDataStream>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovuImage {

namespace {

constexpr double kPi = 3.14159265358979323846;

class EffectBase : public IImageEffect {
public:
    explicit EffectBase(LONG kind) : m_kind(kind) {}
    HRESULT GetEffectKind(LONG* kind) override
    {
        if (!kind)
            return E_POINTER;
        *kind = m_kind;
        return S_OK;
    }
    HRESULT Clone(ImageEffectPtr* copy) override
    {
        if (!copy)
            return E_POINTER;
        HRESULT hr = CreateImageEffect(m_kind, copy);
        if (SUCCEEDED(hr))
            static_cast<EffectBase*>(copy->get())->values = values;
        return hr;
    }
    LONG m_kind;
    EffectValues values;
};

#define OVU_PROPERTY(Type, Name, field)                                                                                \
    HRESULT Get##Name(Type* value) override                                                                            \
    {                                                                                                                  \
        if (!value)                                                                                                    \
            return E_POINTER;                                                                                          \
        *value = values.field;                                                                                         \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT Set##Name(Type value) override                                                                             \
    {                                                                                                                  \
        values.field = value;                                                                                          \
        return S_OK;                                                                                                   \
    }

class DropShadow final : public EffectBase, public IDropShadowEffect {
public:
    DropShadow() : EffectBase(EFFECT_DROP_SHADOW) {}
    OVU_PROPERTY(float, Opacity, opacity)
    OVU_PROPERTY(float, Angle, angle)
    OVU_PROPERTY(COLORREF, Color, color)
    OVU_PROPERTY(LONG, Units, units)
    OVU_PROPERTY(float, Distance, distance)
    OVU_PROPERTY(float, Size, size)
    OVU_PROPERTY(float, Spread, spread)
};

class OuterGlow final : public EffectBase, public IOuterGlowEffect {
public:
    OuterGlow() : EffectBase(EFFECT_OUTER_GLOW) {}
    OVU_PROPERTY(float, Opacity, opacity)
    OVU_PROPERTY(COLORREF, Color, color)
    OVU_PROPERTY(LONG, Units, units)
    OVU_PROPERTY(float, Size, size)
    OVU_PROPERTY(float, Spread, spread)
};

class InnerGlow final : public EffectBase, public IInnerGlowEffect {
public:
    InnerGlow() : EffectBase(EFFECT_INNER_GLOW) {}
    OVU_PROPERTY(SHORT, Mode, mode)
    OVU_PROPERTY(float, Opacity, opacity)
    OVU_PROPERTY(COLORREF, Color, color)
    OVU_PROPERTY(LONG, Units, units)
    OVU_PROPERTY(float, Size, size)
    OVU_PROPERTY(float, Choke, choke)
};

class Outline final : public EffectBase, public IOutlineEffect {
public:
    Outline() : EffectBase(EFFECT_OUTLINE) {}
    OVU_PROPERTY(float, Opacity, opacity)
    OVU_PROPERTY(COLORREF, Color, color)
    OVU_PROPERTY(LONG, Units, units)
    OVU_PROPERTY(float, Size, size)
};

class BevelEmboss final : public EffectBase, public IBevelEmbossEffect {
public:
    BevelEmboss() : EffectBase(EFFECT_BEVEL_EMBOSS) {}
    OVU_PROPERTY(SHORT, Mode, mode)
    OVU_PROPERTY(float, Opacity, opacity)
    OVU_PROPERTY(COLORREF, HighlightColor, highlightColor)
    OVU_PROPERTY(COLORREF, ShadowColor, shadowColor)
    OVU_PROPERTY(SHORT, Mode2, mode2)
    OVU_PROPERTY(LONG, Units, units)
    OVU_PROPERTY(float, Depth, depth)
    OVU_PROPERTY(float, Size, size)
    OVU_PROPERTY(float, Soften, soften)
};

#undef OVU_PROPERTY

// A plane of coverage values 0..1, one per layer pixel.
struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;
    Plane(int width, int height) : w(width), h(height), v(size_t(width) * size_t(height), 0.0f) {}
    float at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t(y) * w + x]; }
};

Plane AlphaOf(const QImage& layer)
{
    Plane p(layer.width(), layer.height());
    for (int y = 0; y < p.h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < p.w; ++x)
            p.v[size_t(y) * p.w + x] = qAlpha(row[x]) / 255.0f;
    }
    return p;
}

// One box pass of radius r along rows (horizontal) or columns; outside counts as 0.
void BoxPass(Plane& p, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int lines = horizontal ? p.h : p.w;
    const int length = horizontal ? p.w : p.h;
    std::vector<float> line(size_t(length), 0.0f);
    const float norm = 1.0f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto idx = [&](int i) { return horizontal ? size_t(l) * p.w + i : size_t(i) * p.w + l; };
        double sum = 0;
        for (int i = 0; i <= std::min(r, length - 1); ++i)
            sum += p.v[idx(i)];
        for (int i = 0; i < length; ++i) {
            line[size_t(i)] = float(sum) * norm;
            const int add = i + r + 1, drop = i - r;
            if (add < length)
                sum += p.v[idx(add)];
            if (drop >= 0)
                sum -= p.v[idx(drop)];
        }
        for (int i = 0; i < length; ++i)
            p.v[idx(i)] = line[size_t(i)];
    }
}

// A soft blur reaching about `radius` pixels (three box passes).
void Blur(Plane& p, double radius)
{
    const int r = int(std::lround(radius / 3.0));
    if (r <= 0)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(p, r, true);
        BoxPass(p, r, false);
    }
}

// Grows the covered shape by r pixels (a square reach): any coverage in reach counts.
void Dilate(Plane& p, double radius)
{
    const int r = int(std::lround(radius));
    if (r <= 0)
        return;
    Plane grown = p;
    for (float& value : grown.v)
        value = value > 0.5f ? 1.0f : 0.0f;
    BoxPass(grown, r, true);
    BoxPass(grown, r, false);
    for (size_t i = 0; i < p.v.size(); ++i)
        p.v[i] = std::max(p.v[i], grown.v[i] > 1e-6f ? 1.0f : 0.0f);
}

Plane Shifted(const Plane& p, int dx, int dy)
{
    Plane s(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            s.v[size_t(y) * p.w + x] = p.at(x - dx, y - dy);
    return s;
}

QImage Colored(const Plane& p, const QColor& color, float opacity)
{
    QImage image(p.w, p.h, QImage::Format_ARGB32_Premultiplied);
    const float o = std::clamp(opacity, 0.0f, 1.0f) * float(color.alphaF());
    for (int y = 0; y < p.h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < p.w; ++x) {
            const float a = std::clamp(p.v[size_t(y) * p.w + x], 0.0f, 1.0f) * o;
            row[x] = qRgba(int(color.red() * a + 0.5f), int(color.green() * a + 0.5f), int(color.blue() * a + 0.5f),
                           int(a * 255 + 0.5f));
        }
    }
    return image;
}

bool Beneath(LONG kind)
{
    return kind == EFFECT_DROP_SHADOW || kind == EFFECT_OUTER_GLOW || kind == EFFECT_OUTLINE;
}

} // namespace

QColor ColorFromRef(COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

COLORREF ColorToRef(const QColor& color)
{
    return COLORREF(color.red()) | (COLORREF(color.green()) << 8) | (COLORREF(color.blue()) << 16);
}

HRESULT CreateImageEffect(LONG kind, ImageEffectPtr* effect)
{
    if (!effect)
        return E_POINTER;
    effect->reset();
    switch (kind) {
    case EFFECT_DROP_SHADOW:
        *effect = std::make_shared<DropShadow>();
        break;
    case EFFECT_OUTER_GLOW:
        *effect = std::make_shared<OuterGlow>();
        break;
    case EFFECT_INNER_GLOW:
        *effect = std::make_shared<InnerGlow>();
        break;
    case EFFECT_OUTLINE:
        *effect = std::make_shared<Outline>();
        break;
    case EFFECT_BEVEL_EMBOSS:
        *effect = std::make_shared<BevelEmboss>();
        break;
    default:
        return E_INVALIDARG;
    }
    return S_OK;
}

bool GetEffectValues(IImageEffect* effect, LONG* kind, EffectValues* values)
{
    auto* base = dynamic_cast<EffectBase*>(effect);
    if (!base)
        return false;
    *kind = base->m_kind;
    *values = base->values;
    return true;
}

// Effect form: kind int32, then opacity, angle (float), color, highlight, shadow (uint32),
// units (int32), distance, size, spread, choke, depth, soften (float), mode, mode2 (int16).
void WriteImageEffect(QDataStream& stream, IImageEffect* effect)
{
    LONG kind = 0;
    EffectValues v;
    if (!GetEffectValues(effect, &kind, &v)) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    const QDataStream::FloatingPointPrecision precision = stream.floatingPointPrecision();
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << qint32(kind) << v.opacity << v.angle << quint32(v.color) << quint32(v.highlightColor)
           << quint32(v.shadowColor) << qint32(v.units) << v.distance << v.size << v.spread << v.choke << v.depth
           << v.soften << qint16(v.mode) << qint16(v.mode2);
    stream.setFloatingPointPrecision(precision);
}

bool ReadImageEffect(QDataStream& stream, ImageEffectPtr* effect)
{
    const QDataStream::FloatingPointPrecision precision = stream.floatingPointPrecision();
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    qint32 kind = 0, units = 0;
    quint32 color = 0, highlight = 0, shadow = 0;
    qint16 mode = 0, mode2 = 0;
    EffectValues v;
    stream >> kind >> v.opacity >> v.angle >> color >> highlight >> shadow >> units >> v.distance >> v.size >>
        v.spread >> v.choke >> v.depth >> v.soften >> mode >> mode2;
    stream.setFloatingPointPrecision(precision);
    if (stream.status() != QDataStream::Ok)
        return false;
    ImageEffectPtr made;
    if (FAILED(CreateImageEffect(kind, &made))) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    v.color = color;
    v.highlightColor = highlight;
    v.shadowColor = shadow;
    v.units = units;
    v.mode = mode;
    v.mode2 = mode2;
    static_cast<EffectBase*>(made.get())->values = v;
    *effect = made;
    return true;
}

double EffectMargin(const QVector<ImageEffectPtr>& effects, const EffectDrawing& drawing)
{
    double margin = 0;
    for (const ImageEffectPtr& effect : effects) {
        LONG kind = 0;
        EffectValues v;
        if (!GetEffectValues(effect.get(), &kind, &v))
            continue;
        auto px = [&](float length) { return std::fabs(drawing.toPixels(v.units, length)); };
        switch (kind) {
        case EFFECT_DROP_SHADOW:
            margin = std::max(margin, px(v.distance) + px(v.size) + px(v.spread));
            break;
        case EFFECT_OUTER_GLOW:
            margin = std::max(margin, px(v.size) + px(v.spread));
            break;
        case EFFECT_OUTLINE:
            margin = std::max(margin, px(v.size));
            break;
        default:
            break;
        }
    }
    return std::ceil(margin) + 1;
}

QImage ComposeEffects(const QImage& layer, const QVector<ImageEffectPtr>& effects, const EffectDrawing& drawing)
{
    const Plane alpha = AlphaOf(layer);
    QImage result(layer.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    auto draw = [&](bool beneath) {
        for (const ImageEffectPtr& effect : effects) {
            LONG kind = 0;
            EffectValues v;
            if (!GetEffectValues(effect.get(), &kind, &v) || Beneath(kind) != beneath)
                continue;
            auto px = [&](float length) { return std::max(0.0, drawing.toPixels(v.units, length)); };
            switch (kind) {
            case EFFECT_DROP_SHADOW: {
                const double distance = drawing.toPixels(v.units, v.distance);
                const double t = 2 * kPi * v.angle;
                Plane shadow = Shifted(alpha, int(std::lround(distance * std::cos(t))),
                                       int(std::lround(-distance * std::sin(t))));
                Dilate(shadow, px(v.spread));
                Blur(shadow, px(v.size));
                painter.drawImage(0, 0, Colored(shadow, drawing.color(ColorFromRef(v.color)), v.opacity));
                break;
            }
            case EFFECT_OUTER_GLOW: {
                Plane glow = alpha;
                Dilate(glow, px(v.size));
                Blur(glow, px(v.spread));
                painter.drawImage(0, 0, Colored(glow, drawing.color(ColorFromRef(v.color)), v.opacity));
                break;
            }
            case EFFECT_OUTLINE: {
                Plane line = alpha;
                Dilate(line, px(v.size));
                painter.drawImage(0, 0, Colored(line, drawing.color(ColorFromRef(v.color)), v.opacity));
                break;
            }
            case EFFECT_INNER_GLOW: {
                Plane outside = alpha;
                for (float& value : outside.v)
                    value = 1.0f - value;
                Dilate(outside, px(v.size));
                Blur(outside, px(v.choke));
                for (size_t i = 0; i < outside.v.size(); ++i)
                    outside.v[i] *= alpha.v[i];
                painter.drawImage(0, 0, Colored(outside, drawing.color(ColorFromRef(v.color)), v.opacity));
                break;
            }
            case EFFECT_BEVEL_EMBOSS: {
                // Light from the top left: edges facing it lighten, the others darken.
                Plane soft = alpha;
                Blur(soft, px(v.size) + px(v.soften));
                const int d = std::max(1, int(std::lround(px(v.size) / 2)));
                const Plane up = Shifted(soft, d, d), down = Shifted(soft, -d, -d);
                Plane light(alpha.w, alpha.h), shade(alpha.w, alpha.h);
                const float depth = v.depth > 0 ? 1.0f : 0.0f;
                for (size_t i = 0; i < alpha.v.size(); ++i) {
                    light.v[i] = std::clamp(soft.v[i] - up.v[i], 0.0f, 1.0f) * alpha.v[i] * depth * 2;
                    shade.v[i] = std::clamp(soft.v[i] - down.v[i], 0.0f, 1.0f) * alpha.v[i] * depth * 2;
                }
                painter.drawImage(0, 0, Colored(light, drawing.color(ColorFromRef(v.highlightColor)), v.opacity));
                painter.drawImage(0, 0, Colored(shade, drawing.color(ColorFromRef(v.shadowColor)), v.opacity));
                break;
            }
            default:
                break;
            }
        }
    };
    draw(true);
    painter.drawImage(0, 0, layer);
    draw(false);
    painter.end();
    return result;
}

} // namespace ovuImage
