/*
 * Works out once what each column of the import file is for, then reads rows by that plan and
 * merges what they hold with what the job has. buildImportPlan comes first and can already add
 * detail fields; the row functions need its result. classifyImportRow tells whether a row is a
 * folder, family, job or subject, and the matching row data function collects its key, name,
 * values and labels. rowIdentity condenses that data into a text by which equal rows are
 * recognised. The merge functions follow the chosen policy, and applyRowOrders writes a row's
 * orders to an object.
 */
#include "import/importplan.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "foundation/texthelpers.h"
#include "import/importedfields.h"
#include "import/importproxies.h"

#include <QCryptographicHash>

#include <algorithm>
#include <set>

namespace {

using M = ImportFileModel;

// Where a column mapped to one of the plain targets goes in the plan: the one column of
// its kind (the last mapped wins) or a list of them.
struct PlanColumn {
    // process and as together are the lookup key, and each pair stands in the table once, since
    // the search stops at the first hit.
    int process;
    int as;
    // Exactly one of the two member pointers is set in each entry; buildImportPlan takes columns
    // when column is null.
    int ImportPlan::*column;
    QList<int> ImportPlan::*columns;
};

// A pair that is missing here, and is not a field or an order, ends up in columnsLeftOut as
// NothingChosen. A new plain target therefore needs an entry.
const PlanColumn kPlanColumns[] = {
    {M::SubjectData, M::AsLabel, nullptr, &ImportPlan::subjectLabelColumns},
    {M::FamilyData, M::AsName, &ImportPlan::familyNameColumn, nullptr},
    {M::FamilyData, M::AsLabel, nullptr, &ImportPlan::familyLabelColumns},
    {M::FolderData, M::AsName, &ImportPlan::folderNameColumn, nullptr},
    {M::FolderData, M::AsTag, nullptr, &ImportPlan::folderTagColumns},
    {M::FolderData, M::AsExtra, &ImportPlan::extraFolderColumn, nullptr},
    {M::JobData, M::AsTag, nullptr, &ImportPlan::jobTagColumns},
    {M::ImageData, M::AsName, &ImportPlan::imageNameColumn, nullptr},
    {M::ImageData, M::AsFilename, nullptr, &ImportPlan::imageFileColumns},
    {M::ImageData, M::AsBackground, &ImportPlan::backgroundColumn, nullptr},
    {M::ImageData, M::AsPose, nullptr, &ImportPlan::imagePoseColumns},
    {M::ImageData, M::AsPrimary, nullptr, &ImportPlan::imagePrimaryColumns},
};

QStringList NonEmptyTexts(const ImportFileModel& model, int row, const QList<int>& columns)
{
    QStringList texts;
    for (int column : columns) {
        const QString text = importCellText(model, row, column);
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// Only null and the empty string are blank. A number 0 or a false counts as a value and is kept by
// ReplaceBlank.
bool IsBlankValue(const QVariant& value)
{
    return value.isNull() || (value.type() == QVariant::String && value.toString().isEmpty());
}

} // namespace

QString importCellText(const ImportFileModel& model, int row, int column)
{
    // A column of -1 stands for one that is not mapped and reads as empty text, so callers can
    // pass plan columns without testing them.
    if (column < 0)
        return QString();
    return model.index(row, column).data(Qt::EditRole).toString();
}

// This is more than a reading of the mapping: columns mapped to a new field add that field to the
// kind's list. The document may be null; then the existing subjects are not looked up by their key
// values.
ImportPlan buildImportPlan(const ImportFileModel& model, const FieldsByType& fieldsByType, CTheDocument* document)
{
    ImportPlan plan;
    plan.subjectFields = fieldsByType.value(ObjectWithDetails::KindSubject);
    plan.familyFields = fieldsByType.value(ObjectWithDetails::KindFamily);
    plan.folderFields = fieldsByType.value(ObjectWithDetails::KindFolder);
    plan.jobFields = fieldsByType.value(ObjectWithDetails::KindJob);
    plan.imageFields = fieldsByType.value(ObjectWithDetails::KindImage);
    // The pointers lead into the local plan. Ignore and Order have no entry, so their columns must
    // have left the loop before columnFields[process] is used, which would otherwise insert and
    // follow a null pointer.
    QMap<int, QMap<int, CObjectID>*> columnFields = {{M::SubjectData, &plan.subjectColumnFields},
                                                     {M::FamilyData, &plan.familyColumnFields},
                                                     {M::FolderData, &plan.folderColumnFields},
                                                     {M::JobData, &plan.jobColumnFields},
                                                     {M::ImageData, &plan.imageColumnFields}};
    for (int column = 0; column < model.columnCount(); ++column) {
        const M::Mapping mapping = model.mapping(column);
        const int process = mapping.process();
        const M::Target target = mapping.target();
        if (process == M::Ignore)
            continue;
        if (process == M::Order) {
            // The range test relies on the order targets standing next to each other in the enum,
            // from AsPaperOrder to AsOrderCopies.
            if (target.as >= M::AsPaperOrder && target.as <= M::AsOrderCopies)
                plan.orderColumns << column;
            else
                plan.columnsLeftOut.insert(column, ImportPlan::NothingChosen);
            continue;
        }
        if (target.as == M::AsField) {
            const Fields* fields = fieldsByType.value(M::processObjectType(process));
            // The mapping can name a field the kind does not have, so the id is checked against
            // the list. Such a column is left out with its own reason, and the rest of the file
            // can still be planned.
            if (target.fieldId.IsEmpty() || !fields || fields->GetField(target.fieldId).Id.IsEmpty())
                plan.columnsLeftOut.insert(column, ImportPlan::NoSuchField);
            else
                columnFields[process]->insert(column, target.fieldId);
            continue;
        }
        if (target.as == M::AsNewField) {
            const int objectType = M::processObjectType(process);
            Fields* fields = fieldsByType.value(objectType);
            if (!fields) {
                plan.columnsLeftOut.insert(column, ImportPlan::NothingChosen);
                continue;
            }
            // The column that identifies the objects makes the unique field of a kind that has
            // none; a field of that name the kind has already stays as it is.
            const bool unique = objectType != ObjectWithDetails::KindJob && objectType != ObjectWithDetails::KindImage &&
                                model.uniqueColumn(objectType) == column &&
                                fields->GetFieldId(target.newFieldName).IsEmpty() &&
                                GetIdFieldId(fields->GetFields()).IsEmpty();
            const CObjectID field = fields->GetOrAddField(target.newFieldName, target.newFieldType,
                                                          unique ? DetailSpecialUnique : DetailSpecialNone);
            // Only fields that this call made unique are recorded, at most one per kind: once it
            // is added, GetIdFieldId finds it and later columns get an ordinary field.
            if (unique)
                plan.uniqueFieldsMade.insert(objectType, field);
            columnFields[process]->insert(column, field);
            continue;
        }
        bool placed = false;
        for (const PlanColumn& place : kPlanColumns) {
            if (place.process != process || place.as != target.as)
                continue;
            if (place.column)
                plan.*place.column = column;
            else
                (plan.*place.columns) << column;
            placed = true;
            break;
        }
        if (!placed)
            plan.columnsLeftOut.insert(column, ImportPlan::NothingChosen);
    }
    // 3 is the subject kind, and further down 4 is the family and 2 the folder. The answer is -1
    // when no column identifies the kind.
    plan.subjectKeyColumn = model.uniqueColumn(3);
    if (plan.subjectKeyColumn != -1 && document) {
        const M::Mapping key = model.mapping(plan.subjectKeyColumn);
        // Only a key column mapped to an existing field is looked up. subjectsLookedUp is set even
        // when no subject has a value, which tells an empty result from a lookup that was not
        // made.
        if (key.process() == M::SubjectData && key.as() == M::AsField) {
            plan.subjectsLookedUp = true;
            for (const auto& value : SubjectFieldValues(*document, key.fieldId())) {
                const QString text = value.second.toString();
                if (!text.isEmpty())
                    plan.subjectsByKeyValue[text.toCaseFolded()] << value.first;
            }
        }
    }
    // Without an identifying column the name serves as the key. If there is no name column either,
    // the key column is -1 and each row's key is empty.
    plan.familyKeyColumn = model.uniqueColumn(4) != -1 ? model.uniqueColumn(4) : plan.familyNameColumn;
    plan.folderKeyColumn = model.uniqueColumn(2) != -1 ? model.uniqueColumn(2) : plan.folderNameColumn;
    return plan;
}

bool rowRuleHolds(const ImportFileModel& model, ImportFileModel::RuleKind kind, int row)
{
    const M::RowRule& rule = model.rowRule(kind);
    if (!rule.enabled)
        return false;
    const QString cell = importCellText(model, row, rule.column);
    switch (rule.condition) {
    case M::Always: return true;
    // The test for -1 matters most here: a rule without a column reads empty text, and would
    // otherwise hold for every row.
    case M::IsBlank: return rule.column != -1 && cell.isEmpty();
    case M::IsNotBlank: return rule.column != -1 && !cell.isEmpty();
    // The whole cell has to equal the rule's text, apart from case: "team" fits a rule for "Team",
    // "Team A" does not.
    case M::Contains: return rule.column != -1 && cell.compare(rule.text, Qt::CaseInsensitive) == 0;
    default: return false;
    }
}

namespace {

// The text a row's kind is told by: the subject's last and first name.
QString RowNameText(const ImportPlan& plan, const FieldValues& values)
{
    const CDetailsFields& fields = plan.subjectFields->GetFields();
    CDetailsValues details;
    for (const CObjectID& field : GetDetailsNameFieldIds(fields)) {
        const auto value = values.constFind(field);
        if (value != values.cend())
            details.SetValue(field, QVariantToVariant(*value));
    }
    // The two names are joined without a space. A row with "Family" as its only name is recognised
    // below, while last name "Job" and first name "Smith" give "JobSmith" and stay a subject.
    return GetDetailsLastName(fields, details) + GetDetailsFirstName(fields, details);
}

// The row's kind by the rules, else by the name text.
ImportRowKind ClassifyByName(const ImportFileModel& model, int row, const QString& text)
{
    // The words must match the whole name text, in any case. The order of the tests decides when
    // several fit: a row for which both the folder and the family rule hold is a folder.
    auto is = [&text](std::initializer_list<const char*> words) {
        for (const char* word : words) {
            if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (rowRuleHolds(model, M::FolderRule, row) || is({"[board]", "folder", "slate", "99"}))
        return FolderRow;
    if (rowRuleHolds(model, M::FamilyRule, row) || is({"[family]", "family"}))
        return FamilyRow;
    if (rowRuleHolds(model, M::JobRule, row) || is({"[job]", "job"}))
        return JobRow;
    return SubjectRow;
}

} // namespace

// For a caller that has not converted the row yet. The other overload takes values already at hand
// and saves converting the name cells twice; both end in the same rules.
ImportRowKind classifyImportRow(const ImportFileModel& model, int row, const ImportPlan& plan)
{
    QString text;
    if (plan.subjectFields) {
        // Only the cells the name is read from are converted.
        const std::set<CObjectID> nameFields = GetDetailsNameFieldIds(plan.subjectFields->GetFields());
        QMap<int, CObjectID> nameColumns;
        for (auto it = plan.subjectColumnFields.cbegin(); it != plan.subjectColumnFields.cend(); ++it)
            if (nameFields.count(it.value()) != 0)
                nameColumns.insert(it.key(), it.value());
        // No problem list is passed, so an unreadable name cell is not noted here; subjectRowData
        // converts the same cells with the caller's list.
        text = RowNameText(plan, rowFieldValues(model, row, nameColumns, *plan.subjectFields, model.dateOrder(),
                                                nullptr, plan.currentYear));
    }
    return ClassifyByName(model, row, text);
}

ImportRowKind classifyImportRow(const ImportFileModel& model, int row, const ImportPlan& plan,
                                const FieldValues& subjectValues)
{
    return ClassifyByName(model, row, plan.subjectFields ? RowNameText(plan, subjectValues) : QString());
}

namespace {

// A kind that lacks something passes -1 or an empty list for it, and the matching member stays
// empty. Without a field list no values are read, but key, name and labels still are.
RowObjectData RowData(const ImportFileModel& model, int row, int keyColumn, int nameColumn,
                      const QMap<int, CObjectID>& columnFields, const Fields* fields, const QList<int>& labelColumns,
                      QList<ImportCellProblem>* problems, int currentYear)
{
    RowObjectData data;
    data.key = importCellText(model, row, keyColumn);
    data.name = importCellText(model, row, nameColumn);
    if (fields)
        data.values = rowFieldValues(model, row, columnFields, *fields, model.dateOrder(), problems, currentYear);
    data.labels = NonEmptyTexts(model, row, labelColumns);
    return data;
}

} // namespace

RowObjectData familyRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                            QList<ImportCellProblem>* problems)
{
    return RowData(model, row, plan.familyKeyColumn, plan.familyNameColumn, plan.familyColumnFields,
                   plan.familyFields, plan.familyLabelColumns, problems, plan.currentYear);
}

RowObjectData folderRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                            QList<ImportCellProblem>* problems)
{
    // The folder's tags travel in the labels member, as the job's do in jobRowData.
    RowObjectData data = RowData(model, row, plan.folderKeyColumn, plan.folderNameColumn, plan.folderColumnFields,
                                 plan.folderFields, plan.folderTagColumns, problems, plan.currentYear);
    // Any text in the cell counts, even "0" or "no"; only an empty cell or a missing column leaves
    // the mark off.
    data.extraFolder = !importCellText(model, row, plan.extraFolderColumn).isEmpty();
    return data;
}

RowObjectData subjectRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                             QList<ImportCellProblem>* problems)
{
    // Subjects have no name column of their own, hence the -1; their names are ordinary detail
    // values.
    return RowData(model, row, plan.subjectKeyColumn, -1, plan.subjectColumnFields, plan.subjectFields,
                   plan.subjectLabelColumns, problems, plan.currentYear);
}

RowObjectData jobRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                         QList<ImportCellProblem>* problems)
{
    return RowData(model, row, -1, -1, plan.jobColumnFields, plan.jobFields, plan.jobTagColumns, problems,
                   plan.currentYear);
}

