// The masks of a job file. "@Masks" holds "@List" (u16 store schema 0x0100 | the mask
// list), "@Links" (u16 store schema 0x0100 | the image -> mask links) and one bitmap record
// "-<id>" per mask, the id being the digest of the mask's graphic record.

#include "document/resources/maskswkz.h"

#include "document/resources/bitmaprecord.h"
#include "document/resources/graphicrecord.h"
#include "document/resources/resourcestreams.h"
#include "document/store/graphictypes.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"

namespace {

const QString kStorage = QStringLiteral("@Masks");
constexpr int kIndividualImages = 0;

} // namespace

CMasksWkz::CMasksWkz(CWkzStoreContext& context)
    : CResourcePartWkz(context, kStorage, "documentmaskswkz", context.maskLinks)
{
}

CMasksWkz::~CMasksWkz() = default;

StoragePtr CMasksWkz::OpenMasksStorage()
{
    return m_context.OpenStorage(m_context.GetRootStorage(), kStorage, true);
}

void CMasksWkz::Save()
{
    PurgeUnusedMasks();
    CResourcePartWkz::Save();
}

void CMasksWkz::ClearFullCache()
{
    m_pictures.Clear();
}

// A mask no image uses any more, or one added and never assigned, does not outlive the
// next save; nor do the links of images that left the job.
void CMasksWkz::PurgeUnusedMasks()
{
    CObjectLinksOneMany& links = m_context.maskLinks;
    for (const CObjectID& mask : links.GetParents()) {
        for (const CObjectID& image : links.GetChildren(mask)) {
            if (!m_context.GetStore().ImageExists(image)) {
                links.RemoveChild(image);
                m_context.SetDirty();
            }
        }
    }
    const StoragePtr storage = OpenMasksStorage();
    std::vector<STATSTG> elements;
    CHECK_HR(storage->EnumElements(&elements));
    for (const STATSTG& element : elements) {
        if (!element.name.startsWith(QLatin1Char('-')))
            continue;
        const CObjectID mask(element.name.mid(1));
        if (!links.GetChildren(mask).isEmpty())
            continue;
        if (m_list.Contains(mask))
            m_list.Remove(mask);
        DestroyStorageElement(storage.get(), element.name);
        m_previews.Remove(mask);
        m_pictures.Remove(mask);
        m_context.SetDirty();
    }
}

// "-<id>": a bitmap record, the draft reduced to the job's preview size.
void CMasksWkz::WriteMaskStream(const CObjectID& mask, const ovuImage::ImagePtr& picture)
{
    const StoragePtr storage = OpenMasksStorage();
    const QString name = ObjectStreamName(mask);
    try {
        const StreamPtr stream = m_context.OpenStream(storage, name, true);
        WriteBitmapRecord(stream, false, picture, DWORD(m_context.GetStore().GetDraftImageSize(kIndividualImages)));
        ArchiveStream(stream).Truncate();
    } catch (...) {
        // A record cut short would read back as a damaged mask.
        DestroyStorageElement(storage.get(), name);
        throw;
    }
}

CObjectID CMasksWkz::AddMask(const ovuImage::ImagePtr& picture, const CStringW& code)
{
    if (!picture)
        THROW_HR(E_POINTER);
    const CObjectID id = MakeGraphicId(CGraphicValue(picture, GraphicKey{}),
                                       DWORD(m_context.GetStore().GetDraftImageSize(kIndividualImages)));
    const HRESULT hr = picture->SetStreamOptions(0, 0);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
    if (m_list.Contains(id))
        return id;
    WriteMaskStream(id, picture);
    m_list.Set(id, CCodedResourceEntry{code, CStringW(), 0});
    m_context.SetDirty();
    return id;
}

// The draft is the record's first picture, the full mask the second.
ovuImage::ImagePtr CMasksWkz::ReadMaskImage(const CObjectID& mask, bool full)
{
    const StoragePtr storage = OpenMasksStorage();
    const QString name = ObjectStreamName(mask);
    if (!StorageHasStream(storage.get(), name))
        return nullptr;
    const StreamPtr stream = m_context.OpenStream(storage, name, false);
    ArchiveStream ar(stream);
    if ((ar.ReadSchema() >> 8) != 1)
        return nullptr;
    return ReadBitmapRecordBody(ar, stream.get(), full, StoredResourcePictureName("mask", GetMaskCode(mask)));
}

ovuImage::ImagePtr CMasksWkz::GetMaskImage(const CObjectID& mask, int step, bool full)
{
    if (!m_list.Contains(mask))
        return nullptr;
    CMaskPictureCache& cache = full ? m_pictures : m_previews;
    if (cache.Contains(mask, step))
        return cache.Get(mask, step);
    ovuImage::ImagePtr picture;
    // A mask that cannot be read is no mask: the image shows unmasked. A damaged one is
    // remembered in words for whoever shows the image.
    try {
        picture = ReadMaskImage(mask, full);
        if (!picture)
            THROW_HR(E_POINTER);
        TurnMaskPicture(*picture, step);
    } catch (...) {
        const QString words = LeftOutPictureWords(StoredResourcePictureName("mask", GetMaskCode(mask)));
        if (!words.isEmpty())
            m_leftOut.insert_or_assign(mask, words);
        return nullptr;
    }
    cache.Put(mask, step, picture);
    return picture;
}

QString CMasksWkz::GetMaskLeftOut(const CObjectID& mask)
{
    return LeftOutWords(mask);
}

void CMasksWkz::RemoveMask(const CObjectID& mask)
{
    if (!m_list.Contains(mask))
        return;
    m_previews.Remove(mask);
    m_list.Remove(mask);
    try {
        DestroyStorageElement(OpenMasksStorage().get(), ObjectStreamName(mask));
    } catch (...) {
        // The mask is gone from the list; a stream left behind goes at the next save.
    }
    m_context.SetDirty();
}

CStringW CMasksWkz::GetMaskCode(const CObjectID& mask)
{
    return m_list.NameOf(mask);
}

QList<CObjectID> CMasksWkz::GetMasks()
{
    return m_list.Ids();
}
