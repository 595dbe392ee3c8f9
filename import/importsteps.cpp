// The steps that store a text import in the job: job data, families and folders, then
// subjects. Each step goes through the import's proxies and writes back only what a row
// changes, converted to the type of its field.

#include "import/textimport.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/people/itemslist.h"
#include "foundation/workahead.h"
#include "import/importobjects.h"
#include "import/importplan.h"
#include "import/importproxies.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QHash>
#include <QProgressDialog>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

// The current values of an object, typed as the row values are, for the merge rules. A
// value the import cannot read back stays non-blank, so no rule takes it for empty.
FieldValues CurrentValues(const CDetailsValues& raw, const Fields& fields)
{
    FieldValues values;
    for (const CObjectID& id : fields.GetFieldIds()) {
        const VARIANT& value = raw.GetValue(id);
        switch (value.vt) {
        case VT_EMPTY:
        case VT_NULL: values.insert(id, QVariant()); break;
        case VT_BOOL: values.insert(id, value.boolVal != 0); break;
        case VT_CY: values.insert(id, double(value.cyVal.int64) / 10000.0); break;
        default: {
            const QVariant converted = VariantToQVariant(value);
            values.insert(id, converted.isValid() ? converted : QVariant(VariantToDisplayText(value)));
        }
        }
    }
    return values;
}

bool SameValue(const VARIANT& a, const VARIANT& b, LONG type)
{
    return a.vt == b.vt && CompareDetailValues(a, b, type) == 0;
}

// Puts into raw each field whose merged value differs from the current one; a field the
// merge dropped is cleared. Fields the merge left alone are never written again, so values
// the import cannot represent survive. Answers the fields changed.
QList<CObjectID> ApplyMerged(CDetailsValues& raw, const FieldValues& current, const FieldValues& merged,
                             const Fields& fieldSet)
{
    QList<CObjectID> fields = current.keys();
    QList<CObjectID> changed;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        if (!current.contains(it.key()))
            fields << it.key();
    }
    for (const CObjectID& field : fields) {
        const QVariant before = current.value(field);
        const QVariant after = merged.value(field);
        if (merged.contains(field) && current.contains(field) && before == after &&
            before.userType() == after.userType())
            continue;
        const LONG type = fieldSet.GetField(field).Type;
        const VARIANT value = QVariantToFieldValue(after, type);
        if (SameValue(value, raw.GetValue(field), type))
            continue;
        changed << field;
        raw.SetValue(field, value);
    }
    return changed;
}

// The values a new object takes from its row, as MergeDetails would write them to a bare
// new object: each value converted to its field's type, one that converts to nothing left
// out. Read on the worker for every new subject, so made without the merge's maps.
CDetailsValues NewObjectValues(const Fields* fields, const FieldValues& row)
{
    CDetailsValues raw;
    if (!fields)
        return raw;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const VARIANT value = QVariantToFieldValue(it.value(), fields->GetField(it.key()).Type);
        if (value.vt != VT_EMPTY)
            raw.SetValue(it.key(), value);
    }
    return raw;
}

// An object's details as the merge rules see them, and where changes go.
class DetailsTarget {
public:
    DetailsTarget(CTheDocument& document, int kind, const CObjectID& id, const Fields& fields)
        : m_document(document), m_kind(kind), m_id(id), m_fields(fields)
    {
        switch (m_kind) {
        case ObjectWithDetails::KindJob: m_raw = document.GetJobDetailValues(); break;
        case ObjectWithDetails::KindFolder: m_raw = document.GetFolderDetailValues(id); break;
        case ObjectWithDetails::KindSubject: m_raw = document.GetItemDetailValues(id); break;
        case ObjectWithDetails::KindFamily: m_raw = document.GetFamilyDetailValues(id); break;
        default: break;
        }
        m_current = CurrentValues(m_raw, fields);
    }

    const FieldValues& Current() const { return m_current; }

    // Writes each field whose merged value differs from the stored one; a field the merge
    // dropped is cleared. Fields the merge left alone are never written again, so values the
    // import cannot represent survive.
    bool Write(const FieldValues& merged)
    {
        const QList<CObjectID> changed = ApplyMerged(m_raw, m_current, merged, m_fields);
        // Several changes go to the store at once (on an SQL job a statement or two in all,
        // rather than one per field); the values the import left alone go back as they were.
        if (changed.size() == 1)
            Set(changed.first(), m_raw.GetValue(changed.first()));
        else if (changed.size() > 1)
            SetAll();
        m_current = CurrentValues(m_raw, m_fields);
        return !changed.isEmpty();
    }

