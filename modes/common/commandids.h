#pragma once

// Every command id the modes use, each named once, by topic. A command that two modes or two
// panes answer (Delete, Edit image, Add order) has one name here, under the topic it belongs
// to; the main window's own commands are in foundation/commandids.h and the standard Edit
// ones in editcommands.h. The template designer and the Group names mode, whose commands no
// other room answers, name theirs in their own rooms (designcommands.h, groupnamescommands.h).

#include "foundation/commandids.h"
#include "modes/common/editcommands.h"

// Image commands of the Images mode, most of which the Poses mode's strip answers too.
namespace ImagesCommand {
enum : int {
    Refill = 904,
    Activate = 32951,
    FilmScanner = 33000,
    ImportFromDisk = 33001,
    ExportImages = DocumentCommand::ExportImages,
    EditImage = 33003,
    ToolNone = 33004,
    ToolCrop = 33005,
    InsertBlank = 33006,
    AddBlank = 33007,
    ImagesOff = 33008,
    ImagesOn = 33009,
    Remove = 33010,
    ShowFileNames = 33011,
    ArrangeOff = 33012,
    ArrangeOn = 33013,
    CellSize = 33014,
    LockCellSize = 33015,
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
    MarkRetouching = 35249,
    Refresh = 35251,
    RotateLeft = 35252,
    RotateRight = 35253,
    Rotate180 = 35254,
    PurgeImages = DocumentCommand::PurgeImages,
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

// The apply menu of the chroma-key correction panel.
namespace PrimatteCommand {
enum : int { ApplyRest = 35280, ApplyAll = 35281, ApplyNew = 35282, ApplyNext = 35443 };
} // namespace PrimatteCommand

// The faces bar's commands.
namespace FacesBarCommand {
enum : int { Detect = 35415, DetectAndCrop = 35416, RedrawLines = 35417, Compare = 35453 };
} // namespace FacesBarCommand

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

// Finding a folder, subject or family and stepping through what was found: the Match mode's
// Find menu, the images find panel and the Orders mode's tools pane.
namespace FindCommand {
enum : int { Folder = 33723, Subject = 33724, Next = 33725, Previous = 33726, Family = 33731 };
} // namespace FindCommand

// The commands of the Match mode.
namespace MatchCommand {
enum : int {
    ArrangeOff = 33701,
    ArrangeOn = 33702,
    CellSize = 33703,
    LockCellSize = 33704,
    MoveRight = 33708,
    MoveLeft = 33709,
    SlideRight = 33710,
    SlideLeft = 33711,
    Lock = 33712,
    RemoveObject = 33713,
    MatchMiscellaneous = 33714,
    ChangeMiscellaneous = 33715,
    MatchFolder = 33716,
    MatchSubject = 33717,
    ViewNumbers = 33718,
    ViewTags = 33719,
    ViewCameraCards = 33720,
    RemoveBlanks = 33721,
    LockTable = 33722,
    MarkPrimary = 33727,
    RemoveAllObjects = 33729,
    MatchFamily = 33730,
};
} // namespace MatchCommand

// The commands of the Poses mode beside the image commands its strip answers.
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

// Order commands that the Details, Orders and Pre-orders modes answer alike.
namespace OrderCommand {
enum : int {
    RemoveOrder = 34006,
    AssumePaid = 34402,
    AssumeUnpaid = 34403,
    MarkPaid = 34404,
    MarkUnpaid = 34405,
    EnterComment = 34406,
    ProcessRawOrders = 34407,
    UnprocessRawOrders = 34408,
    Reprocess = 34409,
    RetouchingCompleted = 34923,
    AddOrder = 35285,
    DownloadOrders = DocumentCommand::DownloadOnlineOrders,
    ExportDownloadedOrders = DocumentCommand::ExportDownloadedOrders,
    NewOrderSet = 35407,
    RenameOrderSet = 35408,
    RemoveOrderSet = 35409,
    OrderSets = 35410,
    Identify = 35420,
    DownloadPoses = DocumentCommand::DownloadOnlinePoses,
    NewCustomer = 35434,
    EditCustomer = 35435,
    ClearCustomer = 35436,
    OpenCustomerEdit = 35437,
    // The Orders mode's Find menu.
    FindSubject = 34801,
    FindFolder = 34802,
    FindCustomer = 34805,
    FindOrder = 34806,
    FindNext = 34810,
    FindPrevious = 34811,
};
} // namespace OrderCommand

// The commands of the Details mode beside the order, image and Edit ones it answers.
namespace DetailsCommand {
enum : int {
    Columns = 32818,
    NewFolder = 33501,
    NewFamily = 33504,
    NewFamilySet = 33507,
    ImportTextFile = DocumentCommand::ImportSubjectDetails,
    SetHomeFolder = 34003,
    ExportSubjects = 34004,
    SubjectsFromImages = 34005,
    DeleteWithImages = 34007,
    Duplicate = 34008,
    DuplicateWithImages = 34009,
    SetResponsible = 34010,
    ExportFamilies = 34011,
    FamiliesFromImages = 34012,
    ExportFolders = 34013,
    FoldersFromImages = 34014,
    OrderStatistics = DocumentCommand::OrderStatistics,
    FolderOrders = DocumentCommand::FolderOrders,
    Comments = DocumentCommand::Comments,
    CheckedAndDelivered = DocumentCommand::CheckedAndDelivered,
    GroupCount = DocumentCommand::GroupCount,
    NewRootFolder = 34921,
    CopyKey = 34922,
    UnphotographedSubjects = DocumentCommand::UnphotographedSubjects,
    DoubleEntry = 35286,
    SetKeys = 35402,
    PopulateSubjectsField = 35447,
    PopulateFamiliesField = 35448,
    PopulateFoldersField = 35449,
    SubjectsFieldCase = 35450,
    FamiliesFieldCase = 35451,
    FoldersFieldCase = 35452,
};
} // namespace DetailsCommand
