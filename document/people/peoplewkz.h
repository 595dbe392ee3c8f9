#pragma once

// The job-file part of the people: the folder, subject and family lists with every link
// table that joins them, the caches built over them, and the store operations of the
// folders, subjects, family sets and families and of the subject lookup (their bodies live
// in folderswkz.cpp, subjectswkz.cpp, familieswkz.cpp and lookupwkz.cpp; what the SQL part
// answers alike in peopleanswers.h). The detail setup the people are read with is the
// details part's; CDetailsStorageWKZ reads and writes both as the "@Details" storage.

#include "document/details/detailswkz.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/people/peoplekind.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/itemrelationships.h"
#include "foundation/objectlinksmanymany.h"
#include "foundation/objectlinksonemany.h"
#include "foundation/objectlinksoneone.h"

#include <QSharedPointer>

#include <map>
#include <set>

class CWkzStoreContext;
class Event;
class LookupSubjectQuery;

// Ids of subjects or families by their identifying text, built on first use.
class CIdentifyingTextIndex {
public:
    bool NeedsRebuild() const { return m_stale; }
    void Invalidate()
    {
        m_entries.clear();
        m_stale = true;
    }
    void Enter(const CStringW& text, const CObjectID& id);
    void Built() { m_stale = false; }
    void Remove(const CObjectID& id);
    // Every id entered under the text, compared without case, in entry order.
    QList<CObjectID> Find(const CStringW& text) const;

private:
    std::multimap<CStringW, CObjectID, NoCaseLess> m_entries;
    bool m_stale = true;
};

class CPeopleWkz : CStorePart {
public:
    // Events and the modified flag go through the context; every change marks the job
    // modified after its events. The setup comes from the details part; the part installs
    // the context's hooks for changes of the subject and family fields.
    CPeopleWkz(CWkzStoreContext& context, CDetailsWkz& details);
    ~CPeopleWkz();

    CDetailsWkz& GetDetails() const { return m_details; }
    // Whether an image belongs to the job, as the image part answers; until it does, links
    // to images are kept as read.
    bool ImageExists(const CObjectID& image) const;
    // Empties the people (a closed or new job).
    void Reset();
    // Reads and writes "@Details" of the job's root storage.
    void Load();
    void Save();

    // The job's height indicators are kept in the root stream "@HeightSettings", which the
    // store reads and writes among its root streams.
    void LoadHeightSettings();
    void SaveHeightSettings();

    // What subjects, families and folders answer alike, keyed by their kind as in the SQL
    // part (peoplewkz.cpp). The ids come in list order; GetOrCreateKey gives an object
    // without a key a new one first (RenewKey); RenewKey sends the object's change event
    // (FolderChangedEvent for a folder). Every change marks the job modified after its events.
    using Kind = PeopleObjectKind;
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/people.def"
    CStringW GetOrCreateKey(Kind kind, const CObjectID& id);

    // The operations of the store interface that the part answers, as their tables list
    // them (their bodies in folderswkz.cpp, subjectswkz.cpp, familieswkz.cpp, lookupwkz.cpp
    // and imagefolderswkz.cpp; the tables' STORE_KEYED_OP rows made from the rows in
    // peoplewkz.cpp). Of these:
    // GetItemFolderSet, GetItemRelationships: the memberships (own folder included) and the
    // relationship folders.
    // CreateLookupSubjectQuery: every subject is tested in memory, in list order, and answered
    // once, under the first attribute that starts with the text.
    // Images and folders, which only a job file keeps: the folder an image is assigned to, and
    // the one image that represents a folder. The empty folder clears an assignment, the empty
    // image a representation.
    // GetImagesAssignedToFolder: the images assigned to the folder, then the image that
    // represents it.
    // SetFolderImage: an image represents one folder at most: it leaves the one it represented.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/folders.def"
#include "document/store/ops/subjects.def"
#include "document/store/ops/subjectids.def"
#include "document/store/ops/heights.def"
#include "document/store/ops/familysets.def"
#include "document/store/ops/families.def"
#include "document/store/ops/familyids.def"
#include "document/store/ops/inserts.def"
#include "document/store/ops/imagefolders.def"
#include "document/store/ops/end.def"

    // The people lists and links, for the storage and for the store's own code.
    CFoldersList folders;
    CObjectLinksOneMany folderParents;   // folder -> parent, top level -> empty id
    CObjectLinksOneMany imageFolders;    // image -> folder
    CObjectLinksOneOne folderImages;     // folder <-> its image
    CObjectLinksManyMany itemFolders;    // (subject, further folder)
    CObjectLinksOneMany itemHome;        // subject -> own folder
    CItemRelationships relationships;    // subject, folder, text
    CObjectLinksManyMany familyFolders;  // (family, further folder)
    CObjectLinksOneMany familyHome;      // family -> own folder
    CObjectLinksOneMany groupFolders;    // group page -> folder
    CObjectLinksOneMany compositeFolders; // composite -> folder

    CItemsList items;
    CFamilySetsTable familySets;
    CFamiliesList families;
    CObjectLinksOneMany familySet;       // family -> set, no set -> empty id
    CObjectLinksManyMany familyMembers;  // (subject, family)
    CFamilyMemberInfoMap memberInfo;

