#pragma once

// What the fuzz targets share: a check that stops the run with its reason, and a temporary
// folder that lives as long as the run.

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

inline QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace fuzz
