#pragma once

// Counted lists as archives keep them: a count, then that many records.

#include "foundation/archive.h"

// A count of the given type, then as many records, each read by `readOne`; an archive that
// ends early raises as its reads do, after the records read so far. A signed count below
// zero reads none.
template <class Count, class ReadOne>
void ReadCounted(Archive& ar, ReadOne&& readOne)
{
    Count count = 0;
    ar >> count;
    for (Count i = 0; i < count; ++i)
        readOne();
}

// A counted list of key and value pairs, as the job file keeps many tables: each pair key
// first, handed to `take` as it is read.
template <class Count, class Key, class Value, class Take>
void ReadCountedPairs(Archive& ar, Take&& take)
{
    ReadCounted<Count>(ar, [&] {
        Key key{};
        Value value{};
        ar >> key >> value;
        take(key, value);
    });
}