    const CDetailsValues& Raw() const { return m_raw; }

private:
    void Set(const CObjectID& field, const VARIANT& value)
    {
        switch (m_kind) {
        case ObjectWithDetails::KindJob: m_document.SetJobDetailValue(field, value); break;
        case ObjectWithDetails::KindFolder: m_document.SetFolderDetailValue(m_id, field, value); break;
        case ObjectWithDetails::KindSubject: m_document.SetItemDetailValue(m_id, field, value); break;
        case ObjectWithDetails::KindFamily: m_document.SetFamilyDetailValue(m_id, field, value); break;
        default: break;
        }
    }

    void SetAll()
    {
        switch (m_kind) {
        case ObjectWithDetails::KindJob: m_document.SetJobDetailValues(m_raw); break;
        case ObjectWithDetails::KindFolder: m_document.SetFolderDetailValues(m_id, m_raw); break;
        case ObjectWithDetails::KindSubject: m_document.SetItemDetailValues(m_id, m_raw); break;
        case ObjectWithDetails::KindFamily: m_document.SetFamilyDetailValues(m_id, m_raw); break;
        default: break;
        }
    }

    CTheDocument& m_document;
    int m_kind;
    CObjectID m_id;
    const Fields& m_fields;
    CDetailsValues m_raw;
    FieldValues m_current;
};

// Whether a stored value changed; *after, when given, takes the object's values as they
// now stand.
bool MergeDetails(CTheDocument& document, int kind, const CObjectID& id, const Fields* fields,
                  const FieldValues& row, int policy, CDetailsValues* after = nullptr)
{
    if (!fields)
        return false;
    DetailsTarget target(document, kind, id, *fields);
    const bool changed = target.Write(mergeValues(target.Current(), row, policy));
    if (after)
        *after = target.Raw();
    return changed;
}

// What a row of a family or folder did: named none, made one, found one in the job, or
// named one an earlier row of the file had brought in already.
struct RowObjectOutcome {
    enum How { None, Added, Found, Known };
    CObjectID id;
    How how = None;
    bool changed = false;
};

// Families and folders as the rows name them: the first found takes the row's details by
// the policy, or a new one (remembered as made by this import) takes them all.
struct ObjectMerge {
    CTheDocument& document;
    int kind;
    const Fields* fields;
    int policy;
    std::set<CObjectID>& created;

    template <class Add>
    RowObjectOutcome FoundOrAdded(const QList<CObjectID>& found, Add add, const FieldValues& values,
                                  CDetailsValues* after) const
    {
        RowObjectOutcome outcome;
        if (found.isEmpty()) {
            outcome.id = add();
            outcome.how = RowObjectOutcome::Added;
            created.insert(outcome.id);
            MergeDetails(document, kind, outcome.id, fields, values, ReplaceAll, after);
            return outcome;
        }
        outcome.id = found.first();
        outcome.how = RowObjectOutcome::Found;
        if (policy != KeepExisting)
            outcome.changed = MergeDetails(document, kind, outcome.id, fields, values, policy, after);
        return outcome;
    }
};

// Rows of the first kinds first, each group in file order, then the rest in file order.
QList<int> RowsInOrder(const QList<ImportRowKind>& kinds, std::initializer_list<ImportRowKind> first)
{
    QList<int> rows;
    for (ImportRowKind kind : first) {
        for (int row = 0; row < kinds.size(); ++row) {
            if (kinds[row] == kind)
                rows << row;
        }
    }
    for (int row = 0; row < kinds.size(); ++row) {
        if (std::find(first.begin(), first.end(), kinds[row]) == first.end())
            rows << row;
    }
    return rows;
}

QList<ImportRowKind> ClassifyRows(const ImportFileModel& model, const ImportPlan& plan)
{
    QList<ImportRowKind> kinds;
    for (int row = 0; row < model.rowCount(); ++row)
        kinds << classifyImportRow(model, row, plan);
    return kinds;
}

void Advance(QProgressDialog* progress, int value)
{
    if (progress)
        progress->setValue(value);
}

void StartProgress(QProgressDialog* progress, const QString& label, int rows)
{
    if (!progress)
        return;
    progress->setLabelText(label);
    progress->setRange(1, std::max(1, rows));
}

