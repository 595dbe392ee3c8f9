/*
 * Keeps a job's graphics in the SQL database and serves them as previews or full pictures.
 * AddGraphic stores a reduced bitmap under a key made from the content and, for an embedded
 * graphic, the full picture in the auxiliary database. GetGraphic tells by the key list whether a
 * name is a stored graphic or a file; previews come from the server's record, full pictures from
 * the auxiliary copy and, failing that, the source file. Keys, row ids, records and refusals load
 * on demand and stay until Reset.
 */
#include "document/resources/graphicssql.h"

#include "document/resources/bitmapkey.h"
#include "document/resources/bitmaprecord.h"
#include "document/resources/graphicfiles.h"
#include "document/resources/graphicrecord.h"
#include "document/resources/pictureblobs.h"
#include "document/store/documentruntime.h"
#include "document/store/sqlstorecontext.h"
#include "document/store/storedpicturebytes.h"
#include "foundation/base64.h"
#include "foundation/comerror.h"
#include "foundation/md5.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "platform/storage/bytestreams.h"
#include "platform/widetext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/value.h"

#include <algorithm>
#include <cstdint>

namespace {

#define QUILLMAR_STATEMENT_TABLE "document/resources/graphicssql.statements.def"
#include "sql/statementtable.h"

// The server keeps reduced bitmaps of at most this many bytes of 24-bit pixels.
constexpr DWORD kServerBitmapBudget = 0x80000;
constexpr int kServerBitmapQuality = 2;
constexpr int kLosslessQuality = 0;

void Check(HRESULT hr, const IID& iid)
{
    if (FAILED(hr))
        ThrowComError(hr, iid);
}

void DigestRows(CMD5& md5, const ovuImage::ImagePtr& picture)
{
    if (!picture)
        return;
    // The content-key processor's rows digested into the caller's running MD5, so that the
    // picture's and the mask's rows (and the colour) make one key.
    CBmpCalcKey key(md5);
    // A picture that hands over no rows adds nothing to the key.
    picture->ProcessBitmap(&key, ovuImage::PROCESS_RASTER);
}

// The saved form of a vector picture; empty when it offers none.
QByteArray VectorBytes(const ovuImage::VectorImagePtr& vector)
{
    std::shared_ptr<ovuImage::IVectorPersist> persist;
    if (!vector || FAILED(ovuImage::QueryInterface(vector, &persist)))
        return QByteArray();
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    Check(persist->Save(&stream, 0), ovuImage::IID_IVectorPersist);
    return bytes;
}

// The flag decides, not the size: a vector picture without a saved form is bound as an empty blob
// rather than as NULL.
sql::Value BlobOrNull(bool present, const QByteArray& bytes)
{
    return present ? sql::Value::FromBlob(bytes) : sql::Value();
}

// A blob cell; null for NULL.
bool ReadBlob(sql::Result& row, unsigned column, QByteArray& bytes)
{
    sql::Value value;
    row.GetColumn(column, value);
    if (value.IsNull())
        return false;
    bytes = value.BlobMember();
    return true;
}

// The vector picture of a saved form: none for empty bytes or a form that does not load.
ovuImage::VectorImagePtr VectorFromBytes(QByteArray bytes)
{
    ovuImage::VectorImagePtr vector;
    std::shared_ptr<ovuImage::IVectorPersist> persist;
    if (FAILED(ovuImage::CreateVectorImage(&vector)) || !vector ||
        FAILED(ovuImage::QueryInterface(vector, &persist)))
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    CBytes_IStream stream(&bytes);
    if (bytes.isEmpty() || FAILED(persist->Load(&stream, 0)))
        return nullptr;
    return vector;
}

bool HasPicture(const CGraphicValue& value)
{
    return value.bitmap || value.vectorImage;
}

// The transparency of the stored graphic applied to a picture read from elsewhere.
void ApplyTransparency(const ovuImage::ImagePtr& bitmap, const CGraphicValue& stored)
{
    // Colour first, then mask, as for the stored bitmap; with neither, the bitmap stays as it was
    // loaded.
    if (stored.transparencyColor != ovuImage::NO_COLOR)
        Check(bitmap->SetMaskColor(stored.transparencyColor), ovuImage::IID_IImage);
    else if (stored.mask)
        Check(bitmap->SetMaskImage(stored.mask.get()), ovuImage::IID_IImage);
}

} // namespace

CGraphicsSql::~CGraphicsSql() = default;

