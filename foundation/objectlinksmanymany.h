#pragma once

// Links between job objects where each side may have many partners (subjects in further
// folders, family members). Kept in two multimaps in step, left to right (forward) and right
// to left (backward); within one key the links keep the order they were entered in.

#include "foundation/objectid.h"
#include "foundation/objectlinkmaps.h"

#include <QList>

#include <map>

class Archive;

class CObjectLinksManyMany
    : public CObjectLinkMaps<std::multimap<CObjectID, CObjectID>, std::multimap<CObjectID, CObjectID>> {
public:
    using Map = std::multimap<CObjectID, CObjectID>;

    // Enters the link unless exactly that pair (as texts) is already linked.
    void Add(const CObjectID& left, const CObjectID& right);
    // Enters the link without looking for an equal one: a pair entered twice is held twice.
    void Insert(const CObjectID& left, const CObjectID& right);
    bool Contains(const CObjectID& left, const CObjectID& right) const;
    // Removes one node of the pair from each map; nothing when absent.
    void Remove(const CObjectID& left, const CObjectID& right);
    void RemoveLeft(const CObjectID& left);
    void RemoveRight(const CObjectID& right);

    // The right sides linked to a left side, in link order.
    QList<CObjectID> GetLefts(const CObjectID& left) const;
    // The left sides linked to a right side, in link order.
    QList<CObjectID> GetRights(const CObjectID& right) const;
    // Every left side that has a link, once, in identifier order.
    QList<CObjectID> GetAllLefts() const;

    const Map& LeftToRight() const { return m_forward; }
    const Map& RightToLeft() const { return m_backward; }

private:
    friend Archive& operator>>(Archive& ar, CObjectLinksManyMany& links);
};

// Schema 0x0100, u32 count, then (left, right) per link in left-to-right order.
Archive& operator<<(Archive& ar, const CObjectLinksManyMany& links);
// Replaces the table; pairs are entered as read, duplicates included.
Archive& operator>>(Archive& ar, CObjectLinksManyMany& links);
