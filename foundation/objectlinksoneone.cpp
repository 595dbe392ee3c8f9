#include "foundation/objectlinksoneone.h"

#include "foundation/archive.h"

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

namespace {

const WORD kLinksSchema = 0x0100;

// The pair count of a table: a signed u32 after the schema word; 0 or less means no pairs.
LONG readTableHeader(Archive& ar)
{
    if (ar.ReadSchema() >> 8 != kLinksSchema >> 8)
        THROW_BAD_SCHEMA();
    LONG count = 0;
    ar >> count;
    return count;
}

} // namespace

// Schema 0x0100, u32 count of left sides, then (left, right) as identifiers in left order.
Archive& operator<<(Archive& ar, const CObjectLinksOneOne& links)
{
    ar.WriteSchema(kLinksSchema);
    ar << DWORD(links.LeftToRight().size());
    for (const auto& link : links.LeftToRight())
        ar << link.first << link.second;
    return ar;
}

Archive& operator>>(Archive& ar, CObjectLinksOneOne& links)
{
    links.Clear();
    const LONG count = readTableHeader(ar);
    for (LONG i = 0; i < count; ++i) {
        CObjectID left, right;
        ar >> left >> right;
        links.Set(left, right);
    }
    return ar;
}
