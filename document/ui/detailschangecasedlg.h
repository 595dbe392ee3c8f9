#pragma once

// "Change %1 field case": which text field (or, for folders and families, the name) the
// change-case command re-cases, and to which case. OK replaces the kind's change-case
// settings; the command reads them from there.

#include "document/details/detailsfields.h"

#include <QDialog>

class CMenuList;
class CTheDocument;
class QButtonGroup;
class QLabel;
class QPushButton;

class CDetailsChangeCaseDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids; each control carries its id as its object name.
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdField = 3803;
    static constexpr int IdTypeLabel = 3804;
    static constexpr int IdUpper = 3805; // then lower 3806, name case 3807

    CDetailsChangeCaseDlg(CTheDocument& document, int kind, QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    void OnFieldChanged();
    void UpdateOk();
    // The index in the field list of the current entry; -1 for "[undefined]" and "[name]".
    int CurrentFieldIndex() const;

    int m_kind;
    bool m_offerName;
    CDetailsFields m_fields;
    CMenuList* m_field;
    QLabel* m_typeLabel;
    QButtonGroup* m_case;
    QPushButton* m_ok;
};
