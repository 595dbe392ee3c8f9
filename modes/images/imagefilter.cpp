/*
 * Decides whether one image passes the filter of the images view. FromOptions copies the stored
 * options into a plain settings value, to which the caller may add a folder, a family and a shared
 * retouch set. IsImageShownByFilter takes these through fixed stages: a shortcut that asks the
 * document nothing, the folder and family restrictions, the test of the mode, the inversion, and
 * last the matched kinds. The helpers before it answer for single modes from the document's
 * present state; only CRetouchImageSet keeps anything between calls.
 */
#include "modes/images/imagefilter.h"

#include "document/core/document.h"
#include "document/images/imageface.h"
#include "document/store/peopletypes.h"
#include "foundation/options.h"

ImageFilterSettings ImageFilterSettings::FromOptions()
{
    const COptions& options = GetOptions();
    ImageFilterSettings filter;
    // A negative mode falls back to All as well: -1 and 12 both give All, while 11 is kept.
    filter.mode = options.ImagesFilter >= 0 && options.ImagesFilter < 12 ? options.ImagesFilter : All;
    filter.inverted = options.ImagesFilterNot;
    filter.usingPrimary = options.ImagesFilterUsingPrimary;
    filter.usingPoses = options.ImagesFilterUsingPoses;
    filter.pose = options.ImagesFilterUsingPose;
    filter.orDefault = options.ImagesFilterDefault;
    filter.matched = options.ImagesFilterMatched;
    filter.eyesClosed = options.FaceEyesClosed;
    return filter;
}

// Status filter 1: the open requests.
bool CRetouchImageSet::Contains(CTheDocument& document, const CObjectID& image)
{
    // The requests are read on the first question after construction or Invalidate, so a request
    // changed since then counts only after the next Invalidate. The flag is set after the read: if
    // that throws, the next call reads again. The set belongs to the document that filled it,
    // whichever one is passed later.
    if (!m_valid) {
        m_images = document.GetRetouchImages(1);
        m_valid = true;
    }
    return m_images.Contains(image);
}

namespace {

// The entries matched to the same subject, family or folder as the entry; none for an entry
// matched to nothing or to a miscellaneous text.
QList<CObjectID> ObjectEntries(CTheDocument& document, const CObjectID& entry)
{
    const CObjectRef object = document.GetMatchObject(entry);
    if (object.key.IsEmpty())
        return {};
    return document.GetMatchesForObject(object);
}

// The entry that stands for its object. With entries A, B, C of which B and C are marked primary,
// the answer is B when the document puts the primary first, else C. With no mark the same end of
// the list stands in, A or C, so that only an empty list gives an empty id.
CObjectID PrimaryEntry(CTheDocument& document, const QList<CObjectID>& entries)
{
    if (entries.isEmpty())
        return CObjectID();
    if (document.IsPrimaryImageFirst()) {
        for (const CObjectID& entry : entries) {
            if (document.IsMatchPrimary(entry))
                return entry;
        }
        return entries.first();
    }
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (document.IsMatchPrimary(entries.at(i)))
            return entries.at(i);
    }
    return entries.last();
}

bool HasPose(CTheDocument& document, const CObjectID& image, const QString& pose)
{
    return document.GetImagePoses(image).count(pose.toStdU16String()) > 0;
}

// Passes a matched image that has the pose itself. With orDefault it also passes the primary image
// of an object whose pose set lacks the pose, so that such an object is still represented by one
// image.
bool PoseFilter(CTheDocument& document, const CObjectID& image, const CObjectID& entry, const ImageFilterSettings& filter)
{
    if (!document.IsMatched(entry))
        return false;
    if (HasPose(document, image, filter.pose))
        return true;
    if (!filter.orDefault)
        return false;
    const CStringW pose = filter.pose.toStdU16String();
    CPoseSet all;
    CObjectID primary;
    if (document.IsMatchedToItem(entry)) {
        const CObjectID item = document.GetMatchItem(entry);
        all = document.GetItemImagePoses(item);
        primary = document.GetItemPrimaryImage(item);
    } else if (document.IsMatchedToFamily(entry)) {
        const CObjectID family = document.GetMatchFamily(entry);
        all = document.GetFamilyImagePoses(family);
        primary = document.GetFamilyPrimaryImage(family);
    } else if (document.IsMatchedToFolder(entry)) {
        const CObjectID folder = document.GetMatchFolder(entry);
        all = document.GetFolderImagePoses(folder);
        primary = document.GetFolderPrimaryImage(folder);
    } else {
        // An entry matched to none of the three kinds has no primary image to fall back on.
        return false;
    }
    return all.count(pose) == 0 && primary == image;
}

int FaceCount(CTheDocument& document, const CObjectID& image, QList<CImageFace>* faces = nullptr)
{
    bool control = false;
    const QList<CImageFace> found = document.GetImageFaceRecords(image, control);
    if (faces)
        *faces = found;
    return found.size();
}

} // namespace

