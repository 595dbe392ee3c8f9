/*
 * Keeps what an import does with each column of a CSV file, together with the unique columns, the
 * row rules and the date order, and remembers such setups as JSON texts in the settings.
 * ImportFileModel is a proxy that passes the file's cells through and adds these choices.
 * ModelConfigurations holds a list of key and text pairs: load() reads it, restore() replays one
 * text into a model through the model's setters, and remember() puts a model's text at the front.
 * Nothing reaches the settings until save(). The text tables serve both writing and reading, so
 * the two directions stay in step.
 */
#include "import/importfilemodel.h"

#include "controls/importsettingsholder.h"
#include "controls/variantjson.h"
#include "import/csvmodel.h"
#include "import/importedfields.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

namespace {

// load() and save() share these two names; changing either one cuts off the configurations already
// stored.
const char* const SettingsGroup = "Import File";
const char* const ConfigurationArray = "Model Configuration";

// The tables are searched from the top in both directions, so neither a code nor a text may occur
// twice within one table.
struct Named {
    int code;
    const char* text;
};

// The saved "as" texts. Renaming one makes configurations stored earlier read that column as
// ignored, since restore() falls back to Ignore for an unknown text.
const Named ProcessTexts[] = {
    {ImportFileModel::Ignore, "ignore"},         {ImportFileModel::SubjectData, "subject-data"},
    {ImportFileModel::FamilyData, "family-data"}, {ImportFileModel::FolderData, "folder-data"},
    {ImportFileModel::JobData, "job-data"},       {ImportFileModel::ImageData, "image-data"},
    {ImportFileModel::Order, "order"},
};

// A target is identified by process and text together: "label" occurs for subjects and families,
// "tag" for folders and jobs.
struct SpecificTarget {
    int process;
    int as;
    const char* text;
};

// The process-specific targets and their saved "map" texts.
const SpecificTarget SpecificTexts[] = {
    {ImportFileModel::SubjectData, ImportFileModel::AsLabel, "label"},
    {ImportFileModel::FamilyData, ImportFileModel::AsLabel, "label"},
    {ImportFileModel::FolderData, ImportFileModel::AsTag, "tag"},
    {ImportFileModel::FolderData, ImportFileModel::AsExtra, "extra"},
    {ImportFileModel::JobData, ImportFileModel::AsTag, "tag"},
    {ImportFileModel::ImageData, ImportFileModel::AsFilename, "filename"},
    {ImportFileModel::ImageData, ImportFileModel::AsBackground, "background"},
    {ImportFileModel::ImageData, ImportFileModel::AsPose, "pose"},
    {ImportFileModel::ImageData, ImportFileModel::AsPrimary, "primary"},
    {ImportFileModel::Order, ImportFileModel::AsPaperOrder, "paper-order"},
    {ImportFileModel::Order, ImportFileModel::AsOrderLayout, "order-layout"},
    {ImportFileModel::Order, ImportFileModel::AsOrderItem, "order-item"},
    {ImportFileModel::Order, ImportFileModel::AsOrderPose, "order-pose"},
    {ImportFileModel::Order, ImportFileModel::AsOrderCopies, "order-copies"},
};

// restore() takes code 0 for "no known condition", so no condition listed here may have the value
// 0.
const Named ConditionTexts[] = {
    {ImportFileModel::Always, "always"},
    {ImportFileModel::IsBlank, "is-blank"},
    {ImportFileModel::IsNotBlank, "is-not-blank"},
    {ImportFileModel::Contains, "contains"},
};

// The saved rules, by ImportFileModel::RuleKind.
const char* const kRuleKeys[] = {"family-row", "folder-row", "job-row"};

// NoDateOrder is absent on purpose of the lookup: TextOf() then gives null and no "date-order" is
// written.
const Named DateOrderTexts[] = {{YMD, "YMD"}, {DMY, "DMY"}, {MDY, "MDY"}};

// The unique columns that a configuration keeps; images are left out.
const Named UniqueTexts[] = {{3, "subject"}, {4, "family"}, {2, "folder"}, {1, "job"}};

// Takes the table by reference so that its length is deduced. Returns null for an unknown code,
// which each caller turns into its own fallback.
template <size_t N>
const char* TextOf(const Named (&table)[N], int code)
{
    for (const Named& entry : table) {
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

// The match is exact and case-sensitive: "Job-Data" gives the fallback, as does the empty text of
// a missing key.
template <size_t N>
int CodeOf(const Named (&table)[N], const QString& text, int otherwise)
{
    for (const Named& entry : table) {
        if (text == QLatin1String(entry.text))
            return entry.code;
    }
    return otherwise;
}

// Calls the Mapping setter that belongs to the pair of process and target. A target added to
// SpecificTexts needs an entry here too, or restore() would recognize its text and then change
// nothing.
void ApplySpecific(ImportFileModel::Mapping& mapping, int process, int as)
{
    using M = ImportFileModel::Mapping;
    static const QMap<QPair<int, int>, void (M::*)()> setters = {
        {{ImportFileModel::SubjectData, ImportFileModel::AsLabel}, &M::setSubjectLabel},
        {{ImportFileModel::FamilyData, ImportFileModel::AsLabel}, &M::setFamilyLabel},
        {{ImportFileModel::FolderData, ImportFileModel::AsTag}, &M::setFolderTag},
        {{ImportFileModel::FolderData, ImportFileModel::AsExtra}, &M::setFolderExtra},
        {{ImportFileModel::JobData, ImportFileModel::AsTag}, &M::setJobTag},
        {{ImportFileModel::ImageData, ImportFileModel::AsFilename}, &M::setImageFilename},
        {{ImportFileModel::ImageData, ImportFileModel::AsBackground}, &M::setImageBackground},
        {{ImportFileModel::ImageData, ImportFileModel::AsPose}, &M::setImagePose},
        {{ImportFileModel::ImageData, ImportFileModel::AsPrimary}, &M::setImagePrimary},
        {{ImportFileModel::Order, ImportFileModel::AsPaperOrder}, &M::setPaperOrder},
        {{ImportFileModel::Order, ImportFileModel::AsOrderLayout}, &M::setOrderLayout},
        {{ImportFileModel::Order, ImportFileModel::AsOrderItem}, &M::setOrderItem},
        {{ImportFileModel::Order, ImportFileModel::AsOrderPose}, &M::setOrderPose},
        {{ImportFileModel::Order, ImportFileModel::AsOrderCopies}, &M::setOrderCopies},
    };
    // value() gives a null member pointer for a pair that is not in the map, hence the test before
    // the call.
    const auto setter = setters.value(qMakePair(process, as));
    if (setter)
        (mapping.*setter)();
}

} // namespace

// The type code is the index, so 3 gives "Date"; a code outside 0 to 6 gives a null string. The
// names go into saved configurations and are compared by restore(), so they must stay untranslated
// and in this order.
QString importFieldTypeName(int type)
{
    static const char* const names[] = {"Text", "Integer", "Real", "Date", "Currency", "Yes/No", "Graphic"};
    return type >= 0 && type < 7 ? QString::fromLatin1(names[type]) : QString();
}

// The name goes into the default target, which is what every process starts from, so the same new
// field name is proposed whichever process is chosen.
ImportFileModel::Mapping::Mapping(const QString& newFieldName)
{
    m_default.newFieldName = newFieldName;
}

// Each process has its own target, created from the default on first write. Switching from subject
// to family data and back therefore finds the subject target as it was left.
ImportFileModel::Target& ImportFileModel::Mapping::target()
{
    auto it = m_targets.find(m_process);
    if (it == m_targets.end())
        it = m_targets.insert(m_process, m_default);
    return *it;
}

// Reads without creating an entry: a process whose target was never written shows the default.
ImportFileModel::Target ImportFileModel::Mapping::target() const
{
    return m_targets.value(m_process, m_default);
}

void ImportFileModel::Mapping::setProcess(int process)
{
    if (process == m_process)
        return;
    m_process = process;
    // Ignoring a column forgets the targets of all processes; a process chosen afterwards starts
    // from the default again.
    if (process == Ignore)
        m_targets.clear();
}

void ImportFileModel::Mapping::setAsName()
{
    target().as = AsName;
}

// The proposed new field name stays in the target, so it is still there if the column is switched
// to a new field later.
void ImportFileModel::Mapping::setAsField(const CObjectID& id)
{
    Target& t = target();
    t.as = AsField;
    t.fieldId = id;
}

void ImportFileModel::Mapping::setAsNewField(const QString& name, int type)
{
    Target& t = target();
    t.as = AsNewField;
    t.newFieldName = name;
    t.newFieldType = type;
}

// The process has to be set first, because target() picks its entry by m_process. Unlike
// setProcess(), this leaves the targets of other processes alone in every case.
void ImportFileModel::Mapping::SetSpecific(int process, int as)
{
    m_process = process;
    target().as = as;
}

// Compares only what takes effect now: the process, the kind of target and the details that kind
// uses. Two mappings that are both AsName are equal even if their field ids or new field names
// differ, and targets kept for other processes don't count.
bool ImportFileModel::Mapping::differsFrom(const Mapping& other) const
{
    if (m_process != other.m_process)
        return true;
    const Target a = target();
    const Target b = other.target();
    if (a.as != b.as)
        return true;
    if (a.as == AsField)
        return a.fieldId != b.fieldId;
    if (a.as == AsNewField)
        return a.newFieldName != b.newFieldName || a.newFieldType != b.newFieldType;
    return false;
}

ImportFileModel::ImportFileModel(QObject* parent) : QIdentityProxyModel(parent)
{
}

ImportFileModel::~ImportFileModel() = default;

// The proxy becomes the parent of the file model and deletes it with itself, so the caller must
// not. The model is dereferenced at once and may not be null.
void ImportFileModel::setFileModel(CsvModel* model)
{
    m_file = model;
    model->setParent(this);
    setSourceModel(model);
}

// Returns a copy; a change to it takes effect only when handed back through setMapping().
ImportFileModel::Mapping ImportFileModel::mapping(int column, const Mapping& fallback) const
{
    return m_mappings.value(column, fallback);
}

void ImportFileModel::setMapping(int column, const Mapping& mapping)
{
    auto it = m_mappings.find(column);
    // A column without an entry gets a default one, so that there is something to compare the new
    // mapping with.
    if (it == m_mappings.end())
        it = m_mappings.insert(column, Mapping());
    if (!it->differsFrom(mapping))
        return;
    *it = mapping;
    // Emitted after the assignment, so a slot that asks mapping(column) gets the new value.
    emit processChanged(column);
}

// -1 stands for "no unique column", whether it was never set or was set to -1.
int ImportFileModel::uniqueColumn(int type) const
{
    return m_unique.value(type, -1);
}

void ImportFileModel::setUniqueColumn(int type, int column)
{
    const int previous = uniqueColumn(type);
    if (previous == column)
        return;
    m_unique[type] = column;
    // The previous column goes along, because two columns change: the one that becomes unique and
    // the one that stops being so. It is -1 if there was none.
    emit uniqueColumnChanged(type, column, previous);
}

void ImportFileModel::setDateOrder(DateOrder order)
{
    if (order == m_dateOrder)
        return;
    m_dateOrder = order;
    emit dateOrderChanged(order);
}

// Gives 0 for Ignore and Order, which have no object type of their own; callers take 0 to mean
// that the column can't go to a field.
int ImportFileModel::processObjectType(int process)
{
    switch (process) {
    case SubjectData: return ObjectWithDetails::KindSubject;
    case FamilyData: return ObjectWithDetails::KindFamily;
    case FolderData: return ObjectWithDetails::KindFolder;
    case JobData: return ObjectWithDetails::KindJob;
    case ImageData: return ObjectWithDetails::KindImage;
    default: return 0;
    }
}

// Turns the rule on and overwrites only what the condition uses. After Contains on column 2 with
// "x", a call with IsBlank and column 4 stores 4 but keeps "x"; Always keeps both column and text.
// No signal is emitted.
void ImportFileModel::setRowRule(RuleKind kind, RowCondition condition, int column, const QString& text)
{
    RowRule& rule = m_rowRules[kind];
    const bool keepsColumn = condition == Always;
    const bool keepsText = condition != Contains;
    rule.enabled = true;
    rule.condition = condition;
    if (!keepsColumn)
        rule.column = column;
    if (!keepsText)
        rule.text = text;
}

void ModelConfigurations::load()
{
    QSettings& settings = m_settings.GetSettings();
    settings.beginGroup(QLatin1String(SettingsGroup));
    const int size = settings.beginReadArray(QLatin1String(ConfigurationArray));
    // The stored list replaces the one in memory, including anything remembered but not yet saved.
    m_entries.clear();
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        m_entries << qMakePair(settings.value(QStringLiteral("key")).toString(),
                               settings.value(QStringLiteral("value")).toByteArray());
    }
    // QSettings nests groups and arrays, so the array has to be closed before the group.
    settings.endArray();
    settings.endGroup();
    m_indexed = false;
}

void ModelConfigurations::save()
{
    QSettings& settings = m_settings.GetSettings();
    settings.beginGroup(QLatin1String(SettingsGroup));
    // Writing an array doesn't remove old elements: with five stored and three written, the last
    // two would stay in the settings.
    settings.remove(QLatin1String(ConfigurationArray));
    settings.beginWriteArray(QLatin1String(ConfigurationArray), m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("key"), m_entries[i].first);
        settings.setValue(QStringLiteral("value"), m_entries[i].second);
    }
    settings.endArray();
    settings.endGroup();
}

