/*
 * Connects the portal's menu commands to the work behind them. InstallPortalCommands registers a
 * handler for each command with CTheDocument, and each handler runs its work inside a wrapper that
 * deals with failures. Upload and the downloads use the wrapper that names the action; the export
 * of downloaded orders talks to no portal and uses the general one. Work functions can therefore
 * simply throw.
 */
#include "portal/portalcommands.h"

#include "document/core/document.h"
#include "foundation/commandids.h"
#include "foundation/myexception.h"
#include "platform/httpclient.h"
#include "platform/profile.h"
#include "portal/downloads.h"
#include "portal/portalfailure.h"
#include "portal/portalwait.h"
#include "portal/portaluploaddlg.h"
#include "portal/upload.h"

#include <QFileDialog>
#include <QFileInfo>

namespace portal {

namespace {

const QString kOrdersSection = QStringLiteral("Orders");
const QString kExportPathEntry = QStringLiteral("ExportPath");

// Returns silently when the document has nothing it can export or the user cancels; only a failed
// write is an error.
void ExportOrders(CTheDocument& document, QWidget* parent)
{
    if (!CanExportDownloadedOrders(document))
        return;
    QFileDialog dialog(parent, QStringLiteral("Text file to export details"),
                       GetProfileString(kOrdersSection, kExportPathEntry, QString()),
                       QStringLiteral("XML files (*.xml);;All Files (*.*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // Only the folder is kept, with a closing slash: "/jobs/out/a.txt" stores "/jobs/out/", where
    // the next dialog opens. This happens before the export, so the folder is remembered even if
    // writing fails.
    WriteProfileString(kOrdersSection, kExportPathEntry, QFileInfo(path).absolutePath() + QLatin1Char('/'));
    if (!ExportDownloadedOrders(document, path))
        throw CMyException(E_FAIL, QStringLiteral("The file %1 could not be written.").arg(path));
}

// The command runs the work under the standard error handling.
void SetGuardedHandler(int id, void (*work)(CTheDocument&, QWidget*))
{
    CTheDocument::SetCommandHandler(id, [work](CTheDocument& document, QWidget* parent) {
        RunCommand([&] { work(document, parent); });
    });
}

// A portal command: what fails at the portal is said in words with the action.
void SetPortalHandler(int id, const QString& action, void (*work)(CTheDocument&, QWidget*))
{
    // The action and the function pointer are captured by value because the handler outlives this
    // call. The inner lambda takes references, so it must run before the handler returns.
    CTheDocument::SetCommandHandler(id, [action, work](CTheDocument& document, QWidget* parent) {
        RunPortalCommand(action, [&] { work(document, parent); });
    });
}

// A download from the account's portal, of the kind the program is set up for.
template <void (*Download)(CTheDocument&, CPortalClient&, int)>
void DownloadFromPortal(CTheDocument& document, QWidget*)
{
    const std::unique_ptr<CPortalClient> client = MakeDownloadPortalClient();
    Download(document, *client, CTheDocument::GetPortalType());
}

} // namespace

void InstallPortalCommands()
{
    InstallUploadDialog();
    InstallPortalTransferRunner();
    SetPortalHandler(WindowCommand::Upload, QStringLiteral("Uploading the job"), UploadJob);
    SetPortalHandler(DocumentCommand::DownloadOnlineOrders, QStringLiteral("Downloading the online orders"), DownloadFromPortal<DownloadOnlineOrders>);
    SetPortalHandler(DocumentCommand::DownloadOnlinePoses, QStringLiteral("Downloading the online poses"), DownloadFromPortal<DownloadOnlinePoses>);
    SetGuardedHandler(DocumentCommand::ExportDownloadedOrders, ExportOrders);
}

} // namespace portal
