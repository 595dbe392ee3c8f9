/*
 * Keeps two separate records of what is see-through in a picture: the mask a caller sets, as a
 * colour or as a picture, and the transparency found in loaded pixels. Setting either kind of mask
 * drops the other, so at most one is in force. AssignLoaded renews the second record, which the
 * GetTransparency methods report. DrawablePixels does not consult that record: it works from the
 * caller's mask, the matte and the alpha of the pixels themselves.
 */
#include "imaging/picture.h"

#include "imaging/answer.h"

#include <algorithm>

namespace ovuImage {

HRESULT Picture::SetOption(LONG option)
{
    m_option = option;
    return S_OK;
}

HRESULT Picture::SetStreamOptions(LONG options, LONG)
{
    m_streamOptions = options;
    return S_OK;
}

HRESULT Picture::ClearMask()
{
    m_maskColor = NO_COLOR;
    m_maskImage.reset();
    return S_OK;
}

HRESULT Picture::SetMaskColor(COLORREF color)
{
    m_maskImage.reset();
    m_maskColor = color;
    return S_OK;
}

// The mask is kept as an independent copy, so that later changes of the caller's picture
// do not reach it.
HRESULT Picture::SetMaskImage(IImage* mask)
{
    if (!mask)
        return E_POINTER;
    ImagePtr copy;
    HRESULT hr = CreateImage(&copy);
    if (FAILED(hr) || FAILED(hr = copy->CopyFrom(mask)))
        return hr;
    // Reached only once the copy is complete, so a failed call leaves the earlier mask in force.
    m_maskColor = NO_COLOR;
    m_maskImage = std::move(copy);
    return S_OK;
}

HRESULT Picture::GetMaskColor(COLORREF* color)
{
    return Answer(color, m_maskColor);
}

HRESULT Picture::GetMaskImage(ImagePtr* mask)
{
    return Answer(mask, m_maskImage);
}

namespace {

bool IsPaletteFormat(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

COLORREF ToColorRef(QRgb rgb)
{
    // Red goes into the lowest byte, the reverse of QRgb: 0xFFFF8000 becomes 0x000080FF.
    return COLORREF(qRed(rgb)) | COLORREF(qGreen(rgb)) << 8 | COLORREF(qBlue(rgb)) << 16;
}

// The one fully transparent palette entry of a palette without partial transparency, as
// long as no opaque entry has the same colour (the colour alone would then hide it too).
bool TransparentPaletteColor(const QVector<QRgb>& table, COLORREF* color)
{
    int transparent = -1;
    for (int i = 0; i < table.size(); ++i) {
        const int alpha = qAlpha(table[i]);
        if (alpha != 0 && alpha != 255)
            return false;
        if (alpha == 0) {
            // A second transparent entry rules out a colour key, even where both have the same
            // colour.
            if (transparent >= 0)
                return false;
            transparent = i;
        }
    }
    if (transparent < 0)
        return false;
    // Every other entry has alpha 255 by now, so the colour made opaque can be compared whole:
    // 0x00FF0000 is refused beside 0xFFFF0000.
    const QRgb key = table[transparent] | 0xFF000000u;
    for (int i = 0; i < table.size(); ++i)
        if (i != transparent && table[i] == key)
            return false;
    *color = ToColorRef(table[transparent]);
    return true;
}

} // namespace

void Picture::ForgetFileTransparency()
{
    m_fileTransparency = TRANSPARENCY_NONE;
    m_fileColor = NO_COLOR;
    m_fileMask.reset();
}

void Picture::AssignLoaded(QImage pixels)
{
    // Cleared first, so that an opaque picture does not keep the findings of the load before it.
    ForgetFileTransparency();
    COLORREF color = NO_COLOR;
    if (IsPaletteFormat(pixels.format()) && TransparentPaletteColor(pixels.colorTable(), &color)) {
        m_fileTransparency = TRANSPARENCY_COLOR;
        m_fileColor = color;
    } else if (pixels.hasAlphaChannel()) {
        const QImage alpha = pixels.convertToFormat(QImage::Format_Alpha8);
        QImage grey(alpha.size(), QImage::Format_Grayscale8);
        // Copied row by row because both formats hold one byte a pixel: alpha 0 becomes black and
        // 255 white.
        for (int y = 0; y < alpha.height(); ++y)
            std::copy_n(alpha.constScanLine(y), alpha.width(), grey.scanLine(y));
        auto mask = std::make_shared<Picture>();
        mask->Assign(std::move(grey), QImage());
        m_fileTransparency = TRANSPARENCY_MASK;
        m_fileMask = std::move(mask);
    }
    Assign(std::move(pixels), QImage());
}

QImage Picture::DrawablePixels() const
{
    // The cast is unchecked: what CreateImage gives SetMaskImage has to be a Picture.
    const auto* mask = static_cast<const Picture*>(m_maskImage.get());
    const bool maskPixels = mask && !mask->m_pixels.isNull();
    // With nothing to apply, the pixels go out in their own format, sharing their memory.
    if (m_pixels.isNull() || (m_maskColor == NO_COLOR && !maskPixels && m_matte.isNull()))
        return m_pixels;
    QImage out = m_pixels.convertToFormat(QImage::Format_ARGB32);
    if (m_maskColor != NO_COLOR) {
        const QRgb key = qRgb(int(m_maskColor & 0xFF), int((m_maskColor >> 8) & 0xFF), int((m_maskColor >> 16) & 0xFF));
        for (int y = 0; y < out.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            // The pixel's own alpha is ignored in the match, and only its alpha is cleared; the
            // colour stays.
            for (int x = 0; x < out.width(); ++x)
                if ((line[x] | 0xFF000000u) == key)
                    line[x] &= 0x00FFFFFFu;
        }
    }
    // Taken by value, so converting or scaling leaves the stored mask and matte unchanged.
    const auto applyAlpha = [&out](QImage grey) {
        if (grey.format() != QImage::Format_Grayscale8)
            grey.convertTo(QImage::Format_Grayscale8);
        if (grey.size() != out.size())
            grey = grey.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < out.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            const uchar* m = grey.constScanLine(y);
            // Multiplies rather than replaces, so mask, matte and existing alpha add up: alpha 128
            // under a grey of 128 gives 16384 / 255 = 64.
            for (int x = 0; x < out.width(); ++x)
                line[x] = (line[x] & 0x00FFFFFFu) | QRgb(qAlpha(line[x]) * m[x] / 255) << 24;
        }
    };
    if (m_maskColor == NO_COLOR && maskPixels)
        applyAlpha(mask->m_pixels);
    if (!m_matte.isNull())
        applyAlpha(m_matte);
    return out;
}

HRESULT Picture::GetTransparencyKind(LONG* kind)
{
    return Answer(kind, m_fileTransparency);
}

HRESULT Picture::GetTransparencyColor(COLORREF* color)
{
    return Answer(color, m_fileColor);
}

HRESULT Picture::GetTransparencyMask(ImagePtr* mask)
{
    return Answer(mask, m_fileMask);
}

} // namespace ovuImage
