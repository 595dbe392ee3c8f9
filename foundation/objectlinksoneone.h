#pragma once

// Links with at most one partner on each side (a folder and its image): two maps, left to
// right (forward) and right to left (backward). Set does not unlink earlier partners;
// callers that relink a side remove it first.

#include "foundation/objectid.h"
#include "foundation/objectlinkmaps.h"

#include <map>

class Archive;

class CObjectLinksOneOne : public CObjectLinkMaps<std::map<CObjectID, CObjectID>, std::map<CObjectID, CObjectID>> {
public:
    using Map = std::map<CObjectID, CObjectID>;

    void Set(const CObjectID& left, const CObjectID& right);
    // The empty identifier when there is no partner.
    CObjectID GetLeft(const CObjectID& right) const;
    CObjectID GetRight(const CObjectID& left) const;
    // Removes the side's entry and its partner's entry in the other map.
    void RemoveLeft(const CObjectID& left);
    void RemoveRight(const CObjectID& right);

    const Map& LeftToRight() const { return m_forward; }
    const Map& RightToLeft() const { return m_backward; }
};

// Schema 0x0100, u32 count of left sides, then (left, right) in left order.
Archive& operator<<(Archive& ar, const CObjectLinksOneOne& links);
// Replaces the table.
Archive& operator>>(Archive& ar, CObjectLinksOneOne& links);
