/*
 * Holds a job's folders, items, families, tags and field setup in memory and moves them to and
 * from the "@Details" structured storage. CWkzPeople owns the tables, plus text caches derived
 * from them that must be dropped when their sources change. CDetailsStorageWKZ fills and writes
 * those tables directly: loading takes the setup first, then the lists, then the links, and cuts a
 * number of links whose ends are not in the lists. The CTheDocumentWKZ methods work on the one
 * m_people object; the setters here change memory, and SaveDetails carries the result to storage.
 */
#include "document/core/documentdetailswkz.h"

#include "document/store/documentevents.h"
#include "document/store/documentimpl.h"
#include "document/core/documentwkz.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"


#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"


// An existing stamp is left as it is, so this can be called again on the same object without
// moving its creation time.
void StampIfAbsent(CreatedStamp& stamp)
{
    if (!stamp.Unstamped)
        return;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The three-argument QTime sets the milliseconds to zero, so 10:15:42.730 is stamped as
    // 10:15:42.000.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    stamp.Stamp(now, GetUserAtComputer());
}

// The set yields its tags sorted and without duplicates, so equal sets give equal text whatever
// order the tags were added in.
CStringW JoinTags(const std::set<CStringW>& tags)
{
    CStringW text;
    // A flag is used rather than a test for empty text, because an empty first tag must still be
    // followed by its tab: the set of "" and "a" gives a tab and then "a".
    bool first = true;
    for (const CStringW& tag : tags) {
        if (!first)
            text += u'\t';
        text += tag;
        first = false;
    }
    return text;
}

// Works on a copy of the text, from which each ExtractToken call takes one token until nothing is
// left. Repeated tags collapse in the set, and empty text gives an empty set.
std::set<CStringW> SplitTags(const CStringW& text)
{
    std::set<CStringW> tags;
    CStringW rest = text;
    while (!rest.empty())
        tags.insert(ExtractToken(rest, u'\t'));
    return tags;
}

// Identifying-text index

void CIdentifyingTextIndex::Enter(const CStringW& text, const CObjectID& id)
{
    m_entries.emplace(text, id);
}

// Entries are keyed by text, not by ID, so the whole index is walked. The iterator comes from
// erase after a removal, since the erased one is no longer valid.
void CIdentifyingTextIndex::Remove(const CObjectID& id)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second == id ? m_entries.erase(it) : std::next(it);
}

// Gives the IDs entered under exactly this key, and an empty list when there are none.
QList<CObjectID> CIdentifyingTextIndex::Find(const CStringW& text) const
{
    QList<CObjectID> found;
    const auto range = m_entries.equal_range(text);
    for (auto it = range.first; it != range.second; ++it)
        found.append(it->second);
    return found;
}

// The people

CWkzPeople::CWkzPeople(CTheDocumentImpl& store, std::function<void()> markModified)
    : m_store(store), m_markModified(std::move(markModified))
{
}

// Empties the tables and the caches built on them, but keeps the callbacks, so the same object can
// be loaded again. It does not call Changed. A new table member has to be cleared here too, or its
// content would carry over into the next load.
void CWkzPeople::Reset()
{
    setup = CDetailsSetup();
    jobValues.Clear();
    fileFieldsValues = CDetailsFieldsValues();
    jobTags.clear();
    folders.Clear();
    folderParents.Clear();
    imageFolders.Clear();
    folderImages.Clear();
    itemFolders.Clear();
    itemHome.Clear();
    relationships.Clear();
    familyFolders.Clear();
    familyHome.Clear();
    groupFolders.Clear();
    compositeFolders.Clear();
    items.Clear();
    familySets.Clear();
    families.Clear();
    familySet.Clear();
    familyMembers.Clear();
    memberInfo.Clear();
    DropItemTextCaches();
    m_familyIdIndex.Invalidate();
    m_onlineFlagsToldOf = false;
}

// Gives a new ID to each field that lacks one. Existing IDs stay, because values are looked up by
// field ID and a new one would cut a field off from its stored values.
void CWkzPeople::EnsureFieldIds(CDetailsFields& fields)
{
    bool complete = true;
    for (int i = 0; i < fields.GetCount() && complete; ++i)
        complete = !fields.GetAt(i).Id.IsEmpty();
    // A list that needs nothing stays shared with its source.
    if (complete)
        return;
    CDetailsFields ensured;
    for (int i = 0; i < fields.GetCount(); ++i) {
        CDetailsField field = fields.GetAt(i);
        if (field.Id.IsEmpty())
            field.Id = NewGuidId();
        ensured.Add(field);
    }
    fields = ensured;
}

