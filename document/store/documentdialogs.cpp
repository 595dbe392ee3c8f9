/*
 * Supplies the fallback bodies of the optional dialogs and the access to the installed set. A
 * program's subclass must implement the pure virtual dialogs, while each optional one it does not
 * override throws std::logic_error when called. Installing goes through the shared service
 * helpers, and a set has to be installed before GetDocumentDialogs is used.
 */
#include "document/store/documentdialogs.h"

#include "document/store/installedservice.h"

#include <stdexcept>

DocumentDialogs::~DocumentDialogs() = default;

// The dialogs a program's set may lack are a fault when asked for, as a missing set is.
bool DocumentDialogs::ChooseSqlJob(QWidget*, const QString&, bool, CStringW&, NewJobParameters*,
                                   const std::function<bool()>&)
{
    // Returning false here would read as the user's Cancel and hide the missing dialog.
    throw std::logic_error("No SQL job chooser is installed");
}

int DocumentDialogs::ChooseJobFileImport(QWidget*, bool, bool, bool)
{
    // Likewise, a plain return of 2 would pass for Cancel.
    throw std::logic_error("No job-file import dialog is installed");
}

void DocumentDialogs::CheckImages(QWidget*, CTheDocument&)
{
    throw std::logic_error("No check images dialog is installed");
}

bool DocumentDialogs::EditAspectRatioList(CAspectRatioList&, QWidget*)
{
    throw std::logic_error("No aspect-ratio dialog is installed");
}

bool DocumentDialogs::EditDetailFields(QWidget*, CDetailsSetup&)
{
    throw std::logic_error("No detail-fields dialog is installed");
}

bool DocumentDialogs::EditJobFileProperties(QWidget*, CJobFileProperties&)
{
    throw std::logic_error("No job-file properties dialog is installed");
}

bool DocumentDialogs::ChooseImagePreviewSize(QWidget*, const QList<int>&, int&)
{
    throw std::logic_error("No image preview dialog is installed");
}

bool DocumentDialogs::ChooseWorkspace(QWidget*, CStringW&)
{
    throw std::logic_error("No workspace selection dialog is installed");
}

DocumentDialogs* SetDocumentDialogs(DocumentDialogs* dialogs)
{
    return InstallService(dialogs);
}

DocumentDialogs& GetDocumentDialogs()
{
    return TheService<DocumentDialogs>("No document dialogs are installed");
}
