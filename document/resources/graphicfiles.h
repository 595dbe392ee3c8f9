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
#include <QStringList>

#include <optional>

class CTheDocumentImpl;

// The existing file the relative path names inside the folder; empty when none.
QString FindFileInFolder(const QString& folder, const QString& path);
// True when the path names an existing file (both separators count).
bool IsExistingFile(const QString& path);

// Where both stores' search for a graphic's file begins: an empty name finds nothing (an
// empty answer), an absolute path of an existing file is itself; none: search on.
std::optional<CStringW> GraphicPathAsGiven(const CStringW& name);
// The names a graphic's file is looked for as in a folder: its file name, then the name as
// given where that differs.
QStringList GraphicFileCandidates(const CStringW& name);

// The store's ResolveGraphicPath of the name, then of the name followed by ".JPG",
// ".JPEG", ".PNG" and ".TIF": the first full path found, else empty.
CStringW LookupGraphicFile(CTheDocumentImpl& store, const CStringW& name);

// The graphic of a name that is not a stored graphic: read from the file LookupGraphicFile
// finds, kept in the store's cache of graphics read from files (one per full flag) and
// read again once the file's last-write time has changed. A name that finds no file, a
// file that cannot be opened and a file that is no picture give an empty value.
CGraphicNamedValue ReadGraphicFile(CTheDocumentImpl& store, const CStringW& name, bool full);
