// The people part's own life (made over the store context, emptied by a reset) and what
// subjects, families and folders answer alike, keyed by their kind. The caches and the
// other operations of each kind live in the kind's file.

#include "document/people/peoplesql.h"

#include "document/people/peoplesqlkind.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "foundation/event.h"

using namespace peoplesql;


CPeopleSql::~CPeopleSql() = default;

void CPeopleSql::Reset()
{
    m_folders.reset();
    m_subjects.reset();
    m_families.reset();
}

// The store's own answer, which a store may give its own way.
const CDetailsSetup& CPeopleSql::FieldSets()
{
    return m_context.Store().GetDetailFieldSets();
}

int CPeopleSql::JobId() const
{
    return m_context.GetJobId();
}

void CPeopleSql::Fire(Event&& event)
{
    m_context.FireEvent(event);
}

void CPeopleSql::FireChanged(Kind kind, const CObjectID& id)
{
    switch (kind) {
    case Kind::Subject:
        Fire(ChangeItemEvent(id));
        Fire(ItemEvent());
        break;
    case Kind::Family:
        Fire(ChangeFamilyEvent(id));
        Fire(FamilyEvent());
        break;
    case Kind::Folder:
        Fire(ChangeFolderEvent(id));
        Fire(FolderEvent());
        break;
    }
}

// The keyed operations

template <class Visit>
auto CPeopleSql::WithKind(Kind kind, Visit visit)
{
    switch (kind) {
    case Kind::Subject:
        return visit(SubjectView());
    case Kind::Family:
        return visit(FamilyView());
    case Kind::Folder:
        break;
    }
    return visit(FolderView());
}

QList<CObjectID> CPeopleSql::GetIds(Kind kind)
{
    return WithKind(kind, [this](auto view) { return Ids(m_context, view.text, view.cache.ids); });
}

bool CPeopleSql::Exists(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto view) {
        Ids(m_context, view.text, view.cache.ids);
        return view.cache.ids.Contains(id);
    });
}

CStringA CPeopleSql::GetGid(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto view) { return CStringA(GetObjectGid((this->*view.record)(id))); });
}

CObjectID CPeopleSql::FindByGid(Kind kind, const CStringA& gid)
{
    return WithKind(kind, [&](auto view) { return peoplesql::FindByGid(m_context, view.text, gid); });
}

CStringW CPeopleSql::GetKey(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto view) { return (this->*view.record)(id).Key; });
}

CStringW CPeopleSql::RenewKey(Kind kind, const CObjectID& id)
{
    const CStringW key = MakeRandomKey();
    WithKind(kind, [&](auto view) { WriteKey(m_context, view.text, view.cache.records, id, key); });
    return key;
}

void CPeopleSql::SetKey(Kind kind, const CObjectID& id, const CStringW& key)
{
    WithKind(kind, [&](auto view) { WriteKey(m_context, view.text, view.cache.records, id, key); });
    FireChanged(kind, id);
}

CObjectID CPeopleSql::FindByKey(Kind kind, const CStringW& key)
{
    return WithKind(kind, [&](auto view) { return peoplesql::FindByKey(m_context, view.text, key); });
}

CObjectID CPeopleSql::FindByKeyInAnyJob(Kind kind, const CStringW& key)
{
    return WithKind(kind, [&](auto view) { return peoplesql::FindByKeyInAnyJob(m_context, view.text, key); });
}

int CPeopleSql::GetJobOf(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto view) { return JobOf(m_context, view.text, id); });
}

CDetailsValues CPeopleSql::GetDetailValues(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto view) { return (this->*view.record)(id).Values; });
}

VARIANT CPeopleSql::GetDetailValue(Kind kind, const CObjectID& id, const CObjectID& field)
{
    return WithKind(kind, [&](auto view) { return (this->*view.record)(id).Values.GetValue(field); });
}

void CPeopleSql::SetDetailValues(Kind kind, const CObjectID& id, const CDetailsValues& values)
{
    WithKind(kind, [&](auto view) {
        (this->*view.record)(id);
        const CFieldStorageSplit split(FieldSets().*view.fields, values, true);
        WriteDetailValues(m_context, view.text, view.cache.detailsStatement, split, id);
        (this->*view.record)(id).Values = values;
        (this->*view.valuesChanged)(id);
    });
}

void CPeopleSql::SetDetailValue(Kind kind, const CObjectID& id, const CObjectID& field, const VARIANT& value)
{
    WithKind(kind, [&](auto view) {
        const CDetailsFields& fields = FieldSets().*view.fields;
        if (!fields.HasId(field))
            return;
        if (DetailValuesEqual((this->*view.record)(id).Values.GetValue(field), value))
            return;
        WriteDetailValue(m_context, view.text, view.cache.fieldStatements, fields.GetById(field), id, value);
        NoteDetailValue((this->*view.record)(id).Values, field, value);
        (this->*view.valuesChanged)(id);
    });
}