// The existing families or folders by the text of the field the key column is mapped to,
// when it is mapped to a field the job already had; keys compare without regard to case. A
// row whose key cell is empty is found by name instead, or every import of it would add
// the same family or folder again.
class KeyLookup {
public:
    KeyLookup(CTheDocument& document, const ImportFileModel& model, int keyColumn, int kind)
    {
        if (keyColumn < 0)
            return;
        const ImportFileModel::Mapping mapping = model.mapping(keyColumn);
        if (mapping.as() != ImportFileModel::AsField)
            return;
        m_active = true;
        const CObjectID field = mapping.fieldId();
        const bool families = kind == ObjectWithDetails::KindFamily;
        for (const CObjectID& id : families ? document.GetFamilies() : document.GetFolders()) {
            const VARIANT value =
                families ? document.GetFamilyDetailValue(id, field) : document.GetFolderDetailValue(id, field);
            const QString text = VariantToDisplayText(value);
            if (!text.isEmpty())
                m_ids[text.toCaseFolded()] << id;
        }
    }

    bool Active() const { return m_active; }
    QList<CObjectID> Find(const QString& key) const { return m_ids.value(key.toCaseFolded()); }

private:
    bool m_active = false;
    QMap<QString, QList<CObjectID>> m_ids;
};

bool HasObject(const RowObjectData& data)
{
    return !data.key.isEmpty() || !data.name.isEmpty() || !data.values.isEmpty();
}

// The first row of a family or folder in the file, and what the object held after it: a
// later row of the same identity that brings other details is merged into it.
struct FirstRowOf {
    int row = 0;
    std::optional<QString> name;
    std::optional<CDetailsValues> values;
};

// The object a row of a family or folder names: the one met before under the row's identity,
// else the one found by its key (when keys are looked up) or by its name, merged by the
// policy, or a new one. None when the row names none.
template <class FindByName, class Add>
RowObjectOutcome RowObject(QMap<QString, CObjectID>& ids, QHash<QString, FirstRowOf>& firstRows, int row,
                           const QString& identity, const RowObjectData& data, const KeyLookup& keys,
                           FindByName findByName, const ObjectMerge& merge, Add add)
{
    RowObjectOutcome outcome;
    outcome.id = ids.value(identity);
    if (!outcome.id.IsEmpty()) {
        outcome.how = RowObjectOutcome::Known;
        return outcome;
    }
    if (!HasObject(data))
        return outcome;
    const QList<CObjectID> found = keys.Active() && !data.key.isEmpty()
                                       ? keys.Find(data.key)
                                       : findByName(data.name.isEmpty() ? data.key : data.name);
    FirstRowOf first;
    first.row = row;
    CDetailsValues after;
    outcome = merge.FoundOrAdded(found, add, data.values, &after);
    if (outcome.how == RowObjectOutcome::Added || merge.policy != KeepExisting)
        first.values = after;
    if (outcome.how == RowObjectOutcome::Added)
        first.name = data.name;
    ids.insert(identity, outcome.id);
    firstRows.insert(identity, first);
    return outcome;
}

// The details of a row that the family or folder an earlier row brought in did not take:
// the row's name where the object has another, and each value the object holds otherwise,
// as the cells gave them. Empty for a row that only repeats what the object has.
QStringList DetailsNotTaken(const ImportFileModel& model, int row, const RowObjectData& data, int nameColumn,
                            const QMap<int, CObjectID>& columnFields, const Fields* fields, const QString& objectName,
                            const CDetailsValues& objectValues)
{
    QStringList notTaken;
    if (!data.name.isEmpty() && data.name != objectName)
        notTaken << ImportFile::tr("%1 \"%2\"").arg(model.headerData(nameColumn, Qt::Horizontal).toString(), data.name);
    if (!fields)
        return notTaken;
    for (auto it = columnFields.cbegin(); it != columnFields.cend(); ++it) {
        const auto value = data.values.constFind(it.value());
        if (value == data.values.cend())
            continue;
        const LONG type = fields->GetField(it.value()).Type;
        if (SameValue(QVariantToFieldValue(*value, type), objectValues.GetValue(it.value()), type))
            continue;
        notTaken << ImportFile::tr("%1 \"%2\"").arg(fields->GetField(it.value()).Name, importCellText(model, row, it.key()));
    }
    return notTaken;
}

