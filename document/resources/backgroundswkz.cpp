/*
 * Stores backgrounds in the job's storage and loads them on demand. The in-memory list decides
 * whether a background exists; the preview and full-size caches are filled from its stream on
 * first request. AddBackgroundImage decodes bytes and passes on to AddBackground, which writes the
 * stream before it touches the list, whereas RemoveBackground drops the list entry before the
 * stream. A failure in between therefore leaves no list entry without a stream. A change to the
 * list marks the job dirty, since the list itself is not written here.
 */
#include "document/resources/backgroundswkz.h"

#include "document/resources/bitmapkey.h"
#include "document/resources/bitmaprecord.h"
#include "document/resources/resourcestreams.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "platform/storage/bytestreams.h"

#include <algorithm>

namespace {

const QString kStorage = QStringLiteral("@Backgrounds");
constexpr WORD kStoreSchema = 0x0100;
constexpr const char* kSource = "documentbackgroundswkz";

void CheckStoreSchema(Archive& ar, int line)
{
    // Reading the schema also moves the archive on to the record's body, so this has to run before
    // the body is read.
    if ((ar.ReadSchema() >> 8) != (kStoreSchema >> 8))
        throw Archive::BadSchema(kSource, line);
}

} // namespace

CBackgroundsWkz::CBackgroundsWkz(CWkzStoreContext& context)
    : CResourcePartWkz(context, kStorage, kSource, context.backgroundLinks)
{
}

CBackgroundsWkz::~CBackgroundsWkz() = default;

CObjectID CBackgroundsWkz::AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW&,
                                              const QByteArray& bytes)
{
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> ext;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &ext)))
        return CObjectID();
    // CBytes_IStream takes a pointer to a modifiable array, which the const parameter cannot give.
    QByteArray copy = bytes;
    CBytes_IStream stream(&copy);
    if (FAILED(picture->SetOption(0)) || FAILED(ext->LoadEncodedFromStream(&stream, 0)))
        return CObjectID();
    return AddBackground(picture, code, key.empty() ? nullptr : &key);
}

CObjectID CBackgroundsWkz::AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code, const CStringW* key)
{
    if (!picture)
        ThrowComError(E_POINTER, ovuImage::IID_IImage);
    // A given key becomes the id as it stands; otherwise the id is computed from the picture's
    // stream form, so a picture that serialises the same gets the same id and is found in the list
    // below.
    const CObjectID id = key && !key->empty() ? *key : CalcBitmapStreamKey(picture);
    if (id.IsEmpty())
        ThrowComError(E_FAIL, ovuImage::IID_IImage);
    const HRESULT hr = picture->SetStreamOptions(0, 0);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
    if (m_list.Contains(id))
        return id;

    // A background whose stream was not written would be listed but unreadable: the failure
    // goes to the caller, and no half-written stream stays.
    try {
        WriteBackgroundStream(id, false, picture);
    } catch (...) {
        // The write may have failed before the storage came into being, and then there is nothing
        // to delete.
        if (const StoragePtr& root = m_context.GetRootStorage(); root && StorageHasSubStorage(root.get(), kStorage)) {
            try {
                DestroyStorageElement(m_context.OpenStorage(root, kStorage, false).get(), ObjectStreamName(id));
            } catch (...) {
                // The write's own failure is the one the caller needs to see.
            }
        }
        throw;
    }
    // Reached only once the stream is written, so the new entry has a record to load.
    m_list.Set(id, {code, CStringW(), 0});
    m_context.SetDirty();
    return id;
}

void CBackgroundsWkz::WriteBackgroundStream(const CObjectID& id, bool previewOnly, const ovuImage::ImagePtr& picture)
{
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), kStorage, true);
    const StreamPtr stream = m_context.OpenStream(storage, ObjectStreamName(id), true);
    // A negative draft size is raised to 0 first: -1 cast straight to DWORD would become
    // 4294967295.
    WriteBitmapRecord(stream, previewOnly, picture, DWORD(std::max(m_context.GetStore().GetDraftImageSize(0), 0)));
    // Drops what follows the new record, in case the stream held a longer one before.
    ArchiveStream(stream).Truncate();
}

