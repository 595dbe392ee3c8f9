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


// The cache structs need not be complete here: a shared_ptr keeps the deleter it was given when
// made. A unique_ptr member would need the full types at this point.
CPeopleSql::~CPeopleSql() = default;

// Drops the cache objects whole, so a record reference taken from them earlier must not be used
// after this call.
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

// Sends two events in a fixed order: the one that names the object, then the general one of its
// kind, which carries no id. Call it after the write, since a listener may read the object back at
// once.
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
    // The visitor is instantiated for all three view types, and its result must have the same type
    // for each, or the deduced return type does not compile. Folder leaves the switch so that
    // every path ends in a return.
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

bool CPeopleSql::ObjectExists(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto view) {
        // Called for its side effect only: it loads the id list on first use, and the list it
        // returns is dropped. Without it Contains could look in a list not yet read.
        Ids(m_context, view.text, view.cache.ids);
        return view.cache.ids.Contains(id);
    });
}

CStringA CPeopleSql::GetGid(Kind kind, const CObjectID& id)
{
    // The record member returns a reference into the cache, so the gid is turned into a CStringA
    // of its own before it leaves.
    return WithKind(kind, [&](auto view) { return CStringA(GetObjectGid((this->*view.record)(id))); });
}

CObjectID CPeopleSql::FindByGid(Kind kind, const CStringA& gid)
{
    // The qualifier is needed, because inside the class the plain name finds this member and not
    // the shared function.
    return WithKind(kind, [&](auto view) { return peoplesql::FindByGid(m_context, view.text, gid); });
}

CStringW CPeopleSql::GetKey(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto view) { return (this->*view.record)(id).Key; });
}

CStringW CPeopleSql::GetOrCreateKey(Kind kind, const CObjectID& id)
{
    return GetKey(kind, id);
}

CStringW CPeopleSql::RenewKey(Kind kind, const CObjectID& id)
{
    // Made before the write so that the key returned is the very one stored.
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

// Values are written only over those the workstation showed: each field another
// workstation changed since keeps its stored value (peoplesqlkind.h, sqlwritecheck.h), and
// the record shows what is stored.
void CPeopleSql::SetDetailValues(Kind kind, const CObjectID& id, const CDetailsValues& values)
{
    WithKind(kind, [&](auto view) {
        const CDetailsFields& fields = FieldSets().*view.fields;
        // Copied by value, because the cached record it is compared for is overwritten further
        // down.
        const CDetailsValues shown =
            ShownValuesOfCommand::Shown(ShownValueKey(view.text.kind, id), (this->*view.record)(id).Values);
        CDetailsValues checked;
        std::vector<ChangedElsewhere> refused;
        // The stored values are read with their rows locked and written in the same transaction,
        // so no other workstation can slip in between check and write. With "A" shown, "B" stored
        // since and "C" given, checked keeps "B" and the field is listed in refused. Clearing the
        // list first lets the body run again without listing a field twice.
        sql::InTransaction(m_context.Connection(), [&] {
            refused.clear();
            checked = CheckDetailValues(fields, shown, (this->*view.stored)(id).Values, values, refused);
            const CFieldStorageSplit split(fields, checked, true);
            WriteDetailValues(m_context, view.text, view.cache.detailsStatement, split, id);
        });
        (this->*view.record)(id).Values = checked;
        (this->*view.valuesChanged)(id);
        TellChangedElsewhere(refused);
    });
}

void CPeopleSql::SetDetailValue(Kind kind, const CObjectID& id, const CObjectID& field, const VARIANT& value)
{
    WithKind(kind, [&](auto view) {
        const CDetailsFields& fields = FieldSets().*view.fields;
        // A field outside the kind's set is passed over: no write, no event.
        if (!fields.HasId(field))
            return;
        const VARIANT shown = ShownValuesOfCommand::Shown(ShownValueKey(view.text.kind, id, field),
                                                          (this->*view.record)(id).Values.GetValue(field));
        // Compared with what was shown, not with what is stored: giving back the shown value is no
        // change, even if another workstation has stored a different one.
        if (DetailValuesEqual(shown, value))
            return;
        const CDetailsField& definition = fields.GetById(field);
        std::vector<ChangedElsewhere> refused;
        // The read-back may come once the job is closed: it holds what it reads by value.
        const auto storedOn = view.storedOn;
        const VARIANT checked = WriteCheckedDetailValue(
            m_context.Connection(), definition, shown, value, refused,
            [&] { return (this->*view.stored)(id).Values.GetValue(field); },
            [&](const VARIANT& write) {
                WriteDetailValue(m_context, view.text, view.cache.fieldStatements, definition, id, write);
            },
            [storedOn, fields, id, field](sql::Server& answering) {
                // Capturing the reference by value copies the whole field set. Neither this nor
                // view is captured, and the read uses only the connection handed in; keep it so
                // when changing the callback.
                return storedOn(answering, fields, id).Values.GetValue(field);
            });
        // The record is looked up again after the write, and it takes the checked value, which may
        // differ from the one given.
        NoteDetailValue((this->*view.record)(id).Values, field, checked);
        (this->*view.valuesChanged)(id);
        TellChangedElsewhere(refused);
    });
}

// The keyed operations under the names of the store interface, from their tables.
#define STORE_OP(...)
#define STORE_OP_KEEP
// STORE_OP is empty here, so only the keyed rows of these tables turn into member definitions. A
// further table with keyed rows must be included here as well as in the header, or its members
// stay undefined.
#define STORE_KEYED_OP(...) PEOPLE_KEYED_DEFINE(CPeopleSql, __VA_ARGS__)
#include "document/store/ops/folders.def"
#include "document/store/ops/subjects.def"
#include "document/store/ops/families.def"
#include "document/store/ops/end.def"
#undef STORE_KEYED_OP
