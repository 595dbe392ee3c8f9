#pragma once

// Positioned reads of open files, and the storage codes of the system's errors. Internal to
// platform/storage.

#include "platform/hresult.h"

#include <QtGlobal>

#include <cstddef>

namespace cfb {

// The storage code of an errno value; `otherwise` for one with no code of its own.
HRESULT hresultFromErrno(int error, HRESULT otherwise);

// Reads exactly count bytes at the offset, retrying short and interrupted reads;
// STG_E_READFAULT when the file ends first or the read fails.
HRESULT readFullyAt(int fd, char* out, size_t count, quint64 offset);

} // namespace cfb
