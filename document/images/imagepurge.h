#pragma once

// Purging individual images that the job does not need: the document's purge command asks
// the user and then removes what these rules choose. Image files on disk are never touched.

#include "foundation/objectid.h"

#include <QList>

class CTheDocumentImpl;

namespace images {

enum PurgeMode : int {
    PurgeUnmatched = 0,   // images without a match
    PurgeUnnecessary = 1, // also matched images without a pose that are not their object's primary
};

// The match entries of the subject or family that the entry is matched to, in the object's
// order; none for an entry matched to anything else.
QList<CObjectID> GetMatchedObjectEntries(CTheDocumentImpl& store, const CObjectID& entry);

// The individual images the mode purges, in number order. In mode 1 the images chosen while
// matched are taken out of their entries here, so that removing them leaves no match behind.
QList<CObjectID> CollectPurgedImages(CTheDocumentImpl& store, int mode);

// Removes what the mode chooses between ImageMultipleBeginEvent and ImageMultipleEndEvent
// (the end is sent on a failure too, so that views leave their bulk state); answers how many
// images went.
int PurgeImages(CTheDocumentImpl& store, int mode);

} // namespace images