// Works on the stored setup, so the caller's copy does not receive the new field IDs. The caches
// go last, once the new fields are in place.
void CWkzPeople::SetDetailsSetup(const CDetailsSetup& newSetup)
{
    setup = newSetup;
    for (CDetailsFields* fields : {&setup.FileFields, &setup.FolderFields, &setup.ItemFields,
                                   &setup.FamilyFields, &setup.ImageFields})
        EnsureFieldIds(*fields);
    DropItemTextCaches();
    m_familyIdIndex.Invalidate();
}

void CWkzPeople::DropItemTextCaches()
{
    m_sortNames.clear();
    m_itemIdIndex.Invalidate();
}

// Only this item's sort name is erased, but the ID index is invalidated as a whole.
void CWkzPeople::DropItemText(const CObjectID& item)
{
    m_sortNames.erase(item);
    m_itemIdIndex.Invalidate();
}

void CWkzPeople::Changed()
{
    // The callback may be unset, and calling an empty std::function would throw.
    if (m_markModified)
        m_markModified();
}

void CWkzPeople::FireEvent(Event& event)
{
    m_store.FireEvent(event);
}

// Returns whether a link was cut; marking the document as modified is left to the caller. Example:
// A lies in B, B in A, and C in A. The walk from A goes to B and back to A, so A moves to the top
// level; B then stays in A, and C stays in A as well.
bool CWkzPeople::RepairFolderTree()
{
    // A folder whose walk up meets itself closes a cycle: cutting its link to the top
    // level breaks it, and the folders below it keep their places.
    bool repaired = false;
    for (const CObjectID& folder : folderParents.GetAllChildren()) {
        // Holds the folders met on this walk. Without it, a walk that starts below a cycle would
        // circle for ever, since it never comes back to its own start.
        std::set<CObjectID> seen{folder};
        CObjectID p = folderParents.GetParent(folder);
        while (!p.IsEmpty()) {
            if (p == folder) {
                folderParents.SetParent(folder, CObjectID());
                repaired = true;
                break;
            }
            if (!seen.insert(p).second)
                break; // a cycle above this folder: its own members are cut in turn
            p = folderParents.GetParent(p);
        }
    }
    return repaired;
}

// The "@Details" storage

namespace {

// Structured storage requires exclusive sharing for substorages and streams, in read mode too, so
// an element must be released before it can be opened again.
constexpr DWORD kOpenRead = STGM_SHARE_EXCLUSIVE | STGM_READ;
constexpr DWORD kOpenWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
// STGM_CREATE replaces an element that already has the name, so old content is lost.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr WORD kSchema1 = 0x0100;
constexpr WORD kSchema2 = 0x0200;
constexpr WORD kSchema3 = 0x0300;

void ReadSchemaMajor1(Archive& ar)
{
    // Only the high byte counts: 0x0105 is accepted as major 1, while 0x0200 is refused.
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
}

// Save uses this to pick the schema: a tag set equal to a newly built one needs no space in the
// stream.
bool IsDefaultTagSet(const CDetailsTagSet& tags)
{
    return tags == CDetailsTagSet();
}

} // namespace

// Creates the storage only if it was not found, the caller asked for it and the document is
// writable. Any other failure, such as a sharing conflict, goes to CHECK_HR and is not covered up
// by a new, empty storage.
StoragePtr CDetailsStorageWKZ::OpenStorage(const StoragePtr& parent, const QString& name, bool create)
{
    if (!parent)
        THROW_HR(E_POINTER);
    StoragePtr storage;
    HRESULT hr = parent->OpenStorage(name, m_readOnly ? kOpenRead : kOpenWrite, &storage);
    if (hr == STG_E_FILENOTFOUND && create && !m_readOnly)
        hr = parent->CreateStorage(name, kCreate, &storage);
    CHECK_HR(hr);
    return storage;
}

