#pragma once

// The job file's image records: the two image storages of the root ("@Images-Individual",
// "@Images-Group"), each with the "@List" of its records and one sub-storage "-<id>" per
// image holding the image's final and draft pictures; adding, replacing, numbering and
// removing images; the pictures handed out from the streams, from the bitmap cache and,
// for a linked image, from its file beside the job.
//
// The records live in the shared image lists (CImageListsWkz); the pictures are written
// into the job file's open transaction as the operations happen, the lists only at a save.
// Every access to a picture stream or an image's sub-storage, and the writing of "@List",
// holds the image lock: pictures may be read from the import's worker threads.

#include "document/images/imagecache.h"
#include "document/images/imagelistswkz.h"
#include "document/images/imageprocessing.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "document/store/wkzstorecontext.h"

#include <QImage>
#include <QSize>
#include <QStringList>

#include <functional>
#include <mutex>

// What the part asks of the job it works in; the store shell answers.
struct CImagesWkzJob {
    // Byte budgets of 24-bit pictures: the draft of a type and the final picture; 0 keeps
    // the picture whole.
    std::function<DWORD(int imageType)> draftBudget;
    std::function<DWORD()> finalBudget;
    // Indexed images keep the numbers they were given and are never renumbered.
    std::function<bool(int imageType)> indexedImages;
    // The images-import option "Follow imported images", read when an image is added.
    std::function<bool()> followImportedImages;
    // The job file's path (empty while untitled) and the program's image search folders:
    // where the files of linked images are looked for.
    std::function<CStringW()> jobPath;
    std::function<QStringList()> imageSearchPaths;
};

class CImagesWkz : CStorePart {
public:
    CImagesWkz(CWkzStoreContext& context, CImageListsWkz& lists, DocumentImageCache& cache,
               std::recursive_mutex& lock, CImagesWkzJob job);
    ~CImagesWkz();

    // The image storages: the root load and save call them before the details storage,
    // the reset when a job is closed or another opened.
    void LoadImageLists();
    void SaveImageLists();
    void ClearImageLists();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // AddImageFile: not kept in a job file: the empty id.
    // AddImageFromBitmap: copies an image of another open job file; the empty id for any other
    // source.
    // InsertImage: a whole record of another job, with its pictures.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/images.def"
#include "document/store/ops/imagepictures.def"
#include "document/store/ops/imagetype.def"
#include "document/store/ops/imagesize.def"
#include "document/store/ops/imagecontent.def"
#include "document/store/ops/imagefilenames.def"
#include "document/store/ops/imagenumbers.def"
#include "document/store/ops/imagelinks.def"
#include "document/store/ops/imagefiles.def"
#include "document/store/ops/imageinserts.def"
#include "document/store/ops/end.def"


    // Numbers the images of the type 1, 2, 3 ... in list order; answers how many of those
    // before the position changed their number.
    int RenumberImages(int imageType, int position);

    // The storage name of an image type's images.
    static QString ImageStorageName(int imageType);
    // The picture stream names inside an image's sub-storage.
    static QString FinalStreamName();
    static QString DraftStreamName();
    // The file of a picture path as found beside the job; empty when none is found.
    CStringW ResolveImageFile(const CStringW& path);
    CStringW ResolveImageFileAnyExtension(const CStringW& path);

private:
    struct Stored {
        CObjectID id;
        CStringW key;
        ovuImage::ImagePtr draft;
    };

    // Storage (imageswkz.cpp)
    void LoadImageList(int imageType);
    void SaveImageList(int imageType);
    StoragePtr OpenImageStorage(int imageType, bool create);
    StoragePtr OpenImageStorageOf(const StoragePtr& root, int imageType, bool create);

    // Pictures (imageswkzpictures.cpp)
    ovuImage::ImagePtr MakeDraft(const ovuImage::ImagePtr& bitmap, int imageType, bool reduce,
                                 const CImageProcessing& processing);
    ovuImage::ImagePtr MakeFinal(const ovuImage::ImagePtr& bitmap, const CImageProcessing& processing);
    ovuImage::ImagePtr WriteNewImageBitmaps(const CObjectID& image, bool noFinal,
                                            const CImageProcessing& processing,
                                            const ovuImage::ImagePtr& bitmap, int imageType, bool reduceDraft);
    Stored StoreNewImage(int imageType, const ovuImage::ImagePtr& bitmap, const CObjectID& image,
                         const CStringW& key, bool noFinal, const CImageProcessing& processing,
                         bool reduceDraft);
    StreamPtr OpenPictureStream(const CObjectID& image, bool finalBitmap);
    // The size in the stored draft's header; invalid where it tells none.
    QSize StoredDraftSize(const CObjectID& image);
    // The stored picture's bytes behind its marker, read whole under the lock.
    QByteArray ReadPictureBytes(const CObjectID& image, bool finalBitmap);
    ovuImage::ImagePtr LoadImageBitmap(const CObjectID& image, bool finalBitmap);
    bool HasPictureStream(const CObjectID& image, int imageType, const QString& stream);
    ovuImage::ImagePtr RewriteImageBitmaps(const CObjectID& image, bool linked,
                                           const CImageProcessing& processing,
                                           const ovuImage::ImagePtr& bitmap);
    void RewriteDraftBitmap(const CObjectID& image, const ovuImage::ImagePtr& draft, int imageType);
    void CopyImageStorageFrom(CImagesWkz& source, const CObjectID& image);
    void CopyImageStorage(const CObjectID& newImage, const CObjectID& image);
    void RenameImageStorage(const CObjectID& oldImage, const CObjectID& newImage);
    void DestroyImageStorage(const CObjectID& image);
    std::pair<CStringW, CStringW> GetLinkedImagePaths(const CObjectID& image);
    ovuImage::ImagePtr OpenLinkedImageFile(const CObjectID& image, bool withProcessing);
    // The cache entry of the image, when it has one, takes the new draft.
    void RefreshCacheEntry(const CObjectID& image, const ovuImage::ImagePtr& draft);
    ChromaKey ChromaKeyOf(const CImageRecord& record);

    // Records (imageswkz.cpp)
    // A new record with the number, added to its list and announced.
    CObjectID AddNewRecord(int imageType, LONG number, const Stored& stored, const CNewImageInfo& info,
                           bool linked, const CImageProcessing& processing);
    CObjectID InsertNewImageRecord(int imageType, int position, const Stored& stored,
                                   const CNewImageInfo& info, bool linked, const CImageProcessing& processing);
    CObjectID PutIndexedImage(int imageType, int number, const Stored& stored, const CNewImageInfo& info,
                              bool linked, const CImageProcessing& processing);
    CObjectID ReplaceImageAt(int imageType, int position, const Stored& stored, const CNewImageInfo& info,
                             bool linked, const CImageProcessing& processing);
    // Moves the numbers of the images at and behind the position up by one, last first.
    void MakeRoomAt(int imageType, int position);
    void RemoveImageRecord(const CObjectID& image);
    // A record whose indexed fields change: replaced in its list.
    void ReplaceRecord(int imageType, const CImageRecord& record);
    void Announce(const CObjectID& image, int number, int imageType);
    CObjectID NewImageId(const CStringW& wanted);
    bool Follow() const;

    CWkzStoreContext& m_context;
    CImageListsWkz& m_lists;
    DocumentImageCache& m_cache;
    std::recursive_mutex& m_lock;
    CImagesWkzJob m_job;
};
