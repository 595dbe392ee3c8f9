#pragma once

// A getter's answer through the caller's pointer, as the engine's interfaces hand values out.

#include "platform/hresult.h"

#include <utility>

namespace ovuImage {

// E_POINTER for a null pointer; otherwise the value is stored there and S_OK answered.
template <class T, class V>
HRESULT Answer(T* out, V&& value)
{
    if (!out)
        return E_POINTER;
    *out = std::forward<V>(value);
    return S_OK;
}

} // namespace ovuImage
