#pragma once

// The price list's event: the user accepted an edit of the job's price list.

#include "foundation/event.h"

DECLARE_EVENT(PackagesChangeEvent);
