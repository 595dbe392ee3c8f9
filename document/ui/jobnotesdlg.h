#pragma once

// The dialog of a job's notes: one multi-line box with the text, for editing (OK and
// Cancel) or for reading only (Cancel alone). Line breaks are kept as CR LF, the form
// the notes have in job files made on Windows.

#include "document/ui/okcanceldlg.h"
#include <QString>

class QPlainTextEdit;

class CNotesDlg : public COkCancelDlg {
    Q_OBJECT

public:
    CNotesDlg(const QString& text, bool editable, QWidget* parent = nullptr);

    // The notes: as given, or as edited once the dialog ended with OK.
    QString GetText() const { return m_text; }

    QPlainTextEdit* edit() const { return m_edit; }

public slots:
    void accept() override;

private:
    void OnInitDialog();

    QString m_text;
    bool m_editable;
    QPlainTextEdit* m_edit = nullptr;
};
