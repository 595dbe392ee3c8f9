#pragma once

// Links between job objects where each side may have many partners (subjects in further
// folders, family members). Kept in two multimaps in step, left to right and right to left;
// within one key the links keep the order they were entered in.

#include "foundation/objectid.h"

#include <QList>

#include <map>

class Archive;

class CObjectLinksManyMany {
public:
    using Map = std::multimap<CObjectID, CObjectID>;

    CObjectLinksManyMany() = default;

    // Enters the link unless exactly that pair (as texts) is already linked.
    void Add(const CObjectID& left, const CObjectID& right);
    // Enters the link without looking for an equal one: a pair entered twice is held twice.
    void Insert(const CObjectID& left, const CObjectID& right);
    bool Contains(const CObjectID& left, const CObjectID& right) const;
    // Removes one node of the pair from each map; nothing when absent.
    void Remove(const CObjectID& left, const CObjectID& right);
    void RemoveLeft(const CObjectID& left);
    void RemoveRight(const CObjectID& right);
    void Clear();

    // The right sides linked to a left side, in link order.
    QList<CObjectID> GetLefts(const CObjectID& left) const;
    // The left sides linked to a right side, in link order.
    QList<CObjectID> GetRights(const CObjectID& right) const;
    // Every left side that has a link, once, in identifier order.
    QList<CObjectID> GetAllLefts() const;

    const Map& LeftToRight() const { return m_leftToRight; }
    const Map& RightToLeft() const { return m_rightToLeft; }

private:
    friend Archive& operator>>(Archive& ar, CObjectLinksManyMany& links);

    Map m_leftToRight;
    Map m_rightToLeft;
};

// Schema 0x0100, u32 count, then (left, right) per link in left-to-right order.
Archive& operator<<(Archive& ar, const CObjectLinksManyMany& links);
// Replaces the table; pairs are entered as read, duplicates included.
Archive& operator>>(Archive& ar, CObjectLinksManyMany& links);
