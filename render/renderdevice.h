#pragma once

// The targets of colour-managed drawing: a screen, a printer, or sRGB (exports), each with
// its output profile. A device is built for one paint or one printed page and takes the
// setting "Enabled" as it is then; the per-draw ZelphIcmTransform joins it with a source
// space and is the hook the drawing engine calls for every object it draws.

#include "imaging/icm/icmtransform.h"
#include "imaging/objects/imageobject.h"

#include <QString>

#include <exception>

class IcmSourceSpace;
class QScreen;
class ZelphIcmTransform;

// The device is also the hook the imaging engine calls while DrawObject draws: each object
// the engine draws, nested ones included, is announced and then has its pictures and colours
// converted from the space its image type selects.
class RenderDevice : public ovuImage::IRenderIcmCallback {
public:
    ~RenderDevice() override = default;
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool IsEnabled() const { return m_enabled; }
    // The device's profile, asked for once; sRGB for a device without a usable one.
    ColorSpacePtr GetOutputProfile();

    // Draws the object as IImageObject::Draw does; with colour management on, through the
    // transform from the source's space of each object drawn to the device. E_FAIL without
    // a painter. What the source space raises (a job without a colour setting, a value that
    // does not read) is raised once the draw has ended; the objects from the failing one on
    // are left out.
    HRESULT DrawObject(IcmSourceSpace& source, const ovuImage::ImageObjectPtr& object, QPainter* painter,
                       const ovuImage::TOvuMapping& mapping, const ovuImage::OvuFrame& frame,
                       const ovuImage::ObjectAttributes& placement, LONG flags);

    // The engine's side of DrawObject; outside a draw every object is refused.
    HRESULT OnRenderIcm(QPainter* painter, IUnknown* object) override;
    void TransformImage(QImage* image) override;
    void TransformColor(QColor* color) override;

protected:
    explicit RenderDevice(bool enabled);
    virtual ColorSpacePtr GetDeviceProfile() = 0;

private:
    bool m_enabled;
    ColorSpacePtr m_output;
    // Set only while DrawObject draws through the hook.
    ZelphIcmTransform* m_transform = nullptr;
    std::exception_ptr m_failure;
};

// A screen: the profile a colour server put on the X11 screen, else colord's profile of the
// output, else sRGB.
class DisplayDevice final : public RenderDevice {
public:
    // Null: the primary screen.
    explicit DisplayDevice(QScreen* screen = nullptr);
    DisplayDevice(QScreen* screen, bool enabled);

protected:
    ColorSpacePtr GetDeviceProfile() override;

private:
    QScreen* m_screen;
};

// Exports and other device-independent targets.
class sRgbDevice final : public RenderDevice {
public:
    sRgbDevice();
    explicit sRgbDevice(bool enabled);

protected:
    ColorSpacePtr GetDeviceProfile() override;
};

class PrinterDevice : public RenderDevice {
public:
    // How the page is placed on the paper.
    virtual int GetPlacement() const = 0;

protected:
    using RenderDevice::RenderDevice;
};

// A CUPS queue: colord's profile of the printer, else sRGB.
class ThePrinterDevice final : public PrinterDevice {
public:
    ThePrinterDevice(const QString& printerName, int placement);
    int GetPlacement() const override { return m_placement; }

protected:
    ColorSpacePtr GetDeviceProfile() override;

private:
    QString m_printerName;
    int m_placement;
};

// One draw on a device from a source space. Before each object the engine calls
// OnRenderIcm with the object's image type (0: none); the object's pictures and colours then
// go through TransformImage and TransformColor, which leave them unchanged when colour
// management is off, the source says none, or the two profiles cannot be joined.
class ZelphIcmTransform {
public:
    ZelphIcmTransform(RenderDevice& device, IcmSourceSpace& source);

    // Raises what the source space raises (a job without a colour setting, a stored profile
    // that does not read).
    void OnRenderIcm(int objectImageType);
    // The same for a drawn object, by the image type it carries (GetObjectIcmType).
    void OnRenderIcm(IUnknown* object);
    void TransformImage(QImage* image) const;
    void TransformColor(QColor* color) const;
    // OnRenderIcm and TransformImage in one.
    void Apply(QImage& image, int objectImageType = 0);

    // The transform chosen for the current object; null for none.
    const std::shared_ptr<const IcmTransform>& Current() const { return m_current; }

private:
    RenderDevice& m_device;
    IcmSourceSpace& m_source;
    std::shared_ptr<const IcmTransform> m_current;
};
