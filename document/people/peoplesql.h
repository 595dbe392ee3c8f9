#pragma once

// The SQL part of people: subjects, families, family sets and folders in the job database,
// and the subject lookup. Each kind's rows are read through caches that the part's own
// writes keep in step; changes of other workstations are seen after a reset. Every write
// reaches the database first; caches change and events fire only after it succeeded
// (after the commit where a transaction is used).
//
// Opening a big job reads each kind of cache with one statement for the whole job on its
// first miss, so that walking every object costs the same few statements however many the
// job holds; a miss after that (a row another workstation added since) reads the one row.
//
// The operations carry the names of the store interface, except those all three kinds
// answer alike, which take the kind (peoplesql.cpp). Their bodies live in subjectssql.cpp,
// familiessql.cpp, folderssql.cpp and lookupsql.cpp, the SQL the kinds share in
// peoplesqlkind.h, and what the job file answers alike in peopleanswers.h.

#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/people/peoplekind.h"
#include "document/store/peopletypes.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <QList>
#include <QSharedPointer>

#include <functional>
#include <memory>
#include <set>

class CSqlStoreContext;
class Event;

class CDetailsFields;
class CDetailsSetup;
class CFieldStorageSplit;
namespace sql {
class Result;
class Statement;
} // namespace sql

namespace peoplesql {
template <class Record>
struct KindView;
struct KindText;
} // namespace peoplesql

class CPeopleSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CPeopleSql();

    // Forgets every subject, family and folder read: the next use reads them again.
    void Reset();
    // What follows the subjects' fields or tag set: their sort names and the index by
    // identifying text are made again on next use.
    void DropItemTextCaches();
    // What follows the families' fields: the index by identifying text is made again.
    void ResetFamilyIdIndex();

    // What subjects, families and folders answer alike, keyed by their kind (peoplesql.cpp),
    // as in the job file's part; besides, the job of an object. GetOrCreateKey answers the
    // key as stored (GetKey); RenewKey sends no event; SetKey stores the key, so that giving
    // keyless objects a key works as in a job file.
    using Kind = PeopleObjectKind;
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/people.def"
    CStringW GetOrCreateKey(Kind kind, const CObjectID& id);
    // The first object of the kind in any job with the key; empty when none.
    CObjectID FindByKeyInAnyJob(Kind kind, const CStringW& key);
    // The job of the object; 0 when there is no such object.
    int GetJobOf(Kind kind, const CObjectID& id);
    // The operations of the store interface that the part answers, as their tables list
    // them; those all three kinds answer alike are their tables' STORE_KEYED_OP rows, made
    // from the rows in peoplesql.cpp.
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
#include "document/store/ops/end.def"

private:
    // A new subject in the caches, with the events of its adding.
    void NoteNewItem(CSubjectRecord stored, const CObjectID& folder);
    // New subjects added in batches: made ready here, sent (on any thread the connection
    // runs its statements on), then noted in the caches here. Sending gives the rows made
    // up to the statements: a batch is made again to be sent again.
    struct NewSubjects;
    std::shared_ptr<NewSubjects> MakeNewSubjects(const QList<NewItem>& items);
    void SendNewSubjects(NewSubjects& made);
    QList<CObjectID> NoteNewSubjects(NewSubjects& made);
    struct SubjectCache;
    struct FamilyCache;
    struct FolderCache;

    SubjectCache& Subjects();
    FamilyCache& Families();
    FolderCache& Folders();
    CSubjectRecord& GetCachedItemRecord(const CObjectID& item);
    CFamilyRecord& GetCachedFamilyRecord(const CObjectID& family);
    CFolderRecord& GetCachedFolderRecord(const CObjectID& folder);
    // The record as stored now, read with its rows locked until the transaction ends; the
    // caches are left as they are.
    CSubjectRecord ReadStoredItemRecord(const CObjectID& item);
    CFamilyRecord ReadStoredFamilyRecord(const CObjectID& family);
    CFolderRecord ReadStoredFolderRecord(const CObjectID& folder);
    // What the three answer alike (peoplesqlkind.h): the kind's cache (cacheOf), the read
    // of the job's records (loadJob), the kind's record select and fields, and the reader
    // of its own columns.
    template <class Cache, class Record>
    Record& CachedRecord(Cache& (CPeopleSql::*cacheOf)(), void (*loadJob)(CPeopleSql&),
                         const peoplesql::KindText& kind, const sql::Statement& selectRecord,
                         CDetailsFields CDetailsSetup::*fields,
                         void (*readRow)(sql::Result&, const CFieldStorageSplit&, Record&), const CObjectID& id);
    // Each kind as the keyed operations see it (in the kind's file), and the keyed dispatch.
    peoplesql::KindView<CSubjectRecord> SubjectView();
    peoplesql::KindView<CFamilyRecord> FamilyView();
    peoplesql::KindView<CFolderRecord> FolderView();
    template <class Visit>
    auto WithKind(Kind kind, Visit visit);
    // What follows a change of an object: its change events; and after its detail values
    // changed, what the kind's caches and events make of it.
    void FireChanged(Kind kind, const CObjectID& id);
    void ItemValuesChanged(const CObjectID& item);
    void FamilyValuesChanged(const CObjectID& family);
    void FolderValuesChanged(const CObjectID& folder);

    // What one kind's caches must learn of another kind's changes; each is defined in the
    // file of the caches it changes. A removed subject leaves the member lists, the subject
    // -> families index and the member information; a new subject has no family; a removed
    // folder leaves the subjects' and the families' folder caches.
    void DropItemFromFamilyCaches(const CObjectID& item);
    void NoteNewItemForFamilies(const CObjectID& item);
    void DropFolderFromItemCaches(const CObjectID& folder);
    void DropFolderFromFamilyCaches(const CObjectID& folder);
    // Drops the cached sort name of one subject and marks the identifying texts stale.
    void InvalidateItemTextCache(const CObjectID& item);

    const CDetailsSetup& FieldSets();
    int JobId() const;
    void Fire(Event&& event);

    // Shared pointers, made where their type is complete: each cache is defined in its file.
    std::shared_ptr<SubjectCache> m_subjects;
    std::shared_ptr<FamilyCache> m_families;
    std::shared_ptr<FolderCache> m_folders;
};
