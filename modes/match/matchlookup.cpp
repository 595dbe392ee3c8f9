/*
 * Upper-cases both the stored texts and the typed prefix, so case does not matter; texts that
 * share a prefix stand side by side, so the walk ends at the first mismatch.
 */
#include "modes/match/matchlookup.h"

void CMatchLookupIndex::Add(const QString& text, const CObjectID& object)
{
    if (!text.isEmpty())
        m_entries.emplace(text.toUpper(), object);
}

std::vector<CObjectID> CMatchLookupIndex::Find(const QString& prefix) const
{
    std::vector<CObjectID> found;
    if (prefix.isEmpty())
        return found;
    const QString typed = prefix.toUpper();
    // QString's operator< compares UTF-16 code units: the ordinal order.
    for (auto it = m_entries.lower_bound(typed); it != m_entries.end() && it->first.startsWith(typed); ++it)
        found.push_back(it->second);
    return found;
}
