/*
 * Copies the group pages of one document store into another and builds a page's folder path.
 * MergeGroups hands the source's pages one at a time to MergeGroup, which finds the target folder
 * through the caller's maps, takes or adds the page there and writes its parts through the store.
 * Folder, image and subject ids pass through Mapped, and an empty result means the thing was not
 * merged.
 */
#include "document/groups/groupmerge.h"

#include "document/groups/group.h"
#include "document/store/documentimpl.h"

#include <QString>

#include <set>

namespace {

// The target id of a source id; empty when the merge has none for it.
CObjectID Mapped(const std::map<CObjectID, CObjectID>& map, const CObjectID& id)
{
    if (id.IsEmpty())
        return CObjectID();
    const auto found = map.find(id);
    return found == map.end() ? CObjectID() : found->second;
}

} // namespace

namespace groups {

CStringW GetGroupFolderPath(CTheDocumentImpl& store, const CObjectID& group)
{
    QString path;
    std::set<CObjectID> seen; // a looping tree ends where it repeats
    // Climbs from the page's folder to the top, putting each name in front: "Sport", then "Clubs,
    // Sport", then "School, Clubs, Sport".
    for (CObjectID folder = store.GetGroupFolder(group); !folder.IsEmpty() && seen.insert(folder).second;
         folder = store.GetParentFolder(folder)) {
        const QString name = QString::fromStdU16String(store.GetFolderName(folder));
        path = path.isEmpty() ? name : name + QStringLiteral(", ") + path;
    }
    return path.toStdU16String();
}

void MergeGroups(CTheDocumentImpl& store, CTheDocumentImpl& source, GroupMergeMaps& maps)
{
    for (const CObjectID& group : source.GetGroups())
        MergeGroup(store, source, group, maps);
}

// Two source pages can reach one target folder. The second then finds the page filled by the
// first: its description and versions replace the earlier ones, its images are added, and copies
// already set stay.
CObjectID MergeGroup(CTheDocumentImpl& store, CTheDocumentImpl& source, const CObjectID& group,
                     GroupMergeMaps& maps)
{
    CTheDocumentImpl& from = source;
    const CObjectID folder = Mapped(maps.folders, from.GetGroupFolder(group));
    if (folder.IsEmpty())
        return CObjectID();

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
        // Set as a whole, so it replaces the rows the target had; a source without rows leaves
        // them alone. A subject missing from the map keeps its position, with an empty subject id.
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

    // Pages left out above get no entry.
    maps.groups[group] = target;
    return target;
}

} // namespace groups
