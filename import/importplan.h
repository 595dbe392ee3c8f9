#pragma once

// What every step of a text import shares: the plan made from the wizard's mapping (the
// columns of each target, the field of each field column, the subjects found by the
// unique column), how a row is recognised as a job, folder, family or subject row, what a
// row says about one object and the identity key of that object, the four rules for
// details of objects that already exist, and the order columns of a row. GUI thread only.

#include "import/importfilemodel.h"
#include "import/importvalues.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class CTheDocument;
class ObjectWithOrders;

// What the wizard chose for objects that already exist.
enum ExistingDetailsPolicy : int { KeepExisting = 0, ReplaceAll = 1, ReplaceBlank = 2, UpdateNonBlank = 3 };

// Row kinds, numbered as the object kinds.
enum ImportRowKind : int { JobRow = 1, FolderRow = 2, SubjectRow = 3, FamilyRow = 4 };

struct ImportPlan {
    Fields* subjectFields = nullptr;
    Fields* familyFields = nullptr;
    Fields* folderFields = nullptr;
    Fields* jobFields = nullptr;
    Fields* imageFields = nullptr;
    int subjectKeyColumn = -1;
    int familyKeyColumn = -1;
    int familyNameColumn = -1;
    int folderKeyColumn = -1;
    int folderNameColumn = -1;
    int extraFolderColumn = -1;
    int imageNameColumn = -1;
    int backgroundColumn = -1;
    QList<int> subjectLabelColumns, familyLabelColumns;
    QList<int> folderTagColumns, jobTagColumns;
    QList<int> imageFileColumns, imagePoseColumns, imagePrimaryColumns;
    QList<int> orderColumns;
    QMap<int, CObjectID> subjectColumnFields, familyColumnFields, folderColumnFields, jobColumnFields, imageColumnFields;
    // Keyed by the case-folded text, so keys compare without regard to case.
    QMap<QString, QList<CObjectID>> subjectsByKeyValue;
    QMap<QString, CObjectID> familyIds, folderIds;
    // One for each subject an import adds or finds: looked up and added to row by row.
    QHash<QString, CObjectID> subjectIds;
    QMap<int, CObjectID> rowFamily, rowFolder, rowSubject;
    QMap<QString, QString> backgroundCodes;
    // The new fields of the columns that identify subjects, families or folders that became
    // their kind's unique field, by object type.
    QMap<int, CObjectID> uniqueFieldsMade;
    // The columns mapped to a kind of data but to nothing the import can store them in,
    // with why: the import leaves them out and says so.
    enum LeftOut : int { NothingChosen = 1, NoSuchField = 2 };
    QMap<int, LeftOut> columnsLeftOut;
    // Whether the subjects the job had are looked up by the key column (it is mapped to a
    // field the job has), so that a row finds the subject an earlier import made.
    bool subjectsLookedUp = false;
    // The year two-digit years are read against, asked once: the system's local date costs
    // a look at the time zone files every time.
    int currentYear = QDate::currentDate().year();
};

struct RowObjectData {
    QString key;
    QString name;
    FieldValues values;
    QStringList labels;
    std::optional<QString> identity;
    bool extraFolder = false;
};

struct RowOrderData {
    bool any = false;
    std::optional<QString> paperOrder, orderLayout, orderItem, orderPose, orderCopies;
};

// Fields of every kind come from fieldsByType (1 job, 2 folder, 3 subject, 4 family, 5
// image); new fields of the mapping are added to the job through them. With a document,
// the subjects are looked up by the value of the unique column's existing field.
ImportPlan buildImportPlan(const ImportFileModel& model, const FieldsByType& fieldsByType, CTheDocument* document);

// The cell's edit-role text; empty for column -1.
QString importCellText(const ImportFileModel& model, int row, int column);

// Whether the kind's rule, when on, marks the row.
bool rowRuleHolds(const ImportFileModel& model, ImportFileModel::RuleKind kind, int row);
ImportRowKind classifyImportRow(const ImportFileModel& model, int row, const ImportPlan& plan);
// The same for a row whose subject values were read already (subjectRowData's).
ImportRowKind classifyImportRow(const ImportFileModel& model, int row, const ImportPlan& plan,
                                const FieldValues& subjectValues);

// Cells that do not convert are added to problems when given.
RowObjectData familyRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                            QList<ImportCellProblem>* problems = nullptr);
RowObjectData folderRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                            QList<ImportCellProblem>* problems = nullptr);
RowObjectData subjectRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                             QList<ImportCellProblem>* problems = nullptr);
RowObjectData jobRowData(const ImportFileModel& model, int row, const ImportPlan& plan,
                         QList<ImportCellProblem>* problems = nullptr);
// MD5 in Base64 of the key alone, else of the name ("*" when empty) and the values in key
// order; empty when all three are empty. Computed once and kept in the data.
QString rowIdentity(RowObjectData& data);

FieldValues mergeValues(const FieldValues& current, const FieldValues& row, int policy);
QStringList mergeTags(const QStringList& current, const QStringList& row, int policy);
QString mergeLabel(const QString& current, const QStringList& row, int policy);

RowOrderData rowOrderData(const ImportFileModel& model, int row, const ImportPlan& plan);
// Called only when some order cell of the row is not empty; the pre-order set is empty.
void applyRowOrders(ObjectWithOrders& object, const RowOrderData& orders);
