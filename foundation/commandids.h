#pragma once

// The main window's own commands by name, which the document answers too: the File and Help
// menus' items that every mode's menu bar carries, named as the menus say. The numbers are the
// ones a stored key table or a command line names, so they never change.

namespace WindowCommand {
enum : int {
    // File.
    FileNew = 57600,
    FileOpen = 57601,
    NewFromRuroCd = 32833,
    NewFromJobFile = 32834,
    NewJobFile = 32837,
    OpenJobFile = 32838,
    NewSqlJob = 32839,
    OpenSqlJob = 32840,
    FileClose = 57602,
    CloseAndCompact = 32821,
    DeleteJob = 32845,
    Merge = 32828,
    MergeJobFile = 32842,
    MergeSqlJob = 32843,
    ImportJobFile = 32844,
    ImportTextFile = 34925,
    Export = 32829,
    ExportToJobFile = 32836,
    SendToLab = 32830,
    LookupSubject = 35400,
    LookupImage = 35401,
    // The recent files' items, the first of them standing for the list while it is empty.
    RecentFileFirst = 57616,
    RecentFileLast = 57631,
    FileSave = 57603,
    FileSaveAs = 57604,
    PrintSetup = 32823,
    Print = 32822,
    Upload = 32841,
    JobNotes = 32832,
    Properties = 32825,
    ImagePreviews = 32835,
    DetailFields = 32812,
    AspectRatios = 32808,
    Options = 32824,
    ColorManagement = 32826,
    Workspaces = 35255,
    Exit = 57665,
    // Help.
    QuickStart = 34702,
    Manual = 34703,
    About = 57664,
    // Without a menu item of the window.
    IndividualImagePreviews = 32880,
    GroupImagePreviews = 32881,
    Packages = 34401,
};
} // namespace WindowCommand

// The commands of a topic that the document itself answers, which the modes' menus carry.
namespace DocumentCommand {
enum : int {
    ImportSubjectDetails = 34002,
    ExportImages = 33002,
    CheckImages = 35246,
    PurgeImages = 35292,
    OrderStatistics = 34501,
    FolderOrders = 34502,
    Comments = 34503,
    CheckedAndDelivered = 34504,
    GroupCount = 34505,
    UnphotographedSubjects = 35247,
    NamesLink = 33813,
    NamesCheck = 33814,
    ExportGroupNames = 33816,
    ImportGroupNames = 33817,
    DownloadOnlineOrders = 35405,
    DownloadOnlinePoses = 35424,
    ExportDownloadedOrders = 35406,
};
} // namespace DocumentCommand
