#pragma once

// What the store answers about one package key (GetPackageInfo).

#include "platform/wintypes.h"

struct CPackageInfo {
    CStringW Code;
    CStringW Name;
    CStringW Title; // "code: name"
    int Sequence = 0; // the package's place in its offer
};
