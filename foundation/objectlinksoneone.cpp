#include "foundation/objectlinksoneone.h"

#include "foundation/objectlinkstable.h"

void CObjectLinksOneOne::Set(const CObjectID& left, const CObjectID& right)
{
    m_leftToRight.insert_or_assign(left, right);
    m_rightToLeft.insert_or_assign(right, left);
}

CObjectID CObjectLinksOneOne::GetLeft(const CObjectID& right) const
{
    const auto it = m_rightToLeft.find(right);
    return it != m_rightToLeft.end() ? it->second : CObjectID();
}

CObjectID CObjectLinksOneOne::GetRight(const CObjectID& left) const
{
    const auto it = m_leftToRight.find(left);
    return it != m_leftToRight.end() ? it->second : CObjectID();
}

void CObjectLinksOneOne::RemoveLeft(const CObjectID& left)
{
    const auto it = m_leftToRight.find(left);
    if (it == m_leftToRight.end())
        return;
    const CObjectID right = it->second;
    m_leftToRight.erase(it);
    m_rightToLeft.erase(right);
}

void CObjectLinksOneOne::RemoveRight(const CObjectID& right)
{
    const auto it = m_rightToLeft.find(right);
    if (it == m_rightToLeft.end())
        return;
    const CObjectID left = it->second;
    m_rightToLeft.erase(it);
    m_leftToRight.erase(left);
}

void CObjectLinksOneOne::Clear()
{
    m_leftToRight.clear();
    m_rightToLeft.clear();
}

Archive& operator<<(Archive& ar, const CObjectLinksOneOne& links)
{
    return objectlinks::WriteTable(ar, links.LeftToRight());
}

Archive& operator>>(Archive& ar, CObjectLinksOneOne& links)
{
    links.Clear();
    return objectlinks::ReadTable(ar, [&links](const CObjectID& left, const CObjectID& right) { links.Set(left, right); });
}
