#pragma once

// The two steps every designer command takes with the imaging engine: a failed call raises
// its COM error, and an object is named to a composite as a VT_UNKNOWN VARIANT.

#include "foundation/comerror.h"
#include "platform/variant.h"

#include <memory>

inline void CheckDesignCall(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr);
}

inline VARIANT NamedObject(const std::shared_ptr<IUnknown>& object)
{
    VARIANT value;
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    return value;
}
