// Subjects in the job file: the subject list, the membership, own-folder and relationship
// tables, and the sort-name and identifying-text caches.

#include "document/people/peoplewkz.h"

#include "document/people/peopleanswers.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

// Loading and saving both take the stream name from here, so they can't come to differ.
QString HeightSettingsStream() { return QStringLiteral("@HeightSettings"); }
// The high byte is the part that loading checks, so a change there makes the stream unreadable to
// the current LoadHeightSettings, while a change in the low byte does not.
constexpr WORD kHeightSettingsSchema = 0x0100;

} // namespace

CObjectID CPeopleWkz::AddItemWithFlags(const CObjectID& folder, bool flags)
{
    // The record carries no label or detail values, only a new id, a random key and the flag.
    // InsertItem does the storing, the folder links and the events.
    CSubjectRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Flags = flags;
    return InsertItem(record, folder);
}

CObjectID CPeopleWkz::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{
    return PeopleAnswers::AddItemWithId(*this, Setup().ItemFields, folder, idValue, label);
}

CObjectID CPeopleWkz::AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                        const CDetailsValues& values)
{
    return PeopleAnswers::AddItemWithValues(*this, folder, label, values);
}

QList<CObjectID> CPeopleWkz::AddItemsWithValues(const QList<NewItem>& items)
{
    // The job file's writes cost nothing apart: each subject is added as alone.
    QList<CObjectID> ids;
    ids.reserve(items.size());
    // The ids come back in the order of the input. Each pass goes through the whole single add, so
    // an exception part way leaves the earlier subjects in place.
    for (const NewItem& item : items)
        ids.append(AddItemWithValues(item.Folder, item.Label, item.Values));
    return ids;
}

// The add runs while the callable is being built, not when it is called. Calling it later, even
// several times, only hands back the same captured ids and adds nothing.
std::function<QList<CObjectID>()> CPeopleWkz::AddItemsWithValuesAhead(const QList<NewItem>& items)
{
    // Nothing here waits for a server: the subjects are added now.
    return [ids = AddItemsWithValues(items)] { return ids; };
}

CObjectID CPeopleWkz::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    // From here on the id is read from the record NewRecord returns, not from the one passed in,
    // so that the links, events and result all name the subject that was stored.
    const CSubjectRecord added = NewRecord(record, items);
    items.AddItem(added);
    DropItemText(added.Id);
    // An empty folder means the subject starts with neither a membership nor an own folder.
    // Otherwise both tables are written, because GetFolderItems reads the first and
    // GetItemsWithFolder the second.
    if (!folder.IsEmpty()) {
        itemFolders.Add(added.Id, folder);
        itemHome.SetParent(added.Id, folder);
    }
    // The events go out only after the tables are filled, so a handler that asks for the new
    // subject or its folder finds them.
    Fire<AddItemEvent>(added.Id);
    Fire<ItemEvent>();
    if (!folder.IsEmpty())
        Fire<FolderEvent>();
    Changed();
    return added.Id;
}

// The folder links, as subjects and families answer them alike (peoplewkz.cpp).
void CPeopleWkz::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{
    AddToFolder(Kind::Subject, item, folder);
}

bool CPeopleWkz::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{
    return IsInFolder(Kind::Subject, item, folder);
}

void CPeopleWkz::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{
    RemoveFromFolder(Kind::Subject, item, folder);
}

QList<CObjectID> CPeopleWkz::GetItemFolders(const CObjectID& item)
{
    return GetFolderSet(Kind::Subject, item);
}

void CPeopleWkz::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{
    SetHomeFolder(Kind::Subject, item, folder);
}

CObjectID CPeopleWkz::GetItemFolder(const CObjectID& item) { return GetHomeFolder(Kind::Subject, item); }
QList<CObjectID> CPeopleWkz::GetItemsWithoutFolder() { return GetIdsWithoutFolder(Kind::Subject); }

void CPeopleWkz::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    relationships.Set(item, folder);
    // The table is changed first and the events follow, naming both the subject and the folder.
    FolderLinkChanged<ItemAddRelationshipEvent, ItemRelationshipEvent, ItemEvent>(item, folder);
}

void CPeopleWkz::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{
    relationships.Set(item, folder, text);
    FolderLinkChanged<ItemSetRelationshipEvent, ItemRelationshipEvent, ItemEvent>(item, folder);
}

bool CPeopleWkz::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    return relationships.Has(item, folder);
}

