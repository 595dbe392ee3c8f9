#pragma once

// What the user decides in the import wizard for one text file: what each column becomes
// in the job (its process and, per process, its target), which column uniquely identifies
// subjects, families, folders or the job, which rows stand for families, folders or the
// job, and the date order. It wraps the parsed file as an identity proxy, so views and
// the import steps see the file's cells through it. ModelConfigurations remembers up to 16
// finished mappings in the settings under the layout key of their file. GUI thread only.

#include "foundation/objectid.h"
#include "import/importvalues.h"

#include <QByteArray>
#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QMap>
#include <QPair>

class CsvModel;
class Fields;
class ImportSettingsHolder;

// Detail-field definitions by object type (ObjectWithDetails::Kind*: 1 job, 2 folder,
// 3 subject, 4 family, 5 image); not owned.
using FieldsByType = QMap<int, Fields*>;

// "Text", "Integer", "Real", "Date", "Currency", "Yes/No", "Graphic"; empty for other codes.
QString importFieldTypeName(int type);

class ImportFileModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    enum Process : int { Ignore = 0, SubjectData = 1, FamilyData = 2, FolderData = 3, JobData = 4, ImageData = 5, Order = 6 };
    enum As : int {
        AsNone = 0,
        AsName = 1,
        AsField = 2,
        AsNewField = 3,
        AsLabel = 5,
        AsTag = 5,
        AsFilename = 5,
        AsPaperOrder = 5,
        AsExtra = 6,
        AsBackground = 6,
        AsOrderLayout = 6,
        AsPose = 7,
        AsOrderItem = 7,
        AsPrimary = 8,
        AsOrderPose = 8,
        AsOrderCopies = 9,
    };
    enum RowCondition : int { Always = 1, IsBlank = 2, IsNotBlank = 3, Contains = 4 };

    struct Target {
        int as = AsNone;
        CObjectID fieldId;
        QString newFieldName;
        int newFieldType = 0;
    };

    class Mapping {
    public:
        explicit Mapping(const QString& newFieldName = QString());

        int process() const { return m_process; }
        // The current process's target, made from the default target on first use.
        Target& target();
        Target target() const;
        int as() const { return target().as; }
        CObjectID fieldId() const { return target().fieldId; }
        QString newFieldName() const { return target().newFieldName; }
        int newFieldType() const { return target().newFieldType; }

        // Ignore forgets every target, so a later process starts from the default again.
        void setProcess(int process);
        void setAsName();
        void setAsField(const CObjectID& id);
        void setAsNewField(const QString& name, int type);

        // These set the process too, keeping the targets of the others.
        void setSubjectLabel() { SetSpecific(SubjectData, AsLabel); }
        void setFamilyLabel() { SetSpecific(FamilyData, AsLabel); }
        void setFolderTag() { SetSpecific(FolderData, AsTag); }
        void setFolderExtra() { SetSpecific(FolderData, AsExtra); }
        void setJobTag() { SetSpecific(JobData, AsTag); }
        void setImageFilename() { SetSpecific(ImageData, AsFilename); }
        void setImageBackground() { SetSpecific(ImageData, AsBackground); }
        void setImagePose() { SetSpecific(ImageData, AsPose); }
        void setImagePrimary() { SetSpecific(ImageData, AsPrimary); }
        void setPaperOrder() { SetSpecific(Order, AsPaperOrder); }
        void setOrderLayout() { SetSpecific(Order, AsOrderLayout); }
        void setOrderItem() { SetSpecific(Order, AsOrderItem); }
        void setOrderPose() { SetSpecific(Order, AsOrderPose); }
        void setOrderCopies() { SetSpecific(Order, AsOrderCopies); }
        bool isSubjectLabel() const { return Is(SubjectData, AsLabel); }
        bool isFamilyLabel() const { return Is(FamilyData, AsLabel); }
        bool isFolderTag() const { return Is(FolderData, AsTag); }
        bool isFolderExtra() const { return Is(FolderData, AsExtra); }
        bool isJobTag() const { return Is(JobData, AsTag); }
        bool isImageFilename() const { return Is(ImageData, AsFilename); }
        bool isImageBackground() const { return Is(ImageData, AsBackground); }
        bool isImagePose() const { return Is(ImageData, AsPose); }
        bool isImagePrimary() const { return Is(ImageData, AsPrimary); }
        bool isPaperOrder() const { return Is(Order, AsPaperOrder); }
        bool isOrderLayout() const { return Is(Order, AsOrderLayout); }
        bool isOrderItem() const { return Is(Order, AsOrderItem); }
        bool isOrderPose() const { return Is(Order, AsOrderPose); }
        bool isOrderCopies() const { return Is(Order, AsOrderCopies); }

        // Process, the current target's code, and the field or new field it names.
        bool differsFrom(const Mapping& other) const;

    private:
        void SetSpecific(int process, int as);
        bool Is(int process, int code) const { return m_process == process && as() == code; }

        int m_process = Ignore;
        Target m_default;
        QMap<int, Target> m_targets;
    };

    struct RowRule {
        bool enabled = false;
        int condition = IsNotBlank;
        int column = -1;
        QString text;
    };

    explicit ImportFileModel(QObject* parent = nullptr);
    ~ImportFileModel() override;

    // Takes the file's model as a child and as the source.
    void setFileModel(CsvModel* model);
    CsvModel* fileModel() const { return m_file; }

    Mapping mapping(int column, const Mapping& fallback = Mapping()) const;
    void setMapping(int column, const Mapping& mapping);
    int uniqueColumn(int type) const;
    void setUniqueColumn(int type, int column);
    DateOrder dateOrder() const { return m_dateOrder; }
    void setDateOrder(DateOrder order);

    // The rules that mark a row as a family's, a folder's or the job's, in the order the
    // dialog shows them.
    enum RuleKind : int { FamilyRule = 0, FolderRule = 1, JobRule = 2 };
    const RowRule& rowRule(RuleKind kind) const { return m_rowRules[kind]; }
    // Turns the kind's rule on with the condition: Always keeps the column and text it had,
    // the blank tests keep the text.
    void setRowRule(RuleKind kind, RowCondition condition, int column = -1, const QString& text = QString());
    void clearRowRule(RuleKind kind) { m_rowRules[kind].enabled = false; }

    // The columns mapped to a new field whose name is blank: no field can be made of them.
    QList<int> unnamedNewFieldColumns() const;

    // The object type whose fields a process fills (0 for Ignore, Order and others).
    static int processObjectType(int process);

