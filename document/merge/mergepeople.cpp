// The folder, subject and family steps of a merge. Folders come first; subjects and families
// translate their folder references through the folder map, families their members through
// the subject map.

#include "document/merge/documentmerge.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsmerge.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "platform/variant.h"

namespace {

// A folder's identity: the text of its job's ID field, else its name.
CStringW FolderIdentity(CTheDocument& document, const CDetailsFields& fields, const CObjectID& folder)
{
    const QString text = GetDetailsIdText(fields, document.GetFolderDetailValues(folder));
    return text.isEmpty() ? document.GetFolderName(folder) : text.toStdU16String();
}

// How a folder, subject or family of the source is found again in the target: by its own
// id between jobs of one store kind, else by its GID, else by its key.
CObjectID FindAgain(PeopleObjectKind kind, CTheDocument& source, CTheDocument& target, bool sameKind,
                    const CObjectID& id)
{
    if (sameKind && target.ObjectExists(kind, id))
        return id;
    const CStringA gid = source.GetGid(kind, id);
    if (!gid.empty()) {
        const CObjectID found = target.FindByGid(kind, gid);
        if (!found.IsEmpty())
            return found;
    }
    const CStringW key = source.GetKey(kind, id);
    return key.empty() ? CObjectID() : target.FindByKey(kind, key);
}

} // namespace

// Where a new object goes in the target: a folder under its parent, a subject or family in
// its own folder, a family in its set.
struct MergePlace {
    CObjectID folder;
    CObjectID set;
};

// What a subject and a family share in a merge: their label, own folder and memberships.
struct PeopleOps {
    CStringW (CTheDocument::*label)(const CObjectID&);
    void (CTheDocument::*setLabel)(const CObjectID&, const CStringW&);
    CObjectID (CTheDocument::*folder)(const CObjectID&);
    void (CTheDocument::*setFolder)(const CObjectID&, const CObjectID&);
    QList<CObjectID> (CTheDocument::*folders)(const CObjectID&);
    bool (CTheDocument::*inFolder)(const CObjectID&, const CObjectID&);
    void (CTheDocument::*addToFolder)(const CObjectID&, const CObjectID&);
};

namespace {

const PeopleOps kSubjectPeople{&CTheDocument::GetItemLabel,   &CTheDocument::SetItemLabel,
                               &CTheDocument::GetItemFolder,  &CTheDocument::SetItemFolder,
                               &CTheDocument::GetItemFolders, &CTheDocument::IsItemInFolder,
                               &CTheDocument::AddItemToFolder};
const PeopleOps kFamilyPeople{&CTheDocument::GetFamilyLabel,   &CTheDocument::SetFamilyLabel,
                              &CTheDocument::GetFamilyFolder,  &CTheDocument::SetFamilyFolder,
                              &CTheDocument::GetFamilyFolders, &CTheDocument::IsFamilyInFolder,
                              &CTheDocument::AddFamilyToFolder};

} // namespace

// What the merge of a folder, subject or family reads and writes beside what the document
// answers by its kind; what a kind lacks is null (a folder has no people's parts).
struct MergeKind {
    PeopleObjectKind kind;
    MergeData::IdMap MergeData::*map;
    std::set<CObjectID> MergeData::*made;
    MergeData::FieldMap MergeData::*fields;
    const PeopleOps* people;
    // The kind's own steps: what it needs placed before the search (a folder's parent, a
    // family's set), its search after the one by id, GID and key, and what follows once
    // the object is placed (true when it was added).
    MergePlace (CDocumentMerge::*place)(const CObjectID& source);
    CObjectID (CDocumentMerge::*findByText)(const CObjectID& source);
    void (CDocumentMerge::*placed)(const CObjectID& source, const CObjectID& target, bool added);
};

namespace {

// Subjects have no tags to carry.
bool HasTags(const MergeKind& kind)
{
    return kind.kind != PeopleObjectKind::Subject;
}

} // namespace

// The record a kind copies whole into the target.
template <typename Record>
struct RecordKind : MergeKind {
    Record (CTheDocument::*record)(const CObjectID&);
};

namespace {

// A record inserted in its place: a folder under its parent, a subject in its own folder, a
// family in its set and own folder.
CObjectID InsertRecord(CTheDocument& target, const CFolderRecord& record, const MergePlace& place)
{
    return target.InsertFolder(record, place.folder);
}

CObjectID InsertRecord(CTheDocument& target, const CSubjectRecord& record, const MergePlace& place)
{
    return target.InsertItem(record, place.folder);
}

CObjectID InsertRecord(CTheDocument& target, const CFamilyRecord& record, const MergePlace& place)
{
    return target.InsertFamily(record, place.set, place.folder);
}

} // namespace

