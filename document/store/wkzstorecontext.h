#pragma once

// What a topic's job-file part needs of the job-file store: the root storage of the open
// job file with the helpers that open what lies below it, the read-only state, the
// modified flag, the events, the store interface for asking another topic, and the hooks
// through which one topic's part answers another's. The job-file store owns one context
// and hands it to each of its parts; the parts never see the store's own class.

#include "foundation/objectid.h"
#include "foundation/objectlinksonemany.h"
#include "platform/storage/storageapi.h"

#include <QStringList>

#include <functional>
#include <utility>

class Archive;
class CTheDocumentImpl;
class Event;

// The modified flag of a document kept in a file: false when built, set by every change,
// cleared when the document is saved.
class CDirty {
public:
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty = true) { m_dirty = dirty; }

private:
    bool m_dirty = false;
};

// Whether the storage holds a stream or a sub-storage of the name (tried by opening it for
// reading); a null storage raises E_POINTER.
bool StorageHasStream(IStorage* storage, const QString& name);
bool StorageHasSubStorage(IStorage* storage, const QString& name);
// Removes an element; S_FALSE for a null storage.
HRESULT DestroyStorageElement(IStorage* storage, const QString& name);

// The named sub-storage or stream of the parent, opened for reading when read-only and for
// writing otherwise; a missing element is created when asked and not read-only. Raises
// CMyException for a missing element that is not created, for any other failure, and
// E_POINTER for a null parent.
StoragePtr OpenJobStorage(const StoragePtr& parent, const QString& name, bool create, bool readOnly);
StreamPtr OpenJobStream(const StoragePtr& parent, const QString& name, bool create, bool readOnly);
// A new stream replacing any element of the name.
StreamPtr CreateJobStream(const StoragePtr& parent, const QString& name);

class CImageMatchHooks;

class CWkzStoreContext : public CDirty {
public:
    // What one topic's part asks of another's that the store interface does not give. A hook
    // nobody installed gives the answer written beside it: the topic that answers it is not
    // built yet.
    struct Hooks {
        // Whether the image belongs to the job; none: every image does.
        std::function<bool(const CObjectID& image)> imageExists;
        // How many individual images the job holds; none: 0.
        std::function<int()> individualImageCount;
        // The individual image of a 1-based number; none, or out of range: the empty id.
        std::function<CObjectID(int number)> individualImageByNumber;
        // The subject (or family) fields or tag sets were replaced: what was built over them
        // is dropped before the change's event goes out.
        std::function<void()> subjectFieldsChanged;
        std::function<void()> familyFieldsChanged;
        // The full path of an existing picture file the job's image search finds for a
        // stored path (the job file's folders and the image search folders); none: empty.
        std::function<CStringW(const CStringW& path)> findImageFile;
        // The graphic search folders of the options; none: no folder.
        std::function<QStringList()> graphicSearchFolders;
    };

    // The store's events go out through its owning document.
    explicit CWkzStoreContext(CTheDocumentImpl& store) : m_store(store) {}
    CWkzStoreContext(const CWkzStoreContext&) = delete;
    CWkzStoreContext& operator=(const CWkzStoreContext&) = delete;

    // The store interface: another topic is asked through it.
    CTheDocumentImpl& GetStore() const { return m_store; }
    void FireEvent(Event& event) const;
    void FireEvent(Event&& event) const { FireEvent(static_cast<Event&>(event)); }

    // The root storage of the open job file, null while none is open, and whether the job
    // was opened for reading only. Only the store sets them.
    const StoragePtr& GetRootStorage() const { return m_root; }
    void SetRootStorage(StoragePtr root) { m_root = std::move(root); }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // OpenJobStorage and OpenJobStream with the job's read-only state.
    StoragePtr OpenStorage(const StoragePtr& parent, const QString& name, bool create) const;
    StreamPtr OpenStream(const StoragePtr& parent, const QString& name, bool create) const;
    // Writes the stream whole (made when missing): from its start, cut behind what `write`
    // wrote, so that nothing of an earlier, longer content stays behind.
    void WriteWholeStream(const StoragePtr& parent, const QString& name,
                          const std::function<void(Archive&)>& write) const;
    // The stream of a storage below the root, opened for reading; null when the job file
    // holds no such storage or stream.
    StreamPtr OpenStoredStream(const QString& storage, const QString& stream) const;

    bool ImageExists(const CObjectID& image) const { return !hooks.imageExists || hooks.imageExists(image); }
    int GetIndividualImageCount() const { return hooks.individualImageCount ? hooks.individualImageCount() : 0; }
    CObjectID GetIndividualImageByNumber(int number) const
    {
        return hooks.individualImageByNumber ? hooks.individualImageByNumber(number) : CObjectID();
    }
    void SubjectFieldsChanged() const
    {
        if (hooks.subjectFieldsChanged)
            hooks.subjectFieldsChanged();
    }
    void FamilyFieldsChanged() const
    {
        if (hooks.familyFieldsChanged)
            hooks.familyFieldsChanged();
    }

    Hooks hooks;
    // The links of images (children) to the job's masks and backgrounds (parents): the
    // masks and backgrounds parts load, save and clear them with their storages, the image
    // part assigns and reads them.
    CObjectLinksOneMany maskLinks;
    CObjectLinksOneMany backgroundLinks;
    // The match table's side of the individual images: installed by the match part for its
    // life; the image part tells it every change of the image numbers. Null: no table.
    CImageMatchHooks* imageMatch = nullptr;

private:
    CTheDocumentImpl& m_store;
    StoragePtr m_root;
    bool m_readOnly = false;
};
