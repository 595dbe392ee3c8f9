#include "document/match/matchobjects.h"

#include "document/store/documentimpl.h"

#include <stdexcept>

#include <QByteArray>

#include <stdexcept>

namespace match {

CObjectRef GetMatchObject(CTheDocumentImpl& store, const CObjectID& entry)
{
    if (store.IsMatchedToItem(entry))
        return CObjectRef(COrderObject::Subject, store.GetMatchItem(entry));
    if (store.IsMatchedToFamily(entry))
        return CObjectRef(COrderObject::Family, store.GetMatchFamily(entry));
    if (store.IsMatchedToFolder(entry))
        return CObjectRef(COrderObject::Folder, store.GetMatchFolder(entry));
    if (store.IsMatchedToMiscellaneous(entry))
        return CObjectRef(COrderObject::Miscellaneous, CObjectID());
    return CObjectRef();
}

CObjectRef GetImageMatchObject(CTheDocumentImpl& store, const CObjectID& image)
{
    if (!store.HasImageMatchEntry(image))
        return CObjectRef();
    return GetMatchObject(store, store.GetImageMatchEntry(image));
}

QList<CObjectID> GetMatchesForObject(CTheDocumentImpl& store, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetFolderMatches(object.key);
    case COrderObject::Subject:
        return store.GetItemMatches(object.key);
    case COrderObject::Family:
        return store.GetFamilyMatches(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetMatchesForObject()");
    }
}

CObjectID GetObjectImage(CTheDocumentImpl& store, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetFolderPrimaryImage(object.key);
    case COrderObject::Subject:
        return store.GetItemPrimaryImage(object.key);
    case COrderObject::Family:
        return store.GetFamilyPrimaryImage(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectImage()");
    }
}

QList<CObjectID> GetObjectImages(CTheDocumentImpl& store, const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetFolderMatchedImages(object.key);
    case COrderObject::Subject:
        return store.GetItemMatchedImages(object.key);
    case COrderObject::Family:
        return store.GetFamilyMatchedImages(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectImages()");
    }
}

// A folder's image is its primary one whatever the pose: poses are given per person.
CObjectID GetImageForObject(CTheDocumentImpl& store, const CObjectRef& object, const CStringW& pose)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return store.GetFolderPrimaryImage(object.key);
    case COrderObject::Subject:
        return pose.empty() ? store.GetItemPrimaryImage(object.key) : store.GetItemImageWithPose(object.key, pose);
    case COrderObject::Family:
        return pose.empty() ? store.GetFamilyPrimaryImage(object.key) : store.GetFamilyImageWithPose(object.key, pose);
    case COrderObject::Image:
        return object.key;
    default:
        throw std::invalid_argument("Invalid object type in GetImageForObject()");
    }
}

} // namespace match
