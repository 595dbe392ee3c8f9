#include "foundation/objectlinksoneone.h"

#include "foundation/objectlinkstable.h"

void CObjectLinksOneOne::Set(const CObjectID& left, const CObjectID& right)
{
    m_leftToRight.insert_or_assign(left, right);
    m_rightToLeft.insert_or_assign(right, left);
}

namespace {

// Removes the side's entry and its partner's entry in the map back.
void Unlink(CObjectLinksOneOne::Map& from, CObjectLinksOneOne::Map& back, const CObjectID& side)
{
    const auto it = from.find(side);
    if (it == from.end())
        return;
    const CObjectID partner = it->second;
    from.erase(it);
    back.erase(partner);
}

} // namespace

CObjectID CObjectLinksOneOne::GetLeft(const CObjectID& right) const
{
    return objectlinks::PartnerOf(m_rightToLeft, right);
}

CObjectID CObjectLinksOneOne::GetRight(const CObjectID& left) const
{
    return objectlinks::PartnerOf(m_leftToRight, left);
}

void CObjectLinksOneOne::RemoveLeft(const CObjectID& left)
{
    Unlink(m_leftToRight, m_rightToLeft, left);
}

void CObjectLinksOneOne::RemoveRight(const CObjectID& right)
{
    Unlink(m_rightToLeft, m_leftToRight, right);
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
