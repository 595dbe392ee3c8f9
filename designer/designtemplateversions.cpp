// The versions of a design: their names in "@Images", the version table, loading and
// writing their objects, and making, discarding, splitting and joining versions.

#include "designer/design.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/objectstore.h"
#include "platform/storage/storageapi.h"

using namespace ovuImage;

namespace {

// The row is the version number and the column the layout: 0 single, 1 horizontal, 2 vertical.
// Version 1 with column 2 gives "Preview-Vertical". These are the keys inside the file, so a
// changed name would no longer find what earlier files hold.
const wchar_t* const kNames[4][3] = {
    {L"Default", L"Horizontal", L"Vertical"},
    {L"Preview", L"Preview-Horizontal", L"Preview-Vertical"},
    {L"Customer", L"Customer-Horizontal", L"Customer-Vertical"},
    {L"Customize", L"Customize-Horizontal", L"Customize-Vertical"},
};

const wchar_t* VersionName(int version, int which)
{
    // A version outside 0 to 3 gives null, which StoreHas takes as absent and PutStoredObject
    // refuses. The column is not checked.
    return version >= 0 && version < 4 ? kNames[version][which] : nullptr;
}

VARIANT NameVariant(const wchar_t* name)
{
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = BstrFromQString(QString::fromWCharArray(name));
    return value;
}

// Gives another interface of the same object, not a copy: changing the frame through it changes
// the composite.
ImageObjectPtr AsObject(const DesignObjectPtr& composite)
{
    ImageObjectPtr object;
    if (FAILED(QueryInterface(composite, &object)))
        ThrowComError(E_POINTER);
    return object;
}

// Clones, so that two versions never share one object and an edit to one does not show in the
// other.
DesignObjectPtr CopyOf(const DesignObjectPtr& composite)
{
    ImageObjectPtr copy;
    const HRESULT hr = AsObject(composite)->Clone(&copy);
    if (FAILED(hr))
        ThrowComError(hr);
    DesignObjectPtr result;
    QueryInterface(copy, &result);
    return result;
}

DesignObjectPtr NewComposite()
{
    ImageObjectPtr object;
    const HRESULT hr = CreateImageObject(KIND_COMPOSITE, &object);
    if (FAILED(hr))
        THROW_HR(hr);
    DesignObjectPtr composite;
    QueryInterface(object, &composite);
    return composite;
}

bool StoreHas(IObjectStore* store, const wchar_t* name)
{
    // Contains must answer exactly S_OK. S_FALSE is a success code too, so a SUCCEEDED test would
    // count it as found.
    return name && store->Contains(NameVariant(name)) == S_OK;
}

} // namespace

const wchar_t* CDesignTemplate::GetVersionName(int version) const { return VersionName(version, 0); }
const wchar_t* CDesignTemplate::GetHorizontalVersionName(int version) const { return VersionName(version, 1); }
const wchar_t* CDesignTemplate::GetVerticalVersionName(int version) const { return VersionName(version, 2); }

// The object store over the root's "@Images".
std::shared_ptr<IObjectStore> OpenObjectStore(IStorage* root, bool create)
{
    if (!root)
        ThrowComError(E_POINTER);
    STATSTG stat;
    if (FAILED(root->Stat(&stat, STATFLAG_NONAME)))
        THROW_HR(E_FAIL);
    // The low two bits of the mode hold the access: 0 read, 1 write, 2 both. "@Images" is opened
    // no wider than its root, so a root opened for reading still works.
    const DWORD access = (stat.mode & 3) ? STGM_READWRITE : STGM_READ;
    StoragePtr images;
    HRESULT hr = root->OpenStorage(designfile::kImages, STGM_SHARE_EXCLUSIVE | access, &images);
    // Only the writing paths pass create. When reading, a design without "@Images" raises an error
    // instead of gaining an empty one.
    if (hr == STG_E_FILENOTFOUND && create)
        hr = root->CreateStorage(designfile::kImages, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &images);
    if (FAILED(hr))
        THROW_HR(hr);
    ObjectStorePtr store;
    hr = CreateObjectStore(&store);
    if (FAILED(hr))
        THROW_HR(hr);
    hr = store->Open(images);
    if (FAILED(hr))
        ThrowComError(hr);
    return store;
}

ImageObjectPtr GetStoredObject(IObjectStore* store, const wchar_t* name, bool plain)
{
    if (!StoreHas(store, name))
        THROW_HR(E_INVALIDARG);
    ImageObjectPtr object;
    HRESULT hr;
    auto* extended = dynamic_cast<IObjectStoreEx*>(store);
    // The shared fetch needs the extended interface. A store without it falls back to the ordinary
    // Get, even when plain is false.
    if (!plain && extended)
        hr = extended->Get(NameVariant(name), OBJSTORE_GET_SHARED, 0, &object);
    else
        hr = store->Get(NameVariant(name), &object);
    if (FAILED(hr))
        ThrowComError(hr);
    return object;
}

