#pragma once

// The SQL job's image attributes: crop and scale with the job's crop views, colour
// correction, chroma key, fine rotation and marks (written behind: the cached record and
// the events take a change at once, a timer writes each image's latest values), status
// flags and preference, the mask and background switches and links, detail values and
// named extras, and retouch stamps. Records are read through the record cache
// (imagerecordssql.h).
//
// Writing behind: the first change of an image queues one write of the image with the
// store (CSqlStoreContext::QueueImageChange); later changes only replace the pending value
// of their kind and keep the flush waiting. The write takes the latest value of each kind.
// A write that fails leaves what it did not write pending, and the queued write stays for
// the next flush or the close. While a queued write runs the setters write through and
// fire nothing.
//
// The other setters write first and then change the cached record and fire; a failure
// leaves the record as it was. GUI thread only.

#include "document/images/imageattributesbykind.h"
#include "document/images/imagecache.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecordssql.h"
#include "document/images/imagetrim.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "sql/statement.h"

#include <QList>

#include <cstdint>
#include <map>
#include <optional>

class CSqlStoreContext;
class ImageDeferredEvent;

class CImageAttributesSql : CStorePart {
public:
    // The trim answers the image trim of a type (none: never on).
    CImageAttributesSql(CSqlStoreContext& context, CImageRecordsSql& records, DocumentImageCache& cache,
                        ImageTrimOfType trim = ImageTrimOfType());
    ~CImageAttributesSql();

    // Forgets what was read; changes still to be written stay.
    void Reset();
    // Forgets the changes still to be written (the job is gone).
    void DropPendingChanges();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // GetImageMaskBitmap: the job mask of an image with its mask on, turned as the image is; null
    // otherwise.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/imageattributes.def"
#include "document/store/ops/imagedetails.def"
#include "document/store/ops/imageretouches.def"
#include "document/store/ops/imagemasks.def"
#include "document/store/ops/end.def"

private:
    // One image's accepted changes that are not written yet: the latest value of each kind
    // that has one, written in the order listed.
    struct PendingChange {
        std::optional<CCropScale> crop;
        std::map<CObjectID, CCropScale> views;
        std::optional<CColorCorrect> correction;
        std::optional<ChromaKey> chroma;
        std::optional<LONG> rotation;
        std::optional<CImageMarks> marks;
    };

    // The cached record, showing the image's pending changes also after the record was
    // read again.
    CImageRecord& Record(const CObjectID& image);
    static void ShowPending(CImageRecord& record, const PendingChange& change);
    // The image's pending change, made (and its write queued) on the first change; the
    // flush waits for the latest change.
    PendingChange& Pending(const CObjectID& image);
    // The queued write of an image: each pending kind, then the entry goes.
    void WritePending(const CObjectID& image);
    // Stores one value written behind: crop, colour, chroma key, rotation or marks.
    template <class T, class Write, class CacheSetter>
    void StoreBehind(const CObjectID& image, std::optional<T> PendingChange::*pending, T CImageRecord::*field,
                     const T& value, Write write, ImageDeferredEvent&& event, CacheSetter cacheSetter);
    void WriteOwnCrop(const CObjectID& image, const CCropScale& crop);
    void WriteViewCrop(const CObjectID& image, const CObjectID& view, const CCropScale& crop);
    void WriteColour(const CObjectID& image, const CColorCorrect& correction);
    void WriteChroma(const CObjectID& image, const ChromaKey& key);
    void WriteRotation(const CObjectID& image, LONG rotation);
    void WriteMarks(const CObjectID& image, const CImageMarks& marks);
    // The absolute rotation, stored as any one-image change is.
    void SetRotation(const CObjectID& image, LONG rotation);

    // The steps of the operations by kind (imageattributesbykind.h). SetFlags writes the
    // column of the mask; the mask or background id is the index's entry, read on a miss.
    IMAGE_ATTRIBUTES_BY_KIND_STEPS
    std::map<CObjectID, CObjectID>& LinkIndex(ImageLink link);
    void FireChanged(const CObjectID& image);

    CSqlStoreContext& m_context;
    CImageRecordsSql& m_records;
    DocumentImageCache& m_cache;
    ImageTrimOfType m_trim;
    std::map<CObjectID, PendingChange> m_pending;
    // View code to view id, read when stale.
    CObjectIDsByText m_viewSets;
    bool m_viewSetsStale = true;
    // The detail statements made from the image fields: each is prepared again when its
    // text (the fields' columns) changes.
    sql::HeldStatement m_detailsRow;
    std::map<CObjectID, sql::HeldStatement> m_detailField;
};
