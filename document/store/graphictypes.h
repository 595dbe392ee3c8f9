#pragma once

// The graphics of a job as the stores hand them out: a picture or vector image with its
// transparency and content key, the same with its source and path, and the cache of
// decoded graphics a store keeps.

#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

#include <array>
#include <map>
#include <memory>

using GraphicKey = std::array<BYTE, 16>;

// One graphic: a bitmap (with a transparency colour or mask) or a vector picture, the
// drawing object made from it, and a key naming its content for those who keep drawn
// graphics. Copies share the pictures. A value whose picture changes is built again.
struct CGraphicValue {
    enum Kind : LONG { Empty = 0, Bitmap = 1, Vector = 2 };

    struct Transparency {
        DWORD color = ovuImage::NO_COLOR;
        ovuImage::ImagePtr mask;
    };

    CGraphicValue() = default;
    // Bitmap values; a key of all zeros is computed when it is first asked for.
    CGraphicValue(const ovuImage::ImagePtr& bitmap, const GraphicKey& key);
    CGraphicValue(const ovuImage::ImagePtr& bitmap, DWORD color, const GraphicKey& key);
    CGraphicValue(const ovuImage::ImagePtr& bitmap, const ovuImage::ImagePtr& mask, const GraphicKey& key);
    CGraphicValue(const ovuImage::ImagePtr& bitmap, const Transparency& transparency, const GraphicKey& key);
    // A vector value.
    CGraphicValue(const ovuImage::VectorImagePtr& vector, const GraphicKey& key);

    // The identity key, digested first while it is all zeros (and kept in this value).
    const GraphicKey& GetKey();

    LONG kind = Empty;
    ovuImage::DrawObjectPtr drawObject;
    ovuImage::ImagePtr bitmap;             // kind 1 only
    ovuImage::VectorImagePtr vectorImage;  // kind 2 only
    DWORD transparencyColor = ovuImage::NO_COLOR; // COLORREF
    ovuImage::ImagePtr mask;
    GraphicKey key = {}; // all zero: not computed yet
};

struct CGraphicNamedValue {
    CGraphicNamedValue() = default;
    CGraphicNamedValue(const CGraphicValue& graphic, const CStringW& source = CStringW(), const CStringW& path = CStringW())
        : value(graphic), Source(source), Path(path)
    {
    }

    CGraphicValue value;
    CStringW Source; // full path, bare file name, or empty for a graphic kept whole
    CStringW Path;   // where the source was found on this computer
};

// The last graphics a store handed out, by name (case-sensitive), each with the file time
// it was read at, so that a graphic asked for again is not decoded again. A full cache
// makes room by dropping the entry whose last Get or Put lies furthest back. Recency is a
// counter of uses, not a clock: uses within one clock tick still have an order, and the
// cache never holds more than its capacity. GUI thread only.
struct CGraphicValueCache {
    struct Entry {
        CGraphicNamedValue value;
        ULONGLONG fileTime = 0;
        ULONGLONG lastUse = 0; // the cache's use count at the entry's last Get or Put
    };

    explicit CGraphicValueCache(int cacheCapacity = 16) : capacity(cacheCapacity) {}

    bool Contains(const CStringW& name) const { return entries.count(name) != 0; }
    // The entry's value, and the entry counts as used; an absent name gives a shared empty
    // value and changes nothing. The reference lasts until the entry is replaced or removed.
    const CGraphicNamedValue& Get(const CStringW& name);
    // The file time the entry was put with (0 for none or an absent name); not a use.
    ULONGLONG GetFileTime(const CStringW& name) const;
    // Stores a copy of the value under the name, as used now: an entry of that name takes
    // the value and file time; a new name first evicts the least recently used entry when
    // the cache is full.
    void Put(const CStringW& name, const CGraphicNamedValue& value, ULONGLONG fileTime = 0);
    void Remove(const CStringW& name) { entries.erase(name); }
    void Clear() { entries.clear(); }

    int GetCount() const { return int(entries.size()); }

    int capacity;
    std::map<CStringW, Entry> entries;

private:
    ULONGLONG m_uses = 0;
};
