#pragma once

// The Images mode's command ids: its own image commands (beside those other modes answer
// too, in modes/common/commandids.h), the correction and chroma-key panels', the faces bar's
// and the chroma-key tool's.

#include "modes/common/commandids.h"

// The apply menu of the chroma-key correction panel.
namespace PrimatteCommand {
enum : int { ApplyRest = 35280, ApplyAll = 35281, ApplyNew = 35282, ApplyNext = 35443 };
} // namespace PrimatteCommand

// The faces bar's commands.
namespace FacesBarCommand {
enum : int { Detect = 35415, DetectAndCrop = 35416, RedrawLines = 35417, Compare = 35453 };
} // namespace FacesBarCommand

// The image commands only the Images mode answers.
namespace ImagesCommand {
enum : int {
    Refill = 904,
    FilmScanner = 33000,
    ImportFromDisk = 33001,
    ToolNone = 33004,
    ToolCrop = 33005,
    InsertBlank = 33006,
    AddBlank = 33007,
    ShowFileNames = 33011,
    ToolSingle = 33016,
    ImportOptionsPanel = 33019,
    ImportFromHot = 33020,
    Tag = 33022,
    Untag = 33023,
    ShowTagged = 33024,
    ToolChromaKey = 33025,
    DeleteWithSubject = 33026,
    ToolHeights = 33031,
    RecognizeFaces = 33032,
    ShowFaceLines = 33033,
    ToolFaces = 33034,
    SubjectsFromImages = 34015,
    FamiliesFromImages = 34016,
    FoldersFromImages = 34017,
    Refresh = 35251,
    RotateLeft = 35252,
    RotateRight = 35253,
    Rotate180 = 35254,
    SlightlyRight = 35305,
    SlightlyLeft = 35306,
    Duplicate = 35310,
    MaskOn = 35313,
    MaskOff = 35314,
    MaskSet = 35315,
    BackgroundSet = 35317,
    BackgroundOn = 35318,
    BackgroundOff = 35319,
    BackgroundFromField = 35320,
    MaskFromField = 35321,
    RenamedRefresh = 35425,
    DetectHeights = 35429,
    HeightSettings = 35430,
};
} // namespace ImagesCommand

// The apply menus and the view menu of the image correction panel.
namespace CorrectionCommand {
enum : int {
    ViewAdd = 33028,
    ViewRemove = 33029,
    ViewRename = 33030,
    CropRest = 35272,
    CropAll = 35273,
    CropNew = 35274,
    ColorRest = 35276,
    ColorAll = 35277,
    ColorNew = 35278,
    RotateNext = 35426,
    RotateRest = 35427,
    RotateAll = 35428,
    CropNext = 35441,
    ColorNext = 35442,
};
} // namespace CorrectionCommand

// The commands of the chroma-key tool.
namespace ChromaKeyCommand {
enum : int {
    ViewUnkeyed = 35322,
    ViewMatte = 35323,
    ViewKeyed = 35324,
    ViewOnBackground = 35325,
    AutoCompute = 35326,
    SelectBackground = 35327,
    CleanBackground = 35328,
    CleanForeground = 35329,
    SpillSponge = 35330,
    MatteSponge = 35331,
    MakeTransparent = 35332,
    RestoreDetail = 35333,
    FineTune = 35334,
    SpillReplaceButton = 35335,
    ProtectArea = 35336,
    LessSpill = 35337,
    MoreSpill = 35338,
    LessMatte = 35339,
    MoreMatte = 35340,
    LessDetail = 35341,
    MoreDetail = 35342,
    Algorithm0 = 35343,
    Algorithm1 = 35344,
    Algorithm2 = 35345,
    SampleClick = 35346,
    SampleContinuous = 35347,
    SampleMarquee = 35348,
    SpillSolid = 35350,
    PickSolid = 35351,
    SpillLastSolid = 35352,
    SpillComplement = 35353,
    SpillDefocus = 35354,
    ZoomIn = 35355,
    ZoomOut = 35356,
    ZoomReset = 35357,
    PanLeft = 35358,
    PanRight = 35359,
    PanUp = 35360,
    PanDown = 35361,
    GarbageArea = 35363,
};
} // namespace ChromaKeyCommand
