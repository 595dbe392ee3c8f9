/*
 * Recolours pictures through colour filters and implements the design objects that show another
 * object as their content. A filter holds a few values, which ApplyColorFilter turns into lookup
 * tables before it rewrites an image pixel by pixel. ImageHolder fits its content to its own
 * frame; LabeledImage can draw the same thing into an off-screen layer, filter that and put it
 * back on the painter; PageArea adds a stored kind and name. Each derived class saves its own
 * fields ahead of the holder's content, and loading has to read them in that order.
 */
#include "imaging/objects/kindclasses.h"
#include "imaging/answer.h"
#include "imaging/objects/objectstream.h"
#include "imaging/objects/objectsupport.h"

#include <QDataStream>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace ovuImage {

namespace {

// 33,554,432 pixels, which is 128 MiB for a layer of four bytes a pixel. LabeledImage draws a
// larger box without its filter instead of allocating the layer.
constexpr qint64 kMaxFilterPixels = qint64(1) << 25;

// ---------------------------------------------------------------------------------------
// Colour filters

class FilterBase : public IColorFilter {
public:
    explicit FilterBase(LONG kind) : kind(kind) {}
    HRESULT GetFilterKind(LONG* out) override
    {
        return Answer(out, kind);
    }
    // Lets a cloned object own its filter without knowing the filter's concrete class.
    virtual ColorFilterPtr Copy() const = 0;

