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
struct Identity {
    bool (CTheDocument::*exists)(const CObjectID&);
    CStringA (CTheDocument::*gid)(const CObjectID&);
    CObjectID (CTheDocument::*byGid)(const CStringA&);
    CStringW (CTheDocument::*key)(const CObjectID&);
    CObjectID (CTheDocument::*byKey)(const CStringW&);
};

const Identity kFolder{&CTheDocument::FolderExists, &CTheDocument::GetFolderGID, &CTheDocument::FindFolderByGID,
                       &CTheDocument::GetFolderKey, &CTheDocument::FindFolderByKey};
const Identity kSubject{&CTheDocument::ItemExists, &CTheDocument::GetItemGID, &CTheDocument::FindItemByGID,
                        &CTheDocument::GetItemKey, &CTheDocument::FindItemByKey};
const Identity kFamily{&CTheDocument::FamilyExists, &CTheDocument::GetFamilyGID, &CTheDocument::FindFamilyByGID,
                       &CTheDocument::GetFamilyKey, &CTheDocument::FindFamilyByKey};

CObjectID FindAgain(const Identity& kind, CTheDocument& source, CTheDocument& target, bool sameKind,
                    const CObjectID& id)
{
    if (sameKind && (target.*kind.exists)(id))
        return id;
    const CStringA gid = (source.*kind.gid)(id);
    if (!gid.empty()) {
        const CObjectID found = (target.*kind.byGid)(gid);
        if (!found.IsEmpty())
            return found;
    }
    const CStringW key = (source.*kind.key)(id);
    return key.empty() ? CObjectID() : (target.*kind.byKey)(key);
}

} // namespace

// What a subject and a family share in a merge: their details, label and folders.
struct PeopleKind {
    CDetailsValues (CTheDocument::*values)(const CObjectID&);
    VARIANT (CTheDocument::*value)(const CObjectID&, const CObjectID&);
    void (CTheDocument::*setValues)(const CObjectID&, const CDetailsValues&);
    CStringW (CTheDocument::*label)(const CObjectID&);
    void (CTheDocument::*setLabel)(const CObjectID&, const CStringW&);
    CObjectID (CTheDocument::*folder)(const CObjectID&);
    void (CTheDocument::*setFolder)(const CObjectID&, const CObjectID&);
    QList<CObjectID> (CTheDocument::*folders)(const CObjectID&);
    bool (CTheDocument::*inFolder)(const CObjectID&, const CObjectID&);
    void (CTheDocument::*addToFolder)(const CObjectID&, const CObjectID&);
    COrderObject::Kind orderKind;
};

namespace {

const PeopleKind kSubjectPeople{&CTheDocument::GetItemDetailValues, &CTheDocument::GetItemDetailValue,
                                &CTheDocument::SetItemDetailValues,  &CTheDocument::GetItemLabel,
                                &CTheDocument::SetItemLabel,         &CTheDocument::GetItemFolder,
                                &CTheDocument::SetItemFolder,        &CTheDocument::GetItemFolders,
                                &CTheDocument::IsItemInFolder,       &CTheDocument::AddItemToFolder,
                                COrderObject::Subject};
const PeopleKind kFamilyPeople{&CTheDocument::GetFamilyDetailValues, &CTheDocument::GetFamilyDetailValue,
                               &CTheDocument::SetFamilyDetailValues,  &CTheDocument::GetFamilyLabel,
                               &CTheDocument::SetFamilyLabel,         &CTheDocument::GetFamilyFolder,
                               &CTheDocument::SetFamilyFolder,        &CTheDocument::GetFamilyFolders,
                               &CTheDocument::IsFamilyInFolder,       &CTheDocument::AddFamilyToFolder,
                               COrderObject::Family};

// What stands for an object the source refers to but no longer has: the target's object
// of the same id between jobs of one store kind, else a new empty one made by insert.
template <typename Record, typename Insert>
CObjectID StandIn(const Identity& kind, CTheDocument& target, bool sameKind, const CObjectID& id,
                  std::set<CObjectID>& made, Insert insert)
{
    if (sameKind && (target.*kind.exists)(id))
        return id;
    Record record;
    record.Id = id;
    const CObjectID inserted = insert(record);
    made.insert(inserted);
    return inserted;
}

} // namespace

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
    const auto known = m_data.folders.find(folder);
    if (known != m_data.folders.end())
        return known->second;
    const bool sameKind = SameStoreKind();

    if (!m_source.FolderExists(folder)) {
        return m_data.folders[folder] = StandIn<CFolderRecord>(
                   kFolder, m_target, sameKind, folder, m_data.newFolders,
                   [&](const CFolderRecord& record) { return m_target.InsertFolder(record, CObjectID()); });
    }

    // The parent first. A tree that loops (a damaged job) is cut where it comes back.
    CObjectID parent;
    const CObjectID sourceParent = m_source.GetParentFolder(folder);
    m_foldersInProgress.insert(folder);
    if (!sourceParent.IsEmpty() && m_foldersInProgress.count(sourceParent) == 0)
        parent = MergeFolder(sourceParent);
    m_foldersInProgress.erase(folder);

    CObjectID target;
    if (m_data.MatchExisting()) {
        target = FindAgain(kFolder, m_source, m_target, sameKind, folder);
        if (target.IsEmpty()) {
            const auto text = m_data.sourceFolderTexts.find(folder);
            if (text != m_data.sourceFolderTexts.end()) {
                const auto match = m_data.targetFolderTexts.find(text->second);
                if (match != m_data.targetFolderTexts.end())
                    target = match->second;
            }
        }
    }

    const CDetailsFields sourceFields = m_source.GetFolderDetailFields();
    const CDetailsFields targetFields = m_target.GetFolderDetailFields();
    if (target.IsEmpty()) {
        CFolderRecord record = m_source.GetFolderRecord(folder);
        const CDetailsValues sourceValues = record.Values;
        record.Values = CarryValues(m_data.folderFields, sourceFields, targetFields,
                                    [&](const CObjectID& field) { return sourceValues.GetValue(field); });
        if (m_data.FreshKeys())
            record.Key.clear();
        target = m_target.InsertFolder(record, parent);
        m_data.folders[folder] = target;
        m_data.newFolders.insert(target);
        m_target.SetFolderTags(target, m_source.GetFolderTags(folder));
        MergePreOrdersOf(COrderObject(COrderObject::Folder, folder), false);
        return target;
    }

    // An existing folder keeps its parent.
    const CDetailsValues incoming =
        CarryValues(m_data.folderFields, sourceFields, targetFields,
                    [&](const CObjectID& field) { return m_source.GetFolderDetailValue(folder, field); });
    CDetailsValues values = m_target.GetFolderDetailValues(target);
    if (MergeDetailsValues(m_data.settings.different, targetFields, values, incoming))
        m_target.SetFolderDetailValues(target, values);
    std::set<CStringW> tags = m_target.GetFolderTags(target);
    const std::set<CStringW> sourceTags = m_source.GetFolderTags(folder);
    tags.insert(sourceTags.begin(), sourceTags.end());
    m_target.SetFolderTags(target, tags);
    m_data.folders[folder] = target;
    MergePreOrdersOf(COrderObject(COrderObject::Folder, folder), false);
    return target;
}

