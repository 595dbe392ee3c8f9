/*
 * Judges matches by the face data already stored for their images: whether a match shows closed
 * eyes, and whether images of one subject or object show different people. The mismatch checks
 * collect templates image by image and leave the verdict on two images to AreFacesDifferent, which
 * asks the face service for a score per pair. They acquire a service themselves when the caller
 * passes none. What cannot be compared yet, such as a template of another type than the service's,
 * is passed over and never reported as a mismatch.
 */
#include "faces/matchfaces.h"

#include "document/images/imageface.h"
#include "document/match/matchobjects.h"
#include "document/store/documentimpl.h"
#include "faces/faces.h"
#include "faces/imagefaces.h"
#include "foundation/options.h"

namespace {

// The templates of the image that the service can compare; none when a face carries a
// template of another engine (an older job's), which the service cannot read.
bool ComparableTemplates(CTheDocumentImpl& store, const CObjectID& image, Faces& faces, QList<QByteArray>& templates)
{
    // The list is emptied first because IsMatchMismatched passes one that is already filled. After
    // a false answer it may still hold the templates met before the foreign one, so callers use it
    // only on true.
    templates.clear();
    if (image.IsEmpty())
        return true;
    for (const CImageFace& face : ImageFaces::GetImageFaces(store, image)) {
        // Skipped before the type is looked at, so a face without a template cannot make the whole
        // image incomparable.
        if (face.TemplateValue.isEmpty())
            continue;
        if (face.TemplateType != faces.templateType())
            return false;
        templates.append(face.TemplateValue);
    }
    return true;
}

} // namespace

namespace MatchFaces {

QList<QByteArray> GetImageFaceTemplates(CTheDocumentImpl& store, const CObjectID& image)
{
    QList<QByteArray> templates;
    if (image.IsEmpty())
        return templates;
    for (const CImageFace& face : ImageFaces::GetImageFaces(store, image))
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
    // Both conditions must hold, and the limit itself counts: with the option at 0.8, a score of
    // 0.8 in state 0 is closed and 0.79 is not.
    const auto isClosed = [closed](const CEyeEstimate& eye) { return eye.State == 0 && eye.Score >= closed; };
    bool faceControl = false;
    // One closed eye on one face is enough, also when the image shows several faces.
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
    // Without this test two empty lists would run through the loops untouched and come out as
    // different.
    if (a.isEmpty() && b.isEmpty())
        return false;
    // The shorter list goes outside. When just one list is empty the outer loop has nothing to do,
    // no score is asked for, and the answer is true.
    const bool bShorter = b.size() < a.size();
    const QList<QByteArray>& outer = bShorter ? b : a;
    const QList<QByteArray>& inner = bShorter ? a : b;
    const double same = GetOptions().FaceTemplateSame;
    // With one template against three, verify runs at most three times and stops at the first
    // score that reaches the limit.
    for (const QByteArray& one : outer)
        for (const QByteArray& other : inner)
            if (faces.verify(one, other) >= same)
                return false;
    return true;
}

// An entry of the subject still waiting for its image leaves the answer open, so it counts
// as no mismatch rather than as a check against fewer images. Faces with templates of another
// engine are not compared: they wait for a new detection.
bool IsMatchMismatched(CTheDocumentImpl& store, const CObjectID& entry, QSharedPointer<Faces> faces)
{
    const CObjectRef object = match::GetMatchObject(store, entry);
    if (object.kind != COrderObject::Subject || object.key.IsEmpty())
        return false;
    if (!store.HasMatchImage(entry))
        return false;
    // Read without regard to the template type, so an entry that has no templates is settled
    // before any service is needed.
    QList<QByteArray> own = GetMatchFaceTemplates(store, entry);
    if (own.isEmpty())
        return false;
    bool ownComparable = false;
    for (const CObjectID& other : match::GetMatchesForObject(store, object)) {
        if (other == entry)
            continue;
        if (!store.HasMatchImage(other))
            return false;
        if (GetMatchFaceTemplates(store, other).isEmpty())
            continue;
        // The service is acquired only once another entry with templates is found, and is then
        // kept for the remaining entries.
        if (!faces) {
            if (!(faces = AcquireFacesService(-1)))
                return false;
        }
        // Done once, when the first comparison is due: it refills the entry's own list with
        // templates checked against the service's type.
        if (!ownComparable) {
            if (!ComparableTemplates(store, store.GetMatchImage(entry), *faces, own) || own.isEmpty())
                return false;
            ownComparable = true;
        }
        QList<QByteArray> theirs;
        // Another image that the service cannot compare is passed over, while the same failing on
        // the entry's own image ends the check.
        if (!ComparableTemplates(store, store.GetMatchImage(other), *faces, theirs) || theirs.isEmpty())
            continue;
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
    if (!faces && !(faces = AcquireFacesService(-1)))
        return false;
    QList<QByteArray> own;
    // With templates of another type on the primary image there is nothing to measure the others
    // against. A primary image without templates does go on with an empty list, and then differs
    // from each image that has some.
    if (!ComparableTemplates(store, primary, *faces, own))
        return false;
    for (const CObjectID& image : images) {
        QList<QByteArray> theirs;
        if (image != primary && ComparableTemplates(store, image, *faces, theirs) &&
            AreFacesDifferent(*faces, own, theirs))
            return true;
    }
    return false;
}

} // namespace MatchFaces
