#pragma once

// Pictures kept in blob cells of the job database and of its auxiliary database, as the
// SQL stores of backgrounds and masks read and write them.

#include "document/store/documentruntime.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "sql/sql.h"
#include "sql/statement.h"
#include "sql/value.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

class CSqlStoreContext;

// The cell as it is bound: the bytes, or NULL for none.
sql::Value BlobOrNull(const QByteArray& bytes);
// A picture row of the job database: its picture (column 0, left null when not asked
// for), its code (1) and its key (2); empty when the select gives no row. Picture bytes that
// no longer decode leave the picture null and say why in `refusal`, naming the picture as
// the stored picture of the `kind` ("background", "mask") with the row's code.
struct PictureRecord {
    ovuImage::ImagePtr picture;
    CStringW code;
    CStringW key;
    QString refusal;
};
PictureRecord ReadPictureRecord(CSqlStoreContext& context, const sql::Statement& select, const CObjectID& id,
                                bool withPicture, const char* kind);

// The records read with their pictures, until Clear; a record read without its picture is
// not kept, so that a later read with it is not answered from the cache.
class CPictureRecords {
public:
    // The selects with and without the picture column, bound to the row's id; the kind of
    // picture the rows hold, as refusals name it.
    CPictureRecords(const sql::Statement& withPicture, const sql::Statement& withoutPicture, const char* kind)
        : m_withPicture(withPicture), m_withoutPicture(withoutPicture), m_kind(kind)
    {
    }

    PictureRecord Get(CSqlStoreContext& context, const CObjectID& id, bool withoutPicture);
    void Put(const CObjectID& id, const PictureRecord& record) { m_records[id] = record; }
    void Clear() { m_records.clear(); }

private:
    const sql::Statement& m_withPicture;
    const sql::Statement& m_withoutPicture;
    const char* const m_kind;
    std::map<CObjectID, PictureRecord> m_records;
};

// The job's content keys and the ids they name, from a select of (key, id) bound to the job.
std::map<CStringW, CObjectID> ReadKeyMap(CSqlStoreContext& context, const sql::Statement& select);

// The auxiliary database keeps one job's pictures (a job's own file) or every job's (the
// companion database); each statement comes in a form for each.
// The picture in the first cell the select gives; null when the job has no auxiliary
// database, it cannot be opened, or the cell holds no bytes. Bytes that no longer decode are
// refused in words that start with what `name` gives (asked only then).
ovuImage::ImagePtr ReadAuxiliaryPicture(CSqlStoreContext& context, const sql::Statement& perJob,
                                        const sql::Statement& shared, const sql::Params& values,
                                        const std::function<QString()>& name);
// Runs the write; nothing when the job has no auxiliary database or it cannot be opened
// (made first when `create`).
void WriteAuxiliary(CSqlStoreContext& context, bool create, const sql::Statement& perJob,
                    const sql::Statement& shared, const sql::Params& values);

// What the SQL parts of picture kinds (backgrounds, masks) share: the job's content keys,
// the records with their reduced pictures, and caches of the reduced and the full pictures.
template <class Cache>
class CPictureKindSql : public CStorePartOn<CSqlStoreContext> {
public:
    // Forgets everything read: the next use reads again.
    void Reset()
    {
        m_keysStale = true;
        m_records.Clear();
        m_reduced.Clear();
        m_full.Clear();
        m_leftOut.clear();
    }

protected:
    // The record selects with and without the picture column, the select of the job's
    // (key, id) pairs, and the kind of picture ("background", "mask") as refusals name it.
    CPictureKindSql(CSqlStoreContext& context, const sql::Statement& withPicture,
                    const sql::Statement& withoutPicture, const sql::Statement& selectKeys, const char* kind)
        : CStorePartOn(context), m_records(withPicture, withoutPicture, kind), m_selectKeys(selectKeys)
    {
    }

    // Why a picture of the resource was left out, in words; empty when none was.
    QString LeftOutWords(const CObjectID& id) const
    {
        const auto found = m_leftOut.find(id);
        return found == m_leftOut.end() ? QString() : found->second;
    }
    ~CPictureKindSql() = default;

    // The job's keys, read once after each reset and then kept up to date by the adds.
    // Stale until read: a failed read is tried again next time.
    const std::map<CStringW, CObjectID>& KeyMap()
    {
        if (m_keysStale) {
            m_keys = ReadKeyMap(m_context, m_selectKeys);
            m_keysStale = false;
        }
        return m_keys;
    }

    std::map<CStringW, CObjectID> m_keys;
    CPictureRecords m_records;
    Cache m_reduced;
    Cache m_full;
    // The words of each picture left out since it no longer decodes, until reset; a
    // resource's pictures never change.
    std::map<CObjectID, QString> m_leftOut;

private:
    const sql::Statement& m_selectKeys;
    bool m_keysStale = true;
};
