#include "foundation/objectlinksonemany.h"

#include "foundation/objectlinkstable.h"

#include <algorithm>
#include <utility>

void CObjectLinksOneMany::SetParent(const CObjectID& child, const CObjectID& parent)
{
    const auto it = m_childToParent.find(child);
    if (it != m_childToParent.end()) {
        if (it->second == parent)
            return;
        // The node holds the child under the text it was linked with.
        objectlinks::ErasePair(m_parentToChildren, it->second, it->first);
        m_childToParent.erase(it);
    }
    m_childToParent.emplace(child, parent);
    m_parentToChildren.emplace(parent, child);
}

CObjectID CObjectLinksOneMany::GetParent(const CObjectID& child) const
{
    return objectlinks::PartnerOf(m_childToParent, child);
}

bool CObjectLinksOneMany::HasParent(const CObjectID& child) const
{
    return m_childToParent.find(child) != m_childToParent.end();
}

QList<CObjectID> CObjectLinksOneMany::GetChildren(const CObjectID& parent) const
{
    return objectlinks::ValuesOf(m_parentToChildren, parent);
}

QList<CObjectID> CObjectLinksOneMany::GetParents() const
{
    return objectlinks::DistinctKeys(m_parentToChildren);
}

QList<CObjectID> CObjectLinksOneMany::GetParentPerLink() const
{
    return objectlinks::KeyPerEntry(m_parentToChildren);
}

QList<CObjectID> CObjectLinksOneMany::GetAllChildren() const
{
    return objectlinks::KeyPerEntry(m_childToParent);
}

void CObjectLinksOneMany::RemoveChild(const CObjectID& child)
{
    const auto it = m_childToParent.find(child);
    if (it == m_childToParent.end())
        return;
    objectlinks::ErasePair(m_parentToChildren, it->second, it->first);
    m_childToParent.erase(it);
}

void CObjectLinksOneMany::RemoveParent(const CObjectID& parent)
{
    for (const CObjectID& child : GetChildren(parent)) {
        objectlinks::ErasePair(m_parentToChildren, parent, child);
        // A table read from a stream may name a child under two parents; the map entry
        // belongs to this parent only when it points here.
        const auto it = m_childToParent.find(child);
        if (it != m_childToParent.end() && it->second == parent)
            m_childToParent.erase(it);
    }
}

void CObjectLinksOneMany::Clear()
{
    m_childToParent.clear();
    m_parentToChildren.clear();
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
        links.m_childToParent.insert_or_assign(links.m_childToParent.end(), child, parent);
        links.m_parentToChildren.emplace_hint(links.m_parentToChildren.end(), std::move(parent), std::move(child));
    });
}
