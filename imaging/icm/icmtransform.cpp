/*
 * Converts images and single colours from one colour space to another, and shares the transform
 * objects across the process. A caller asks Get for a pair of spaces and an intent; Get looks in a
 * cache keyed by the two spaces' keys and the intent, and builds an object when none is there. One
 * mutex guards the cache, and another in each object guards its LittleCMS handles by pixel layout.
 */
#include "imaging/icm/icmtransform.h"

#include "foundation/myexception.h"
#include "imaging/icm/lcmscontext.h"

#include <tuple>

namespace {

using CacheKey = std::tuple<QByteArray, QByteArray, int>;

std::mutex& CacheGuard()
{
    static std::mutex guard;
    return guard;
}

std::map<CacheKey, std::shared_ptr<const IcmTransform>>& Cache()
{
    static std::map<CacheKey, std::shared_ptr<const IcmTransform>> cache;
    return cache;
}

} // namespace

// The answer -1 lets callers choose: Get raises an error on it, while the code for pictures' own
// profiles falls back to perceptual.
int LcmsIntent(int intent)
{
    switch (intent) {
    case 0:
        return INTENT_PERCEPTUAL;
    case 1:
        return INTENT_RELATIVE_COLORIMETRIC;
    case 2:
        return INTENT_SATURATION;
    case 3:
        return INTENT_ABSOLUTE_COLORIMETRIC;
    default:
        return -1;
    }
}

IcmTransform::IcmTransform(ColorSpacePtr source, ColorSpacePtr device, int intent)
    : m_source(std::move(source)), m_device(std::move(device)), m_intent(intent)
{
}

// The handles die with this object, so a caller must keep its shared pointer for as long as it
// converts.
IcmTransform::~IcmTransform()
{
    for (const auto& entry : m_transforms)
        cmsDeleteTransform(entry.second);
}

std::shared_ptr<const IcmTransform> IcmTransform::Get(const ColorSpacePtr& source, const ColorSpacePtr& device,
                                                      int intent, QString* error)
{
    if (LcmsIntent(intent) < 0)
        THROW_HR(E_INVALIDARG);
    if (!source || !device)
        THROW_HR(E_POINTER);
    CacheKey key{source->Key(), device->Key(), intent};
    {
        // The lock covers only the lookup. Building a transform is slow, and other threads can use
        // the cache meanwhile.
        std::lock_guard<std::mutex> lock(CacheGuard());
        const auto found = Cache().find(key);
        if (found != Cache().end())
            return found->second;
    }
    std::shared_ptr<const IcmTransform> made(new IcmTransform(source, device, intent));
    // The layout every bitmap comes in is made now, so that a pair LittleCMS cannot join is
    // known before anything is drawn.
    icm::ClearLastError();
    if (!made->TransformFor(icm::kLayout32)) {
        if (error)
            *error = icm::LastError(QStringLiteral("LittleCMS cannot convert between the two profiles."));
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(CacheGuard());
    // Another thread may have stored the same key since the lookup. In that case emplace keeps the
    // earlier object, which both callers then share, and the one made here is dropped.
    return Cache().emplace(std::move(key), std::move(made)).first->second;
}

void IcmTransform::ClearCache()
{
    std::lock_guard<std::mutex> lock(CacheGuard());
    Cache().clear();
}

void* IcmTransform::TransformFor(unsigned layout) const
{
    // The method is const and the object shared between threads, so the lazily filled map needs
    // its own lock. The conversion itself runs after the lock is released.
    std::lock_guard<std::mutex> lock(m_guard);
    void*& transform = m_transforms[layout];
    if (!transform) {
        transform = cmsCreateTransformTHR(icm::Context(), m_source->Handle(), layout, m_device->Handle(), layout,
                                          cmsUInt32Number(LcmsIntent(m_intent)), cmsFLAGS_COPY_ALPHA);
        if (!transform)
            m_transforms.erase(layout);
    }
    return transform;
}

void IcmTransform::Apply(QImage& image) const
{
    if (image.isNull())
        return;
    void* transform = TransformFor(icm::kLayout32);
    if (!transform)
        return;
    // Premultiplied pixels go through ARGB32 and back: LittleCMS's premultiplied 8-bit
    // layouts gave wrong colours.
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // One call over all rows: the rows of a QImage may be padded.
    uchar* bits = image.bits();
    // The stride is read after bits(), which may have moved shared pixels to a new buffer; pointer
    // and stride must describe the same one. Input and output both take 4 bytes a pixel, so the
    // conversion can run in place.
    const cmsUInt32Number stride = cmsUInt32Number(image.bytesPerLine());
    cmsDoTransformLineStride(transform, bits, bits, cmsUInt32Number(image.width()), cmsUInt32Number(image.height()),
                             stride, stride, 0, 0);
    if (premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRgb IcmTransform::Apply(QRgb color) const
{
    // A QRgb in memory has the layout of one ARGB32 pixel.
    QRgb converted = color;
    if (void* transform = TransformFor(icm::kLayout32))
        cmsDoTransform(transform, &color, &converted, 1);
    return converted;
}

QColor IcmTransform::Apply(const QColor& color) const
{
    // The colour passes through 8 bits a channel, so finer steps are lost: a channel of 0.5 enters
    // the transform as 128.
    return QColor::fromRgba(Apply(color.rgba()));
}
