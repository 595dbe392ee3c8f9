/*
 * Makes design objects by kind, draws and parses them, and stores and reloads them, leaving each
 * kind its copy, its content drawing and its own stream fields. Draw and DrawIcm meet in DrawWith,
 * which places the object in its parent; DrawPlaced and DrawBracketed then lead to
 * DrawUnbracketed, which paints directly or, for a mask or effects, through a layer. On reading,
 * ReadImageObject takes the kind from the stream, CreateImageObject makes an empty object of it
 * and Load fills that. Changed tells an object's sinks and then climbs through its owners. The
 * error sink, the failures already reported and the makers are shared by the whole process; the
 * read depth is kept per thread.
 */
#include "imaging/objects/imageobjectbase.h"

#include "imaging/answer.h"
#include "imaging/objects/effectpaint.h"
#include "imaging/objects/effects.h"
#include "imaging/objects/objectstream.h"
#include "imaging/objects/objectsupport.h"
#include "imaging/picture.h"
#include "platform/storage/bytestreams.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QtDebug>

#include <cmath>
#include <cstring>

namespace ovuImage {

// ---------------------------------------------------------------------------------------
// Shared helpers

namespace {

// A function-local static is built on first use, so a sink can be set even while other static
// objects are still being initialised.
ImageObjectErrorSink& ErrorSink()
{
    static ImageObjectErrorSink sink;
    return sink;
}

// Relies on the physical units being numbered without a gap from UNITS_INCH to UNITS_TWIPS.
// Relative, device and abstract lengths have no fixed size, so callers leave them unconverted.
bool IsPhysical(LONG units)
{
    return units >= UNITS_INCH && units <= UNITS_TWIPS;
}

// The largest picture made to draw an object's effects and mask in.
constexpr double kMaxLayerPixels = double(1 << 24);
// Effects work several planes over the layer, so theirs is kept smaller to draw quickly.
constexpr double kMaxEffectLayerPixels = double(1 << 22);
// How far from the origin a layer may reach, in device pixels: its size stays an int.
constexpr double kMaxLayerCoordinate = double(1 << 28);

} // namespace

void SetImageObjectErrorSink(ImageObjectErrorSink sink)
{
    ErrorSink() = std::move(sink);
}

// Reports once per key for the life of the process, so a picture that fails at each repaint gives
// one message. The key is remembered before the message goes out, even when there is no sink and
// it goes to the log; setting a sink later does not bring it back.
void ReportPictureFailure(const QString& key, const QString& message)
{
    static QSet<QString> reported;
    if (reported.contains(key))
        return;
    reported.insert(key);
    if (ErrorSink())
        ErrorSink()(message);
    else
        qWarning().noquote() << message;
}

// Gives a null image for a null pointer or for an IImage that is not a Picture; DrawUnbracketed
// takes that as having no mask.
QImage DrawablePixels(IImage* image)
{
    auto* picture = dynamic_cast<Picture*>(image);
    return picture ? picture->DrawablePixels() : QImage();
}

// Admits plain scalars, strings and the two empty types. Arrays, by-reference values and interface
// pointers are refused, so SetValue never puts them in the list that Save writes.
bool StorableValue(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_BSTR:
        return true;
    default:
        return false;
    }
}

void DrawPlaceholder(QPainter* painter, const QRectF& rect)
{
    painter->save();
    // Width 0 makes a cosmetic pen: the line stays one pixel wide whatever the painter's scale.
    painter->setPen(QPen(QColor(96, 96, 96), 0));
    painter->setBrush(QColor(192, 192, 192));
    painter->drawRect(rect);
    painter->drawLine(rect.topLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomLeft());
    painter->restore();
}

// Scales evenly by one factor and centres the result. A 200 x 100 picture in a 100 x 100 target
// has kx = 0.5 and ky = 1: FIT_FILL takes 1 and gives 200 x 100, reaching 50 beyond the target on
// the left and right, so the caller must clip if that matters; the smaller factor gives 100 x 50.
// An empty picture answers the target itself, which also avoids dividing by zero.
QRectF FitRect(const QSizeF& picture, const QRectF& target, LONG mode)
{
    if (picture.isEmpty() || mode == FIT_STRETCH)
        return target;
    const double kx = target.width() / picture.width();
    const double ky = target.height() / picture.height();
    const double k = mode == FIT_FILL ? std::max(kx, ky) : std::min(kx, ky);
    QRectF fitted(0, 0, picture.width() * k, picture.height() * k);
    fitted.moveCenter(target.center());
    return fitted;
}

