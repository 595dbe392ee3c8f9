#include "document/details/detailsbulkcommands.h"

#include "document/details/details.h"
#include "document/details/detailsbulk.h"
#include "document/details/detailsnames.h"
#include "document/store/documentimpl.h"
#include "document/store/peopleevents.h"
#include "platform/widetext.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

const QString kLabelTarget = QString::fromUtf16(ReservedName::Label);
const QString kTagTarget = QString::fromUtf16(ReservedName::Tag);
const QString kNameTarget = QString::fromUtf16(ReservedName::Name);

// What populate and change case do to one kind of object, over the store.
struct KindAccess {
    int kind = 0;
    CDetailsFields fields;
    std::function<VARIANT(const CObjectID&, const CObjectID&)> getValue;
    std::function<void(const CObjectID&, const CObjectID&, const VARIANT&)> setValue;
    std::function<void()> begin;
    std::function<void()> end;
};

template <class Event>
void FireNew(CTheDocumentImpl& store)
{
    store.FireEvent(Event());
}

// Any kind but folders and families is the subjects'.
KindAccess Access(CTheDocumentImpl& store, int kind)
{
    const PeopleObjectKind people = PeopleKindOf(kind).value_or(PeopleObjectKind::Subject);
    KindAccess access;
    access.kind = OrderObjectKindOf(people);
    access.fields = store.GetDetailFieldSets().*OfKind(people, &CDetailsSetup::ItemFields,
                                                       &CDetailsSetup::FamilyFields, &CDetailsSetup::FolderFields);
    access.getValue = [&store, people](const CObjectID& id, const CObjectID& field) {
        return store.GetDetailValue(people, id, field);
    };
    access.setValue = [&store, people](const CObjectID& id, const CObjectID& field, const VARIANT& value) {
        store.SetDetailValue(people, id, field, value);
    };
    const auto begin = OfKind(people, &FireNew<ItemMultipleBeginEvent>, &FireNew<FamilyMultipleBeginEvent>,
                              &FireNew<FolderMultipleBeginEvent>);
    const auto end = OfKind(people, &FireNew<ItemMultipleEndEvent>, &FireNew<FamilyMultipleEndEvent>,
                            &FireNew<FolderMultipleEndEvent>);
    access.begin = [&store, begin] { begin(store); };
    access.end = [&store, end] { end(store); };
    return access;
}

// Runs the writes between the kind's bulk events; a failing write ends it without the end
// event (and rolls the transaction back). Labels, tags and names are written by operations
// that keep their own transactions, so only detail values go through the frame.
void WriteBulk(const KindAccess& access, const DetailWritesFrame& frame, bool detailValues,
               const std::function<void()>& writes)
{
    access.begin();
    if (detailValues)
        frame(writes);
    else
        writes();
    access.end();
}

// What a bulk command reads and writes of each object: a detail field, or a text the object
// keeps itself (label, tags, name) through operations of its own.
struct BulkTarget {
    CDetailsField field;
    std::function<QString(const CObjectID&)> readText; // empty for the detail field
    std::function<void(const CObjectID&, const CStringW&)> writeText;
};

// An object's own text, read and written by the store's operations of it.
BulkTarget OwnTextTarget(CTheDocumentImpl& store, CStringW (CTheDocumentImpl::*read)(const CObjectID&),
                         void (CTheDocumentImpl::*write)(const CObjectID&, const CStringW&))
{
    BulkTarget target;
    target.readText = [&store, read](const CObjectID& id) { return AsQString((store.*read)(id)); };
    target.writeText = [&store, write](const CObjectID& id, const CStringW& text) { (store.*write)(id, text); };
    return target;
}

// The kind's detail field of the name as the target, when it has one of an accepted type.
bool FindFieldTarget(const KindAccess& access, const QString& name, std::initializer_list<LONG> types,
                     BulkTarget& target)
{
    if (!access.fields.HasName(name))
        return false;
    target.field = access.fields.GetByName(name);
    return std::find(types.begin(), types.end(), target.field.Type) != types.end();
}

