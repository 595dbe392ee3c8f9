#include "document/store/sqlstorecontext.h"

#include "document/store/busyindicator.h"

#include "foundation/myexception.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <set>

namespace {

// The deferred flush: the first write 100 ms after the last change, then every 10 ms.
constexpr qint64 kFirstFlushDelayMs = 100;
constexpr qint64 kNextFlushDelayMs = 10;

// The contexts with queued writes and the one timer that writes them. The timer runs on the
// GUI thread; its time is the tick clock's, so tests drive it without waiting.
struct DeferredFlushState {
    std::set<CSqlStoreContext*> contexts;
    QPointer<QTimer> timer;
    qint64 dueMs = 0;
};

DeferredFlushState& FlushState()
{
    static DeferredFlushState state;
    return state;
}

void StartFlushTimer(qint64 delayMs)
{
    DeferredFlushState& state = FlushState();
    state.dueMs = TickCountMs() + delayMs;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (!state.timer) {
        state.timer = new QTimer(application);
        state.timer->setSingleShot(true);
        QObject::connect(state.timer, &QTimer::timeout, [] { CSqlStoreContext::RunDeferredFlush(); });
    }
    state.timer->start(int(delayMs));
}

void StopFlushTimer()
{
    if (QTimer* timer = FlushState().timer)
        timer->stop();
}

void ScheduleFlush(CSqlStoreContext* context)
{
    StopFlushTimer();
    FlushState().contexts.insert(context);
    StartFlushTimer(kFirstFlushDelayMs);
}

} // namespace

// The timer must never reach a context that is gone.
CSqlStoreContext::~CSqlStoreContext() { CancelDeferredFlush(); }

void CSqlStoreContext::QueueMatchChange(DeferredWrite write)
{
    m_matchWrites.push_back(std::move(write));
    ScheduleFlush(this);
}

void CSqlStoreContext::QueueImageChange(const CObjectID& image, DeferredWrite write)
{
    m_imageWrites[image].push_back(std::move(write));
    ScheduleFlush(this);
}

bool CSqlStoreContext::WriteMatchChanges()
{
    while (!m_matchWrites.empty()) {
        // A write that fails stays queued for the next attempt.
        m_matchWrites.front()();
        m_matchWrites.erase(m_matchWrites.begin());
    }
    // The entries a shift changed go in batches, one per pass.
    return !WriteMatchBatch();
}

bool CSqlStoreContext::WriteImageChanges()
{
    if (m_imageWrites.empty())
        return true;
    std::vector<DeferredWrite>& writes = m_imageWrites.begin()->second;
    m_deferImageChanges = false;
    try {
        while (!writes.empty()) {
            writes.front()();
            writes.erase(writes.begin());
        }
    } catch (...) {
        m_deferImageChanges = true;
        throw;
    }
    m_deferImageChanges = true;
    m_imageWrites.erase(m_imageWrites.begin());
    return m_imageWrites.empty();
}

void CSqlStoreContext::FlushDeferredWrites()
{
    while (!WriteMatchChanges()) {
    }
    while (!WriteImageChanges()) {
    }
    FlushState().contexts.erase(this);
}

void CSqlStoreContext::CancelDeferredFlush() { FlushState().contexts.erase(this); }

void CSqlStoreContext::DropDeferredWrites()
{
    m_matchWrites.clear();
    m_imageWrites.clear();
}

bool CSqlStoreContext::IsFlushScheduled() const
{
    return FlushState().contexts.count(const_cast<CSqlStoreContext*>(this)) != 0;
}

void CSqlStoreContext::RunDeferredFlush()
{
    DeferredFlushState& state = FlushState();
    StopFlushTimer();
    if (state.contexts.empty())
        return;
    const qint64 now = TickCountMs();
    // A statement waited for behind the waiting window holds the connection: the writes
    // wait for it to end.
    if (BusyWaitInProgress()) {
        StartFlushTimer(kNextFlushDelayMs);
        return;
    }
    if (now < state.dueMs) {
        StartFlushTimer(state.dueMs - now);
        return;
    }

    const std::set<CSqlStoreContext*> contexts = state.contexts;
    for (CSqlStoreContext* context : contexts) {
        // A context that a write of another one's pass closed or flushed has left the set.
        if (!state.contexts.count(context))
            continue;
        try {
            if (context->WriteMatchChanges() && context->WriteImageChanges())
                state.contexts.erase(context);
        } catch (...) {
            // A failing write would fail again every 10 ms: the context leaves the set and
            // keeps its queue, which the next change, the close or the freeze writes.
            state.contexts.erase(context);
            ReportCurrentException();
        }
    }
    if (!state.contexts.empty())
        StartFlushTimer(kNextFlushDelayMs);
}
