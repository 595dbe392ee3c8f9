#include "document/details/detailsbulkcommands.h"

#include "document/details/details.h"
#include "document/details/detailsbulk.h"
#include "document/details/detailsnames.h"
#include "document/store/documentimpl.h"
#include "document/store/peopleevents.h"
#include "platform/widetext.h"

#include <functional>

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

// The store's operations of one kind and the events that bracket its bulk changes.
struct KindOps {
    CDetailsFields CDetailsSetup::*fields;
    VARIANT (CTheDocumentImpl::*getValue)(const CObjectID&, const CObjectID&);
    void (CTheDocumentImpl::*setValue)(const CObjectID&, const CObjectID&, const VARIANT&);
    void (*begin)(CTheDocumentImpl&);
    void (*end)(CTheDocumentImpl&);
};

const KindOps kFolderOps{&CDetailsSetup::FolderFields, &CTheDocumentImpl::GetFolderDetailValue,
                         &CTheDocumentImpl::SetFolderDetailValue, &FireNew<FolderMultipleBeginEvent>,
                         &FireNew<FolderMultipleEndEvent>};
const KindOps kFamilyOps{&CDetailsSetup::FamilyFields, &CTheDocumentImpl::GetFamilyDetailValue,
                         &CTheDocumentImpl::SetFamilyDetailValue, &FireNew<FamilyMultipleBeginEvent>,
                         &FireNew<FamilyMultipleEndEvent>};
const KindOps kSubjectOps{&CDetailsSetup::ItemFields, &CTheDocumentImpl::GetItemDetailValue,
                          &CTheDocumentImpl::SetItemDetailValue, &FireNew<ItemMultipleBeginEvent>,
                          &FireNew<ItemMultipleEndEvent>};

// Any kind but folders and families is the subjects'.
KindAccess Access(CTheDocumentImpl& store, int kind)
{
    const KindOps& ops = kind == DetailsKindFolders    ? kFolderOps
                         : kind == DetailsKindFamilies ? kFamilyOps
                                                       : kSubjectOps;
    KindAccess access;
    access.kind = kind;
    access.fields = store.GetDetailFieldSets().*ops.fields;
    access.getValue = [&store, &ops](const CObjectID& id, const CObjectID& field) {
        return (store.*ops.getValue)(id, field);
    };
    access.setValue = [&store, &ops](const CObjectID& id, const CObjectID& field, const VARIANT& value) {
        (store.*ops.setValue)(id, field, value);
    };
    access.begin = [&store, &ops] { ops.begin(store); };
    access.end = [&store, &ops] { ops.end(store); };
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

} // namespace

void PopulateFields(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, PopulateInfoSource& infoSource,
                    const DetailWritesFrame& frame)
{
    const PopulateSettings settings = GetPopulateSettings(kind);
    const KindAccess access = Access(store, kind);
    const bool labelTarget = kind != DetailsKindFolders && settings.Field == kLabelTarget;
    const bool tagTarget = kind == DetailsKindFolders && settings.Field == kTagTarget;

    CDetailsField target;
    if (!labelTarget && !tagTarget) {
        if (!access.fields.HasName(settings.Field))
            return;
        target = access.fields.GetByName(settings.Field);
        if (target.Type != DetailTypeText && target.Type != DetailTypeInteger)
            return;
    }

    DetailValueMap current;
    for (const CObjectID& id : ids) {
        if (labelTarget)
            current[id] = VariantFromQString(AsQString(kind == DetailsKindFamilies ? store.GetFamilyLabel(id)
                                                                          : store.GetItemLabel(id)));
        else if (tagTarget)
            current[id] = VariantFromQString(JoinTextSet(store.GetFolderTags(id)));
        else
            current[id] = access.getValue(id, target.Id);
    }

    const DetailValueMap values = ComputePopulateValues(settings, target, ids, current, infoSource);

    WriteBulk(access, frame, !labelTarget && !tagTarget, [&] {
        for (const CObjectID& id : ids) {
            const auto found = values.find(id);
            if (found == values.end())
                continue;
            if (labelTarget) {
                const CStringW label = AsCString(VariantToQString(found->second));
                if (kind == DetailsKindFamilies)
                    store.SetFamilyLabel(id, label);
                else
                    store.SetItemLabel(id, label);
            } else if (tagTarget) {
                store.SetFolderTags(id, {AsCString(VariantToQString(found->second))});
            } else {
                access.setValue(id, target.Id, found->second);
            }
        }
    });
}

void ChangeFieldCase(CTheDocumentImpl& store, int kind, const QList<CObjectID>& ids, const DetailWritesFrame& frame)
{
    const ChangeCaseSettings settings = GetChangeCaseSettings(kind);
    const KindAccess access = Access(store, kind);
    const bool nameTarget = kind != DetailsKindSubjects && settings.Field == kNameTarget;

    CDetailsField target;
    if (!nameTarget) {
        if (!access.fields.HasName(settings.Field))
            return;
        target = access.fields.GetByName(settings.Field);
        if (target.Type != DetailTypeText)
            return;
    }

    DetailValueMap current;
    for (const CObjectID& id : ids) {
        if (nameTarget)
            current[id] = VariantFromQString(AsQString(kind == DetailsKindFamilies ? store.GetFamilyName(id)
                                                                          : store.GetFolderName(id)));
        else
            current[id] = access.getValue(id, target.Id);
    }

    const DetailValueMap values = ComputeCaseChange(settings, ids, current);

    // Every listed object is written, changed or not; the store decides what is a change.
    WriteBulk(access, frame, !nameTarget, [&] {
        for (const CObjectID& id : ids) {
            const VARIANT& value = values.at(id);
            if (!nameTarget)
                access.setValue(id, target.Id, value);
            else if (kind == DetailsKindFamilies)
                store.RenameFamily(id, AsCString(VariantToQString(value)));
            else
                store.RenameFolder(id, AsCString(VariantToQString(value)));
        }
    });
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
