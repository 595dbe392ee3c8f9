/*
 * Moves pixels between the imaging engine's pictures and QImage. BitmapToQImage copies 32-bit
 * pixels directly where it can and otherwise lets the engine feed rows to a CBmpToImage, while
 * TakeBitmapAsQImage hands the pixels over without a row copy if the caller was the only holder.
 * The matte of a keyed picture travels as alpha: TakeBitmapWithMatte merges it in, and
 * CreateImageFromKeyedPixels splits it off again. Two small helpers load icons and derive a key
 * from an image's bytes.
 */
#include "imaging/bitmapsources.h"

#include "foundation/base64.h"
#include "foundation/comerror.h"
#include "foundation/md5.h"
#include "imaging/answer.h"
#include "imaging/keyer.h"
#include "imaging/picture.h"
#include "imaging/pixelbuffers.h"
#include "platform/variant.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QtEndian>

#include <algorithm>

HRESULT CBgrRowProcessor::QueryRaster(ovuImage::IBitmapProcessRaster** raster)
{
    return ovuImage::Answer(raster, this);
}

HRESULT CBgrRowProcessor::GetName(QString* name)
{
    return ovuImage::Answer(name, QString(QLatin1String("")));
}

// The variant must be initialised by the caller, since it is cleared before use. Any property but
// the two known ones succeeds and leaves it empty.
HRESULT CBgrRowProcessor::GetProperty(SHORT property, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VariantClear(value);
    if (property == ovuImage::PROP_ACCESS || property == ovuImage::PROP_ROW_ALIGNMENT) {
        value->vt = VT_I2;
        value->iVal = property == ovuImage::PROP_ACCESS ? m_access : m_rowAlignment;
    }
    return S_OK;
}

HRESULT CBgrRowProcessor::Begin()
{
    return S_OK;
}

HRESULT CBgrRowProcessor::End()
{
    return S_OK;
}

HRESULT CBgrRowProcessor::GetPixelFormat(LONG* format)
{
    return ovuImage::Answer(format, 0);
}

// Byte positions within a pixel of three; the row code of CBmpToImage reads its colours by the
// same order.
HRESULT CBgrRowProcessor::GetChannelOffsets(LONG* red, LONG* green, LONG* blue)
{
    if (!red || !green || !blue)
        return E_POINTER;
    *red = 2;
    *green = 1;
    *blue = 0;
    return S_OK;
}

HRESULT CBgrRowProcessor::GetRowOrder(LONG* order)
{
    return ovuImage::Answer(order, 0);
}

CBmpToImage::CBmpToImage(int width, int height)
    : CBgrRowProcessor(0, 4), m_image(width, height, QImage::Format_ARGB32)
{
}

HRESULT CBmpToImage::ProcessRow(LONG row, BYTE* record)
{
    // An image that could not be allocated has height 0, so every row is refused here before
    // anything is written.
    if (!record || row < 0 || row >= m_image.height())
        return E_INVALIDARG;
    QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(row));
    // The first two bytes of a record hold its byte count, so the pixels start after them.
    const BYTE* p = record + 2;
    const int width = m_image.width(); // read once: the stores below could alias it
    for (int x = 0; x < width; ++x, p += 3)
        line[x] = qRgba(p[2], p[1], p[0], 255);
    return S_OK;
}

HRESULT CBmpProcFlip::ProcessRow(LONG /*row*/, BYTE* record)
{
    if (!record)
        return E_POINTER;
    // A count of 15 bytes makes 5 pixels: 0 and 4 change places, then 1 and 3, and pixel 2 stays.
    // Three bytes are swapped at a time, which keeps the colour order within each pixel.
    const int pixels = qFromLittleEndian<quint16>(record) / 3;
    BYTE* bytes = record + 2;
    for (int k = 0; k < pixels / 2; ++k)
        std::swap_ranges(bytes + 3 * k, bytes + 3 * k + 3, bytes + 3 * (pixels - 1 - k));
    return S_OK;
}