CStringW CPeopleWkz::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    // A pair without a relationship gives empty text, so callers that must know whether the link
    // exists should ask HasItemRelationship.
    return relationships.Has(item, folder) ? relationships.GetText(item, folder) : CStringW();
}

void CPeopleWkz::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    relationships.Remove(item, folder);
    FolderLinkChanged<ItemRemoveRelationshipEvent, ItemFolderEvent, ItemEvent>(item, folder);
}

void CPeopleWkz::RemoveItemRelationships(const CObjectID& item)
{
    relationships.RemoveItem(item);
    // The empty folder id stands for all folders at once: the subject's relationships go in one
    // step and are announced once, not folder by folder.
    FolderLinkChanged<ItemRemoveRelationshipEvent, ItemFolderEvent, ItemEvent>(item, CObjectID());
}

QList<CObjectID> CPeopleWkz::GetItemRelationshipFolders(const CObjectID& item)
{
    return relationships.GetFolders(item);
}

void CPeopleWkz::RemoveItem(const CObjectID& item)
{
    // This must stay first. The steps below clear the tables and caches that refer to the subject,
    // and they should not run for an id the list does not hold.
    items.RemoveItem(item); // an unknown subject raises before anything changes
    itemFolders.RemoveLeft(item);
    itemHome.RemoveChild(item);
    relationships.RemoveItem(item);
    familyMembers.RemoveLeft(item);
    memberInfo.RemoveSubject(item);
    // A removed subject must not be found by its identifying text any more.
    m_itemIdIndex.Remove(item);
    // GetItemSortName answers from this cache before it looks at the subject list, so an entry
    // left here would still give a name for a removed subject.
    m_sortNames.erase(item);
    Fire<RemoveItemEvent>(item);
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

QList<CObjectID> CPeopleWkz::GetFolderItems(const CObjectID& folder)
{
    return itemFolders.GetRights(folder);
}

QList<CObjectID> CPeopleWkz::GetItemsWithFolder(const CObjectID& folder)
{
    // The empty id is not a folder, so it gives an empty list. Subjects without a folder are asked
    // for through GetItemsWithoutFolder.
    if (folder.IsEmpty())
        return {};
    return itemHome.GetChildren(folder);
}

QList<CObjectID> CPeopleWkz::GetFolderRelatedItems(const CObjectID& folder)
{
    return relationships.GetItems(folder);
}

void CPeopleWkz::SetItemFlags(const CObjectID& item, bool flags)
{
    items.SetFlags(item, flags);
    ObjectChanged<ChangeItemEvent, ItemEvent>(item);
}

bool CPeopleWkz::GetItemFlags(const CObjectID& item)
{
    // The existence check comes first, so an unknown subject answers false and GetItem is not
    // reached.
    return items.ItemExists(item) && items.GetItem(item).Flags;
}

CSubjectRecord CPeopleWkz::GetItemRecord(const CObjectID& item)
{
    // The record is returned by value, so changing it does not alter the job file. Changes go
    // through the setters, which also announce them.
    return items.GetItem(item);
}

CStringW CPeopleWkz::GetItemLabel(const CObjectID& item)
{
    return items.GetItem(item).Label;
}

QList<CObjectID> CPeopleWkz::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text)
{
    return PeopleAnswers::FindItemsInFolderByText(*this, folder, text);
}

QList<CObjectID> CPeopleWkz::FindItemsByLabel(const CStringW& label)
{
    return items.FindByLabel(label);
}

void CPeopleWkz::SetItemLabel(const CObjectID& item, const CStringW& label)
{
    items.SetLabel(item, label);
    ObjectChanged<ChangeItemEvent, ItemEvent>(item);
}

CStringW CPeopleWkz::GetItemLastName(const CObjectID& item)
{
    // The name is worked out on each call from the subject's detail values and the job's subject
    // fields. The label plays no part in it.
    return GetDetailsLastName(Setup().ItemFields, items.GetItem(item).Values).toStdU16String();
}

CStringW CPeopleWkz::GetItemFirstName(const CObjectID& item)
{
    return GetDetailsFirstName(Setup().ItemFields, items.GetItem(item).Values).toStdU16String();
}

CStringW CPeopleWkz::GetItemMiddleName(const CObjectID& item)
{
    return GetDetailsMiddleName(Setup().ItemFields, items.GetItem(item).Values).toStdU16String();
}