// The row's labels merged into a subject's or family's label by the policy; whether it
// changed.
template <class Proxy>
bool MergeRowLabel(Proxy& proxy, const QStringList& labels, int policy)
{
    const QString current = proxy.GetLabel();
    const QString merged = mergeLabel(current, labels, policy);
    if (merged == current)
        return false;
    proxy.SetLabel(merged);
    return true;
}

// The row's labels merged into the tags of the job or a folder by the policy; whether they
// changed.
template <class Proxy>
bool MergeRowTags(Proxy& proxy, const QStringList& tags, int policy)
{
    const QStringList current = proxy.GetTags();
    const QStringList merged = mergeTags(current, tags, policy);
    if (merged == current)
        return false;
    proxy.SetTags(merged);
    return true;
}

// The row's orders given to the object, when some order cell of the row is filled; whether
// they were.
bool ApplyOrdersOfRow(ObjectWithOrders& object, const ImportFileModel& model, int row, const ImportPlan& plan)
{
    const RowOrderData orders = rowOrderData(model, row, plan);
    if (orders.any)
        applyRowOrders(object, orders);
    return orders.any;
}

// A row of the subject step as read before the job is looked at: its kind, its subject's
// cells (their problems count only on a subject row), the identities of its family and
// folder, and what a new subject would take from it.
struct SubjectRowRead {
    ImportRowKind kind = SubjectRow;
    RowObjectData data;
    QList<ImportCellProblem> cellProblems;
    QString identity;
    QString familyIdentity;
    QString folderIdentity;
    bool extraFolder = false;
    CDetailsValues newValues;
    CStringW newLabel;
};

// Reads only the file's table and the plan's columns and fields, which the storing thread
// leaves alone while the subjects are stored.
SubjectRowRead ReadSubjectRow(const ImportFileModel& model, int row, const ImportPlan& plan)
{
    SubjectRowRead read;
    // The subject's cells are read once: they also tell the row's kind.
    read.data = subjectRowData(model, row, plan, &read.cellProblems);
    read.kind = classifyImportRow(model, row, plan, read.data.values);
    if (read.kind == JobRow || read.kind == FolderRow || read.kind == FamilyRow)
        return read;
    RowObjectData familyData = familyRowData(model, row, plan);
    RowObjectData folderData = folderRowData(model, row, plan);
    read.familyIdentity = rowIdentity(familyData);
    read.folderIdentity = rowIdentity(folderData);
    read.extraFolder = folderData.extraFolder;
    read.identity = rowIdentity(read.data);
    if (HasObject(read.data)) {
        // A subject this import makes takes its row's labels whatever the policy.
        if (!plan.subjectLabelColumns.isEmpty())
            read.newLabel = mergeLabel(QString(), read.data.labels, UpdateNonBlank).toStdU16String();
        read.newValues = NewObjectValues(plan.subjectFields, read.data.values);
    }
    return read;
}

QString FolderNameOf(CTheDocument& document, const CObjectID& folder)
{
    return folder.IsEmpty() ? QString() : AsQString(document.GetFolderName(folder));
}

// A subject as the user knows it: its id, its name and its folder.
QString SubjectText(CTheDocument& document, const CObjectID& subject, const CObjectID& keyField)
{
    QStringList parts;
    const QString key = keyField.IsEmpty() ? QString() : VariantToDisplayText(document.GetItemDetailValue(subject, keyField));
    if (!key.isEmpty())
        parts << key;
    // First and last name: a display name may hold the id again.
    QString name = (AsQString(document.GetItemFirstName(subject)) + QLatin1Char(' ') +
                    AsQString(document.GetItemLastName(subject)))
                       .trimmed();
    if (name.isEmpty())
        name = AsQString(document.GetItemDisplayName(subject)).trimmed();
    if (!name.isEmpty() && name != key)
        parts << name;
    const QString folder = FolderNameOf(document, document.GetItemFolder(subject));
    parts << (folder.isEmpty() ? ImportFile::tr("in no folder") : ImportFile::tr("in \"%1\"").arg(folder));
    return parts.join(QStringLiteral(", "));
}

