#include "document/details/objectvalue.h"

#include "document/details/details.h"
#include "document/store/documentimpl.h"
#include "platform/variant.h"

namespace {

using Store = CTheDocumentImpl;

// The store's detail, folder and key operations of each kind of object.
struct ObjectOperations {
    int kind;
    VARIANT (Store::*value)(const CObjectID&, const CObjectID&);
    CDetailsValues (Store::*values)(const CObjectID&);
    CObjectID (Store::*folder)(const CObjectID&);
    CStringW (Store::*key)(const CObjectID&);
};

const ObjectOperations kObjectOperations[] = {
    {COrderObject::Folder, &Store::GetFolderDetailValue, &Store::GetFolderDetailValues, &Store::GetParentFolder,
     &Store::GetFolderKey},
    {COrderObject::Subject, &Store::GetItemDetailValue, &Store::GetItemDetailValues, &Store::GetItemFolder,
     &Store::GetItemKey},
    {COrderObject::Family, &Store::GetFamilyDetailValue, &Store::GetFamilyDetailValues, &Store::GetFamilyFolder,
     &Store::GetFamilyKey},
    {COrderObject::Image, &Store::GetImageDetailValue, &Store::GetImageDetailValues, &Store::GetImageFolder,
     &Store::GetImageKey},
};

} // namespace

VARIANT GetObjectValue(CTheDocumentImpl& store, const CObjectRef& object, const CObjectID& field)
{
    return (store.*CheckedRowOfKind(kObjectOperations, object, "GetObjectValue()").value)(object.key, field);
}

CDetailsValues GetObjectDetailValues(CTheDocumentImpl& store, const CObjectRef& object)
{
    return (store.*CheckedRowOfKind(kObjectOperations, object, "GetObjectValues()").values)(object.key);
}

CObjectID GetObjectFolder(CTheDocumentImpl& store, const CObjectRef& object)
{
    const ObjectOperations* row = RowOfKind(kObjectOperations, object);
    return row ? (store.*row->folder)(object.key) : CObjectID();
}

CStringW GetObjectKey(CTheDocumentImpl& store, const CObjectRef& object)
{
    const ObjectOperations* row = RowOfKind(kObjectOperations, object);
    return row ? (store.*row->key)(object.key) : CStringW();
}
