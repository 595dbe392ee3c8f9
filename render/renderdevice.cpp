/*
 * Draws image objects with their colours converted from a source space to the profile of a screen,
 * a printer or an sRGB target. DrawObject builds a transform for one draw, points m_transform at
 * it and hands the device itself to the engine as the callback. The engine's calls are passed on
 * to that transform, which picks a profile pair for the announced object and then converts its
 * pictures and colours. The output profile is looked up on first use and kept in the device.
 */
#include "render/renderdevice.h"

#include "imaging/colormanagementsettings.h"
#include "render/deviceprofiles.h"
#include "render/icmsourcespace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

#include <utility>

namespace {

ColorSpacePtr ProfileOrSrgb(ColorSpacePtr profile)
{
    return profile ? profile : ColorSpace::SRgbDevice();
}

ColorSpacePtr FromColordFile(const QString& path, const char* what)
{
    // An empty path means that no profile is assigned and stays silent; only a named file that
    // fails to load is worth a warning.
    if (path.isEmpty())
        return nullptr;
    QString error;
    ColorSpacePtr profile = ColorSpace::FromProfileFile(path, &error);
    if (!profile)
        qWarning().noquote() << "The" << what << "profile" << path << "is not used:" << error;
    return profile;
}

} // namespace

RenderDevice::RenderDevice(bool enabled) : m_enabled(enabled) {}

ColorSpacePtr RenderDevice::GetOutputProfile()
{
    // The sRGB fallback is kept like a real profile, so a failed lookup and its warning are not
    // repeated for each object drawn.
    if (!m_output)
        m_output = ProfileOrSrgb(GetDeviceProfile());
    return m_output;
}

DisplayDevice::DisplayDevice(QScreen* screen) : DisplayDevice(screen, GetColorManagementSettings().enabled) {}

DisplayDevice::DisplayDevice(QScreen* screen, bool enabled)
    : RenderDevice(enabled), m_screen(screen ? screen : QGuiApplication::primaryScreen())
{
}

ColorSpacePtr DisplayDevice::GetDeviceProfile()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // indexOf answers -1 for a screen that is not in the list; it then counts as screen 0, as
        // a null screen does.
        const int index = m_screen ? QGuiApplication::screens().indexOf(m_screen) : 0;
        const QByteArray bytes = ReadX11DisplayProfile({}, index < 0 ? 0 : index);
        if (!bytes.isEmpty()) {
            QString error;
            if (ColorSpacePtr profile = ColorSpace::FromProfileBytes(bytes, &error))
                return profile;
            qWarning().noquote() << "The display's profile is not used:" << error;
        }
    }
    // Reached on other platforms, and on X11 when the screen carries no profile or one that does
    // not read.
    return FromColordFile(ColordDisplayProfile(m_screen ? m_screen->name() : QString()), "display");
}

HRESULT RenderDevice::DrawObject(IcmSourceSpace& source, const ovuImage::ImageObjectPtr& object, QPainter* painter,
                                 const ovuImage::TOvuMapping& mapping, const ovuImage::OvuFrame& frame,
                                 const ovuImage::ObjectAttributes& placement, LONG flags)
{
    if (!painter)
        return E_FAIL;
    if (!object)
        return E_POINTER;
    // With colour management off the source space is not asked at all, so it cannot raise anything
    // here.
    if (!m_enabled)
        return object->Draw(painter, mapping, frame, placement, flags);
    ZelphIcmTransform transform(*this, source);
    std::shared_ptr<ovuImage::IRenderIcm> icm;
    // The object is still announced to the transform on this path, so a source space that raises
    // does so before anything is drawn.
    if (FAILED(ovuImage::QueryInterface(object, &icm))) {
        // An object without the hook has no colours the device could reach.
        transform.OnRenderIcm(object.get());
        return object->Draw(painter, mapping, frame, placement, flags);
    }
    // Declared after the transform and so destroyed before it: m_transform is cleared, on an
    // exception too, while the object it points to still exists.
    struct Drawing {
        RenderDevice& device;
        ~Drawing() { device.m_transform = nullptr; }
    } drawing{*this};
    m_transform = &transform;
    m_failure = nullptr;
    const HRESULT hr = icm->DrawIcm(painter, mapping, frame, placement, flags, this);
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return hr;
}

HRESULT RenderDevice::OnRenderIcm(QPainter*, IUnknown* object)
{
    // After one failure the later objects of the same draw are refused as well, until DrawObject
    // clears m_failure for the next draw.
    if (!m_transform || m_failure)
        return E_FAIL;
    try {
        m_transform->OnRenderIcm(object);
        return S_OK;
    } catch (...) {
        // Exceptions do not cross the engine: DrawObject raises it when the draw returns.
        m_failure = std::current_exception();
        return E_FAIL;
    }
}

void RenderDevice::TransformImage(QImage* image)
{
    if (m_transform)
        m_transform->TransformImage(image);
}

void RenderDevice::TransformColor(QColor* color)
{
    if (m_transform)
        m_transform->TransformColor(color);
}

sRgbDevice::sRgbDevice() : sRgbDevice(GetColorManagementSettings().enabled) {}

sRgbDevice::sRgbDevice(bool enabled) : RenderDevice(enabled) {}

ColorSpacePtr sRgbDevice::GetDeviceProfile()
{
    return ColorSpace::SRgbDevice();
}

ThePrinterDevice::ThePrinterDevice(const QString& printerName, int placement)
    : PrinterDevice(GetColorManagementSettings().enabled), m_printerName(printerName), m_placement(placement)
{
}

ColorSpacePtr ThePrinterDevice::GetDeviceProfile()
{
    return FromColordFile(ColordPrinterProfile(m_printerName), "printer");
}

ZelphIcmTransform::ZelphIcmTransform(RenderDevice& device, IcmSourceSpace& source)
    : m_device(device), m_source(source)
{
}

void ZelphIcmTransform::OnRenderIcm(int objectImageType)
{
    // Dropped first, so that an early return or an exception does not leave the previous object's
    // transform to be applied to this one.
    m_current.reset();
    if (!m_device.IsEnabled())
        return;
    const ColorSpacePtr space = m_source.GetSpace(objectImageType);
    if (!space)
        return;
    QString error;
    // The intent is read anew for each object, while the enabled flag is the one the device was
    // built with.
    m_current = IcmTransform::Get(space, m_device.GetOutputProfile(), GetColorManagementSettings().intent, &error);
    if (!m_current)
        qWarning().noquote() << "Drawing without colour management:" << error;
}

void ZelphIcmTransform::OnRenderIcm(IUnknown* object)
{
    OnRenderIcm(GetObjectIcmType(object));
}

void ZelphIcmTransform::TransformImage(QImage* image) const
{
    if (m_current && image)
        m_current->Apply(*image);
}

void ZelphIcmTransform::TransformColor(QColor* color) const
{
    if (m_current && color)
        *color = m_current->Apply(*color);
}

void ZelphIcmTransform::Apply(QImage& image, int objectImageType)
{
    OnRenderIcm(objectImageType);
    TransformImage(&image);
}
