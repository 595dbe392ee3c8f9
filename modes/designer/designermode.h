#pragma once

// The template designer as the main window lists it: its number, its item and key in the Mode
// menu, how it takes part in the window's rules, and how its frame is made.

#include "modes/common/modedescription.h"

const ModeDescription& DesignerMode();
