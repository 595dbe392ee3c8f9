// The document's lookups between match entries, objects and images, and the checks of the
// faces on matched images.

#include "document/core/document.h"

#include "document/images/imageface.h"
#include "faces/faces.h"
#include "foundation/options.h"

#include <QByteArray>

#include <stdexcept>

// Matches by object, and the images of objects

CObjectRef CTheDocument::GetMatchObject(const CObjectID& entry)
{
    // The tests run in a fixed order and the first that holds decides the kind, so the id is only
    // asked of the kind that matched.
    if (IsMatchedToItem(entry))
        return CObjectRef(COrderObject::Subject, GetMatchItem(entry));
    if (IsMatchedToFamily(entry))
        return CObjectRef(COrderObject::Family, GetMatchFamily(entry));
    if (IsMatchedToFolder(entry))
        return CObjectRef(COrderObject::Folder, GetMatchFolder(entry));
    // A miscellaneous match has no object behind it, so its key is empty. Callers must check the
    // key as well as the kind before looking anything up by it.
    if (IsMatchedToMiscellaneous(entry))
        return CObjectRef(COrderObject::Miscellaneous, CObjectID());
    return CObjectRef();
}

CObjectRef CTheDocument::GetImageMatchObject(const CObjectID& image)
{
    // An image without an entry gets the same default reference as an entry without a match;
    // callers can't tell the two apart.
    if (!HasImageMatchEntry(image))
        return CObjectRef();
    return GetMatchObject(GetImageMatchEntry(image));
}

QList<CObjectID> CTheDocument::GetMatchesForObject(const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return GetFolderMatches(object.key);
    case COrderObject::Subject:
        return GetItemMatches(object.key);
    case COrderObject::Family:
        return GetFamilyMatches(object.key);
    // Miscellaneous, Image and None end here too, so callers must filter those kinds out first.
    default:
        throw std::invalid_argument("Invalid object type in GetMatchesForObject()");
    }
}

CObjectID CTheDocument::GetObjectImage(const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return GetFolderPrimaryImage(object.key);
    case COrderObject::Subject:
        return GetItemPrimaryImage(object.key);
    case COrderObject::Family:
        return GetFamilyPrimaryImage(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectImage()");
    }
}

QList<CObjectID> CTheDocument::GetObjectImages(const CObjectRef& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return GetFolderMatchedImages(object.key);
    case COrderObject::Subject:
        return GetItemMatchedImages(object.key);
    case COrderObject::Family:
        return GetFamilyMatchedImages(object.key);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectImages()");
    }
}

// A folder's image is its primary one whatever the pose: poses are given per person.
CObjectID CTheDocument::GetImageForObject(const CObjectRef& object, const CStringW& pose)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return GetFolderPrimaryImage(object.key);
    case COrderObject::Subject:
        // An empty pose asks for the primary image, not for an image that lacks a pose.
        return pose.empty() ? GetItemPrimaryImage(object.key) : GetItemImageWithPose(object.key, pose);
    case COrderObject::Family:
        return pose.empty() ? GetFamilyPrimaryImage(object.key) : GetFamilyImageWithPose(object.key, pose);
    // An image stands for itself: its key is returned without a lookup, and the pose is ignored.
    case COrderObject::Image:
        return object.key;
    default:
        throw std::invalid_argument("Invalid object type in GetImageForObject()");
    }
}

// Face checks of matches

QList<QByteArray> CTheDocument::GetImageFaceTemplates(const CObjectID& image)
{
    QList<QByteArray> templates;
    if (image.IsEmpty())
        return templates;
    // Needed for the call below; its value is not used here.
    bool faceControl = false;
    // Faces without a template are skipped, so an empty result can mean no image, no faces, or
    // faces that cannot be compared.
    for (const CImageFace& face : GetImageFaceRecords(image, faceControl))
        if (!face.TemplateValue.isEmpty())
            templates.append(face.TemplateValue);
    return templates;
}

QList<QByteArray> CTheDocument::GetMatchFaceTemplates(const CObjectID& entry)
{
    return GetImageFaceTemplates(GetMatchImage(entry));
}