// Records and refusals must go together: a refusal is noted just when a record is built, so a
// record that outlived its refusal would be served as a preview without its picture. The cleared
// flags make the next Keys and KeyIds calls select again.
void CGraphicsSql::Reset()
{
    m_keys.clear();
    m_keysLoaded = false;
    m_keysUnsorted = false;
    m_keyIds.clear();
    m_keyIdsLoaded = false;
    m_records.clear();
    m_refusals.clear();
    m_previewCache.Clear();
    m_fullCache.Clear();
}

void CGraphicsSql::ClearFullCache()
{
    m_fullCache.Clear();
}

// Digests the picture and then its transparency, so the same picture with another mask or colour
// gets another key. A mask takes the colour's place; a colour is fed low byte first, 0x00FF8040 as
// 40 80 FF 00. The 16 digest bytes then become ASCII text, which can be widened character by
// character.
CStringW CGraphicsSql::MakeGraphicKey(const CGraphicValue& value)
{
    CMD5 md5;
    if (value.kind == CGraphicValue::Bitmap) {
        DigestRows(md5, value.bitmap);
    } else if (value.kind == CGraphicValue::Vector) {
        const QByteArray bytes = VectorBytes(value.vectorImage);
        md5.Update(bytes.constData(), std::size_t(bytes.size()));
    }
    if (value.mask) {
        DigestRows(md5, value.mask);
    } else if (value.transparencyColor != ovuImage::NO_COLOR) {
        const DWORD c = value.transparencyColor;
        const unsigned char bytes[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                        static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
        md5.Update(bytes, 4);
    }
    unsigned char digest[16];
    md5.Final(digest);
    const CStringA key = ToBase64UrlId(digest);
    return CStringW(key.begin(), key.end());
}

// Selects the job's keys on first use and returns them sorted and without repeats, which
// GetGraphic's binary search relies on. The reference is to the member itself, so a later
// AddGraphic or Reset changes what the caller holds.
const std::vector<CObjectID>& CGraphicsSql::Keys()
{
    if (!m_keysLoaded) {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectKeys, {sql::JobValue(m_context.GetJobId())});
        m_keys.clear();
        while (rows->Next())
            m_keys.push_back(sql::ReadId(*rows, 0));
        m_keysLoaded = true;
        m_keysUnsorted = true;
    }
    // AddGraphic just appends, so a run of additions costs one sort here. Adding the same content
    // twice appends its key twice, and unique drops the second.
    if (m_keysUnsorted) {
        std::sort(m_keys.begin(), m_keys.end());
        m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
        m_keysUnsorted = false;
    }
    return m_keys;
}

// Maps a key to the identifier of its row on the server, by which the auxiliary database is asked
// for the full picture. For a key that comes twice, emplace keeps the first identifier.
const std::map<CObjectID, CStringW>& CGraphicsSql::KeyIds()
{
    if (!m_keyIdsLoaded) {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectKeyIds, {sql::JobValue(m_context.GetJobId())});
        m_keyIds.clear();
        while (rows->Next())
            m_keyIds.emplace(sql::ReadId(*rows, 0), sql::ReadText(*rows, 1));
        m_keyIdsLoaded = true;
    }
    return m_keyIds;
}

