#include "document/core/jobpaths.h"

SearchPathPair& JobSearchPaths(SearchPathKind kind)
{
    static std::array<SearchPathPair, 3> pairs;
    return pairs[std::size_t(kind)];
}

void SetJobSearchPaths(SearchPathKind kind, const QStringList& folders, int entry)
{
    SearchPathPair& pair = JobSearchPaths(kind);
    if (entry < 0 || entry >= int(pair.size()))
        return;
    if (pair[std::size_t(entry)] != folders)
        pair[std::size_t(entry)] = folders;
}