// Follows the same rules as OpenStorage. An existing stream is opened with its old content, so a
// writer must start at 0 and truncate when done.
StreamPtr CDetailsStorageWKZ::OpenStream(const StoragePtr& parent, const QString& name, bool create)
{
    if (!parent)
        THROW_HR(E_POINTER);
    StreamPtr stream;
    HRESULT hr = parent->OpenStream(name, m_readOnly ? kOpenRead : kOpenWrite, &stream);
    if (hr == STG_E_FILENOTFOUND && create && !m_readOnly)
        hr = parent->CreateStream(name, kCreate, &stream);
    CHECK_HR(hr);
    return stream;
}

// In contrast to OpenStream, this starts from an empty stream even if the name is taken.
StreamPtr CDetailsStorageWKZ::CreateStream(const StoragePtr& parent, const QString& name)
{
    StreamPtr stream;
    CHECK_HR(parent->CreateStream(name, kCreate, &stream));
    return stream;
}

namespace {

// A link stream: u16 schema 0x0100 | the table record (which opens with its own schema).
template <class Table>
void LoadLinks(const StoragePtr& storage, const QString& name, Table& table,
               const std::function<StreamPtr(const QString&)>& open)
{
    // A missing stream is normal, as SaveLinks creates none for an empty table; the table then
    // keeps the state it came with.
    if (!StorageHasStream(storage.get(), name))
        return;
    ArchiveStream ar(open(name));
    ReadSchemaMajor1(ar);
    ar >> table;
}

// Nothing is created for an empty table; an existing stream is rewritten, so an emptied
// table does not leave its old links behind.
template <class Table>
void SaveLinks(const StoragePtr& storage, const QString& name, const Table& table, bool empty,
               const std::function<StreamPtr(const QString&)>& open)
{
    if (empty && !StorageHasStream(storage.get(), name))
        return;
    ArchiveStream ar(open(name));
    // Writing starts over the old content and the final Truncate cuts the rest: if 200 bytes
    // shrink to 120, the last 80 would otherwise stay behind the new record.
    ar.Seek(0, 0);
    ar.WriteSchema(kSchema1);
    ar << table;
    ar.Truncate();
}

} // namespace

