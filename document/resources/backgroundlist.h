#pragma once

// The job file's index of its backgrounds: per background identifier the code users and
// other jobs know it by.

#include "document/resources/resourcelist.h"

struct BackgroundListTraits {
    using Entry = CCodedResourceEntry;
    static constexpr const char* kSource = "backgrounds";
    static CStringW& Name(Entry& entry) { return entry.Code; }
    static const CStringW& Name(const Entry& entry) { return entry.Code; }
};

using CBackgroundList = CResourceList<BackgroundListTraits>;
