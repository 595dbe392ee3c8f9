/*
 * Holds a bounded number of mask pictures by mask text and turn. Put and Get stamp an entry with
 * the tick count, and Put uses the stamps to choose what to drop.
 */
#include "document/resources/maskcache.h"

#include "foundation/comerror.h"
#include "platform/clock.h"

#include <algorithm>

bool CMaskPictureCache::Contains(const CObjectID& mask, int step) const
{
    // Looking does not count as a use. Callers need this test before Get, whose null can also be a
    // remembered "none".
    return m_entries.count(Key(mask.text(), step)) != 0;
}

bool CMaskPictureCache::ContainsName(const CObjectID& mask) const
{
    return Contains(mask, 0);
}

ovuImage::ImagePtr CMaskPictureCache::Get(const CObjectID& mask, int step)
{
    const auto found = m_entries.find(Key(mask.text(), step));
    if (found == m_entries.end())
        return nullptr;
    found->second.lastUse = TickCountMs();
    return found->second.picture;
}

void CMaskPictureCache::Put(const CObjectID& mask, int step, const ovuImage::ImagePtr& picture)
{
    const Key key(mask.text(), step);
    const auto found = m_entries.find(key);
    // Replacing a held pair adds no entry, so nothing is dropped for it.
    if (found != m_entries.end()) {
        found->second = Entry{picture, TickCountMs()};
        return;
    }
    // Room is made before inserting: at capacity 16, the 17th pair first drops one. A capacity
    // below 1 works as 1.
    while (!m_entries.empty() && int(m_entries.size()) >= std::max(m_capacity, 1)) {
        // The map walks in key order and min_element keeps the first of equal ticks.
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        m_entries.erase(oldest);
    }
    m_entries.emplace(key, Entry{picture, TickCountMs()});
}

void CMaskPictureCache::Remove(const CObjectID& mask)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->first.first == mask.text() ? m_entries.erase(it) : std::next(it);
}

void TurnMaskPicture(ovuImage::IImage& picture, int step)
{
    if (step < 1 || step > 3)
        return;
    // The engine takes a fraction of a full turn, so step 3 passes 0.75.
    const HRESULT hr = picture.Rotate(float(step) * 0.25f);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}