// The result is kept in data, so key, name and values must be final before the first call; later
// changes do not alter it. A row with none of the three has an empty identity, even when it has
// labels.
QString rowIdentity(RowObjectData& data)
{
    if (data.identity)
        return *data.identity;
    if (data.key.isEmpty() && data.name.isEmpty() && data.values.isEmpty()) {
        data.identity = QString();
        return QString();
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    // A key decides alone: two rows with key "A12" are the same object however their values
    // differ. Without a key, the name and all the values have to agree.
    if (!data.key.isEmpty()) {
        md5.addData(data.key.toUtf8());
    } else {
        // The asterisk takes the place of a missing name. The ids are hashed along with the
        // values, so the same text in two different fields gives two identities.
        md5.addData(data.name.isEmpty() ? QByteArray("*") : data.name.toUtf8());
        for (auto it = data.values.cbegin(); it != data.values.cend(); ++it) {
            md5.addData(it.key().toQString().toUtf8());
            md5.addData(it.value().toString().toUtf8());
        }
    }
    data.identity = QString::fromLatin1(md5.result().toBase64());
    return *data.identity;
}

// With A=1, B blank and C=3 in the job and A=5, B=2 in the row, ReplaceAll gives A=5, B=2 and
// drops C. ReplaceBlank gives A=1, B=2, C=3, and UpdateNonBlank gives A=5, B=2, C=3. Any other
// policy keeps the current values.
FieldValues mergeValues(const FieldValues& current, const FieldValues& row, int policy)
{
    switch (policy) {
    case ReplaceAll:
        return row;
    case ReplaceBlank: {
        FieldValues merged = current;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (!merged.contains(it.key()) || IsBlankValue(merged.value(it.key())))
                merged[it.key()] = it.value();
        }
        return merged;
    }
    case UpdateNonBlank: {
        FieldValues merged = current;
        // Blankness is not tested here, so a blank value in row would overwrite the current one.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            merged[it.key()] = it.value();
        return merged;
    }
    default:
        return current;
    }
}