// "@Attributes": u16 schema 0x100..0x300 | job, folder, subject, image field lists |
// folder and subject tag sets | 0x200+: image tag set | 0x300: family fields, family tags.
// "@File": u16 schema 0x100 or 0x200 | job values | fields and values | 0x200: job tags.
void CDetailsStorageWKZ::Load(CWkzPeople& people)
{
    namespace N = DetailsStorageName;
    // A job without this storage is not an error; the tables simply stay as they were passed in.
    if (!StorageHasSubStorage(m_root.get(), N::Details()))
        return;
    const StoragePtr details = OpenStorage(m_root, N::Details(), false);
    {
        ArchiveStream ar(OpenStream(details, N::Attributes(), false));
        // Each major version only appends to the one before, so the reads below are cumulative:
        // 0x0200 adds the image tags, 0x0300 adds the family parts after them.
        const int major = ar.ReadSchema() >> 8;
        if (major < 1 || major > 3)
            THROW_BAD_SCHEMA();
        CDetailsSetup& setup = people.setup;
        ar >> setup.FileFields >> setup.FolderFields >> setup.ItemFields >> setup.ImageFields;
        ar >> setup.FolderTags >> setup.ItemTags;
        if (major >= 2)
            ar >> setup.ImageTags;
        if (major >= 3)
            ar >> setup.FamilyFields >> setup.FamilyTags;
    }
    // Passing the setup through the setter fills in missing field IDs and drops the caches. The
    // copy keeps the setter from assigning the member to itself.
    people.SetDetailsSetup(CDetailsSetup(people.setup));

    // The job's own values are read inside this branch as well. Save creates the folder storage
    // before it writes the file stream, so a saved job has both.
    if (StorageHasSubStorage(details.get(), N::Folders())) {
        if (StorageHasStream(details.get(), N::File())) {
            ArchiveStream ar(OpenStream(details, N::File(), false));
            const int major = ar.ReadSchema() >> 8;
            if (major != 1 && major != 2)
                THROW_BAD_SCHEMA();
            ar >> people.jobValues >> people.fileFieldsValues;
            if (major == 2)
                ar >> people.jobTags;
        }
        const StoragePtr folders = OpenStorage(details, N::Folders(), false);
        const auto open = [&](const QString& name) { return OpenStream(folders, name, false); };
        if (StorageHasStream(folders.get(), N::List())) {
            ArchiveStream ar(open(N::List()));
            ReadSchemaMajor1(ar);
            ar >> people.folders;
        }
        // Without folders there is nothing for these links to point at, so their streams are not
        // read.
        if (people.folders.GetCount() != 0) {
            LoadLinks(folders, N::Links(), people.folderParents, open);
            LoadLinks(folders, N::LinksImagesFolder(), people.imageFolders, open);
            LoadLinks(folders, N::LinksFolderImage(), people.folderImages, open);
            LoadLinks(folders, N::LinksSubjects(), people.itemFolders, open);
            LoadLinks(folders, N::LinksSubjectsHome(), people.itemHome, open);
            LoadLinks(folders, N::LinksSubjectsRelationships(), people.relationships, open);
            LoadLinks(folders, N::LinksFamilies(), people.familyFolders, open);
            LoadLinks(folders, N::LinksFamiliesHome(), people.familyHome, open);
            LoadLinks(folders, N::LinksGroups(), people.groupFolders, open);
            LoadLinks(folders, N::LinksComposites(), people.compositeFolders, open);
        }
        // Folders with no stored parent get an explicit entry with an empty ID, which stands for
        // the top level.
        for (const CObjectID& folder : people.GetFolders())
            if (!people.folderParents.HasParent(folder))
                people.folderParents.SetParent(folder, CObjectID());
        // The result is ignored, so a repair made while loading does not mark the document as
        // changed.
        people.RepairFolderTree();
        for (const CObjectID& folder : people.imageFolders.GetParents()) {
            if (!people.folders.Contains(folder)) {
                people.imageFolders.RemoveParent(folder);
                continue;
            }
            // Without the callback there is no way to tell which images exist, so the image links
            // are kept unchecked.
            if (!people.imageExists)
                continue;
            for (const CObjectID& image : people.imageFolders.GetChildren(folder))
                if (!people.imageExists(image))
                    people.imageFolders.RemoveChild(image);
        }
        for (CObjectLinksOneMany* home : {&people.itemHome, &people.familyHome})
            for (const CObjectID& folder : home->GetParents())
                if (!people.folders.Contains(folder))
                    home->RemoveParent(folder);
    }

    if (StorageHasSubStorage(details.get(), N::Subjects())) {
        const StoragePtr subjects = OpenStorage(details, N::Subjects(), false);
        if (StorageHasStream(subjects.get(), N::List())) {
            ArchiveStream ar(OpenStream(subjects, N::List(), false));
            ReadSchemaMajor1(ar);
            ar >> people.items;
        }
    }
    // This runs outside the branch above on purpose of order: the items must be loaded before
    // links can be checked against them. With no item list at all, the links collected here are
    // all dropped. An item can be in the collection more than once, since three tables feed it.
    QList<CObjectID> linked = people.itemFolders.GetAllLefts();
    linked += people.itemHome.GetAllChildren();
    linked += people.relationships.GetItemPerLink();
    for (const CObjectID& item : linked) {
        if (people.items.ItemExists(item))
            continue;
        people.itemFolders.RemoveLeft(item);
        people.itemHome.RemoveChild(item);
        people.relationships.RemoveItem(item);
    }

    if (StorageHasSubStorage(details.get(), N::Families())) {
        const StoragePtr families = OpenStorage(details, N::Families(), false);
        const auto open = [&](const QString& name) { return OpenStream(families, name, false); };
        if (StorageHasStream(families.get(), N::Sets())) {
            ArchiveStream ar(open(N::Sets()));
            ReadSchemaMajor1(ar);
            ar >> people.familySets;
        }
        if (StorageHasStream(families.get(), N::List())) {
            {
                ArchiveStream ar(open(N::List()));
                ReadSchemaMajor1(ar);
                ar >> people.families;
            }
            if (people.families.GetCount() != 0) {
                LoadLinks(families, N::LinksFamilySet(), people.familySet, open);
                LoadLinks(families, N::LinksSubjects(), people.familyMembers, open);
                // Families outside any set get an entry with an empty ID. Save leaves these
                // entries out again.
                for (const CObjectID& family : people.GetFamilies())
                    if (!people.familySet.HasParent(family))
                        people.familySet.SetParent(family, CObjectID());
                if (StorageHasStream(families.get(), N::MemberAttributes())) {
                    ArchiveStream ar(open(N::MemberAttributes()));
                    ReadSchemaMajor1(ar);
                    ar >> people.memberInfo;
                }
            }
        }
        for (const CObjectID& family : people.GetFamilies())
            for (const CObjectID& item : people.familyMembers.GetRights(family))
                if (!people.items.ItemExists(item))
                    people.familyMembers.RemoveLeft(item);
    }
    // Folder links of families were read with the folders, before the families were known, so they
    // can be checked only now. This also applies when the family storage is absent.
    linked = people.familyFolders.GetAllLefts();
    linked += people.familyHome.GetAllChildren();
    for (const CObjectID& family : linked) {
        if (people.families.Contains(family))
            continue;
        people.familyFolders.RemoveLeft(family);
        people.familyHome.RemoveChild(family);
    }
    // The setter dropped the caches before the items and families were read, so anything built
    // since then could be out of date.
    people.DropItemTextCaches();
    people.ResetFamilyIdIndex();
    // Filling the list and pruning links is not an edit by the user, so the item list starts out
    // as unchanged.
    people.items.SetChanged(false);
}

