/*
 * Gathers pointers to the controls of one dialog, which ask what an import does with each column,
 * which rows are family, folder or job rows, how dates are read and what happens to existing data.
 * The controls follow the choices of ImportFileModel: a radio button for the column's process, a
 * page of targets for that process, then the settings for the whole file. setupUi() has to run
 * first, because the members have no initial value and retranslateUi() works on the widgets it
 * builds.
 */
#pragma once

// The widgets of the import wizard "Import file details", found by their object names; the
// texts are translatable in the context "ImportFile". The form sets properties only: the
// dialog makes the connections and fills the lists.

class IconButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

// There is no constructor and no destructor here: a default-initialized form holds indeterminate
// pointers until setupUi() fills them, and destroying the form deletes no widget.
struct ImportFileForm {
    QVBoxLayout* verticalLayout;
    QLabel* previewLabel;
    QTableView* previewView;
    QGroupBox* columnGroupBox;
    QHBoxLayout* horizontalLayout;
    QVBoxLayout* verticalLayout_35;
    QHBoxLayout* horizontalLayout_99;
    // These seven buttons correspond to the process values of ImportFileModel, from subject data
    // to ignore; a new process needs a button here, a page below and an entry in the model's
    // ProcessTexts.
    QRadioButton* subjectDataButton;
    QRadioButton* familyDataButton;
    QRadioButton* folderDataButton;
    QRadioButton* jobDataButton;
    QRadioButton* imageDataButton;
    QRadioButton* ordersButton;
    QRadioButton* ignoreButton;
    QHBoxLayout* horizontalLayout_8;
    IconButton* previousButton;
    IconButton* nextButton;
    QStackedWidget* asStack;

    QWidget* subjectDataPage;
    QVBoxLayout* verticalLayout_51;
    // Corresponds to the model's unique column, of which there is one per type, so ticking it for
    // one column has to take it from the column that had it before.
    QCheckBox* subjectUniqueButton;
    QHBoxLayout* horizontalLayout_31;
    // An existing field and a new field are separate targets in the model: the first needs an
    // entry of the field list, the second a name and a type.
    QRadioButton* subjectToFieldButton;
    QComboBox* subjectFieldList;
    QRadioButton* subjectAddFieldButton;
    QLineEdit* subjectAddFieldNameEdit;
    QComboBox* subjectAddFieldTypeList;
    QRadioButton* subjectLabelButton;

    QWidget* familyDataPage;
    QVBoxLayout* verticalLayout_2;
    QCheckBox* familyUniqueButton;
    QRadioButton* familyToNameButton;
    QHBoxLayout* horizontalLayout_5;
    QRadioButton* familyToFieldButton;
    QComboBox* familyFieldList;
    QRadioButton* familyAddFieldButton;
    QLineEdit* familyAddFieldNameEdit;
    QComboBox* familyAddFieldTypeList;

    QWidget* folderDataPage;
    QVBoxLayout* verticalLayout_3;
    QCheckBox* folderUniqueButton;
    QRadioButton* folderToNameButton;
    QHBoxLayout* horizontalLayout_6;
    QRadioButton* folderToFieldButton;
    QComboBox* folderFieldList;
    QRadioButton* folderAddFieldButton;
    QLineEdit* folderAddFieldNameEdit;
    QComboBox* folderAddFieldTypeList;
    QRadioButton* folderTagButton;
    QRadioButton* folderExtraButton;

    QWidget* jobDataPage;
    QVBoxLayout* verticalLayout_5;
    QHBoxLayout* horizontalLayout_3;
    QRadioButton* jobToFieldButton;
    QComboBox* jobFieldList;
    QRadioButton* jobAddFieldButton;
    QLineEdit* jobAddFieldNameEdit;
    QComboBox* jobAddFieldTypeList;
    QRadioButton* jobTagButton;

