/*
 * Asks for the server, user, password and database, and keeps them in the connection settings
 * shared with the sql code. The dialog is filled from those settings and accept writes them back,
 * so the next one starts with what was last confirmed. InstallSqlConnectDialog registers the
 * callbacks through which the connecting code shows this dialog and waits for a connect.
 */
#include "document/ui/sqlconnectdlg.h"

#include "document/store/busyindicator.h"
#include "platform/prompt.h"
#include "sql/connection.h"
#include "sql/passwordvault.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kNotRemembered = QStringLiteral(
    "The password cannot be remembered: no desktop keyring is available to keep it.\n\n"
    "It is used until the program ends and will be asked for again next time.");

QWidget* VisibleOwner(QWidget* parent)
{
    // A hidden window is no use as owner; with null the dialog stands as a window of its own.
    return parent && parent->isVisible() ? parent : nullptr;
}

QLineEdit* AddEdit(QFormLayout* form, const QString& label, const QString& name, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    auto* caption = new QLabel(label);
    // The buddy makes the & shortcut in the label move the focus to this edit.
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

} // namespace

CSqlConnectDlg::CSqlConnectDlg(QWidget* parent, const QString& job)
    : QDialog(VisibleOwner(parent))
{
    setWindowTitle(tr("MySQL Connect"));
    const sql::ConnectionSettings& settings = sql::GetConnectionSettings();

    m_job = new QLabel(tr("To open the job \"%1\", connect to the database server that holds it.").arg(job));
    m_job->setObjectName(QStringLiteral("job"));
    m_job->setWordWrap(true);
    // Hidden without a job name, as the sentence would otherwise show empty quotes.
    m_job->setVisible(!job.isEmpty());

    auto* group = new QGroupBox(tr("MySQL Server"));
    auto* form = new QFormLayout(group);
    m_host = AddEdit(form, tr("&Host:"), QStringLiteral("host"), settings.host);
    auto* hostHint = new QLabel(tr("host or host:port"));
    hostHint->setObjectName(QStringLiteral("hostHint"));
    // Disabled only to have it drawn grey, as a hint and not a field.
    hostHint->setEnabled(false);
    form->addRow(QString(), hostHint);
    m_user = AddEdit(form, tr("&Username:"), QStringLiteral("username"), settings.user);
    m_password = AddEdit(form, tr("&Password:"), QStringLiteral("password"), settings.password);
    m_password->setEchoMode(QLineEdit::Password);
    m_database = AddEdit(form, tr("&Database:"), QStringLiteral("database"), settings.database);
    m_remember = new QCheckBox(tr("&Remember password"));
    m_remember->setObjectName(QStringLiteral("rememberPassword"));
    m_remember->setChecked(settings.rememberPassword);
    form->addRow(m_remember);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CSqlConnectDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CSqlConnectDlg::reject);

    // The label, group and button box were created without a parent; adding them to this layout
    // makes them children of the dialog, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_job);
    layout->addWidget(group);
    layout->addWidget(m_buttons);

    // Connected after the edits have been filled, so the preset texts send no signal here; the
    // direct call below sets OK for them instead. UpdateOk uses m_buttons, which therefore has to
    // exist by now.
    for (QLineEdit* edit : {m_host, m_user, m_password, m_database})
        connect(edit, &QLineEdit::textChanged, this, &CSqlConnectDlg::UpdateOk);
    UpdateOk();
}

void CSqlConnectDlg::UpdateOk()
{
    // All four texts are required, the password too, so an account with an empty password cannot
    // be confirmed. Nothing is trimmed: a single space counts as filled in.
    const bool complete = !m_host->text().isEmpty() && !m_user->text().isEmpty()
        && !m_password->text().isEmpty() && !m_database->text().isEmpty();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(complete);
}

void CSqlConnectDlg::accept()
{
    // The host text is checked by the caller, which shows the dialog again with it.
    sql::ConnectionSettings& settings = sql::GetConnectionSettings();
    // Stored before QDialog::accept, so that the settings are complete when exec returns to the
    // prompt's caller.
    settings.host = m_host->text();
    settings.user = m_user->text();
    settings.password = m_password->text();
    settings.database = m_database->text();
    settings.rememberPassword = m_remember->isChecked();
    // Kept in the keyring now, so that a keyring that refuses it is said while the user is
    // here; the password is never written anywhere else.
    if (settings.rememberPassword
        && !sql::GetPasswordVault().Write(QString::fromLatin1(sql::kPasswordKey), settings.password)) {
        // The flag and the check box are cleared together, so that neither claims a password that
        // was not kept. The password itself stays in the settings for this run, and the dialog
        // still closes as accepted.
        settings.rememberPassword = false;
        m_remember->setChecked(false);
        AfxMessageBox(kNotRemembered, MB_OK | MB_ICONWARNING);
    }
    QDialog::accept();
}

void InstallSqlConnectDialog()
{
    // A new dialog is built for each prompt, so it picks up the settings as they are at that
    // moment. True means the user pressed OK and the settings hold the new values, not that a
    // connection was made.
    sql::SetConnectionPrompt([](QWidget* parent, const QString& job) {
        CSqlConnectDlg dialog(parent, job);
        return dialog.exec() == QDialog::Accepted;
    });
    // Cancel leaves a connect to a silent server behind: its own time ends it.
    sql::SetConnectionWait([](const QString& text, const std::function<void()>& work) {
        // The answer of RunWhileBusy goes back to the connecting code unchanged. Since work may
        // still be running after a cancel, it must not depend on anything that is gone once this
        // call returns.
        return RunWhileBusy(text, work, {}, OnCancel::LeaveWork);
    });
}
