#pragma once

// A colour transform from a source space to a device's space at one rendering intent, made
// once per (source, device, intent) and shared. The drawing code converts every bitmap
// through it before compositing, and single colours through the same transform.

#include "imaging/icm/colorspace.h"

#include <QColor>
#include <QImage>

#include <map>
#include <memory>
#include <mutex>

class IcmTransform {
public:
    ~IcmTransform();
    IcmTransform(const IcmTransform&) = delete;
    IcmTransform& operator=(const IcmTransform&) = delete;

    // The shared transform; a rendering intent index outside 0 to 3 raises E_INVALIDARG. Null
    // when LittleCMS cannot join the two spaces, with the reason in *error.
    static std::shared_ptr<const IcmTransform> Get(const ColorSpacePtr& source, const ColorSpacePtr& device,
                                                   int intent, QString* error = nullptr);
    // Empties the process's cache; transforms in use live on.
    static void ClearCache();

    // Converts the image in place; alpha is kept. The 32-bit RGB formats stay as they are,
    // other formats become ARGB32 or RGB32.
    void Apply(QImage& image) const;
    QRgb Apply(QRgb color) const;
    QColor Apply(const QColor& color) const;

    const ColorSpacePtr& Source() const { return m_source; }
    const ColorSpacePtr& Device() const { return m_device; }
    int Intent() const { return m_intent; }

private:
    IcmTransform(ColorSpacePtr source, ColorSpacePtr device, int intent);
    // The LittleCMS transform for one pixel layout, made on first use.
    void* TransformFor(unsigned layout) const;

    ColorSpacePtr m_source;
    ColorSpacePtr m_device;
    int m_intent;
    mutable std::mutex m_guard;
    mutable std::map<unsigned, void*> m_transforms;
};

// The LittleCMS intent of a rendering intent index: 0 perceptual, 1 relative colorimetric,
// 2 saturation, 3 absolute colorimetric; -1 for any other index.
int LcmsIntent(int intent);
