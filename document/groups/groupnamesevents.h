#pragma once

// Bracket an import that changes the names of many group pages; no payload. Views that
// edit a page's names let it go at the begin event.

#include "foundation/event.h"

DECLARE_EVENT(GroupNameMultipleBeginEvent);
DECLARE_EVENT(GroupNameMultipleEndEvent);