// Returns false and leaves the model untouched if the key is unknown or its text doesn't parse.
// Once parsed, it returns true; parts that are missing leave the model's matching settings as they
// are, so the result is the saved one only on a fresh model.
bool ModelConfigurations::restore(const QString& key, const FieldsByType& fieldsByType, ImportFileModel& model)
{
    // The index maps keys to positions in m_entries and is built on first use. Whatever adds,
    // removes or moves entries has to reset m_indexed, or a key would lead to another key's text.
    if (!m_indexed) {
        m_index.clear();
        for (int i = 0; i < m_entries.size(); ++i)
            m_index[m_entries[i].first] = i;
        m_indexed = true;
    }
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return false;
    QByteArray bytes = m_entries[*found].second;
    // Everything from the first zero byte on is cut off before parsing; a text without one is used
    // whole.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    bool ok = false;
    const QVariant parsed = VariantJson::parse(QString::fromUtf8(bytes), ok);
    if (!ok)
        return false;
    // A parsed value that is not an object becomes an empty map here, so every step below finds
    // nothing to apply.
    const QVariantMap top = parsed.toMap();

    const QVariantList processes = top.value(QStringLiteral("process")).toList();
    // The position in the list is the column number, so the columns have to be in the order they
    // had when the configuration was remembered.
    for (int column = 0; column < processes.size(); ++column) {
        const QVariantMap entry = processes[column].toMap();
        // The column's heading stays the name proposed for a new field, as on a fresh model:
        // a column remembered as an existing field may be turned into a new one this time.
        const QString heading = model.headerData(column, Qt::Horizontal).toString();
        ImportFileModel::Mapping mapping(heading);
        // The process comes before the target, since the setters below write into the target of
        // the current process.
        mapping.setProcess(CodeOf(ProcessTexts, entry.value(QStringLiteral("as")).toString(), ImportFileModel::Ignore));
        const int process = mapping.process();
        const int type = ImportFileModel::processObjectType(process);
        const QString map = entry.value(QStringLiteral("map")).toString();
        if (type != 0 && map == QLatin1String("field")) {
            const QVariantMap field = entry.value(QStringLiteral("field")).toMap();
            const QString name = field.value(QStringLiteral("name")).toString();
            const QString typeName = field.value(QStringLiteral("type")).toString();
            // The field is looked up by name, because the text holds no field id. A type without a
            // field list counts as not having the field.
            const Fields* fields = fieldsByType.value(type);
            const CObjectID id = fields ? fields->GetFieldId(name) : CObjectID();
            // A field that exists is used whatever type was saved. One that doesn't becomes a new
            // field: "Grade" with "Integer" gives that name and type code 1.
            if (!id.IsEmpty()) {
                mapping.setAsField(id);
            } else {
                int code = 0;
                // Only Integer to Yes/No, codes 1 to 5, are recognized, in any case of letters;
                // other names leave 0, which is Text.
                for (int t = 1; t <= 5; ++t) {
                    if (typeName.compare(importFieldTypeName(t), Qt::CaseInsensitive) == 0)
                        code = t;
                }
                mapping.setAsNewField(name.trimmed().isEmpty() ? heading : name, code);
            }
        } else if (map == QLatin1String("name")) {
            mapping.setAsName();
        } else {
            // A text that fits no target of this process leaves the mapping with its default
            // target.
            for (const SpecificTarget& specific : SpecificTexts) {
                if (specific.process == process && map == QLatin1String(specific.text))
                    ApplySpecific(mapping, process, specific.as);
            }
        }
        model.setMapping(column, mapping);
    }

    const QVariantMap unique = top.value(QStringLiteral("unique-column")).toMap();
    for (const Named& entry : UniqueTexts) {
        const QString name = QLatin1String(entry.text);
        // The test is needed because a missing value would convert to 0, which is a real column.
        if (unique.contains(name))
            model.setUniqueColumn(entry.code, unique.value(name).toInt());
    }

    // The rule kinds are used as the numbers 0 to 2, so kRuleKeys has to follow the order of
    // RuleKind.
    for (int kind = 0; kind < 3; ++kind) {
        const QVariantMap saved = top.value(QLatin1String(kRuleKeys[kind])).toMap();
        if (saved.isEmpty())
            continue;
        const int condition = CodeOf(ConditionTexts, saved.value(QStringLiteral("condition")).toString(), 0);
        // Column and text may be missing from the saved rule and then read as 0 and empty;
        // setRowRule() disregards whichever the condition doesn't use.
        if (condition != 0)
            model.setRowRule(ImportFileModel::RuleKind(kind), ImportFileModel::RowCondition(condition),
                             saved.value(QStringLiteral("column")).toInt(),
                             saved.value(QStringLiteral("contains")).toString());
    }

    const int order = CodeOf(DateOrderTexts, top.value(QStringLiteral("date-order")).toString(), NoDateOrder);
    if (order != NoDateOrder)
        model.setDateOrder(DateOrder(order));
    return true;
}

