#pragma once

// The dialog in which the user chooses one detail field of a kind of object. Only a text
// field can be confirmed; after OK the field name is the chosen field's, in upper case.

#include "document/details/detailsfields.h"

#include "document/ui/okcanceldlg.h"
#include <QString>

class CMenuList;
class QGroupBox;
class QLabel;

class CSelectFieldDlg : public COkCancelDlg {
    Q_OBJECT

public:
    // An empty title or label keeps the dialog's own; fieldName is the field preselected.
    CSelectFieldDlg(const CDetailsFields& fields, const QString& title, const QString& label,
                    const QString& fieldName, QWidget* parent = nullptr);

    // The preselected name, or after OK the chosen one in upper case.
    QString GetFieldName() const { return m_fieldName; }

    CMenuList* fieldList() const { return m_list; }
    QLabel* typeLabel() const { return m_type; }
    QGroupBox* groupBox() const { return m_group; }

public slots:
    void accept() override;

private:
    // The chosen field, none for "[undefined]".
    const CDetailsField* ChosenField() const;
    void OnPick();

    CDetailsFields m_fields;
    QString m_fieldName;
    QGroupBox* m_group = nullptr;
    CMenuList* m_list = nullptr;
    QLabel* m_type = nullptr;
};
