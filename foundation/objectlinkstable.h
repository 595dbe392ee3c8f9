#pragma once

// The stored form all link tables share: schema 0x0100, a u32 count, then the (key, value)
// pairs as identifiers in key order. Only the link tables' own sources include this.

#include "foundation/archive.h"
#include "foundation/objectid.h"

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

} // namespace objectlinks
