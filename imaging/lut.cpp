/*
 * Keeps tone curves as 4 x 256 bytes and moves them between variants, streams, archives, the
 * profile and pictures that take adjustments. A LookupTable owns the bytes and reports failures as
 * HRESULTs; a CLUTEntry shares such a table by pointer and turns those failures into exceptions. A
 * CLUTList holds entries and enters itself in one process-wide registry, through which all live
 * lists can be emptied at once. The stored forms nest: a profile value holds a list, the list
 * holds entries, and an entry holds a byte block with the table's class id and fixed-size form.
 */
#include "imaging/lut.h"

#include "foundation/archivecounted.h"
#include "foundation/comerror.h"
#include "imaging/answer.h"
#include "imaging/ovuimage.h"
#include "platform/profile.h"
#include "platform/guid.h"
#include "platform/safearray.h"
#include "platform/storage/bytestreams.h"
#include "platform/storage/storageapi.h"
#include "platform/variant.h"

#include <array>
#include <cstring>
#include <functional>
#include <set>

namespace ovuImage {
namespace {

constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);

const WORD kFormVersion = 0x0100;
const int kCurveSize = 256;
const int kCurveCount = 4; // master, red, green, blue
const int kTableBytes = kCurveSize * kCurveCount;
// 1028 bytes: the version and kind words, then the 1024 table bytes. Load, Save and GetSizeMax all
// rely on the form having this one size.
const int kFormBytes = 2 + 2 + kTableBytes;
const int kClassIdBytes = 16;

// A stream may report success with fewer bytes than asked for, so the count is compared as well. A
// short read becomes ERROR_INVALID_DATA, while the stream's own failure code is passed on
// unchanged.
HRESULT ReadExact(IStream* stream, void* destination, ULONG n)
{
    ULONG read = 0;
    const HRESULT hr = stream->Read(destination, n, &read);
    if (FAILED(hr))
        return hr;
    return read == n ? S_OK : HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

HRESULT WriteExact(IStream* stream, const void* source, ULONG n)
{
    ULONG written = 0;
    const HRESULT hr = stream->Write(source, n, &written);
    if (FAILED(hr))
        return hr;
    return written == n ? S_OK : STG_E_WRITEFAULT;
}

// The array holds the 256 x 4 table: dimension 1 the level, dimension 2 the curve.
bool IsTableArray(const SAFEARRAY* array)
{
    // SetTable copies 1024 bytes with no further check, so type, element size and both pairs of
    // bounds must match exactly. An array with levels numbered 1 to 256 is refused although it
    // holds as many bytes.
    if (!array || array->vt != VT_UI1 || SafeArrayGetDim(array) != 2 || SafeArrayGetElemsize(array) != 1)
        return false;
    LONG lower = 0, upper = 0;
    if (SafeArrayGetLBound(array, 1, &lower) != S_OK || SafeArrayGetUBound(array, 1, &upper) != S_OK
        || lower != 0 || upper != kCurveSize - 1)
        return false;
    if (SafeArrayGetLBound(array, 2, &lower) != S_OK || SafeArrayGetUBound(array, 2, &upper) != S_OK
        || lower != 0 || upper != kCurveCount - 1)
        return false;
    return true;
}

class LookupTable final : public ILookupTable {
public:
    LookupTable()
    {
        for (int curve = 0; curve < kCurveCount; ++curve)
            for (int level = 0; level < kCurveSize; ++level)
                m_table[curve * kCurveSize + level] = BYTE(level);
    }

    HRESULT SetKind(LONG kind) override
    {
        if (kind != 1 && kind != 2)
            return E_INVALIDARG;
        m_kind = kind;
        return S_OK;
    }

    HRESULT GetKind(LONG* kind) override
    {
        return Answer(kind, m_kind);
    }

    HRESULT GetTable(VARIANT* table) override
    {
        if (!table)
            return E_POINTER;
        // The callback fills the array with a single copy, which works because m_table already has
        // the array's layout: the 256 levels of a curve side by side, one curve after another.
        return MakeArrayVariant(VT_UI1, kCurveSize, kCurveCount,
                                [this](void* data) { std::memcpy(data, m_table.data(), kTableBytes); }, table);
    }

    HRESULT SetTable(const VARIANT& table) override
    {
        // The type is tested first because parray only has a meaning in a variant that holds an
        // array.
        if (table.vt != (VT_ARRAY | VT_UI1) || !IsTableArray(table.parray))
            return E_INVALIDARG;
        void* data = nullptr;
        // The data pointer is valid only until SafeArrayUnaccessData, which must balance this
        // call. Keep early returns out of the stretch between them, or the array stays locked.
        if (SafeArrayAccessData(table.parray, &data) != S_OK)
            return E_INVALIDARG;
        std::memcpy(m_table.data(), data, kTableBytes);
        SafeArrayUnaccessData(table.parray);
        return S_OK;
    }

    HRESULT GetClassID(CLSID* clsid) override
    {
        return Answer(clsid, CLSID_LookupTable);
    }

    // u16 version 0x0100 | u16 kind | master, red, green, blue curves of 256 bytes
    HRESULT Load(IStream* stream) override
    {
        if (!stream)
            return E_POINTER;
        // The form is read whole and checked before a member changes, so a refused form cannot
        // leave a new kind beside old curves. The stream position has moved by then all the same.
        BYTE form[kFormBytes];
        const HRESULT hr = ReadExact(stream, form, kFormBytes);
        if (FAILED(hr))
            return hr;
        // Putting the words together from bytes, low byte first, gives the same result on any
        // processor: 0x00 and 0x01 become 0x00 | 0x01 << 8 = 0x0100.
        const WORD version = WORD(form[0] | form[1] << 8);
        const WORD kind = WORD(form[2] | form[3] << 8);
        // Only the high byte of the version decides: 0x0105 would be read, 0x0200 is refused.
        if (version >> 8 != kFormVersion >> 8 || (kind != 1 && kind != 2))
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        m_kind = kind;
        std::memcpy(m_table.data(), form + 4, kTableBytes);
        return S_OK;
    }

    HRESULT Save(IStream* stream) override
    {
        if (!stream)
            return E_POINTER;
        BYTE form[kFormBytes];
        form[0] = BYTE(kFormVersion);
        form[1] = BYTE(kFormVersion >> 8);
        form[2] = BYTE(m_kind);
        form[3] = BYTE(m_kind >> 8);
        std::memcpy(form + 4, m_table.data(), kTableBytes);
        return WriteExact(stream, form, kFormBytes);
    }

    HRESULT GetSizeMax(ULONGLONG* size) override
    {
        // The form alone, without the 16 bytes of class id that SaveLookupTableToStream puts
        // before it.
        return Answer(size, kFormBytes);
    }

private:
    // Either 1 or 2, since SetKind and Load refuse other values; Save can therefore store it in 16
    // bits without loss.
    LONG m_kind = 1;
    // Indexed by curve * 256 + level: level 3 of the green curve (curve 2) is at 2 * 256 + 3 =
    // 515.
    std::array<BYTE, kTableBytes> m_table;
};

} // namespace

HRESULT CreateLookupTable(LookupTablePtr* table)
{
    return AnswerNew<LookupTable>(table);
}

HRESULT SaveLookupTableToStream(ILookupTable* table, IStream* stream)
{
    if (!table || !stream)
        return E_POINTER;
    CLSID clsid;
    HRESULT hr = table->GetClassID(&clsid);
    if (FAILED(hr))
        return hr;
    const QByteArray id = GuidToBytes(clsid);
    // The class id goes first so that the loader can refuse a foreign object before it reads any
    // of the table. If the later Save fails, these bytes are already in the stream and the caller
    // has to discard them.
    hr = WriteExact(stream, id.constData(), ULONG(id.size()));
    if (FAILED(hr))
        return hr;
    return table->Save(stream);
}

HRESULT LoadLookupTableFromStream(IStream* stream, LookupTablePtr* table)
{
    if (!stream || !table)
        return E_POINTER;
    // The output is emptied here and set again only after Load has succeeded, so a failure past
    // this point leaves the caller with no table rather than the previous or a half-read one.
    table->reset();
    BYTE id[kClassIdBytes];
    HRESULT hr = ReadExact(stream, id, kClassIdBytes);
    if (FAILED(hr))
        return hr;
    if (GuidFromBytes(id) != CLSID_LookupTable)
        return REGDB_E_CLASSNOTREG;
    LookupTablePtr loaded;
    hr = CreateLookupTable(&loaded);
    if (FAILED(hr))
        return hr;
    hr = loaded->Load(stream);
    if (FAILED(hr))
        return hr;
    *table = std::move(loaded);
    return S_OK;
}

} // namespace ovuImage

