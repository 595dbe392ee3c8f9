#pragma once

// The events of the Match mode, fired through the document's event source: the bar asks
// the view which entry is selected, and the filter pane tells the view the filter changed.

#include "foundation/event.h"
#include "foundation/objectid.h"

// Answered synchronously by the match view with the entry of its selected cell (empty for
// the end cell); nobody answering leaves answered false.
class MatchSelectionRequestEvent : public Event {
public:
    bool answered = false;
    CObjectID entry;
};

// The option "MatchFilter" changed.
DECLARE_EVENT(MatchFilterEvent);
