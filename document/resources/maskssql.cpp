// The masks of an SQL job. A mask is named by its row's MaskID and known by the content key
// of its pixels (MaskKey); the row keeps a grey draft of at most 128 KiB of pixels, the
// auxiliary database the mask at full size.

#include "document/resources/maskssql.h"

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

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#define AUXILIARY_FILE_STATEMENT QUILLMAR_STATEMENT_CONSTANT
#define COMPANION_STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/resources/maskssql.statements.def"
#undef STATEMENT
#undef AUXILIARY_FILE_STATEMENT
#undef COMPANION_STATEMENT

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

CMasksSql::CMasksSql(CSqlStoreContext& context) : m_context(context) {}
CMasksSql::~CMasksSql() = default;

void CMasksSql::Reset()
{
    m_keysStale = true;
    m_records.clear();
    m_draftCache.Clear();
    m_fullCache.Clear();
}

void CMasksSql::ClearFullCache()
{
    m_fullCache.Clear();
}

// The stale mark goes only after the last row: a failed read is tried again next time.
const std::map<CStringW, CObjectID>& CMasksSql::KeyMap()
{
    if (m_keysStale) {
        m_keys.clear();
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectKeys, {sql::JobValue(m_context.GetJobId())});
        while (rows->Next())
            m_keys.emplace(sql::ReadText(*rows, 0), sql::ReadId(*rows, 1));
        m_keysStale = false;
    }
    return m_keys;
}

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
    m_records[id] = MaskRecord{draft, code, key};

    if (m_context.HasAuxiliary())
        WriteFullMask(id, code, picture);
    return id;
}

void CMasksSql::WriteFullMask(const CObjectID& mask, const CStringW& code, const ovuImage::ImagePtr& picture)
{
    const std::unique_ptr<CSqlAuxiliary> auxiliary = m_context.OpenAuxiliary(true);
    if (!auxiliary)
        return;
    const sql::Statement& replace = auxiliary->IsPerJob() ? kReplaceFullPerJob : kReplaceFullShared;
    const std::unique_ptr<sql::PreparedStmt> statement = auxiliary->Prepare(replace.Text());
    sql::Execute(*statement, replace,
                 {sql::IdValue(mask), sql::Value(GetPathFileName(code)), BlobOrNull(MaskFileBytes(picture))});
}

ovuImage::ImagePtr CMasksSql::ReadFullMask(const CObjectID& mask)
{
    if (!m_context.HasAuxiliary())
        return nullptr;
    const std::unique_ptr<CSqlAuxiliary> auxiliary = m_context.OpenAuxiliary(false);
    if (!auxiliary)
        return nullptr;
    const sql::Statement& select = auxiliary->IsPerJob() ? kSelectFullPerJob : kSelectFullShared;
    const std::unique_ptr<sql::PreparedStmt> statement = auxiliary->Prepare(select.Text());
    const std::unique_ptr<sql::Result> rows = sql::Execute(*statement, select, {sql::IdValue(mask)});
    return PictureFromBlob(sql::Result::GetSingleValue(rows.get()));
}

// Read past the statement cache. A record read with its picture is kept, an empty one too.
CMasksSql::MaskRecord CMasksSql::GetMaskRecord(const CObjectID& mask, bool withoutPicture)
{
    const auto cached = m_records.find(mask);
    if (cached != m_records.end())
        return cached->second;
    const sql::Statement& select = withoutPicture ? kSelectRecordWithoutImage : kSelectRecord;
    const std::unique_ptr<sql::PreparedStmt> statement = sql::Prepare(m_context.Connection(), select);
    const std::unique_ptr<sql::Result> rows = sql::Execute(*statement, select, {sql::IdValue(mask)});
    MaskRecord record;
    if (rows->Next()) {
        record.code = sql::ReadText(*rows, 1);
        record.key = sql::ReadText(*rows, 2);
        if (!withoutPicture)
            record.picture = PictureInColumn(*rows, 0);
        sql::Drain(rows.get());
    }
    if (!withoutPicture)
        m_records[mask] = record;
    return record;
}

ovuImage::ImagePtr CMasksSql::GetMaskImage(const CObjectID& mask, int step, bool full)
{
    CMaskPictureCache& cache = full ? m_fullCache : m_draftCache;
    if (cache.Contains(mask, step))
        return cache.Get(mask, step);
    ovuImage::ImagePtr picture;
    if (full) {
        picture = ReadFullMask(mask);
        if (picture)
            TurnMaskPicture(*picture, step);
    } else {
        picture = TurnedCopy(GetMaskRecord(mask, false).picture, step);
    }
    cache.Put(mask, step, picture);
    return picture;
}

void CMasksSql::RemoveMask(const CObjectID&) {}

CStringW CMasksSql::GetMaskCode(const CObjectID& mask)
{
    return GetMaskRecord(mask, true).code;
}

QList<CObjectID> CMasksSql::GetMasks()
{
    return sql::ReadIdColumn(
        sql::Run(m_context.Statements(), kSelectMasks, {sql::JobValue(m_context.GetJobId())}).get());
}
