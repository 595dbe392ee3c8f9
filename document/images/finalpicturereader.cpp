#include "document/images/finalpicturereader.h"

#include "document/images/imagecache.h"
#include "imaging/bitmapsources.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/keyer.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"

#include <QColorSpace>
#include <QImage>
#include <QSize>

namespace {

// Whether a picture of the size is brought down to fit the target, which is not when none.
bool Reduces(const QSize& size, const QSize& target)
{
    if (target.width() <= 0 || target.height() <= 0)
        return false;
    const QSize fit = size.scaled(target, Qt::KeepAspectRatio);
    return fit.width() < size.width() && fit.width() > 0 && fit.height() > 0;
}

// Whether nothing stands between reading the picture file and keying it by its profile: no
// drawn regions, no turn, no processing, no correction.
bool KeysAsRead(const CFinalPictureSource& source, const CImageProcessing& processing)
{
    const ChromaKey& key = source.Chroma;
    return source.Bytes.isEmpty() && !source.File.isEmpty() && key.IsOn && key.Kind == 1 && key.Opaque.isEmpty() &&
           key.Garbage.isEmpty() && source.Rotation == 0 && source.Correction.IsZero() && !processing.HasProcessing();
}

// The picture file read and keyed in one pass where it needs no reduction for the target
// (the reader asks before it reads the pixels), its matte as alpha; null where that does not
// hold or the file does not load so, left to the steps one by one.
QImage ReadKeyed(const CFinalPictureSource& source, const QSize& target)
{
    QImage keyed = ovuImage::ReadKeyedWithMatteAsAlpha(source.File, QByteArray::fromStdString(source.Chroma.Profile),
                                                       [&target](QSize size) { return !Reduces(size, target); });
    // A file whose pixels are not what its header said is read again step by step.
    if (keyed.isNull() || Reduces(keyed.size(), target))
        return QImage();
    return keyed;
}

} // namespace

QImage ReadFinalPicture(const CFinalPictureSource& source, const QSize& cover)
{
    // The size before the quarter turns of the processing.
    QSize target = cover;
    if (source.Processing.Rotate % 2 != 0)
        target.transpose();
    CImageProcessing processing = source.Processing;
    processing.Sharpen.On = false; // the draft is never sharpened
    if (KeysAsRead(source, processing)) {
        QImage keyed = ReadKeyed(source, target);
        if (!keyed.isNull())
            return keyed;
    }

    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        return QImage();
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        return QImage();
    const bool reduce = target.width() > 0 && target.height() > 0;
    const ovuImage::SizeChooser chooser = [target, reduce](const QSize& full) {
        return reduce ? full.scaled(target, Qt::KeepAspectRatio) : full;
    };
    HRESULT hr = E_FAIL;
    if (!source.Bytes.isEmpty()) {
        QByteArray bytes = source.Bytes;
        CBytes_IStream stream(&bytes);
        hr = extended->LoadFromStreamReduced(&stream, chooser);
    } else if (!source.File.isEmpty()) {
        hr = extended->LoadFileReduced(source.File, chooser);
    }
    extended.reset();
    if (FAILED(hr))
        return QImage();
    const bool srgb = IsSrgbFromOwnProfile(picture);

    // Processed at the size it is shown at, not at the decoded one, up to twice as large.
    LONG width = 0, height = 0;
    if (FAILED(picture->GetWidth(&width)) || FAILED(picture->GetHeight(&height)) || width < 1 || height < 1)
        return QImage();
    const QSize fit = QSize(width, height).scaled(target, Qt::KeepAspectRatio);
    if (Reduces(QSize(width, height), target) && FAILED(picture->Resample(fit.width(), fit.height(), 24)))
        return QImage();

    if (!ApplyImageProcessing(picture, processing))
        return QImage();
    // Only the keyed picture is wanted: it is made from this one, not from a copy.
    picture = DocumentImageCache::ProcessKeyedInPlace(picture, source.Correction, source.Chroma, source.Rotation);
    QImage pixels = TakeBitmapWithMatte(std::move(picture));
    if (srgb && !pixels.isNull())
        pixels.setColorSpace(QColorSpace::SRgb);
    return pixels;
}

CFinalPictureReader MakeFinalPictureReader(CFinalPictureSource source)
{
    return [source = std::move(source)](const QSize& cover) { return ReadFinalPicture(source, cover); };
}
