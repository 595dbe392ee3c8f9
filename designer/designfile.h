#pragma once

// Design files: compound files holding "@Header", "@Attributes", "@CutMarks" and the
// "@Images" storage of the versions' objects. Opening them from any source, reading the
// header alone, and making the design of the header's kind.

#include "designer/design.h"
#include "platform/storage/storageapi.h"

class Archive;

// "@Header": "@hqd@", the version word (0x100 to 0x140 by the last non-empty text), type,
// flags, identity (Windows memory order), revision, then description and key, and from
// 0x110 on price code, 0x120 size code, 0x130 item tags, 0x140 default item.
void WriteDesignHeaderTo(Archive& archive, const CDesignHeader& header);
// A header whose magic or version is wrong: E_FILE_INVALID when strict, else the empty
// header. A short stream raises the archive's end-of-file.
CDesignHeader ReadDesignHeaderFrom(Archive& archive, ULONGLONG size, bool strict);

// The compound file of a source. A file that is no compound file gives null, or
// E_FILE_INVALID when strict; a missing one raises STG_E_FILENOTFOUND with its path.
StoragePtr OpenDesignStorage(const CDesignSource& source, bool writable, bool strict);
CDesignHeader ReadDesignHeader(IStorage* storage, bool strict);
// The header of a file; the empty header when the file is no design. `stamp`, when given,
// takes the time and size of the file the header was read from (unset when it cannot).
CDesignHeader ReadDesignFileHeader(const QString& path, StgFileStamp* stamp = nullptr);

// The design of the header's kind, opened; null when the source is no design (or, when
// not strict, marked as none). A header naming no kind is an invalid file.
std::unique_ptr<CDesignTemplate> OpenDesign(const CDesignSource& source, bool writable, bool strict);
// As OpenDesign read-only, raising "Cannot open template file %s." where it gives null.
std::unique_ptr<CDesignTemplate> OpenTemplateFile(const CDesignSource& source);
// A new design of the kind with an empty content.
std::unique_ptr<CDesignTemplate> NewDesign(int type);

// Rewrites a design file without the space its earlier saves left: a copy is written to
// the path with ".cmp" appended and renamed over the file in one step. Any failure, the
// rename's too, is raised and leaves the file as it was.
void CompactDesignFile(const QString& path);
