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
