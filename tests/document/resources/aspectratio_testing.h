#pragma once

// An entry of an aspect-ratio list, as the tests of the list, its stores and its dialog write
// them.

#include "document/resources/aspectratios.h"

namespace aspecttest {

// An inherited entry is one of the job's enclosing scopes.
inline CAspectRatio Ratio(const char16_t* description, LONG x, LONG y, DWORD color, bool on = true,
                          bool inherited = false)
{
    CAspectRatio ratio(inherited);
    ratio.Description = description;
    ratio.X = x;
    ratio.Y = y;
    ratio.Color = color;
    ratio.IsOn = on;
    return ratio;
}

} // namespace aspecttest