// The hook edits the by-value copy, so the caller's colour is untouched; without a hook it comes
// back as it was.
QColor ObjectPaint::Color(QColor color) const
{
    if (icm)
        icm->TransformColor(&color);
    return color;
}

QImage ObjectPaint::Image(QImage image) const
{
    if (icm)
        icm->TransformImage(&image);
    return image;
}

// ---------------------------------------------------------------------------------------
// The kinds

namespace {

QMap<LONG, ImageObjectMaker>& Makers()
{
    static QMap<LONG, ImageObjectMaker> makers;
    return makers;
}

} // namespace

void RegisterBuiltInImageObjectKinds(); // kinds.cpp

// A later registration for the same kind replaces the earlier one. CreateImageObject accepts just
// KIND_COMPOSITE to KIND_PAGE_AREA, so a maker registered outside that range is not reached.
void RegisterImageObjectKind(LONG kind, ImageObjectMaker maker)
{
    Makers()[kind] = std::move(maker);
}

HRESULT CreateImageObject(LONG kind, ImageObjectPtr* object)
{
    if (!object)
        return E_POINTER;
    object->reset();
    // The initialiser of a local static runs once, even with several threads arriving together, so
    // the built-in kinds are registered before the first lookup.
    static const bool builtIn = (RegisterBuiltInImageObjectKinds(), true);
    Q_UNUSED(builtIn);
    if (kind < KIND_COMPOSITE || kind > KIND_PAGE_AREA)
        return E_INVALIDARG;
    // value() gives an empty maker for an unregistered kind without adding an entry, as operator[]
    // would. That case answers E_NOTIMPL, apart from E_INVALIDARG for a number that is no kind at
    // all.
    const auto maker = Makers().value(kind);
    if (!maker)
        return E_NOTIMPL;
    *object = maker();
    return *object ? S_OK : E_OUTOFMEMORY;
}

namespace {
// Counts the ReadImageObject calls now open on this thread. Objects whose Load reads further
// objects recurse, so the limit keeps a deeply nested stream from using up the stack: depths 0 to
// 63 are read and the 65th level is refused.
thread_local int g_readDepth = 0;
constexpr int kMaxNesting = 64;
} // namespace

// Writes the kind ahead of the object's own form, because ReadImageObject needs it to choose the
// maker. Save's own failure is returned first; a stream error after a successful Save becomes
// STG_E_WRITEFAULT.
HRESULT WriteImageObject(QDataStream& stream, const IImageObject* object)
{
    if (!object)
        return E_POINTER;
    LONG kind = 0;
    const_cast<IImageObject*>(object)->GetKind(&kind);
    objectstream::Prepare(stream);
    stream << qint32(kind);
    HRESULT hr = object->Save(stream);
    if (SUCCEEDED(hr) && stream.status() != QDataStream::Ok)
        hr = STG_E_WRITEFAULT;
    return hr;
}

