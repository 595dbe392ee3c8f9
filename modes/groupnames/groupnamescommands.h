#pragma once

// The Group names mode's command ids. The names reports and the import and export of names
// are the document's commands, named in foundation/commandids.h (DocumentCommand).

#include "foundation/commandids.h"

#include "foundation/commandenums.h"
#include "modes/groupnames/groupnamescommands.def"
#include "foundation/commandenumsdone.h"
