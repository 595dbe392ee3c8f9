#include "document/resources/backgroundssql.h"

#include "document/resources/bitmapkey.h"
#include "document/resources/bitmaprecord.h"
#include "document/resources/pictureblobs.h"
#include "document/store/documentruntime.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "imaging/picturerefusal.h"
#include "platform/storage/bytestreams.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/value.h"

#include <QFileInfo>

#include <cstdint>

namespace {

#define QUILLMAR_STATEMENT_TABLE "document/resources/backgroundssql.statements.def"
#include "sql/statementtable.h"

// Rows carry a preview of at most this many bytes of 24-bit pixels, at JPEG quality level
// 10; the auxiliary copy is lossless.
constexpr DWORD kPreviewBudget = 0x80000;
constexpr int kPreviewQuality = 10;
constexpr int kCopyQuality = 0;

// The picture as picture-file bytes of the quality level; empty when it cannot be written.
QByteArray EncodedBytes(const ovuImage::ImagePtr& picture, int quality)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    if (!picture || !WriteImageToStream(picture, &stream, quality))
        return QByteArray();
    return bytes;
}

// The auxiliary database names the job database's row by its number.
sql::Value AuxiliaryId(const CObjectID& background)
{
    return sql::Value(std::uint32_t(background.NumericValue()));
}

void CheckPicture(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

} // namespace

// Each record's picture is its preview, the reduced picture.
CBackgroundsSql::CBackgroundsSql(CSqlStoreContext& context)
    : CPictureKindSql(context, kSelectRecord, kSelectRecordWithoutImage, kSelectKeys, "background")
{
}

CBackgroundsSql::~CBackgroundsSql() = default;

CObjectID CBackgroundsSql::LastInsertId()
{
    return sql::ReadSingleId(sql::Run(m_context.Statements(), kSelectLastInsertId).get());
}

// The bytes go in as they came: they are the row's picture. The key map and the record
// cache learn of the row when they next read.
CObjectID CBackgroundsSql::AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source,
                                              const QByteArray& bytes)
{
    sql::Run(m_context.Statements(), kInsertBackgroundImage,
             {sql::Value(key), sql::JobValue(m_context.GetJobId()), BlobOrNull(bytes), sql::Value(code),
              sql::Value(source)});
    return LastInsertId();
}

CObjectID CBackgroundsSql::AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code, const CStringW* key)
{
    std::shared_ptr<ovuImage::IImageExtended> ext;
    CheckPicture(ovuImage::QueryInterface(picture, &ext));
    const CStringW backgroundKey = key && !key->empty() ? *key : CalcBitmapKey(picture);
    if (backgroundKey.empty())
        ThrowComError(E_FAIL, ovuImage::IID_IImage);

    const std::map<CStringW, CObjectID>& keys = KeyMap();
    const auto known = keys.find(backgroundKey);
    if (known != keys.end())
        return known->second;

    const ovuImage::ImagePtr preview = ShrinkBitmapRgb24(picture, kPreviewBudget, true);
    sql::Run(m_context.Statements(), kInsertBackground,
             {sql::Value(backgroundKey), sql::JobValue(m_context.GetJobId()),
              BlobOrNull(EncodedBytes(preview, kPreviewQuality)), sql::Value(code)});
    const CObjectID id = LastInsertId();
    m_keys[backgroundKey] = id;
    m_records.Put(id, PictureRecord{preview, code, backgroundKey});

    // A failure here leaves the row written: the background is there, only its copy is not.
    if (m_context.HasAuxiliary())
        WriteAuxiliary(m_context, false, kReplaceCopyPerJob, kReplaceCopyShared,
                       {AuxiliaryId(id), sql::Value(GetPathFileName(code)),
                        BlobOrNull(EncodedBytes(picture, kCopyQuality))});
    return id;
}

ovuImage::ImagePtr CBackgroundsSql::GetBackgroundBitmap(const CObjectID& background, int kind)
{
    if (!m_reduced.Contains(background)) {
        try {
            const PictureRecord record = m_records.Get(m_context, background, false);
            if (record.picture)
                m_reduced.Put(background, record.picture);
            else if (!record.refusal.isEmpty())
                m_leftOut.insert_or_assign(background, record.refusal);
        } catch (...) {
            // A preview that cannot be read is no preview: the caller draws without it.
        }
    }
    if (!m_reduced.Contains(background))
        return nullptr;
    return m_reduced.GetOfKind(background, kind);
}