namespace {

// Stands between the description and the byte block, so that a reader which has lost its place
// stops here instead of taking stray bytes for a length.
const BYTE kEntryMarker = '*';
const WORD kListSchema = 0x0100;
const QString kProfileSection = QStringLiteral("LUTs");
const int kProfileGranularity = 4000;

LONG KindOf(bool flag)
{
    return flag ? 2 : 1;
}

} // namespace

// The new table is stored in the entry only after it has its kind, so a failure leaves the entry
// without a table and the next call tries again. An entry copied before this call does not share
// the result: calling GetLUT on a copy from CLUTList::GetAt or Find gives the list's own entry no
// table.
ovuImage::LookupTablePtr CLUTEntry::GetLUT()
{
    if (!LUT) {
        ovuImage::LookupTablePtr table;
        HRESULT hr = ovuImage::CreateLookupTable(&table);
        if (SUCCEEDED(hr))
            hr = table->SetKind(KindOf(Kind));
        if (FAILED(hr))
            ThrowComError(hr, ovuImage::IID_ILookupTable);
        LUT = std::move(table);
    }
    return LUT;
}

void CLUTEntry::SetKind(bool kind)
{
    // The flag is kept even without a table, because GetLUT uses it when it makes one later.
    Kind = kind;
    if (!LUT)
        return;
    const HRESULT hr = LUT->SetKind(KindOf(kind));
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_ILookupTable);
}

