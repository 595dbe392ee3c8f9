#pragma once

// The pictures of backgrounds a store has read, by background identifier: at most 16, and
// within 32 MiB of 24-bit pixel data (the last one stays however large it is); the least
// recently used goes first. A background has no processing of its own (no colour
// correction, rotation or key), so the picture handed out is the one read. GUI thread only.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

#include <map>

class CBackgroundImageCache {
public:
    static constexpr int EntryLimit = 16;
    static constexpr DWORD Budget = 0x2000000;

    bool Contains(const CObjectID& id) const { return m_entries.count(id) != 0; }
    // Puts or replaces the picture of the identifier, as used now.
    void Put(const CObjectID& id, const ovuImage::ImagePtr& picture);
    // The picture as read, and as the one to draw (the entry counts as used); null for an
    // identifier not in the cache.
    ovuImage::ImagePtr GetOriginal(const CObjectID& id) const;
    ovuImage::ImagePtr GetImage(const CObjectID& id);
    // The picture of a cached background by the store interface's bitmap kind: 0 the
    // original, 2 and 4 the picture to draw; any other kind raises CMyException E_UNEXPECTED.
    ovuImage::ImagePtr GetOfKind(const CObjectID& id, int kind);
    void Remove(const CObjectID& id) { m_entries.erase(id); }
    void Clear() { m_entries.clear(); }

    int GetCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        ovuImage::ImagePtr picture;
        DWORD size = 0;
        ULONGLONG lastUse = 0;
    };

    void Trim();

    std::map<CObjectID, Entry> m_entries;
    ULONGLONG m_uses = 0;
};
