#pragma once

// The job file's index of its masks: per mask identifier the code it was added with.

#include "document/resources/resourcelist.h"

struct MaskListTraits {
    using Entry = CCodedResourceEntry;
    static constexpr const char* kSource = "masks";
    static CStringW& Name(Entry& entry) { return entry.Code; }
    static const CStringW& Name(const Entry& entry) { return entry.Code; }
};

using CMaskList = CResourceList<MaskListTraits>;
