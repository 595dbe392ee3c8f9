#pragma once

// The customer dialog: the name, contact and address texts of one customer in nine edits.
// OK writes them into the dialog's copy of the record, which the caller reads afterwards;
// the keys, the user name, the country code and the notes pass through unchanged, and
// Cancel leaves the whole copy as it was given.

#include "document/orders/customer.h"

#include "document/ui/okcanceldlg.h"

#include <QList>
#include <QPair>

class QLineEdit;
class QPlainTextEdit;

class CCustomerDlg : public COkCancelDlg {
    Q_OBJECT

public:
    enum {
        IDD = 850,
        IDC_FIRSTNAME = 4299,
        IDC_LASTNAME = 4300,
        IDC_EMAIL = 4301,
        IDC_ADDRESS = 4302,
        IDC_CITY = 4303,
        IDC_STATE = 4304,
        IDC_POSTAL = 4305,
        IDC_COUNTRY = 4306,
        IDC_PHONE = 4307,
    };

    CCustomerDlg(const CCustomerRecord& record, QWidget* parent = nullptr);

    // The record as given, or with the edited texts once the dialog ended with OK.
    const CCustomerRecord& Record() const { return m_record; }

    // The single-line edits by id (the address is the multi-line edit).
    QLineEdit* edit(int id) const;
    QPlainTextEdit* addressEdit() const { return m_address; }

public slots:
    void accept() override;

private:
    // Controls from the record's texts, or (save) the record's texts from the controls.
    void DoDataExchange(bool save);

    CCustomerRecord m_record;
    // The single-line edits with the record texts they show.
    QList<QPair<QLineEdit*, CStringW CCustomerRecord::*>> m_lines;
    QPlainTextEdit* m_address = nullptr;
};
