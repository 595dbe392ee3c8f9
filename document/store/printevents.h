#pragma once

// Sent through the document before printing, reports and exports, so that views commit
// the edits they hold to the job first.

#include "foundation/event.h"

DECLARE_EVENT(PrePrintEvent);
