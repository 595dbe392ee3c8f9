/*
 * Probes, opens, creates and rewrites the streams and storages inside a job file. Free functions
 * work on whatever parent they are given; the context's open members add its read-only flag, so
 * that a read-only job neither asks for write access nor creates a missing element. The probes
 * report a failed open as false, while the open functions raise it with the element's name.
 */
#include "document/store/wkzstorecontext.h"

#include "document/store/documentimpl.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "foundation/systemhelpers.h"

namespace {

// Elements below the root are opened exclusively: the root's own open shares the file.
constexpr DWORD kOpenRead = STGM_SHARE_EXCLUSIVE | STGM_READ;
constexpr DWORD kOpenWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

} // namespace

// Any failure to open counts as absent, not just a missing stream. The opened stream is released
// on return, before a caller opens it exclusively itself.
bool StorageHasStream(IStorage* storage, const QString& name)
{
    if (!storage)
        THROW_HR(E_POINTER);
    StreamPtr stream;
    return SUCCEEDED(storage->OpenStream(name, kOpenRead, &stream));
}

bool StorageHasSubStorage(IStorage* storage, const QString& name)
{
    if (!storage)
        THROW_HR(E_POINTER);
    StoragePtr child;
    return SUCCEEDED(storage->OpenStorage(name, kOpenRead, &child));
}

// A null storage gives S_FALSE, which passes a SUCCEEDED test: there is nothing to remove.
HRESULT DestroyStorageElement(IStorage* storage, const QString& name)
{
    return storage ? storage->DestroyElement(name) : S_FALSE;
}

namespace {

// Opens the element, and creates it when it is missing, asked for and not read-only.
template <class Ptr>
Ptr OpenOrCreate(const StoragePtr& parent, const QString& name, bool create, bool readOnly,
                 HRESULT (IStorage::*open)(const QString&, DWORD, Ptr*),
                 HRESULT (IStorage::*make)(const QString&, DWORD, Ptr*))
{
    if (!parent)
        THROW_HR(E_POINTER);
    Ptr element;
    HRESULT hr = (parent.get()->*open)(name, readOnly ? kOpenRead : kOpenWrite, &element);
    // Creates only on "not found": kCreate replaces an existing element, so doing it after another
    // error, such as a sharing conflict, could wipe stored data.
    if (hr == STG_E_FILENOTFOUND && create && !readOnly)
        hr = (parent.get()->*make)(name, kCreate, &element);
    CHECK_HR_NAMED(hr, name);
    return element;
}

} // namespace

StoragePtr OpenJobStorage(const StoragePtr& parent, const QString& name, bool create, bool readOnly)
{
    return OpenOrCreate<StoragePtr>(parent, name, create, readOnly, &IStorage::OpenStorage, &IStorage::CreateStorage);
}

StreamPtr OpenJobStream(const StoragePtr& parent, const QString& name, bool create, bool readOnly)
{
    return OpenOrCreate<StreamPtr>(parent, name, create, readOnly, &IStorage::OpenStream, &IStorage::CreateStream);
}

// Unlike OpenJobStream with create set, this starts empty even when a stream of that name exists.
StreamPtr CreateJobStream(const StoragePtr& parent, const QString& name)
{
    StreamPtr stream;
    CHECK_HR_NAMED(parent->CreateStream(name, kCreate, &stream), name);
    return stream;
}

void CWkzStoreContext::FireEvent(Event& event) const
{
    m_store.FireEvent(event);
}

StoragePtr CWkzStoreContext::OpenStorage(const StoragePtr& parent, const QString& name, bool create) const
{
    return OpenJobStorage(parent, name, create, m_readOnly);
}

StreamPtr CWkzStoreContext::OpenStream(const StoragePtr& parent, const QString& name, bool create) const
{
    return OpenJobStream(parent, name, create, m_readOnly);
}

void CWkzStoreContext::WriteWholeStream(const StoragePtr& parent, const QString& name,
                                        const std::function<void(Archive&)>& write) const
{
    ArchiveStream ar(OpenStream(parent, name, true));
    ar.Seek(0, 0);
    write(ar);
    // The stream was opened with its old content, so the tail must be cut: 60 bytes written over
    // 100 would otherwise leave 40 stale ones.
    ar.Truncate();
}

// Null means the storage or the stream could not be opened by the probes; an error in the opens
// after them is raised instead.
StreamPtr CWkzStoreContext::OpenStoredStream(const QString& storage, const QString& stream) const
{
    if (!StorageHasSubStorage(m_root.get(), storage))
        return nullptr;
    const StoragePtr opened = OpenStorage(m_root, storage, false);
    if (!StorageHasStream(opened.get(), stream))
        return nullptr;
    return OpenStream(opened, stream, false);
}
