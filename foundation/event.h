#pragma once

// The event bus: a source delivers events synchronously, in subscription order, to the
// sinks subscribed to it. Every concrete event is a class of its own derived from Event,
// carrying its payload as plain fields; request events carry answer fields that sinks
// fill in and the sender reads after the delivery.

#include "platform/noncopyable.h"

#include <typeinfo>
#include <vector>

class Event {
public:
    virtual ~Event();
};

// An event without payload in one line: DECLARE_EVENT(FileOpenEvent);
// Events with payload are plain classes: struct ImageAddedEvent : Event { CObjectID id; };
#define DECLARE_EVENT(Name)                                                                  \
    class Name : public Event {                                                             \
    }

// Sinks recognise an event by its exact class, not by derivation.
template <class T>
bool IsEvent(const Event& event)
{
    return typeid(event) == typeid(T);
}

template <class T>
T* EventCast(Event& event)
{
    return IsEvent<T>(event) ? static_cast<T*>(&event) : nullptr;
}

template <class T>
const T* EventCast(const Event& event)
{
    return IsEvent<T>(event) ? static_cast<const T*>(&event) : nullptr;
}

class EventSource;

class EventSink : private NonCopyable {
public:
    // Leaves every source without calling OnUnsubscribed: the derived part is gone by now.
    virtual ~EventSink();

    virtual void OnSubscribed(EventSource* source);
    virtual void OnUnsubscribed(EventSource* source);
    // The result is ignored by the bus.
    virtual long OnEvent(EventSource* source, Event& event);

    // The sink's side of an unsubscription: false when the source is not among its sources.
    bool DetachSource(EventSource* source);

    const std::vector<EventSource*>& Sources() const { return m_sources; }

private:
    friend class EventSource;
    std::vector<EventSource*> m_sources;
};

class EventSource : private NonCopyable {
public:
    // Tells every sink (OnUnsubscribed) and leaves it. Must not run inside one of its own
    // deliveries.
    virtual ~EventSource();

    // No duplicate check: a sink subscribed twice receives every event twice.
    void Subscribe(EventSink* sink);
    // Removes the first subscription of the sink; false when it has none.
    bool Unsubscribe(EventSink* sink);
    // A sink that throws is skipped over: the others still receive the event.
    void FireEvent(Event& event);
    void FireEvent(Event&& event) { FireEvent(static_cast<Event&>(event)); }

    // The subscriptions in order; inside a delivery, null where a sink left.
    const std::vector<EventSink*>& Sinks() const { return m_sinks; }

private:
    friend class EventSink;
    void RemoveEntry(EventSink* sink);
    void Compact();

    std::vector<EventSink*> m_sinks;
    int m_depth = 0;
    int m_nulled = 0;
};
