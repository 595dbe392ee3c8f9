#include "document/resources/maskcache.h"

#include "foundation/comerror.h"

#include <algorithm>

bool CMaskPictureCache::Find(const CObjectID& mask, int step, ovuImage::ImagePtr& picture)
{
    const auto found = m_entries.find(Key(mask, step));
    if (found == m_entries.end())
        return false;
    found->second.lastUse = ++m_uses;
    picture = found->second.picture;
    return true;
}

void CMaskPictureCache::Put(const CObjectID& mask, int step, const ovuImage::ImagePtr& picture)
{
    const Key key(mask, step);
    const auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        found->second = Entry{picture, ++m_uses};
        return;
    }
    while (!m_entries.empty() && int(m_entries.size()) >= std::max(m_capacity, 1)) {
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        m_entries.erase(oldest);
    }
    m_entries.emplace(key, Entry{picture, ++m_uses});
}

void CMaskPictureCache::Remove(const CObjectID& mask)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->first.first == mask ? m_entries.erase(it) : std::next(it);
}

void TurnMaskPicture(ovuImage::IImage& picture, int step)
{
    if (step < 1 || step > 3)
        return;
    const HRESULT hr = picture.Rotate(float(step) * 0.25f);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}
