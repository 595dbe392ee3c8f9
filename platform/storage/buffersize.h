#pragma once

// Sizing a buffer where running out of memory is an answer to give, not a crash: a
// damaged or huge file must not take the program down.

#include "platform/hresult.h"

#include <cstddef>
#include <new>

namespace cfb {

// Sizes a byte array or a table to `size` elements; `noMemory` when they cannot be had.
template <class Buffer>
HRESULT ResizeBuffer(Buffer& buffer, std::size_t size, HRESULT noMemory = STG_E_INSUFFICIENTMEMORY)
{
    try {
        buffer.resize(static_cast<decltype(buffer.size())>(size));
    } catch (const std::bad_alloc&) {
        return noMemory;
    }
    return S_OK;
}

} // namespace cfb
