#pragma once

// The lookup index of the find-and-match bar: upper-case texts to object ids, in ordinal
// order of the texts (equal texts in the order added). A typed prefix is answered with a
// lower-bound search and a walk over the entries that start with it, so a keystroke costs
// the same however many objects the job has.

#include "foundation/objectid.h"

#include <QString>

#include <map>
#include <vector>

class CMatchLookupIndex {
public:
    void Clear() { m_entries.clear(); }
    // The text is upper-cased here; an empty text is not kept.
    void Add(const QString& text, const CObjectID& object);
    int GetCount() const { return int(m_entries.size()); }
    // The objects whose text starts with the prefix (upper-cased here), in index order; an
    // empty prefix finds nothing.
    std::vector<CObjectID> Find(const QString& prefix) const;

private:
    std::multimap<QString, CObjectID> m_entries;
};
