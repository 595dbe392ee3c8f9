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
    m_forward.emplace(left, right);
    m_backward.emplace(right, left);
}

bool CObjectLinksManyMany::Contains(const CObjectID& left, const CObjectID& right) const
{
    return objectlinks::FindPair(m_forward, left, right) != m_forward.end();
}

void CObjectLinksManyMany::Remove(const CObjectID& left, const CObjectID& right)
{
    objectlinks::ErasePair(m_forward, left, right);
    objectlinks::ErasePair(m_backward, right, left);
}

void CObjectLinksManyMany::RemoveLeft(const CObjectID& left)
{
    // Collected first: removing while walking would invalidate the walk.
    for (const CObjectID& right : objectlinks::ValuesOf(m_forward, left))
        Remove(left, right);
}

void CObjectLinksManyMany::RemoveRight(const CObjectID& right)
{
    for (const CObjectID& left : objectlinks::ValuesOf(m_backward, right))
        Remove(left, right);
}

QList<CObjectID> CObjectLinksManyMany::GetLefts(const CObjectID& left) const
{
    return objectlinks::ValuesOf(m_forward, left);
}

QList<CObjectID> CObjectLinksManyMany::GetRights(const CObjectID& right) const
{
    return objectlinks::ValuesOf(m_backward, right);
}

QList<CObjectID> CObjectLinksManyMany::GetAllLefts() const
{
    return objectlinks::DistinctKeys(m_forward);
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
        links.m_forward.emplace_hint(links.m_forward.end(), left, right);
        links.m_backward.emplace_hint(links.m_backward.end(), std::move(right), std::move(left));
    });
}
