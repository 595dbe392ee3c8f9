#pragma once

// The mask pictures a store handed out last, by mask and quarter turns, so that a mask
// asked for again is not read and turned again. A full cache drops the entry whose last use
// has the smallest tick count, the first in key order among equals. A null picture is kept
// like any other: the answer "none" is remembered too.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QtGlobal>

#include <map>
#include <utility>

class CMaskPictureCache {
public:
    explicit CMaskPictureCache(int capacity = 16) : m_capacity(capacity) {}

    bool Contains(const CObjectID& mask, int step) const;
    // Whether the mask's upright picture (no turn) is held.
    bool ContainsName(const CObjectID& mask) const;
    // The picture held for the pair, which counts as used now; null when none is held.
    ovuImage::ImagePtr Get(const CObjectID& mask, int step);
    void Put(const CObjectID& mask, int step, const ovuImage::ImagePtr& picture);
    // Every turn of the mask: a changed mask must not leave turned copies of its old picture.
    void Remove(const CObjectID& mask);
    void Clear() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        ovuImage::ImagePtr picture;
        qint64 lastUse = 0; // tick count, milliseconds
    };
    // The mask's text, compared case-sensitively (not in identifier order), then the turn.
    using Key = std::pair<CStringW, int>;

    int m_capacity;
    std::map<Key, Entry> m_entries;
};

// Turns the picture in place by the orientation step's quarter turns (1, 2 or 3); any other
// step leaves it as it is. A failing turn raises its `_com_error`.
void TurnMaskPicture(ovuImage::IImage& picture, int step);
