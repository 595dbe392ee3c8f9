/*
 * Connects the store's picture operations with the user's answers when a picture file fails.
 * Preview requests go straight to the store, while full-size requests pass through a retry loop
 * around it. The merge reads an image's background and mask from one store, adds them to another
 * and points the copied image at the results. Its two maps belong to the caller and must be kept
 * for the whole merge, or shared pictures are read and added again for later images.
 */
#include "document/resources/backgroundpictures.h"

#include "document/store/documentimpl.h"
#include "document/store/onerror.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

// What the user is told when a background's picture file is missing or does not load: the
// file, then on a line of its own the store's words of what is wrong.
QString CannotAccessMessage(const CStringW& code, const CMyException& error)
{
    QString text = QStringLiteral("Cannot access background image file ") + QString::fromStdU16String(code);
    const QString reason = UserErrorText(QString::fromLocal8Bit(error.what()));
    // Without a reason the message stays a single line.
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

} // namespace

namespace resources {

CObjectID AddBackgroundQImage(CTheDocumentImpl& store, const QString& key, const QString& code, const QString& source,
                              const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so a picture with one has to go out as PNG to keep it.
    QImageWriter writer(&buffer, picture.hasAlphaChannel() ? QByteArrayLiteral("PNG") : QByteArrayLiteral("JPG"));
    writer.setQuality(-1);
    // A failed write may leave part of a file in the buffer; clearing it hands the store an empty
    // array instead.
    if (!writer.write(picture))
        bytes.clear();
    return store.AddBackgroundImage(key.toStdU16String(), code.toStdU16String(), source.toStdU16String(), bytes);
}

ovuImage::ImagePtr GetCachedBackgroundBitmap(CTheDocumentImpl& store, const CObjectID& background, OnError& onError)
{
    for (;;) {
        try {
            return store.GetCachedBackgroundBitmap(background);
        } catch (const CMyException& error) {
            // Only a missing or unopenable file is worth another try; other failures go to the
            // caller at once.
            if (error.code != E_CANNOT_FIND_IMAGE_FILE && error.code != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            // A true answer loops back to the store, so the file can be put in place in the
            // meantime; false gives up with null.
            if (!onError.HandleError(CannotAccessMessage(store.GetBackgroundCode(background), error)))
                return nullptr;
        }
    }
}

ovuImage::ImagePtr GetImageBackgroundBitmap(CTheDocumentImpl& store, const CObjectID& image)
{
    if (!store.IsImageBackgroundOn(image))
        return nullptr;
    const CObjectID background = store.GetImageBackgroundId(image);
    return background.IsEmpty() ? nullptr : store.GetBackgroundBitmap(background, 2);
}

ovuImage::ImagePtr GetImageCachedBackgroundBitmap(CTheDocumentImpl& store, const CObjectID& image, OnError& onError)
{
    if (!store.IsImageBackgroundOn(image))
        return nullptr;
    const CObjectID background = store.GetImageBackgroundId(image);
    return background.IsEmpty() ? nullptr : GetCachedBackgroundBitmap(store, background, onError);
}

void MergeImageBackgroundAndMask(CTheDocumentImpl& store, CTheDocumentImpl& source, const CObjectID& image,
                                 const CObjectID& copy, std::map<CObjectID, CObjectID>& backgrounds,
                                 std::map<CObjectID, CObjectID>& masks)
{
    if (source.IsImageBackgroundOn(image)) {
        const CObjectID background = source.GetImageBackgroundId(image);
        if (!background.IsEmpty()) {
            CObjectID target;
            // Ten images sharing one background add it once: the first fills the map and the other
            // nine reuse its id.
            const auto mapped = backgrounds.find(background);
            if (mapped != backgrounds.end()) {
                target = mapped->second;
            } else {
                const CStringW code = source.GetBackgroundCode(background);
                const CStringW key = source.GetBackgroundKey(background);
                OnErrorAbortRetryIgnore onError;
                // A null bitmap means the copy goes on without a background. Nothing enters the
                // map, so the next image with this background asks again.
                if (const ovuImage::ImagePtr bitmap = GetCachedBackgroundBitmap(source, background, onError)) {
                    target = store.AddBackground(bitmap, code, key.empty() ? nullptr : &key);
                    backgrounds[background] = target;
                }
            }
            if (!target.IsEmpty()) {
                store.SetImageBackground(copy, target);
                store.SetImageBackgroundOn(copy, true);
            }
        }
    }

    // These returns end the whole function, so the background has to be handled first.
    if (!source.IsImageMaskOn(image))
        return;
    const CObjectID mask = source.GetImageMaskId(image);
    if (mask.IsEmpty())
        return;
    CObjectID target;
    const auto mapped = masks.find(mask);
    if (mapped != masks.end()) {
        target = mapped->second;
    } else {
        for (;;) {
            const CStringW code = source.GetMaskCode(mask);
            if (const ovuImage::ImagePtr bitmap = source.GetImageMaskBitmap(image, true)) {
                target = store.AddMask(bitmap, code);
                masks[mask] = target;
                break;
            }
            const QString text = QStringLiteral("Cannot access mask image file %1").arg(QString::fromStdU16String(code));
            const int answer = AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING);
            if (answer == IDABORT)
                throw CMyException(E_ABORT, "E_ABORT", "backgroundpictures.cpp", __LINE__);
            // Retry falls through to another pass; Ignore leaves target empty, so the copy gets no
            // mask.
            if (answer != IDRETRY)
                break;
        }
    }
    if (!target.IsEmpty()) {
        store.SetImageMask(copy, target);
        store.SetImageMaskOn(copy, true);
    }
}

} // namespace resources
