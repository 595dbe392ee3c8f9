#pragma once

// The main window's own commands by name, which the document answers too: the File menu's
// items that every mode's menu bar carries.

namespace WindowCommand {
enum : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    AspectRatios = 32808,
    DetailFields = 32812,
    PrintSetup = 32823,
    Properties = 32825,
    Merge = 32828,
    JobNotes = 32832,
    ImagePreviews = 32835,
    MergeJobFile = 32842,
    MergeSqlJob = 32843,
    IndividualImagePreviews = 32880,
    GroupImagePreviews = 32881,
    Packages = 34401,
    CheckImages = 35246,
    LookupSubject = 35400,
    LookupImage = 35401,
};
} // namespace WindowCommand
