// What the pictures part of the SQL store asks of the job, and the store's own picture
// settings: the draft budget of a type, the bitmap cache's reset and the strip of the
// pictures' folders.

#include "document/core/documentsql.h"

#include "document/store/documentdialogs.h"
#include "document/store/framehooks.h"
#include "document/store/imageevents.h"
#include "foundation/options.h"

#include <algorithm>
#include <climits>

namespace {

// The preview size the user chose for a type in the image preview dialog, in KiB; 0 when
// none is set. Every type but group images counts as individual.
int GetImagePreviewSetting(int imageType)
{
    const int kind = imageType == ImageTypeGroup ? ImageTypeGroup : ImageTypeIndividual;
    return std::max(0, GetOptions().ImagePreviewSize(kind));
}

} // namespace

CImagePicturesSqlJob CTheDocumentSQL::MakePicturesJob()
{
    CImagePicturesSqlJob job;
    job.imageFolders = [this] { return GetImageFolders(); };
    job.previewSetting = [](int imageType) { return GetImagePreviewSetting(imageType); };
    job.previewBudget = [this](int imageType) { return DWORD(GetDraftImageSize(imageType)); };
    // The drafts the images part stores, its renditions and its auxiliary database are the
    // ones the pictures part reads.
    const CImagesSqlJob images = MakeImagesJob();
    job.storedDraftBudget = images.draftBudget;
    job.renditionSizes = images.renditionSizes;
    job.auxiliary = images.auxiliary;
    return job;
}

int CTheDocumentSQL::GetDraftImageSize(int imageType)
{
    const int setting = GetImagePreviewSetting(imageType);
    if (setting == 0)
        return GetDefaultDraftImageSize(imageType);
    return setting > INT_MAX / 1024 ? INT_MAX : setting * 1024;
}

bool CTheDocumentSQL::EditImagePreviews(int imageType)
{
    const int kind = imageType == ImageTypeGroup ? ImageTypeGroup : ImageTypeIndividual;
    QList<int> sizes;
    for (const ImageSize& size : GetImageSizes(kind))
        sizes << size.size;
    int chosen = GetImagePreviewSetting(kind);
    if (!GetDocumentDialogs().ChooseImagePreviewSize(FindMainWindow(), sizes, chosen))
        return false;
    ApplyImagePreviewSetting(chosen, kind);
    return true;
}

// Cached pictures were read at the old size: they go, so that every view reads them again.
void CTheDocumentSQL::ApplyImagePreviewSetting(int setting, int imageType)
{
    const int kind = imageType == ImageTypeGroup ? ImageTypeGroup : ImageTypeIndividual;
    if (setting == GetImagePreviewSetting(kind))
        return;
    if (setting == 0)
        GetOptions().ImagePreviewSizes.erase(kind);
    else
        GetOptions().ImagePreviewSizes[kind] = setting;
    m_pictures->ResetBitmapCache(nullptr);
    FireEvent(ImageDraftSizeChanged());
}

void CTheDocumentSQL::ResetBitmapCache(CDraftChromaKeyProvider* provider)
{
    CTheDocumentPending::ResetBitmapCache(provider);
    m_pictures->ResetBitmapCache(provider);
}

// The graphics of an SQL job are found by name in its folders: only the pictures' folders go.
// Cached records keep their paths until they are read again.
void CTheDocumentSQL::StripImagePaths() { m_images->ClearImagePathColumn(); }