// Subjects

void CDocumentMerge::MergeItems()
{
    for (const CObjectID& item : m_source.GetItems())
        MergeItem(item);
}

CObjectID CDocumentMerge::MergeItem(const CObjectID& item)
{
    const auto known = m_data.items.find(item);
    if (known != m_data.items.end())
        return known->second;
    const bool sameKind = SameStoreKind();

    if (!m_source.ItemExists(item)) {
        return m_data.items[item] = StandIn<CSubjectRecord>(
                   kSubject, m_target, sameKind, item, m_data.newItems,
                   [&](const CSubjectRecord& record) { return m_target.InsertItem(record, CObjectID()); });
    }

    CObjectID target;
    if (m_data.MatchExisting()) {
        target = FindAgain(kSubject, m_source, m_target, sameKind, item);
        if (target.IsEmpty()) {
            const QString idText = GetDetailsIdText(m_source.GetItemDetailFields(), m_source.GetItemDetailValues(item));
            if (!idText.isEmpty()) {
                // Only a text that names one subject is a match.
                const QList<CObjectID> found = m_target.FindItemByIdText(idText.toStdU16String());
                if (found.size() == 1)
                    target = found.front();
            }
        }
    }

    const CDetailsFields sourceFields = m_source.GetItemDetailFields();
    const CDetailsFields targetFields = m_target.GetItemDetailFields();
    if (target.IsEmpty()) {
        const CObjectID ownFolder = m_source.GetItemFolder(item);
        const CObjectID folder =
            !ownFolder.IsEmpty() && m_source.FolderExists(ownFolder) ? MappedFolder(ownFolder) : CObjectID();
        CSubjectRecord record = m_source.GetItemRecord(item);
        const CDetailsValues sourceValues = record.Values;
        record.Values = CarryValues(m_data.itemFields, sourceFields, targetFields,
                                    [&](const CObjectID& field) { return sourceValues.GetValue(field); });
        if (m_data.FreshKeys())
            record.Key.clear();
        target = m_target.InsertItem(record, folder);
        m_data.items[item] = target;
        m_data.newItems.insert(target);
        CarryFolders(kSubjectPeople, item, target);
        MergePreOrdersOf(COrderObject(COrderObject::Subject, item), false);
        return target;
    }

    m_data.items[item] = target;
    MergeMatched(kSubjectPeople, m_data.itemFields, sourceFields, targetFields, item, target);
    return target;
}

