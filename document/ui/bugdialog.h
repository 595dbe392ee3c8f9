#pragma once

// The dialog of the internal-error report: a picture, the message and the details line in
// a read-only box the user can copy from, and "Close".

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class CBugDialog : public QDialog {
public:
    CBugDialog(const QString& caption, const QString& message, const QString& details,
               QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    QPlainTextEdit* detailsEdit() const { return m_details; }
    QPushButton* closeButton() const { return m_close; }

private:
    void OnInitDialog(const QString& caption, const QString& message, const QString& details);

    QLabel* m_picture = nullptr;
    QLabel* m_message = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_close = nullptr;
};

// Installs the dialog as the internal-error report's shower (document/details/internalerror.h),
// keeping the report's other hooks. Off the GUI thread the report goes to the log.
void InstallBugDialog();