bool IsImageShownByFilter(CTheDocument& document, const CObjectID& image, const ImageFilterSettings& filter)
{
    // The usual case asks the store nothing, so that a large job lists at once.
    const bool passesAll = filter.mode == ImageFilterSettings::All || filter.mode == ImageFilterSettings::InQueue ||
                           filter.mode >= 12;
    // Inversion applies here too: All with "not" shows no image. InQueue has no test in this
    // function and passes like All.
    if (passesAll && filter.folder.IsEmpty() && filter.family.IsEmpty() && filter.matched == 0)
        return !filter.inverted;
    const bool hasEntry = document.HasImageMatchEntry(image);
    const CObjectID entry = hasEntry ? document.GetImageMatchEntry(image) : CObjectID();
    // A folder or family restriction leaves out an image not matched to it, directly or through
    // its subject; `direct` tells which.
    bool direct = false;
    // One test for both restrictions, which differ only in the member functions passed in. With
    // folder F wanted, an image matched to F stays and sets `direct`; an image of a subject who is
    // in F stays and clears it; others are left out. When both restrictions are set the image must
    // meet both, and `direct` keeps the family's answer.
    const auto excluded = [&](const CObjectID& wanted, auto isMatchedTo, auto matchOf, auto subjectsOnes) {
        if (hasEntry && (document.*isMatchedTo)(entry) && (document.*matchOf)(entry) == wanted)
            direct = true;
        else if (hasEntry && document.IsMatchedToItem(entry) &&
                 (document.*subjectsOnes)(document.GetMatchItem(entry)).contains(wanted))
            direct = false;
        else
            return true;
        return false;
    };
    if (!filter.folder.IsEmpty() && excluded(filter.folder, &CTheDocument::IsMatchedToFolder, &CTheDocument::GetMatchFolder,
                                             &CTheDocument::GetItemFolderSet))
        return false;
    if (!filter.family.IsEmpty() && excluded(filter.family, &CTheDocument::IsMatchedToFamily, &CTheDocument::GetMatchFamily,
                                             &CTheDocument::GetItemFamilies))
        return false;

    bool shown = true;
    switch (filter.mode) {
    // `direct` becomes true only for an image with an entry, so in the modes that fall back on it
    // an image without one fails.
    case ImageFilterSettings::Matched: shown = hasEntry ? document.IsMatched(entry) : direct; break;
    case ImageFilterSettings::Using:
        if (!hasEntry) {
            shown = direct;
        } else if (!filter.usingPrimary) {
            shown = filter.usingPoses ? !document.GetImagePoses(image).empty() : direct;
        } else {
            // A sole entry, or the primary among several, passes at once. The others pass only by
            // having a pose, and only when poses are asked for too: of three images with the
            // second marked primary, the first needs a pose to show.
            const QList<CObjectID> entries = ObjectEntries(document, entry);
            if (entries.isEmpty())
                shown = direct;
            else if (entries.size() == 1 || PrimaryEntry(document, entries) == entry)
                shown = true;
            else
                shown = filter.usingPoses && !document.GetImagePoses(image).empty();
        }
        break;
    case ImageFilterSettings::Pose: shown = hasEntry ? PoseFilter(document, image, entry, filter) : direct; break;
    case ImageFilterSettings::Tagged: shown = document.IsImageTagged(image); break;
    case ImageFilterSettings::Duplicates: shown = document.IsImageDuplicate(image); break;
    case ImageFilterSettings::EyesClosed: {
        QList<CImageFace> faces;
        FaceCount(document, image, &faces);
        // One eye of one face is enough, and a score equal to the limit counts: with a limit of
        // 0.1, a score of 0.1 in state 0 passes. An image without faces does not pass.
        shown = false;
        for (const CImageFace& face : faces) {
            for (const CEyeEstimate* eye : {&face.LeftEyeEstimate, &face.RightEyeEstimate}) {
                if (eye->State == 0 && eye->Score >= filter.eyesClosed)
                    shown = true;
            }
        }
        break;
    }
    case ImageFilterSettings::Ordered:
        // A subject's image passes by the subject's orders; an image matched otherwise passes only
        // when it is matched directly to the folder or family asked for.
        shown = hasEntry && document.IsMatchedToItem(entry) ? document.HasItemOrdered(document.GetMatchItem(entry)) : direct;
        break;
    case ImageFilterSettings::Retouch:
        if (filter.retouch) {
            shown = filter.retouch->Contains(document, image);
        } else {
            CRetouchImageSet once;
            shown = once.Contains(document, image);
        }
        break;
    case ImageFilterSettings::NoFaces: shown = FaceCount(document, image) == 0; break;
    case ImageFilterSettings::MultipleFaces: shown = FaceCount(document, image) > 1; break;
    default: shown = true; break;
    }
    // The inversion turns only the mode's answer. Images outside the folder or family have already
    // left, and the matched kinds are tested afterwards, so "not" never brings back an image that
    // either of them excludes.
    if (filter.inverted)
        shown = !shown;
    if (shown && filter.matched != 0) {
        if (!hasEntry)
            return false;
        // The bits widen the choice: 5 keeps images matched to a subject or to a folder.
        shown = ((filter.matched & 1) && document.IsMatchedToItem(entry)) ||
                ((filter.matched & 2) && document.IsMatchedToFamily(entry)) ||
                ((filter.matched & 4) && document.IsMatchedToFolder(entry));
    }
    return shown;
}