CStringW CPeopleWkz::GetItemSortName(const CObjectID& item)
{
    // The test is whether an entry exists, not whether it has text, so an empty sort name is
    // cached too. On a miss the name is built from the three name parts and kept, which means code
    // that changes a name must drop the entry or the old one is served.
    const auto cached = m_sortNames.find(item);
    if (cached != m_sortNames.end())
        return cached->second;
    const CStringW sortName =
        PeopleAnswers::ItemSortName(GetItemLastName(item), GetItemFirstName(item), GetItemMiddleName(item));
    m_sortNames[item] = sortName;
    return sortName;
}

// The memberships (own folder included) and the relationship folders, under the names the
// store interface gives them too.
QList<CObjectID> CPeopleWkz::GetItemFolderSet(const CObjectID& item) { return GetItemFolders(item); }
QList<CObjectID> CPeopleWkz::GetItemRelationships(const CObjectID& item) { return GetItemRelationshipFolders(item); }
// Only the own folder counts here, so a subject can have memberships and still answer false.
bool CPeopleWkz::HasItemFolder(const CObjectID& item) { return !GetItemFolder(item).IsEmpty(); }

QList<CObjectID> CPeopleWkz::FindItemByIdText(const CStringW& text)
{
    return FindByIdText(Kind::Subject, text);
}


bool CPeopleWkz::SetItemHeight(const CObjectID& item, const CStringW& height)
{
    const CObjectID field = GetHeightFieldId(Setup().ItemFields);
    // A job whose subject fields include no height field has nowhere to keep the value: nothing is
    // written and the caller learns it from false.
    if (field.IsEmpty())
        return false;
    SetItemDetailValue(item, field, VariantFromQString(QString::fromStdU16String(height)));
    return true;
}

CStringW CPeopleWkz::GetItemHeight(const CObjectID& item)
{
    const CObjectID field = GetHeightFieldId(Setup().ItemFields);
    // Without a height field the answer is empty text, with no failure raised.
    if (field.IsEmpty())
        return CStringW();
    return VariantToQString(GetItemDetailValue(item, field)).toStdU16String();
}

// The job's height indicators

HeightSettings CPeopleWkz::GetHeightSettings() { return m_heightSettings; }

void CPeopleWkz::SetHeightSettings(const HeightSettings& settings)
{
    // Only the copy in memory changes here, and SaveHeightSettings writes it to the stream. It is
    // set before the event so that handlers read the new settings.
    m_heightSettings = settings;
    Fire<HeightSettingsChangeEvent>();
    Changed();
}

// "@HeightSettings" of the root storage: u16 schema 0x0100 | u16 code 1 | height 1 |
// u16 code 2 | height 2. Written over the old stream without cutting it.
void CPeopleWkz::LoadHeightSettings()
{
    const StoragePtr& root = m_context.GetRootStorage();
    // A job without the stream is not an error, and the settings already in memory stay as they
    // are.
    if (!StorageHasStream(root.get(), HeightSettingsStream()))
        return;
    ArchiveStream ar(m_context.OpenStream(root, HeightSettingsStream(), false));
    // Only the high byte has to match: 0x0100 and 0x0105 both shift down to 1 and are accepted,
    // while 0x0200 gives 2 and raises.
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    WORD code1 = 0;
    WORD code2 = 0;
    // Reading goes into a local, so if the stream fails part way the member keeps its former
    // settings as a whole.
    HeightSettings settings;
    ar >> code1 >> settings.IndicatorHeight1 >> code2 >> settings.IndicatorHeight2;
    settings.IndicatorCode1 = WCHAR(code1);
    settings.IndicatorCode2 = WCHAR(code2);
    m_heightSettings = settings;
}

void CPeopleWkz::SaveHeightSettings()
{
    ArchiveStream ar(m_context.OpenStream(m_context.GetRootStorage(), HeightSettingsStream(), true));
    // Writing starts at the beginning so that the schema lands where loading expects it.
    ar.Seek(0, 0);
    ar.WriteSchema(kHeightSettingsSchema);
    // The casts fix each code at 16 bits in the stream, as loading reads them. The order must
    // match the reads in LoadHeightSettings, since nothing in the stream marks which value is
    // which.
    ar << WORD(m_heightSettings.IndicatorCode1) << m_heightSettings.IndicatorHeight1
       << WORD(m_heightSettings.IndicatorCode2) << m_heightSettings.IndicatorHeight2;
}
