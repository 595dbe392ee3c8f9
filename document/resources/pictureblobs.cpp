/*
 * Moves pictures between blob cells and decoded images, for the job database and its auxiliary
 * database. A job row becomes a PictureRecord, which CPictureRecords keeps once it was read with
 * its picture. Auxiliary pictures are not cached here: each call opens the database, picks the
 * statement form that fits it and runs that. The two differ on damaged bytes: a job row carries
 * the refusal in its record, while an auxiliary read lets the exception out.
 */
#include "document/resources/pictureblobs.h"

#include "document/resources/bitmaprecord.h"
#include "document/store/sqlstorecontext.h"
#include "document/store/storedpicturebytes.h"
#include "foundation/myexception.h"
#include "platform/storage/bytestreams.h"
#include "sql/rows.h"
#include "sql/statementcache.h"

sql::Value BlobOrNull(const QByteArray& bytes)
{
    return bytes.isEmpty() ? sql::Value() : sql::Value::FromBlob(bytes);
}

// Read past the statement cache, as the picture columns are large.
PictureRecord ReadPictureRecord(CSqlStoreContext& context, const sql::Statement& select, const CObjectID& id,
                                bool withPicture, const char* kind)
{
    const std::unique_ptr<sql::PreparedStmt> prepared = sql::Prepare(context.Connection(), select);
    const std::unique_ptr<sql::Result> rows = sql::Execute(*prepared, select, {sql::IdValue(id)});
    PictureRecord record;
    sql::Value cell;
    if (rows && rows->Next()) {
        record.code = sql::ReadText(*rows, 1);
        record.key = sql::ReadText(*rows, 2);
        if (withPicture)
            rows->GetColumn(0, cell);
        sql::Drain(rows.get());
    }
    // The cell is still unset when there was no row or the picture was not asked for, so this also
    // returns the empty record and the one with only code and key.
    if (cell.GetType() != sql::Value::Blob || cell.BlobMember().isEmpty())
        return record;
    try {
        record.picture = DecodeStoredPicture(cell.BlobMember(), StoredResourcePictureName(kind, record.code));
    } catch (const CMyException& damaged) {
        // Only an undecodable picture becomes a refusal. Other failures go on to the caller, and
        // Get then caches nothing.
        if (damaged.code != E_CANNOT_OPEN_IMAGE_FILE)
            throw;
        record.refusal = QString::fromLocal8Bit(damaged.what());
    }
    return record;
}

PictureRecord CPictureRecords::Get(CSqlStoreContext& context, const CObjectID& id, bool withoutPicture)
{
    // A cached record is returned with its picture even when the caller asked for none.
    const auto cached = m_records.find(id);
    if (cached != m_records.end())
        return cached->second;
    const PictureRecord record =
        ReadPictureRecord(context, withoutPicture ? m_withoutPicture : m_withPicture, id, !withoutPicture, m_kind);
    // A refused picture or a missing row is kept as well, so neither is read again until Clear or
    // a Put for that id.
    if (!withoutPicture)
        m_records[id] = record;
    return record;
}

std::map<CStringW, CObjectID> ReadKeyMap(CSqlStoreContext& context, const sql::Statement& select)
{
    std::map<CStringW, CObjectID> keys;
    const std::unique_ptr<sql::Result> rows = sql::Run(context.Statements(), select, {sql::JobValue(context.GetJobId())});
    // emplace keeps the first id of a repeated key: rows (k, 1) and (k, 2) leave k naming 1.
    while (rows && rows->Next())
        keys.emplace(sql::ReadText(*rows, 0), sql::ReadId(*rows, 1));
    return keys;
}

ovuImage::ImagePtr ReadAuxiliaryPicture(CSqlStoreContext& context, const sql::Statement& perJob,
                                        const sql::Statement& shared, const sql::Params& values,
                                        const std::function<QString()>& name)
{
    if (!context.HasAuxiliary())
        return nullptr;
    // Passing false means a read does not ask for the database to be created.
    const std::unique_ptr<CSqlAuxiliary> auxiliary = context.OpenAuxiliary(false);
    if (!auxiliary)
        return nullptr;
    // The same values are bound to whichever form is chosen, so both forms must take the same
    // parameters in the same order.
    const sql::Statement& select = auxiliary->IsPerJob() ? perJob : shared;
    const std::unique_ptr<sql::PreparedStmt> prepared = auxiliary->Prepare(select.Text());
    const std::unique_ptr<sql::Result> rows = sql::Execute(*prepared, select, values);
    const sql::Value cell = sql::Result::GetSingleValue(rows.get());
    if (cell.GetType() != sql::Value::Blob || cell.BlobMember().isEmpty())
        return nullptr;
    return DecodeStoredPicture(cell.BlobMember(), name());
}

void WriteAuxiliary(CSqlStoreContext& context, bool create, const sql::Statement& perJob,
                    const sql::Statement& shared, const sql::Params& values)
{
    if (!context.HasAuxiliary())
        return;
    const std::unique_ptr<CSqlAuxiliary> auxiliary = context.OpenAuxiliary(create);
    if (!auxiliary)
        return;
    const sql::Statement& write = auxiliary->IsPerJob() ? perJob : shared;
    const std::unique_ptr<sql::PreparedStmt> prepared = auxiliary->Prepare(write.Text());
    sql::Execute(*prepared, write, values);
}
