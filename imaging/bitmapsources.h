#pragma once

// Pixels taken back from the imaging engine: the bitmap processor that builds a QImage
// row by row, and the small picture helpers built on it.

#include "imaging/ovuimage.h"

#include <QImage>

class QIcon;

// A bitmap processor that copies each row it is given into a 32-bit ARGB QImage of the
// picture's size (alpha 255). Rows come as three bytes per pixel, blue, green, red, after
// the record's 16-bit byte count, which it does not need: the width is known.
class CBmpToImage final : public ovuImage::IBitmapProcess {
public:
    CBmpToImage(int width, int height);

    HRESULT QueryRaster(ovuImage::IBitmapProcessRaster** raster) override;
    HRESULT GetName(QString* name) override;
    HRESULT GetProperty(SHORT property, VARIANT* value) override;
    HRESULT Begin() override;
    HRESULT End() override;

    const QImage& Image() const { return m_image; }

    class Raster final : public ovuImage::IBitmapProcessRaster {
    public:
        explicit Raster(CBmpToImage& outer) : m_outer(outer) {}
        HRESULT GetPixelFormat(LONG* format) override;
        HRESULT GetChannelOffsets(LONG* red, LONG* green, LONG* blue) override;
        HRESULT GetRowOrder(LONG* order) override;
        HRESULT ProcessRow(LONG row, BYTE* record) override;

    private:
        CBmpToImage& m_outer;
    };

private:
    QImage m_image;
    Raster m_raster{*this};
};

// The picture as a 32-bit ARGB QImage; a null QImage when the engine cannot hand out its
// rows. A null picture raises `_com_error` E_POINTER; a failing size query raises the
// failure with the id of IImage.
QImage BitmapToQImage(ovuImage::ImagePtr image);

// The PNG resource ":/png/<name>" as an icon; a null icon when it is missing, empty or
// not a picture. GUI thread only.
QIcon LoadPngIcon(const QString& name);

// MD5 over the image's rows as stored (row 0 first, every row's whole bytes-per-line), as
// URL-safe base64 without padding: 22 characters.
QString ImageContentKey(const QImage& image);
