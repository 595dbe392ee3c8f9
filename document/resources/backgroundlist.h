#pragma once

// The job file's index of its backgrounds: per background identifier the code users and
// other jobs know it by.

#include "document/resources/resourcelist.h"

struct BackgroundListTraits : CodedListTraits {
    static constexpr const char* kSource = "backgrounds";
};

using CBackgroundList = CResourceList<BackgroundListTraits>;
