/*
 * Draws a design object with its colours passed through an ICM transform whose source type changes
 * with the object being drawn. DrawDesignFitted takes a pixel rectangle from FittedDesignRect,
 * maps the object's whole size onto it and goes on to DrawObjectIcm. That hands an IcmCallback to
 * an object that offers IRenderIcm. The callback keeps one transform for the whole draw, so the
 * type set by OnRenderIcm holds for the images and colours transformed after it.
 */
#include "render/designdraw.h"

#include "foundation/comerror.h"
#include "platform/variant.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

using namespace ovuImage;

namespace {

class IcmCallback final : public IRenderIcmCallback {
public:
    IcmCallback(RenderDevice& device, IcmSourceSpace& source) : m_transform(device, source) {}

    HRESULT OnRenderIcm(QPainter*, IUnknown* object) override
    {
        // Type 0 stands for an object that is no image object, or whose value is missing or no
        // VT_I4.
        int type = 0;
        if (IsOwnProfileFrame(object)) {
            type = kOwnProfileIcmType;
        } else if (auto* image = dynamic_cast<IImageObject*>(object)) {
            VARIANT value;
            if (image->GetValue(kIcmTransformValue, &value) == S_OK && value.vt == VT_I4)
                type = value.lVal;
        }
        m_transform.OnRenderIcm(type);
        return S_OK;
    }
    void TransformImage(QImage* image) override { m_transform.TransformImage(image); }
    void TransformColor(QColor* color) override { m_transform.TransformColor(color); }

private:
    ZelphIcmTransform m_transform;
};

} // namespace

void DrawObjectIcm(QPainter* painter, RenderDevice& device, IcmSourceSpace& source, const ImageObjectPtr& object,
                   const TOvuMapping& mapping, const OvuFrame& frame, const ObjectAttributes& placement, LONG flags)
{
    if (!object)
        return;
    IcmCallback callback(device, source);
    HRESULT hr = E_NOINTERFACE;
    // An object without IRenderIcm draws through plain Draw and gets no callback, so its colours
    // do not pass this transform.
    if (auto icm = std::dynamic_pointer_cast<IRenderIcm>(object))
        hr = icm->DrawIcm(painter, mapping, frame, placement, flags, &callback);
    else
        hr = object->Draw(painter, mapping, frame, placement, flags);
    if (FAILED(hr))
        ThrowComError(hr);
}

QRect FittedDesignRect(const ImageObjectPtr& object, const QRect& target)
{
    TOvuSize size;
    if (!object || FAILED(object->GetFrame(&size)) || size.width <= 0 || size.height <= 0)
        return QRect();
    if (size.extra != 0)
        throw IllegalMappingParameter();
    // The smaller ratio keeps both sides inside the target: a 100 by 50 design in 300 by 300
    // pixels gets scale 3, so 300 by 150, moved down by 75.
    const double scale = std::min(target.width() / size.width, target.height() / size.height);
    const int w = int(std::lround(size.width * scale));
    const int h = int(std::lround(size.height * scale));
    return QRect(target.left() + (target.width() - w) / 2, target.top() + (target.height() - h) / 2, w, h);
}

QRect DrawDesignFitted(QPainter* painter, RenderDevice& device, IcmSourceSpace& source, const ImageObjectPtr& object,
                       const QRect& target, LONG flags)
{
    const QRect rect = FittedDesignRect(object, target);
    if (rect.isEmpty())
        return rect;
    TOvuSize size;
    object->GetFrame(&size);
    // The frame is given by its centre, so half the size puts the design's corner at the origin.
    // The angle can be 0 because FittedDesignRect has already raised for a turned size.
    const OvuFrame logical{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, rect);
    DrawObjectIcm(painter, device, source, object, mapping, logical, ObjectAttributes{1, logical}, flags);
    return rect;
}
