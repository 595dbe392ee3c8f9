#pragma once

// Pixels taken back from the imaging engine: the bitmap processors that build a QImage
// row by row and that mirror a picture, and the small picture helpers built on them.

#include "imaging/ovuimage.h"

#include <QImage>

class QIcon;

// A bitmap processor over rows of three bytes per pixel, blue, green, red, from the top,
// that tells the engine the access and row alignment it was made with. What it does with a
// row is its own.
class CBgrRowProcessor : public ovuImage::IBitmapProcess, public ovuImage::IBitmapProcessRaster {
public:
    CBgrRowProcessor(SHORT access, SHORT rowAlignment) : m_access(access), m_rowAlignment(rowAlignment) {}

    HRESULT QueryRaster(ovuImage::IBitmapProcessRaster** raster) final;
    HRESULT GetName(QString* name) final;
    HRESULT GetProperty(SHORT property, VARIANT* value) final;
    HRESULT Begin() final;
    HRESULT End() final;
    HRESULT GetPixelFormat(LONG* format) final;
    HRESULT GetChannelOffsets(LONG* red, LONG* green, LONG* blue) final;
    HRESULT GetRowOrder(LONG* order) final;

private:
    SHORT m_access;
    SHORT m_rowAlignment;
};

// Copies each row it is given into a 32-bit ARGB QImage of the picture's size (alpha 255).
// It reads rows only, four-byte aligned, and skips the record's byte count: the width is
// known.
class CBmpToImage final : public CBgrRowProcessor {
public:
    CBmpToImage(int width, int height);
    HRESULT ProcessRow(LONG row, BYTE* record) override;
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

// Mirrors every row it is given, left and right, in place: pixel k and pixel n - 1 - k of
// a row of n whole pixels change places (counted rows without padding).
class CBmpProcFlip final : public CBgrRowProcessor {
public:
    CBmpProcFlip() : CBgrRowProcessor(1, 5) {}
    HRESULT ProcessRow(LONG row, BYTE* record) override;
};

// The picture as a 32-bit ARGB QImage; a null QImage when the engine cannot hand out its
// rows. A null picture raises `_com_error` E_POINTER; a failing size query raises the
// failure with the id of IImage.
QImage BitmapToQImage(ovuImage::ImagePtr image);
// The same for a picture its caller gives up (moved in, held nowhere else): colour pixels
// without alpha are handed over as the QImage instead of copied row by row.
QImage TakeBitmapAsQImage(ovuImage::ImagePtr image);
// A keyed picture as drawn: its pixels with its matte as their alpha (255 where the key keeps
// them, 0 where it takes them out); a picture without a matte as TakeBitmapAsQImage. Pixels
// handed over are not copied: the matte is written into their alpha bytes.
QImage TakeBitmapWithMatte(ovuImage::ImagePtr image);
// The picture's matte (Format_Grayscale8 of its size); null for a picture that is not keyed.
QImage BitmapMatte(const ovuImage::ImagePtr& image);

namespace ovuImage {
// A picture made from pixels as TakeBitmapWithMatte hands them out: for a keyed one
// (`keyed`) the alpha is its matte, and the picture keeps the colours and carries the alpha as
// its matte; else as CreateImageFromPixels.
HRESULT CreateImageFromKeyedPixels(QImage pixels, bool keyed, ImagePtr* image);
} // namespace ovuImage

// The PNG resource ":/png/<name>" as an icon; a null icon when it is missing, empty or
// not a picture. GUI thread only.
QIcon LoadPngIcon(const QString& name);

// MD5 over the image's rows as stored (row 0 first, every row's whole bytes-per-line), as
// URL-safe base64 without padding: 22 characters.
QString ImageContentKey(const QImage& image);
