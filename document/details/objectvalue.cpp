#include "document/details/objectvalue.h"

#include "document/details/details.h"
#include "document/store/documentimpl.h"
#include "platform/variant.h"

#include <stdexcept>

VARIANT GetObjectValue(CTheDocumentImpl& store, const CObjectRef& object, const CObjectID& field)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetFolderDetailValue(object.key, field);
    case COrderObject::Subject:
        return store.GetItemDetailValue(object.key, field);
    case COrderObject::Family:
        return store.GetFamilyDetailValue(object.key, field);
    case COrderObject::Image:
        return store.GetImageDetailValue(object.key, field);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectValue()");
    }
}

CDetailsValues GetObjectDetailValues(CTheDocumentImpl& store, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetFolderDetailValues(object.key);
    case COrderObject::Subject:
        return store.GetItemDetailValues(object.key);
    case COrderObject::Family:
        return store.GetFamilyDetailValues(object.key);
    case COrderObject::Image:
        return store.GetImageDetailValues(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectValues()");
    }
}

CObjectID GetObjectFolder(CTheDocumentImpl& store, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetParentFolder(object.key);
    case COrderObject::Subject:
        return store.GetItemFolder(object.key);
    case COrderObject::Family:
        return store.GetFamilyFolder(object.key);
    case COrderObject::Image:
        return store.GetImageFolder(object.key);
    default:
        return CObjectID();
    }
}

CStringW GetObjectKey(CTheDocumentImpl& store, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetFolderKey(object.key);
    case COrderObject::Subject:
        return store.GetItemKey(object.key);
    case COrderObject::Family:
        return store.GetFamilyKey(object.key);
    case COrderObject::Image:
        return store.GetImageKey(object.key);
    default:
        return CStringW();
    }
}
