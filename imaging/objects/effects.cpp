/*
 * Creates, stores and paints the effects of an object. Every kind shares one EffectValues block in
 * EffectBase, and macro-generated classes put each kind's interface on top of it. For painting,
 * ComposeEffects turns the layer's alpha into a Plane of coverage, then grows, blurs or shifts
 * copies of it and colours them. Lengths pass through Reach, which turns them into bounded pixel
 * counts. EffectMargin adds up the same lengths to tell how much room around the object the outer
 * effects need.
 */
#include "imaging/objects/effectpaint.h"

#include "imaging/answer.h"
#include "imaging/objects/effects.h"
#include "imaging/objects/objectstream.h"
#include "foundation/comerror.h"

#include <QDataStream>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

namespace ovuImage {

namespace {

class EffectBase : public IImageEffect {
public:
    explicit EffectBase(LONG kind) : m_kind(kind) {}
    HRESULT GetEffectKind(LONG* kind) override
    {
        return Answer(kind, m_kind);
    }
    // Creating through CreateImageEffect gives a copy of the same concrete class. The static_cast
    // holds because that function makes only classes derived from EffectBase.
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
    // Holds the fields of all kinds; those a kind does not expose stay 0 unless a stream supplied
    // them.
    EffectValues values;
};

// Setters store what they are given. Limits apply where the values are used: Reach bounds the
// lengths and Colored clamps the opacity.
#define OVU_PROPERTY(Type, Name, field, initial)                                                                       \
    HRESULT Get##Name(Type* value) override                                                                            \
    {                                                                                                                  \
        return Answer(value, values.field);                                                                            \
    }                                                                                                                  \
    HRESULT Set##Name(Type value) override                                                                             \
    {                                                                                                                  \
        values.field = value;                                                                                          \
        return S_OK;                                                                                                   \
    }
// Deriving from both bases lets a dynamic cast from IImageEffect find the kind's interface, which
// is how the design records recognise a kind.
#define OVU_EFFECT_CLASS(Name, kind, VALUES)                                                                           \
    class Name final : public EffectBase, public I##Name##Effect {                                                     \
    public:                                                                                                            \
        Name() : EffectBase(kind) {}                                                                                   \
        VALUES(OVU_PROPERTY)                                                                                           \
    };

OVU_EFFECT_KINDS(OVU_EFFECT_CLASS)

#undef OVU_EFFECT_CLASS
#undef OVU_PROPERTY

// A plane of coverage values 0..1, one per layer pixel.
struct Plane {
    // Values are stored row by row, so pixel (x, y) is at y * w + x.
    int w = 0, h = 0;
    std::vector<float> v;
    Plane(int width, int height) : w(width), h(height), v(size_t(width) * size_t(height), 0.0f) {}
    // Reading outside the plane gives 0, so callers need no bounds test and Shifted fills
    // uncovered edges with nothing.
    float at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t(y) * w + x]; }
};

