#pragma once

// "Sheet Page Settings": the order of the subjects on a sheet (three sort keys), which
// subjects and images go on it, where a new page starts and the order filter. It edits one
// or more SheetSettings records; a value the records disagree on stays undecided until the
// user sets it, and an undecided value leaves each record's own.

#include "render/sheetsettings.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class CMenuList;
class CTheDocument;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// What the dialog offers of the job: its pre-order sets and the detail fields to sort by.
struct SheetSettingsLists {
    QStringList orderSets;
    QStringList subjectFields;
    QStringList folderFields;

    static SheetSettingsLists FromDocument(CTheDocument& document);
};

class CSheetSettingsDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IdBack = 100,
        IdSaveDefault = 3264,
        IdKind1 = 3219, IdField1 = 3220, IdAscending1 = 3221, IdDescending1 = 3222,
        IdKind2 = 3223, IdField2 = 3224, IdAscending2 = 3225, IdDescending2 = 3226,
        IdKind3 = 3227, IdField3 = 3228, IdAscending3 = 3229, IdDescending3 = 3230,
        IdInclude = 3373, IdIgnore = 3374,
        IdMainImage = 3534, IdAllImages = 3535, IdPosedImages = 3550,
        IdNoBreak = 3470, IdFolderBreak = 3471, IdSubjectBreak = 3472,
        IdOrdered = 3381, IdNotOrdered = 3382,
        IdOrderSetLabel = 4203, IdOrderSet = 4204, IdDefaultSet = 4205,
    };
    // Ends with IdBack for "< &Back".
    static constexpr int Back = IdBack;

    CSheetSettingsDlg(const SheetSettingsLists& lists, const QList<SheetSettings*>& records, bool wizard,
                      QWidget* parent = nullptr);
    CSheetSettingsDlg(CTheDocument& document, const QList<SheetSettings*>& records, bool wizard,
                      QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    struct Key {
        CMenuList* kind = nullptr;
        CMenuList* field = nullptr;
        QRadioButton* ascending = nullptr;
        QRadioButton* descending = nullptr;
        QButtonGroup* direction = nullptr;
    };

    void Build();
    void Load();
    void FillFields(int key, int kind);
    void SetKeyNone(int key);
    void OnKindPicked(int key);
    void OnOrderClicked(QCheckBox* clicked, QCheckBox* other);
    void UpdateEnabling();
    void Apply(SheetSettings& record) const;
    void OnBack();
    void OnSaveDefault();
    int KindOf(int key) const; // -1 undecided

    SheetSettingsLists m_lists;
    QList<SheetSettings*> m_records;
    bool m_wizard = false;
    Key m_keys[3];
    QButtonGroup* m_unmatched = nullptr;
    QButtonGroup* m_images = nullptr;
    QButtonGroup* m_pageBreak = nullptr;
    QCheckBox* m_ordered = nullptr;
    QCheckBox* m_notOrdered = nullptr;
    QLabel* m_orderSetLabel = nullptr;
    QCheckBox* m_defaultSet = nullptr;
    QComboBox* m_orderSet = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_saveDefault = nullptr;
};