void CLUTEntry::GetLUTData(VARIANT* data) const
{
    // Clearing first gives the VT_EMPTY result for an entry without a table. The caller must pass
    // an initialised variant, as its old content is released here.
    VariantClear(data);
    if (!LUT)
        return;
    const HRESULT hr = LUT->GetTable(data);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_ILookupTable);
}

void CLUTEntry::ApplyToImage(const std::shared_ptr<ovuImage::IImage>& image) const
{
    if (!LUT)
        return;
    std::shared_ptr<ovuImage::IImageAdjust> adjust;
    if (FAILED(ovuImage::QueryInterface(image, &adjust)))
        return;
    VARIANT table;
    GetLUTData(&table);
    const HRESULT hr = adjust->Adjust(table);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImageAdjust);
}

bool ApplyImageAdjustment(const VARIANT& adjustment, std::shared_ptr<ovuImage::IImage> image)
{
    if (adjustment.vt == VT_EMPTY)
        return true;
    std::shared_ptr<ovuImage::IImageAdjust> adjust;
    if (FAILED(ovuImage::QueryInterface(image, &adjust)))
        return false;
    // The parameter is this function's own copy, so the reset gives up one reference and leaves
    // the caller's pointer alone; from here on the picture is reached through adjust.
    image.reset();
    const HRESULT hr = adjust->Adjust(adjustment);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImageAdjust);
    return true;
}

// Fields are overwritten as they are read, so a failure part way leaves the entry mixed. The list
// reader avoids this by reading into a fresh entry.
Archive& operator>>(Archive& ar, CLUTEntry& entry)
{
    ar >> entry.ID >> entry.Description;
    BYTE marker = 0;
    ar >> marker;
    if (marker != kEntryMarker)
        THROW_BAD_SCHEMA();
    // The u32 length and the bytes are the archive's byte block, read in bounded pieces so a
    // damaged length cannot claim more memory than the data holds.
    QByteArray form;
    ar >> form;
    if (form.isEmpty()) {
        entry.LUT.reset();
        return ar;
    }
    // A block that holds a table needs 16 + 1028 = 1044 bytes; bytes behind those are not looked
    // at.
    CBytes_IStream stream(&form);
    ovuImage::LookupTablePtr table;
    const HRESULT hr = ovuImage::LoadLookupTableFromStream(&stream, &table);
    if (FAILED(hr))
        THROW_ARCHIVE_HR(hr);
    entry.LUT = std::move(table);
    return ar;
}

