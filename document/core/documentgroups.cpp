// The copy counts of a group page: they read the page from the groups and the ordered group
// products from the orders.

#include "document/core/document.h"

#include "document/groups/group.h"
#include "document/groups/groupcopycounts.h"
#include "document/store/orderobject.h"

#include <QString>



namespace {

constexpr int kCopiesFromNames = CGroupCopies::FromNames;
constexpr int kCopiesFromFolder = CGroupCopies::FromFolder;
constexpr int kCopiesFromOrders = CGroupCopies::FromOrders;

bool SameNoCase(const CStringW& a, const CStringW& b)
{
    // QString folds case by Unicode rules, so letters beyond ASCII match too.
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Picks a source of counts, then fills either perSubject or unassigned, each keyed by version. The
// names, folder and orders modes override the page; any other mode takes the source from the
// page's own settings.
CGroupCopyCounts CTheDocument::GetGroupCopyCounts(const CObjectID& group, int mode)
{
    CGroupCopyCounts counts;
    const CStringW noVersion;
    const auto oneCopy = [&] { return CGroupCopyCounts::Counts{{noVersion, 1}}; };
    CGroupCopies copies;
    int source = mode;
    // The copies record is read only here. The default case below can rely on it, because it is
    // reached only when this branch has run.
    if (mode != kCopiesFromNames && mode != kCopiesFromFolder && mode != kCopiesFromOrders) {
        copies = Impl().GetGroupCopies(group);
        source = copies.CopiesFrom;
    }
    switch (source) {
    case kCopiesFromNames: {
        // The rows only: the page-level names are not counted.
        const CGroupNames names = Impl().GetGroupNames(group);
        for (const CGroupNameRow& row : names.Data().rows) {
            for (const CGroupNamePosition& position : row.names) {
                // A subject's entry is assigned, not added to, so one named in two rows still
                // counts one copy. Other positions add up: three of them give 3.
                if (position.type == CGroupNamePosition::Subject)
                    counts.perSubject[position.subjectId] = oneCopy();
                else
                    counts.unassigned[noVersion] += 1;
            }
        }
        break;
    }
    case kCopiesFromFolder: {
        const CObjectID folder = Impl().GetGroupFolder(group);
        // A page without a folder gives empty counts.
        if (!folder.IsEmpty())
            for (const CObjectID& subject : GetFolderItems(folder))
                counts.perSubject[subject] = oneCopy();
        break;
    }
    case kCopiesFromOrders: {
        const CObjectID folder = Impl().GetGroupFolder(group);
        if (folder.IsEmpty())
            break;
        const CStringW subType = Impl().GetGroupDescription(group).SubType;
        for (const CObjectID& subject : GetFolderItems(folder)) {
            const COrderedProductOptions ordered =
                GetObjectOrderedGroupOptions(COrderObject(COrderObject::Subject, subject));
            for (const auto& [orderedSubType, versions] : ordered) {
                // A subject with no order for this page's sub-type gets no entry at all, unlike in
                // the folder case, where each gets one copy.
                if (!SameNoCase(orderedSubType, subType))
                    continue;
                CGroupCopyCounts::Counts& subjectCounts = counts.perSubject[subject];
                // Sub-types that differ only in case are added together: 2 copies under "Team" and
                // 3 under "TEAM" of one version give 5.
                for (const auto& [version, number] : versions)
                    subjectCounts[version] += number;
            }
        }
        break;
    }
    default:
        counts.unassigned[noVersion] = copies.ExplicitCopies;
        if (source == CGroupCopies::FromExplicitAndExtra)
            counts.unassigned[noVersion] += copies.ExtraCopies;
        break;
    }
    return counts;
}