QStringList mergeTags(const QStringList& current, const QStringList& row, int policy)
{
    if (policy == KeepExisting)
        return current;
    // An empty row clears the tags under this policy, and the row's own order is kept.
    if (policy == ReplaceAll)
        return row;
    if (policy == ReplaceBlank && !current.isEmpty())
        return current;
    if (policy != ReplaceBlank && policy != UpdateNonBlank)
        return current;
    // Reached with UpdateNonBlank, or with ReplaceBlank when there are no tags yet. Existing tags
    // are never removed: "b", "a" with a row of "c", "a" becomes "a", "b", "c".
    QStringList merged = current;
    for (const QString& tag : row) {
        if (!current.contains(tag))
            merged << tag;
    }
    std::sort(merged.begin(), merged.end());
    return merged;
}

QString mergeLabel(const QString& current, const QStringList& row, int policy)
{
    switch (policy) {
    case KeepExisting: return current;
    // A row without labels clears the label here, whereas UpdateNonBlank below keeps the current
    // one. Labels "A" and "B" are written as "A;B".
    case ReplaceAll: return row.join(QLatin1Char(';'));
    case ReplaceBlank:
        if (!current.isEmpty())
            return current;
        // With no label in the job, ReplaceBlank does the same as UpdateNonBlank.
        Q_FALLTHROUGH();
    case UpdateNonBlank: return row.isEmpty() ? current : row.join(QLatin1Char(';'));
    default: return current;
    }
}