// A text of the object's own that a command writes when its settings name the text's
// reserved name, for the kinds that have it.
struct OwnText {
    int kind;
    const QString& name;
    CStringW (CTheDocumentImpl::*read)(const CObjectID&);
    void (CTheDocumentImpl::*write)(const CObjectID&, const CStringW&);
};

const OwnText kLabelTexts[] = {
    {DetailsKindSubjects, kLabelTarget, &CTheDocumentImpl::GetItemLabel, &CTheDocumentImpl::SetItemLabel},
    {DetailsKindFamilies, kLabelTarget, &CTheDocumentImpl::GetFamilyLabel, &CTheDocumentImpl::SetFamilyLabel},
};
const OwnText kNameTexts[] = {
    {DetailsKindFolders, kNameTarget, &CTheDocumentImpl::GetFolderName, &CTheDocumentImpl::RenameFolder},
    {DetailsKindFamilies, kNameTarget, &CTheDocumentImpl::GetFamilyName, &CTheDocumentImpl::RenameFamily},
};

// The target the settings name: the kind's own text of that name, else the kind's detail
// field of the name when it is of an accepted type.
template <std::size_t N>
bool FindTarget(CTheDocumentImpl& store, const KindAccess& access, const QString& name, const OwnText (&texts)[N],
                std::initializer_list<LONG> types, BulkTarget& target)
{
    for (const OwnText& text : texts) {
        if (text.kind == access.kind && text.name == name) {
            target = OwnTextTarget(store, text.read, text.write);
            return true;
        }
    }
    return FindFieldTarget(access, name, types, target);
}

DetailValueMap ReadTarget(const KindAccess& access, const BulkTarget& target, const QList<CObjectID>& ids)
{
    DetailValueMap current;
    for (const CObjectID& id : ids)
        current[id] = target.readText ? VariantFromQString(target.readText(id)) : access.getValue(id, target.field.Id);
    return current;
}

// Writes the new value of each listed object that has one.
void WriteTarget(const KindAccess& access, const DetailWritesFrame& frame, const BulkTarget& target,
                 const QList<CObjectID>& ids, const DetailValueMap& values)
{
    WriteBulk(access, frame, !target.readText, [&] {
        for (const CObjectID& id : ids) {
            const auto found = values.find(id);
            if (found == values.end())
                continue;
            if (target.writeText)
                target.writeText(id, AsCString(VariantToQString(found->second)));
            else
                access.setValue(id, target.field.Id, found->second);
        }
    });
}

} // namespace

void PopulateFields(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, PopulateInfoSource& infoSource,
                    const DetailWritesFrame& frame)
{
    const PopulateSettings settings = GetPopulateSettings(kind);
    const KindAccess access = Access(store, kind);
    BulkTarget target;
    if (kind == DetailsKindFolders && settings.Field == kTagTarget) {
        target.readText = [&store](const CObjectID& id) { return JoinTextSet(store.GetFolderTags(id)); };
        target.writeText = [&store](const CObjectID& id, const CStringW& tags) { store.SetFolderTags(id, {tags}); };
    } else if (!FindTarget(store, access, settings.Field, kLabelTexts, {DetailTypeText, DetailTypeInteger}, target)) {
        return;
    }

    const DetailValueMap current = ReadTarget(access, target, ids);
    WriteTarget(access, frame, target, ids, ComputePopulateValues(settings, target.field, ids, current, infoSource));
}

// Every listed object is written, changed or not; the store decides what is a change.
void ChangeFieldCase(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, const DetailWritesFrame& frame)
{
    const ChangeCaseSettings settings = GetChangeCaseSettings(kind);
    const KindAccess access = Access(store, kind);
    BulkTarget target;
    if (!FindTarget(store, access, settings.Field, kNameTexts, {DetailTypeText}, target))
        return;

    WriteTarget(access, frame, target, ids, ComputeCaseChange(settings, ids, ReadTarget(access, target, ids)));
}

int CountDetailsObjects(CTheDocumentImpl& store, int kind)
{
    switch (kind) {
    case DetailsKindFolders:
        return store.GetFolders().size();
    case DetailsKindSubjects:
        return store.GetItems().size();
    case DetailsKindFamilies:
        return store.GetFamilies().size();
    default:
        return 0;
    }
}