// Column numbers are zero-based. Columns that are ignored or hold orders are passed over, since
// they create no field even if their target says so.
QList<int> ImportFileModel::unnamedNewFieldColumns() const
{
    QList<int> columns;
    for (int column = 0; column < columnCount(); ++column) {
        const Mapping mapping = this->mapping(column);
        if (processObjectType(mapping.process()) != 0 && mapping.as() == AsNewField &&
            mapping.newFieldName().trimmed().isEmpty())
            columns << column;
    }
    return columns;
}

// An empty result means that no name is missing, so the text serves as the check as well as the
// message. Column 0 without a heading and column 2 headed "Grade" give "Type a name for the new
// fields of columns 1, 3 (Grade)."
QString unnamedNewFieldText(const ImportFileModel& model)
{
    QStringList columns;
    for (int column : model.unnamedNewFieldColumns()) {
        const QString heading = model.headerData(column, Qt::Horizontal).toString();
        // The number shown counts from 1. The heading is inserted last, so a "%1" inside it is not
        // taken for a place marker.
        columns << (heading.isEmpty() ? QString::number(column + 1)
                                      : QStringLiteral("%1 (%2)").arg(column + 1).arg(heading));
    }
    if (columns.isEmpty())
        return QString();
    return (columns.size() == 1
                ? QCoreApplication::translate("ImportFile", "Type a name for the new field of column %1.")
                : QCoreApplication::translate("ImportFile", "Type a name for the new fields of columns %1."))
        .arg(columns.join(QStringLiteral(", ")));
}

