/*
 * Opens the document's dialogs modally over the window given, either directly or through a runner
 * function. Where a method here takes a result out of a dialog, it does so only after Accepted, so
 * Cancel leaves the caller's argument as it was. InstallDocumentDialogs registers the one shared
 * instance, along with the connect, wait and internal-error handlers and the default job-file
 * chooser.
 */
#include "document/ui/qtdocumentdialogs.h"

#include "document/ui/aspectratiosdlg.h"
#include "document/ui/bugdialog.h"
#include "document/ui/checkimagesdlg.h"
#include "document/ui/detailsfieldsdlg.h"
#include "document/ui/finddlg.h"
#include "document/ui/imagepreviewdlg.h"
#include "document/ui/jobfiledialog.h"
#include "document/ui/jobfileimportdlg.h"
#include "document/ui/jobnotesdlg.h"
#include "document/ui/jobpropertiesdlg.h"
#include "document/ui/mergesetupdlg.h"
#include "document/ui/packagesdlg.h"
#include "document/ui/sqlconnectdlg.h"
#include "document/ui/sqljobdlg.h"
#include "document/ui/statementwait.h"
#include "document/ui/workspacesdlg.h"
#include "platform/widetext.h"

bool QtDocumentDialogs::ChooseSqlJobToMerge(QWidget* parent, const QString& title, CStringW& path,
                                            std::function<void(QWidget*)> setup)
{
    // The leading :: selects the free function of the same name; without it this method would call
    // itself without end.
    return ::ChooseSqlJobToMerge(parent, title, path, std::move(setup));
}

bool QtDocumentDialogs::EditSqlJobProperties(QWidget* parent, const QString& title, const CSqlJobProperties& job,
                                             std::shared_ptr<sql::Server> connection, CSqlJobChoice& choice)
{
    // The job's present values go in as the dialog's starting point. They are only read: the
    // outcome is returned separately in choice, and job stays as it was.
    CSqlJobSelectDlg dialog(parent, title, AsQString(job.name), std::move(connection), CSqlJobSelectDlg::Properties, 0,
                            job.jobId, job.season, job.workspace, job.account, job.offer, AsQString(job.auxiliaryName),
                            AsQString(job.auxiliaryFolder));
    if (RunSqlJobDialog(dialog) != QDialog::Accepted)
        return false;
    choice = dialog.Choice();
    return true;
}

namespace {

// The id the user found; false on Cancel.
template <typename FindDialog>
bool RunFind(QWidget* parent, std::shared_ptr<sql::Server> connection, int& id)
{
    // FindDialog needs a constructor taking the parent and the connection, a GetResult that
    // converts to int, and a type that RunSqlFindDialog accepts. A new kind of search that meets
    // this needs no more than a one-line method like the two below.
    FindDialog dialog(parent, std::move(connection));
    if (RunSqlFindDialog(dialog) != QDialog::Accepted)
        return false;
    id = dialog.GetResult();
    return true;
}

} // namespace

bool QtDocumentDialogs::FindImage(QWidget* parent, std::shared_ptr<sql::Server> connection, int& image)
{
    return RunFind<CSqlFindImageDlg>(parent, std::move(connection), image);
}

bool QtDocumentDialogs::FindSubject(QWidget* parent, std::shared_ptr<sql::Server> connection, int& subject)
{
    return RunFind<CSqlFindItemDlg>(parent, std::move(connection), subject);
}

bool QtDocumentDialogs::EditMergeSettings(QWidget* parent)
{
    return RunFileMergeSetup(parent);
}

void QtDocumentDialogs::CheckImages(QWidget* parent, CTheDocument& document)
{
    CCheckImagesDlg dialog(document, parent);
    // The exec result is dropped, as the method has no return value to report it with.
    dialog.exec();
}

bool QtDocumentDialogs::EditJobNotes(QWidget* parent, QString& notes)
{
    CNotesDlg dialog(notes, true, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Assigned only after OK; the caller can take a true result as the sign that notes was
    // replaced, even if the text is the same.
    notes = dialog.GetText();
    return true;
}

bool QtDocumentDialogs::EditAspectRatioList(CAspectRatioList& list, QWidget* parent)
{
    return RunAspectRatiosDlg(list, parent);
}

bool QtDocumentDialogs::EditPackages(CPackages& packages, QWidget* parent)
{
    // Nothing is copied back after exec: the dialog keeps a reference to packages and changes them
    // itself when OK passes its checks.
    CPackagesDlg dialog(packages, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDocumentDialogs::EditDetailFields(QWidget* parent, CDetailsSetup& setup)
{
    CDetailsFieldsDlg dialog(parent);
    // This dialog gets its values through a setter instead of its constructor, so the call has to
    // come before exec.
    dialog.SetSetup(setup);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setup = dialog.GetSetup();
    return true;
}

bool QtDocumentDialogs::EditJobFileProperties(QWidget* parent, CJobFileProperties& properties)
{
    CPropertiesDlg dialog(properties, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    properties = dialog.GetProperties();
    return true;
}

bool QtDocumentDialogs::ChooseImagePreviewSize(QWidget* parent, const QList<int>& sizes, int& size)
{
    // size is both the starting value and the result; it is overwritten only after OK.
    CImagePreviewDlg dialog(size, sizes, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    size = dialog.Result();
    return true;
}

bool QtDocumentDialogs::ChooseSqlJob(QWidget* parent, const QString& title, bool isNew, CStringW& path,
                                     NewJobParameters* parameters, const std::function<bool()>& leaveServer)
{
    // As with ChooseSqlJobToMerge, the :: keeps the method from calling itself.
    return ::ChooseSqlJob(parent, title, isNew, path, parameters, leaveServer);
}

int QtDocumentDialogs::ChooseJobFileImport(QWidget* parent, bool associated, bool mergeIntoOpen, bool hasOffer)
{
    // The answer is a number and not a yes or no; it is passed on just as the runner gives it.
    return RunJobFileImportDialog(parent, associated, mergeIntoOpen, hasOffer);
}

// SetJobFileChooser returns the chooser it replaces, which is how an earlier one is found. With a
// scripted chooser S in place, the first call puts in the file dialog and returns S, and the
// second puts S back. With none in place the returned chooser is empty and the file dialog stays.
void InstallDocumentDialogs()
{
    // Static because only its address is handed over: the object has to outlive this function.
    // Calling the function again registers the same object.
    static QtDocumentDialogs dialogs;
    SetDocumentDialogs(&dialogs);
    InstallSqlConnectDialog();
    InstallStatementWait();
    InstallBugDialog();
    // A chooser installed before (a scripted one) stays: the file dialog is the default only.
    if (JobFileChooser earlier = SetJobFileChooser(ChooseJobFileWithDialog))
        SetJobFileChooser(std::move(earlier));
}

bool QtDocumentDialogs::ChooseWorkspace(QWidget* parent, CStringW& code)
{
    // A working copy, converted to QString for the dialog. It is read back after OK, so the dialog
    // must put its pick into this variable; on Cancel the copy is discarded and code keeps its
    // value.
    QString chosen = QString::fromStdU16String(code);
    CWorkspaceSelectDlg dialog(GetWorkspaces(), chosen, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    code = chosen.toStdU16String();
    return true;
}