// Hands the object out only after it has loaded completely; on failure the caller's pointer stays
// empty.
HRESULT ReadImageObject(QDataStream& stream, ImageObjectPtr* object)
{
    if (!object)
        return E_POINTER;
    object->reset();
    if (g_readDepth >= kMaxNesting) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    qint32 kind = 0;
    objectstream::Prepare(stream);
    stream >> kind;
    ImageObjectPtr made;
    // The stored form carries no length, so an object of unknown kind cannot be skipped. The
    // stream is marked corrupt to stop the callers from reading on at the wrong place.
    if (stream.status() != QDataStream::Ok || FAILED(CreateImageObject(kind, &made))) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    ++g_readDepth;
    const HRESULT hr = made->Load(stream);
    --g_readDepth;
    if (FAILED(hr))
        return hr;
    *object = made;
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// ImageObjectBase

ImageObjectBase::ImageObjectBase(LONG kind) : m_kind(kind) {}

// Sinks and owners are left out of the initialiser list, so the copy starts with neither and its
// cookies count from 1 again. A mask or effect that cannot be copied is left out of the copy,
// which is made all the same.
ImageObjectBase::ImageObjectBase(const ImageObjectBase& other)
    : IImageObject(), IObjectKey(), IObjectMask(), IObjectEffects(), IRenderIcm(), IImageEventSource(),
      std::enable_shared_from_this<ImageObjectBase>(), m_kind(other.m_kind), m_size(other.m_size),
      m_fitMode(other.m_fitMode), m_key(other.m_key), m_hasKey(other.m_hasKey), m_values(other.m_values)
{
    if (other.m_mask) {
        ImagePtr mask;
        if (SUCCEEDED(CreateImage(&mask)) && SUCCEEDED(mask->CopyFrom(other.m_mask.get())))
            m_mask = mask;
    }
    for (const ImageEffectPtr& effect : other.m_effects) {
        ImageEffectPtr copy;
        if (SUCCEEDED(effect->Clone(&copy)))
            m_effects.append(copy);
    }
}

HRESULT ImageObjectBase::GetKind(LONG* kind)
{
    return Answer(kind, m_kind);
}

// The buffer must hold 16 bytes. They are written even when no key is set, so the answer tells
// whether they count: S_OK for a key, S_FALSE for none.
HRESULT ImageObjectBase::GetKey(BYTE* key)
{
    if (!key)
        return E_POINTER;
    std::memcpy(key, m_key.data(), m_key.size());
    return m_hasKey ? S_OK : S_FALSE;
}

HRESULT ImageObjectBase::SetKey(const BYTE* key)
{
    if (!key)
        return E_POINTER;
    std::memcpy(m_key.data(), key, m_key.size());
    m_hasKey = true;
    return S_OK;
}

HRESULT ImageObjectBase::GetFrame(TOvuSize* size)
{
    return Answer(size, m_size);
}

// The finite checks are needed beside the sign checks: NaN < 0 is false, and as NaN never equals
// itself, Set would see a change at each call.
HRESULT ImageObjectBase::SetFrame(const TOvuSize& size)
{
    if (size.units < UNITS_DEVICE || size.units > UNITS_TWIPS || !std::isfinite(size.width) ||
        !std::isfinite(size.height) || !std::isfinite(size.extra) || size.width < 0 || size.height < 0)
        return E_INVALIDARG;
    return Set(m_size, size);
}

HRESULT ImageObjectBase::GetFitMode(LONG* mode)
{
    return Answer(mode, m_fitMode);
}

HRESULT ImageObjectBase::SetFitMode(LONG mode)
{
    return mode >= FIT_NONE && mode <= FIT_STRETCH ? Set(m_fitMode, mode) : E_INVALIDARG;
}

// Bit 1 of the flags says that the placement carries a frame; without it the default child frame
// stands for the whole parent. Callers must expect ovuimage_exception from here, which Parse and
// DrawWith turn into E_INVALIDARG.
OvuFrame ImageObjectBase::PlacedFrame(const OvuFrame& parent, const ObjectAttributes& placement)
{
    OvuFrame p = parent;
    // A parent in relative units is a unit-less system of its own.
    if (p.units == UNITS_RELATIVE)
        p.units = UNITS_ABSTRACT;
    const OvuFrame child = (placement.flags & 1) ? placement.frame : OvuFrame();
    return p.MapChildFrame(child);
}

// Converts units first when both sides are physical: with a mapping in twips, a width of 1 inch
// becomes 1440 before it is mapped. In other cases the numbers are taken as already being in the
// mapping's units.
OvuFrame ImageObjectBase::DeviceFrame(const TOvuMapping& mapping, const OvuFrame& logical)
{
    OvuFrame f = logical;
    if (IsPhysical(f.units) && IsPhysical(mapping.scale.units))
        f = f.ConvertTo(mapping.scale.units);
    OvuFrame device;
    device.units = UNITS_DEVICE;
    mapping.ToDevice(f.cx, f.cy, &device.cx, &device.cy);
    device.width = mapping.ToDeviceX(f.width);
    device.height = mapping.ToDeviceY(f.height);
    device.angle = f.angle;
    return device;
}

HRESULT ImageObjectBase::Parse(IImageParseItems* items, const ParseItemPtr& parent, const TOvuMapping& mapping,
                               const OvuFrame& frame, const ObjectAttributes& placement, LONG flags)
{
    if (!items)
        return E_POINTER;
    // The try also covers the children parsed below this object, so an ovuimage_exception from one
    // of them ends here as E_INVALIDARG. Items added before it stay in the list.
    try {
        const OvuFrame logical = PlacedFrame(frame, placement);
        return ParsePlaced(items, parent, mapping, logical, (placement.flags & 1) ? placement.frame : OvuFrame(),
                           flags);
    } catch (const ovuimage_exception&) {
        return E_INVALIDARG;
    }
}

// Adds the object's own item before its children, which need it as their parent. For an object not
// held by a shared pointer, the item still points to it but does not keep it alive, so the object
// must outlive the items.
HRESULT ImageObjectBase::ParsePlaced(IImageParseItems* items, const ParseItemPtr& parent, const TOvuMapping& mapping,
                                     const OvuFrame& logical, const OvuFrame& itemFrame, LONG flags)
{
    if (!items)
        return E_POINTER;
    // The item shares the object's ownership (none for an object not held by a shared pointer).
    std::shared_ptr<IUnknown> self(weak_from_this().lock(), static_cast<IImageObject*>(this));
    ParseItemPtr item = MakeParseItem(parent, self, itemFrame, DeviceFrame(mapping, logical));
    HRESULT hr = items->Add(item);
    if (FAILED(hr))
        return hr;
    return ParseChildren(items, item, mapping, logical, flags);
}

HRESULT ImageObjectBase::ParseChildren(IImageParseItems*, const ParseItemPtr&, const TOvuMapping&, const OvuFrame&,
                                       LONG)
{
    return S_OK;
}

HRESULT ImageObjectBase::Draw(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                              const ObjectAttributes& placement, LONG flags)
{
    return DrawWith(painter, mapping, frame, placement, flags, nullptr);
}

HRESULT ImageObjectBase::DrawIcm(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                                 const ObjectAttributes& placement, LONG flags, IRenderIcmCallback* callback)
{
    return DrawWith(painter, mapping, frame, placement, flags, callback);
}

HRESULT ImageObjectBase::DrawWith(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                                  const ObjectAttributes& placement, LONG flags, IRenderIcmCallback* icm)
{
    if (!painter)
        return E_POINTER;
    OvuFrame logical;
    try {
        logical = PlacedFrame(frame, placement);
    } catch (const ovuimage_exception&) {
        return E_INVALIDARG;
    }
    return DrawPlaced(painter, mapping, logical, flags, icm);
}

// The lambda captures its arguments by reference, so an override of DrawBracketed must run it
// before returning and must not keep it.
HRESULT ImageObjectBase::DrawPlaced(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& logical,
                                    LONG flags, IRenderIcmCallback* icm)
{
    if (!painter)
        return E_POINTER;
    return DrawBracketed([&] { return DrawUnbracketed(painter, mapping, logical, flags, icm); });
}

// Sets up the painter so that the content can be drawn as if unturned: the origin moves to the
// object's centre, and a 100 x 50 object gets the rectangle from (-50, -25) to (50, 25). The
// painter is restored whether or not the content succeeds.
void ImageObjectBase::DrawTurned(QPainter* painter, const OvuFrame& device, ObjectPaint* paint, HRESULT* hr)
{
    painter->save();
    paint->painter = painter;
    // Taken before the translation and turn, because composites place their items from the
    // unturned transform.
    paint->base = painter->transform();
    painter->translate(device.cx, device.cy);
    // Angles count whole turns anticlockwise, while Qt rotates clockwise in degrees, hence the
    // minus sign. Whole turns are dropped: 1.25 leaves 0.25 and rotates by -90 degrees.
    if (device.angle != 0)
        painter->rotate(-360.0 * (device.angle - std::trunc(device.angle)));
    paint->rect = QRectF(-device.width / 2, -device.height / 2, device.width, device.height);
    *hr = DrawContent(*paint);
    painter->restore();
}

// Asks the colour hook, works out the device frame and the mask, then chooses between painting
// directly and painting through a layer. Only the layer path can mask the finished content or work
// effects from its shape.
HRESULT ImageObjectBase::DrawUnbracketed(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& logical,
                                         LONG flags, IRenderIcmCallback* icm)
{
    // A hook that fails vetoes this object; S_FALSE reports it as skipped, not as an error.
    if (icm && FAILED(icm->OnRenderIcm(painter, static_cast<IImageObject*>(this))))
        return S_FALSE;

    const OvuFrame device = DeviceFrame(mapping, logical);
    // Must come before the layer arithmetic, which turns these numbers into whole pixels; infinity
    // and NaN have no integer value.
    if (!std::isfinite(device.cx) || !std::isfinite(device.cy) || !std::isfinite(device.width) ||
        !std::isfinite(device.height))
        return E_INVALIDARG;
    ObjectPaint paint;
    paint.logical = logical;
    paint.mapping = mapping;
    paint.flags = flags;
    paint.icm = icm;

    const bool effects = !m_effects.isEmpty() && !(flags & DRAW_NO_EFFECTS);
    QImage maskAlpha;
    if (m_mask) {
        const QImage pixels = DrawablePixels(m_mask.get());
        if (!pixels.isNull()) {
            // The mask's brightness becomes opacity: white keeps the object, black hides it. Both
            // formats use one byte per pixel, so rows are copied unchanged, but one at a time and
            // only over the width, since scan lines may be padded.
            const QImage grey = pixels.convertToFormat(QImage::Format_Grayscale8);
            maskAlpha = QImage(grey.size(), QImage::Format_Alpha8);
            for (int y = 0; y < grey.height(); ++y)
                std::memcpy(maskAlpha.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
        }
    }

    EffectDrawing drawing;
    // A mapping may mirror an axis and give a negative size, so magnitudes are compared.
    const double larger = std::max(std::fabs(device.width), std::fabs(device.height));
    // Turns an effect's length into device pixels. A relative length is a share of the object's
    // longer side: 0.1 on a 200 x 100 object is 20 pixels. The lambdas refer to locals of this
    // call and must not outlive it.
    drawing.toPixels = [&](LONG units, double length) {
        if (units == UNITS_RELATIVE)
            return length * larger;
        if (units == UNITS_DEVICE)
            return length;
        double l = length;
        if (IsPhysical(units) && IsPhysical(mapping.scale.units))
            l = ConvertUnits(length, units, mapping.scale.units);
        // scale.x is the number of logical units per pixel: at 15 twips per pixel, half an inch
        // becomes 720 twips and then 48 pixels.
        return l / mapping.scale.x;
    };
    drawing.color = [&](QColor color) { return paint.Color(color); };
    drawing.reach = larger;

    HRESULT hr = S_OK;
    if (effects || !maskAlpha.isNull()) {
        double l, t, r, b;
        device.GetBounds(&l, &t, &r, &b);
        // Effects may draw outside the frame, so the layer grows by as much as they need. A mask
        // alone gets one pixel around the object's bounds.
        const double margin = effects ? EffectMargin(m_effects, drawing) : 1.0;
        QRectF reach(QPointF(l - margin, t - margin), QPointF(r + margin, b + margin));
        // Keeps the layer to the visible part when the mapping gives one. The visible area is
        // widened by the margin, because content just outside it can still cast an effect into it.
        if (mapping.right > mapping.left && mapping.bottom > mapping.top)
            reach = reach.intersected(QRectF(QPointF(mapping.left, mapping.top), QPointF(mapping.right, mapping.bottom))
                                        .adjusted(-margin, -margin, margin, margin));
        // The layer's corners are whole pixels: an object or an effect reaching beyond them
        // is drawn as far as they go.
        reach = reach.intersected(QRectF(QPointF(-kMaxLayerCoordinate, -kMaxLayerCoordinate),
                                         QPointF(kMaxLayerCoordinate, kMaxLayerCoordinate)));
        // Rounds outwards, so partly covered edge pixels are kept. Nothing in reach means nothing
        // to draw, which counts as success.
        const QRect box = reach.isEmpty() ? QRect() : reach.toAlignedRect();
        if (box.isEmpty())
            return S_OK;
        // A layer larger than the bound is drawn at a lower resolution and scaled up, so
        // that effects and masks stay on large objects at printer resolutions.
        const double area = double(box.width()) * box.height();
        const double bound = effects ? kMaxEffectLayerPixels : kMaxLayerPixels;
        // The square root spreads the reduction over both sides. With effects, an 8192 x 8192 box
        // has 16 times the allowed 4194304 pixels, so k is 1/4 and the layer 2048 x 2048. The area
        // is computed in double because the product can exceed an int.
        const double k = area > bound ? std::sqrt(bound / area) : 1.0;
        const QSize layerSize(std::max(1, int(std::ceil(box.width() * k))), std::max(1, int(std::ceil(box.height() * k))));
        QImage layer(layerSize, QImage::Format_ARGB32_Premultiplied);
        if (layer.isNull())
            return E_OUTOFMEMORY;
        layer.fill(Qt::transparent);
        {
            // The inner block ends this painter before the layer is handed to ComposeEffects or
            // drawn; an image should not be passed on while it is being painted.
            QPainter layerPainter(&layer);
            layerPainter.setRenderHints(painter->renderHints());
            // Qt applies the last call first: points are moved to the box's corner, then scaled.
            // With the box at 300 and k = 0.25, device x 700 lands at 100 in the layer.
            layerPainter.scale(k, k);
            layerPainter.translate(-box.left(), -box.top());
            DrawTurned(&layerPainter, device, &paint, &hr);
            if (!maskAlpha.isNull()) {
                // DrawTurned has restored the painter, so the move and turn are repeated to lay
                // the mask over the object's frame. The mask is stretched to the whole frame,
                // whatever the fit mode.
                layerPainter.translate(device.cx, device.cy);
                if (device.angle != 0)
                    layerPainter.rotate(-360.0 * (device.angle - std::trunc(device.angle)));
                layerPainter.setRenderHint(QPainter::SmoothPixmapTransform);
                // DestinationIn keeps the drawn colours and multiplies their opacity by the
                // mask's, so a mask value of 128 leaves about half.
                layerPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                layerPainter.drawImage(QRectF(-device.width / 2, -device.height / 2, device.width, device.height),
                                       maskAlpha);
            }
        }
        // Effects come after the mask, so that they follow the masked shape and not the full
        // frame.
        if (effects) {
            EffectDrawing scaled = drawing;
            // Effects work in layer pixels, so their lengths shrink with the layer: a 40-pixel
            // blur at k = 0.25 becomes 10 and returns to 40 when the layer is scaled up.
            scaled.toPixels = [&](LONG units, double length) { return drawing.toPixels(units, length) * k; };
            scaled.reach = drawing.reach * k;
            layer = ComposeEffects(std::move(layer), m_effects, scaled);
        }
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretches the layer back over the box it was made for, undoing k. It is drawn even if
        // the content reported a failure, and that result is returned.
        painter->drawImage(QRectF(QPointF(box.topLeft()), QSizeF(box.size())), layer);
        painter->restore();
        return hr;
    }
    DrawTurned(painter, device, &paint, &hr);
    return hr;
}

HRESULT ImageObjectBase::Clone(ImageObjectPtr* copy)
{
    if (!copy)
        return E_POINTER;
    copy->reset();
    std::shared_ptr<ImageObjectBase> made = Copy();
    if (!made)
        return E_OUTOFMEMORY;
    *copy = made;
    return S_OK;
}

// Clears the answer before searching, so an unknown name gives an empty value together with
// S_FALSE.
HRESULT ImageObjectBase::GetValue(const QString& name, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VariantClear(value);
    for (const auto& entry : m_values) {
        if (entry.first == name)
            return VariantCopy(value, &entry.second);
    }
    return S_FALSE;
}

// Refuses an empty name because Load rejects one, and an object saved with it could not be read
// back. The value is copied before the list is touched, so a failed copy changes nothing. An empty
// value is stored as an entry; RemoveValue is the way to take a name out.
HRESULT ImageObjectBase::SetValue(const QString& name, const VARIANT& value)
{
    if (name.isEmpty() || !StorableValue(value))
        return E_INVALIDARG;
    VARIANT copy;
    HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr))
        return hr;
    for (auto& entry : m_values) {
        if (entry.first == name) {
            entry.second = std::move(copy);
            Changed();
            return S_OK;
        }
    }
    m_values.append({name, std::move(copy)});
    Changed();
    return S_OK;
}