ovuImage::ImagePtr CBackgroundsWkz::LoadBackgroundBitmap(const CObjectID& id, bool full)
{
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), kStorage, true);
    const QString name = ObjectStreamName(id);
    const QString picture = StoredResourcePictureName("background", GetBackgroundCode(id));
    // The error code matters: resources::GetCachedBackgroundBitmap offers another try for it and
    // passes unrelated codes on.
    if (!StorageHasStream(storage.get(), name))
        throw CMyException(E_CANNOT_FIND_IMAGE_FILE, picture + QStringLiteral(" is missing from the job file."));
    const StreamPtr stream = m_context.OpenStream(storage, name, false);
    ArchiveStream ar(stream);
    CheckStoreSchema(ar, __LINE__);
    return ReadBitmapRecordBody(ar, stream.get(), full, picture);
}

ovuImage::ImagePtr CBackgroundsWkz::GetBackgroundBitmap(const CObjectID& background, int kind)
{
    if (!m_list.Contains(background))
        return nullptr;
    if (m_previews.Contains(background))
        return m_previews.GetOfKind(background, kind);
    // A failure is not cached, so the next request reads the stream again.
    try {
        const ovuImage::ImagePtr preview = LoadBackgroundBitmap(background, false);
        m_previews.Put(background, preview);
        return preview;
    } catch (...) {
        // A preview that cannot be read is no preview: the caller draws without it. A damaged
        // one is remembered in words for whoever shows it.
        const QString words = LeftOutPictureWords(StoredResourcePictureName("background", GetBackgroundCode(background)));
        if (!words.isEmpty())
            m_leftOut.insert_or_assign(background, words);
        return nullptr;
    }
}

QString CBackgroundsWkz::GetBackgroundPreviewLeftOut(const CObjectID& background)
{
    return LeftOutWords(background);
}

ovuImage::ImagePtr CBackgroundsWkz::GetCachedBackgroundBitmap(const CObjectID& background)
{
    if (!m_list.Contains(background))
        return nullptr;
    if (m_pictures.Contains(background))
        return m_pictures.GetImage(background);
    // Unlike with the preview, a failure here reaches the caller. The cache is filled only after a
    // successful load, so a retry reads the stream anew.
    const ovuImage::ImagePtr picture = LoadBackgroundBitmap(background, true);
    m_pictures.Put(background, picture);
    return picture;
}

void CBackgroundsWkz::RemoveBackground(const CObjectID& background)
{
    if (!m_list.Contains(background))
        return;
    try {
        m_previews.Remove(background);
        m_list.Remove(background);
        const StoragePtr& root = m_context.GetRootStorage();
        if (root && StorageHasSubStorage(root.get(), kStorage))
            DestroyStorageElement(m_context.OpenStorage(root, kStorage, false).get(), ObjectStreamName(background));
    } catch (...) {
        // A stream left behind is unreachable without its list entry; the removal stands.
    }
    // Runs after a swallowed failure too, so that a removal from the list is still saved.
    m_context.SetDirty();
}

CStringW CBackgroundsWkz::GetBackgroundCode(const CObjectID& background)
{
    return m_list.NameOf(background);
}

CStringW CBackgroundsWkz::GetBackgroundKey(const CObjectID& background)
{
    return background.text();
}

QList<CObjectID> CBackgroundsWkz::GetBackgrounds()
{
    return m_list.Ids();
}

CObjectID CBackgroundsWkz::FindBackgroundByCode(const CStringW& code)
{
    // Codes need not be unique: the first match in list order wins, and no match gives the empty
    // id.
    for (const auto& [id, entry] : m_list.Entries()) {
        if (entry.Code == code)
            return id;
    }
    return CObjectID();
}

CObjectID CBackgroundsWkz::FindBackgroundByKey(const CStringW& key)
{
    // Key and id are the same text, so this converts without consulting the list; the result does
    // not prove that the background exists.
    return key;
}

CObjectIDsByText CBackgroundsWkz::GetBackgroundKeys()
{
    CObjectIDsByText keys;
    for (const CObjectID& id : GetBackgrounds())
        keys.emplace(id.text(), id);
    return keys;
}
