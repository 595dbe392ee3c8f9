#pragma once

// The final picture of a linked, keyed image as the views' cache makes it: the file decoded at
// the reduced size that covers the cell, brought down to fit, processed (without sharpening),
// then turned, keyed and corrected on a copy of the picture the cache keeps, its matte as
// alpha. The final picture reader must hand out the same pixels, whichever way it takes.

#include "../../support/greenscreen.h"

#include "document/images/imagecache.h"
#include "document/images/imageprocessing.h"
#include "document/store/chromakey.h"
#include "foundation/colorcorrect.h"
#include "imaging/bitmapsources.h"
#include "imaging/keying.h"
#include "imaging/ovuimage.h"

#include <QImage>
#include <QString>

namespace finaltest {

// The profile key of a green-screen portrait, as the chroma key panel computes it.
inline ChromaKey ProfileKeyOf(const QImage& pixels)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = ovuImage::FormatKeyProfile(ovuImage::ComputeKeyProfile(pixels, 0, 0)).toStdString();
    return key;
}

inline QImage ViewsKeyedPicture(const QString& file, const CImageProcessing& settings, const CColorCorrect& correction,
                                const ChromaKey& chromaKey, LONG rotation, const QSize& cover)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)))
        return QImage();
    auto extended = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
    QSize target = cover;
    if (settings.Rotate % 2 != 0)
        target.transpose();
    const bool reduce = !target.isEmpty();
    const ovuImage::SizeChooser chooser = [target, reduce](const QSize& full) {
        return reduce ? full.scaled(target, Qt::KeepAspectRatio) : full;
    };
    if (!extended || FAILED(extended->LoadFileReduced(file, chooser)))
        return QImage();
    LONG width = 0, height = 0;
    picture->GetWidth(&width);
    picture->GetHeight(&height);
    const QSize fit = QSize(width, height).scaled(target, Qt::KeepAspectRatio);
    if (reduce && fit.width() < width && !fit.isEmpty() && FAILED(picture->Resample(fit.width(), fit.height(), 24)))
        return QImage();
    CImageProcessing processing = settings;
    processing.Sharpen.On = false;
    if (!ApplyImageProcessing(picture, processing))
        return QImage();
    DocumentImageCache cache(1);
    const CObjectID key(u"final");
    cache.Put(key, picture, correction, chromaKey, rotation);
    return TakeBitmapWithMatte(cache.GetImage(key, false));
}

} // namespace finaltest
