#include "foundation/objectlinksoneone.h"

#include "foundation/objectlinkstable.h"

void CObjectLinksOneOne::Set(const CObjectID& left, const CObjectID& right)
{
    m_forward.insert_or_assign(left, right);
    m_backward.insert_or_assign(right, left);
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
    return objectlinks::PartnerOf(m_backward, right);
}

CObjectID CObjectLinksOneOne::GetRight(const CObjectID& left) const
{
    return objectlinks::PartnerOf(m_forward, left);
}

void CObjectLinksOneOne::RemoveLeft(const CObjectID& left)
{
    Unlink(m_forward, m_backward, left);
}

void CObjectLinksOneOne::RemoveRight(const CObjectID& right)
{
    Unlink(m_backward, m_forward, right);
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
