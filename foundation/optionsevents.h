#pragma once

// The event of a changed set of options, for every window that keeps a copy of one.

#include "foundation/event.h"

// Fired through the application's event source once the options changed by OK.
DECLARE_EVENT(OptionsChange);
