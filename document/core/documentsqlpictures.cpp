// What the pictures part of the SQL store asks of the job, and the store's own picture
// settings: the draft budget of a type and the bitmap cache's reset.

#include "document/core/documentsql.h"

CImagePicturesSqlJob CTheDocumentSQL::MakePicturesJob()
{
    CImagePicturesSqlJob job;
    job.imageFolders = [this] { return GetImageFolders(); };
    return job;
}

int CTheDocumentSQL::GetDraftImageSize(int imageType)
{
    return GetDefaultDraftImageSize(imageType);
}

void CTheDocumentSQL::ResetBitmapCache(CDraftChromaKeyProvider* provider)
{
    CTheDocumentPending::ResetBitmapCache(provider);
    m_pictures->ResetBitmapCache(provider);
}