const RecordKind<CFolderRecord> CDocumentMerge::kFolders{
    {PeopleObjectKind::Folder, &MergeData::folders, &MergeData::newFolders, &MergeData::folderFields, nullptr,
     &CDocumentMerge::FolderPlace, &CDocumentMerge::FindFolderByText, nullptr},
    &CTheDocument::GetFolderRecord};
const RecordKind<CSubjectRecord> CDocumentMerge::kSubjects{
    {PeopleObjectKind::Subject, &MergeData::items, &MergeData::newItems, &MergeData::itemFields, &kSubjectPeople,
     nullptr, &CDocumentMerge::FindItemByIdText, &CDocumentMerge::CarryRelationships},
    &CTheDocument::GetItemRecord};
const RecordKind<CFamilyRecord> CDocumentMerge::kFamilies{
    {PeopleObjectKind::Family, &MergeData::families, &MergeData::newFamilies, &MergeData::familyFields,
     &kFamilyPeople, &CDocumentMerge::FamilyPlace, nullptr, &CDocumentMerge::CarryMembers},
    &CTheDocument::GetFamilyRecord};

template <typename Record>
CObjectID CDocumentMerge::MergeObject(const RecordKind<Record>& kind, const CObjectID& source)
{
    MergeData::IdMap& map = m_data.*kind.map;
    const auto known = map.find(source);
    if (known != map.end())
        return known->second;
    const bool sameKind = SameStoreKind();

    // What stands for an object the source refers to but no longer has: the target's object
    // of the same id between jobs of one store kind, else a new empty one.
    if (!m_source.ObjectExists(kind.kind, source)) {
        if (sameKind && m_target.ObjectExists(kind.kind, source))
            return map[source] = source;
        Record record;
        record.Id = source;
        const CObjectID inserted = InsertRecord(m_target, record, MergePlace());
        (m_data.*kind.made).insert(inserted);
        return map[source] = inserted;
    }

    const MergePlace place = kind.place ? (this->*kind.place)(source) : MergePlace();
    CObjectID target;
    if (m_data.MatchExisting()) {
        target = FindAgain(kind.kind, m_source, m_target, sameKind, source);
        if (target.IsEmpty() && kind.findByText)
            target = (this->*kind.findByText)(source);
    }
    if (target.IsEmpty())
        return AddObject(kind, source, place);
    MergeMatched(kind, source, target);
    return target;
}

template <typename Record>
CObjectID CDocumentMerge::AddObject(const RecordKind<Record>& kind, const CObjectID& source, MergePlace place)
{
    if (kind.people) {
        const CObjectID ownFolder = (m_source.*kind.people->folder)(source);
        place.folder =
            !ownFolder.IsEmpty() && m_source.FolderExists(ownFolder) ? MappedFolder(ownFolder) : CObjectID();
    }
    const CDetailsFields sourceFields = m_source.GetDetailFields(kind.kind);
    const CDetailsFields targetFields = m_target.GetDetailFields(kind.kind);
    Record record = (m_source.*kind.record)(source);
    const CDetailsValues sourceValues = record.Values;
    record.Values = CarryValues(m_data.*kind.fields, sourceFields, targetFields,
                                [&](const CObjectID& field) { return sourceValues.GetValue(field); });
    if (m_data.FreshKeys())
        record.Key.clear();
    const CObjectID target = InsertRecord(m_target, record, place);
    (m_data.*kind.map)[source] = target;
    (m_data.*kind.made).insert(target);
    CarryFolders(kind, source, target);
    if (HasTags(kind))
        m_target.SetTags(kind.kind, target, m_source.GetTags(kind.kind, source));
    if (kind.placed)
        (this->*kind.placed)(source, target, true);
    MergePreOrdersOf(COrderObject(OrderObjectKindOf(kind.kind), source));
    return target;
}

