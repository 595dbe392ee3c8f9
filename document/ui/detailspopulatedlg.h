#pragma once

// "Populate %1 field": the target field, what to fill it with (sequential numbers, random
// text or numbers, a fixed text), the prefix, whether to overwrite, and which objects. OK
// replaces the kind's populate settings; the command reads them from there.

#include "foundation/objectid.h"

#include <QDialog>
#include <QList>

#include <functional>

class CTheDocument;
class QButtonGroup;
class QCheckBox;
class CMenuList;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct PopulateSettings;

class CDetailsPopulateDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    enum : int {
        IdOk = 1,
        IdCancel = 2,
        IdTarget = 3711,
        IdSequential = 3712,
        IdRandom = 3713,
        IdMixture = 3714,
        IdLetters = 3715,
        IdDigits = 3716,
        IdStartNumber = 3717,
        IdLeadingZeros = 3718,
        IdMixedCase = 3719,
        IdTypeLabel = 3720,
        IdLength = 3721,
        IdStartingAt = 3722,
        IdLengthOf = 3723,
        IdCharacters = 3724,
        IdPrefix = 3725,
        IdPrefixWith = 3726,
        IdFixedText = 3727,
        IdOverwrite = 3728,
        IdFixed = 4106,
        IdFolderOnly = 3908,
        IdFolderName = 3909,
        IdSelect = 3910,
        IdSelectedOnly = 3911,
    };

    // Chooses a folder of the document, starting at the one given; true when one was chosen.
    using FolderChooser = std::function<bool(QWidget* parent, CTheDocument& document, CObjectID& folder)>;
    // Replaces the chooser of "Select" (the program's shows the job's folder tree, with "[none]").
    static FolderChooser SetFolderChooser(FolderChooser chooser);

    CDetailsPopulateDlg(CTheDocument& document, int kind, const CObjectID& folder, QWidget* parent = nullptr);

    // The folder given, or the one chosen with "Select".
    const CObjectID& GetFolder() const { return m_folder; }

public slots:
    void accept() override;

private:
    struct Target {
        QString display;
        QString key;
        LONG type;
    };

    // The type of the chosen target; -1 for "[undefined]".
    LONG TargetType() const;
    void OnTargetChanged();
    void UpdateStates();
    void OnSelect();
    void ShowFolder();
    // The settings the controls show, over the kind's stored ones.
    PopulateSettings FromControls() const;

    CTheDocument& m_document;
    int m_kind;
    CObjectID m_folder;
    QList<Target> m_targets;
    int m_objectCount = 0;

    CMenuList* m_target;
    QLabel* m_typeLabel;
    QButtonGroup* m_type;
    QButtonGroup* m_random;
    QLineEdit* m_startNumber;
    QCheckBox* m_leadingZeros;
    QCheckBox* m_mixedCase;
    QLineEdit* m_length;
    QLineEdit* m_prefix;
    QLineEdit* m_fixed;
    QCheckBox* m_overwrite;
    QCheckBox* m_folderOnly;
    QLabel* m_folderName;
    QCheckBox* m_selectedOnly;
    QPushButton* m_ok;
};
