#include "document/core/jobpaths.h"

namespace {

void SetEntry(SearchPathPair& pair, const QStringList& folders, int entry)
{
    if (entry < 0 || entry >= int(pair.size()))
        return;
    if (pair[std::size_t(entry)] != folders)
        pair[std::size_t(entry)] = folders;
}

} // namespace

SearchPathPair& ImageSearchPaths()
{
    static SearchPathPair paths;
    return paths;
}

SearchPathPair& GraphicSearchPaths()
{
    static SearchPathPair paths;
    return paths;
}

SearchPathPair& TemplateSearchPaths()
{
    static SearchPathPair paths;
    return paths;
}

void SetJobImageSearchPaths(const QStringList& folders, int entry) { SetEntry(ImageSearchPaths(), folders, entry); }
void SetJobGraphicSearchPaths(const QStringList& folders, int entry) { SetEntry(GraphicSearchPaths(), folders, entry); }
void SetJobTemplateSearchPaths(const QStringList& folders, int entry) { SetEntry(TemplateSearchPaths(), folders, entry); }
