/*
 * Holds pictures by identifier and decides which to drop by a running use counter. Put and
 * GetImage stamp an entry with the next count, and Put then trims the map; GetOriginal leaves the
 * stamp alone, so it does not keep a picture from being dropped.
 */
#include "document/resources/backgroundcache.h"

#include "foundation/myexception.h"

#include <algorithm>

namespace {

// Width x height x 3; 0 for a picture that cannot say.
DWORD EstimateSize(const ovuImage::ImagePtr& picture)
{
    LONG width = 0, height = 0;
    if (!picture || FAILED(picture->GetWidth(&width)) || FAILED(picture->GetHeight(&height)))
        return 0;
    // A picture of size 0 adds nothing to the budget but still takes one of the limited places.
    return DWORD(std::max<LONG>(width, 0)) * DWORD(std::max<LONG>(height, 0)) * 3u;
}

} // namespace

void CBackgroundImageCache::Put(const CObjectID& id, const ovuImage::ImagePtr& picture)
{
    Entry& entry = m_entries[id];
    entry.picture = picture;
    entry.size = EstimateSize(picture);
    entry.lastUse = ++m_uses;
    // Trimming follows the stamp, so the new entry is the most recent and outlasts the others.
    Trim();
}

ovuImage::ImagePtr CBackgroundImageCache::GetOriginal(const CObjectID& id) const
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.picture;
}

ovuImage::ImagePtr CBackgroundImageCache::GetImage(const CObjectID& id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return nullptr;
    it->second.lastUse = ++m_uses;
    return it->second.picture;
}

ovuImage::ImagePtr CBackgroundImageCache::GetOfKind(const CObjectID& id, int kind)
{
    switch (kind) {
    case 0:
        return GetOriginal(id);
    case 2:
    case 4:
        return GetImage(id);
    default:
        THROW_MY(E_UNEXPECTED, "E_UNEXPECTED");
    }
}

void CBackgroundImageCache::Trim()
{
    const auto total = [this] {
        ULONGLONG sum = 0;
        for (const auto& [id, entry] : m_entries)
            sum += entry.size;
        return sum;
    };
    // Stops at one entry: a 4000 x 3000 picture counts 36000000 bytes, above the budget of
    // 33554432, so it pushes out all others and stays alone.
    while (m_entries.size() > 1 && (m_entries.size() > std::size_t(EntryLimit) || total() > Budget)) {
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        m_entries.erase(oldest);
    }
}
