#pragma once

// A counted list of key and value pairs as the job file keeps many tables: a 32-bit count,
// then each pair, key first. The count's type says how it is taken: a LONG count below
// zero reads no pairs.

#include "foundation/archive.h"

// Reads the count and then as many pairs, handing each to `take` as it is read; an archive
// that ends early raises as its reads do, after the pairs taken so far.
template <class Count, class Key, class Value, class Take>
void ReadCountedPairs(Archive& ar, Take&& take)
{
    Count count = 0;
    ar >> count;
    for (Count i = 0; i < count; ++i) {
        Key key{};
        Value value{};
        ar >> key >> value;
        take(key, value);
    }
}