    QWidget* imageDataPage;
    QVBoxLayout* verticalLayout_4;
    QRadioButton* imageToNameButton;
    QHBoxLayout* horizontalLayout_7;
    QRadioButton* imageToFieldButton;
    QComboBox* imageFieldList;
    QRadioButton* imageAddFieldButton;
    QLineEdit* imageAddFieldNameEdit;
    QComboBox* imageAddFieldTypeList;
    QHBoxLayout* horizontalLayout_10;
    QRadioButton* imageIsFilenameButton;
    QRadioButton* imageIsBackgroundButton;
    QHBoxLayout* horizontalLayout_9;
    QRadioButton* imageIsPoseButton;
    QRadioButton* imageIsPrimaryButton;

    QWidget* orderPage;
    QVBoxLayout* verticalLayout_46;
    // The order page offers no field controls, as processObjectType() gives 0 for orders and so
    // there are no fields to map to.
    QRadioButton* paperOrderButton;
    QHBoxLayout* horizontalLayout_115;
    QLabel* label;
    QRadioButton* orderLayoutButton;
    QRadioButton* orderItemButton;
    QRadioButton* orderPoseButton;
    QRadioButton* orderCopiesButton;

    QWidget* ignorePage;
    QVBoxLayout* verticalLayout_45;

    QGroupBox* rowTypeGroupBox;
    QHBoxLayout* horizontalLayout_11;
    QFormLayout* formLayout_2;
    // Each row rule has a check box for whether it applies, a column, and a condition. The column
    // has no meaning for "always", and the text matters for "contains" alone.
    QCheckBox* isFamilyRowButton;
    QHBoxLayout* horizontalLayout_113;
    QComboBox* familyRowColumnList;
    QLabel* label1_2;
    QRadioButton* familyRowColumnIsBlankButton;
    QRadioButton* familyRowColumnIsNotBlankButton;
    QRadioButton* familyRowColumnContainsButton;
    QLineEdit* familyRowColumnContainsText;
    QLabel* label3_2;
    QRadioButton* familyRowAlwaysButton;
    // Radio buttons with the same parent exclude each other, and a layout is not a parent. A
    // button group per rule keeps the family, folder and job conditions independent within one
    // group box.
    QButtonGroup* familyRowButtonGroup;
    QCheckBox* isFolderRowButton;
    QHBoxLayout* horizontalLayout_116;
    QComboBox* folderRowColumnList;
    QLabel* label2_2;
    QRadioButton* folderRowColumnIsBlankButton;
    QRadioButton* folderRowColumnIsNotBlankButton;
    QRadioButton* folderRowColumnContainsButton;
    QLineEdit* folderRowColumnContainsText;
    QLabel* label4_2;
    QRadioButton* folderRowAlwaysButton;
    QButtonGroup* folderRowButtonGroup;
    QCheckBox* isJobRowButton;
    QHBoxLayout* horizontalLayout_117;
    QComboBox* jobRowColumnList;
    QLabel* label2_3;
    QRadioButton* jobRowColumnIsBlankButton;
    QRadioButton* jobRowColumnIsNotBlankButton;
    QRadioButton* jobRowColumnContainsButton;
    QLineEdit* jobRowColumnContainsText;
    QLabel* label4_3;
    QRadioButton* jobRowAlwaysButton;
    QButtonGroup* jobRowButtonGroup;

    QGroupBox* datesGroupBox;
    QHBoxLayout* horizontalLayout_4;
    // The model also knows NoDateOrder, which has no button of its own here.
    QRadioButton* datesYMDButton;
    QRadioButton* datesMDYButton;
    QRadioButton* datesDMYButton;

    QGroupBox* existingGroupBox;
    QHBoxLayout* horizontalLayout_2;
    // This choice is not part of the texts that ModelConfigurations remembers, unlike the columns,
    // row rules and date order.
    QRadioButton* existingKeepButton;
    QRadioButton* existingReplaceButton;
    QRadioButton* existingReplaceBlankButton;
    QRadioButton* existingUpdateButton;

    QDialogButtonBox* buttonBox;

    // Builds every widget on the dialog, sets the texts and shows page 3 of the stack.
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