// All bytes for the server are prepared before the insert, so a picture that cannot be written
// throws before there is a row. The auxiliary copy comes last because it is filed under the new
// row's identifier.
CObjectID CGraphicsSql::AddGraphic(const CGraphicValue& value, const CStringW& source)
{
    const CStringW key = MakeGraphicKey(value);

    const bool bitmap = value.kind == CGraphicValue::Bitmap && value.bitmap;
    const bool vector = value.kind == CGraphicValue::Vector;
    QByteArray bitmapBytes, vectorBytes, maskBytes;
    if (bitmap) {
        // Only the reduced copy goes to the server: 400 by 400 pixels take 480,000 of the 524,288
        // bytes allowed, while 1000 by 1000 would take 3,000,000 and must shrink. The auxiliary
        // copy below is written from value.bitmap itself.
        const ovuImage::ImagePtr reduced = ShrinkBitmapRgb24(value.bitmap, kServerBitmapBudget, true);
        CBytes_IStream stream(&bitmapBytes);
        if (!WriteImageToStream(reduced, &stream, kServerBitmapQuality))
            ThrowComError(E_FAIL, ovuImage::IID_IImage);
    }
    if (vector)
        vectorBytes = VectorBytes(value.vectorImage);
    if (value.mask) {
        const ovuImage::ImagePtr mask = ShrinkBitmapGray8(value.mask, 0, true);
        CBytes_IStream stream(&maskBytes);
        if (!WriteMaskToStream(mask, &stream))
            ThrowComError(E_FAIL, ovuImage::IID_IImage);
    }

    const CStringW name = source.empty() ? CStringW() : GetPathFileTitle(source);
    // NO_COLOR is stored as NULL, which GetGraphicRecord turns back into NO_COLOR. Other colours
    // travel as signed 32-bit numbers, and the cast back to DWORD restores them.
    sql::Run(m_context.Statements(), kInsertGraphic,
             {sql::Value(key), sql::JobValue(m_context.GetJobId()), BlobOrNull(bitmap, bitmapBytes),
              BlobOrNull(vector, vectorBytes),
              value.transparencyColor == ovuImage::NO_COLOR ? sql::Value()
                                                            : sql::Value(std::int32_t(value.transparencyColor)),
              BlobOrNull(bool(value.mask), maskBytes), sql::Value::TextOrNull(name), sql::Value::TextOrNull(source)});
    // Belongs to the insert just run, so no other insert may come between the two.
    const CStringW graphicId = sql::RunForValue(m_context.Statements(), kLastInsertId).ToCString();

    const CObjectID id(key);
    // A list not yet loaded is left alone, since its first load clears it and selects the rows
    // anew.
    if (m_keysLoaded) {
        m_keys.push_back(id);
        m_keysUnsorted = true;
    }
    if (m_keyIdsLoaded)
        m_keyIds.emplace(id, graphicId);

    // Only an embedded graphic keeps its full picture, and only on this machine.
    if (source.empty() && m_context.HasAuxiliary()) {
        if (const std::unique_ptr<CSqlAuxiliary> auxiliary = m_context.OpenAuxiliary(true)) {
            QByteArray fullBytes;
            if (bitmap) {
                CBytes_IStream stream(&fullBytes);
                if (!WriteImageToStream(value.bitmap, &stream, kLosslessQuality))
                    ThrowComError(E_FAIL, ovuImage::IID_IImage);
            }
            const sql::Value external = sql::Value::TextOrNull(graphicId);
            const sql::Params values{external, sql::Value(GetPathFileName(source)), BlobOrNull(bitmap, fullBytes),
                                     BlobOrNull(vector, vectorBytes), BlobOrNull(bool(value.mask), maskBytes)};
            if (auxiliary->IsPerJob()) {
                sql::Execute(*auxiliary->Prepare(kDeleteFullPerJob.Text()), kDeleteFullPerJob, {external});
                sql::Execute(*auxiliary->Prepare(kReplaceFullPerJob.Text()), kReplaceFullPerJob, values);
            } else {
                sql::Execute(*auxiliary->Prepare(kReplaceFullShared.Text()), kReplaceFullShared, values);
            }
        }
    }
    return id;
}

// Builds the record once per key and then answers from m_records until Reset, which also ends the
// returned reference. A key without a row is remembered too, as an empty record.
const CGraphicNamedValue& CGraphicsSql::GetGraphicRecord(const CObjectID& key)
{
    const auto found = m_records.find(key);
    if (found != m_records.end())
        return found->second;

    CGraphicNamedValue record;
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectRecord, {sql::JobValue(m_context.GetJobId()), sql::Value(key.text())});
    QByteArray bitmapBytes, vectorBytes, maskBytes;
    bool hasBitmap = false, hasVector = false, hasMask = false;
    sql::Value color;
    if (rows->Next()) {
        hasBitmap = ReadBlob(*rows, 0, bitmapBytes);
        hasVector = ReadBlob(*rows, 1, vectorBytes);
        rows->GetColumn(2, color);
        hasMask = ReadBlob(*rows, 3, maskBytes);
        record.Source = sql::ReadText(*rows, 4);
    }
    sql::Drain(rows.get());

    const GraphicKey recordKey = MakePlaceKey("graphic/", key.text());
    // The record is kept without its picture when the picture no longer decodes: its name
    // and transparency still serve, and each read of the picture is refused in its words.
    try {
        const QString name = StoredResourcePictureName("graphic", record.Source);
        const ovuImage::ImagePtr mask = hasMask ? DecodeStoredPicture(maskBytes, name) : nullptr;
        if (hasBitmap) {
            const DWORD transparent = color.IsNull() ? ovuImage::NO_COLOR : DWORD(color.ToInt());
            const ovuImage::ImagePtr bitmap = DecodeStoredPicture(bitmapBytes, name);
            if (transparent != ovuImage::NO_COLOR)
                Check(bitmap->SetMaskColor(transparent), ovuImage::IID_IImage);
            else if (mask)
                Check(bitmap->SetMaskImage(mask.get()), ovuImage::IID_IImage);
            record.value = CGraphicValue(bitmap, CGraphicValue::Transparency{transparent, mask}, recordKey);
        } else if (hasVector) {
            record.value = CGraphicValue(VectorFromBytes(vectorBytes), recordKey);
        }
    } catch (const CMyException& damaged) {
        // Other errors, such as E_CANNOT_CREATE_BITMAP, say nothing about the stored bytes. They
        // leave with nothing remembered, so the next call tries again.
        if (damaged.code != E_CANNOT_OPEN_IMAGE_FILE)
            throw;
        m_refusals.insert_or_assign(key, damaged);
    }
    return m_records.emplace(key, record).first->second;
}

