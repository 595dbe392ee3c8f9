#include "portal/portalcommands.h"

#include "document/core/document.h"
#include "foundation/myexception.h"
#include "platform/httpclient.h"
#include "platform/profile.h"
#include "portal/downloads.h"
#include "portal/portaluploaddlg.h"
#include "portal/upload.h"

#include <QFileDialog>
#include <QFileInfo>

namespace portal {

namespace {

const QString kOrdersSection = QStringLiteral("Orders");
const QString kExportPathEntry = QStringLiteral("ExportPath");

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
    WriteProfileString(kOrdersSection, kExportPathEntry, QFileInfo(path).absolutePath() + QLatin1Char('/'));
    if (!ExportDownloadedOrders(document, path))
        throw CMyException(E_FAIL, QStringLiteral("The file %1 could not be written.").arg(path));
}

void Guarded(void (*work)(CTheDocument&, QWidget*), CTheDocument& document, QWidget* parent)
{
    RunCommand([&] { work(document, parent); });
}

} // namespace

void InstallPortalCommands()
{
    InstallUploadDialog();
    CTheDocument::SetCommandHandler(32841, [](CTheDocument& document, QWidget* parent) {
        Guarded([](CTheDocument& d, QWidget* p) { UploadJob(d, p); }, document, parent);
    });
    CTheDocument::SetCommandHandler(35405, [](CTheDocument& document, QWidget* parent) {
        Guarded(
            [](CTheDocument& d, QWidget*) {
                const std::unique_ptr<CPortalClient> client = MakeDownloadPortalClient();
                DownloadOnlineOrders(d, *client, CTheDocument::GetPortalType());
            },
            document, parent);
    });
    CTheDocument::SetCommandHandler(35424, [](CTheDocument& document, QWidget* parent) {
        Guarded(
            [](CTheDocument& d, QWidget*) {
                const std::unique_ptr<CPortalClient> client = MakeDownloadPortalClient();
                DownloadOnlinePoses(d, *client, CTheDocument::GetPortalType());
            },
            document, parent);
    });
    CTheDocument::SetCommandHandler(35406, [](CTheDocument& document, QWidget* parent) {
        Guarded(ExportOrders, document, parent);
    });
}

} // namespace portal
