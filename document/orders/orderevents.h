#pragma once

// The events of orders, identifications and retouch marks, fired by both stores after the
// change.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

// Around the adding or removing of orders; a begin is always followed by its end.
DECLARE_EVENT(ProcessOrdersBeginEvent);
DECLARE_EVENT(ProcessOrdersEndEvent);
// Around the unprocessing of pre-orders; a begin is always followed by its end.
DECLARE_EVENT(UnprocessOrdersBeginEvent);
DECLARE_EVENT(UnprocessOrdersEndEvent);

// A named text of an order item changed.
class OrderItemChangedEvent : public Event {
public:
    OrderItemChangedEvent(const CStringW& order, const CStringW& item) : orderKey(order), itemKey(item) {}
    CStringW orderKey;
    CStringW itemKey;
};

// A pack page of a print queue; the base of the queue events.
class QueueEvent : public Event {
public:
    QueueEvent(const CObjectID& packPage, const CObjectID& queueId) : page(packPage), queue(queueId) {}
    CObjectID page;
    CObjectID queue;
};

// A pack page left its print queue with the order it was made for.
class QueueRemoveEvent : public QueueEvent {
public:
    using QueueEvent::QueueEvent;
};

// A downloaded order item was assigned to an object (kind as in COrderObject).
class OrderItemIdentifiedEvent : public Event {
public:
    OrderItemIdentifiedEvent(const CStringW& order, const CStringW& item, int identifyStatus,
                             int objectKind, const CObjectID& objectKey)
        : orderKey(order), itemKey(item), status(identifyStatus), kind(objectKind), key(objectKey)
    {
    }
    CStringW orderKey;
    CStringW itemKey;
    int status;
    int kind;
    CObjectID key;
};

// An object's retouch mark changed.
class ObjectRetouchChangeEvent : public Event {
public:
    ObjectRetouchChangeEvent(int objectKind, const CObjectID& objectKey) : kind(objectKind), key(objectKey) {}
    int kind;
    CObjectID key;
};
