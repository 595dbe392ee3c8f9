#pragma once

// The group pages of a job file (the storage "#Group" with its stream "@List") and their
// links to folders, which the people part keeps and stores with the folders.

#include "document/groups/group.h"
#include "document/groups/groupnames.h"
#include "document/groups/groupslist.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"
#include <QList>

class CPeopleWkz;
class CWkzStoreContext;

class CGroupsWkz : CStorePart {
public:
    CGroupsWkz(CWkzStoreContext& context, CPeopleWkz& people);
    ~CGroupsWkz();

    // "#Group", in the container's order, after the folders; reset empties the pages. A list
    // of another major version is refused with Archive::BadSchema and never written over.
    // A list older than 0x110 is converted (folders of several pages split) without events
    // and without marking the job modified.
    void Load();
    void Save();
    void Reset();

    // A page the job does not hold raises CMyException E_INVALIDARG from the list, except
    // where only links are read (folder, folder path, image ids), which answer empty.
    // The group operations of the store, as their table lists them.
#define STORE_OP(kind, ret, name, params, args) ret name params;
#include "document/store/ops/groups.def"

    const CGroupsList& List() const { return m_list; }

private:
    void ConvertOlderPages();
    void Changed();
    // Changes the stored page, fires the events in their order and marks the job modified.
    template <class Change, class... Events>
    void ChangePage(const CObjectID& group, Change change, Events&&... events);

    CWkzStoreContext& m_context;
    CPeopleWkz& m_people;
    CGroupsList m_list;
    // The stored list is of a version this program does not know.
    bool m_refused = false;
};