HRESULT ImageObjectBase::RemoveValue(const QString& name)
{
    for (int i = 0; i < m_values.size(); ++i) {
        if (m_values[i].first == name) {
            m_values.removeAt(i);
            Changed();
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT ImageObjectBase::GetValueNames(QStringList* names)
{
    if (!names)
        return E_POINTER;
    names->clear();
    for (const auto& entry : m_values)
        names->append(entry.first);
    return S_OK;
}

HRESULT ImageObjectBase::GetMask(ImagePtr* mask)
{
    return Answer(mask, m_mask);
}

HRESULT ImageObjectBase::SetMask(const ImagePtr& mask)
{
    return Replace(m_mask, mask);
}

HRESULT ImageObjectBase::GetEffectCount(LONG* count)
{
    return Answer(count, m_effects.size());
}

// Hands out the effect held in the list, not a clone.
HRESULT ImageObjectBase::GetEffect(LONG index, ImageEffectPtr* effect)
{
    if (!effect)
        return E_POINTER;
    effect->reset();
    if (index < 0 || index >= m_effects.size())
        return E_INVALIDARG;
    *effect = m_effects[index];
    return S_OK;
}

HRESULT ImageObjectBase::AddEffect(const ImageEffectPtr& effect)
{
    if (!effect)
        return E_POINTER;
    m_effects.append(effect);
    Changed();
    return S_OK;
}

// Clearing an already empty list is no change, so nobody is told.
HRESULT ImageObjectBase::RemoveAllEffects()
{
    if (m_effects.isEmpty())
        return S_OK;
    m_effects.clear();
    Changed();
    return S_OK;
}

HRESULT ImageObjectBase::Advise(const std::shared_ptr<IImageEvents>& sink, DWORD* cookie)
{
    return m_sinks.Advise(sink, cookie);
}

HRESULT ImageObjectBase::Unadvise(DWORD cookie)
{
    return m_sinks.Unadvise(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

// Owners are held weakly, since a composite holds its items and strong links both ways would keep
// them alive for good. An object standing several times in one composite gets a single entry, so
// that composite hears of a change once.
void ImageObjectBase::AddOwner(const std::shared_ptr<ImageObjectBase>& owner)
{
    for (const auto& known : m_owners) {
        if (known.lock() == owner)
            return;
    }
    m_owners.append(owner);
}

// Drops the owner's single entry, so a composite should call this only when its last use of the
// object goes. Walking backwards keeps the indexes still to be visited valid. An owner already in
// destruction locks to null, and its entry goes through the same test as other expired ones.
void ImageObjectBase::RemoveOwner(const ImageObjectBase* owner)
{
    for (int i = m_owners.size() - 1; i >= 0; --i) {
        const auto known = m_owners[i].lock();
        if (!known || known.get() == owner)
            m_owners.removeAt(i);
    }
}

// Tells this object's sinks first, then calls Changed on each living owner, so the news reaches
// the top of the tree. Owners must not form a circle, or this would not end. Call it after the new
// state is in place, because sinks may read the object at once.
void ImageObjectBase::Changed()
{
    // Sinks and owners may go while they are told: walk copies.
    const auto sinks = m_sinks.All();
    for (const auto& entry : sinks) {
        if (auto sink = entry.second.lock())
            sink->OnChanged(static_cast<IImageObject*>(this));
    }
    const auto owners = m_owners;
    for (const auto& weak : owners) {
        if (auto owner = weak.lock())
            owner->Changed();
    }
}

// Common form (version 1): version u16, size (int32 units, 3 doubles), fit mode int32, key
// flag u8 and 16 bytes, values (count u32, then name and value each), mask (an image or
// none), effects (count u32, then each effect's form); then the kind's own fields.
namespace {
constexpr quint16 kCommonVersion = 1;
// Smallest stored size of an entry, given to ReadCount with the count: 1000 values, for instance,
// need at least 6000 bytes.
constexpr qint64 kMinValueBytes = 4 + 2;  // empty name, value type
constexpr qint64 kMinEffectBytes = 4 * 15; // the fixed effect form
} // namespace

// The order of fields must match Load exactly, as the stream holds no field names or lengths. A
// changed layout needs a new version number.
HRESULT ImageObjectBase::Save(QDataStream& stream) const
{
    objectstream::Prepare(stream);
    stream << kCommonVersion;
    objectstream::WriteSize(stream, m_size);
    // The flag and all 16 key bytes are written with or without a key, so this part has a fixed
    // length.
    stream << qint32(m_fitMode) << quint8(m_hasKey ? 1 : 0);
    stream.writeRawData(reinterpret_cast<const char*>(m_key.data()), int(m_key.size()));
    objectstream::WriteCount(stream, m_values.size());
    for (const auto& entry : m_values) {
        objectstream::WriteString(stream, entry.first);
        if (!objectstream::WriteVariant(stream, entry.second))
            return E_INVALIDARG;
    }
    HRESULT hr = objectstream::WriteImage(stream, m_mask);
    if (FAILED(hr))
        return hr;
    objectstream::WriteCount(stream, m_effects.size());
    for (const ImageEffectPtr& effect : m_effects)
        WriteImageEffect(stream, effect.get());
    hr = SaveContent(stream);
    if (FAILED(hr))
        return hr;
    // QDataStream keeps its first error, so one check at the end covers the writes above.
    return stream.status() == QDataStream::Ok ? S_OK : STG_E_WRITEFAULT;
}

// Reads everything into locals and assigns the members at the end, so a failed load leaves the
// object as it was.
HRESULT ImageObjectBase::Load(QDataStream& stream)
{
    objectstream::Prepare(stream);
    const HRESULT invalid = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    quint16 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version != kCommonVersion)
        return objectstream::Fail(stream), invalid;
    TOvuSize size;
    qint32 fitMode = 0;
    quint8 hasKey = 0;
    std::array<BYTE, 16> key{};
    if (!objectstream::ReadSize(stream, &size))
        return invalid;
    stream >> fitMode >> hasKey;
    // The raw read comes first in the condition, so the status check after it also covers the fit
    // mode and key flag read above. The ranges match what SetFitMode accepts and Save writes.
    if (stream.readRawData(reinterpret_cast<char*>(key.data()), int(key.size())) != int(key.size()) ||
        stream.status() != QDataStream::Ok || hasKey > 1 || fitMode < FIT_NONE || fitMode > FIT_STRETCH)
        return objectstream::Fail(stream), invalid;
    quint32 count = 0;
    if (!objectstream::ReadCount(stream, &count, kMinValueBytes))
        return invalid;
    QVector<std::pair<QString, VARIANT>> values;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        VARIANT value;
        if (!objectstream::ReadString(stream, &name) || !objectstream::ReadVariant(stream, &value) || name.isEmpty())
            return objectstream::Fail(stream), invalid;
        values.append({name, std::move(value)});
    }
    ImagePtr mask;
    if (!objectstream::ReadImage(stream, &mask))
        return invalid;
    if (!objectstream::ReadCount(stream, &count, kMinEffectBytes))
        return invalid;
    QVector<ImageEffectPtr> effects;
    for (quint32 i = 0; i < count; ++i) {
        ImageEffectPtr effect;
        if (!ReadImageEffect(stream, &effect))
            return objectstream::Fail(stream), invalid;
        effects.append(effect);
    }
    // Must stay the last step that can fail: on S_OK the kind has taken over its own fields, and a
    // later failure would leave them beside the old common ones.
    const HRESULT hr = LoadContent(stream);
    if (FAILED(hr))
        return objectstream::Fail(stream), hr;
    // The members are set directly rather than through the setters, so listeners hear of one
    // change, after the whole object is in place.
    m_size = size;
    m_fitMode = fitMode;
    m_hasKey = hasKey != 0;
    m_key = key;
    m_values = std::move(values);
    m_mask = mask;
    m_effects = std::move(effects);
    Changed();
    return S_OK;
}

} // namespace ovuImage
