/*
 * Loads and saves the people of a job file: folders, subjects and families with the links among
 * them, each table in a stream of its own below the details storage. Load reads the streams
 * through LoadRecord and then drops links to objects that are not there; its order matters, since
 * links can be checked only once the list they point into has been read. Save writes the streams
 * through SaveRecord and SaveLinks and adds two further copies of the subject list. The tables
 * belong to the CPeopleWkz passed in, and Load counts on its having been reset, because an absent
 * stream leaves its table untouched.
 */
#include "document/people/detailsstoragewkz.h"

#include "document/details/detailswkz.h"
#include "document/people/peoplewkz.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <QList>

#include <functional>
#include <limits>

namespace {

constexpr WORD kSchema1 = 0x0100;

void ReadSchemaMajor1(Archive& ar)
{
    // Minor versions pass: 0x0100 and 0x01FF both have major 1, while 0x0200 throws.
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
}

using OpenStreamNamed = std::function<StreamPtr(const QString&)>;

// The whole stream from its start in one read; false when it cannot be had so.
bool ReadWhole(IStream& stream, QByteArray& bytes)
{
    STATSTG stat;
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here. The size
    // limit comes from the int that the byte array is sized with.
    if (FAILED(stream.Stat(&stat, STATFLAG_NONAME)) || stat.size > ULONGLONG(std::numeric_limits<int>::max()))
        return false;
    bytes.resize(int(stat.size));
    ULONG read = 0;
    // A short read counts as a failure even when the call itself succeeds, so a partly filled
    // buffer is not parsed.
    return SUCCEEDED(stream.Read(bytes.data(), ULONG(bytes.size()), &read)) && read == ULONG(bytes.size());
}

// A list or link stream: u16 schema 0x0100 | the record (a list or table record opens with
// its own schema). A missing stream leaves the record as it is.
template <class Record>
void ReadRecord(Archive& ar, Record& record)
{
    // Checked before the record is touched, so a stream of another major version throws and leaves
    // the record as it was.
    ReadSchemaMajor1(ar);
    ar >> record;
}

// The records read a few bytes at a time, so the stream is read whole and they read from
// memory. A stream that cannot be read whole is opened again and read as it comes, so a
// damaged one fails, or not, where it always did.
template <class Record>
void LoadRecord(const StoragePtr& storage, const QString& name, Record& record, const OpenStreamNamed& open)
{
    if (!StorageHasStream(storage.get(), name))
        return;
    {
        // The block releases this stream before the same name is opened again below. Structured
        // storage opens a stream for exclusive use, and a second open would be refused while the
        // first is still held.
        const StreamPtr stream = open(name);
        QByteArray bytes;
        if (stream && ReadWhole(*stream, bytes)) {
            ArchiveMemory ar(bytes.data(), bytes.size());
            ReadRecord(ar, record);
            return;
        }
    }
    ArchiveStream ar(open(name));
    ReadRecord(ar, record);
}

// Writes over the old content from the start and cuts the stream behind the new record. If the old
// record took 500 bytes and the new one takes 300, Truncate removes the 200 left over, so it has
// to come last.
template <class Record>
void SaveRecord(const QString& name, const Record& record, const OpenStreamNamed& open)
{
    ArchiveStream ar(open(name));
    ar.Seek(0, 0);
    ar.WriteSchema(kSchema1);
    ar << record;
    ar.Truncate();
}

// Nothing is created for an empty table; an existing stream is rewritten, so an emptied
// table does not leave its old links behind.
template <class Table>
void SaveLinks(const StoragePtr& storage, const QString& name, const Table& table, bool empty,
               const OpenStreamNamed& open)
{
    if (empty && !StorageHasStream(storage.get(), name))
        return;
    SaveRecord(name, table, open);
}

// The linked objects of a table that a list does not hold, once per link. A table gives
// them in identifier order, so the list's probe walks its index instead of searching it.
template <class Links, class Probe>
void CollectMissing(const Links& links, Probe probe, QList<CObjectID>& missing)
{
    // An object with three links is appended three times, so whatever the caller does with the
    // result must bear being repeated for the same id.
    for (const auto& link : links)
        if (!probe.Holds(link.first))
            missing.append(link.first);
}

template <class Probe>
void CollectMissing(const QList<CObjectID>& ids, Probe probe, QList<CObjectID>& missing)
{
    for (const CObjectID& id : ids)
        if (!probe.Holds(id))
            missing.append(id);
}

} // namespace

