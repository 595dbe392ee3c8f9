#pragma once

// A service a higher layer installs for the whole program (the document's dialogs, the merge
// engine), one of each type and not owned: installing answers the one it replaces (null:
// none), and asking for it while none is installed is a fault of the program, raised as
// std::logic_error with the text given.

#include <stdexcept>
#include <utility>

template <class T>
T*& InstalledService()
{
    static T* service = nullptr;
    return service;
}

template <class T>
T* InstallService(T* service)
{
    return std::exchange(InstalledService<T>(), service);
}

template <class T>
T& TheService(const char* missing)
{
    if (!InstalledService<T>())
        throw std::logic_error(missing);
    return *InstalledService<T>();
}
