#pragma once

// Links where each child has at most one parent (the folder tree, own folders of subjects
// and families, image folders, groups): a map child to parent (forward) and a multimap
// parent to children (backward), kept in step. Children of one parent keep the order they
// were linked in.

#include "foundation/objectid.h"
#include "foundation/objectlinkmaps.h"

#include <QList>

#include <map>

class Archive;

class CObjectLinksOneMany
    : public CObjectLinkMaps<std::map<CObjectID, CObjectID>, std::multimap<CObjectID, CObjectID>> {
public:
    using ChildMap = std::map<CObjectID, CObjectID>;
    using ParentMap = std::multimap<CObjectID, CObjectID>;

    // Links the child to the parent, dropping its link to another parent first; nothing when
    // it already has exactly that parent. The empty identifier is a parent like any other.
    void SetParent(const CObjectID& child, const CObjectID& parent);
    // The empty identifier when the child has no parent.
    CObjectID GetParent(const CObjectID& child) const;
    bool HasParent(const CObjectID& child) const;
    // The children of the parent in link order.
    QList<CObjectID> GetChildren(const CObjectID& parent) const;
    // Each parent that has children, once, in identifier order.
    QList<CObjectID> GetParents() const;
    // The parent of every link, in identifier order: a parent of three children is there three times.
    QList<CObjectID> GetParentPerLink() const;
    // Every child that has a parent, in identifier order.
    QList<CObjectID> GetAllChildren() const;
    void RemoveChild(const CObjectID& child);
    // Every child of the parent loses its link.
    void RemoveParent(const CObjectID& parent);

    const ChildMap& ChildToParent() const { return m_forward; }
    const ParentMap& ParentToChildren() const { return m_backward; }

private:
    friend Archive& operator>>(Archive& ar, CObjectLinksOneMany& links);
};

// Schema 0x0100, u32 count of children, then (child, parent) in child order.
Archive& operator<<(Archive& ar, const CObjectLinksOneMany& links);
// Replaces the table. A child named twice keeps the last parent in the map while the
// multimap keeps both nodes, as stored.
Archive& operator>>(Archive& ar, CObjectLinksOneMany& links);
