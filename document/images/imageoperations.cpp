/*
 * Carries out image tasks through CTheDocumentImpl: sizes and display names are read from it,
 * selections are fired as events, and turns and imports are passed on to it. Both imports run
 * through ImportImageMasked, which merges the mask first and then chooses where the picture goes.
 * Without indexed images that choice reads and changes the shared ImageImportSettings, so the
 * order of import calls decides where each picture lands.
 */
#include "document/images/imageoperations.h"

#include "document/details/details.h"
#include "document/images/imageimport.h"
#include "document/images/imageinfosource.h"
#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"
#include "document/store/selectevents.h"
#include "foundation/comerror.h"

#include <QFileInfo>
#include <QSize>

namespace {

// Views follow a selection of this mode.
constexpr int kSelectAndShow = 2;

// Orientation steps of RotateImageOrientation, in quarter turns to the left.
constexpr int kQuarterLeft = 1;
constexpr int kHalfTurn = 2;
// Three quarter turns to the left, 270 degrees, end where one to the right does.
constexpr int kQuarterRight = 3;

// The display text when the image tag set has no label: every value, joined by ", ".
const QString kDefaultDisplayTemplate = QStringLiteral("@<>[, ]");

} // namespace

namespace images {

// Both cases are listed because a case-sensitive file system tells "png" from "PNG".
const char* const PictureExtensions[6] = {"png", "jpg", "jpeg", "PNG", "JPG", "JPEG"};

QString NewestPictureFile(QDateTime newerThan, const std::function<QString(const QString& extension)>& find)
{
    QString newest;
    for (const char* extension : PictureExtensions) {
        const QString found = find(QString::fromLatin1(extension));
        if (found.isEmpty())
            continue;
        const QDateTime time = QFileInfo(found).lastModified();
        // The limit doubles as the newest time so far. With a limit of 10:00, a png of 10:05 is
        // taken and a jpg of 10:03 then fails against 10:05. Equal times keep the earlier
        // extension, so one file found under both cases counts once.
        if (newerThan.isNull() || time > newerThan) {
            newerThan = time;
            newest = found;
        }
    }
    return newest;
}

QSize PictureSize(const ovuImage::ImagePtr& picture)
{
    // QSize(0, 0) is empty yet still valid, unlike a default QSize, so callers should test
    // isEmpty().
    if (!picture)
        return QSize(0, 0);
    LONG width = 0;
    LONG height = 0;
    HRESULT hr = picture->GetWidth(&width);
    if (SUCCEEDED(hr))
        hr = picture->GetHeight(&height);
    // The height is asked only after the width succeeded, so hr holds the first failure.
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
    return QSize(int(width), int(height));
}

bool IsImageLandscape(CTheDocumentImpl& store, const CObjectID& image)
{
    const QSize draft = store.GetBitmapSize(image, false);
    // A square draft, or one of size 0 x 0, is not landscape.
    return draft.height() < draft.width();
}

CStringW GetImageDisplayName(CPeopleHost& host, const CObjectID& image)
{
    CTheDocumentImpl& store = host.Impl();
    const CDetailsSetup& setup = store.GetDetailFieldSets();
    const QString label = setup.ImageTags[CDetailsTagSet::SlotUnique].text;
    if (!label.isEmpty())
        return CImageInfoSource(&host, image).ExpandFields(label.toStdU16String());
    // Unlike the label, this fallback sees the image's own detail values alone, without those of
    // folder or job.
    return ExpandFieldTemplate(kDefaultDisplayTemplate, setup.ImageFields, store.GetImageDetailValues(image))
        .toStdU16String();
}

bool SelectImageByNumber(CTheDocumentImpl& store, int number)
{
    if (!store.IsValidImageNumber(number, ImageTypeIndividual))
        return false;
    const CObjectID image = store.GetImageByNumber(number, ImageTypeIndividual);
    // A valid number is not taken as proof of an image: the id is checked too before any event
    // fires.
    if (image.IsEmpty() || !store.ImageExists(image))
        return false;
    store.FireEvent(ImageSelectEvent(0, image, {}, kSelectAndShow));
    return true;
}

int SelectImagesByFileName(CTheDocumentImpl& store, const CStringW& text)
{
    const QList<CObjectID> images = store.FindImageByFileName(text, ImageTypeIndividual);
    if (images.isEmpty())
        return 0;
    // Here 1 goes with an empty id and the list; SelectImageByNumber passes 0 with one id and an
    // empty list.
    store.FireEvent(ImageSelectEvent(1, CObjectID(), images, kSelectAndShow));
    return images.size();
}

void RotateImageLeft(CTheDocumentImpl& store, const CObjectID& image)
{
    store.RotateImageOrientation(image, kQuarterLeft);
}

void RotateImage180(CTheDocumentImpl& store, const CObjectID& image)
{
    store.RotateImageOrientation(image, kHalfTurn);
}

void RotateImageRight(CTheDocumentImpl& store, const CObjectID& image)
{
    store.RotateImageOrientation(image, kQuarterRight);
}

CObjectID ImportImage(CTheDocumentImpl& store, int number, const ovuImage::ImagePtr& bitmap, const CStringW& path,
                      int flags, const CImageProcessing* processing)
{
    return ImportImageMasked(store, number, bitmap, path, nullptr, CStringW(), flags, processing);
}

CObjectID ImportImageMasked(CTheDocumentImpl& store, int number, const ovuImage::ImagePtr& bitmap,
                            const CStringW& path, const ovuImage::ImagePtr& mask, const CStringW& maskPath,
                            int flags, const CImageProcessing* processing)
{
    const bool indexed = store.HasIndexedImages(ImageTypeIndividual);
    // Number 0 ends the import here, before the store is changed; without indexed images the
    // number is ignored.
    if (indexed && number < 1)
        return CObjectID();
    ovuImage::ImagePtr picture = bitmap;
    // With a mask the merged picture takes the bitmap's place, and a null merge ends the import.
    // Without one the bitmap goes on as it came.
    if (mask && !(picture = MakeMaskedImportPicture(bitmap, mask)))
        return CObjectID();

    CNewImageInfo info;
    info.Bitmap = picture;
    info.Path = path;
    info.MaskPath = maskPath; // unstamped: stamped now, by the current user
    if (indexed)
        return store.AddIndexedImage(ImageTypeIndividual, number, info, flags, processing);

    // The settings change only once the store has placed the picture.
    ImageImportSettings& settings = GetImageImportSettings();
    switch (settings.placement) {
    case ImageImportSettings::Insert: {
        // In reverse each picture goes in at 0, so A, B, C end up as C, B, A, and the running
        // position is neither used nor moved. Forward from 4, A goes to 4 and B to 5, which keeps
        // their order.
        if (settings.reverse)
            return store.AddImage(ImageTypeIndividual, 0, info, flags, processing);
        const CObjectID image = store.AddImage(ImageTypeIndividual, settings.position, info, flags, processing);
        ++settings.position;
        return image;
    }
    case ImageImportSettings::Replace: {
        const CObjectID image = store.ReplaceImage(ImageTypeIndividual, settings.position, info, flags, processing);
        settings.position += settings.reverse ? -1 : 1;
        // Past the last image to replace, the import turns to adding. With three images and
        // position 1, forward replaces 1 and 2, then 3 equals the count; in reverse it replaces 1
        // and 0, then stops at -1.
        if (settings.position == (settings.reverse ? -1 : store.GetImageCount(ImageTypeIndividual))) {
            settings.placement = ImageImportSettings::ToEnd;
            settings.position = -1;
        }
        return image;
    }
    default:
        // Here -1 appends; in reverse each new picture goes in at 0, also after a reverse
        // replacement has run out.
        return store.AddImage(ImageTypeIndividual, settings.reverse ? 0 : -1, info, flags, processing);
    }
}

} // namespace images
