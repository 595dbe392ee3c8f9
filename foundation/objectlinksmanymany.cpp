#include "foundation/objectlinksmanymany.h"

#include "foundation/objectlinkstable.h"

#include <algorithm>
#include <utility>

namespace {

using Map = CObjectLinksManyMany::Map;

// The first node of exactly (key, value) as texts. Keys that are equivalent in the order but
// differ as texts ("7" and "07") may be interleaved within one range, so the whole range is
// searched.
template <class M>
auto FindPair(M& map, const CObjectID& key, const CObjectID& value) -> decltype(map.begin())
{
    const auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->first == key && it->second == value)
            return it;
    return map.end();
}

void EraseOne(Map& map, const CObjectID& key, const CObjectID& value)
{
    const auto it = FindPair(map, key, value);
    if (it != map.end())
        map.erase(it);
}

} // namespace

void CObjectLinksManyMany::Add(const CObjectID& left, const CObjectID& right)
{
    if (!Contains(left, right))
        Insert(left, right);
}

void CObjectLinksManyMany::Insert(const CObjectID& left, const CObjectID& right)
{
    m_leftToRight.emplace(left, right);
    m_rightToLeft.emplace(right, left);
}

bool CObjectLinksManyMany::Contains(const CObjectID& left, const CObjectID& right) const
{
    return FindPair(m_leftToRight, left, right) != m_leftToRight.end();
}

void CObjectLinksManyMany::Remove(const CObjectID& left, const CObjectID& right)
{
    EraseOne(m_leftToRight, left, right);
    EraseOne(m_rightToLeft, right, left);
}

void CObjectLinksManyMany::RemoveLeft(const CObjectID& left)
{
    // Collected first: removing while walking would invalidate the walk.
    for (const CObjectID& right : objectlinks::ValuesOf(m_leftToRight, left))
        Remove(left, right);
}

void CObjectLinksManyMany::RemoveRight(const CObjectID& right)
{
    for (const CObjectID& left : objectlinks::ValuesOf(m_rightToLeft, right))
        Remove(left, right);
}

void CObjectLinksManyMany::Clear()
{
    m_leftToRight.clear();
    m_rightToLeft.clear();
}

QList<CObjectID> CObjectLinksManyMany::GetLefts(const CObjectID& left) const
{
    return objectlinks::ValuesOf(m_leftToRight, left);
}

QList<CObjectID> CObjectLinksManyMany::GetRights(const CObjectID& right) const
{
    return objectlinks::ValuesOf(m_rightToLeft, right);
}

QList<CObjectID> CObjectLinksManyMany::GetAllLefts() const
{
    return objectlinks::DistinctKeys(m_leftToRight);
}

Archive& operator<<(Archive& ar, const CObjectLinksManyMany& links)
{
    return objectlinks::WriteTable(ar, links.LeftToRight());
}

// The table is stored in left order, so each link goes to the end of the left map: the hint
// puts it where a plain insert would (after equivalent keys), and costs one comparison when
// the stored order is anything else.
Archive& operator>>(Archive& ar, CObjectLinksManyMany& links)
{
    links.Clear();
    return objectlinks::ReadTable(ar, [&links](CObjectID left, CObjectID right) {
        links.m_leftToRight.emplace_hint(links.m_leftToRight.end(), left, right);
        links.m_rightToLeft.emplace_hint(links.m_rightToLeft.end(), std::move(right), std::move(left));
    });
}
