#include "portal/portalwait.h"

#include "document/store/busyindicator.h"
#include "platform/httpclient.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <thread>

namespace portal {

namespace {

// How often the wait looks for the end of the transfer and for Cancel.
constexpr int kPollMilliseconds = 10;

} // namespace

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
    {
        const std::unique_ptr<CProgress> busy = BeginBusy(waitText, 1);
        std::atomic<bool> done{false};
        std::exception_ptr thrown;
        std::thread worker([&] {
            try {
                transfer();
            } catch (...) {
                thrown = std::current_exception();
            }
            done = true;
        });
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kPollMilliseconds);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (busy->IsCancelled())
                cancel = true;
            if (done)
                loop.quit();
        });
        poll.start();
        if (!done)
            loop.exec();
        worker.join();
        if (thrown) {
            if (modal)
                modal->setEnabled(true);
            std::rethrow_exception(thrown);
        }
    }
    if (modal)
        modal->setEnabled(true);
}

void InstallPortalTransferRunner()
{
    SetPortalTransferRunner(&RunPortalTransfer);
}

} // namespace portal