bool CTheDocument::AreFacesDifferent(Faces& faces, const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    // Nothing to compare on either side counts as no difference. If just one list is empty, no
    // pair is tried and the answer is true; IsMatchMismatched drops empty lists before it calls.
    if (a.isEmpty() && b.isEmpty())
        return false;
    // The same pairs are covered whichever list is outside: 2 and 5 templates give at most 10
    // calls of verify.
    const bool bShorter = b.size() < a.size();
    const QList<QByteArray>& outer = bShorter ? b : a;
    const QList<QByteArray>& inner = bShorter ? a : b;
    const double same = GetOptions().FaceTemplateSame;
    for (const QByteArray& one : outer)
        for (const QByteArray& other : inner)
            if (faces.verify(one, other) >= same)
                return false;
    return true;
}

bool CTheDocument::IsMatchEyesClosed(const CObjectID& entry)
{
    const CObjectID image = GetMatchImage(entry);
    if (image.IsEmpty())
        return false;
    const double closed = GetOptions().FaceEyesClosed;
    // Both conditions must hold: a State of 0 with a score below the option's limit does not count
    // as closed.
    const auto isClosed = [closed](const CEyeEstimate& eye) { return eye.State == 0 && eye.Score >= closed; };
    bool faceControl = false;
    for (const CImageFace& face : GetImageFaceRecords(image, faceControl))
        if (isClosed(face.LeftEyeEstimate) || isClosed(face.RightEyeEstimate))
            return true;
    return false;
}

bool CTheDocument::HasObjectEyesClosed(const CObjectRef& object)
{
    // Kinds other than folder, subject and family make GetMatchesForObject throw.
    for (const CObjectID& entry : GetMatchesForObject(object))
        if (IsMatchEyesClosed(entry))
            return true;
    return false;
}

// An entry of the subject still waiting for its image leaves the answer open, so it counts
// as no mismatch rather than as a check against fewer images.
bool CTheDocument::IsMatchMismatched(const CObjectID& entry, QSharedPointer<Faces> faces)
{
    const CObjectRef object = GetMatchObject(entry);
    // Only subjects are checked, since the entries of a family or folder may rightly show
    // different people.
    if (object.kind != COrderObject::Subject || object.key.IsEmpty())
        return false;
    if (!HasMatchImage(entry))
        return false;
    const QList<QByteArray> own = GetMatchFaceTemplates(entry);
    // Without a template of its own the entry can't be judged, and AreFacesDifferent would report
    // a difference against every sibling that has one.
    if (own.isEmpty())
        return false;
    for (const CObjectID& other : GetMatchesForObject(object)) {
        if (other == entry)
            continue;
        if (!HasMatchImage(other))
            return false;
        const QList<QByteArray> theirs = GetMatchFaceTemplates(other);
        if (theirs.isEmpty())
            continue;
        // The service is acquired only once there are templates on both sides, then kept in the
        // parameter for the remaining entries. If it can't be had, the answer is no mismatch.
        if (!faces && !(faces = AcquireFacesService(-1)))
            return false;
        if (AreFacesDifferent(*faces, own, theirs))
            return true;
    }
    return false;
}

bool CTheDocument::IsObjectMismatched(const CObjectRef& object, QSharedPointer<Faces> faces)
{
    // The key test also stops miscellaneous references from GetMatchObject, whose key is empty and
    // for which GetObjectImages would throw.
    if (object.kind == COrderObject::None || object.key.IsEmpty())
        return false;
    const QList<CObjectID> images = GetObjectImages(object);
    if (images.size() < 2)
        return false;
    const CObjectID primary = GetObjectImage(object);
    const QList<QByteArray> own = GetImageFaceTemplates(primary);
    if (!faces && !(faces = AcquireFacesService(-1)))
        return false;
    // Each image is compared with the primary one only: for primary A with B and C, the pairs are
    // A-B and A-C, never B-C.
    for (const CObjectID& image : images)
        if (image != primary && AreFacesDifferent(*faces, own, GetImageFaceTemplates(image)))
            return true;
    return false;
}
