#include "foundation/objectlinksmanymany.h"

#include "foundation/objectlinkstable.h"

#include <algorithm>
#include <utility>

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
    return objectlinks::FindPair(m_leftToRight, left, right) != m_leftToRight.end();
}

void CObjectLinksManyMany::Remove(const CObjectID& left, const CObjectID& right)
{
    objectlinks::ErasePair(m_leftToRight, left, right);
    objectlinks::ErasePair(m_rightToLeft, right, left);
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