ovuImage::ImagePtr CBackgroundsSql::GetCachedBackgroundBitmap(const CObjectID& background)
{
    if (!m_full.Contains(background)) {
        ovuImage::ImagePtr picture;
        try {
            picture = LoadBackgroundFromAuxiliary(background);
        } catch (const CMyException& damaged) {
            // A copy that no longer decodes gives way to the picture's own file; without
            // one, the copy's words say what is wrong.
            if (damaged.code != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            try {
                picture = LoadBackgroundFromSource(background);
            } catch (const CMyException&) {
                throw damaged;
            }
        }
        if (!picture)
            picture = LoadBackgroundFromSource(background);
        if (picture) {
            CheckPicture(picture->SetOption(0));
            CheckPicture(picture->SetStreamOptions(0, 0));
            m_full.Put(background, picture);
        }
    }
    return m_full.GetImage(background);
}

ovuImage::ImagePtr CBackgroundsSql::LoadBackgroundFromAuxiliary(const CObjectID& background)
{
    return ReadAuxiliaryPicture(m_context, kSelectCopyPerJob, kSelectCopyShared, {AuxiliaryId(background)}, [&] {
        return StoredResourcePictureName("background", GetBackgroundCode(background));
    });
}

// The picture's own file: its source path when that is absolute and loads, else the first
// background folder that holds a file of its name (the source's, or the code's).
ovuImage::ImagePtr CBackgroundsSql::LoadBackgroundFromSource(const CObjectID& background)
{
    const std::unique_ptr<sql::PreparedStmt> prepared = sql::Prepare(m_context.Connection(), kSelectSource);
    const std::unique_ptr<sql::Result> rows = sql::Execute(*prepared, kSelectSource, {sql::IdValue(background)});
    if (!rows || !rows->Next())
        throw CMyException(E_CANNOT_FIND_IMAGE_FILE, QStringLiteral("The background is no longer in the job."));
    const QString code = sql::ReadQString(*rows, 0);
    const QString source = sql::ReadQString(*rows, 1);
    sql::Drain(rows.get());

    ovuImage::ImagePtr picture;
    CheckPicture(ovuImage::CreateImage(&picture));
    CheckPicture(picture->SetOption(0));
    // The words of the source's own file that does not load, for when no folder holds one.
    QString refused;
    if (IsAbsolutePath(source) && QFileInfo(source).isFile()) {
        const HRESULT hr = picture->LoadFile(source, 0);
        if (SUCCEEDED(hr))
            return picture;
        refused = ovuImage::TakePictureRefusal(hr, source).sentence;
    }

    const QString name = GetPathFileName(source.isEmpty() ? code : source);
    if (!name.isEmpty()) {
        for (const QString& folder : m_context.GetBackgroundFolders()) {
            const QString path = CombinePath(folder, name);
            if (!QFileInfo(path).isFile())
                continue;
            if (const HRESULT hr = picture->LoadFile(path, 0); FAILED(hr))
                throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, ovuImage::TakePictureRefusal(hr, path).sentence);
            return picture;
        }
    }
    if (!refused.isEmpty())
        throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, refused);
    if (name.isEmpty())
        throw CMyException(E_CANNOT_FIND_IMAGE_FILE, QStringLiteral("The background names no picture file."));
    throw CMyException(E_CANNOT_FIND_IMAGE_FILE,
                       QStringLiteral("No background folder holds a picture file named \"%1\".").arg(name));
}

QString CBackgroundsSql::GetBackgroundPreviewLeftOut(const CObjectID& background)
{
    return LeftOutWords(background);
}

QList<CObjectID> CBackgroundsSql::GetBackgrounds()
{
    return sql::ReadIdColumn(
        sql::Run(m_context.Statements(), kSelectIdsByCode, {sql::JobValue(m_context.GetJobId())}).get());
}

void CBackgroundsSql::RemoveBackground(const CObjectID&)
{
    // An SQL job keeps every background it was given; images and orders may name it.
}

CStringW CBackgroundsSql::GetBackgroundCode(const CObjectID& background)
{
    return m_records.Get(m_context, background, true).code;
}

CStringW CBackgroundsSql::GetBackgroundKey(const CObjectID& background)
{
    return m_records.Get(m_context, background, true).key;
}

CObjectID CBackgroundsSql::FindBackgroundByCode(const CStringW& code)
{
    return sql::ReadSingleId(
        sql::Run(m_context.Statements(), kSelectIdByCode, {sql::JobValue(m_context.GetJobId()), sql::Value(code)})
            .get());
}

CObjectID CBackgroundsSql::FindBackgroundByKey(const CStringW& key)
{
    return sql::ReadSingleId(
        sql::Run(m_context.Statements(), kSelectIdByKey, {sql::JobValue(m_context.GetJobId()), sql::Value(key)})
            .get());
}

CObjectIDsByText CBackgroundsSql::GetBackgroundKeys()
{
    return ReadKeyMap(m_context, kSelectKeys);
}