void CDocumentMerge::MergeMatched(const PeopleKind& kind, const MergeData::FieldMap& map,
                                  const CDetailsFields& sourceFields, const CDetailsFields& targetFields,
                                  const CObjectID& source, const CObjectID& target)
{
    const CDetailsValues incoming = CarryValues(map, sourceFields, targetFields, [&](const CObjectID& field) {
        return (m_source.*kind.value)(source, field);
    });
    CDetailsValues values = (m_target.*kind.values)(target);
    if (MergeDetailsValues(m_data.settings.different, targetFields, values, incoming))
        (m_target.*kind.setValues)(target, values);
    CStringW label = (m_target.*kind.label)(target);
    if (MergeDetailsText(m_data.settings.different, label, (m_source.*kind.label)(source)))
        (m_target.*kind.setLabel)(target, label);
    const CObjectID folder = MappedFolder((m_source.*kind.folder)(source));
    if (TakesOwnFolder((m_target.*kind.folder)(target), folder))
        (m_target.*kind.setFolder)(target, folder);
    CarryFolders(kind, source, target);
    MergePreOrdersOf(COrderObject(kind.orderKind, source), true);
}

void CDocumentMerge::CarryFolders(const PeopleKind& kind, const CObjectID& source, const CObjectID& target)
{
    // The own folder is carried on its own, never as a membership.
    const CObjectID ownFolder = (m_source.*kind.folder)(source);
    for (const CObjectID& folder : (m_source.*kind.folders)(source)) {
        if (folder == ownFolder)
            continue;
        const CObjectID mapped = FindMapped(m_data.folders, folder);
        if (!mapped.IsEmpty() && !(m_target.*kind.inFolder)(target, mapped))
            (m_target.*kind.addToFolder)(target, mapped);
    }
    if (kind.orderKind == COrderObject::Subject)
        CarryRelationships(source, target);
}

void CDocumentMerge::CarryRelationships(const CObjectID& item, const CObjectID& target)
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
    const auto known = m_data.families.find(family);
    if (known != m_data.families.end())
        return known->second;
    const bool sameKind = SameStoreKind();

    if (!m_source.FamilyExists(family)) {
        return m_data.families[family] = StandIn<CFamilyRecord>(
                   kFamily, m_target, sameKind, family, m_data.newFamilies,
                   [&](const CFamilyRecord& record) {
                       return m_target.InsertFamily(record, CObjectID(), CObjectID());
                   });
    }

    const CObjectID sourceSet = m_source.GetFamilySetOfFamily(family);
    const CObjectID set = sourceSet.IsEmpty() ? CObjectID() : m_data.familySets[sourceSet];
    const QList<CObjectID> sourceMembers = m_source.GetFamilyItems(family);
    std::set<CObjectID> members;
    for (const CObjectID& member : sourceMembers) {
        // A member the subject step did not map is a link to a subject the source lacks.
        const CObjectID mapped = FindMapped(m_data.items, member);
        if (!mapped.IsEmpty())
            members.insert(mapped);
    }

    CObjectID target;
    if (m_data.MatchExisting())
        target = FindAgain(kFamily, m_source, m_target, sameKind, family);

    const CDetailsFields sourceFields = m_source.GetFamilyDetailFields();
    const CDetailsFields targetFields = m_target.GetFamilyDetailFields();
    if (target.IsEmpty()) {
        const CObjectID ownFolder = m_source.GetFamilyFolder(family);
        const CObjectID folder =
            !ownFolder.IsEmpty() && m_source.FolderExists(ownFolder) ? MappedFolder(ownFolder) : CObjectID();
        CFamilyRecord record = m_source.GetFamilyRecord(family);
        const CDetailsValues sourceValues = record.Values;
        record.Values = CarryValues(m_data.familyFields, sourceFields, targetFields,
                                    [&](const CObjectID& field) { return sourceValues.GetValue(field); });
        if (m_data.FreshKeys())
            record.Key.clear();
        target = m_target.InsertFamily(record, set, folder);
        m_data.families[family] = target;
        m_data.newFamilies.insert(target);
        CarryFolders(kFamilyPeople, family, target);
        m_target.SetFamilyTags(target, m_source.GetFamilyTags(family));
        for (const CObjectID& member : members)
            m_target.AddFamilyItem(target, member);
        for (const CObjectID& member : sourceMembers) {
            const CFamilyMemberInfo info = m_source.GetFamilyMemberInfo(family, member);
            const CObjectID mapped = FindMapped(m_data.items, member);
            if ((!info.SortOrder.empty() || info.Responsible) && !mapped.IsEmpty())
                m_target.SetFamilyMemberInfo(target, mapped, info);
        }
        MergePreOrdersOf(COrderObject(COrderObject::Family, family), false);
        return target;
    }

    m_data.families[family] = target;
    MergeMatched(kFamilyPeople, m_data.familyFields, sourceFields, targetFields, family, target);
    std::set<CStringW> tags = m_target.GetFamilyTags(target);
    const std::set<CStringW> sourceTags = m_source.GetFamilyTags(family);
    tags.insert(sourceTags.begin(), sourceTags.end());
    m_target.SetFamilyTags(target, tags);
    // Members are only added; member attributes stay the target's.
    QList<CObjectID> current = m_target.GetFamilyItems(target);
    for (const CObjectID& member : sourceMembers) {
        const CObjectID mapped = FindMapped(m_data.items, member);
        if (!mapped.IsEmpty() && !current.contains(mapped)) {
            m_target.AddFamilyItem(target, mapped);
            current.append(mapped);
        }
    }
    return target;
}
