#pragma once

// The events of pre-order sets and pre-orders, fired by both stores after the change.

#include "foundation/event.h"
#include "foundation/objectid.h"

// An event about one pre-order set; each kind is a class of its own.
class OrderSetEvent : public Event {
public:
    explicit OrderSetEvent(const CObjectID& setId) : set(setId) {}
    CObjectID set;
};

struct AddOrderSetEvent : OrderSetEvent { using OrderSetEvent::OrderSetEvent; };
struct RemoveOrderSetEvent : OrderSetEvent { using OrderSetEvent::OrderSetEvent; };
struct RenameOrderSetEvent : OrderSetEvent { using OrderSetEvent::OrderSetEvent; };

// The pre-orders of `set` went into `target`.
class MoveOrderSetEvent : public OrderSetEvent {
public:
    MoveOrderSetEvent(const CObjectID& targetSet, const CObjectID& movedSet)
        : OrderSetEvent(movedSet), target(targetSet)
    {
    }
    CObjectID target;
};

// An object's pre-order in a set changed; kind as in COrderObject, the empty set is the
// default set.
class ObjectOrderChangeEvent : public Event {
public:
    ObjectOrderChangeEvent(int objectKind, const CObjectID& objectKey, const CObjectID& setId)
        : kind(objectKind), key(objectKey), set(setId)
    {
    }
    int kind;
    CObjectID key;
    CObjectID set;
};

// The portal's download of pre-orders into the job begins and ends.
DECLARE_EVENT(DownloadOrdersBeginEvent);
DECLARE_EVENT(DownloadOrdersEndEvent);