void PutStoredObject(IObjectStore* store, const wchar_t* name, const ImageObjectPtr& object)
{
    if (!name)
        THROW_HR(E_INVALIDARG);
    const VARIANT key = NameVariant(name);
    HRESULT hr = S_OK;
    // Replaces an entry by taking the old one out first. If the removal fails, the put is skipped
    // and the failure raised.
    if (store->Contains(key) == S_OK)
        hr = store->Remove(key);
    if (SUCCEEDED(hr))
        hr = store->Put(key, object, 0);
    if (FAILED(hr))
        ThrowComError(hr);
}

void RemoveStoredObject(IObjectStore* store, const wchar_t* name)
{
    // A missing or null name is no error, so PlaceVersions can clear names without asking first.
    if (!StoreHas(store, name))
        return;
    const HRESULT hr = store->Remove(NameVariant(name));
    if (FAILED(hr))
        ThrowComError(hr);
}

// Loads one object under its own storage access, which opens the root unless an outer access
// already holds it.
DesignObjectPtr CDesignTemplate::LoadVersionObject(const wchar_t* name, bool plain)
{
    StorageAccess access(*this);
    StoragePtr images;
    if (!m_root || FAILED(m_root->OpenStorage(designfile::kImages, STGM_SHARE_EXCLUSIVE | STGM_READ, &images)))
        THROW_HR(E_FAIL);
    // The storage was opened only to test that it is there. It has to be let go first, because
    // OpenObjectStore opens the same "@Images" with exclusive sharing and would otherwise be
    // refused.
    images.reset();
    const auto store = OpenObjectStore(m_root.get(), false);
    DesignObjectPtr composite;
    QueryInterface(GetStoredObject(store.get(), name, plain), &composite);
    return composite;
}

DesignObjectPtr CDesignTemplate::GetSlotObject(int version, Slot slot, bool temporary)
{
    const int which = int(slot);
    const wchar_t* name = which == 0   ? GetVersionName(version)
                          : which == 1 ? GetHorizontalVersionName(version)
                                       : GetVerticalVersionName(version);
    if (!name)
        return nullptr;
    // In a design opened only for reading, a temporary request gets an object that is not kept in
    // the table, so each call loads it again.
    if (!m_openedForWriting && temporary)
        return LoadVersionObject(name, true);
    VersionEntry& entry = m_versions[version];
    DesignObjectPtr& object = which == 0 ? entry.defaultObject : which == 1 ? entry.horizontal : entry.vertical;
    // Loads once and keeps the object in the table, where saving finds it. The shared fetch is
    // used only for kept objects of a design opened for reading; with writing, the argument is
    // true and the plain Get is used.
    if (!object)
        object = LoadVersionObject(name, m_openedForWriting || temporary);
    return object;
}

DesignObjectPtr CDesignTemplate::GetVersionObject(int version, bool temporary)
{
    return GetSlotObject(version, Slot::Default, temporary);
}

DesignObjectPtr CDesignTemplate::GetVersionHorizontalObject(int version, bool temporary)
{
    return GetSlotObject(version, Slot::Horizontal, temporary);
}

DesignObjectPtr CDesignTemplate::GetVersionVerticalObject(int version, bool temporary)
{
    return GetSlotObject(version, Slot::Vertical, temporary);
}

bool CDesignTemplate::HasOrientationVersions(int version)
{
    const auto found = m_versions.find(version);
    return found != m_versions.end() && found->second.oriented;
}

// Notes which versions exist without loading their objects. It only adds entries, so the caller
// must have cleared the table first.
void CDesignTemplate::ReadVersions(IStorage* storage)
{
    const auto store = OpenObjectStore(storage, false);
    for (int version = 0; version < 4; ++version) {
        const wchar_t* name = GetVersionName(version);
        if (!name)
            continue;
        // The single name wins over the pair, and a pair counts only when both halves are there:
        // "Preview-Horizontal" alone gives no preview version.
        if (StoreHas(store.get(), name))
            m_versions[version];
        else if (StoreHas(store.get(), GetHorizontalVersionName(version)) &&
                 StoreHas(store.get(), GetVerticalVersionName(version)))
            m_versions[version].oriented = true;
    }
}

// Makes the store match the version table. A version absent from the table is removed, a loaded
// object is written, and one not loaded is copied from `from`. With no `from` it is left alone,
// because the store being written already holds it.
void CDesignTemplate::PlaceVersions(IObjectStore* store, IObjectStore* from, bool missingRemovesOriented)
{
    auto place = [&](const wchar_t* name, const DesignObjectPtr& loaded) {
        if (loaded)
            PutStoredObject(store, name, AsObject(loaded));
        else if (from && StoreHas(from, name))
            PutStoredObject(store, name, GetStoredObject(from, name, true));
    };
    for (int version = 0; version < 4; ++version) {
        const wchar_t* name = GetVersionName(version);
        if (!name)
            continue;
        const wchar_t* horizontalName = GetHorizontalVersionName(version);
        const wchar_t* verticalName = GetVerticalVersionName(version);
        const auto found = m_versions.find(version);
        if (found == m_versions.end()) {
            RemoveStoredObject(store, name);
            if (missingRemovesOriented) {
                RemoveStoredObject(store, horizontalName);
                RemoveStoredObject(store, verticalName);
            }
        } else if (found->second.oriented) {
            place(horizontalName, found->second.horizontal);
            place(verticalName, found->second.vertical);
            // The single name must go when the version is split. ReadVersions prefers it, so a
            // leftover "Default" would make the design read as unsplit, and Open would refuse it
            // against its Oriented flag.
            RemoveStoredObject(store, name);
        } else {
            place(name, found->second.defaultObject);
            RemoveStoredObject(store, horizontalName);
            RemoveStoredObject(store, verticalName);
        }
    }
}

