#pragma once

// The job file's index of its masks: per mask identifier the code it was added with.

#include "document/resources/resourcelist.h"

struct MaskListTraits : CodedListTraits {
    static constexpr const char* kSource = "masks";
};

using CMaskList = CResourceList<MaskListTraits>;
