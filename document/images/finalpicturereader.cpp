#include "document/images/finalpicturereader.h"

#include "document/images/imagecache.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"

#include <QImage>
#include <QSize>

QImage ReadFinalPicture(const CFinalPictureSource& source, const QSize& cover)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        return QImage();
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        return QImage();
    // The size before the quarter turns of the processing.
    QSize target = cover;
    if (source.Processing.Rotate % 2 != 0)
        target.transpose();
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
    if (FAILED(hr))
        return QImage();

    // Processed at the size it is shown at, not at the decoded one, up to twice as large.
    LONG width = 0, height = 0;
    if (FAILED(picture->GetWidth(&width)) || FAILED(picture->GetHeight(&height)) || width < 1 || height < 1)
        return QImage();
    const QSize fit = QSize(width, height).scaled(target, Qt::KeepAspectRatio);
    if (reduce && fit.width() < width && fit.width() > 0 && fit.height() > 0 &&
        FAILED(picture->Resample(fit.width(), fit.height(), 24)))
        return QImage();

    CImageProcessing processing = source.Processing;
    processing.Sharpen.On = false; // the draft is never sharpened
    if (!ApplyImageProcessing(picture, processing))
        return QImage();
    const CObjectID key(u"final");
    DocumentImageCache processed(1);
    processed.Put(key, picture, source.Correction, source.Chroma, source.Rotation);
    return BitmapToQImage(processed.GetImage(key, false));
}

CFinalPictureReader MakeFinalPictureReader(CFinalPictureSource source)
{
    return [source = std::move(source)](const QSize& cover) { return ReadFinalPicture(source, cover); };
}
