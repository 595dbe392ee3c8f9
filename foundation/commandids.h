#pragma once

// The main window's own commands by name, which the document answers too: the File and Help
// menus' items that every mode's menu bar carries, named as the menus say. The numbers are the
// ones a stored key table or a command line names, so they never change.

#include "foundation/commandenums.h"
#include "foundation/commandids.def"
#include "foundation/commandenumsdone.h"
