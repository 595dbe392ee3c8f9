#include "render/renderdevice.h"

#include "imaging/colormanagementsettings.h"
#include "render/deviceprofiles.h"
#include "render/icmsourcespace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

namespace {

ColorSpacePtr ProfileOrSrgb(ColorSpacePtr profile)
{
    return profile ? profile : ColorSpace::SRgbDevice();
}

ColorSpacePtr FromColordFile(const QString& path, const char* what)
{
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
        const int index = m_screen ? QGuiApplication::screens().indexOf(m_screen) : 0;
        const QByteArray bytes = ReadX11DisplayProfile({}, index < 0 ? 0 : index);
        if (!bytes.isEmpty()) {
            QString error;
            if (ColorSpacePtr profile = ColorSpace::FromProfileBytes(bytes, &error))
                return profile;
            qWarning().noquote() << "The display's profile is not used:" << error;
        }
    }
    return FromColordFile(ColordDisplayProfile(m_screen ? m_screen->name() : QString()), "display");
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
    m_current.reset();
    if (!m_device.IsEnabled())
        return;
    const ColorSpacePtr space = m_source.GetSpace(objectImageType);
    if (!space)
        return;
    QString error;
    m_current = IcmTransform::Get(space, m_device.GetOutputProfile(), GetColorManagementSettings().intent, &error);
    if (!m_current)
        qWarning().noquote() << "Drawing without colour management:" << error;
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