void CDetailsStorageWKZ::Save(CWkzPeople& people)
{
    namespace N = DetailsStorageName;
    const StoragePtr details = OpenStorage(m_root, N::Details(), true);
    {
        const CDetailsSetup& setup = people.setup;
        // The lowest schema that can hold the data is written. With default family parts, changed
        // image tags give 0x0200; a single family field gives 0x0300, and the image tags are then
        // written even if they are default, because the reader expects them in between.
        WORD schema = kSchema1;
        if (setup.FamilyFields.GetCount() != 0 || !IsDefaultTagSet(setup.FamilyTags))
            schema = kSchema3;
        else if (!IsDefaultTagSet(setup.ImageTags))
            schema = kSchema2;
        ArchiveStream ar(OpenStream(details, N::Attributes(), true));
        ar.Seek(0, 0);
        ar.WriteSchema(schema);
        ar << setup.FileFields << setup.FolderFields << setup.ItemFields << setup.ImageFields;
        ar << setup.FolderTags << setup.ItemTags;
        if (schema >= kSchema2)
            ar << setup.ImageTags;
        if (schema >= kSchema3)
            ar << setup.FamilyFields << setup.FamilyTags;
        ar.Truncate();
    }
    const StoragePtr folders = OpenStorage(details, N::Folders(), true);
    {
        ArchiveStream ar(OpenStream(details, N::File(), true));
        ar.Seek(0, 0);
        const bool tags = !people.jobTags.empty();
        // Tags are announced by the schema alone: Load reads the extra string only for major 2, so
        // both must follow the same flag.
        ar.WriteSchema(tags ? kSchema2 : kSchema1);
        ar << people.jobValues << people.fileFieldsValues;
        if (tags)
            ar << people.jobTags;
        ar.Truncate();
    }
    const auto openFolders = [&](const QString& name) { return OpenStream(folders, name, true); };
    {
        ArchiveStream ar(openFolders(N::List()));
        ar.Seek(0, 0);
        ar.WriteSchema(kSchema1);
        ar << people.folders;
        ar.Truncate();
    }
    SaveLinks(folders, N::Links(), people.folderParents, people.folderParents.ChildToParent().empty(), openFolders);
    SaveLinks(folders, N::LinksImagesFolder(), people.imageFolders, people.imageFolders.ChildToParent().empty(), openFolders);
    SaveLinks(folders, N::LinksFolderImage(), people.folderImages, people.folderImages.LeftToRight().empty(), openFolders);
    SaveLinks(folders, N::LinksSubjects(), people.itemFolders, people.itemFolders.LeftToRight().empty(), openFolders);
    SaveLinks(folders, N::LinksSubjectsHome(), people.itemHome, people.itemHome.ChildToParent().empty(), openFolders);
    SaveLinks(folders, N::LinksSubjectsRelationships(), people.relationships, people.relationships.IsEmpty(), openFolders);
    SaveLinks(folders, N::LinksFamilies(), people.familyFolders, people.familyFolders.LeftToRight().empty(), openFolders);
    SaveLinks(folders, N::LinksFamiliesHome(), people.familyHome, people.familyHome.ChildToParent().empty(), openFolders);
    SaveLinks(folders, N::LinksGroups(), people.groupFolders, people.groupFolders.ChildToParent().empty(), openFolders);
    SaveLinks(folders, N::LinksComposites(), people.compositeFolders, people.compositeFolders.ChildToParent().empty(), openFolders);

    const StoragePtr subjects = OpenStorage(details, N::Subjects(), true);
    // The stream is kept open past the block below because it serves as the source of the copy.
    const StreamPtr list = OpenStream(subjects, N::List(), true);
    {
        ArchiveStream ar(list);
        ar.Seek(0, 0);
        ar.WriteSchema(kSchema1);
        ar << people.items;
        ar.Truncate();
    }
    // Two copies of the subject list for readers outside the program.
    DestroyStorageElement(subjects.get(), N::ListCopy());
    const StreamPtr copy = CreateStream(subjects, N::ListCopy());
    // CopyTo starts at the current position, which is at the end after writing; without the
    // rewind, nothing would be copied. The size of all one bits asks for everything up to the end.
    CHECK_HR(list->Seek(0, 0, nullptr));
    if (FAILED(list->CopyTo(copy.get(), ~ULONGLONG(0), nullptr, nullptr))) {
        // The copy is only a courtesy: an empty one is written and the save goes on.
        copy->Seek(0, 0, nullptr);
        copy->SetSize(0);
    }
    DestroyStorageElement(subjects.get(), N::List2());
    {
        // The items are serialized into memory first, then written behind the schema in one piece.
        ArchiveMemory memory(4000);
        memory << people.items;
        ArchiveStream ar(CreateStream(subjects, N::List2()));
        ar.WriteSchema(kSchema1);
        if (memory.GetSize() != 0)
            ar.Write(memory.GetBuffer(), memory.GetSize());
    }

    const StoragePtr families = OpenStorage(details, N::Families(), true);
    const auto openFamilies = [&](const QString& name) { return OpenStream(families, name, true); };
    {
        ArchiveStream ar(openFamilies(N::Sets()));
        ar.Seek(0, 0);
        ar.WriteSchema(kSchema1);
        ar << people.familySets;
        ar.Truncate();
    }
    {
        ArchiveStream ar(openFamilies(N::List()));
        ar.Seek(0, 0);
        ar.WriteSchema(kSchema1);
        ar << people.families;
        ar.Truncate();
    }
    // Only real memberships are stored. Of three families with one in a set, one link is written;
    // if none is in a set, the table is empty and SaveLinks creates no stream for it.
    CObjectLinksOneMany inSets;
    for (const auto& link : people.familySet.ChildToParent())
        if (!link.second.IsEmpty())
            inSets.SetParent(link.first, link.second);
    SaveLinks(families, N::LinksFamilySet(), inSets, inSets.ChildToParent().empty(), openFamilies);
    SaveLinks(families, N::LinksSubjects(), people.familyMembers, people.familyMembers.LeftToRight().empty(), openFamilies);
    {
        ArchiveStream ar(openFamilies(N::MemberAttributes()));
        ar.Seek(0, 0);
        ar.WriteSchema(kSchema1);
        ar << people.memberInfo;
        ar.Truncate();
    }
}