// The details of a row merged into the subject an earlier row brought in that the subject
// does not hold: each value as the cell gave it, and a folder other than the subject's.
QStringList SubjectDetailsNotTaken(CTheDocument& document, const ImportFileModel& model, int row,
                                   const RowObjectData& data, const ImportPlan& plan, const CObjectID& subject,
                                   const CObjectID& folder, bool extraFolder)
{
    QStringList notTaken;
    if (!data.key.isEmpty() && !data.values.isEmpty())
        notTaken = DetailsNotTaken(model, row, data, -1, plan.subjectColumnFields, plan.subjectFields, QString(),
                                   document.GetItemDetailValues(subject));
    if (!folder.IsEmpty() && !extraFolder && document.GetItemFolder(subject) != folder) {
        const int column = plan.folderNameColumn != -1 ? plan.folderNameColumn : plan.folderKeyColumn;
        const QString heading = column != -1 ? model.headerData(column, Qt::Horizontal).toString() : QString();
        notTaken << ImportFile::tr("%1 \"%2\"").arg(heading.isEmpty() ? ImportFile::tr("Folder") : heading,
                                                     FolderNameOf(document, folder));
    }
    return notTaken;
}

// Rows read ahead of the one being stored: more than the new subjects stored at once, so
// that the next ones are read while those are written.
constexpr int kReadAhead = 4096;

} // namespace

void ImportFile::importJobData(const ImportFileModel& model, ImportPlan& plan, int policy, QProgressDialog* progress)
{
    if (plan.jobColumnFields.isEmpty() && plan.jobTagColumns.isEmpty())
        return;
    const QList<int> rows = RowsInOrder(ClassifyRows(model, plan), {JobRow});
    FieldValues values;
    QStringList tags;
    int position = 0;
    for (int row : rows) {
        Advance(progress, ++position);
        const RowObjectData data = jobRowData(model, row, plan, &m_problems);
        values = mergeValues(values, data.values, ReplaceBlank);
        if (!plan.jobTagColumns.isEmpty())
            tags = mergeTags(tags, data.labels, ReplaceBlank);
    }
    // The job always exists: keep still fills its blank fields.
    const int jobPolicy = policy == KeepExisting ? ReplaceBlank : policy;
    CTheDocument& document = m_manager->GetDocument();
    if (!values.isEmpty())
        MergeDetails(document, ObjectWithDetails::KindJob, CObjectID(), plan.jobFields, values, jobPolicy);
    if (!tags.isEmpty())
        MergeRowTags(*m_manager->GetJob(), tags, jobPolicy);
}