// The keyed operations under the names of the store interface.
QList<CObjectID> CPeopleSql::GetItems() { return GetIds(Kind::Subject); }
QList<CObjectID> CPeopleSql::GetFamilies() { return GetIds(Kind::Family); }
QList<CObjectID> CPeopleSql::GetFolders() { return GetIds(Kind::Folder); }
bool CPeopleSql::ItemExists(const CObjectID& item) { return Exists(Kind::Subject, item); }
bool CPeopleSql::FamilyExists(const CObjectID& family) { return Exists(Kind::Family, family); }
bool CPeopleSql::FolderExists(const CObjectID& folder) { return Exists(Kind::Folder, folder); }
CStringA CPeopleSql::GetItemGID(const CObjectID& item) { return GetGid(Kind::Subject, item); }
CStringA CPeopleSql::GetFamilyGID(const CObjectID& family) { return GetGid(Kind::Family, family); }
CStringA CPeopleSql::GetFolderGID(const CObjectID& folder) { return GetGid(Kind::Folder, folder); }
CObjectID CPeopleSql::FindItemByGID(const CStringA& gid) { return FindByGid(Kind::Subject, gid); }
CObjectID CPeopleSql::FindFamilyByGID(const CStringA& gid) { return FindByGid(Kind::Family, gid); }
CObjectID CPeopleSql::FindFolderByGID(const CStringA& gid) { return FindByGid(Kind::Folder, gid); }
CStringW CPeopleSql::GetItemKey(const CObjectID& item) { return GetKey(Kind::Subject, item); }
CStringW CPeopleSql::GetFamilyKey(const CObjectID& family) { return GetKey(Kind::Family, family); }
CStringW CPeopleSql::GetFolderKey(const CObjectID& folder) { return GetKey(Kind::Folder, folder); }
CStringW CPeopleSql::GetOrCreateFamilyKey(const CObjectID& family) { return GetKey(Kind::Family, family); }
CStringW CPeopleSql::GetOrCreateFolderKey(const CObjectID& folder) { return GetKey(Kind::Folder, folder); }
CStringW CPeopleSql::RenewItemKey(const CObjectID& item) { return RenewKey(Kind::Subject, item); }
CStringW CPeopleSql::RenewFamilyKey(const CObjectID& family) { return RenewKey(Kind::Family, family); }
CStringW CPeopleSql::RenewFolderKey(const CObjectID& folder) { return RenewKey(Kind::Folder, folder); }
void CPeopleSql::SetItemKey(const CObjectID& item, const CStringW& key) { SetKey(Kind::Subject, item, key); }
void CPeopleSql::SetFamilyKey(const CObjectID& family, const CStringW& key) { SetKey(Kind::Family, family, key); }
void CPeopleSql::SetFolderKey(const CObjectID& folder, const CStringW& key) { SetKey(Kind::Folder, folder, key); }
CObjectID CPeopleSql::FindItemByKey(const CStringW& key) { return FindByKey(Kind::Subject, key); }
CObjectID CPeopleSql::FindFamilyByKey(const CStringW& key) { return FindByKey(Kind::Family, key); }
CObjectID CPeopleSql::FindFolderByKey(const CStringW& key) { return FindByKey(Kind::Folder, key); }
CDetailsValues CPeopleSql::GetItemDetailValues(const CObjectID& item) { return GetDetailValues(Kind::Subject, item); }

CDetailsValues CPeopleSql::GetFamilyDetailValues(const CObjectID& family)
{
    return GetDetailValues(Kind::Family, family);
}

CDetailsValues CPeopleSql::GetFolderDetailValues(const CObjectID& folder)
{
    return GetDetailValues(Kind::Folder, folder);
}

VARIANT CPeopleSql::GetItemDetailValue(const CObjectID& item, const CObjectID& field)
{
    return GetDetailValue(Kind::Subject, item, field);
}

VARIANT CPeopleSql::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
{
    return GetDetailValue(Kind::Family, family, field);
}

VARIANT CPeopleSql::GetFolderDetailValue(const CObjectID& folder, const CObjectID& field)
{
    return GetDetailValue(Kind::Folder, folder, field);
}

void CPeopleSql::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{
    SetDetailValues(Kind::Subject, item, values);
}

void CPeopleSql::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{
    SetDetailValues(Kind::Family, family, values);
}

void CPeopleSql::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{
    SetDetailValues(Kind::Folder, folder, values);
}

void CPeopleSql::SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value)
{
    SetDetailValue(Kind::Subject, item, field, value);
}

void CPeopleSql::SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value)
{
    SetDetailValue(Kind::Family, family, field, value);
}

void CPeopleSql::SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value)
{
    SetDetailValue(Kind::Folder, folder, field, value);
}
