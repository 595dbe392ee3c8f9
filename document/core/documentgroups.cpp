// The document's own group operations: the folder path and the copy counts of a page, and
// the merge of another job's group pages. They work through the group operations of the
// store (and of the source's store), never through the document's forwarders.

#include "document/core/document.h"

#include "document/groups/group.h"
#include "document/groups/groupcopycounts.h"
#include "document/orders/orderobject.h"

#include <QString>

#include <set>

namespace {

constexpr int kCopiesFromNames = CGroupCopies::FromNames;
constexpr int kCopiesFromFolder = CGroupCopies::FromFolder;
constexpr int kCopiesFromOrders = CGroupCopies::FromOrders;

bool SameNoCase(const CStringW& a, const CStringW& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

// The target id of a source id; empty when the merge has none for it.
CObjectID Mapped(const std::map<CObjectID, CObjectID>& map, const CObjectID& id)
{
    if (id.IsEmpty())
        return CObjectID();
    const auto found = map.find(id);
    return found == map.end() ? CObjectID() : found->second;
}

} // namespace

CStringW CTheDocument::GetGroupFolderPath(const CObjectID& group)
{
    QString path;
    std::set<CObjectID> seen; // a looping tree ends where it repeats
    for (CObjectID folder = Impl().GetGroupFolder(group); !folder.IsEmpty() && seen.insert(folder).second;
         folder = GetParentFolder(folder)) {
        const QString name = QString::fromStdU16String(GetFolderName(folder));
        path = path.isEmpty() ? name : name + QStringLiteral(", ") + path;
    }
    return path.toStdU16String();
}

CGroupCopyCounts CTheDocument::GetGroupCopyCounts(const CObjectID& group, int mode)
{
    CGroupCopyCounts counts;
    const CStringW noVersion;
    const auto oneCopy = [&] { return CGroupCopyCounts::Counts{{noVersion, 1}}; };
    CGroupCopies copies;
    int source = mode;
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
                if (!SameNoCase(orderedSubType, subType))
                    continue;
                CGroupCopyCounts::Counts& subjectCounts = counts.perSubject[subject];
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

void CTheDocument::MergeGroups(CTheDocument& source, GroupMergeMaps& maps)
{
    for (const CObjectID& group : source.Impl().GetGroups())
        MergeGroup(source, group, maps);
}

CObjectID CTheDocument::MergeGroup(CTheDocument& source, const CObjectID& group, GroupMergeMaps& maps)
{
    CTheDocumentImpl& from = source.Impl();
    const CObjectID folder = Mapped(maps.folders, from.GetGroupFolder(group));
    if (folder.IsEmpty())
        return CObjectID();

    CTheDocumentImpl& store = Impl();
    CObjectID target;
    if (store.FolderHasGroup(folder))
        target = store.GetFolderGroup(folder);
    else
        target = store.AddGroup(folder, CGroupDescription(), CGroupVersions(), CGroupCopies(), QList<CGroupImage>());

    store.SetGroupDescription(target, from.GetGroupDescription(group));
    store.SetGroupVersions(target, from.GetGroupVersions(group));

    // The target's images stay; an image already on the page is not looked for.
    QList<CGroupImage> images = store.GetGroupImages(target);
    for (const CGroupImage& image : from.GetGroupImages(group)) {
        const CObjectID mapped = Mapped(maps.images, image.ImageId);
        if (!mapped.IsEmpty())
            images.append(CGroupImage{mapped, image.Description, CObjectID()});
    }
    store.SetGroupImages(target, images);

    // Faces belong to the source's pictures and the page-level names stay behind.
    const CGroupNames sourceNames = from.GetGroupNames(group);
    if (!sourceNames.IsEmpty()) {
        CGroupNames names;
        for (const CGroupNameRow& row : sourceNames.Data().rows) {
            const int index = names.AppendRow(row.description, row.type);
            for (const CGroupNamePosition& position : row.names) {
                CGroupNamePosition copy;
                copy.type = position.type;
                copy.text = position.text;
                copy.prefix = position.prefix;
                copy.suffix = position.suffix;
                copy.subjectId = Mapped(maps.items, position.subjectId);
                names.AppendName(index, copy);
            }
        }
        store.SetGroupNames(target, names);
    }

    if (store.GetGroupCopies(target).IsEmpty())
        store.SetGroupCopies(target, from.GetGroupCopies(group));

    maps.groups[group] = target;
    return target;
}