    // Drops the sort names and marks the subject identifying-text index for rebuilding.
    void DropItemTextCaches();
    void ResetFamilyIdIndex() { m_familyIdIndex.Invalidate(); }
    // Makes the folder tree a forest again: a folder whose ancestors lead back to itself is
    // moved to the top level. Answers whether anything was changed.
    bool RepairFolderTree();

private:
    template <class E, class... Args>
    void Fire(Args&&... args)
    {
        E event(std::forward<Args>(args)...);
        FireEvent(event);
    }
    void FireEvent(Event& event);
    void Changed();
    // Sends the event of a change to one object, then the list event of its kind, and marks
    // the job modified.
    template <class Change, class List, class... Args>
    void ObjectChanged(Args&&... args)
    {
        Fire<Change>(std::forward<Args>(args)...);
        Fire<List>();
        Changed();
    }
    // Sends the events of a change to a subject's or family's link with a folder: the
    // change's own, the link's, the kind's list event and the folders' list event; then
    // marks the job modified.
    template <class Change, class Link, class List>
    void FolderLinkChanged(const CObjectID& object, const CObjectID& folder)
    {
        Fire<Change>(object, folder);
        Fire<Link>(object, folder);
        Fire<List>();
        Fire<FolderEvent>();
        Changed();
    }
    // Links the object to the folder (the empty folder unlinks it), then sends the link's
    // event and marks the job modified.
    template <class LinkEvent>
    void SetFolderLink(CObjectLinksOneMany& links, const CObjectID& object, const CObjectID& folder)
    {
        if (folder.IsEmpty())
            links.RemoveChild(object);
        else
            links.SetParent(object, folder);
        Fire<LinkEvent>(object, folder);
        Changed();
    }
    // A subject's or family's links with folders: its further folders and its own folder,
    // and the events of their changes (the link's own, the link's, the kind's list event).
    template <class AddEvent, class RemoveEvent, class LinkEvent, class ListEvent>
    struct FolderMembership {
        using Added = AddEvent;
        using Removed = RemoveEvent;
        using Link = LinkEvent;
        using List = ListEvent;
        CObjectLinksManyMany& further;
        CObjectLinksOneMany& home;
    };
    // Calls visit with the FolderMembership of a subject or a family; a folder has none
    // (E_INVALIDARG).
    template <class Visit>
    auto WithMembership(Kind kind, Visit visit);
    // What subjects and families answer alike about their folders (peoplewkz.cpp), under
    // the names of the store interface's subject and family operations.
    void AddToFolder(Kind kind, const CObjectID& id, const CObjectID& folder);
    bool IsInFolder(Kind kind, const CObjectID& id, const CObjectID& folder);
    // Leaving the own folder leaves it as the home too.
    void RemoveFromFolder(Kind kind, const CObjectID& id, const CObjectID& folder);
    QList<CObjectID> GetFolderSet(Kind kind, const CObjectID& id);
    void SetHomeFolder(Kind kind, const CObjectID& id, const CObjectID& folder);
    CObjectID GetHomeFolder(Kind kind, const CObjectID& id);
    QList<CObjectID> GetIdsWithoutFolder(Kind kind);
    // Subjects or families (not folders) whose identifying text is the text, without case.
    QList<CObjectID> FindByIdText(Kind kind, const CStringW& text);

    // A new record as its list takes it: an id the list holds already, or none, is replaced
    // by a fresh one without a GID, so that no two records share an id; the creation stamp
    // is set when absent.
    template <class Record, class List>
    static Record NewRecord(const Record& record, const List& list)
    {
        Record added = record;
        if (added.Id.IsEmpty() || list.Contains(added.Id)) {
            added.Id = NewGuidId();
            added.Gid.clear();
        }
        added.Created.StampIfAbsent();
        return added;
    }
    const CDetailsSetup& Setup() const { return m_details.setup; }
    // Calls visit with the kind's list (items, families, folders).
    template <class Visit>
    auto WithKind(Kind kind, Visit visit);
    // Sends the kind's change and list events for the object and marks the job modified.
    void FireChanged(Kind kind, const CObjectID& id);
    // Sends the event of a change that the kind's list does not show (ChangeItemEvent,
    // ChangeFamilyEvent, FolderChangedEvent) and marks the job modified.
    void FireRecordChanged(Kind kind, const CObjectID& id);
    // What follows new detail values of the object.
    void ValuesChanged(Kind kind, const CObjectID& id);
    void DropItemText(const CObjectID& item);
    // Sets one of a folder's online flag sets. A job file has no place for them: the user is
    // told once per job rather than finding them gone after the next open.
    void SetFolderOnlineFlags(const CObjectID& folder, DWORD CFolderRecord::*member, DWORD flags);

    CWkzStoreContext& m_context;
    CDetailsWkz& m_details;
    std::map<CObjectID, CStringW> m_sortNames;
    CIdentifyingTextIndex m_itemIdIndex;
    CIdentifyingTextIndex m_familyIdIndex;
    bool m_onlineFlagsToldOf = false;
    HeightSettings m_heightSettings;
};

// The notice given when online flags are set on a folder of a job file.
constexpr const char* OnlineFlagsNotKeptText =
    "The online settings of folders are kept only in jobs held in the database. "
    "This job file will not keep them when it is saved.";
