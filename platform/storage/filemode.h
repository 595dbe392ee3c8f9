#pragma once

// The permissions of the files the storage makes: read and write for whom the user's umask
// allows, as for any new file.

#include "platform/hresult.h"

#include <QString>

// Gives an existing file the permissions StgCreateDocfile gives a new one. For a file kept
// owner-only while it was private (a temporary file) that becomes a document of its own.
HRESULT StgSetNewFileMode(const QString& path);
