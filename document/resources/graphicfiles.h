#pragma once

// Graphic files: the file a job's graphic name stands for, looked for inside a folder, and
// the graphics that both stores read from such files by name.
//
// A name from the job is only ever resolved inside the folder it is combined with: ".."
// above it and absolute parts reach nothing. On a file system with case, a part that is
// missing is matched without regard to case only when its folder holds exactly one entry
// of that name so compared.

#include "document/store/graphictypes.h"

#include <QString>

class CTheDocumentImpl;

// The existing file the relative path names inside the folder; empty when none.
QString FindFileInFolder(const QString& folder, const QString& path);
// True when the path names an existing file (both separators count).
bool IsExistingFile(const QString& path);

// The store's ResolveGraphicPath of the name, then of the name followed by ".JPG",
// ".JPEG", ".PNG" and ".TIF": the first full path found, else empty.
CStringW LookupGraphicFile(CTheDocumentImpl& store, const CStringW& name);

// The graphic of a name that is not a stored graphic: read from the file LookupGraphicFile
// finds, kept in the store's cache of graphics read from files (one per full flag) and
// read again once the file's last-write time has changed. A name that finds no file, a
// file that cannot be opened and a file that is no picture give an empty value.
CGraphicNamedValue ReadGraphicFile(CTheDocumentImpl& store, const CStringW& name, bool full);
