#pragma once

// Which individual images the images view shows: the filter the filter panel sets in the
// options (mode, inversion, matched kinds, pose) and its folder or family restriction.

#include "foundation/objectid.h"
#include "foundation/objectidset.h"

#include <QString>

class CTheDocument;

// The images of the job's open retouch requests, read once and kept until they are stale.
class CRetouchImageSet {
public:
    bool Contains(CTheDocument& document, const CObjectID& image);
    void Invalidate() { m_valid = false; }

private:
    CObjectIDSet m_images;
    bool m_valid = false;
};

struct ImageFilterSettings {
    enum Mode : int {
        All = 0, Matched = 1, Using = 2, Pose = 3, Tagged = 4, InQueue = 5, Duplicates = 6, EyesClosed = 7,
        Ordered = 8, Retouch = 9, NoFaces = 10, MultipleFaces = 11
    };
    int mode = All;
    bool inverted = false;
    bool usingPrimary = false;
    bool usingPoses = false;
    QString pose;
    bool orDefault = false;
    int matched = 0; // bit 0 subjects, bit 1 families, bit 2 folders
    double eyesClosed = 0.1;
    CObjectID folder;
    CObjectID family;
    // Where the retouch filter finds its images; without one they are read for each image.
    CRetouchImageSet* retouch = nullptr;

    // The options' filter settings; the restrictions stay empty. A stored mode of 12 or
    // more reads as 0.
    static ImageFilterSettings FromOptions();
};

bool IsImageShownByFilter(CTheDocument& document, const CObjectID& image, const ImageFilterSettings& filter);
