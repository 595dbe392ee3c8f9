#include "faces/matchfaces.h"

#include "document/images/imageface.h"
#include "document/match/matchobjects.h"
#include "document/store/documentimpl.h"
#include "faces/faces.h"
#include "foundation/options.h"

namespace MatchFaces {

QList<QByteArray> GetImageFaceTemplates(CTheDocumentImpl& store, const CObjectID& image)
{
    QList<QByteArray> templates;
    if (image.IsEmpty())
        return templates;
    bool faceControl = false;
    for (const CImageFace& face : store.GetImageFaceRecords(image, faceControl))
        if (!face.TemplateValue.isEmpty())
            templates.append(face.TemplateValue);
    return templates;
}

QList<QByteArray> GetMatchFaceTemplates(CTheDocumentImpl& store, const CObjectID& entry)
{
    return GetImageFaceTemplates(store, store.GetMatchImage(entry));
}

bool IsMatchEyesClosed(CTheDocumentImpl& store, const CObjectID& entry)
{
    const CObjectID image = store.GetMatchImage(entry);
    if (image.IsEmpty())
        return false;
    const double closed = GetOptions().FaceEyesClosed;
    const auto isClosed = [closed](const CEyeEstimate& eye) { return eye.State == 0 && eye.Score >= closed; };
    bool faceControl = false;
    for (const CImageFace& face : store.GetImageFaceRecords(image, faceControl))
        if (isClosed(face.LeftEyeEstimate) || isClosed(face.RightEyeEstimate))
            return true;
    return false;
}

bool HasObjectEyesClosed(CTheDocumentImpl& store, const CObjectRef& object)
{
    for (const CObjectID& entry : match::GetMatchesForObject(store, object))
        if (IsMatchEyesClosed(store, entry))
            return true;
    return false;
}

bool AreFacesDifferent(Faces& faces, const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    if (a.isEmpty() && b.isEmpty())
        return false;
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

// An entry of the subject still waiting for its image leaves the answer open, so it counts
// as no mismatch rather than as a check against fewer images.
bool IsMatchMismatched(CTheDocumentImpl& store, const CObjectID& entry, QSharedPointer<Faces> faces)
{
    const CObjectRef object = match::GetMatchObject(store, entry);
    if (object.kind != COrderObject::Subject || object.key.IsEmpty())
        return false;
    if (!store.HasMatchImage(entry))
        return false;
    const QList<QByteArray> own = GetMatchFaceTemplates(store, entry);
    if (own.isEmpty())
        return false;
    for (const CObjectID& other : match::GetMatchesForObject(store, object)) {
        if (other == entry)
            continue;
        if (!store.HasMatchImage(other))
            return false;
        const QList<QByteArray> theirs = GetMatchFaceTemplates(store, other);
        if (theirs.isEmpty())
            continue;
        if (!faces && !(faces = AcquireFacesService(-1)))
            return false;
        if (AreFacesDifferent(*faces, own, theirs))
            return true;
    }
    return false;
}

bool IsObjectMismatched(CTheDocumentImpl& store, const CObjectRef& object, QSharedPointer<Faces> faces)
{
    if (object.kind == COrderObject::None || object.key.IsEmpty())
        return false;
    const QList<CObjectID> images = match::GetObjectImages(store, object);
    if (images.size() < 2)
        return false;
    const CObjectID primary = match::GetObjectImage(store, object);
    const QList<QByteArray> own = GetImageFaceTemplates(store, primary);
    if (!faces && !(faces = AcquireFacesService(-1)))
        return false;
    for (const CObjectID& image : images)
        if (image != primary && AreFacesDifferent(*faces, own, GetImageFaceTemplates(store, image)))
            return true;
    return false;
}

} // namespace MatchFaces