StoragePtr CDetailsStorageWKZ::OpenStorage(const StoragePtr& parent, const QString& name, bool create)
{
    return OpenJobStorage(parent, name, create, m_readOnly);
}

StreamPtr CDetailsStorageWKZ::OpenStream(const StoragePtr& parent, const QString& name, bool create)
{
    return OpenJobStream(parent, name, create, m_readOnly);
}

void CDetailsStorageWKZ::Load(CPeopleWkz& people)
{
    namespace N = DetailsStorageName;
    CDetailsWkz& details = people.GetDetails();
    // A job without a details storage leaves the people and the setup as they were passed in.
    if (!StorageHasSubStorage(m_root.get(), N::Details()))
        return;
    const StoragePtr storage = OpenStorage(m_root, N::Details(), false);
    {
        ArchiveStream ar(OpenStream(storage, N::Attributes(), false));
        details.ReadSetup(ar);
    }
    details.SetDetailsSetup(CDetailsSetup(details.setup));

    if (StorageHasSubStorage(storage.get(), N::Folders())) {
        // The job values lie beside the folders storage, not in it, yet they are read only when
        // that storage exists. Save therefore creates both.
        if (StorageHasStream(storage.get(), N::File())) {
            ArchiveStream ar(OpenStream(storage, N::File(), false));
            details.ReadJobValues(ar);
        }
        const StoragePtr folders = OpenStorage(storage, N::Folders(), false);
        const auto open = [&](const QString& name) { return OpenStream(folders, name, false); };
        LoadRecord(folders, N::List(), people.folders, open);
        // Without a folder these links have nothing to refer to, so their streams are not even
        // opened.
        if (people.folders.GetCount() != 0) {
            LoadRecord(folders, N::Links(), people.folderParents, open);
            LoadRecord(folders, N::LinksImagesFolder(), people.imageFolders, open);
            LoadRecord(folders, N::LinksFolderImage(), people.folderImages, open);
            LoadRecord(folders, N::LinksSubjects(), people.itemFolders, open);
            LoadRecord(folders, N::LinksSubjectsHome(), people.itemHome, open);
            LoadRecord(folders, N::LinksSubjectsRelationships(), people.relationships, open);
            LoadRecord(folders, N::LinksFamilies(), people.familyFolders, open);
            LoadRecord(folders, N::LinksFamiliesHome(), people.familyHome, open);
            LoadRecord(folders, N::LinksGroups(), people.groupFolders, open);
            LoadRecord(folders, N::LinksComposites(), people.compositeFolders, open);
        }
        // Every listed folder gets a parent link, if only to the empty id. This comes before
        // RepairFolderTree, so the repair finds a link for each folder.
        for (const CObjectID& folder : people.GetFolders())
            if (!people.folderParents.HasParent(folder))
                people.folderParents.SetParent(folder, CObjectID());
        people.RepairFolderTree();
        // Removes image links whose folder or image does not exist. A missing folder takes all its
        // links with it, so its images need no check of their own. The loops remove from the table
        // they ask, which relies on GetParents and GetChildren returning lists that the removal
        // does not change.
        for (const CObjectID& folder : people.imageFolders.GetParents()) {
            if (!people.folders.Contains(folder)) {
                people.imageFolders.RemoveParent(folder);
                continue;
            }
            for (const CObjectID& image : people.imageFolders.GetChildren(folder))
                if (!people.ImageExists(image))
                    people.imageFolders.RemoveChild(image);
        }
        // Home links are checked here against the folder list alone; whether the subjects and
        // families themselves exist is checked further down, after their lists are read.
        for (CObjectLinksOneMany* home : {&people.itemHome, &people.familyHome})
            for (const CObjectID& folder : home->GetParents())
                if (!people.folders.Contains(folder))
                    home->RemoveParent(folder);
    }

    if (StorageHasSubStorage(storage.get(), N::Subjects())) {
        const StoragePtr subjects = OpenStorage(storage, N::Subjects(), false);
        const auto open = [&](const QString& name) { return OpenStream(subjects, name, false); };
        LoadRecord(subjects, N::List(), people.items, open);
    }
    // Runs even when there is no subjects storage: in people that were reset the list is then
    // empty, and every subject link read with the folders goes.
    QList<CObjectID> missingItems;
    CollectMissing(people.itemFolders.LeftToRight(), people.items.ProbeIds(), missingItems);
    CollectMissing(people.itemHome.ChildToParent(), people.items.ProbeIds(), missingItems);
    CollectMissing(people.relationships.GetItemPerLink(), people.items.ProbeIds(), missingItems);
    // Removal waits until all three tables have been walked, since removing during the walk would
    // change the maps being iterated. An id missing from the subjects leaves all three, whichever
    // table it was found in.
    for (const CObjectID& item : missingItems) {
        people.itemFolders.RemoveLeft(item);
        people.itemHome.RemoveChild(item);
        people.relationships.RemoveItem(item);
    }

    if (StorageHasSubStorage(storage.get(), N::Families())) {
        const StoragePtr families = OpenStorage(storage, N::Families(), false);
        const auto open = [&](const QString& name) { return OpenStream(families, name, false); };
        LoadRecord(families, N::Sets(), people.familySets, open);
        // The people are reset: without a list the families stay empty.
        LoadRecord(families, N::List(), people.families, open);
        if (people.families.GetCount() != 0) {
            // The set links and memberships are read after the family list and only when it has
            // entries, as with the folders.
            LoadRecord(families, N::LinksFamilySet(), people.familySet, open);
            LoadRecord(families, N::LinksSubjects(), people.familyMembers, open);
            // A family without a set link gets one to the empty id. Save leaves such links out, so
            // they are made anew at each load.
            for (const CObjectID& family : people.GetFamilies())
                if (!people.familySet.HasParent(family))
                    people.familySet.SetParent(family, CObjectID());
            LoadRecord(families, N::MemberAttributes(), people.memberInfo, open);
        }
        // A member the subjects lack leaves every family, when one of its families (by the
        // exact id) is in the list.
        QList<CObjectID> missingMembers;
        CollectMissing(people.familyMembers.LeftToRight(), people.items.ProbeIds(), missingMembers);
        for (const CObjectID& item : missingMembers) {
            for (const CObjectID& family : people.familyMembers.GetLefts(item)) {
                // Contains alone does not settle it: the family found must also carry exactly this
                // id. If a missing member is linked to A, which is not listed, and B, which is,
                // the links go when the loop reaches B; a member linked to A alone keeps its link.
                if (people.families.Contains(family) && people.families.GetFamily(family).Id == family) {
                    people.familyMembers.RemoveLeft(item);
                    // RemoveLeft has already taken the member out of all its families, so there is
                    // nothing more to look for.
                    break;
                }
            }
        }
    }
    // These links came in with the folders, but they can be checked only now that the family list
    // has been read. Without a families storage the list of reset people is empty and all of them
    // are dropped.
    QList<CObjectID> missingFamilies;
    CollectMissing(people.familyFolders.LeftToRight(), people.families.ProbeIds(), missingFamilies);
    CollectMissing(people.familyHome.ChildToParent(), people.families.ProbeIds(), missingFamilies);
    for (const CObjectID& family : missingFamilies) {
        people.familyFolders.RemoveLeft(family);
        people.familyHome.RemoveChild(family);
    }
    // The caches and the index are dropped after the last change to the tables, so nothing derived
    // from earlier contents is used later. The changed flag is cleared at the very end, so the
    // load itself does not count as an edit.
    people.DropItemTextCaches();
    people.ResetFamilyIdIndex();
    people.items.SetChanged(false);
}

