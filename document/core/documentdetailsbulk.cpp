/*
 * Fills one field, or changes its case, over a list of folders, families or items, and keeps the
 * default setup of detail fields. A bulk change picks its target from the kind's settings, reads
 * the current values of the listed objects, computes the new ones, and only then writes them
 * between the kind's begin and end events. The six public bulk methods differ only in the kind
 * they pass. The default setup for job files is held once per process, loaded on first use and
 * replaced when the user edits it; for SQL jobs it is read from the server.
 */
#include "document/core/documentdetailsbulk.h"

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/details/detailsbulk.h"
#include "document/details/detailsnames.h"
#include "document/people/familyinfosource.h"
#include "document/people/folderinfosource.h"
#include "document/people/iteminfosource.h"
#include "document/store/documentdialogs.h"
#include "document/store/peopleevents.h"
#include "sql/connection.h"
#include "sql/mysql.h"
#include "sql/transaction.h"

#include <functional>
#include <stdexcept>

namespace {

// A settings field equal to one of these names is not looked up among the detail fields: it is
// read and written through the label, tag or name calls. The comparison is case-sensitive, and
// which name counts depends on the kind.
const QString kLabelTarget = QString::fromUtf16(ReservedName::Label);
const QString kTagTarget = QString::fromUtf16(ReservedName::Tag);
const QString kNameTarget = QString::fromUtf16(ReservedName::Name);

CStringW W(const QString& text)
{
    return text.toStdU16String();
}

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// What populate and change case do to one kind of object, over the document.
struct KindAccess {
    int kind = 0;
    CDetailsFields fields;
    std::function<VARIANT(const CObjectID&, const CObjectID&)> getValue;
    std::function<void(const CObjectID&, const CObjectID&, const VARIANT&)> setValue;
    std::function<void()> begin;
    std::function<void()> end;
};

// The returned functions hold the document by reference, so a KindAccess must not outlive the
// document it was made for. The field list is a copy taken at the time of the call.
KindAccess Access(CTheDocument& document, int kind)
{
    KindAccess access;
    access.kind = kind;
    switch (kind) {
    case DetailsKindFolders:
        access.fields = document.GetFolderDetailFields();
        access.getValue = [&document](const CObjectID& id, const CObjectID& field) {
            return document.GetFolderDetailValue(id, field);
        };
        access.setValue = [&document](const CObjectID& id, const CObjectID& field, const VARIANT& value) {
            document.SetFolderDetailValue(id, field, value);
        };
        access.begin = [&document] { document.FireEvent(FolderMultipleBeginEvent()); };
        access.end = [&document] { document.FireEvent(FolderMultipleEndEvent()); };
        break;
    case DetailsKindFamilies:
        access.fields = document.GetFamilyDetailFields();
        access.getValue = [&document](const CObjectID& id, const CObjectID& field) {
            return document.GetFamilyDetailValue(id, field);
        };
        access.setValue = [&document](const CObjectID& id, const CObjectID& field, const VARIANT& value) {
            document.SetFamilyDetailValue(id, field, value);
        };
        access.begin = [&document] { document.FireEvent(FamilyMultipleBeginEvent()); };
        access.end = [&document] { document.FireEvent(FamilyMultipleEndEvent()); };
        break;
    // Items are the fallback: DetailsKindSubjects arrives here, and so would a kind that is
    // neither folders nor families.
    default:
        access.fields = document.GetItemDetailFields();
        access.getValue = [&document](const CObjectID& id, const CObjectID& field) {
            return document.GetItemDetailValue(id, field);
        };
        access.setValue = [&document](const CObjectID& id, const CObjectID& field, const VARIANT& value) {
            document.SetItemDetailValue(id, field, value);
        };
        access.begin = [&document] { document.FireEvent(ItemMultipleBeginEvent()); };
        access.end = [&document] { document.FireEvent(ItemMultipleEndEvent()); };
        break;
    }
    return access;
}

// The writes of detail values of an SQL job go in one transaction, so that other
// workstations see all of a bulk change or none of it. Labels, tags and names are written
// by operations that keep their own transactions, so they are not bracketed here.
std::unique_ptr<sql::Transaction> DetailWritesTransaction(CTheDocument& document)
{
    // A job that is not kept in SQL, or has no connection, gets no transaction, and WriteBulk then
    // writes directly.
    auto* store = dynamic_cast<CTheDocumentSQL*>(&document.Impl());
    if (!store || !store->Connection())
        return nullptr;
    // When a transaction is already open on this MySQL connection the writes join it, and whoever
    // opened it decides on commit or rollback.
    if (auto* mysql = dynamic_cast<sql::MySql*>(store->Connection().get()); mysql && mysql->InTransaction())
        return nullptr;
    return std::make_unique<sql::Transaction>(*store->Connection());
}

// Runs the writes between the kind's bulk events; a failing write ends it without the end
// event (and rolls the transaction back).
void WriteBulk(CTheDocument& document, const KindAccess& access, bool detailValues, const std::function<void()>& writes)
{
    access.begin();
    std::unique_ptr<sql::Transaction> transaction = detailValues ? DetailWritesTransaction(document) : nullptr;
    writes();
    // The commit comes before the end event, so listeners that read the values again on that event
    // find them committed. If the commit throws, the end event is not sent.
    if (transaction)
        transaction->Commit();
    access.end();
}

// Lets ComputePopulateValues obtain the info source of an object by its id without knowing which
// kind of object it is working on.
class KindInfoSource : public PopulateInfoSource {
public:
    KindInfoSource(CTheDocument& document, int kind) : m_document(document), m_kind(kind) {}
    std::shared_ptr<CInfoSource> Create(const CObjectID& id) override
    {
        switch (m_kind) {
        case DetailsKindFolders:
            return std::make_shared<CFolderInfoSource>(&m_document, id);
        case DetailsKindFamilies:
            return std::make_shared<CFamilyInfoSource>(&m_document, id);
        default:
            return std::make_shared<CItemInfoSource>(&m_document, id);
        }
    }

private:
    CTheDocument& m_document;
    int m_kind;
};

void Populate(CTheDocument& document, int kind, const QList<CObjectID>& ids)
{
    const PopulateSettings settings = GetPopulateSettings(kind);
    const KindAccess access = Access(document, kind);
    // Labels are a target for items and families, tags for folders only. A folder setting that
    // names the label is therefore treated as an ordinary field name, and is dropped below if no
    // such field exists.
    const bool labelTarget = kind != DetailsKindFolders && settings.Field == kLabelTarget;
    const bool tagTarget = kind == DetailsKindFolders && settings.Field == kTagTarget;

    CDetailsField target;
    if (!labelTarget && !tagTarget) {
        if (!access.fields.HasName(settings.Field))
            return;
        target = access.fields.GetByName(settings.Field);
        // Only text and integer fields can be populated. Returning here, as for an unknown field
        // name, leaves the objects untouched and sends no events.
        if (target.Type != DetailTypeText && target.Type != DetailTypeInteger)
            return;
    }

    // The values of all listed objects are read before the first write, so the result for one
    // object cannot depend on whether another has already been changed.
    DetailValueMap current;
    for (const CObjectID& id : ids) {
        if (labelTarget)
            current[id] = VariantFromQString(Q(kind == DetailsKindFamilies ? document.GetFamilyLabel(id)
                                                                          : document.GetItemLabel(id)));
        else if (tagTarget)
            current[id] = VariantFromQString(JoinTextSet(document.GetFolderTags(id)));
        else
            current[id] = access.getValue(id, target.Id);
    }

    KindInfoSource infoSource(document, kind);
    // For labels and tags, target is still a default-constructed field here, as neither has a
    // detail field behind it.
    const DetailValueMap values = ComputePopulateValues(settings, target, ids, current, infoSource);

    WriteBulk(document, access, !labelTarget && !tagTarget, [&] {
        for (const CObjectID& id : ids) {
            // An object without a computed value is skipped and keeps what it has.
            const auto found = values.find(id);
            if (found == values.end())
                continue;
            if (labelTarget) {
                const CStringW label = W(VariantToQString(found->second));
                if (kind == DetailsKindFamilies)
                    document.SetFamilyLabel(id, label);
                else
                    document.SetItemLabel(id, label);
            } else if (tagTarget) {
                document.SetFolderTags(id, {W(VariantToQString(found->second))});
            } else {
                access.setValue(id, target.Id, found->second);
            }
        }
    });
}

void ChangeCase(CTheDocument& document, int kind, const QList<CObjectID>& ids)
{
    const ChangeCaseSettings settings = GetChangeCaseSettings(kind);
    const KindAccess access = Access(document, kind);
    // Items have no name target, so for them a field with the reserved name is looked up like any
    // other detail field. For families and folders the change goes through renaming.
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
            current[id] = VariantFromQString(Q(kind == DetailsKindFamilies ? document.GetFamilyName(id)
                                                                          : document.GetFolderName(id)));
        else
            current[id] = access.getValue(id, target.Id);
    }

