#pragma once

// "Match With Miscellaneous": the text of a match with a free text instead of an object.
// OK returns the edit's text as it stands (also empty); Cancel leaves the text as given.

#include <QDialog>
#include <QString>

class QLineEdit;

class CMatchWithMiscDlg : public QDialog {
    Q_OBJECT

public:
    explicit CMatchWithMiscDlg(const QString& text, QWidget* parent = nullptr);

    QString GetText() const { return m_text; }
    QLineEdit* Edit() const { return m_edit; }

    void accept() override;

private:
    QString m_text;
    QLineEdit* m_edit = nullptr;
};
