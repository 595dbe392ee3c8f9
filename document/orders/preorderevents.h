#pragma once

// The events of pre-order sets and pre-orders, fired by both stores after the change.

#include "foundation/event.h"
#include "foundation/objectid.h"

class AddOrderSetEvent : public Event {
public:
    explicit AddOrderSetEvent(const CObjectID& setId) : set(setId) {}
    CObjectID set;
};

// The pre-orders of `set` went into `target`.
class MoveOrderSetEvent : public Event {
public:
    MoveOrderSetEvent(const CObjectID& targetSet, const CObjectID& movedSet) : target(targetSet), set(movedSet) {}
    CObjectID target;
    CObjectID set;
};

class RemoveOrderSetEvent : public Event {
public:
    explicit RemoveOrderSetEvent(const CObjectID& setId) : set(setId) {}
    CObjectID set;
};

class RenameOrderSetEvent : public Event {
public:
    explicit RenameOrderSetEvent(const CObjectID& setId) : set(setId) {}
    CObjectID set;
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
