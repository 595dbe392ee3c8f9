#pragma once

// "Setup details for text file export": the columns of a kind's details text file (detail
// fields, special columns or empty ones, each with a width for fixed-width files), the file
// type and delimiter, the encoding and the lines written for objects with several images
// or none. OK replaces the kind's export setup and the program-wide UTF-8 choice; Cancel
// leaves both.

#include "document/details/detailsfields.h"

#include <QDialog>

class CGridCtrl;
class CTheDocument;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct GridNotify;

class CDetailsExportSetupDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdFixed = 3327;
    static constexpr int IdDelimited = 3328;
    static constexpr int IdDelimiter = 3329;
    static constexpr int IdByTab = 3330;
    static constexpr int IdByOther = 3331;
    static constexpr int IdGrid = 3332;
    static constexpr int IdUp = 3334;
    static constexpr int IdDown = 3335;
    static constexpr int IdNew = 3336;
    static constexpr int IdRemove = 3337;
    static constexpr int IdMainImageOnly = 3346;
    static constexpr int IdEachImage = 3347;
    static constexpr int IdUtf8 = 3468;
    static constexpr int IdIncludeUnmatched = 3564;

    // The grid's columns.
    static constexpr int ColumnNumber = 0;
    static constexpr int ColumnField = 1;
    static constexpr int ColumnLength = 2;

    // Kinds 1 folders, 2 subjects, 4 families.
    CDetailsExportSetupDlg(CTheDocument& document, int kind, QWidget* parent = nullptr);

    CGridCtrl* Grid() const { return m_grid; }

public slots:
    void accept() override;

private:
    void SetUpGrid();
    void OnFileTypeChanged();
    void OnDelimiterChoiceChanged();
    void OnGridNotify(const GridNotify& notify);
    void OnNew();
    void OnRemove();
    void OnMove(int by);
    void Renumber();
    void UpdateButtons();
    int AppendRow(int value, int length);
    bool IsDelimited() const;

    int m_kind;
    CDetailsFields m_fields;

    CGridCtrl* m_grid;
    QPushButton* m_new;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QRadioButton* m_fixed;
    QRadioButton* m_delimited;
    QRadioButton* m_byTab;
    QRadioButton* m_byOther;
    QLineEdit* m_delimiter;
    QCheckBox* m_utf8;
    QRadioButton* m_mainImageOnly;
    QRadioButton* m_eachImage;
    QCheckBox* m_includeUnmatched;
};
