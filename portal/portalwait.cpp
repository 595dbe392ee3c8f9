#include "portal/portalwait.h"

#include "document/store/busyindicator.h"
#include "platform/httpclient.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

namespace portal {

void RunPortalTransfer(const QString& waitText, const std::function<void()>& transfer, std::atomic<bool>& cancel)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        transfer();
        return;
    }
    // A modal dialog (the upload dialog) would otherwise start requests of its own meanwhile.
    // The busy indicator of a longer operation keeps its Cancel.
    QPointer<QWidget> modal = qobject_cast<QApplication*>(app) ? QApplication::activeModalWidget() : nullptr;
    if (modal && (!modal->isEnabled() || qobject_cast<QProgressDialog*>(modal)))
        modal = nullptr;
    if (modal)
        modal->setEnabled(false);
    try {
        RunWhileBusy(waitText, transfer, [&cancel] { cancel = true; }, OnCancel::WaitForWork);
    } catch (...) {
        if (modal)
            modal->setEnabled(true);
        throw;
    }
    if (modal)
        modal->setEnabled(true);
}

void InstallPortalTransferRunner()
{
    SetPortalTransferRunner(&RunPortalTransfer);
}

} // namespace portal
