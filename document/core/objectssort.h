#pragma once

// The sort specifications moved to the people room; the fuzz target still includes them
// from here.
#include "document/people/objectssort.h"
