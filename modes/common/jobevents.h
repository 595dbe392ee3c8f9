#pragma once

// How a window that shows the open job follows it: a job made new or read, the job closed,
// and every other event, each to its own handler, run as a command so that what a handler
// throws is reported and goes no further. A window that must let go of the job before the
// store does follows FileClosingEvent instead of FileCloseEvent.

#include "document/store/documentevents.h"
#include "foundation/event.h"
#include "foundation/myexception.h"

template <class CloseEvent = FileCloseEvent, class Opened, class Closed, class Other>
long FollowJob(Event& event, Opened&& opened, Closed&& closed, Other&& other)
{
    RunCommand([&] {
        if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event))
            opened();
        else if (IsEvent<CloseEvent>(event))
            closed();
        else
            other(event);
    });
    return 0;
}