signals:
    void processChanged(int index);
    void dateOrderChanged(DateOrder order);
    void uniqueColumnChanged(int type, int index, int previous);

private:
    CsvModel* m_file = nullptr;
    QHash<int, Mapping> m_mappings;
    QHash<int, int> m_unique;
    RowRule m_rowRules[3];
    DateOrder m_dateOrder = NoDateOrder;
};

// What the user is told while a column is mapped to a new field without a name (which
// columns, by number and heading); empty when every new field has one.
QString unnamedNewFieldText(const ImportFileModel& model);

class ModelConfigurations {
public:
    static constexpr int MostRemembered = 16;

    explicit ModelConfigurations(ImportSettingsHolder& settings) : m_settings(settings) {}

    // Group "Import File", array "Model Configuration", entries "key" and "value".
    void load();
    void save();
    // Adds the mapping remembered under the key to the model; false when there is none or
    // its text does not parse.
    bool restore(const QString& key, const FieldsByType& fieldsByType, ImportFileModel& model);
    // The model's mapping as it is remembered (JSON text in UTF-8); two equal texts are one
    // mapping.
    static QByteArray configurationText(const FieldsByType& fieldsByType, const ImportFileModel& model);
    // The model's mapping at the front, under the key; the 16 most recent are kept.
    void remember(const QString& key, const FieldsByType& fieldsByType, const ImportFileModel& model);

    const QList<QPair<QString, QByteArray>>& entries() const { return m_entries; }

private:
    ImportSettingsHolder& m_settings;
    QList<QPair<QString, QByteArray>> m_entries;
    QHash<QString, int> m_index;
    bool m_indexed = false;
};