// The job-file store's "@Details" topic

void CTheDocumentWKZ::LoadDetails()
{
    // The storage helper lives only for this call; the data stays in m_people.
    CDetailsStorageWKZ(m_root, m_readOnly).Load(m_people);
    LoadMatchTable();
}

void CTheDocumentWKZ::SaveDetails()
{
    CDetailsStorageWKZ(m_root, m_readOnly).Save(m_people);
    SaveMatchTable();
}

void CTheDocumentWKZ::ResetDetails()
{
    m_people.Reset();
    m_matchTable.Clear();
}

void CTheDocumentWKZ::SetDetailsSetup(const CDetailsSetup& setup)
{
    m_people.SetDetailsSetup(setup);
}

const CDetailsSetup& CTheDocumentWKZ::GetDetailFieldSets()
{
    // Callers get a reference to the live setup, so later setter calls show through it; copy it to
    // keep a fixed state.
    return m_people.setup;
}

// The detail setup and the job's own values and tags

namespace {

void ReplaceFields(CDetailsFields& list, const CDetailsFields& fields)
{
    // The IDs are added to the stored copy. A caller that needs them must read the setup back, as
    // its own list is unchanged.
    list = fields;
    CWkzPeople::EnsureFieldIds(list);
}

// Job tags are read back with the field splitter, which takes a tag opening with a double
// quote as a quoted field and ends every other tag at a tab. Only such tags are written
// quoted (inner quotes doubled), so every other tag is stored exactly as before.
CStringW JoinJobTags(const std::set<CStringW>& tags)
{
    CStringW text;
    bool first = true;
    for (const CStringW& tag : tags) {
        if (!first)
            text += u'\t';
        first = false;
        // The test for empty comes first because tag[0] must not be looked at in an empty tag. A
        // quote further inside, as in a"b, needs no quoting.
        if (tag.empty() || (tag[0] != u'"' && tag.find(u'\t') == CStringW::npos)) {
            text += tag;
            continue;
        }
        text += u'"';
        // Example: the tag "b, opening with a quote, becomes """b": the outer quote, the doubled
        // inner one, the letter and the closing quote. A tab inside a quoted tag is written as it
        // is.
        for (const char16_t c : tag) {
            if (c == u'"')
                text += u'"';
            text += c;
        }
        text += u'"';
    }
    return text;
}

} // namespace

