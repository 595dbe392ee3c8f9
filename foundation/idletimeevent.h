#pragma once

#include "foundation/event.h"

// Fired on the application's event source whenever the program has been idle; a sink with
// deferred work sets moreTime, and the idle processing runs again at once instead of waiting
// for the next tick.
class IdleTimeEvent : public Event {
public:
    bool moreTime = false;
};
