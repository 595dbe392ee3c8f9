#pragma once

// The named object store: design objects kept by name in a storage of a compound file
// (the "@Images" storage of design and job files), one stream per object.
//
// Names are VARIANTs of type VT_BSTR (anything else, or an empty text, gives E_INVALIDARG)
// and follow the storage's element-name rules (compared without case, 1 to 31 characters).
// Every method answers an HRESULT and never throws. Operations before Open give
// E_UNEXPECTED.
//
// Elements this store did not write (another program's streams, storages) are never read
// as objects and never changed unless removed by name: Contains finds them, Get refuses
// them with OBJSTORE_E_FOREIGN, and Put under other names leaves them byte for byte.

#include "imaging/objects/imageobject.h"
#include "platform/storage/storageapi.h"

#include <QHash>

namespace ovuImage {

// The element is not in this store's form (another program wrote it).
inline constexpr HRESULT OBJSTORE_E_FOREIGN = MakeHResult(0x80040280);
// The element is in a later version of this store's form than this program reads.
inline constexpr HRESULT OBJSTORE_E_NEWERFORM = MakeHResult(0x80040281);

// Flags of IObjectStoreEx::Get.
enum : LONG {
    // Answer the object this store already read under the name (reading it on first
    // request) instead of a fresh one; the caller shares it and must not change it.
    OBJSTORE_GET_SHARED = 0x1,
};

class IObjectStore : public IUnknown {
public:
    // Attaches the store to a storage (its elements are the stored objects).
    virtual HRESULT Open(const StoragePtr& storage) = 0;
    // S_OK when an element of the name is there (foreign ones too), S_FALSE when not.
    virtual HRESULT Contains(const VARIANT& name) = 0;
    // A fresh object read from the element: STG_E_FILENOTFOUND without one,
    // OBJSTORE_E_FOREIGN or OBJSTORE_E_NEWERFORM for an element it cannot read, and
    // HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a damaged one.
    virtual HRESULT Get(const VARIANT& name, ImageObjectPtr* object) = 0;
    // Writes the object under a new name (STG_E_FILEALREADYEXISTS when the name is taken:
    // remove it first). Flags must be 0.
    virtual HRESULT Put(const VARIANT& name, const ImageObjectPtr& object, LONG flags) = 0;
    // Removes the element of the name, whoever wrote it (STG_E_FILENOTFOUND without one).
    virtual HRESULT Remove(const VARIANT& name) = 0;
};

class IObjectStoreEx {
public:
    virtual ~IObjectStoreEx() = default;
    // As IObjectStore::Get, with flags OBJSTORE_GET_*; `reserved` must be 0.
    virtual HRESULT Get(const VARIANT& name, LONG flags, LONG reserved, ImageObjectPtr* object) = 0;
};

class ObjectStoreClass final : public IObjectStore, public IObjectStoreEx {
public:
    HRESULT Open(const StoragePtr& storage) override;
    HRESULT Contains(const VARIANT& name) override;
    HRESULT Get(const VARIANT& name, ImageObjectPtr* object) override;
    HRESULT Put(const VARIANT& name, const ImageObjectPtr& object, LONG flags) override;
    HRESULT Remove(const VARIANT& name) override;
    HRESULT Get(const VARIANT& name, LONG flags, LONG reserved, ImageObjectPtr* object) override;

private:
    StoragePtr m_storage;
    // Objects handed out shared, by name as the storage compares names.
    QHash<QString, ImageObjectPtr> m_shared;
};

using ObjectStorePtr = std::shared_ptr<IObjectStore>;

// A new store, not yet open.
HRESULT CreateObjectStore(ObjectStorePtr* store);

// The stored form of one object (see objectstore.cpp for its layout) and its reader, which
// checks magic, version, length and content key before it reads the object.
HRESULT EncodeStoredObject(const IImageObject* object, QByteArray* bytes);
HRESULT DecodeStoredObject(const QByteArray& bytes, ImageObjectPtr* object);

} // namespace ovuImage
