#pragma once

// The engine's picture object behind ovuImage::IImage (private to the imaging library).

#include "imaging/answer.h"
#include "imaging/imagetools.h"
#include "imaging/keyer.h"
#include "imaging/ovuimage.h"
#include "imaging/pixelbuffers.h"

#include <QByteArray>
#include <QImage>

namespace ovuImage {

// The mask a picture carries in its form: a transparency colour or a mask picture.
struct PictureFormMask {
    COLORREF color = NO_COLOR;
    QImage pixels; // the mask picture's pixels, null when none
};

// The engine's own picture form (see pictureform.cpp).
// Pixels that are sRGB from their file's own profile carry sRGB's profile in the form.
QByteArray WritePictureForm(const QImage& pixels, const QImage& matte, const PictureFormMask& mask = {},
                            bool srgbFromOwnProfile = false);
// Reads the form from the stream, whose first four bytes (the magic) were read already.
HRESULT ReadPictureFormAfterMagic(IStream* stream, QImage* pixels, QImage* matte, PictureFormMask* mask = nullptr,
                                  bool* srgbFromOwnProfile = nullptr);
bool IsPictureFormMagic(const QByteArray& bytes);
// The size of the picture a form holds, told from its first 20 bytes without decoding it;
// invalid when they are not a sound header of a picture that is not empty.
QSize PictureFormSize(const QByteArray& head);

// `count` bytes read from the stream; ERROR_INVALID_DATA when it ends before.
HRESULT ReadExactly(IStream* stream, char* data, quint32 count);
// All the bytes written to the stream; STG_E_MEDIUMFULL when it takes fewer.
HRESULT WriteWhole(IStream* stream, const QByteArray& bytes);
// A picture's save to or load from a stream: E_POINTER without a stream, E_INVALIDARG for a
// reserved value other than 0, E_OUTOFMEMORY when memory runs out on the way.
template <class Transfer>
HRESULT TransferWithStream(IStream* stream, LONG reserved, Transfer&& transfer)
{
    if (!stream)
        return E_POINTER;
    if (reserved != 0)
        return E_INVALIDARG;
    return OutOfMemoryAsError(std::forward<Transfer>(transfer));
}

class Picture final : public IImageExtended,
                      public IImageFileInfo,
                      public IImageAdjust,
                      public IImageProcessing,
                      public IImageRotateFill,
                      public IImageChromaProfile,
                      public IImageChromaMattes,
                      public IImageRawBitmap,
                      public IImageKeyedFile,
                      public IImageSaturation,
                      public IImageTools {
public:
    HRESULT GetWidth(LONG* width) override;
    HRESULT GetHeight(LONG* height) override;
    HRESULT CopyFrom(IImage* source) override;
    HRESULT Resample(LONG width, LONG height, LONG bitsPerPixel) override;
    HRESULT ResampleAlt(LONG width, LONG height, LONG bitsPerPixel) override;
    HRESULT LoadFile(const QString& path, LONG flags) override;
    HRESULT SaveFile(const QString& path, LONG fileType, LONG bitsPerPixel, LONG quality) override;
    HRESULT HasExtraBuffer(bool* answer) override;
    HRESULT HasTransparency(bool* answer) override;
    HRESULT ProcessBitmap(IBitmapProcess* processor, LONG mode) override;
    HRESULT Rotate(float turns) override;
    HRESULT SetHueKey(float keyHue, float hueWidth, float hueSoftness, float saturationLow,
                      float saturationHigh) override;

    HRESULT SetOption(LONG option) override;
    HRESULT SetStreamOptions(LONG options, LONG reserved) override;
    HRESULT ClearMask() override;
    HRESULT SetMaskColor(COLORREF color) override;
    HRESULT SetMaskImage(IImage* mask) override;
    HRESULT GetMaskColor(COLORREF* color) override;
    HRESULT GetMaskImage(ImagePtr* mask) override;

    HRESULT Initialize(LONG reserved) override;
    HRESULT LoadFromStream(IStream* stream, LONG reserved) override;
    HRESULT SaveToStream(IStream* stream, LONG reserved) override;
    HRESULT LoadFileScaled(const QString& path, LONG maxWidth, LONG maxHeight) override;
    HRESULT LoadFromStreamReduced(IStream* stream, const SizeChooser& chooser) override;
    HRESULT LoadFileReduced(const QString& path, const SizeChooser& chooser) override;
    HRESULT LoadEncodedFromStream(IStream* stream, LONG reserved) override;
    HRESULT SaveEncodedToStream(IStream* stream, LONG fileType, LONG bitsPerPixel, LONG quality) override;

    HRESULT GetTransparencyKind(LONG* kind) override;
    HRESULT GetTransparencyColor(COLORREF* color) override;
    HRESULT GetTransparencyMask(ImagePtr* mask) override;

    HRESULT Adjust(const VARIANT& adjustment) override;
    HRESULT FlipVertical() override;
    HRESULT FlipHorizontal() override;
    HRESULT Sharpen(LONG kernel, LONG strength) override;
    HRESULT RotateFill(float turns, LONG reserved, COLORREF fill) override;
    HRESULT SetProfile(const QByteArray& profile) override;
    HRESULT SetMattes(const QByteArray& opaque, const QByteArray& garbage, float turns) override;
    HRESULT SetSaturation(float factor) override;
    HRESULT ExtractRegion(const QRect& placement, LONG flags, ImagePtr* result) override;
    HRESULT GetRegionSample(LONG left, LONG top, LONG right, LONG bottom, VARIANT* sample) override;
    HRESULT GetMatte(ImagePtr* matte) override;
    HRESULT LoadFileKeyed(const QString& path, const QByteArray& profile) override;

    // The pixels as kept (see CanonicalPixels).
    const QImage& Pixels() const { return m_pixels; }
    // Hands the pixels over and empties the picture: for the last holder of a picture that
    // goes next, so that they need not be copied.
    QImage TakePixels()
    {
        m_matte = QImage();
        return std::move(m_pixels);
    }

    // Whether the pixels are sRGB converted from the file's own profile (pictureprofile.h).
    bool SrgbFromOwnProfile() const { return m_srgbFromOwnProfile; }
    void SetSrgbFromOwnProfile(bool converted) { m_srgbFromOwnProfile = converted; }

    // The pixels as drawn: what the transparency colour, the mask image (fitted to the
    // picture's size) and the matte mark transparent gets alpha 0 (partly so for grey
    // values between). Null while the picture is empty.
    QImage DrawablePixels() const;

private:
    friend HRESULT CreateImageFromPixels(const QImage& pixels, ImagePtr* image);
    friend HRESULT CreateImageFromKeyedPixels(QImage pixels, bool keyed, ImagePtr* image);
    HRESULT Resize(LONG width, LONG height, LONG bitsPerPixel, bool smooth);
    HRESULT Turn(float turns, QRgb fill);
    HRESULT TurnedMask(float turns, ImagePtr* turned) const;
    HRESULT Mirror(bool horizontal, bool vertical);
    HRESULT Load(const QString& path, const SizeChooser* chooser);
    HRESULT LoadStream(IStream* stream, const SizeChooser* chooser);
    void Assign(QImage pixels, QImage matte);
    // Takes decoded file pixels, learning first what transparency the file brought.
    void AssignLoaded(QImage pixels);
    void ForgetFileTransparency();
    QImage EncodablePixels(LONG fileType, LONG bitsPerPixel) const;

    QImage m_pixels;
    QImage m_matte; // Format_Grayscale8 of the pixels' size, or null
    LONG m_option = 0;
    LONG m_streamOptions = 0;
    COLORREF m_maskColor = NO_COLOR;
    ImagePtr m_maskImage;
    LONG m_fileTransparency = TRANSPARENCY_NONE;
    COLORREF m_fileColor = NO_COLOR;
    ImagePtr m_fileMask;
    bool m_srgbFromOwnProfile = false;
};

} // namespace ovuImage
