#pragma once

// The command ids that more than one mode answers, each named once, by topic (Edit, Edit
// image, Find next, Add order); the main window's own commands are in foundation/commandids.h.
// A command that only one mode answers is named in that mode's folder
// (modes/<mode>/<mode>commands.h), which includes this header. The document's commands that
// modes run (Export images, the reports) go by their own names (DocumentCommand).

#include "foundation/commandids.h"
#include "controls/gridctrl.h"

#include "foundation/commandenums.h"
#include "modes/common/commandids.def"
#include "foundation/commandenumsdone.h"
