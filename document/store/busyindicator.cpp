/*
 * Runs work on a second thread while the GUI thread spins a nested event loop, so a call that is
 * synchronous for its caller still lets windows draw and Cancel be seen. Worker and wait meet in a
 * shared WorkState: the worker stores its exception, sets done, then queues a quit to the GUI
 * thread, while a timer refreshes the text and looks for Cancel. The indicator comes from the
 * installed factory, or else is a plain CProgress.
 */
#include "document/store/busyindicator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// How often the wait looks for Cancel (and for the end of the work).
constexpr int kPollMilliseconds = 10;

// What the work's thread shares with the wait; it outlives the wait when the work is left.
struct WorkState {
    std::atomic<bool> done{false};
    // Written by the worker before done is set and read only after the join, so it needs no lock.
    std::exception_ptr thrown;
    QPointer<QEventLoop> loop; // GUI thread only
};

int waitsInProgress = 0; // GUI thread only

BusyIndicatorFactory& Installed()
{
    static BusyIndicatorFactory factory;
    return factory;
}

} // namespace

BusyIndicatorFactory SetBusyIndicatorFactory(BusyIndicatorFactory factory)
{
    BusyIndicatorFactory previous = std::move(Installed());
    Installed() = std::move(factory);
    return previous;
}

std::unique_ptr<CProgress> BeginBusy(const QString& text, int seconds)
{
    if (Installed())
        if (std::unique_ptr<CProgress> indicator = Installed()(text, seconds))
            return indicator;
    return std::make_unique<CProgress>();
}

bool BusyWaitInProgress()
{
    return waitsInProgress > 0;
}

bool RunWhileBusy(const QString& text, std::function<void()> work, const std::function<void()>& cancelled,
                  OnCancel then)
{
    return RunWhileBusy([text] { return text; }, std::move(work), cancelled, then);
}

bool RunWhileBusy(const std::function<QString()>& text, std::function<void()> work,
                  const std::function<void()>& cancelled, OnCancel then)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return true;
    }
    // A count, not a flag, because the event loop below can start another wait inside this one;
    // the destructor also lowers it when an exception leaves.
    struct Counted {
        Counted() { ++waitsInProgress; }
        ~Counted() { --waitsInProgress; }
    } counted;
    QString shown = text();
    const std::unique_ptr<CProgress> busy = BeginBusy(shown, 1);
    const auto state = std::make_shared<WorkState>();
    QEventLoop loop;
    state->loop = &loop;
    std::thread worker([state, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            state->thrown = std::current_exception();
        }
        state->done = true;
        // The wait ends with the work, not at its next look: a run of short works would
        // otherwise wait a poll each.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [state] {
                    if (state->loop)
                        state->loop->quit();
                },
                Qt::QueuedConnection);
    });
    bool wasCancelled = false;
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (const QString now = text(); now != shown) {
            shown = now;
            busy->SetText(shown);
        }
        if (!wasCancelled && busy->IsCancelled()) {
            wasCancelled = true;
            if (cancelled)
                cancelled();
            if (then == OnCancel::LeaveWork)
                loop.quit();
        }
        if (state->done)
            loop.quit();
    });
    poll.start();
    // A quit sent before exec() would be lost, so work already finished skips the loop. Work
    // finishing just after this test is still caught by the queued quit or the next poll.
    if (!state->done)
        loop.exec();
    state->loop = nullptr;
    // Work that finished despite Cancel is not left: it is joined, and its exception or true
    // reaches the caller.
    if (!state->done && wasCancelled && then == OnCancel::LeaveWork) {
        worker.detach();
        return false;
    }
    worker.join();
    if (state->thrown)
        std::rethrow_exception(state->thrown);
    return true;
}
