#pragma once

// The dialog in which the user gives the job database's server, user name, password and
// database. It edits the connection settings only; connecting is sql::ConnectSqlServer's,
// which asks through the dialog once it is installed as the connection prompt.

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class CSqlConnectDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 803;

    // Shows the current connection settings, and the job the connect is for when one is
    // given. Without a visible owner (during start-up) the dialog is a window of its own,
    // with its own task-bar entry.
    explicit CSqlConnectDlg(QWidget* parent = nullptr, const QString& job = QString());

    QLineEdit* hostEdit() const { return m_host; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* databaseEdit() const { return m_database; }
    QCheckBox* rememberBox() const { return m_remember; }
    // The line that names the job; hidden when the connect is for none.
    QLabel* jobLine() const { return m_job; }
    QDialogButtonBox* buttons() const { return m_buttons; }

    // Copies the entries into the connection settings, then closes with OK.
    void accept() override;

private:
    void UpdateOk();

    QLineEdit* m_host;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_database;
    QCheckBox* m_remember;
    QLabel* m_job;
    QDialogButtonBox* m_buttons;
};

// Installs the dialog as the program's connection prompt (sql::SetConnectionPrompt).
void InstallSqlConnectDialog();
