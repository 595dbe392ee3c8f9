#pragma once

// The stored form all link tables share: schema 0x0100, a u32 count, then the (key, value)
// pairs as identifiers in key order. Only the link tables' own sources include this.

#include "foundation/archive.h"
#include "foundation/objectid.h"

#include <QList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace objectlinks {

constexpr WORD kLinksSchema = 0x0100;

template <class Map>
Archive& WriteTable(Archive& ar, const Map& links)
{
    ar.WriteSchema(kLinksSchema);
    ar << DWORD(links.size());
    for (const auto& link : links)
        ar << link.first << link.second;
    return ar;
}

// Hands each pair read to enter(key, value). The count is signed: 0 or less means no pairs.
// What was entered before a failure stays entered.
template <class Enter>
Archive& ReadTable(Archive& ar, Enter enter)
{
    if (ar.ReadSchema() >> 8 != kLinksSchema >> 8)
        THROW_BAD_SCHEMA();
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        CObjectID key, value;
        ar >> key >> value;
        enter(std::move(key), std::move(value));
    }
    return ar;
}

// The values of exactly this key as a text: keys equivalent in the order but written
// otherwise ("7" and "07") share a range without being the same key.
template <class Map>
QList<CObjectID> ValuesOf(const Map& links, const CObjectID& key)
{
    QList<CObjectID> values;
    const auto range = links.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->first == key)
            values.append(it->second);
    return values;
}

// The partner of a key in a map of one partner each; the empty identifier for none.
template <class Map>
CObjectID PartnerOf(const Map& links, const CObjectID& key)
{
    const auto it = links.find(key);
    return it != links.end() ? it->second : CObjectID();
}

// The first node of exactly (key, value) as texts. Keys that are equivalent in the order but
// differ as texts ("7" and "07") may be interleaved within one range, so the whole range is
// searched.
template <class Map>
auto FindPair(Map& links, const CObjectID& key, const CObjectID& value) -> decltype(links.begin())
{
    const auto range = links.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->first == key && it->second == value)
            return it;
    return links.end();
}

// Removes one node of exactly (key, value); nothing when there is none.
template <class Map>
void ErasePair(Map& links, const CObjectID& key, const CObjectID& value)
{
    const auto it = FindPair(links, key, value);
    if (it != links.end())
        links.erase(it);
}

// The key of every entry, in key order.
template <class Map>
QList<CObjectID> KeyPerEntry(const Map& links)
{
    QList<CObjectID> keys;
    keys.reserve(int(links.size()));
    for (const auto& entry : links)
        keys.append(entry.first);
    return keys;
}

// Each key once, in key order; equivalent keys written otherwise each count.
template <class Map>
QList<CObjectID> DistinctKeys(const Map& links)
{
    QList<CObjectID> keys;
    int rangeStart = 0; // where the current range of equivalent keys begins in keys
    for (auto it = links.begin(); it != links.end(); ++it) {
        if (it != links.begin() && std::prev(it)->first < it->first)
            rangeStart = keys.size();
        if (std::find(keys.begin() + rangeStart, keys.end(), it->first) == keys.end())
            keys.append(it->first);
    }
    return keys;
}

} // namespace objectlinks