void CDesignTemplate::WriteVersions(IStorage* storage)
{
    // No source is passed: in place, objects that were never loaded are already where they belong.
    PlaceVersions(OpenObjectStore(storage, true).get(), nullptr, true);
}

void CDesignTemplate::CopyVersions(IStorage* destination, IStorage* source)
{
    // SaveTo passes a newly created destination, so a version missing from the table has no
    // oriented names there to remove.
    const auto target = OpenObjectStore(destination, true);
    PlaceVersions(target.get(), OpenObjectStore(source, false).get(), false);
}

// Copies the printable version's loaded objects over the target. A slot not loaded there leaves
// the target's slot as it was, so the printable objects must be loaded beforehand if they are to
// be copied.
void CDesignTemplate::MakeVersion(int target)
{
    const auto source = m_versions.find(DESIGN_PRINTABLE);
    // The clones are gathered here first, so a failed clone leaves the target version unchanged.
    VersionEntry copied;
    if (source != m_versions.end()) {
        if (source->second.defaultObject)
            copied.defaultObject = CopyOf(source->second.defaultObject);
        if (source->second.horizontal)
            copied.horizontal = CopyOf(source->second.horizontal);
        if (source->second.vertical)
            copied.vertical = CopyOf(source->second.vertical);
        copied.oriented = source->second.oriented;
    }
    VersionEntry& entry = m_versions[target];
    if (copied.defaultObject)
        entry.defaultObject = copied.defaultObject;
    if (copied.horizontal)
        entry.horizontal = copied.horizontal;
    if (copied.vertical)
        entry.vertical = copied.vertical;
    entry.oriented = copied.oriented;
    SetModifiedFlag();
}

void CDesignTemplate::DiscardVersion(int version)
{
    // Only the table entry goes now. The stored objects stay in the file until the next save, when
    // PlaceVersions removes names without an entry.
    m_versions.erase(version);
    SetModifiedFlag();
}

// Splits a version into an empty composite and a copy of the single layout, which must already be
// loaded. A version not in the table is left alone without error.
void CDesignTemplate::MakeOrientationVersions(int version, bool swapSize)
{
    const auto found = m_versions.find(version);
    if (found == m_versions.end())
        return;
    VersionEntry& entry = found->second;
    DesignObjectPtr made = NewComposite();
    if (!entry.defaultObject)
        ThrowComError(E_POINTER);
    TOvuSize size;
    HRESULT hr = AsObject(entry.defaultObject)->GetFrame(&size);
    if (FAILED(hr))
        ThrowComError(hr);
    // Gives the empty layout the other direction. A 90 by 50 design yields an empty one of 50 by
    // 90.
    if (swapSize)
        std::swap(size.width, size.height);
    hr = AsObject(made)->SetFrame(size);
    if (FAILED(hr))
        ThrowComError(hr);
    DesignObjectPtr copy = CopyOf(entry.defaultObject);
    // The size decides where the empty layout goes. At 50 by 90 it becomes vertical and the copy
    // horizontal; unswapped at 90 by 50 it becomes horizontal and the copy vertical. A square
    // counts as horizontal. The steps that can throw are above, so the entry changes only once
    // both halves exist.
    if (!(size.width < size.height)) {
        entry.horizontal = made;
        entry.vertical = copy;
    } else {
        entry.vertical = made;
        entry.horizontal = copy;
    }
    entry.defaultObject.reset();
    entry.oriented = true;
    SetModifiedFlag();
}

// Turns a split version back into a single layout and drops the other half. The half to keep must
// be loaded, or the call throws before changing anything.
void CDesignTemplate::KeepOrientation(int version, Slot slot)
{
    VersionEntry& entry = m_versions[version];
    const DesignObjectPtr& kept = slot == Slot::Horizontal ? entry.horizontal : entry.vertical;
    if (!kept)
        ThrowComError(E_POINTER);
    // `kept` refers to a slot of this same entry, so the copy has to be made before the slots are
    // reset.
    entry.defaultObject = CopyOf(kept);
    entry.horizontal.reset();
    entry.vertical.reset();
    entry.oriented = false;
    SetModifiedFlag();
}

void CDesignTemplate::KeepHorizontalVersion(int version) { KeepOrientation(version, Slot::Horizontal); }
void CDesignTemplate::KeepVerticalVersion(int version) { KeepOrientation(version, Slot::Vertical); }
