/*
 * Hands background pictures to the document's store and fetches them back. A QImage is encoded in
 * memory before it is stored. Lookups by image first check that the image's background is switched
 * on and has an id, then go on to a lookup by background; the cached path lets an OnError decide
 * what happens about missing files.
 */
#include "document/core/document.h"
#include "document/store/onerror.h"
#include "foundation/myexception.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

// What the user is told when a background's picture file is missing or does not load.
QString CannotAccessMessage(const CStringW& code)
{
    return QStringLiteral("Cannot access background image file ") + QString::fromStdU16String(code);
}

} // namespace

CObjectID CTheDocument::AddBackgroundQImage(const QString& key, const QString& code, const QString& source,
                                            const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPG cannot hold transparency, so a picture with an alpha channel is encoded as PNG and one
    // without as JPG.
    QImageWriter writer(&buffer, picture.hasAlphaChannel() ? QByteArrayLiteral("PNG") : QByteArrayLiteral("JPG"));
    writer.setQuality(-1);
    if (!writer.write(picture))
        bytes.clear();
    return Impl().AddBackgroundImage(key.toStdU16String(), code.toStdU16String(), source.toStdU16String(), bytes);
}

ovuImage::ImagePtr CTheDocument::GetCachedBackgroundBitmap(const CObjectID& background, OnError& onError)
{
    // For a missing or unopenable file onError is asked each time: true loads again, false gives
    // up with a null picture. Other errors pass to the caller.
    for (;;) {
        try {
            return Impl().GetCachedBackgroundBitmap(background);
        } catch (const CMyException& error) {
            if (error.code != E_CANNOT_FIND_IMAGE_FILE && error.code != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            if (!onError.HandleError(CannotAccessMessage(Impl().GetBackgroundCode(background))))
                return nullptr;
        }
    }
}

ovuImage::ImagePtr CTheDocument::GetImageBackgroundBitmap(const CObjectID& image)
{
    if (!IsImageBackgroundOn(image))
        return nullptr;
    const CObjectID background = GetImageBackgroundId(image);
    return background.IsEmpty() ? nullptr : GetBackgroundBitmap(background, 2);
}

ovuImage::ImagePtr CTheDocument::GetImageCachedBackgroundBitmap(const CObjectID& image, OnError& onError)
{
    if (!IsImageBackgroundOn(image))
        return nullptr;
    const CObjectID background = GetImageBackgroundId(image);
    return background.IsEmpty() ? nullptr : GetCachedBackgroundBitmap(background, onError);
}