void CDocumentMerge::MergeMatched(const MergeKind& kind, const CObjectID& source, const CObjectID& target)
{
    (m_data.*kind.map)[source] = target;
    const CDetailsFields targetFields = m_target.GetDetailFields(kind.kind);
    const auto read = [&](const CObjectID& field) { return m_source.GetDetailValue(kind.kind, source, field); };
    const CDetailsValues incoming =
        CarryValues(m_data.*kind.fields, m_source.GetDetailFields(kind.kind), targetFields, read);
    CDetailsValues values = m_target.GetDetailValues(kind.kind, target);
    if (MergeDetailsValues(m_data.settings.different, targetFields, values, incoming))
        m_target.SetDetailValues(kind.kind, target, values);
    if (const PeopleOps* people = kind.people) {
        CStringW label = (m_target.*people->label)(target);
        if (MergeDetailsText(m_data.settings.different, label, (m_source.*people->label)(source)))
            (m_target.*people->setLabel)(target, label);
        const CObjectID folder = MappedFolder((m_source.*people->folder)(source));
        if (TakesOwnFolder((m_target.*people->folder)(target), folder))
            (m_target.*people->setFolder)(target, folder);
    }
    CarryFolders(kind, source, target);
    if (HasTags(kind)) {
        std::set<CStringW> tags = m_target.GetTags(kind.kind, target);
        const std::set<CStringW> sourceTags = m_source.GetTags(kind.kind, source);
        tags.insert(sourceTags.begin(), sourceTags.end());
        m_target.SetTags(kind.kind, target, tags);
    }
    if (kind.placed)
        (this->*kind.placed)(source, target, false);
    MergePreOrdersOf(COrderObject(OrderObjectKindOf(kind.kind), source));
}

void CDocumentMerge::CarryFolders(const MergeKind& kind, const CObjectID& source, const CObjectID& target)
{
    const PeopleOps* people = kind.people;
    if (!people)
        return;
    // The own folder is carried on its own, never as a membership.
    const CObjectID ownFolder = (m_source.*people->folder)(source);
    for (const CObjectID& folder : (m_source.*people->folders)(source)) {
        if (folder == ownFolder)
            continue;
        const CObjectID mapped = FindMapped(m_data.folders, folder);
        if (!mapped.IsEmpty() && !(m_target.*people->inFolder)(target, mapped))
            (m_target.*people->addToFolder)(target, mapped);
    }
}

// Folders

void CDocumentMerge::MergeFolders()
{
    const QList<CObjectID> sourceFolders = m_source.GetFolders();
    const CDetailsFields sourceFields = m_source.GetFolderDetailFields();
    for (const CObjectID& folder : sourceFolders) {
        const CStringW text = FolderIdentity(m_source, sourceFields, folder);
        if (!text.empty())
            m_data.sourceFolderTexts[folder] = text;
    }
    const CDetailsFields targetFields = m_target.GetFolderDetailFields();
    for (const CObjectID& folder : m_target.GetFolders()) {
        const CStringW text = FolderIdentity(m_target, targetFields, folder);
        if (!text.empty())
            m_data.targetFolderTexts[text] = folder;
    }
    for (const CObjectID& folder : sourceFolders)
        MergeFolder(folder);
}

CObjectID CDocumentMerge::MergeFolder(const CObjectID& folder)
{
    return MergeObject(kFolders, folder);
}

MergePlace CDocumentMerge::FolderPlace(const CObjectID& folder)
{
    // The parent first. A tree that loops (a damaged job) is cut where it comes back.
    MergePlace place;
    const CObjectID sourceParent = m_source.GetParentFolder(folder);
    m_foldersInProgress.insert(folder);
    if (!sourceParent.IsEmpty() && m_foldersInProgress.count(sourceParent) == 0)
        place.folder = MergeFolder(sourceParent);
    m_foldersInProgress.erase(folder);
    return place;
}

CObjectID CDocumentMerge::FindFolderByText(const CObjectID& folder)
{
    const auto text = m_data.sourceFolderTexts.find(folder);
    if (text == m_data.sourceFolderTexts.end())
        return CObjectID();
    const auto match = m_data.targetFolderTexts.find(text->second);
    return match == m_data.targetFolderTexts.end() ? CObjectID() : match->second;
}

// Subjects

void CDocumentMerge::MergeItems()
{
    for (const CObjectID& item : m_source.GetItems())
        MergeItem(item);
}

CObjectID CDocumentMerge::MergeItem(const CObjectID& item)
{
    return MergeObject(kSubjects, item);
}

CObjectID CDocumentMerge::FindItemByIdText(const CObjectID& item)
{
    const QString idText = GetDetailsIdText(m_source.GetItemDetailFields(), m_source.GetItemDetailValues(item));
    if (idText.isEmpty())
        return CObjectID();
    // Only a text that names one subject is a match.
    const QList<CObjectID> found = m_target.FindItemByIdText(idText.toStdU16String());
    return found.size() == 1 ? found.front() : CObjectID();
}

