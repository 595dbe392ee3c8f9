#pragma once

// The Group names mode's command ids. The names reports and the import and export of names
// are the document's commands, named in foundation/commandids.h (DocumentCommand).

#include "foundation/commandids.h"

namespace GroupNamesCommand {
enum : int {
    InsertPosition = 33801,
    DeletePositions = 33802,
    EmptyPositions = 33803,
    AddRow = 33804,
    RemoveRow = 33805,
    MoveNameUp = 33808,
    MoveNameDown = 33809,
    MoveRowUp = 33810,
    MoveRowDown = 33811,
    FillRowWithMissing = 33815,
    ChooseFolder = 33901,
    DetectFaces = 35438,
    ApplyRowNames = 35440,
};
} // namespace GroupNamesCommand
