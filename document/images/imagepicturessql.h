#pragma once

// The SQL job's pictures as they are read: drafts and final pictures from ImageBitmaps,
// previews from the auxiliary database's renditions, the files of linked images found in
// the job's image folders, the bitmap cache of decoded drafts, and the faces, orientation
// and refreshing of an image's picture. Writing pictures is the images part's
// (imagessql.h), which hands these operations on to this part.
//
// Linked files are looked for afresh on every call: a stored file name is only ever
// resolved inside a folder (the image's stored folder when that is absolute, else the
// job's image folders), so a name such as "../x.jpg" or "/etc/x.jpg" reaches nothing
// outside them. Pictures read for a budget are decoded at the reduced size where the
// format allows it (a JPEG at the DCT scale that still covers the size).

#include "document/images/imagecache.h"
#include "document/images/imagerecordssql.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <QImage>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CImageAuxiliary;
class CImageProcessing;
class CImagesSql;
class CSqlStoreContext;
class QImageReader;

// What the part asks of the job it works in; the store shell answers (documentsqlpictures.cpp).
struct CImagePicturesSqlJob {
    // The job's image folders, where the files of linked images are looked for.
    std::function<QStringList()> imageFolders;
    // The preview-size setting of a type in KiB; 0 when none is set.
    std::function<int(int imageType)> previewSetting;
    // The draft budget of a type in bytes of 24-bit pixels: the preview setting when one is
    // set, else the type's default.
    std::function<DWORD(int imageType)> previewBudget;
    // The budget the images part makes stored drafts with (PrepareDraftBitmap).
    std::function<DWORD(int imageType)> storedDraftBudget;
    // The preview renditions kept per image type, ascending: (size in KiB, quality).
    std::function<std::vector<std::pair<int, int>>(int imageType)> renditionSizes;
    // An accessor of the auxiliary database; null while the job has none.
    std::function<std::unique_ptr<CImageAuxiliary>(bool writable)> auxiliary;
};

// The picture of a reader read at a size chosen from its full size; a JPEG is decoded at
// the DCT scale that covers that size. Null when the reader cannot read the picture or its
// size has a side below 1, or when the read fails.
QImage ReadPictureAtSize(QImageReader& reader, const std::function<QSize(const QSize& full)>& size);
// The picture file read for a byte budget of 24-bit pixels, reduced (or enlarged) by
// sqrt(budget / (width x height x 3)), each side rounded: the draft of a linked image that
// has none stored. Null as ReadPictureAtSize.
QImage ReadPictureFileForBudget(const QString& path, DWORD budget);

class CImagePicturesSql : CStorePart {
public:
    CImagePicturesSql(CSqlStoreContext& context, CImageRecordsSql& records, CImagesSql& images,
                      DocumentImageCache& cache, CImagePicturesSqlJob job);
    ~CImagePicturesSql();

    // Forgets what was read.
    void Reset();
    void ResetBitmapCache(CDraftChromaKeyProvider* provider);

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/imagepictures.def"
#include "document/store/ops/imagesize.def"
#include "document/store/ops/imagefilenames.def"
#include "document/store/ops/imagefiles.def"
#include "document/store/ops/end.def"

    // The existing file of a path text: the text itself when it is absolute, else its file
    // name in the job's image folders; empty when none.
    QString FindImageFile(const QString& path);

private:
    // A stored file: the folder it was stored in (empty when none) and its stored name.
    struct StoredFile {
        QString folder;
        QString name;
        bool IsEmpty() const { return name.isEmpty(); }
    };
    struct StoredFiles {
        StoredFile picture;
        StoredFile mask;
    };

    // Pictures (imagepicturessql.cpp)
    int TypeOf(const CImageRecord& record) const;
    ChromaKey ChromaKeyOf(const CImageRecord& record);
    // The stored draft (final: the stored Original), else a linked image's file; null when
    // there is none or the file cannot be read. A draft asked for under a preview setting
    // comes from the auxiliary renditions first.
    ovuImage::ImagePtr FetchBitmap(const CObjectID& image, bool finalBitmap);
    // The draft as it is stored, for writing it back changed.
    ovuImage::ImagePtr FetchStoredDraft(const CObjectID& image);
    QByteArray SelectPictureBytes(const CObjectID& image, bool finalBitmap);
    // The stored draft's size from its file's header, where the draft is the stored one and
    // not yet made; invalid otherwise.
    QSize StoredDraftSize(const CObjectID& image);
    // After a new draft was stored: a cached entry takes it, or goes while a preview size
    // is set (the previews are then the renditions').
    void RefreshCacheEntry(const CObjectID& image, const ovuImage::ImagePtr& draft);

    // Linked files (imagepicturessqlfiles.cpp)
    StoredFiles ReadStoredFiles(const CObjectID& image);
    QString FindImageFile(const StoredFile& file);
    QString FindImageFileAnyExtension(const StoredFile& file);
    std::pair<QString, QString> ResolveLinkedImageFiles(const CObjectID& image);
    ovuImage::ImagePtr OpenLinkedImageFile(const CObjectID& image, bool withProcessing);
    ovuImage::ImagePtr OpenLinkedImageDraft(const CObjectID& image, DWORD budget);

    CSqlStoreContext& m_context;
    CImageRecordsSql& m_records;
    CImagesSql& m_images;
    DocumentImageCache& m_cache;
    CImagePicturesSqlJob m_job;
};
