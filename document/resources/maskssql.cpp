// The masks of an SQL job. A mask is named by its row's MaskID and known by the content key
// of its pixels (MaskKey); the row keeps a grey draft of at most 128 KiB of pixels, the
// auxiliary database the mask at full size.

#include "document/resources/maskssql.h"

#include "document/resources/bitmaprecord.h"
#include "document/resources/bitmapkey.h"
#include "document/resources/pictureblobs.h"
#include "document/store/documentruntime.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "platform/storage/bytestreams.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/value.h"

namespace {

#define QUILLMAR_STATEMENT_TABLE "document/resources/maskssql.statements.def"
#include "sql/statementtable.h"

// About 362 x 362 pixels at one byte each.
constexpr DWORD kDraftBudget = 0x20000;

// The mask file's bytes; empty when there is no picture or it cannot be written.
QByteArray MaskFileBytes(const ovuImage::ImagePtr& picture)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    if (!picture || !WriteMaskToStream(picture, &stream))
        return QByteArray();
    return bytes;
}

// A turned copy, so that the picture a cache holds keeps its stored orientation.
ovuImage::ImagePtr TurnedCopy(const ovuImage::ImagePtr& picture, int step)
{
    if (!picture || step < 1 || step > 3)
        return picture;
    ovuImage::ImagePtr copy;
    HRESULT hr = ovuImage::CreateImage(&copy);
    if (SUCCEEDED(hr))
        hr = copy->CopyFrom(picture.get());
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
    TurnMaskPicture(*copy, step);
    return copy;
}

} // namespace

// Each record's picture is its draft, the reduced picture.
CMasksSql::CMasksSql(CSqlStoreContext& context)
    : CPictureKindSql(context, kSelectRecord, kSelectRecordWithoutImage, kSelectKeys, "mask")
{
}

CMasksSql::~CMasksSql() = default;

void CMasksSql::ClearFullCache()
{
    m_full.Clear();
}

// The stale mark goes only after the last row: a failed read is tried again next time.
CObjectID CMasksSql::AddMask(const ovuImage::ImagePtr& picture, const CStringW& code)
{
    if (!picture)
        THROW_HR(E_POINTER);
    // A picture the engine can neither hand over nor encode has no key to be known by.
    const CStringW key = CalcBitmapKey(picture);
    if (key.empty())
        THROW_HR(E_FAIL);
    const auto& keys = KeyMap();
    const auto known = keys.find(key);
    if (known != keys.end())
        return known->second;

    const ovuImage::ImagePtr draft = ShrinkBitmapGray8(picture, kDraftBudget, true);
    sql::Run(m_context.Statements(), kInsertMask,
             {sql::Value(key), sql::JobValue(m_context.GetJobId()), BlobOrNull(MaskFileBytes(draft)),
              sql::Value(code)});
    const CObjectID id(sql::RunForValue(m_context.Statements(), kSelectLastInsertId).ToCString());
    m_keys[key] = id;
    m_records.Put(id, PictureRecord{draft, code, key});

    if (m_context.HasAuxiliary())
        WriteAuxiliary(m_context, true, kReplaceFullPerJob, kReplaceFullShared,
                       {sql::IdValue(id), sql::Value(GetPathFileName(code)), BlobOrNull(MaskFileBytes(picture))});
    return id;
}

ovuImage::ImagePtr CMasksSql::GetMaskImage(const CObjectID& mask, int step, bool full)
{
    CMaskPictureCache& cache = full ? m_full : m_reduced;
    if (cache.Contains(mask, step))
        return cache.Get(mask, step);
    ovuImage::ImagePtr picture;
    if (full) {
        // A mask whose copy no longer decodes is no mask, as on a job file: the image shows
        // unmasked. Its words are remembered for whoever shows the image.
        try {
            picture = ReadAuxiliaryPicture(m_context, kSelectFullPerJob, kSelectFullShared, {sql::IdValue(mask)},
                                           [&] { return StoredResourcePictureName("mask", GetMaskCode(mask)); });
        } catch (const CMyException& damaged) {
            if (damaged.code != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            m_leftOut.insert_or_assign(mask, QString::fromLocal8Bit(damaged.what()));
            return nullptr;
        }
        if (picture)
            TurnMaskPicture(*picture, step);
    } else {
        const PictureRecord record = m_records.Get(m_context, mask, false);
        if (!record.refusal.isEmpty())
            m_leftOut.insert_or_assign(mask, record.refusal);
        picture = TurnedCopy(record.picture, step);
    }
    cache.Put(mask, step, picture);
    return picture;
}

void CMasksSql::RemoveMask(const CObjectID&) {}

QString CMasksSql::GetMaskLeftOut(const CObjectID& mask)
{
    return LeftOutWords(mask);
}

CStringW CMasksSql::GetMaskCode(const CObjectID& mask)
{
    return m_records.Get(m_context, mask, true).code;
}

QList<CObjectID> CMasksSql::GetMasks()
{
    return sql::ReadIdColumn(
        sql::Run(m_context.Statements(), kSelectMasks, {sql::JobValue(m_context.GetJobId())}).get());
}