void CDetailsStorageWKZ::Save(CPeopleWkz& people)
{
    namespace N = DetailsStorageName;
    const CDetailsWkz& details = people.GetDetails();
    const StoragePtr storage = OpenStorage(m_root, N::Details(), true);
    {
        ArchiveStream ar(OpenStream(storage, N::Attributes(), true));
        ar.Seek(0, 0);
        // The setup is written without the schema word that SaveRecord puts in front of a record,
        // in keeping with Load, which hands the bare stream to ReadSetup.
        details.WriteSetup(ar);
        ar.Truncate();
    }
    // Created even when there are no folders, because Load looks for this storage before it reads
    // the job values.
    const StoragePtr folders = OpenStorage(storage, N::Folders(), true);
    {
        ArchiveStream ar(OpenStream(storage, N::File(), true));
        ar.Seek(0, 0);
        details.WriteJobValues(ar);
        ar.Truncate();
    }
    const auto openFolders = [&](const QString& name) { return OpenStream(folders, name, true); };
    // The list is written even when it is empty, unlike the link tables, so a list that has lost
    // its last folder replaces the old one.
    SaveRecord(N::List(), people.folders, openFolders);
    // Emptiness is passed in separately because the tables offer different ways to tell it: a
    // child map, a left-to-right map or IsEmpty.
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

    const StoragePtr subjects = OpenStorage(storage, N::Subjects(), true);
    // The stream is held in a variable instead of going through SaveRecord, because the copy below
    // reads from it again after the archive is gone.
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
    const StreamPtr copy = CreateJobStream(subjects, N::ListCopy());
    // CopyTo starts at the current position, which writing has left at the end; without this step
    // the copy would get no bytes.
    CHECK_HR(list->Seek(0, 0, nullptr));
    // The largest possible count asks for everything up to the end of the source, whatever its
    // length.
    if (FAILED(list->CopyTo(copy.get(), ~ULONGLONG(0), nullptr, nullptr))) {
        // The copy is only a courtesy: an empty one is written and the save goes on.
        copy->Seek(0, 0, nullptr);
        // Cuts off whatever part had been copied before the failure.
        copy->SetSize(0);
    }
    DestroyStorageElement(subjects.get(), N::List2());
    {
        // The subjects are serialised a second time, into memory, and then written in one piece
        // behind the same schema word that opens the list.
        ArchiveMemory memory(4000);
        memory << people.items;
        ArchiveStream ar(CreateJobStream(subjects, N::List2()));
        ar.WriteSchema(kSchema1);
        if (memory.GetSize() != 0)
            ar.Write(memory.GetBuffer(), memory.GetSize());
    }

    const StoragePtr families = OpenStorage(storage, N::Families(), true);
    const auto openFamilies = [&](const QString& name) { return OpenStream(families, name, true); };
    SaveRecord(N::Sets(), people.familySets, openFamilies);
    SaveRecord(N::List(), people.families, openFamilies);
    // Holds only the links to a real set. With family A in set 3 and family B in none, just A's
    // link is stored, and Load gives B its empty link again. When no link remains, SaveLinks still
    // rewrites an existing stream, so old set links do not come back.
    CObjectLinksOneMany inSets;
    for (const auto& link : people.familySet.ChildToParent())
        if (!link.second.IsEmpty())
            inSets.SetParent(link.first, link.second);
    SaveLinks(families, N::LinksFamilySet(), inSets, inSets.ChildToParent().empty(), openFamilies);
    SaveLinks(families, N::LinksSubjects(), people.familyMembers, people.familyMembers.LeftToRight().empty(), openFamilies);
    // Written even when it is empty. Load reads it only when the family list has entries.
    SaveRecord(N::MemberAttributes(), people.memberInfo, openFamilies);
}
