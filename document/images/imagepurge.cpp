/*
 * Finds the individual images that a job can do without and removes them between a begin and an
 * end event. An image goes when it has no matched entry; in the PurgeUnnecessary mode one also
 * goes when it has no poses and another entry of the same item or family is the one to keep.
 * Collecting is not a mere query, since that mode removes match objects on the way.
 */
#include "document/images/imagepurge.h"

#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"
#include "document/store/eventbracket.h"
#include "document/store/imageevents.h"
#include "document/store/peopletypes.h"

#include <algorithm>

namespace images {

QList<CObjectID> GetMatchedObjectEntries(CTheDocumentImpl& store, const CObjectID& entry)
{
    if (entry.IsEmpty())
        return {};
    if (store.IsMatchedToItem(entry))
        return store.GetItemMatches(store.GetMatchItem(entry));
    if (store.IsMatchedToFamily(entry))
        return store.GetFamilyMatches(store.GetMatchFamily(entry));
    return {};
}

namespace {

// The entry that keeps its image: the last primary one from the end, else the last one.
CObjectID EntryToKeep(CTheDocumentImpl& store, const QList<CObjectID>& entries)
{
    // The list must not be empty, because last() needs an element; the caller asks only with two
    // or more entries.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (store.IsMatchPrimary(*it))
            return *it;
    }
    return entries.last();
}

} // namespace

QList<CObjectID> CollectPurgedImages(CTheDocumentImpl& store, int mode)
{
    // Every mode value other than PurgeUnnecessary is handled as PurgeUnmatched.
    if (mode != PurgeUnnecessary)
        mode = PurgeUnmatched;
    QList<CObjectID> images = store.GetImagesOfType(ImageTypeIndividual);
    // Images are visited by ascending number, and those with equal numbers keep the order the
    // store gave them.
    std::stable_sort(images.begin(), images.end(), [&](const CObjectID& a, const CObjectID& b) {
        return store.GetImageNumber(a) < store.GetImageNumber(b);
    });
    QList<CObjectID> purged;
    for (const CObjectID& image : images) {
        if (!store.HasImageMatchEntry(image)) {
            purged << image;
            continue;
        }
        const CObjectID entry = store.GetImageMatchEntry(image);
        if (entry.IsEmpty() || !store.IsMatched(entry)) {
            purged << image;
            continue;
        }
        if (mode == PurgeUnmatched || !store.GetImagePoses(image).empty())
            continue;
        const QList<CObjectID> entries = GetMatchedObjectEntries(store, entry);
        if (entries.size() <= 1)
            continue;
        // With three entries of which only the second is primary, the images of the first and
        // third go, provided they have no poses.
        if (EntryToKeep(store, entries) != entry) {
            store.RemoveMatchObject(entry);
            purged << image;
        }
    }
    return purged;
}

int PurgeImages(CTheDocumentImpl& store, int mode)
{
    int purgedCount = 0;
    // Collecting belongs inside the bracket because it can already change matches.
    FireAround(store, ImageMultipleBeginEvent(), ImageMultipleEndEvent(), [&] {
        const QList<CObjectID> purged = CollectPurgedImages(store, mode);
        if (!purged.isEmpty())
            store.RemoveImages(purged);
        purgedCount = purged.size();
    });
    return purgedCount;
}

} // namespace images
