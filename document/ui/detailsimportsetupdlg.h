#pragma once

// "Setup subject details text file import": the layout of the import file (fixed width or
// delimited, the delimiter, the first line), where each value of a line sits (the field map:
// a grid of the standard values, the subject detail fields and the label with From, To and
// Field#), how subjects and images are found, what happens to existing details, which image
// settings are applied, and the group names. Rows and columns that mean nothing in the
// current choices are hidden but keep their numbers. OK writes into the settings given.

#include "document/details/detailsfields.h"

#include <QDialog>
#include <QList>

class CGridCtrl;
class CMenuList;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
struct DetailsImportSettings;
struct ImportColumn;

class CItemsDetailsImportSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Object names of the controls.
    static const char* const FileTypeFixed; // "Fi&xed"; "&Delimited" is FileTypeDelimited
    static const char* const FileTypeDelimited;
    static const char* const ByTab;
    static const char* const ByCharacter;
    static const char* const Delimiter;
    static const char* const SkipFirstLine;
    static const char* const Grid;
    static const char* const SearchWith;
    static const char* const ImportOrder;
    static const char* const ImportOrderQueue;
    static const char* const MatchImages;
    static const char* const ImageIdLabel;
    // Choice groups: "different" (4), "matchBy" (2), "matchImage" (4), "formGroup" (3);
    // their buttons are named "<group><index>". The nine image settings are "image0" to
    // "image8": pose, primary, background, cropping, corrections, mask, chromakey, protect,
    // retouch. The group-name checks are "groupNamed" and "groupRowNames".

    // Columns of the field map; row 0 holds their titles.
    enum GridColumn { ColumnPosition = 0, ColumnFrom = 1, ColumnTo = 2, ColumnNo = 3 };

    // The titles of the fixed rows before the detail fields, in order; the detail fields and
    // then "Label" follow.
    static QStringList StandardRows();

    CItemsDetailsImportSetupDlg(DetailsImportSettings& settings, const CDetailsFields& subjectFields,
                                QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    ImportColumn RowColumn(int row) const;
    void AddRow(const QString& title, const ImportColumn& column, bool standard);
    void UpdateFileType();
    void UpdateMatching();
    void UpdateRows();
    int LabelRow() const;

    DetailsImportSettings& m_settings;
    CDetailsFields m_fields;
    QButtonGroup* m_fileType;
    QButtonGroup* m_delimiterKind;
    QLineEdit* m_delimiter;
    QCheckBox* m_skipFirstLine;
    CGridCtrl* m_grid;
    QCheckBox* m_matchImages;
    QButtonGroup* m_matchBy;
    QLabel* m_imageIdLabel;
    QButtonGroup* m_matchImage;
    QButtonGroup* m_different;
    CMenuList* m_searchWith;
    QList<QCheckBox*> m_imageSettings;
    QCheckBox* m_importOrder;
    QCheckBox* m_importOrderQueue;
    QButtonGroup* m_formGroup;
    QCheckBox* m_groupNamed;
    QCheckBox* m_groupRowNames;
};