void ImportFile::importFamiliesAndFolders(const ImportFileModel& model, ImportPlan& plan, int policy,
                                          QProgressDialog* progress)
{
    const bool families = plan.familyNameColumn != -1;
    const bool folders = plan.folderNameColumn != -1 || plan.extraFolderColumn != -1;
    if (!families && !folders)
        return;
    StartProgress(progress,
                  tr(families && folders ? "Importing families and folders"
                                         : (families ? "Importing families" : "Importing folders")),
                  model.rowCount());
    CTheDocument& document = m_manager->GetDocument();
    const QSharedPointer<marovane::Job> job = m_manager->GetJob();
    const QList<ImportRowKind> kinds = ClassifyRows(model, plan);
    const QList<int> rows = RowsInOrder(kinds, {FolderRow, FamilyRow});
    std::set<CObjectID> familiesWithRow, foldersWithRow;
    std::set<CObjectID> created;
    QHash<QString, FirstRowOf> firstFamilyRows, firstFolderRows;
    // Looked up before this step adds anything, as the searches by name are.
    const KeyLookup familyKeys(document, model, families ? plan.familyKeyColumn : -1, ObjectWithDetails::KindFamily);
    const KeyLookup folderKeys(document, model, folders ? plan.folderKeyColumn : -1, ObjectWithDetails::KindFolder);
    // Counts what a row did to its family or folder: each family or folder row is counted
    // once, and a family or folder once, by the row that brought it in.
    const auto account = [&](ObjectTally& tally, const RowObjectOutcome& outcome, bool ownRow, bool changed,
                             const std::function<void()>& merged) {
        switch (outcome.how) {
        case RowObjectOutcome::Added: ++tally.added; break;
        case RowObjectOutcome::Found: ++(changed ? tally.updated : tally.kept); break;
        case RowObjectOutcome::Known: merged(); break;
        case RowObjectOutcome::None:
            if (ownRow)
                ++tally.rowsEmpty;
            break;
        }
    };
    // A row of an object an earlier row brought in: merged into that row when it brings
    // other details, which are named; a family or folder row that only repeats is counted.
    const auto mergeInto = [&](ObjectTally& tally, QHash<QString, FirstRowOf>& firstRows, const QString& identity,
                               int row, bool ownRow, const RowObjectData& data, int nameColumn,
                               const QMap<int, CObjectID>& columnFields, const Fields* fields, int kind,
                               const CObjectID& id) {
        FirstRowOf& first = firstRows[identity];
        if (!first.name)
            first.name = AsQString(kind == ObjectWithDetails::KindFamily ? document.GetFamilyName(id)
                                                                         : document.GetFolderName(id));
        if (!first.values)
            first.values = kind == ObjectWithDetails::KindFamily ? document.GetFamilyDetailValues(id)
                                                                 : document.GetFolderDetailValues(id);
        const QStringList notTaken =
            DetailsNotTaken(model, row, data, nameColumn, columnFields, fields, *first.name, *first.values);
        if (notTaken.isEmpty()) {
            if (ownRow)
                ++tally.rowsRepeated;
            return;
        }
        ++tally.rowsMerged;
        tally.merged.append({row, data.key, first.row, data.name, *first.name, notTaken});
    };
    int position = 0;
    for (int row : rows) {
        Advance(progress, ++position);
        RowObjectData folderData = folderRowData(model, row, plan, &m_problems);
        const QString folderIdentity = rowIdentity(folderData);
        if (families) {
            const CObjectID rowFolder = plan.folderIds.value(folderIdentity);
            RowObjectData familyData = familyRowData(model, row, plan, &m_problems);
            const QString identity = rowIdentity(familyData);
            const RowObjectOutcome outcome = RowObject(
                plan.familyIds, firstFamilyRows, row, identity, familyData, familyKeys,
                [&](const QString& name) { return job->FindFamiliesByName(name); },
                ObjectMerge{document, ObjectWithDetails::KindFamily, plan.familyFields, policy, created},
                [&] { return job->AddFamily(familyData.name, folderData.extraFolder ? CObjectID() : rowFolder); });
            const CObjectID& family = outcome.id;
            bool changed = outcome.changed;
            if (!family.IsEmpty()) {
                plan.rowFamily.insert(row, family);
                if (kinds[row] == FamilyRow)
                    familiesWithRow.insert(family);
                const QSharedPointer<marovane::Family> proxy = m_manager->GetFamily(family);
                // An object this import made takes its row's labels whatever the policy.
                if (!plan.familyLabelColumns.isEmpty() && (kinds[row] == FamilyRow || familiesWithRow.count(family) == 0))
                    changed |= MergeRowLabel(*proxy, familyData.labels, created.count(family) != 0 ? UpdateNonBlank : policy);
                if (kinds[row] == FamilyRow)
                    changed |= ApplyOrdersOfRow(*proxy, model, row, plan);
                if (!rowFolder.IsEmpty() && folderData.extraFolder)
                    proxy->AddToFolder(rowFolder);
            }
            account(m_tally.families, outcome, kinds[row] == FamilyRow, changed, [&] {
                mergeInto(m_tally.families, firstFamilyRows, identity, row, kinds[row] == FamilyRow, familyData,
                          plan.familyNameColumn, plan.familyColumnFields, plan.familyFields,
                          ObjectWithDetails::KindFamily, family);
            });
        }
        if (folders) {
            const RowObjectOutcome outcome = RowObject(
                plan.folderIds, firstFolderRows, row, folderIdentity, folderData, folderKeys,
                [&](const QString& name) { return job->FindFoldersByName(name); },
                ObjectMerge{document, ObjectWithDetails::KindFolder, plan.folderFields, policy, created},
                [&] { return job->AddFolder(folderData.name, CObjectID()); });
            const CObjectID& folder = outcome.id;
            bool changed = outcome.changed;
            if (!folder.IsEmpty()) {
                plan.rowFolder.insert(row, folder);
                if (kinds[row] == FolderRow)
                    foldersWithRow.insert(folder);
                const QSharedPointer<marovane::Folder> proxy = m_manager->GetFolder(folder);
                if (!plan.folderTagColumns.isEmpty() && (kinds[row] == FolderRow || foldersWithRow.count(folder) == 0))
                    changed |= MergeRowTags(*proxy, folderData.labels, created.count(folder) != 0 ? UpdateNonBlank : policy);
                if (kinds[row] == FolderRow)
                    changed |= ApplyOrdersOfRow(*proxy, model, row, plan);
            }
            account(m_tally.folders, outcome, kinds[row] == FolderRow, changed, [&] {
                mergeInto(m_tally.folders, firstFolderRows, folderIdentity, row, kinds[row] == FolderRow, folderData,
                          plan.folderNameColumn, plan.folderColumnFields, plan.folderFields,
                          ObjectWithDetails::KindFolder, folder);
            });
        }
    }
}