void CDocumentMerge::CarryRelationships(const CObjectID& item, const CObjectID& target, bool)
{
    for (const CObjectID& folder : m_source.GetItemRelationships(item)) {
        const CObjectID mapped = FindMapped(m_data.folders, folder);
        if (mapped.IsEmpty())
            continue;
        const CStringW text = m_source.GetItemRelationship(item, folder);
        if (!m_target.HasItemRelationship(target, mapped) || m_target.GetItemRelationship(target, mapped) != text)
            m_target.SetItemRelationship(target, mapped, text);
    }
}

// Family sets

void CDocumentMerge::MergeFamilySets()
{
    const QList<CObjectID> sourceSets = m_source.GetFamilySets();
    for (const CObjectID& set : sourceSets) {
        const CStringW name = m_source.GetFamilySetName(set);
        if (!name.empty())
            m_data.sourceSetNames[set] = name;
    }
    for (const CObjectID& set : m_target.GetFamilySets()) {
        const CStringW name = m_target.GetFamilySetName(set);
        if (!name.empty())
            m_data.targetSetNames[name] = set;
    }
    for (const CObjectID& set : sourceSets)
        MergeFamilySet(set);
}

CObjectID CDocumentMerge::MergeFamilySet(const CObjectID& set)
{
    CFamilySetRecord record = m_source.GetFamilySet(set);
    CObjectID target;
    // A set without a key has nothing to be found by: the key index of a job file holds
    // the sets without keys too.
    if (!m_data.FreshKeys() && !record.Key.empty())
        target = m_target.FindFamilySetByKey(record.Key);
    if (target.IsEmpty()) {
        const auto name = m_data.sourceSetNames.find(set);
        if (name != m_data.sourceSetNames.end()) {
            const auto match = m_data.targetSetNames.find(name->second);
            if (match != m_data.targetSetNames.end())
                target = match->second;
        }
    }
    if (m_data.FreshKeys())
        record.Key.clear();
    if (target.IsEmpty()) {
        target = m_target.InsertFamilySet(record);
        m_data.newFamilySets.insert(target);
    }
    m_data.familySets[set] = target;
    return target;
}

// Families

void CDocumentMerge::MergeFamilies()
{
    MergeFamiliesOfSet(CObjectID());
    // The walk works on a copy: a family whose set is gone enters that set into the map.
    const MergeData::IdMap sets = m_data.familySets;
    for (const auto& entry : sets)
        MergeFamiliesOfSet(entry.first);
}

void CDocumentMerge::MergeFamiliesOfSet(const CObjectID& set)
{
    for (const CObjectID& family : m_source.GetFamiliesInSet(set))
        MergeFamily(family);
}

CObjectID CDocumentMerge::MergeFamily(const CObjectID& family)
{
    return MergeObject(kFamilies, family);
}

MergePlace CDocumentMerge::FamilyPlace(const CObjectID& family)
{
    const CObjectID sourceSet = m_source.GetFamilySetOfFamily(family);
    return MergePlace{CObjectID(), sourceSet.IsEmpty() ? CObjectID() : m_data.familySets[sourceSet]};
}

void CDocumentMerge::CarryMembers(const CObjectID& family, const CObjectID& target, bool added)
{
    // A member the subject step did not map is a link to a subject the source lacks.
    const QList<CObjectID> sourceMembers = m_source.GetFamilyItems(family);
    if (added) {
        std::set<CObjectID> members;
        for (const CObjectID& member : sourceMembers) {
            const CObjectID mapped = FindMapped(m_data.items, member);
            if (!mapped.IsEmpty())
                members.insert(mapped);
        }
        for (const CObjectID& member : members)
            m_target.AddFamilyItem(target, member);
        for (const CObjectID& member : sourceMembers) {
            const CFamilyMemberInfo info = m_source.GetFamilyMemberInfo(family, member);
            const CObjectID mapped = FindMapped(m_data.items, member);
            if ((!info.SortOrder.empty() || info.Responsible) && !mapped.IsEmpty())
                m_target.SetFamilyMemberInfo(target, mapped, info);
        }
        return;
    }
    // Members are only added; member attributes stay the target's.
    QList<CObjectID> current = m_target.GetFamilyItems(target);
    for (const CObjectID& member : sourceMembers) {
        const CObjectID mapped = FindMapped(m_data.items, member);
        if (!mapped.IsEmpty() && !current.contains(mapped)) {
            m_target.AddFamilyItem(target, mapped);
            current.append(mapped);
        }
    }
}