QImage BitmapToQImage(ovuImage::ImagePtr image)
{
    if (!image)
        ThrowComError(E_POINTER);
    LONG width = 0, height = 0;
    HRESULT hr = image->GetWidth(&width);
    if (SUCCEEDED(hr))
        hr = image->GetHeight(&height);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
    // 32-bit pixels give the rows their colour bytes as they lie, with alpha 255: copied a
    // word at a time, not through the rows of three bytes.
    const auto* picture = dynamic_cast<const ovuImage::Picture*>(image.get());
    const QImage::Format format = picture ? picture->Pixels().format() : QImage::Format_Invalid;
    // The size must agree as well, because the copy below walks width and height as the picture
    // reported them.
    if ((format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied) &&
        picture->Pixels().size() == QSize(width, height)) {
        const QImage& pixels = picture->Pixels();
        QImage copy(width, height, QImage::Format_ARGB32);
        if (copy.isNull())
            return QImage();
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(copy.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = in[x] | 0xFF000000u;
        }
        return copy;
    }
    // The general way, for other formats and other implementations of the interface: the engine
    // calls ProcessRow for the rows, and a failure gives a null image.
    CBmpToImage processor(width, height);
    if (FAILED(image->ProcessBitmap(&processor, ovuImage::PROCESS_RASTER)))
        return QImage();
    return processor.Image();
}

QImage TakeBitmapAsQImage(ovuImage::ImagePtr image)
{
    auto* picture = dynamic_cast<ovuImage::Picture*>(image.get());
    // Pixels may only be taken from a picture nobody else holds, so a caller that keeps its own
    // pointer gets a copy instead. Other formats take the copying way too.
    if (!picture || image.use_count() != 1 || picture->Pixels().format() != QImage::Format_RGB32)
        return BitmapToQImage(std::move(image));
    // Pixels without alpha hold 255 in its byte already: as ARGB they are what the rows make.
    QImage pixels = picture->TakePixels();
    image.reset();
    // Unshared pixels only change their format label. Shared ones are copied first, and if that
    // fails the result is a null image.
    if (!pixels.reinterpretAsFormat(QImage::Format_ARGB32))
        return QImage();
    return pixels;
}

namespace {

// Writes the matte into the alpha bytes of 32-bit pixels of its size.
void PutMatteAsAlpha(QImage& pixels, const QImage& matte)
{
    const int width = pixels.width(), height = pixels.height();
    uchar* const bits = pixels.bits(); // detached here, before the bands share it
    const qsizetype stride = pixels.bytesPerLine();
    // Each band covers the rows from first up to but not including end and writes only to those,
    // so the bands need no lock. The pixel count is formed in 64 bits to keep it from overflowing.
    ovuImage::ParallelRows(height, qint64(width) * height, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            ovuImage::MatteIntoAlphaRow(reinterpret_cast<QRgb*>(bits + y * stride), matte.constScanLine(y), width);
    });
}

} // namespace

QImage BitmapMatte(const ovuImage::ImagePtr& image)
{
    bool keyed = false;
    std::shared_ptr<ovuImage::IImageRawBitmap> raw;
    ovuImage::ImagePtr matte;
    // The tests run in order, so a null picture is never called. No key, or a failure at any step,
    // gives a null matte.
    if (!image || FAILED(image->HasExtraBuffer(&keyed)) || !keyed || FAILED(ovuImage::QueryInterface(image, &raw)) ||
        FAILED(raw->GetMatte(&matte)))
        return QImage();
    // A greyscale matte is returned as a QImage sharing its pixels; another kind is copied out and
    // converted.
    const auto* grey = dynamic_cast<ovuImage::Picture*>(matte.get());
    if (grey && grey->Pixels().format() == QImage::Format_Grayscale8)
        return grey->Pixels();
    return BitmapToQImage(matte).convertToFormat(QImage::Format_Grayscale8);
}

