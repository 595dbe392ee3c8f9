#pragma once

// The SQL job's images: the Images rows with their pictures (ImageBitmaps), own mask file
// and the auxiliary database's preview renditions; adding, replacing, inserting,
// duplicating, numbering and removing images; keys, global ids and the lookups by them and
// by file name. Records and numbers are read through the record cache (imagerecordssql.h).
// Reading pictures, linked files, faces, orientation and refreshing are the pictures
// part's (imagepicturessql.h).
//
// Every write reaches the database first; caches change and events fire only after it
// succeeded (after the commit where a transaction is used).

#include "document/images/imagecache.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecordssql.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CSqlStoreContext;

namespace sql {
class PreparedStmt;
}

// A short-lived accessor of the job's auxiliary database: the job's own file, whose
// renditions name their image ExtImageID, or the companion database that all jobs share,
// whose renditions name it ImageID.
class CImageAuxiliary {
public:
    virtual ~CImageAuxiliary() = default;
    virtual bool IsPerJob() const = 0;
    virtual std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA& sql) = 0;
};

// What the part asks of the job it works in; the store shell answers (documentsqlimages.cpp).
struct CImagesSqlJob {
    // Byte budget of a type's 24-bit draft pictures.
    std::function<DWORD(int imageType)> draftBudget;
    // The images-import option "Follow imported images", read when an image is added.
    std::function<bool()> followImportedImages;
    // The preview renditions kept per image type, ascending: (size in KiB, quality).
    std::function<std::vector<std::pair<int, int>>(int imageType)> renditionSizes;
    // An accessor of the auxiliary database; null while the job has none.
    std::function<std::unique_ptr<CImageAuxiliary>(bool writable)> auxiliary;
};

class CImagesSql : CStorePart {
public:
    CImagesSql(CSqlStoreContext& context, CImageRecordsSql& records, DocumentImageCache& cache, CImagesSqlJob job);
    ~CImagesSql();

    // Forgets what was read (the record cache is reset by its owner).
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/images.def"
#include "document/store/ops/imagetype.def"
#include "document/store/ops/imagecontent.def"
#include "document/store/ops/imagenumbers.def"
#include "document/store/ops/imagelinks.def"
#include "document/store/ops/imageinserts.def"
#include "document/store/ops/end.def"

    // Writing pictures: what the pictures part uses too
    // The draft of a picture for a type (flags of AddImage: 2 keeps it whole, 4 leaves the
    // processing off); null without a picture.
    ovuImage::ImagePtr PrepareDraftBitmap(int imageType, const ovuImage::ImagePtr& source, int flags,
                                          const CImageProcessing& processing);
    // PNG when the picture carries a mask, else JPEG; empty when encoding fails.
    QByteArray EncodeImage(const ovuImage::ImagePtr& bitmap);
    bool WriteImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& draft, const ovuImage::ImagePtr& final);
    bool WriteImageThumbnail(const CObjectID& image, const ovuImage::ImagePtr& draft);
    bool WriteAuxiliaryRenditions(const CObjectID& image, const ovuImage::ImagePtr& bitmap);
    // "UPDATE Images SET Path=NULL WHERE JobID=?"
    void ClearImagePathColumn();

private:
    // Inside a numbering transaction: the job's row locked and @max_number read.
    void TakeNumberingLock(int imageType);
    // The match part told of a new image, then the events of its arrival.
    void AnnounceAdded(const CObjectID& image, const CObjectID& before, int number, bool follow);
    bool Follow() const;
    // EncodeImage that raises when a picture does not encode; nothing for no picture.
    QByteArray EncodeOrThrow(const ovuImage::ImagePtr& bitmap);
    // What adding and replacing a picture both write: the processing, the picture and its
    // draft with their encoded bytes, the stamp and the parts of the path.
    struct NewPicture;
    NewPicture PrepareNewPicture(int imageType, const CNewImageInfo& info, int addFlags,
                                 const CImageProcessing* processing);
    void WriteRenditions(const CObjectID& image, int imageType, const CStringW& fileName,
                         const ovuImage::ImagePtr& bitmap);
    void RemoveImageRow(const CObjectID& image);

    CSqlStoreContext& m_context;
    CImageRecordsSql& m_records;
    DocumentImageCache& m_cache;
    CImagesSqlJob m_job;
};
