#pragma once

// The Poses mode's command ids beside the image commands its strip answers.

#include "modes/common/commandids.h"

namespace PosesCommand {
enum : int {
    PoseSets = 35248,
    GetNext = 35250,
    ImageNumbers = 35256,
    ImageTags = 35257,
    PreviousSubject = 35287,
    NextSubject = 35288,
    RemovePose = 35289,
    AutoAssign = 35303,
    RemoveObjectPoses = 35418,
    RemoveAllPoses = 35419,
};
} // namespace PosesCommand