// A mapped column sets its member even when the cell is blank, and one that is not mapped leaves
// it unset; applyRowOrders depends on that difference. any tells whether at least one order cell
// had text. Of two columns with the same target the later one wins, blank or not.
RowOrderData rowOrderData(const ImportFileModel& model, int row, const ImportPlan& plan)
{
    RowOrderData orders;
    for (int column : plan.orderColumns) {
        const QString text = importCellText(model, row, column);
        if (!text.isEmpty())
            orders.any = true;
        switch (model.mapping(column).as()) {
        case M::AsPaperOrder: orders.paperOrder = text; break;
        case M::AsOrderLayout: orders.orderLayout = text; break;
        case M::AsOrderItem: orders.orderItem = text; break;
        case M::AsOrderPose: orders.orderPose = text; break;
        case M::AsOrderCopies: orders.orderCopies = text; break;
        default: break;
        }
    }
    return orders;
}

void applyRowOrders(ObjectWithOrders& object, const RowOrderData& orders)
{
    const CObjectID noSet;
    auto wide = [](const std::optional<QString>& text) { return QStringToCString(text.value_or(QString())); };
    // A paper order column takes precedence: with text it adds that order, and blank it removes
    // the object's pre-orders. The layout is used only when no paper order column is mapped. Item,
    // pose and copies are passed along with the layout and do nothing without it; those not mapped
    // go as empty text.
    if (orders.paperOrder && !orders.paperOrder->isEmpty())
        object.AddPreOrder(wide(orders.paperOrder), CStringW(), noSet);
    else if (orders.paperOrder)
        object.RemovePreOrders(noSet);
    else if (orders.orderLayout)
        object.AddPreOrders(wide(orders.orderLayout), wide(orders.orderPose), wide(orders.orderItem),
                            wide(orders.orderCopies), noSet);
}
