#include "foundation/event.h"

#include "foundation/myexception.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// A sink that fails must not cost the others their delivery, and the sender is not told;
// the failure is only logged.
void logDroppedFailure() noexcept
{
    try {
        const CCaughtException caught;
        QString message;
        const HRESULT code = caught.GetQMessage(message);
        qWarning("event sink failed (0x%08X): %s", static_cast<unsigned>(code), qUtf8Printable(message));
    } catch (...) {
        // Logging is best effort; the delivery goes on either way.
    }
}

} // namespace

Event::~Event() = default;

EventSink::~EventSink()
{
    while (!m_sources.empty()) {
        EventSource* source = m_sources.front();
        source->RemoveEntry(this);
        m_sources.erase(m_sources.begin());
    }
}

void EventSink::OnSubscribed(EventSource*) {}

void EventSink::OnUnsubscribed(EventSource*) {}

long EventSink::OnEvent(EventSource*, Event&)
{
    return 0;
}

bool EventSink::DetachSource(EventSource* source)
{
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        return false;
    OnUnsubscribed(source);
    // Looked up again: the handler may have changed the list.
    const auto it = std::find(m_sources.begin(), m_sources.end(), source);
    if (it != m_sources.end())
        m_sources.erase(it);
    return true;
}

EventSource::~EventSource()
{
    // Counted as a delivery so that sinks leaving from OnUnsubscribed only null entries.
    ++m_depth;
    for (std::size_t i = 0; i < m_sinks.size(); ++i) {
        if (EventSink* sink = m_sinks[i]) {
            m_sinks[i] = nullptr;
            sink->DetachSource(this);
        }
    }
    --m_depth;
    if (m_depth == 0)
        m_sinks.clear();
}

void EventSource::Subscribe(EventSink* sink)
{
    if (!sink)
        return;
    m_sinks.push_back(sink);
    try {
        sink->m_sources.push_back(this);
    } catch (...) {
        m_sinks.pop_back();
        throw;
    }
    sink->OnSubscribed(this);
}

bool EventSource::Unsubscribe(EventSink* sink)
{
    if (!sink || std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        return false;
    sink->DetachSource(this);
    RemoveEntry(sink);
    return true;
}

void EventSource::FireEvent(Event& event)
{
    struct Delivery {
        EventSource& source;
        explicit Delivery(EventSource& s) : source(s) { ++source.m_depth; }
        ~Delivery()
        {
            if (--source.m_depth == 0 && source.m_nulled != 0)
                source.Compact();
        }
    } delivery(*this);

    // The size is read again at every step so that sinks subscribed meanwhile are reached.
    for (std::size_t i = 0; i < m_sinks.size(); ++i) {
        EventSink* sink = m_sinks[i];
        if (!sink)
            continue;
        try {
            sink->OnEvent(this, event);
        } catch (...) {
            logDroppedFailure();
        }
    }
}

void EventSource::RemoveEntry(EventSink* sink)
{
    const auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it == m_sinks.end())
        return;
    if (m_depth != 0) {
        // No shifting while a delivery walks the list; compacted when the outermost ends.
        *it = nullptr;
        ++m_nulled;
    } else {
        m_sinks.erase(it);
    }
}

void EventSource::Compact()
{
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), nullptr), m_sinks.end());
    m_nulled = 0;
}
