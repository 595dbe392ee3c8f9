#pragma once

// The SQL job's image records as every image part of the SQL store reads them: a record
// cache, and the ids of each image type in display order ("ORDER BY Number,ImageID"). An
// image's number is its position in its type's list plus one. Setters change the cached
// record in place after their write; the caches live until the job is closed or refreshed
// (Reset).
//
// The first record asked for reads the records of the whole job, one statement per table
// (the Images rows with their detail columns, chroma keys, picture headers and mask files,
// then the extras, crop views, faces and marks), so that listing a job costs the same few
// statements whatever its size. A record missing after that (an image another workstation
// added) is read alone with the same statements for its id.
//
// The record statements are built from the job's image detail fields; when those change
// (another field list than the one they were built from) they are prepared again before
// the next read. GUI thread only.

#include "document/images/imagerecord.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDetailsFields;
class CSqlStoreContext;

// The flags bit of an image whose draft is a PNG with an alpha channel; the SQL store
// reads it from the draft's header.
constexpr DWORD ImageFlagAlpha = 0x0800;

// The ids of one image type in display order, with each id's position.
struct ImageTypeList {
    std::vector<CObjectID> ids;
    std::map<CObjectID, int> index;
    bool stale = true;

    // An id already listed stays where it is.
    void InsertAt(int position, const CObjectID& id);
    void Append(const CObjectID& id);
    // Adds 1 (insert) or subtracts 1 to every indexed position at or after the position.
    void ShiftPositions(int position, bool insert);
    // Takes the id out; the ones behind it move up by one. False when it was not listed.
    bool Remove(const CObjectID& id);
    // The 0-based position; -1 when the id is not listed.
    int PositionOf(const CObjectID& id) const;
};

class CImageRecordsSql : CStorePart {
public:
    // The image detail fields of the job (the details part's answer for the image field set).
    using ImageFields = std::function<CDetailsFields()>;
    CImageRecordsSql(CSqlStoreContext& context, ImageFields imageFields);
    ~CImageRecordsSql();

    // Forgets every record, list and statement read.
    void Reset();

    // The cached record of the image, read on its first request. An id without an Images
    // row gives a record with the defaults (type 0). Raises the database's error; nothing is
    // cached then.
    CImageRecord& LoadImageRecord(const CObjectID& image);
    bool IsCached(const CObjectID& image) const;
    // Puts a record made by the caller (a new image) into the cache.
    void PutRecord(const CImageRecord& record);
    // Drops the image's record: the next request reads it again.
    void DropRecord(const CObjectID& image);
    // Everything kept of a removed image: its record and its entries of the id indexes.
    void EraseImage(const CObjectID& image);

    // The type's ids, read first when the list is stale.
    ImageTypeList& GetImageTypeList(int imageType);
    // The record's type; 0 for an id that is no image of the job.
    int GetImageType(const CObjectID& image);
    // 1-based position in the type's list; 0 when not listed.
    int GetImageNumber(const CObjectID& image);

    // The image detail fields as the store reads them now.
    CDetailsFields GetImageFields();

    // Image id to the id of its job mask and job background, as the attribute setters
    // recorded them or a lookup read them; erased with the image.
    std::map<CObjectID, CObjectID> maskIds;
    std::map<CObjectID, CObjectID> backgroundIds;

private:
    struct Statements;
    // Reads every record of the job that the cache does not hold yet.
    void LoadJobRecords();
    // Reads one image's record (the defaults when it has no row).
    CImageRecord ReadRecord(const CObjectID& image);

    CSqlStoreContext& m_context;
    ImageFields m_imageFields;
    std::map<CObjectID, CImageRecord> m_records;
    std::map<int, ImageTypeList> m_typeLists;
    std::unique_ptr<Statements> m_statements;
};
