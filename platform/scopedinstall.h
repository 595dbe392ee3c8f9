#pragma once

// Puts a value into a process-wide setting for the life of the object (a clock, a random
// source, the profile file a test works in), then puts back the value it replaced. `Exchange`
// installs a value and answers the one before; scopes nest.

#include "platform/noncopyable.h"

#include <utility>

template <class T, T (*Exchange)(T)>
class ScopedInstall : private NonCopyable {
public:
    explicit ScopedInstall(T value) : m_previous(Exchange(std::move(value))) {}
    ~ScopedInstall() { Exchange(std::move(m_previous)); }

private:
    T m_previous;
};