    LONG kind;
    // Stays finite and above 0, because ToneTable divides by it.
    float gamma = 1.0f;
    // Added to 1 to give the slope around level 128: 0 changes nothing and -1 turns every level
    // into 128.
    float contrast = 0.0f;
    float saturation = 0.0f;
    // Degrees in 0 to 359; the setter and the stream reader both wrap into that range.
    SHORT hue = 30;
};

// The finite test is needed beside the comparison, since NaN <= 0 is false. A refused value leaves
// the field as it was.
HRESULT SetGammaValue(float value, float* field)
{
    if (!std::isfinite(value) || value <= 0)
        return E_INVALIDARG;
    *field = value;
    return S_OK;
}

// Any finite factor passes, negative ones too: a contrast of -2 gives the slope -1, which mirrors
// the levels around 128.
HRESULT SetFactor(float value, float* field)
{
    if (!std::isfinite(value))
        return E_INVALIDARG;
    *field = value;
    return S_OK;
}

// Every kind has a gamma and a contrast; each is copied whole.
template <class Self, class... Interfaces>
class Filter : public FilterBase, public Interfaces... {
public:
    using FilterBase::FilterBase;
    // The cast down to Self makes the copy constructor of the concrete class run, so fields
    // without an accessor in that class are copied as well.
    ColorFilterPtr Copy() const override { return std::make_shared<Self>(static_cast<const Self&>(*this)); }
    HRESULT GetGamma(float* v) override { return Answer(v, gamma); }
    HRESULT SetGamma(float v) override { return SetGammaValue(v, &gamma); }
    HRESULT GetContrast(float* v) override { return Answer(v, contrast); }
    HRESULT SetContrast(float v) override { return SetFactor(v, &contrast); }
};

class BlackWhiteFilter final : public Filter<BlackWhiteFilter, IBlackWhiteFilter, IBlackWhiteFilterTone> {
public:
    BlackWhiteFilter() : Filter(FILTER_BLACK_WHITE) {}
};

class SepiaFilter final : public Filter<SepiaFilter, ISepiaFilter, ISepiaFilterTone> {
public:
    SepiaFilter() : Filter(FILTER_SEPIA) {}
    HRESULT GetHue(SHORT* v) override { return Answer(v, hue); }
    // Wraps and never refuses. The second modulo is there because % keeps the sign in C++: -30
    // gives -30, then 330, and 725 gives 5.
    HRESULT SetHue(SHORT v) override
    {
        hue = SHORT(((v % 360) + 360) % 360);
        return S_OK;
    }
};

class CrossProcessFilter final : public Filter<CrossProcessFilter, ICrossProcessFilter> {
public:
    CrossProcessFilter() : Filter(FILTER_CROSS_PROCESS) {}
    HRESULT GetSaturation(float* v) override { return Answer(v, saturation); }
    HRESULT SetSaturation(float v) override { return SetFactor(v, &saturation); }
};

int Clamp255(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Gamma is applied first, then contrast around 128. With gamma 2 and contrast 0, level 64 becomes
// 128; with gamma 1 and contrast 0.5, level 200 becomes 72 * 1.5 + 128 = 236.
std::array<int, 256> ToneTable(float gamma, float contrast)
{
    std::array<int, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const double g = 255.0 * std::pow(v / 255.0, 1.0 / gamma);
        table[size_t(v)] = Clamp255((g - 128.0) * (1.0 + contrast) + 128.0);
    }
    return table;
}

// The weights add up to 1000 and the 500 rounds to nearest, so white gives exactly 255 and the
// result can index a 256-entry table. Pure red gives 76.
int Grey(int r, int g, int b)
{
    return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

} // namespace

HRESULT CreateColorFilter(LONG kind, ColorFilterPtr* filter)
{
    if (!filter)
        return E_POINTER;
    // Cleared before the kind is looked at, so an unknown kind leaves the caller with a null
    // filter and not with its old one.
    filter->reset();
    switch (kind) {
    case FILTER_BLACK_WHITE:
        *filter = std::make_shared<BlackWhiteFilter>();
        return S_OK;
    case FILTER_SEPIA:
        *filter = std::make_shared<SepiaFilter>();
        return S_OK;
    case FILTER_CROSS_PROCESS:
        *filter = std::make_shared<CrossProcessFilter>();
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

// Does nothing for a null filter, for one not derived from FilterBase, or for a null image. An
// image in a format other than the three tested below comes back as ARGB32.
void ApplyColorFilter(IColorFilter* filter, QImage* image)
{
    auto* f = dynamic_cast<FilterBase*>(filter);
    if (!f || image->isNull())
        return;
    const bool premultiplied = image->format() == QImage::Format_ARGB32_Premultiplied;
    if (!premultiplied && image->format() != QImage::Format_ARGB32 && image->format() != QImage::Format_RGB32)
        *image = image->convertToFormat(QImage::Format_ARGB32);
    // The tables are worked out once per call, so the pixel loop needs no pow or HSL conversion.
    const std::array<int, 256> tone = ToneTable(f->gamma, f->contrast);
    // Per grey level: the colour it becomes.
    std::array<QRgb, 256> sepia{};
    if (f->kind == FILTER_SEPIA) {
        // Hue and a saturation of 0.4 are fixed while the toned grey becomes the lightness, so
        // black and white stay as they are and the levels between take the tint.
        for (int v = 0; v < 256; ++v)
            sepia[size_t(v)] = QColor::fromHslF(f->hue / 360.0, 0.4, tone[size_t(v)] / 255.0).rgb();
    }
    std::array<int, 256> crossR{}, crossG{}, crossB{};
    if (f->kind == FILTER_CROSS_PROCESS) {
        for (int v = 0; v < 256; ++v) {
            const double x = v / 255.0;
            // An S-curve through 0, 0.5 and 1: x = 0.25 gives about 0.16 and x = 0.75 about 0.84.
            // Red mixes in more of it than green does.
            const double s = x * x * (3 - 2 * x); // deeper shadows, brighter highlights
            crossR[size_t(v)] = Clamp255(255 * (0.4 * x + 0.6 * s));
            crossG[size_t(v)] = Clamp255(255 * (0.7 * x + 0.3 * s));
            // Black gets a blue of 40 and white only about 219.
            crossB[size_t(v)] = Clamp255(40 + 0.7 * v); // lifted, flattened blue
        }
    }
    for (int y = 0; y < image->height(); ++y) {
        // The non-const scanLine detaches the image, so other QImage copies sharing its pixels
        // keep their colours.
        QRgb* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < image->width(); ++x) {
            QRgb p = row[x];
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            // The tables expect full colour values. Premultiplied channels are already scaled down
            // by alpha, so half-transparent pixels would be looked up as too dark.
            if (premultiplied)
                p = qUnpremultiply(p);
            int r = qRed(p), g = qGreen(p), b = qBlue(p);
            switch (f->kind) {
            case FILTER_BLACK_WHITE: {
                const int v = tone[size_t(Grey(r, g, b))];
                r = g = b = v;
                break;
            }
            case FILTER_SEPIA: {
                const QRgb s = sepia[size_t(Grey(r, g, b))];
                r = qRed(s);
                g = qGreen(s);
                b = qBlue(s);
                break;
            }
            default: {
                const int grey = Grey(r, g, b);
                // Moves each channel away from the pixel's grey, or towards it for a negative
                // saturation: red 200 over grey 100 with saturation 0.5 gives 250, and saturation
                // -1 gives the grey itself. Clamping keeps the index inside the tone table, whose
                // result then indexes the curve.
                const double k = 1.0 + f->saturation;
                r = crossR[size_t(tone[size_t(Clamp255(grey + (r - grey) * k))])];
                g = crossG[size_t(tone[size_t(Clamp255(grey + (g - grey) * k))])];
                b = crossB[size_t(tone[size_t(Clamp255(grey + (b - grey) * k))])];
                break;
            }
            }
            const QRgb out = qRgba(r, g, b, a);
            row[x] = premultiplied ? qPremultiply(out) : out;
        }
    }
}

// Filter form: kind u8 (0 none), then gamma, contrast, saturation (double), hue int16.
void WriteColorFilter(QDataStream& stream, const ColorFilterPtr& filter)
{
    // A null pointer also fails this cast, so no filter is stored as the single byte 0. For a real
    // filter all values follow, whether its kind uses them or not, which spares the reader a
    // layout per kind.
    auto* f = dynamic_cast<FilterBase*>(filter.get());
    if (!f) {
        stream << quint8(0);
        return;
    }
    stream << quint8(f->kind) << double(f->gamma) << double(f->contrast) << double(f->saturation) << qint16(f->hue);
}

bool ReadColorFilter(QDataStream& stream, ColorFilterPtr* filter)
{
    // The values are stored straight into the fields, past the setters, so the setters' rules are
    // checked here again. A gamma of 1e-60 is positive as a double but 0 as a float and is
    // refused. The caller's filter is assigned only after every check has passed.
    return objectstream::ReadLedValue(stream, filter, [&](quint8 kind) {
        double gamma = 1, contrast = 0, saturation = 0;
        qint16 hue = 0;
        stream >> gamma >> contrast >> saturation >> hue;
        ColorFilterPtr made;
        // Checked as the floats they are kept in, so that what is read here is written and read again.
        if (stream.status() != QDataStream::Ok || FAILED(CreateColorFilter(kind, &made)) ||
            !std::isfinite(float(gamma)) || float(gamma) <= 0 || !std::isfinite(float(contrast)) ||
            !std::isfinite(float(saturation)))
            return objectstream::Fail(stream);
        auto* f = static_cast<FilterBase*>(dynamic_cast<FilterBase*>(made.get()));
        f->gamma = float(gamma);
        f->contrast = float(contrast);
        f->saturation = float(saturation);
        f->hue = SHORT(((hue % 360) + 360) % 360);
        *filter = made;
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Image holder

ImageHolder::ImageHolder() : CopiedKind(KIND_IMAGE_HOLDER) {}
ImageHolder::ImageHolder(LONG kind) : CopiedKind(kind) {}

// The content is cloned, so later changes to it do not show in the other holder. The access sinks
// are not carried over: they were advised on the original.
ImageHolder::ImageHolder(const ImageHolder& other)
    : CopiedKind(other), IImageHolder(), IImageAccessSource()
{
    if (other.m_content)
        other.m_content->Clone(&m_content);
}

// The placement has no storage of its own here; it reads and writes the object's fit mode.
HRESULT ImageHolder::GetPlacement(HolderPlacement* placement)
{
    if (!placement)
        return E_POINTER;
    return GetFitMode(&placement->fitMode);
}

HRESULT ImageHolder::SetPlacement(const HolderPlacement& placement)
{
    return SetFitMode(placement.fitMode);
}

HRESULT ImageHolder::GetContent(ImageObjectPtr* content)
{
    return Answer(content, m_content);
}

HRESULT ImageHolder::SetContent(const ImageObjectPtr& content)
{
    // A holder that ended up inside its own content would make DrawHeld call itself without end.
    if (content && ObjectHolds(content.get(), this, 0))
        return E_INVALIDARG;
    if (content == m_content)
        return S_OK;
    m_content = content;
    // What the program puts in while the holder asks for its picture is no design change.
    if (m_accessing == 0)
        Changed();
    return S_OK;
}

HRESULT ImageHolder::Advise(const std::shared_ptr<IImageAccessEvents>& sink, DWORD* cookie)
{
    return m_accessSinks.Advise(sink, cookie);
}

// This one override takes cookies of both kinds: one that is unknown among the access sinks is
// passed on to the base class.
HRESULT ImageHolder::Unadvise(DWORD cookie)
{
    return m_accessSinks.Unadvise(cookie) ? S_OK : ImageObjectBase::Unadvise(cookie);
}

HRESULT ImageHolder::DrawBracketed(const std::function<HRESULT()>& draw)
{
    // The list holds its sinks weakly. Strong references taken up front keep each sink alive
    // through the draw and give every BeginAccess its EndAccess, even if a sink unadvises itself
    // in between.
    QVector<std::shared_ptr<IImageAccessEvents>> sinks;
    for (const auto& entry : m_accessSinks.All()) {
        if (auto sink = entry.second.lock())
            sinks.append(sink);
    }
    IUnknown* self = static_cast<IImageObject*>(this);
    // Raised before BeginAccess, because that is where a sink may call SetContent. A count, not a
    // flag, stays right when draws of the same holder nest.
    ++m_accessing;
    for (const auto& sink : sinks)
        sink->BeginAccess(self);
    HRESULT hr = E_UNEXPECTED;
    // An exception from the draw must not skip the EndAccess calls or the decrement below, so it
    // is turned into E_UNEXPECTED.
    try {
        hr = draw();
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    for (const auto& sink : sinks)
        sink->EndAccess(self);
    // Lowered only after the EndAccess calls, so a sink that takes its picture out again there
    // reports no design change either.
    --m_accessing;
    return hr;
}

HRESULT ImageHolder::DrawContent(const ObjectPaint& paint)
{
    return DrawHeld(paint);
}

HRESULT ImageHolder::DrawHeld(const ObjectPaint& paint)
{
    QPainter* painter = paint.painter;
    if (!m_content) {
        if (!(paint.flags & DRAW_NO_PLACEHOLDERS)) {
            painter->save();
            painter->setPen(QPen(paint.Color(QColor(160, 160, 160)), 0));
            painter->setBrush(paint.Color(QColor(236, 236, 236)));
            painter->drawRect(paint.rect);
            painter->restore();
        }
        return S_OK;
    }
    // The holder's own mode wins, then the one an outer holder passed down in the flags, then
    // FIT_FIT. With own mode 0 and FIT_FILL in the flags, the content fills.
    LONG mode = FIT_NONE;
    GetFitMode(&mode);
    if (mode == FIT_NONE)
        mode = (paint.flags & DRAW_FIT_MASK) >> DRAW_FIT_SHIFT;
    if (mode == FIT_NONE)
        mode = FIT_FIT;

    OvuFrame contentFrame = paint.logical;
    // The inherited mode has been used up here; only the branch below puts a mode back for the
    // content.
    LONG flags = paint.flags & ~DRAW_FIT_MASK;
    TOvuSize size;
    m_content->GetFrame(&size);
    if (dynamic_cast<ImageHolder*>(m_content.get()) || size.units == UNITS_RELATIVE) {
        // A holder inside fills this one and takes its fit mode.
        flags |= (mode << DRAW_FIT_SHIFT) & DRAW_FIT_MASK;
    } else {
        // Only the fitted width and height are taken. Centre and angle stay those of this frame,
        // so the content is centred and turned with it: under FIT_FIT, a 2 by 1 content in a 4 by
        // 4 frame becomes 4 by 2.
        const QRectF fitted = FitRect(QSizeF(size.width, size.height),
                                      QRectF(0, 0, paint.logical.width, paint.logical.height), mode);
        contentFrame.width = fitted.width();
        contentFrame.height = fitted.height();
    }
    painter->save();
    // The clip is set before the transform is replaced, since paint.rect belongs to the painter's
    // current coordinates. It cuts off what FIT_FILL lets stick out.
    painter->setClipRect(paint.rect, Qt::IntersectClip);
    painter->setTransform(paint.base);
    HRESULT hr;
    // DrawPlaced can carry the colour management callback on to the content; the public Draw has
    // no parameter for it.
    if (auto* base = dynamic_cast<ImageObjectBase*>(m_content.get())) {
        hr = base->DrawPlaced(painter, paint.mapping, contentFrame, flags, paint.icm);
    } else {
        hr = m_content->Draw(painter, paint.mapping, contentFrame, ObjectAttributes{}, flags);
    }
    painter->restore();
    return hr;
}

HRESULT ImageHolder::SaveContent(QDataStream& stream) const
{
    return objectstream::WriteObject(stream, m_content);
}

HRESULT ImageHolder::LoadContent(QDataStream& stream)
{
    // Read into a local first, so a malformed stream leaves the present content in place.
    ImageObjectPtr content;
    if (!objectstream::ReadObject(stream, &content))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    m_content = content;
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// Labeled image

LabeledImage::LabeledImage() : CopiedKind(KIND_LABELED_IMAGE) {}

LabeledImage::LabeledImage(const LabeledImage& other)
    : CopiedKind(other), ILabeledImageObject(), IColorFilterOwner(), m_label(other.m_label)
{
    // Sharing the pointer would let a change to one object's filter recolour its copy too.
    if (auto* f = dynamic_cast<FilterBase*>(other.m_filter.get()))
        m_filter = f->Copy();
}

HRESULT LabeledImage::GetLabel(VARIANT* label)
{
    if (!label)
        return E_POINTER;
    // Releases what the VARIANT held, so the caller must pass an initialised one. The new string
    // then belongs to the caller.
    VariantClear(label);
    label->vt = VT_BSTR;
    label->bstrVal = BstrFromQString(m_label);
    return S_OK;
}

HRESULT LabeledImage::SetLabel(const VARIANT& label)
{
    VARIANT text;
    if (FAILED(VariantChangeType(&text, &label, 0, VT_BSTR)))
        return E_INVALIDARG;
    return Set(m_label, BstrToQString(text.bstrVal));
}

HRESULT LabeledImage::GetFilter(ColorFilterPtr* filter)
{
    return Answer(filter, m_filter);
}

HRESULT LabeledImage::SetFilter(const ColorFilterPtr& filter)
{
    // Drawing, copying and saving all reach the values through FilterBase, so another
    // implementation is refused. Null is accepted and removes the filter.
    if (filter && !dynamic_cast<FilterBase*>(filter.get()))
        return E_INVALIDARG;
    return Replace(m_filter, filter);
}

HRESULT LabeledImage::DrawContent(const ObjectPaint& paint)
{
    // Without content there is only the placeholder, which is drawn unfiltered.
    if (!m_filter || !Content())
        return DrawHeld(paint);
    QPainter* painter = paint.painter;
    const QTransform device = painter->transform();
    // The device pixels the object touches, rounded outwards: an edge pair of 10.2 and 20.7
    // becomes 10 and 21. Cutting the box to the device below saves layer pixels nobody would see.
    QRect box = device.mapRect(paint.rect).toAlignedRect();
    if (painter->device())
        box = box.intersected(QRect(0, 0, painter->device()->width(), painter->device()->height()));
    if (box.isEmpty())
        return S_OK;
    if (qint64(box.width()) * box.height() > kMaxFilterPixels)
        return DrawHeld(paint);
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    HRESULT hr;
    {
        // The block ends this painter before the filter touches the layer's pixels.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter->renderHints());
        // Moves the box's corner to the layer's origin: with box.left() at 100, device column 130
        // lands in layer column 30. DrawHeld uses the painter's transform for paint.rect and
        // paint.base for the content, so both need the shift.
        const QTransform shift = QTransform::fromTranslate(-box.left(), -box.top());
        layerPainter.setTransform(device * shift);
        ObjectPaint shifted = paint;
        shifted.painter = &layerPainter;
        shifted.base = paint.base * shift;
        hr = DrawHeld(shifted);
    }
    ApplyColorFilter(m_filter.get(), &layer);
    painter->save();
    // The box is already in device pixels; the object's transform would be applied to the layer a
    // second time.
    painter->resetTransform();
    painter->drawImage(box.topLeft(), layer);
    painter->restore();
    return hr;
}

HRESULT LabeledImage::SaveContent(QDataStream& stream) const
{
    objectstream::WriteString(stream, m_label);
    WriteColorFilter(stream, m_filter);
    return ImageHolder::SaveContent(stream);
}

HRESULT LabeledImage::LoadContent(QDataStream& stream)
{
    QString label;
    ColorFilterPtr filter;
    // A failed label stops the filter from being read. Both go into locals and reach the members
    // only through the function handed to LoadHolderAfter.
    const bool read = objectstream::ReadString(stream, &label) && ReadColorFilter(stream, &filter);
    return LoadHolderAfter(stream, read, [&] {
        m_label = label;
        m_filter = filter;
    });
}

// ---------------------------------------------------------------------------------------
// Page area

PageArea::PageArea() : CopiedKind(KIND_PAGE_AREA) {}

HRESULT PageArea::GetPageKind(LONG* kind)
{
    return Answer(kind, m_pageKind);
}

HRESULT PageArea::SetPageKind(LONG kind)
{
    return Set(m_pageKind, kind);
}

HRESULT PageArea::GetPageName(QString* name)
{
    return Answer(name, m_pageName);
}

HRESULT PageArea::SetPageName(const QString& name)
{
    return Set(m_pageName, name);
}

HRESULT PageArea::SaveContent(QDataStream& stream) const
{
    // Stored as a 32-bit integer, whatever the width of LONG.
    stream << qint32(m_pageKind);
    objectstream::WriteString(stream, m_pageName);
    return ImageHolder::SaveContent(stream);
}

HRESULT PageArea::LoadContent(QDataStream& stream)
{
    qint32 kind = 0;
    QString name;
    stream >> kind;
    // The status is tested before the name is read, so a stream too short for the kind counts as a
    // failed read and not as kind 0.
    const bool read = stream.status() == QDataStream::Ok && objectstream::ReadString(stream, &name);
    return LoadHolderAfter(stream, read, [&] {
        m_pageKind = kind;
        m_pageName = name;
    });
}

} // namespace ovuImage
