/*
 * Answers which object an entry or image is matched to, and which entries and images belong to an
 * object, by forwarding to the store. From entry to object, the store is asked about one kind
 * after another; from object to images, the reference's kind picks a row of member function
 * pointers, which are called on the store with the reference's key. Nothing is kept between calls.
 */
#include "document/match/matchobjects.h"

#include "document/details/objectvalue.h"
#include "document/store/documentimpl.h"

#include <QByteArray>

namespace match {

namespace {

using Store = CTheDocumentImpl;

// The store's match operations of each kind of object an image can be matched to; a
// folder has no images by pose.
struct MatchOperations {
    int kind;
    QList<CObjectID> (Store::*matches)(const CObjectID&);
    CObjectID (Store::*primaryImage)(const CObjectID&);
    QList<CObjectID> (Store::*images)(const CObjectID&);
    CObjectID (Store::*imageWithPose)(const CObjectID&, const CStringW&);
};

// Kinds without a row, such as miscellaneous, are refused by the lookup. A new row may leave
// imageWithPose null, since its caller tests it, but the other pointers are called untested.
const MatchOperations kMatchOperations[] = {
    {COrderObject::Folder, &Store::GetFolderMatches, &Store::GetFolderPrimaryImage, &Store::GetFolderMatchedImages,
     nullptr},
    {COrderObject::Subject, &Store::GetItemMatches, &Store::GetItemPrimaryImage, &Store::GetItemMatchedImages,
     &Store::GetItemImageWithPose},
    {COrderObject::Family, &Store::GetFamilyMatches, &Store::GetFamilyPrimaryImage, &Store::GetFamilyMatchedImages,
     &Store::GetFamilyImageWithPose},
};

} // namespace

CObjectRef GetMatchObject(CTheDocumentImpl& store, const CObjectID& entry)
{
    // The kind is asked first because a getter such as GetMatchFolder may fail for an entry
    // matched to another kind.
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
    // An SQL store's GetImageMatchEntry hands back whatever id it gets, so without this test a
    // matched group image would be answered too.
    if (!store.HasImageMatchEntry(image))
        return CObjectRef();
    return GetMatchObject(store, store.GetImageMatchEntry(image));
}

QList<CObjectID> GetMatchesForObject(CTheDocumentImpl& store, const CObjectRef& object)
{
    return (store.*CheckedRowOfKind(kMatchOperations, object, "GetMatchesForObject()").matches)(object.key);
}

CObjectID GetObjectImage(CTheDocumentImpl& store, const CObjectRef& object)
{
    return (store.*CheckedRowOfKind(kMatchOperations, object, "GetObjectImage()").primaryImage)(object.key);
}

QList<CObjectID> GetObjectImages(CTheDocumentImpl& store, const CObjectRef& object)
{
    return (store.*CheckedRowOfKind(kMatchOperations, object, "GetObjectImages()").images)(object.key);
}

// A folder's image is its primary one whatever the pose: poses are given per person.
CObjectID GetImageForObject(CTheDocumentImpl& store, const CObjectRef& object, const CStringW& pose)
{
    // Must precede the lookup: the table has no row for images, which would throw.
    if (object.kind == COrderObject::Image)
        return object.key;
    const MatchOperations& row = CheckedRowOfKind(kMatchOperations, object, "GetImageForObject()");
    // A pose that no image has doesn't fall back to the primary image; the store's answer is
    // returned as it is.
    if (pose.empty() || !row.imageWithPose)
        return (store.*row.primaryImage)(object.key);
    return (store.*row.imageWithPose)(object.key, pose);
}

} // namespace match