void CTheDocumentWKZ::SetFileDetailFields(const CDetailsFields& fields)
{
    // The list is replaced before the event is fired, so a listener that reads the setup finds the
    // new fields. The other field setters keep the same order.
    ReplaceFields(m_people.setup.FileFields, fields);
    FireEvent(DetailFileFieldsChangedEvent());
}

void CTheDocumentWKZ::SetFolderDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(m_people.setup.FolderFields, fields);
    FireEvent(DetailFoldersFieldsChangedEvent());
}

void CTheDocumentWKZ::SetItemDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(m_people.setup.ItemFields, fields);
    // The sort names and the ID-text index are built over the subject fields.
    m_people.DropItemTextCaches();
    FireEvent(DetailItemsFieldsChangedEvent());
}

void CTheDocumentWKZ::SetFamilyDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(m_people.setup.FamilyFields, fields);
    // The family index is reset before the event, so a listener's lookup does not meet entries
    // from the old fields.
    m_people.ResetFamilyIdIndex();
    FireEvent(DetailFamiliesFieldsChangedEvent());
}

void CTheDocumentWKZ::SetImageDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(m_people.setup.ImageFields, fields);
    FireEvent(DetailImagesFieldsChangedEvent());
}

void CTheDocumentWKZ::SetFolderTagSet(const CDetailsTagSet& tags)
{
    m_people.setup.FolderTags = tags;
}

void CTheDocumentWKZ::SetItemTagSet(const CDetailsTagSet& tags)
{
    m_people.setup.ItemTags = tags;
    // Sort names and the ID index are dropped with the item tag set, just as they are when the
    // item fields change.
    m_people.DropItemTextCaches();
}

void CTheDocumentWKZ::SetFamilyTagSet(const CDetailsTagSet& tags)
{
    m_people.setup.FamilyTags = tags;
}

void CTheDocumentWKZ::SetImageTagSet(const CDetailsTagSet& tags)
{
    m_people.setup.ImageTags = tags;
}

CDetailsValues CTheDocumentWKZ::GetJobDetailValues()
{
    return m_people.jobValues;
}

void CTheDocumentWKZ::SetJobDetailValues(const CDetailsValues& values)
{
    // Replaces the whole set without comparing, so the document becomes dirty even if the values
    // are equal.
    m_people.jobValues = values;
    SetDirty();
    FireEvent(ChangeFileEvent());
}

void CTheDocumentWKZ::SetJobDetailValue(const CObjectID& field, const VARIANT& value)
{
    CDetailsValues& values = m_people.jobValues;
    // Setting an equal value leaves the document clean, so writing back an unedited form does not
    // ask for a save.
    if (DetailValuesEqual(values.GetValue(field), value))
        return;
    // NULL clears a value as an empty one does, as in the database.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        // Clearing a field that has no value changes nothing, so the document is not marked dirty
        // for it.
        if (!values.HasValue(field))
            return;
        values.RemoveValue(field);
    } else {
        values.SetValue(field, value);
    }
    SetDirty();
}

// The tags are kept as one joined string and split anew on each call, so the caller gets its own
// set.
std::set<CStringW> CTheDocumentWKZ::GetJobTags()
{
    return SplitTags(m_people.jobTags);
}

void CTheDocumentWKZ::SetJobTags(const std::set<CStringW>& tags)
{
    // The given set replaces the former tags entirely. An empty set gives an empty string, and
    // Save then writes the file stream in schema 0x0100 without a tag part.
    m_people.jobTags = JoinJobTags(tags);
    SetDirty();
}
