#pragma once

// The group pages over the store's group operations: the folder path of a page, and the
// merge of another job's pages into this one.

#include "foundation/objectid.h"

#include <map>

class CTheDocumentImpl;

// The maps of a merge that the group step reads (source id -> target id), and the one it
// fills; the merge engine above the document passes its own.
struct GroupMergeMaps {
    const std::map<CObjectID, CObjectID>& folders;
    const std::map<CObjectID, CObjectID>& items;
    const std::map<CObjectID, CObjectID>& images;
    std::map<CObjectID, CObjectID>& groups;
};

namespace groups {

// The names of the page's folder and of its ancestors, from the top of the tree down,
// joined by ", "; empty for a page without a folder.
CStringW GetGroupFolderPath(CTheDocumentImpl& store, const CObjectID& group);
// Every page of the source, in its order, into the page of its merged folder (a new one
// when that folder has none); a page whose folder was not merged is left out. Run after
// folders, subjects and images, whose maps must be complete. Keys are not carried over.
void MergeGroups(CTheDocumentImpl& store, CTheDocumentImpl& source, GroupMergeMaps& maps);
// The target page, or empty when the page was left out.
CObjectID MergeGroup(CTheDocumentImpl& store, CTheDocumentImpl& source, const CObjectID& group,
                     GroupMergeMaps& maps);

} // namespace groups
