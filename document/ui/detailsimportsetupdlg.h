#pragma once

// "Setup subject details text file import": the layout of the import file (fixed width or
// delimited, the delimiter, the first line), where each value of a line sits (a grid of the
// standard values and the subject detail fields with From, To and No), how subjects and
// images are found, what happens to existing details, which image settings are applied, and
// the group names. OK writes into the settings given.

#include "document/details/detailsfields.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
struct DetailsImportSettings;
struct ImportColumn;

class CItemsDetailsImportSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Object names of the controls.
    static const char* const FileTypeFixed;     // "Fi&xed"; "Delimited" is FileTypeDelimited
    static const char* const FileTypeDelimited;
    static const char* const ByTab;
    static const char* const ByCharacter;
    static const char* const Delimiter;
    static const char* const SkipFirstLine;
    static const char* const Grid;
    static const char* const SearchWith;
    static const char* const ImportOrder;
    static const char* const MatchImages;
    // Choice groups: "different" (4), "matchBy" (2), "matchImage" (4), "formGroup" (3);
    // their buttons are named "<group><index>".

    // The grid's standard rows, in order; the subject fields follow.
    static QStringList StandardRows();

    CItemsDetailsImportSetupDlg(DetailsImportSettings& settings, const CDetailsFields& subjectFields,
                                QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    ImportColumn RowColumn(int row) const;
    void SetRow(int row, const ImportColumn& column);
    void UpdateStates();

    DetailsImportSettings& m_settings;
    CDetailsFields m_fields;
    QButtonGroup* m_fileType;
    QButtonGroup* m_delimiterKind;
    QLineEdit* m_delimiter;
    QCheckBox* m_skipFirstLine;
    QTableWidget* m_grid;
    QCheckBox* m_matchImages;
    QButtonGroup* m_matchBy;
    QButtonGroup* m_matchImage;
    QButtonGroup* m_different;
    QComboBox* m_searchWith;
    QList<QCheckBox*> m_imageSettings;
    QCheckBox* m_importOrder;
    QButtonGroup* m_formGroup;
    QCheckBox* m_groupNamed;
    QCheckBox* m_groupRowNames;
};
