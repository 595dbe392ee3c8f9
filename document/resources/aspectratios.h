#pragma once

// The aspect ratios of a job: the crop proportions shown as guide frames, the image trim
// and the head guide, kept per image type.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

// One crop proportion.
struct CAspectRatio {
    bool Inherited = false; // an SQL entry of an enclosing scope: shown read-only, never written
    CObjectID Id;
    CStringW Description;
    LONG X = 1;
    LONG Y = 1;
    DWORD Color = 0; // COLORREF
    bool IsOn = true;
};

struct CImageTrim {
    bool IsOn = false;
    LONG X = 1;
    LONG Y = 1;
};

// The oval that shows where a head belongs, in fractions of the image.
struct CHeadGuide {
    bool IsOn = false;
    float Center = 0.5f;
    float Top = 0.08f;
    float Bottom = 0.82f;
    LONG X = 2;
    LONG Y = 3;
};

struct CAspectRatioList {
    QList<CAspectRatio> Ratios;
    CImageTrim ImageTrim;
    CHeadGuide HeadGuide;
};
