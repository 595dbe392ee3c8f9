#pragma once

// Pictures kept in blob cells of the job database and of its auxiliary database, as the
// SQL stores of backgrounds and masks read and write them.

#include "document/store/documentruntime.h"
#include "foundation/objectid.h"
#include "sql/sql.h"
#include "sql/statement.h"
#include "sql/value.h"

#include <QByteArray>

#include <map>

class CSqlStoreContext;

// The cell as it is bound: the bytes, or NULL for none.
sql::Value BlobOrNull(const QByteArray& bytes);
// The picture a blob cell holds; null for a cell of another type (NULL too) or for bytes
// that are no picture.
ovuImage::ImagePtr PictureFromBlob(const sql::Value& cell);
// The same for a column of the current row; null for a column the row does not have.
ovuImage::ImagePtr PictureInColumn(sql::Result& row, unsigned column);

// A picture row of the job database: its picture (column 0, left null when not asked
// for), its code (1) and its key (2); empty when the select gives no row.
struct PictureRecord {
    ovuImage::ImagePtr picture;
    CStringW code;
    CStringW key;
};
PictureRecord ReadPictureRecord(CSqlStoreContext& context, const sql::Statement& select, const CObjectID& id,
                                bool withPicture);

// The records read with their pictures, until Clear; a record read without its picture is
// not kept, so that a later read with it is not answered from the cache.
class CPictureRecords {
public:
    // The selects with and without the picture column, bound to the row's id.
    CPictureRecords(const sql::Statement& withPicture, const sql::Statement& withoutPicture)
        : m_withPicture(withPicture), m_withoutPicture(withoutPicture)
    {
    }

    PictureRecord Get(CSqlStoreContext& context, const CObjectID& id, bool withoutPicture);
    void Put(const CObjectID& id, const PictureRecord& record) { m_records[id] = record; }
    void Clear() { m_records.clear(); }

private:
    const sql::Statement& m_withPicture;
    const sql::Statement& m_withoutPicture;
    std::map<CObjectID, PictureRecord> m_records;
};

// The job's content keys and the ids they name, from a select of (key, id) bound to the job.
std::map<CStringW, CObjectID> ReadKeyMap(CSqlStoreContext& context, const sql::Statement& select);

// The auxiliary database keeps one job's pictures (a job's own file) or every job's (the
// companion database); each statement comes in a form for each.
// The picture in the first cell the select gives; null when the job has no auxiliary
// database, it cannot be opened, or the cell holds no picture.
ovuImage::ImagePtr ReadAuxiliaryPicture(CSqlStoreContext& context, const sql::Statement& perJob,
                                        const sql::Statement& shared, const sql::Params& values);
// Runs the write; nothing when the job has no auxiliary database or it cannot be opened
// (made first when `create`).
void WriteAuxiliary(CSqlStoreContext& context, bool create, const sql::Statement& perJob,
                    const sql::Statement& shared, const sql::Params& values);