// The counterpart of restore(). A subject column mapped to the field "Grade" of type Integer
// becomes "as": "subject-data", "map": "field" and a "field" object with name "Grade" and type
// "Integer". Ignored columns get an entry too, as the position in the list is the column number.
QByteArray ModelConfigurations::configurationText(const FieldsByType& fieldsByType, const ImportFileModel& model)
{
    QVariantList processes;
    for (int column = 0; column < model.columnCount(); ++column) {
        const ImportFileModel::Mapping mapping = model.mapping(column);
        const int process = mapping.process();
        const ImportFileModel::Target target = mapping.target();
        QVariantMap entry;
        const char* processText = TextOf(ProcessTexts, process);
        entry[QStringLiteral("as")] = QLatin1String(processText ? processText : "ignore");
        if (target.as == ImportFileModel::AsName) {
            entry[QStringLiteral("map")] = QStringLiteral("name");
        } else if (target.as == ImportFileModel::AsField || target.as == ImportFileModel::AsNewField) {
            // Existing and new fields are saved alike, by name and type. A field that this import
            // creates is thus found as an existing one the next time.
            entry[QStringLiteral("map")] = QStringLiteral("field");
            QString name;
            int type = 0;
            if (target.as == ImportFileModel::AsField) {
                // Without a field list for the type, the name stays empty, and restore() then
                // proposes the column's heading instead.
                if (const Fields* fields = fieldsByType.value(ImportFileModel::processObjectType(process))) {
                    const CDetailsField field = fields->GetField(target.fieldId);
                    name = field.Name;
                    type = field.Type;
                }
            } else {
                name = target.newFieldName;
                type = target.newFieldType;
            }
            entry[QStringLiteral("field")] =
                QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("type"), importFieldTypeName(type)}};
        } else {
            for (const SpecificTarget& specific : SpecificTexts) {
                if (specific.process == process && specific.as == target.as)
                    entry[QStringLiteral("map")] = QLatin1String(specific.text);
            }
        }
        processes << entry;
    }
    QVariantMap top;
    top[QStringLiteral("process")] = processes;
    QVariantMap unique;
    for (const Named& entry : UniqueTexts) {
        const int column = model.uniqueColumn(entry.code);
        if (column != -1)
            unique[QLatin1String(entry.text)] = column;
    }
    if (!unique.isEmpty())
        top[QStringLiteral("unique-column")] = unique;
    for (int kind = 0; kind < 3; ++kind) {
        const ImportFileModel::RowRule& rule = model.rowRule(ImportFileModel::RuleKind(kind));
        if (!rule.enabled)
            continue;
        QVariantMap saved;
        const char* conditionText = TextOf(ConditionTexts, rule.condition);
        saved[QStringLiteral("condition")] = QLatin1String(conditionText ? conditionText : "");
        // Column and text are written only where the condition uses them, though the rule may
        // still hold older values.
        if (rule.condition != ImportFileModel::Always)
            saved[QStringLiteral("column")] = rule.column;
        if (rule.condition == ImportFileModel::Contains)
            saved[QStringLiteral("contains")] = rule.text;
        top[QLatin1String(kRuleKeys[kind])] = saved;
    }
    if (const char* order = TextOf(DateOrderTexts, model.dateOrder()))
        top[QStringLiteral("date-order")] = QLatin1String(order);

    return VariantJson::serialize(top);
}

// Keeps the list newest first with the given key at the front: remembering B in A, B, C gives B,
// A, C. The oldest entries drop out beyond MostRemembered. Only the list in memory changes.
void ModelConfigurations::remember(const QString& key, const FieldsByType& fieldsByType, const ImportFileModel& model)
{
    const QByteArray text = configurationText(fieldsByType, model);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key) {
            m_entries.removeAt(i);
            // The removal shifts the later entries, so the loop ends here rather than going on
            // with a stale position.
            break;
        }
    }
    m_entries.prepend(qMakePair(key, text));
    while (m_entries.size() > MostRemembered)
        m_entries.removeLast();
    // The positions have moved, so the next restore() has to build the index again.
    m_indexed = false;
}
