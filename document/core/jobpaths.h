#pragma once

// The application-wide search folders for image, graphic and template files. Each is a
// pair of folder lists: entry 0 the folders of the options, entry 1 the folders of the open
// SQL job (empty while none is open). The job-file store's lookups and the designs read
// both entries. GUI thread only.

#include <QStringList>

#include <array>

using SearchPathPair = std::array<QStringList, 2>;

enum class SearchPathKind { Images, Graphics, Templates };

SearchPathPair& JobSearchPaths(SearchPathKind kind);
inline SearchPathPair& ImageSearchPaths() { return JobSearchPaths(SearchPathKind::Images); }
inline SearchPathPair& GraphicSearchPaths() { return JobSearchPaths(SearchPathKind::Graphics); }
inline SearchPathPair& TemplateSearchPaths() { return JobSearchPaths(SearchPathKind::Templates); }

// The entry (0 or 1) of the kind's pair becomes the list; an index outside the pair is
// ignored.
void SetJobSearchPaths(SearchPathKind kind, const QStringList& folders, int entry);
inline void SetJobTemplateSearchPaths(const QStringList& folders, int entry)
{
    SetJobSearchPaths(SearchPathKind::Templates, folders, entry);
}
