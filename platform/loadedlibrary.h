#pragma once

// A library the program loads when it first needs it (dlopen) rather than at its start.

#include <dlfcn.h>

// Points `function` at the library's symbol of that name; false when the library lacks it.
template <class Function>
bool ResolveSymbol(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}
