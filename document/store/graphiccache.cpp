/*
 * Finds, stores and evicts decoded graphics by a use counter that Get and Put advance; a lookup of
 * a missing name or of a file time leaves it alone.
 */
#include "document/store/graphictypes.h"

#include <algorithm>

const CGraphicNamedValue& CGraphicValueCache::Get(const CStringW& name)
{
    static const CGraphicNamedValue empty;
    const auto it = entries.find(name);
    if (it == entries.end())
        return empty;
    it->second.lastUse = ++m_uses;
    return it->second.value;
}

ULONGLONG CGraphicValueCache::GetFileTime(const CStringW& name) const
{
    const auto it = entries.find(name);
    return it == entries.end() ? 0 : it->second.fileTime;
}

void CGraphicValueCache::Put(const CStringW& name, const CGraphicNamedValue& value, ULONGLONG fileTime)
{
    const ULONGLONG use = ++m_uses;
    const auto it = entries.find(name);
    if (it != entries.end()) {
        // Replacing adds no entry, so nothing is evicted.
        it->second.value = value;
        it->second.fileTime = fileTime;
        it->second.lastUse = use;
        return;
    }
    // A loop, not one erase: a capacity of 0 or below keeps nothing but the newest entry.
    while (!entries.empty() && int(entries.size()) >= std::max(capacity, 1)) {
        // A linear scan for the smallest count: with capacity 2, Put a, Put b, Get a leave a at 3
        // and b at 2, so Put c drops b.
        const auto oldest = std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        entries.erase(oldest);
    }
    entries.emplace(name, Entry{value, fileTime, use});
}