QImage TakeBitmapWithMatte(ovuImage::ImagePtr image)
{
    // The matte must be fetched before the picture is moved away. The pointers BitmapMatte takes
    // for itself end with its return, so they do not stop the pixels from being handed over.
    const QImage matte = BitmapMatte(image);
    QImage pixels = TakeBitmapAsQImage(std::move(image));
    if (matte.isNull() || pixels.isNull())
        return pixels;
    // Matte rows are read by the width and height of the pixels, so a matte of another size gives
    // a null image.
    if (matte.size() != pixels.size())
        return QImage();
    PutMatteAsAlpha(pixels, matte);
    return pixels;
}

namespace ovuImage {

HRESULT CreateImageFromKeyedPixels(QImage pixels, bool keyed, ImagePtr* image)
{
    if (!keyed)
        return CreateImageFromPixels(pixels, image);
    if (!image)
        return E_POINTER;
    image->reset();
    // Multiplied in 64 bits: 70000 by 70000 is 4.9 billion, too much for an int.
    if (pixels.isNull() || qint64(pixels.width()) * pixels.height() > kMaxPicturePixels)
        return E_INVALIDARG;
    if (!pixels.hasAlphaChannel())
        return CreateImageFromPixels(pixels, image);
    return OutOfMemoryAsError([&] {
        // Brings all formats to plain ARGB, so that premultiplied colours are divided by their
        // alpha before it is removed.
        if (pixels.format() != QImage::Format_ARGB32)
            pixels.convertTo(QImage::Format_ARGB32);
        // The alpha goes to the matte and leaves the pixels opaque, in place where they are
        // not shared.
        QImage matte = NewPixels(pixels.size(), QImage::Format_Grayscale8);
        if (matte.isNull())
            return E_OUTOFMEMORY;
        const int width = pixels.width(), height = pixels.height();
        uchar* const bits = pixels.bits(); // detached here, before the bands share it
        uchar* const matteBits = matte.bits();
        const qsizetype stride = pixels.bytesPerLine(), matteStride = matte.bytesPerLine();
        ParallelRows(height, qint64(width) * height, [&](int first, int end) {
            // A local copy, since the byte stores below could alias the captured width.
            const int w = width;
            for (int y = first; y < end; ++y) {
                QRgb* const line = reinterpret_cast<QRgb*>(bits + y * stride);
                uchar* const m = matteBits + y * matteStride;
                for (int x = 0; x < w; ++x) {
                    // The alpha has to be read before it is overwritten: 0x80112233 puts 0x80 into
                    // the matte and leaves 0xFF112233.
                    m[x] = uchar(qAlpha(line[x]));
                    line[x] |= 0xFF000000u;
                }
            }
        });
        // Allowed because every alpha byte is now 255, as RGB32 expects. The caller's pointer is
        // set only after this, so a failure here leaves it null.
        if (!pixels.reinterpretAsFormat(QImage::Format_RGB32))
            return E_FAIL;
        auto picture = std::make_shared<Picture>();
        picture->Assign(std::move(pixels), std::move(matte));
        *image = std::move(picture);
        return S_OK;
    });
}

} // namespace ovuImage

QIcon LoadPngIcon(const QString& name)
{
    QFile file(QStringLiteral(":/png/") + name);
    // An empty name would address the resource folder itself, so it is refused before opening.
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QIcon();
    const QByteArray bytes = file.readAll();
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

// The bytes are hashed as they lie in memory, row padding included, so the same picture in another
// pixel format gets another key. A null image has no rows and gives the key of empty data. The
// digest's 128 bits at 6 bits a character make the 22 characters.
QString ImageContentKey(const QImage& image)
{
    CMD5 md5;
    for (int y = 0; y < image.height(); ++y)
        md5.Update(image.constScanLine(y), std::size_t(image.bytesPerLine()));
    unsigned char digest[16];
    md5.Final(digest);
    return QString::fromLatin1(ToBase64UrlId(digest).c_str());
}
