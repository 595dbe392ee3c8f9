#pragma once

// The two "Order set" dialogs. Neither changes the job: each collects a choice that its
// caller carries out after OK.
//
// COrdersMoveSetDlg (the orders page's "Order sets" command): create a set, give the
// filter's set a new name, or pick an existing set, optionally moving the filtered orders
// into it. COrdersSetDlg (the import of subject details): where imported orders go, in no
// set, a new set or an existing one.
//
// The set list starts with "[default]" (the empty id), then the job's sets in the
// document's order; the chosen set id is that of the list's current entry at OK.

#include "foundation/objectid.h"

#include "document/ui/okcanceldlg.h"
#include <QList>
#include <QRect>
#include <QVector>

#include <initializer_list>

class CTheDocument;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

// What both dialogs share: the set list with its ids and the chosen set.
class COrderSetChoiceDlg : public COkCancelDlg {
    Q_OBJECT

public:
    enum { IDC_SETS = 4103, IDC_NEW_NAME = 4095 };

    int GetChoice() const { return m_choice; }
    QString GetNewSetName() const { return m_newSetName; }
    // Empty for "[default]" and before OK.
    const CObjectID& GetChosenSetId() const { return m_chosenSetId; }

    QComboBox* setList() const { return m_sets; }
    QLineEdit* newNameEdit() const { return m_newName; }
    QRadioButton* radio(int id) const;

public slots:
    void accept() override;

protected:
    COrderSetChoiceDlg(CTheDocument& document, const QString& newSetName, QWidget* parent);

    // Fills the set list and selects the first choice.
    void FillSets();
    // Reads the controls into the members.
    virtual void ReadControls();
    virtual void UpdateControls() = 0;
    void AddButtons(int left, int top, int cancelLeft);
    // The box of choices (in dialog units), a radio button for each choice, in order.
    struct Choice {
        int id;
        const char* text;
        int top;
    };
    QGroupBox* AddChoices(const QString& title, const QRect& box, std::initializer_list<Choice> choices);
    void FitRadios(QGroupBox* box, const QList<QWidget*>& beside);

    CTheDocument& m_document;
    int m_choice = -1;
    QString m_newSetName;
    CObjectID m_chosenSetId;
    QVector<CObjectID> m_setIds;
    QVector<QRadioButton*> m_radios;
    QLineEdit* m_newName = nullptr;
    QComboBox* m_sets = nullptr;
};

class COrdersMoveSetDlg : public COrderSetChoiceDlg {
    Q_OBJECT

public:
    enum {
        IDD = 833,
        IDC_MOVE = 4170,
        IDC_CREATE = 4094,
        IDC_RENAME = 4168,
        IDC_EXISTING = 4102,
        IDC_RENAME_TEXT = 4169,
    };
    enum Choice { Create = 0, Rename = 1, Existing = 2 };

    COrdersMoveSetDlg(CTheDocument& document, const QString& newSetName, const QString& renameText,
                      QWidget* parent = nullptr);

    QString GetRenameText() const { return m_renameText; }
    bool GetMove() const { return m_move; }
    QCheckBox* moveBox() const { return m_moveBox; }
    QLineEdit* renameEdit() const { return m_rename; }

private:
    void ReadControls() override;
    void UpdateControls() override;

    QString m_renameText;
    bool m_move = false;
    QCheckBox* m_moveBox = nullptr;
    QLineEdit* m_rename = nullptr;
};

class COrdersSetDlg : public COrderSetChoiceDlg {
    Q_OBJECT

public:
    enum { IDD = 824, IDC_NO_SET = 4093, IDC_NEW_SET = 4094, IDC_EXISTING = 4102 };
    enum Choice { NoSet = 0, NewSet = 1, Existing = 2 };

    COrdersSetDlg(CTheDocument& document, const QString& newSetName, QWidget* parent = nullptr);

private:
    void UpdateControls() override;
};