    const DetailValueMap values = ComputeCaseChange(settings, ids, current);

    // Every listed object is written, changed or not; the store decides what is a change.
    WriteBulk(document, access, !nameTarget, [&] {
        for (const CObjectID& id : ids) {
            // Unlike populate, this expects a computed value for every listed id: at() throws if
            // one is missing, which ends the bulk change without its end event.
            const VARIANT& value = values.at(id);
            if (!nameTarget)
                access.setValue(id, target.Id, value);
            else if (kind == DetailsKindFamilies)
                document.RenameFamily(id, W(VariantToQString(value)));
            else
                document.RenameFolder(id, W(VariantToQString(value)));
        }
    });
}

} // namespace

void CTheDocument::PopulateItemFields(const QList<CObjectID>& ids)
{
    Populate(*this, DetailsKindSubjects, ids);
}

void CTheDocument::PopulateFamilyFields(const QList<CObjectID>& ids)
{
    Populate(*this, DetailsKindFamilies, ids);
}

void CTheDocument::PopulateFolderFields(const QList<CObjectID>& ids)
{
    Populate(*this, DetailsKindFolders, ids);
}

void CTheDocument::ChangeItemFieldCase(const QList<CObjectID>& ids)
{
    ChangeCase(*this, DetailsKindSubjects, ids);
}

