#pragma once

// The graphics of a job as the stores hand them out: a picture or vector image with its
// transparency and content key, the same with its source and path, and the cache of
// decoded graphics a store keeps.

#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

#include <array>
#include <map>
#include <memory>

namespace ovuImage {
class IDrawObject;
class IVectorImage;
} // namespace ovuImage

using GraphicKey = std::array<BYTE, 16>;

struct CGraphicValue {
    enum Kind : LONG { Empty = 0, Bitmap = 1, Vector = 2 };

    LONG kind = Empty;
    std::shared_ptr<ovuImage::IDrawObject> drawObject;
    ovuImage::ImagePtr bitmap;                         // kind 1 only
    std::shared_ptr<ovuImage::IVectorImage> vectorImage; // kind 2 only
    DWORD transparencyColor = 0xFFFFFFFF;              // COLORREF; all ones: none
    ovuImage::ImagePtr mask;
    GraphicKey key = {}; // all zero: not computed yet
};

struct CGraphicNamedValue {
    CGraphicValue value;
    CStringW Source; // full path, bare file name, or empty for a graphic kept whole
    CStringW Path;   // where the source was found on this computer
};

// The last graphics a store handed out, by name, each with the file time it was read at.
struct CGraphicValueCache {
    struct Entry {
        CGraphicNamedValue value;
        ULONGLONG fileTime = 0;
        DWORD lastUse = 0;
    };

    explicit CGraphicValueCache(int cacheCapacity = 16) : capacity(cacheCapacity) {}

    int capacity;
    std::map<CStringW, Entry> entries;
};
