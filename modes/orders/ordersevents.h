#pragma once

// The events of the Orders mode. The filter bar fires the first two through the document's
// event source when the orders filter or the sort changes (receivers read the state again);
// the tools pane announces the subject, family or folder the user picked with the third.

#include "document/store/orderobject.h"
#include "foundation/event.h"

DECLARE_EVENT(OrdersFilterEvent);
DECLARE_EVENT(OrdersSortEvent);

class SelectOrderObjectEvent : public Event {
public:
    explicit SelectOrderObjectEvent(const COrderObject& picked) : object(picked) {}
    COrderObject object;
};