void CTheDocument::ChangeFamilyFieldCase(const QList<CObjectID>& ids)
{
    ChangeCase(*this, DetailsKindFamilies, ids);
}

void CTheDocument::ChangeFolderFieldCase(const QList<CObjectID>& ids)
{
    ChangeCase(*this, DetailsKindFolders, ids);
}

// A kind outside the three listed counts as having no objects, so callers get 0 and not an error.
int CTheDocument::CountDetailsObjects(int kind)
{
    switch (kind) {
    case DetailsKindFolders:
        return GetFolders().size();
    case DetailsKindSubjects:
        return GetItems().size();
    case DetailsKindFamilies:
        return GetFamilies().size();
    default:
        return 0;
    }
}

// Reads a detail value for an object whose kind is known only at run time. Images are accepted
// here although the bulk changes above do not cover them; any other kind throws
// std::invalid_argument.
VARIANT GetObjectValue(CTheDocument& document, const CObjectRef& object, const CObjectID& field)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return document.GetFolderDetailValue(object.key, field);
    case COrderObject::Subject:
        return document.GetItemDetailValue(object.key, field);
    case COrderObject::Family:
        return document.GetFamilyDetailValue(object.key, field);
    case COrderObject::Image:
        return document.GetImageDetailValue(object.key, field);
    default:
        throw std::invalid_argument("Invalid object type in GetObjectValue()");
    }
}

namespace {

struct JobFileDefaultSetup {
    CDetailsSetup setup;
    bool read = false;
};

// Returns the one shared setup, reading it from the settings until a read succeeds or the user
// sets one. After a failed read the flag stays false, so the next call tries again.
JobFileDefaultSetup& JobFileDefaults()
{
    static JobFileDefaultSetup defaults;
    if (!defaults.read) {
        try {
            // Loading goes into a local first: if LoadDefaults throws halfway, the shared setup is
            // not left partly filled.
            CDetailsSetup loaded;
            loaded.LoadDefaults();
            defaults.setup = loaded;
            defaults.read = true;
        } catch (...) {
            // Not reported: the setup keeps what it holds and the next use reads again.
        }
    }
    return defaults;
}

} // namespace

// The reference is to the shared setup, so its contents change when a new default is set. Callers
// that want to edit, or to keep the present state, need a copy.
const CDetailsSetup& GetJobFileDefaultDetailsSetup()
{
    return JobFileDefaults().setup;
}

void SetJobFileDefaultDetailsSetup(const CDetailsSetup& setup)
{
    JobFileDefaultSetup& defaults = JobFileDefaults();
    defaults.setup = setup;
    // What the user set is what the settings hold now, read or not.
    defaults.read = true;
    // Saving comes last, so the new setup is already in use for this session even if SaveDefaults
    // throws.
    defaults.setup.SaveDefaults();
}

bool EditDefaultDetailFields(QWidget* parent)
{
    // The dialog works on a copy, so cancelling leaves both the shared setup and the saved
    // settings as they were.
    CDetailsSetup edited = GetJobFileDefaultDetailsSetup();
    if (!GetDocumentDialogs().EditDetailFields(parent, edited))
        return false;
    SetJobFileDefaultDetailsSetup(edited);
    return true;
}

CDetailsSetup GetDefaultDetailsSetup(int storeType)
{
    if (storeType == CTheDocument::StoreSql) {
        // This store exists only for the one query. The setup is returned by value because the
        // store is destroyed when the function returns.
        CTheDocumentSQL store(sql::GetMySqlServer(), nullptr);
        return store.GetGlobalDetailsSetup();
    }
    return GetJobFileDefaultDetailsSetup();
}
