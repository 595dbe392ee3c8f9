#pragma once

// Answers through the caller's pointer, as the engine's interfaces hand values and new objects out.

#include "platform/hresult.h"

#include <memory>
#include <new>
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

// What `work` answers, or E_OUTOFMEMORY when memory runs out on the way.
template <class Work>
HRESULT OutOfMemoryAsError(Work&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// A new Object answered as one of its interfaces; E_OUTOFMEMORY (the pointer reset) when
// memory runs out.
template <class Object, class Interface>
HRESULT AnswerNew(std::shared_ptr<Interface>* out)
{
    if (!out)
        return E_POINTER;
    try {
        *out = std::make_shared<Object>();
    } catch (const std::bad_alloc&) {
        out->reset();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace ovuImage