Archive& operator<<(Archive& ar, const CLUTEntry& entry)
{
    ar << entry.ID << entry.Description << kEntryMarker;
    // The table is first saved into its own byte array, because the archive stores the length
    // ahead of the bytes. A save that fails half way has then touched only this array, which can
    // simply be cleared.
    QByteArray form;
    if (entry.LUT) {
        CBytes_IStream stream(&form);
        // A table that cannot be saved is lost rather than the archive made unreadable.
        if (FAILED(ovuImage::SaveLookupTableToStream(entry.LUT.get(), &stream)))
            form.clear();
    }
    return ar << form;
}

namespace {

using Registry = std::set<CLUTList*, std::less<CLUTList*>>;

// Made on first use, which is inside the first list's constructor, so it outlives every
// list, the static ones included.
Registry& LiveListRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

CLUTList::CLUTList()
{
    LiveListRegistry().insert(this);
}

CLUTList::~CLUTList()
{
    // The list leaves the registry before its tables are released, so nothing that runs during the
    // release can reach it through the registry.
    LiveListRegistry().erase(this);
    // Tables are released in list order.
    for (CLUTEntry& entry : m_entries)
        entry.LUT.reset();
}

CLUTEntry CLUTList::GetAt(int index) const
{
    // at() raises std::out_of_range for a bad index; a negative one turns into a huge unsigned
    // number and is caught the same way.
    return m_entries.at(std::size_t(index));
}

void CLUTList::Add(const CLUTEntry& entry)
{
    m_entries.push_back(entry);
}

void CLUTList::RemoveAll()
{
    m_entries.clear();
}

CLUTEntry CLUTList::Find(const CObjectID& id) const
{
    for (const CLUTEntry& entry : m_entries)
        if (entry.ID == id)
            return entry;
    return CLUTEntry();
}

void CLUTList::ClearAllLists()
{
    // Clearing the entries does not change the registry, so the loop stays valid. A table that is
    // also held outside the lists lives on.
    for (CLUTList* list : LiveListRegistry())
        list->m_entries.clear(); // keeps the storage
}

std::vector<const CLUTList*> CLUTList::LiveLists()
{
    const Registry& registry = LiveListRegistry();
    // A snapshot: the pointers are not updated when a list is created or destroyed later.
    return std::vector<const CLUTList*>(registry.begin(), registry.end());
}

Archive& operator>>(Archive& ar, CLUTList& list)
{
    if (ar.ReadSchema() >> 8 != kListSchema >> 8)
        THROW_BAD_SCHEMA();
    list.RemoveAll();
    // Each entry is read into a local one and added only when complete, so a failure never leaves
    // a partly read entry in the list.
    ReadCounted<DWORD>(ar, [&] {
        CLUTEntry entry;
        ar >> entry;
        list.Add(entry);
    });
    return ar;
}

Archive& operator<<(Archive& ar, const CLUTList& list)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i)
        ar << list.GetAt(i);
    return ar;
}

void LoadLutsFromProfile(const QString& name, CLUTList& list)
{
    std::optional<QByteArray> value = GetProfileBinary(kProfileSection, name);
    if (!value || value->isEmpty())
        return;
    // A value of another major schema fails before the list is emptied and leaves it as it was. A
    // failure after that point has already dropped the old entries.
    try {
        ArchiveMemory ar(value->data(), value->size());
        ar >> list;
    } catch (const std::exception&) {
        // Settings damaged or written by a newer version: the list keeps what was read.
    }
}

void SaveLutsToProfile(const QString& name, const CLUTList& list)
{
    ArchiveMemory ar(kProfileGranularity);
    try {
        ar << list;
    } catch (const std::exception&) {
        // What was written so far is kept; the settings stay readable up to there.
    }
    // Stands behind the catch, so the profile value is replaced whether or not the whole list was
    // written.
    WriteProfileBinary(kProfileSection, name,
                       QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize())));
}
