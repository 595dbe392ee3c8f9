#pragma once

// The SQL job's pictures as they are read: drafts and final pictures from ImageBitmaps,
// previews from the auxiliary database's renditions, the files of linked images found in
// the job's image folders, the bitmap cache of decoded drafts, and the faces, orientation
// and refreshing of an image's picture. Writing pictures is the images part's
// (imagessql.h), which hands these operations on to this part.

#include "document/images/imagecache.h"
#include "document/images/imagerecordssql.h"
#include "document/store/documentimpl.h"

#include <QImage>
#include <QSize>
#include <QStringList>

#include <functional>

class CImagesSql;
class CSqlStoreContext;

// What the part asks of the job it works in; the store shell answers (documentsqlpictures.cpp).
struct CImagePicturesSqlJob {
    // The job's image folders, where the files of linked images are looked for.
    std::function<QStringList()> imageFolders;
};

class CImagePicturesSql {
public:
    CImagePicturesSql(CSqlStoreContext& context, CImageRecordsSql& records, CImagesSql& images,
                      DocumentImageCache& cache, CImagePicturesSqlJob job);
    ~CImagePicturesSql();
    CImagePicturesSql(const CImagePicturesSql&) = delete;
    CImagePicturesSql& operator=(const CImagePicturesSql&) = delete;

    // Forgets what was read.
    void Reset();
    void ResetBitmapCache(CDraftChromaKeyProvider* provider);

    QImage GetThumbnailImage(const CObjectID& image, bool withProcessing);
    QImage GetLargestCachedImage(const CObjectID& image, bool withProcessing);
    QImage GetOriginalImageScaled(const CObjectID& image, double scale, bool withProcessing);
    QList<CImageFace> GetImageFaceRecords(const CObjectID& image, bool& faceControl);
    void SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces);
    ovuImage::ImagePtr GetDraftBitmap(const CObjectID& image, int kind);
    ovuImage::ImagePtr GetCachedBitmap(const CObjectID& image, int kind);
    HRESULT IsImageReadable(const CObjectID& image);
    ovuImage::ImagePtr GetFinalBitmap(const CObjectID& image);
    ovuImage::ImagePtr GetImageData(const CObjectID& image);
    QSize GetBitmapSize(const CObjectID& image, bool finalBitmap);
    CImageFileNames GetImageFileNames(const CObjectID& image, bool namesOnly);
    CStringW GetLinkedImageFile(const CObjectID& image);
    bool RefreshImage(const CObjectID& image);
    bool RefreshRenamedImage(const CObjectID& image);
    void RotateImageOrientation(const CObjectID& image, int step);

private:
    CSqlStoreContext& m_context;
    CImageRecordsSql& m_records;
    CImagesSql& m_images;
    DocumentImageCache& m_cache;
    CImagePicturesSqlJob m_job;
};
