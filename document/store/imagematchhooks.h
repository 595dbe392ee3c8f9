#pragma once

// How the job file's image part keeps the match table in step with the individual images.
// In a job file a match entry names its image by number among the individual images, so
// every image added, numbered anew, replaced or removed is told to the table, which fires its
// own match events and marks the job modified. The match part implements it; the image part
// calls it and knows nothing else of the table.

#include "platform/wintypes.h"

class CImageMatchHooks {
public:
    virtual ~CImageMatchHooks() = default;

    // After an individual image took the number, the images behind it already moved up.
    virtual void MatchImageAdded(LONG number) = 0;
    // For each image whose number grows when an image is put in front of it, highest first.
    virtual void MatchImageRenumbered(LONG newNumber, LONG oldNumber) = 0;
    // After the picture of the image of the number was replaced.
    virtual void MatchImageChanged(LONG number) = 0;
    // When the individual image of the number is removed.
    virtual void MatchImageRemoved(LONG number) = 0;
    // After images were removed: the entries holding an image are numbered 1, 2, 3 ... in
    // table order.
    virtual void RenumberMatchImages() = 0;
    // Set while the copy that a duplicate makes is added: the copy gets an entry of its own
    // in front of the entry of the next image instead of shifting the images along.
    virtual void SetDuplicating(bool duplicating) = 0;
    // Empties the table and gives every individual image an unmatched entry of its own, in
    // image order (a job file without a stored table).
    virtual void RebuildMatchTable() = 0;
};
