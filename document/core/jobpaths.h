#pragma once

// The application-wide search folders for image, graphic and template files. Each is a
// pair of folder lists: entry 0 the folders of the options, entry 1 the folders of the open
// SQL job (empty while none is open). The job-file store's lookups and the designs read
// both entries. GUI thread only.

#include <QStringList>

#include <array>

using SearchPathPair = std::array<QStringList, 2>;

SearchPathPair& ImageSearchPaths();
SearchPathPair& GraphicSearchPaths();
SearchPathPair& TemplateSearchPaths();

// The entry (0 or 1) of a pair becomes the list; an index outside the pair is ignored.
void SetJobImageSearchPaths(const QStringList& folders, int entry);
void SetJobGraphicSearchPaths(const QStringList& folders, int entry);
void SetJobTemplateSearchPaths(const QStringList& folders, int entry);