// Looks the full picture up by the server's row identifier, not by the key. An empty value sends
// GetGraphic on to the source file; bitmap bytes that do not decode throw instead.
CGraphicValue CGraphicsSql::LoadGraphicFromAuxiliary(const CObjectID& key)
{
    if (!m_context.HasAuxiliary())
        return CGraphicValue();
    const auto id = KeyIds().find(key);
    const CStringW external = id == KeyIds().end() ? CStringW() : id->second;
    // A job whose auxiliary file is gone reads its full pictures from their files alone.
    const std::unique_ptr<CSqlAuxiliary> auxiliary = m_context.OpenAuxiliary(false);
    if (!auxiliary)
        return CGraphicValue();
    const sql::Statement& select = auxiliary->IsPerJob() ? kSelectFullPerJob : kSelectFullShared;
    const std::unique_ptr<sql::PreparedStmt> prepared = auxiliary->Prepare(select.Text());
    const std::unique_ptr<sql::Result> rows = sql::Execute(*prepared, select, {sql::Value::TextOrNull(external)});
    QByteArray bitmapBytes, vectorBytes, maskBytes;
    bool hasBitmap = false, hasVector = false, hasMask = false;
    if (rows->Next()) {
        hasBitmap = ReadBlob(*rows, 0, bitmapBytes);
        // A bitmap wins: the vector column is read just when there is no bitmap.
        hasVector = !hasBitmap && ReadBlob(*rows, 1, vectorBytes);
        hasMask = ReadBlob(*rows, 2, maskBytes);
    }
    sql::Drain(rows.get());

    const GraphicKey fullKey = MakePlaceKey("sql/graphic/aux/", key.text());
    if (hasVector)
        return CGraphicValue(VectorFromBytes(vectorBytes), fullKey);
    if (!hasBitmap)
        return CGraphicValue();
    // The columns read from the auxiliary row hold no colour, so it comes from the server's
    // record. The mask comes from the auxiliary row and is used when there is no colour.
    const CGraphicNamedValue& stored = GetGraphicRecord(key);
    const QString name = StoredResourcePictureName("graphic", stored.Source);
    const ovuImage::ImagePtr bitmap = DecodeStoredPicture(bitmapBytes, name);
    if (stored.value.transparencyColor != ovuImage::NO_COLOR)
        Check(bitmap->SetMaskColor(stored.value.transparencyColor), ovuImage::IID_IImage);
    else if (hasMask)
        Check(bitmap->SetMaskImage(DecodeStoredPicture(maskBytes, name).get()), ovuImage::IID_IImage);
    return CGraphicValue(bitmap, fullKey);
}

