#pragma once

// The events of the Orders mode. The filter bar fires the first two through the document's
// event source when the orders filter or the sort changes (receivers read the state again);
// the tools pane announces the subject, family or folder the user picked with the others.

#include "foundation/event.h"
#include "foundation/objectid.h"

DECLARE_EVENT(OrdersFilterEvent);
DECLARE_EVENT(OrdersSortEvent);

class SelectOrderObjectEvent : public Event {
public:
    explicit SelectOrderObjectEvent(const CObjectID& id) : id(id) {}
    CObjectID id;
};

class SelectOrderItemEvent : public SelectOrderObjectEvent {
public:
    using SelectOrderObjectEvent::SelectOrderObjectEvent;
};

class SelectOrderFamilyEvent : public SelectOrderObjectEvent {
public:
    using SelectOrderObjectEvent::SelectOrderObjectEvent;
};

class SelectOrderFolderEvent : public SelectOrderObjectEvent {
public:
    using SelectOrderObjectEvent::SelectOrderObjectEvent;
};
