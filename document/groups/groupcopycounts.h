#pragma once

// The copy counts of one group page, as the job XML of the online portal sends them.

#include "document/people/recordindex.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <map>

struct CGroupCopyCounts {
    // Version code -> copies; the empty code is the page without a particular version.
    using Counts = std::map<CStringW, int, NoCaseLess>;

    std::map<CObjectID, Counts> perSubject;
    Counts unassigned; // copies that belong to no subject

    // Every count of both maps.
    int Total() const;
};
