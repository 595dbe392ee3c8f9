#include "foundation/objectlinksonemany.h"

#include "foundation/objectlinkstable.h"

#include <algorithm>
#include <utility>

void CObjectLinksOneMany::SetParent(const CObjectID& child, const CObjectID& parent)
{
    const auto it = m_forward.find(child);
    if (it != m_forward.end()) {
        if (it->second == parent)
            return;
        // The node holds the child under the text it was linked with.
        objectlinks::ErasePair(m_backward, it->second, it->first);
        m_forward.erase(it);
    }
    m_forward.emplace(child, parent);
    m_backward.emplace(parent, child);
}

CObjectID CObjectLinksOneMany::GetParent(const CObjectID& child) const
{
    return objectlinks::PartnerOf(m_forward, child);
}

bool CObjectLinksOneMany::HasParent(const CObjectID& child) const
{
    return m_forward.find(child) != m_forward.end();
}

QList<CObjectID> CObjectLinksOneMany::GetChildren(const CObjectID& parent) const
{
    return objectlinks::ValuesOf(m_backward, parent);
}

QList<CObjectID> CObjectLinksOneMany::GetParents() const
{
    return objectlinks::DistinctKeys(m_backward);
}

QList<CObjectID> CObjectLinksOneMany::GetParentPerLink() const
{
    return objectlinks::KeyPerEntry(m_backward);
}

QList<CObjectID> CObjectLinksOneMany::GetAllChildren() const
{
    return objectlinks::KeyPerEntry(m_forward);
}

void CObjectLinksOneMany::RemoveChild(const CObjectID& child)
{
    const auto it = m_forward.find(child);
    if (it == m_forward.end())
        return;
    objectlinks::ErasePair(m_backward, it->second, it->first);
    m_forward.erase(it);
}

void CObjectLinksOneMany::RemoveParent(const CObjectID& parent)
{
    for (const CObjectID& child : GetChildren(parent)) {
        objectlinks::ErasePair(m_backward, parent, child);
        // A table read from a stream may name a child under two parents; the map entry
        // belongs to this parent only when it points here.
        const auto it = m_forward.find(child);
        if (it != m_forward.end() && it->second == parent)
            m_forward.erase(it);
    }
}

Archive& operator<<(Archive& ar, const CObjectLinksOneMany& links)
{
    return objectlinks::WriteTable(ar, links.ChildToParent());
}

// The table is stored in child order, so each child goes to the end of the child map: the
// hint finds an equivalent child already there as a plain insert does, and costs one
// comparison when the stored order is anything else. Parents come in any order; the hint
// keeps a plain insert's place after equivalent keys.
Archive& operator>>(Archive& ar, CObjectLinksOneMany& links)
{
    links.Clear();
    return objectlinks::ReadTable(ar, [&links](CObjectID child, CObjectID parent) {
        links.m_forward.insert_or_assign(links.m_forward.end(), child, parent);
        links.m_backward.emplace_hint(links.m_backward.end(), std::move(parent), std::move(child));
    });
}
