#pragma once

// The modes of the main window: the one place the program names its modes.

#include "modes/common/modedescription.h"

#include <vector>

// The modes the program starts, in the order their frames are made.
const std::vector<const ModeDescription*>& ProgramModes();