void ImportFile::importSubjects(const ImportFileModel& model, ImportPlan& plan, int policy, QProgressDialog* progress)
{
    StartProgress(progress, tr("Importing subjects"), model.rowCount());
    CTheDocument& document = m_manager->GetDocument();
    const QSharedPointer<marovane::Job> job = m_manager->GetJob();
    // New subjects wait here and go to the store together, a few statements for many
    // subjects on an SQL job; any other subject row sends them first, so that the job
    // changes in the file's order.
    struct Waiting {
        int row;
        QString identity;
        CObjectID family;
        CObjectID extraFolder;
    };
    // The first go small, so that the server starts writing while the next rows are read
    // and made; each later batch twice as large, up to the most that wait. The subjects of
    // each fill whole inserts of an SQL job, of 500 rows or one of 250: a batch of another
    // length would have the server prepare an insert of that length, after the rows sent
    // before it.
    constexpr int kWaitingFirst = 250;
    constexpr int kWaitingAtMost = 2000;
    int waitingBatch = kWaitingFirst;
    QList<NewItem> newItems;
    std::vector<Waiting> waiting;
    QSet<QString> waitingIdentities;
    // The batch the server is writing while the next is made: its subjects are taken up
    // once it is written.
    std::function<QList<CObjectID>()> sentIds;
    std::vector<Waiting> sent;
    QSet<QString> sentIdentities;
    const auto takeSent = [&] {
        if (!sentIds)
            return;
        const QList<CObjectID> added = std::exchange(sentIds, nullptr)();
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const Waiting& w = sent[i];
            const CObjectID subject = added.value(int(i));
            if (subject.IsEmpty())
                continue;
            plan.subjectIds.insert(w.identity, subject);
            if (!w.family.IsEmpty())
                m_manager->GetFamily(w.family)->AddSubject(subject);
            plan.rowSubject.insert(w.row, subject);
            // Most new subjects take nothing more: they get no proxy of their own.
            const RowOrderData orders = rowOrderData(model, w.row, plan);
            if (!orders.any && w.extraFolder.IsEmpty())
                continue;
            const QSharedPointer<marovane::Subject> proxy = m_manager->GetSubject(subject);
            if (orders.any)
                applyRowOrders(*proxy, orders);
            if (!w.extraFolder.IsEmpty())
                proxy->AddToFolder(w.extraFolder);
        }
        sent.clear();
        sentIdentities.clear();
    };
    // Sends the waiting subjects, then takes up the batch sent before: the server has the
    // next batch to write while the one before is taken up and the next rows are made.
    const auto sendWaiting = [&] {
        if (waiting.empty())
            return;
        std::function<QList<CObjectID>()> ids = job->AddSubjects(newItems);
        takeSent();
        sentIds = std::move(ids);
        sent = std::move(waiting);
        sentIdentities = std::move(waitingIdentities);
        newItems.clear();
        waiting.clear();
        waitingIdentities.clear();
    };
    // Every new subject sent and taken up: a row that is not a new subject may name one.
    const auto addWaiting = [&] {
        sendWaiting();
        takeSent();
    };
    // The rows are read on a worker while the rows before them are being stored.
    WorkAhead<SubjectRowRead> reader(kReadAhead, model.rowCount(),
                                     [&model, &plan](int row) { return ReadSubjectRow(model, row, plan); });
    // The first row of each subject, so a later row of it is reported as merged into it.
    QHash<QString, int> firstRowOf;
    // The subjects the job had, to tell those no row names; only when rows find them.
    const QList<CObjectID> subjectsBefore = plan.subjectsLookedUp ? document.GetItems() : QList<CObjectID>();
    std::set<CObjectID> named;
    for (int row = 0; row < model.rowCount(); ++row) {
        Advance(progress, row + 1);
        SubjectRowRead read = reader.Take();
        switch (read.kind) {
        case JobRow: ++m_tally.jobRows; continue;
        case FolderRow: ++m_tally.folderRows; continue;
        case FamilyRow: ++m_tally.familyRows; continue;
        default: break;
        }
        m_problems << read.cellProblems;
        RowObjectData& data = read.data;
        const CObjectID family = plan.familyIds.value(read.familyIdentity);
        const CObjectID folder = plan.folderIds.value(read.folderIdentity);
        const bool extraFolder = read.extraFolder;
        const QString& identity = read.identity;
        const bool isNewSubject = HasObject(data) && !waitingIdentities.contains(identity) &&
                                  !sentIdentities.contains(identity) &&
                                  plan.subjectIds.value(identity).IsEmpty() &&
                                  (data.key.isEmpty() || plan.subjectsByKeyValue.isEmpty() ||
                                   plan.subjectsByKeyValue.value(data.key.toCaseFolded()).isEmpty());
        if (isNewSubject) {
            NewItem item;
            item.Folder = extraFolder ? CObjectID() : folder;
            item.Label = std::move(read.newLabel);
            item.Values = std::move(read.newValues);
            newItems.append(std::move(item));
            waiting.push_back({row, identity, family, extraFolder ? folder : CObjectID()});
            waitingIdentities.insert(identity);
            firstRowOf.insert(identity, row);
            ++m_tally.subjectsAdded;
            // The last few rows go as a small batch of their own: the subjects of the last
            // batch are taken up only once the server has written them, with nothing else
            // left to do meanwhile.
            const bool lastFew = model.rowCount() - row - 1 <= kWaitingFirst && newItems.size() % kWaitingFirst == 0;
            if (newItems.size() >= waitingBatch || lastFew) {
                sendWaiting();
                waitingBatch = std::min(waitingBatch * 2, kWaitingAtMost);
            }
            continue;
        }
        addWaiting();
        CObjectID subject = plan.subjectIds.value(identity);
        bool found = false;
        bool changed = false;
        if (!HasObject(data)) {
            ++m_tally.subjectRowsEmpty;
        } else if (!subject.IsEmpty()) {
            // The row's subject came with an earlier row, which alone gave its values.
            ++m_tally.subjectRowsMerged;
            MergedRow merged;
            merged.row = row;
            merged.key = data.key;
            merged.intoRow = firstRowOf.value(identity, row);
            merged.notTaken = SubjectDetailsNotTaken(document, model, row, data, plan, subject, folder, extraFolder);
            m_tally.merged.append(merged);
        }
        if (subject.IsEmpty() && HasObject(data)) {
            firstRowOf.insert(identity, row);
            subject = plan.subjectsByKeyValue.value(data.key.toCaseFolded()).value(0);
            found = true;
            named.insert(subject);
            // A subject the job had keeps its folder; a row that names another one says so.
            if (!folder.IsEmpty() && !extraFolder) {
                const CObjectID home = document.GetItemFolder(subject);
                if (home != folder)
                    m_tally.otherFolder.append(
                        {row, data.key, FolderNameOf(document, home), FolderNameOf(document, folder)});
            }
            if (policy != KeepExisting)
                changed = MergeDetails(document, ObjectWithDetails::KindSubject, subject, plan.subjectFields,
                                       data.values, policy);
            plan.subjectIds.insert(identity, subject);
        }
        if (subject.IsEmpty())
            continue;
        plan.rowSubject.insert(row, subject);
        const QSharedPointer<marovane::Subject> proxy = m_manager->GetSubject(subject);
        if (found && policy != KeepExisting) {
            if (!plan.subjectLabelColumns.isEmpty())
                changed |= MergeRowLabel(*proxy, data.labels, policy);
            changed |= ApplyOrdersOfRow(*proxy, model, row, plan);
        }
        // Updated only when the row changed something of the subject.
        if (found)
            ++(changed ? m_tally.subjectsUpdated : m_tally.subjectsKept);
        if (!folder.IsEmpty() && extraFolder)
            proxy->AddToFolder(folder);
    }
    addWaiting();
    const CObjectID keyField = plan.subjectColumnFields.value(plan.subjectKeyColumn);
    constexpr int kNamedAtMost = 10;
    for (const CObjectID& subject : subjectsBefore) {
        if (named.count(subject) != 0)
            continue;
        if (++m_tally.subjectsNotInFile <= kNamedAtMost)
            m_tally.notInFile << SubjectText(document, subject, keyField);
    }
}
