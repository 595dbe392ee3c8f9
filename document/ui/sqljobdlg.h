#pragma once

// The dialog in which the user names a new SQL job, picks an existing one, or edits the
// name and scope of the open one, and the two job choosers of the file commands.
//
// The job list fills while the user types: the query's rows are added one per turn of the
// event loop, and every new keystroke replaces the rows still pending.

#include "document/store/documentdialogs.h"
#include "document/ui/pendingrows.h"
#include "foundation/dialogrunner.h"
#include "platform/wintypes.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class CPickList;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sql {
class Server;
class Statement;
} // namespace sql

class CSqlJobSelectDlg : public QDialog {
    Q_OBJECT

public:
    enum Mode { NewJob = 0, OpenJob = 1, Properties = 2 };
    // The result of the dialog closed by its "Server ..." button.
    static constexpr int ServerChosen = 2;
    // Flag bit 0: the new job takes no offer.
    static constexpr int NoOffer = 1;

    // Control ids, kept as each control's "controlId" property.
    enum ControlId {
        IdJob = 4000, IdJobList = 4001, IdSeason = 4002, IdWorkspace = 4003, IdAccount = 4004,
        IdOffer = 4005, IdAuxiliary = 4006, IdFilename = 4007, IdPath = 4008, IdSubSample = 4009,
        IdSetup = 4080, IdSetupText = 4081, IdFolders = 4082,
    };

    CSqlJobSelectDlg(QWidget* parent, const QString& title, const QString& jobName,
                     std::shared_ptr<sql::Server> connection, int mode, int flags, unsigned jobId,
                     int season, int workspace, int account, int offer, const QString& auxiliaryName,
                     const QString& auxiliaryFolder);
    ~CSqlJobSelectDlg() override;

    // A button "Setup" that calls the action with the dialog, and its text beside it.
    void SetSetupAction(std::function<void(QWidget*)> action, const QString& text);
    // Shows the button "Server ...", which closes the dialog with ServerChosen.
    void OfferOtherServer();

    const CSqlJobChoice& Choice() const { return m_choice; }

    // The controls, for the code that drives the dialog.
    QLineEdit* JobEdit() const { return m_job; }
    CPickList* JobList() const { return m_jobs; }
    QComboBox* SeasonList() const { return m_season; }
    QComboBox* WorkspaceList() const { return m_workspace; }
    QComboBox* AccountList() const { return m_account; }
    QComboBox* SubSampleList() const { return m_subSample; }
    QComboBox* OfferList() const { return m_offer; }
    QCheckBox* AuxiliaryCheck() const { return m_auxiliary; }
    QLineEdit* FilenameEdit() const { return m_filename; }
    QComboBox* PathBox() const { return m_path; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* SetupButton() const { return m_setup; }
    // "Folders ...": the job folders of the chosen scope (new and properties forms only).
    QPushButton* FoldersButton() const { return m_folders; }
    QLabel* SetupText() const { return m_setupText; }
    // The line naming the server, database and user whose jobs are listed, and the button to
    // another server or user.
    QLabel* ServerLine() const { return m_serverLine; }
    QPushButton* ServerButton() const { return m_server; }
    // True while rows of the job query wait to be added.
    bool IsFilling() const { return m_rows.IsFilling(); }

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Open();
    void FillScopeList(QComboBox* list, const char* sql, int start);
    int ScopeFilterId(QComboBox* list, int initial) const;
    void FillSubSamples();
    // Runs the statement with its "{scope}" the chosen season, workspace and account.
    void ForEachInScope(const sql::Statement& statement, const std::function<void(sql::Result& row)>& row);
    void FillOffers();
    void FillPaths();
    void OnFolders();
    void RefreshJobs();
    // The job of a row of the search, added to the list; the list complete.
    void AddJob(sql::Result& row);
    void OnJobsListed();
    void OnJobTextChanged();
    void OnJobChosen();
    void OnScopeChanged();
    void OnAuxiliaryClicked();
    void ShowNoPathsNotice();
    void UpdateOk();
    bool IsAuxiliaryChanged() const;
    bool IsAuxiliaryValid() const;
    int CurrentId(QComboBox* list) const;

    std::shared_ptr<sql::Server> m_connection;
    int m_mode;
    int m_flags;
    QString m_title;
    QString m_initialName;
    int m_initialSeason;
    int m_initialWorkspace;
    int m_initialAccount;
    int m_initialOffer;
    QString m_initialAuxiliaryName;
    QString m_initialAuxiliaryFolder;
    std::function<void(QWidget*)> m_setupAction;
    bool m_choosing = false;       // the program sets the current job entry
    bool m_filenameEdited = false; // the user typed a file name of their own

    CPendingRows m_rows;
    QMap<unsigned, QPair<CStringW, CStringW>> m_listed; // JobID to Name and JobKey
    CSqlJobChoice m_choice;

    QLineEdit* m_job = nullptr;
    CPickList* m_jobs = nullptr;
    QComboBox* m_season = nullptr;
    QComboBox* m_workspace = nullptr;
    QComboBox* m_account = nullptr;
    QComboBox* m_subSample = nullptr;
    QComboBox* m_offer = nullptr;
    QCheckBox* m_auxiliary = nullptr;
    QLineEdit* m_filename = nullptr;
    QComboBox* m_path = nullptr;
    QPushButton* m_setup = nullptr;
    QPushButton* m_folders = nullptr;
    QLabel* m_setupText = nullptr;
    QLabel* m_serverLine = nullptr;
    QPushButton* m_server = nullptr;
    QPushButton* m_ok = nullptr;
};

// How the choosers run the dialog: the program's runs it modally; tests install one that
// drives it. Answers the previous runner.
using SqlJobDialogRunner = DialogRunner<CSqlJobSelectDlg>::Runner;
SqlJobDialogRunner SetSqlJobDialogRunner(SqlJobDialogRunner runner);
int RunSqlJobDialog(CSqlJobSelectDlg& dialog);

// The job chooser of the file commands: connects to the server (false when that fails or is
// cancelled), shows the dialog in its new-job or open form and answers the "SQL:" path (with
// the key when opening). With parameters, a new job's scope, sub-sample, offer and
// auxiliary file are stored in them. With leaveServer, the dialog's "Server ..." button
// leads to another server or user: leaveServer closes what is open on the connection (false:
// the chooser answers false), the connection closes and the connect dialog asks for the
// server; the chooser then lists that server's jobs, or answers false when the user gives up.
bool ChooseSqlJob(QWidget* parent, const QString& title, bool isNew, CStringW& path,
                  NewJobParameters* parameters, const std::function<bool()>& leaveServer = {});
// The chooser of the job to merge, with the caller's merge settings behind "Setup".
bool ChooseSqlJobToMerge(QWidget* parent, const QString& title, CStringW& path,
                         std::function<void(QWidget*)> setup);
