#pragma once

// The Details mode's command ids beside the order, image and Edit ones it answers.

#include "modes/common/commandids.h"

namespace DetailsCommand {
enum : int {
    Columns = 32818,
    NewFolder = 33501,
    NewFamily = 33504,
    NewFamilySet = 33507,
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
    NewRootFolder = 34921,
    CopyKey = 34922,
    DoubleEntry = 35286,
    SetKeys = 35402,
    PopulateSubjectsField = 35447,
    PopulateFamiliesField = 35448,
    PopulateFoldersField = 35449,
    SubjectsFieldCase = 35450,
    FamiliesFieldCase = 35451,
    FoldersFieldCase = 35452,
    // The order page's customer commands.
    NewCustomer = 35434,
    ClearCustomer = 35436,
    OpenCustomerEdit = 35437,
};
} // namespace DetailsCommand