// Rows are read as 32-bit ARGB pixels, so the layer must have such a format. An alpha of 51
// becomes 0.2.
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
// Columns are summed a row at a time so that the pass walks memory in order.
void BoxPass(Plane& p, int r, bool horizontal)
{
    if (r <= 0)
        return;
    // The divisor stays 2r + 1 at the borders too, so coverage fades there: with r = 1, the first
    // pixel of a fully covered row becomes 2/3.
    const float norm = 1.0f / float(2 * r + 1);
    if (horizontal) {
        std::vector<float> line(size_t(p.w), 0.0f);
        for (int y = 0; y < p.h; ++y) {
            float* row = p.v.data() + size_t(y) * p.w;
            double sum = 0;
            for (int i = 0; i <= std::min(r, p.w - 1); ++i)
                sum += row[i];
            for (int i = 0; i < p.w; ++i) {
                // Results go to a separate line, because the sum still has to subtract the
                // original value of pixels already passed.
                line[size_t(i)] = float(sum) * norm;
                // Moves the window from pixel i to i + 1. With r = 1 and i = 2 it covers 1 to 3,
                // so pixel 4 is added and pixel 1 dropped.
                const int add = i + r + 1, drop = i - r;
                if (add < p.w)
                    sum += row[add];
                if (drop >= 0)
                    sum -= row[drop];
            }
            std::copy(line.begin(), line.end(), row);
        }
        return;
    }
    // The columns need the unchanged input for the same reason, and here it takes a copy of the
    // whole plane.
    const std::vector<float> source = p.v;
    std::vector<double> sums(size_t(p.w), 0.0);
    auto addRow = [&](int y, double sign) {
        const float* row = source.data() + size_t(y) * p.w;
        for (int x = 0; x < p.w; ++x)
            sums[size_t(x)] += sign * row[x];
    };
    for (int y = 0; y <= std::min(r, p.h - 1); ++y)
        addRow(y, 1);
    for (int y = 0; y < p.h; ++y) {
        float* row = p.v.data() + size_t(y) * p.w;
        for (int x = 0; x < p.w; ++x)
            row[x] = float(sums[size_t(x)]) * norm;
        if (y + r + 1 < p.h)
            addRow(y + r + 1, 1);
        if (y - r >= 0)
            addRow(y - r, -1);
    }
}

// A soft blur reaching about `radius` pixels (three box passes).
void Blur(Plane& p, double radius)
{
    // Each pass reaches a third of the radius: 9 gives three passes of 3. A radius below 1.5
    // rounds to 0 and leaves the plane as it is.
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
    // Only pixels covered by more than half take part in the growth. The fainter ones keep their
    // own value through the max below.
    Plane grown = p;
    for (float& value : grown.v)
        value = value > 0.5f ? 1.0f : 0.0f;
    BoxPass(grown, r, true);
    BoxPass(grown, r, false);
    // After the passes, a value above the tiny threshold means a covered pixel lies in reach. A
    // single pixel with r = 2 comes out as 0.04 over a 5 by 5 square, and all of that becomes 1.
    // The threshold ignores rounding residue from the running sums.
    for (size_t i = 0; i < p.v.size(); ++i)
        p.v[i] = std::max(p.v[i], grown.v[i] > 1e-6f ? 1.0f : 0.0f);
}

// Positive dx moves the shape right and positive dy moves it down. What leaves the plane is lost.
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
    // Clamping does not remove a NaN, so an opacity that is not finite is taken as 0.
    const float o = (std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f) * float(color.alphaF());
    for (int y = 0; y < p.h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < p.w; ++x) {
            const float a = std::clamp(p.v[size_t(y) * p.w + x], 0.0f, 1.0f) * o;
            // The format is premultiplied, so the colour channels are scaled by the coverage as
            // well: red 200 at 0.5 is stored as 100 with alpha 128.
            row[x] = qRgba(int(color.red() * a + 0.5f), int(color.green() * a + 0.5f), int(color.blue() * a + 0.5f),
                           int(a * 255 + 0.5f));
        }
    }
    return image;
}

// A length in layer pixels, within 0 and the drawing's reach (stored values are not
// trusted to keep the work small).
double Reach(const EffectDrawing& drawing, LONG units, float length)
{
    // With a reach of 300, a length of 500 pixels becomes 300 and one of -5 becomes 0. An infinite
    // or NaN result also becomes 0. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp requires.
    const double px = drawing.toPixels(units, length);
    return std::isfinite(px) ? std::clamp(px, 0.0, std::max(0.0, drawing.reach)) : 0.0;
}

// Lengths are drawn as whole pixels: a length of 2^31 or more in its units is no size an
// effect can be drawn at.
constexpr float kBeyondInt = 2147483648.0f;

bool Lengthy(const EffectValues& v)
{
    for (float length : {v.distance, v.size, v.spread, v.choke, v.depth, v.soften})
        if (length >= kBeyondInt)
            return true;
    return false;
}