// Reads the full picture from the file the graphic names as its source; an embedded graphic has
// none and gives an empty value. The graphic folders are searched first, then the context's image
// files.
CGraphicValue CGraphicsSql::LoadGraphicFromSource(const CObjectID& key)
{
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectSource, {sql::JobValue(m_context.GetJobId()), sql::Value(key.text())});
    const CStringW source = rows->Next() ? sql::ReadText(*rows, 0) : CStringW();
    sql::Drain(rows.get());
    if (source.empty())
        return CGraphicValue();
    CStringW path = ResolveGraphicPath(source);
    if (path.empty())
        path = m_context.FindImageFile(source);
    if (path.empty())
        return CGraphicValue();

    const GraphicKey fileKey = MakePlaceKey("graphic/file/", path);
    const QString file = AsQString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    ovuImage::ImagePtr bitmap;
    // Tried as a bitmap first, then as a vector. Comparing with S_OK makes another success code,
    // such as S_FALSE, count as not loaded.
    if (SUCCEEDED(ovuImage::CreateImage(&bitmap)) && bitmap && bitmap->LoadFile(file, 24) == S_OK) {
        ApplyTransparency(bitmap, GetGraphicRecord(key).value);
        return CGraphicValue(bitmap, fileKey);
    }
    ovuImage::VectorImagePtr vector;
    if (SUCCEEDED(ovuImage::CreateVectorImage(&vector)) && vector && vector->LoadFile(file) == S_OK)
        return CGraphicValue(vector, fileKey);
    return CGraphicValue();
}

// Names found in the key list are stored graphics; others are taken as file names. Preview and
// full picture have separate caches, so that one is not served for the other.
CGraphicNamedValue CGraphicsSql::GetGraphic(const CStringW& name, bool full)
{
    const CObjectID key(name);
    const std::vector<CObjectID>& keys = Keys();
    if (!std::binary_search(keys.begin(), keys.end(), key))
        return ReadGraphicFile(m_context.Store(), name, full);

    CGraphicValueCache& cache = full ? m_fullCache : m_previewCache;
    if (!cache.Contains(name)) {
        const CGraphicNamedValue record = GetGraphicRecord(key);
        // GetGraphicRecord has run by now, so a refusal for this key is already noted. Throwing
        // before Put keeps the record without its picture out of the cache, and later requests are
        // refused again.
        if (!full) {
            if (const auto refused = m_refusals.find(key); refused != m_refusals.end())
                throw refused->second;
            cache.Put(name, record);
        } else {
            CGraphicValue value;
            try {
                value = LoadGraphicFromAuxiliary(key);
            } catch (const CMyException& damaged) {
                // A copy that no longer decodes gives way to the graphic's own file; without
                // one, the copy's words say what is wrong.
                if (damaged.code != E_CANNOT_OPEN_IMAGE_FILE)
                    throw;
                value = LoadGraphicFromSource(key);
                if (!HasPicture(value))
                    throw;
            }
            // Having no auxiliary copy is ordinary, as for a graphic added with a source, so the
            // file is tried without an error.
            if (!HasPicture(value))
                value = LoadGraphicFromSource(key);
            cache.Put(name, CGraphicNamedValue(value, record.Source, record.Path));
        }
    }
    return cache.Get(name);
}

void CGraphicsSql::RemoveGraphic(const CObjectID&)
{
    // The server keeps every graphic a job was given: other workstations may show it.
}

// The first call for a key builds its whole record, picture included. A picture that does not
// decode does not hold back the name, and an unknown key gives an empty one.
CStringW CGraphicsSql::GetGraphicName(const CObjectID& graphic)
{
    return GetGraphicRecord(graphic).Source;
}

// Searches in the same order as LoadGraphicFromSource. An embedded graphic's empty source gives an
// empty path without the image search.
CStringW CGraphicsSql::GetGraphicPath(const CObjectID& graphic)
{
    const CStringW source = GetGraphicName(graphic);
    const CStringW path = ResolveGraphicPath(source);
    if (!path.empty() || source.empty())
        return path;
    return m_context.FindImageFile(source);
}

// Hands out a copy, so later additions do not change the caller's list.
QList<CObjectID> CGraphicsSql::GetGraphics()
{
    const std::vector<CObjectID>& keys = Keys();
    return QList<CObjectID>(keys.begin(), keys.end());
}

// Goes folder by folder and tries the candidates in each. For logos/a.png the first folder is
// asked for a.png and then for logos/a.png before the second folder is looked at, so the earlier
// folder wins whichever candidate matches.
CStringW CGraphicsSql::ResolveGraphicPath(const CStringW& name)
{
    // An empty answer is still an answer and ends the search for an empty name; only a missing one
    // goes on to the folders.
    if (const std::optional<CStringW> given = GraphicPathAsGiven(name))
        return *given;
    const QStringList candidates = GraphicFileCandidates(name);
    for (const QString& folder : m_context.GetGraphicFolders())
        for (const QString& candidate : candidates) {
            const QString found = FindFileInFolder(folder, candidate);
            if (!found.isEmpty())
                return found.toStdU16String();
        }
    return CStringW();
}
