#pragma once

// The group pages of an SQL job: their caches and indexes, reads and writes.
//
// Every cache is filled on first use and kept up to date by this part's own writers; it
// holds the open job only and is emptied by Reset. Changes made by other workstations
// become visible after the next reset (a refresh of the job).

#include "document/groups/group.h"
#include "document/groups/groupnames.h"
#include "document/people/sqlpeopleindex.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <map>
#include <set>
#include <vector>

class CSqlStoreContext;

class CGroupsSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CGroupsSql();

    // Forgets everything read: the next use reads again.
    void Reset();
    // After the folder's row was deleted: the folder indexes forget the folder and the
    // pages that were in it, so that those pages' folders are read again.
    void FolderRemoved(const CObjectID& folder);

    // The group operations of the store, as their table lists them.
#define STORE_OP(kind, ret, name, params, args) ret name params;
#include "document/store/ops/groups.def"

private:
    // What an SQL job keeps of a page: no reserved values, detail values or image layouts.
    struct PageRecord {
        CStringW key;
        CGroupDescription description;
        QList<CGroupImage> images;
        CGroupVersions versions;
        CGroupNames names;
        CGroupCopies copies;
    };

    PageRecord& GetGroupRecord(const CObjectID& group);
    // Links the page to each listed image whose pages are known.
    void LinkKnownImages(const CObjectID& page, const QList<CGroupImage>& images);
    PageRecord ReadGroupRecord(const CObjectID& group);
    const std::vector<CObjectID>& GetGroupIdList();
    QList<CObjectID> QueryItemGroups(const CObjectID& item, const CStringW* subType);

    std::vector<CObjectID> m_ids;
    bool m_idsStale = true;
    bool m_idsSorted = false;
    std::map<CObjectID, PageRecord> m_records;
    // Page -> folder and folder -> page (empty: a known "none").
    CIdEntryIndex m_pageFolder;
    CIdEntryIndex m_folderPage;
    // Image -> pages, with page -> images; an image has an entry once its pages were read.
    CIdLinkIndex m_imageLinks;
};