// Values an effect can be given in the effects pages: opacities 0 to 1, angles within a
// turn, a known unit code, lengths from 0, and in relative units (abstract ones are shown
// as relative) no longer than the object's larger side.
bool Plausible(const EffectValues& v)
{
    // The test is written as a negated "in range", so a NaN fails it. A length of 1.5 is refused
    // in relative units and accepted in millimetres.
    const float lengths[] = {v.distance, v.size, v.spread, v.choke, v.depth, v.soften};
    const float longest = v.units == UNITS_RELATIVE || v.units == UNITS_ABSTRACT
                              ? 1.0f
                              : std::numeric_limits<float>::max();
    for (float length : lengths)
        if (!(length >= 0 && length <= longest))
            return false;
    return v.opacity >= 0 && v.opacity <= 1 && v.angle >= -1 && v.angle <= 1 && v.units >= UNITS_DEVICE &&
           v.units <= UNITS_TWIPS;
}

// The largest plane the effects are worked out on.
constexpr double kMaxEffectPixels = double(1 << 19);

// ComposeEffects sorts the effects into its two pictures with this test; a kind not named here
// belongs to the one painted over the object.
bool Beneath(LONG kind)
{
    return kind == EFFECT_DROP_SHADOW || kind == EFFECT_OUTER_GLOW || kind == EFFECT_OUTLINE;
}

} // namespace

QColor ColorFromRef(COLORREF color)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red. The top byte is ignored
    // and the colour comes out opaque.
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
    // The output is cleared before the kind is looked up, so an unknown kind returns E_INVALIDARG
    // with a null pointer.
    effect->reset();
#define OVU_EFFECT_MAKE(Name, code, VALUES)                                                                            \
    if (kind == code) {                                                                                                \
        *effect = std::make_shared<Name>();                                                                            \
        return S_OK;                                                                                                   \
    }
    OVU_EFFECT_KINDS(OVU_EFFECT_MAKE)
#undef OVU_EFFECT_MAKE
    return E_INVALIDARG;
}

// Both outputs must be valid pointers, and they are left unchanged when the answer is false.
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
    // QDataStream writes a float as a double under its double precision setting. Single precision
    // fixes the record at 56 bytes: 4 for the kind, 8, 12 and 4 up to the units, 24 for the
    // lengths and 4 for the modes. The caller's setting is put back afterwards.
    const QDataStream::FloatingPointPrecision precision = stream.floatingPointPrecision();
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << qint32(kind) << v.opacity << v.angle << quint32(v.color) << quint32(v.highlightColor)
           << quint32(v.shadowColor) << qint32(v.units) << v.distance << v.size << v.spread << v.choke << v.depth
           << v.soften << qint16(v.mode) << qint16(v.mode2);
    stream.setFloatingPointPrecision(precision);
}

