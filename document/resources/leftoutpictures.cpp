/*
 * Builds the sentence telling that an image is shown without its mask or background. Both
 * functions go the same way: the setting must be on and an identifier present, then the store's
 * words for that picture are put after the image's number, and an empty string at any step means
 * there is nothing to tell.
 */
#include "document/resources/leftoutpictures.h"

#include "document/store/documentimpl.h"

namespace {

QString LeftOutOfImage(const char* what, int number, const QString& words)
{
    if (words.isEmpty())
        return QString();
    // The store's sentence goes on after the colon.
    QString reason = words;
    reason[0] = reason[0].toLower();
    // The reason goes in last, so a percent sign in a picture's name is not taken for a
    // placeholder.
    return QStringLiteral("Left out the %1 of image %2: %3").arg(QLatin1String(what)).arg(number).arg(reason);
}

} // namespace

namespace resources {

QString ImageMaskLeftOut(CTheDocumentImpl& store, const CObjectID& image)
{
    if (!store.IsImageMaskOn(image))
        return QString();
    const CObjectID mask = store.GetImageMaskId(image);
    if (mask.IsEmpty())
        return QString();
    return LeftOutOfImage("mask", store.GetImageNumber(image), store.GetMaskLeftOut(mask));
}

QString ImageBackgroundPreviewLeftOut(CTheDocumentImpl& store, const CObjectID& image)
{
    if (!store.IsImageBackgroundOn(image))
        return QString();
    const CObjectID background = store.GetImageBackgroundId(image);
    if (background.IsEmpty())
        return QString();
    return LeftOutOfImage("background", store.GetImageNumber(image), store.GetBackgroundPreviewLeftOut(background));
}

} // namespace resources
