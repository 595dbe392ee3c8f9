#pragma once

// "Import file details": the user says column by column what each column of the file
// means for the job, which rows stand for families, folders or the job, in which order
// dates are written, whether the first row holds the column names, and what happens to the
// details of objects that already exist. Every change goes into the mapping model at once;
// the dialog keeps no copy of the mapping. GUI thread only.

#include "import/importfilemodel.h"

#include <QDialog>
#include <QHash>
#include <QIdentityProxyModel>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
struct ImportFileForm;

class ImportFileDialog : public QDialog {
    Q_OBJECT

public:
    // The preview's model: the file's cells, with column headers that show each column's
    // heading over what it is mapped to, and an icon of its process and target.
    class ProxyModel : public QIdentityProxyModel {
    public:
        ProxyModel(const FieldsByType& fieldsByType, QObject* parent);

        void setMappingModel(ImportFileModel* model) { m_model = model; }
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        // The model's mapping, or one whose new field is named after the column's heading.
        ImportFileModel::Mapping columnMapping(int column) const;
        void setUniqueColumn(int type, int column);
        void announceHeader(int column);

    private:
        QString MappingText(int column) const;
        QVariant Decoration(int column) const;

        FieldsByType m_fields;
        ImportFileModel* m_model = nullptr;
    };

    ImportFileDialog(const FieldsByType& fieldsByType, ImportFileModel* model, int existingDetails,
                     QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ImportFileDialog() override;

    // 0 keep, 1 replace all, 2 replace only if blank, 3 update with non-blank.
    int existingDetails() const;
    bool firstRowHoldsNames() const;
    const ImportFileForm& form() const { return *ui; }
    ProxyModel* previewModel() const { return m_preview; }

public slots:
    // Refused, with a word, while a column is mapped to a new field without a name.
    void accept() override;
    // Asks first when the mapping was changed since the dialog opened.
    void reject() override;
    void setModel(ImportFileModel* model);
    void resetState();
    void selectionChange();
    void next();
    void previous();
    void asChange();
    void mappingChange();
    void toFieldChange();
    void addFieldChange();
    void rowTypeFamilyColumnChange();
    void rowTypeFolderColumnChange();
    void rowTypeJobColumnChange();
    void rowTypeFamilyContainsTextChange();
    void rowTypeFolderContainsTextChange();
    void rowTypeJobContainsTextChange();
    void rowTypeFamilyChange();
    void rowTypeFolderChange();
    void rowTypeJobChange();
    void dateOrderChange();
    void uniqueChange();
    void firstRowChange();

private:
    struct RuleControls;
    struct DateTally {
        int texts = 0;
        QHash<DateOrderCandidate, int> candidates;
    };

    // The mapping and the header choice as they stand, to tell whether the user changed them.
    QByteArray MappingSnapshot() const;
    int SelectedColumn() const;
    void SelectColumn(int column, bool scrollFirst);
    void ShowColumn(int column, bool force);
    void StoreColumn();
    void GuessDateOrder();
    void ColumnChanged(void (*check)(QRadioButton*));
    // The button of the current column's object type, checked.
    void CheckForColumn(const QHash<int, QRadioButton*>& buttons);
    RuleControls Rule(int which) const;
    void RuleColumnChange(int which);
    void RuleContainsChange(int which);
    void RuleChange(int which);
    void FillRuleLists();
    void FitPreview();

    FieldsByType m_fieldsByType;
    ImportFileModel* m_model = nullptr;
    ProxyModel* m_preview;
    std::unique_ptr<ImportFileForm> ui;
    QCheckBox* m_firstRowBox;
    QLabel* m_problemLabel = nullptr;
    QByteArray m_openedWith;
    QHash<int, QCheckBox*> uniqueBoxes;
    QHash<int, QRadioButton*> toNameButtons;
    QHash<int, QComboBox*> fieldLists;
    QHash<int, QRadioButton*> toFieldButtons;
    QHash<int, QRadioButton*> addFieldButtons;
    QHash<int, QLineEdit*> addFieldNameEdits;
    QHash<int, QComboBox*> addFieldTypeLists;
    int currentColumn = -1;
    QHash<int, DateTally> dateStatistics;
};
