#include "document/core/jobdesigns.h"

#include "designer/designs.h"
#include "document/core/jobpaths.h"
#include "foundation/pathsettings.h"

namespace {

// List 0 is the designs folders of the options, list 1 the open SQL job's template folders.
QStringList TemplateFolderList(int list)
{
    if (list == 0)
        return SearchPaths(SearchPathList::Designs);
    return list == 1 ? TemplateSearchPaths()[1] : QStringList();
}

DesignKeyMap ToKeyMap(const DesignKeyNameMap& map)
{
    DesignKeyMap result;
    for (const auto& [key, name] : map)
        result.emplace(key.toStdU16String(), name.toStdU16String());
    return result;
}

} // namespace

void DesignsDeleter::operator()(CDesigns* designs) const { delete designs; }

CDesigns* GetOrCreateJobDesigns(DesignsHolder& holder)
{
    if (!holder) {
        CDesigns::SetFolderLists(TemplateFolderList);
        holder.reset(CDesigns::Create().release());
    }
    return holder.get();
}

DesignKeyMaps BuildDesignKeyMaps(CDesigns* designs)
{
    DesignKeyMaps maps;
    if (!designs)
        return maps;
    maps.layouts = ToKeyMap(CDesigns::GetKeyMap(designs->GetSet(0), QString()));
    maps.items = ToKeyMap(CDesigns::GetKeyMap(designs->GetSet(1), QString()));
    return maps;
}
