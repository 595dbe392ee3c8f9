#pragma once

// The mask pictures a store handed out last, by mask and quarter turns, so that a mask
// asked for again is not read and turned again. A full cache drops the entry used longest
// ago. A null picture is kept like any other: the answer "none" is remembered too.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <map>
#include <utility>

class CMaskPictureCache {
public:
    explicit CMaskPictureCache(int capacity = 16) : m_capacity(capacity) {}

    // Whether the cache holds the pair; the picture it holds goes to `picture`, and the
    // entry counts as used.
    bool Find(const CObjectID& mask, int step, ovuImage::ImagePtr& picture);
    void Put(const CObjectID& mask, int step, const ovuImage::ImagePtr& picture);
    // Every turn of the mask.
    void Remove(const CObjectID& mask);
    void Clear() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        ovuImage::ImagePtr picture;
        unsigned long long lastUse = 0;
    };
    using Key = std::pair<CObjectID, int>;

    int m_capacity;
    unsigned long long m_uses = 0;
    std::map<Key, Entry> m_entries;
};

// Turns the picture in place by the orientation step's quarter turns (1, 2 or 3); any other
// step leaves it as it is. A failing turn raises its `_com_error`.
void TurnMaskPicture(ovuImage::IImage& picture, int step);