// The output is assigned only on success. Rejected values also mark the stream corrupt, so a
// caller that looks only at the stream's status notices them.
bool ReadImageEffect(QDataStream& stream, ImageEffectPtr* effect)
{
    const QDataStream::FloatingPointPrecision precision = stream.floatingPointPrecision();
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // The values' own types are the stored widths: they are read in place, as written.
    static_assert(std::is_same_v<COLORREF, quint32> && std::is_same_v<LONG, qint32> && std::is_same_v<SHORT, qint16>);
    qint32 kind = 0;
    EffectValues v;
    stream >> kind >> v.opacity >> v.angle >> v.color >> v.highlightColor >> v.shadowColor >> v.units >> v.distance
        >> v.size >> v.spread >> v.choke >> v.depth >> v.soften >> v.mode >> v.mode2;
    // Restored before the first return, so the caller's precision survives a failed read too.
    stream.setFloatingPointPrecision(precision);
    if (stream.status() != QDataStream::Ok)
        return false;
    ImageEffectPtr made;
    // This case exists for its message. It arises only in units other than relative and abstract,
    // where Plausible already limits lengths to 1.
    if (Plausible(v) && Lengthy(v)) {
        SetErrorInfoDescription(HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
                                QStringLiteral("An effect of the design is too large to be drawn: its lengths must "
                                               "stay below 2147483648."));
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    if (!Plausible(v) || FAILED(CreateImageEffect(kind, &made))) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    static_cast<EffectBase*>(made.get())->values = v;
    *effect = made;
    return true;
}

// Effects overlap around the same object, so the widest one decides and they are not summed. A
// shadow with distance 10, size 5 and spread 3 needs 18 pixels, which outdoes a glow of 12 and
// returns 19. Effects inside the object add nothing.
double EffectMargin(const QVector<ImageEffectPtr>& effects, const EffectDrawing& drawing)
{
    double margin = 0;
    for (const ImageEffectPtr& effect : effects) {
        LONG kind = 0;
        EffectValues v;
        if (!GetEffectValues(effect.get(), &kind, &v))
            continue;
        auto px = [&](float length) { return Reach(drawing, v.units, length); };
        switch (kind) {
        case EFFECT_DROP_SHADOW:
            // The distance counts in full whatever the angle, so the margin suffices for a shadow
            // in any direction.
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

// Gives an upper bound without knowing how units map to pixels: each length is taken as the whole
// side, even a zero one. A single drop shadow on a side of 100 gives 3 * 100 + 1 = 301. An object
// without effects gives 0.
double EffectReachAtMost(IObjectEffects& object, double side)
{
    LONG count = 0;
    if (FAILED(object.GetEffectCount(&count)) || count <= 0)
        return 0;
    QVector<ImageEffectPtr> effects;
    for (LONG i = 0; i < count; ++i) {
        ImageEffectPtr effect;
        if (SUCCEEDED(object.GetEffect(i, &effect)))
            effects.append(effect);
    }
    EffectDrawing longest;
    longest.toPixels = [side](LONG, double) { return side; };
    longest.reach = side;
    return EffectMargin(effects, longest);
}

QImage ComposeEffects(QImage layer, const QVector<ImageEffectPtr>& effects, const EffectDrawing& drawing)
{
    // Effects are soft: on a large layer they are worked out on a smaller copy and drawn
    // scaled up, which keeps their work bounded whatever their lengths.
    const double area = double(layer.width()) * layer.height();
    // The limit is on area, so the factor for each side is a square root. A layer of 2048 by 1024
    // has four times the allowed 524288 pixels, which gives f = 0.5 and a copy of 1024 by 512.
    const double f = area > kMaxEffectPixels ? std::sqrt(kMaxEffectPixels / area) : 1.0;
    QImage reduced;
    if (f < 1.0)
        reduced = layer
                      .scaled(std::max(1, int(layer.width() * f)), std::max(1, int(layer.height() * f)),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Not a copy of the layer, which is painted on at the end.
    const QImage& small = f < 1.0 ? reduced : layer;
    const Plane alpha = AlphaOf(small);
    // Lengths and their bound shrink by the same factor as the copy, so the effects keep their
    // proportions when scaled up again.
    EffectDrawing local = drawing;
    local.toPixels = [&](LONG units, double length) { return drawing.toPixels(units, length) * f; };
    local.reach = drawing.reach * f;
    // The effects beneath and over the object each gather in one picture of the plane's
    // size, scaled once onto the result.
    QImage gathered;
    QPainter gather;
    auto paint = [&](const QImage& image) { gather.drawImage(0, 0, image); };
    auto draw = [&](bool beneath) {
        // Each call starts a new transparent picture, so the one returned earlier keeps its
        // content.
        gathered = QImage(small.size(), QImage::Format_ARGB32_Premultiplied);
        gathered.fill(Qt::transparent);
        gather.begin(&gathered);
        for (const ImageEffectPtr& effect : effects) {
            LONG kind = 0;
            EffectValues v;
            if (!GetEffectValues(effect.get(), &kind, &v) || Beneath(kind) != beneath)
                continue;
            auto px = [&](float length) { return Reach(local, v.units, length); };
            // What lies beneath is the shape grown, then blurred, in the effect's colour: a
            // glow is a shadow not shifted, an outline a glow not blurred.
            auto cast = [&](Plane shape, double grow, double blur) {
                // The shape arrives by value, so growing and blurring it leaves `alpha` unchanged
                // for the effects that follow.
                Dilate(shape, grow);
                Blur(shape, blur);
                paint(Colored(shape, drawing.color(ColorFromRef(v.color)), v.opacity));
            };
            switch (kind) {
            case EFFECT_DROP_SHADOW: {
                const double distance = px(v.distance);
                // Angles are stored as fractions of a turn. Image rows run downward, hence the
                // minus before the sine: distance 10 at angle 0.25 shifts the shadow by (0, -10),
                // straight up.
                const double t = std::isfinite(v.angle) ? 2 * M_PI * v.angle : 0.0;
                cast(Shifted(alpha, int(std::lround(distance * std::cos(t))), int(std::lround(-distance * std::sin(t)))),
                     px(v.spread), px(v.size));
                break;
            }
            case EFFECT_OUTER_GLOW:
                // Size and spread swap roles between the two kinds: here size grows the shape and
                // spread blurs it, while in a drop shadow spread grows and size blurs.
                cast(alpha, px(v.size), px(v.spread));
                break;
            case EFFECT_OUTLINE:
                cast(alpha, px(v.size), 0);
                break;
            case EFFECT_INNER_GLOW: {
                // Works from the inverse: the empty area grows into the object by the size and is
                // softened by the choke. Beyond the plane counts as 0, so the glow starts only
                // from empty pixels within the layer, not from its border.
                Plane outside = alpha;
                for (float& value : outside.v)
                    value = 1.0f - value;
                Dilate(outside, px(v.size));
                Blur(outside, px(v.choke));
                // Multiplying by the object's own coverage keeps the glow inside its shape.
                for (size_t i = 0; i < outside.v.size(); ++i)
                    outside.v[i] *= alpha.v[i];
                paint(Colored(outside, drawing.color(ColorFromRef(v.color)), v.opacity));
                break;
            }
            case EFFECT_BEVEL_EMBOSS: {
                // Light from the top left: edges facing it lighten, the others darken.
                Plane soft = alpha;
                Blur(soft, px(v.size) + px(v.soften));
                // The relief is offset by half the size, but at least one pixel, since with no
                // shift the differences below would all be zero. A size of 8 pixels gives 4.
                const int d = std::max(1, int(std::lround(px(v.size) / 2)));
                const Plane up = Shifted(soft, d, d), down = Shifted(soft, -d, -d);
                Plane light(alpha.w, alpha.h), shade(alpha.w, alpha.h);
                // The depth acts as a switch: any value above 0 gives full relief, and 0 gives
                // none.
                const float depth = v.depth > 0 ? 1.0f : 0.0f;
                for (size_t i = 0; i < alpha.v.size(); ++i) {
                    // Subtracting the copy moved down and right leaves a positive value where
                    // coverage rises from the top left, the lit edge. The shade uses the opposite
                    // shift. Doubling can exceed 1, which Colored clamps.
                    light.v[i] = std::clamp(soft.v[i] - up.v[i], 0.0f, 1.0f) * alpha.v[i] * depth * 2;
                    shade.v[i] = std::clamp(soft.v[i] - down.v[i], 0.0f, 1.0f) * alpha.v[i] * depth * 2;
                }
                paint(Colored(light, drawing.color(ColorFromRef(v.highlightColor)), v.opacity));
                paint(Colored(shade, drawing.color(ColorFromRef(v.shadowColor)), v.opacity));
                break;
            }
            default:
                break;
            }
        }
        // The painter has to let go of the picture before it is handed out and before the next
        // call begins on a new one.
        gather.end();
        return gathered;
    };
    // The layer itself becomes the result: what lies beneath goes behind the object.
    const QImage under = draw(true), over = draw(false);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // DestinationOver paints only where the layer is not yet opaque, which puts the shadows behind
    // the object without a second image.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    // The target rectangle is the full layer, so a picture worked out at reduced size is stretched
    // back here.
    painter.drawImage(QRectF(layer.rect()), under);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(layer.rect()), over);
    // Ends painting on the layer before it is returned.
    painter.end();
    return layer;
}

} // namespace ovuImage
