#pragma once

// The group pages of a job file: the records in the order they were added, an index by page
// id, one by key (exact text) and the links between pages and the images they list, with
// the archive form of the whole list.

#include "document/groups/group.h"
#include "foundation/objectid.h"
#include "foundation/objectlinksmanymany.h"

#include <QList>

#include <list>
#include <map>
#include <utility>

class Archive;

class CGroupsList {
    using Pages = std::list<std::pair<CObjectID, CGroupPage>>;

public:
    CGroupsList();
    ~CGroupsList();
    CGroupsList(const CGroupsList&) = delete;
    CGroupsList& operator=(const CGroupsList&) = delete;

    // Adds a page of a new id; for a listed id replaces its record, the key index and the
    // image links following the new record.
    void Set(const CObjectID& page, const CGroupPage& record);
    // A page the list does not hold raises CMyException E_INVALIDARG. A key or image list
    // changed in place leaves the indexes behind: change those through Set or SetKey.
    CGroupPage& Get(const CObjectID& page);
    const CGroupPage& Get(const CObjectID& page) const;
    void SetKey(const CObjectID& page, const CStringW& key);
    // Takes out the page with its index entries and image links; a missing page raises
    // E_INVALIDARG.
    void Remove(const CObjectID& page);
    void Clear();

    bool Contains(const CObjectID& page) const { return m_byId.count(page) != 0; }
    int GetCount() const { return int(m_pages.size()); }
    // In CObjectID order.
    QList<CObjectID> GetIds() const;
    // The page whose key is exactly the text; the empty id when none.
    CObjectID FindByKey(const CStringW& key) const;
    // Each image of the page once, in id order; each page of the image once, in id order.
    QList<CObjectID> GetPageImages(const CObjectID& page) const;
    QList<CObjectID> GetImagePages(const CObjectID& image) const;

private:
    void EnterKey(const CObjectID& page, const CStringW& key);
    void DropKey(const CObjectID& page, const CStringW& key);
    void LinkImages(const CObjectID& page, const CGroupPage& record);

    Pages m_pages;
    std::map<CObjectID, Pages::iterator> m_byId;
    std::map<CStringW, CObjectID> m_byKey;
    CObjectLinksManyMany m_pageImages; // (page, image)
};

// u16 schema 0x0100 | u32 count | per page in id order: page id, group page record.
Archive& operator<<(Archive& ar, const CGroupsList& list);
// Empties the list first and sets each page read; another major version raises
// Archive::BadSchema. A failure part-way leaves the pages read so far.
Archive& operator>>(Archive& ar, CGroupsList& list);
