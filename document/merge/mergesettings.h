#pragma once

// The merge settings: how a merge treats objects the job already has, and what the import
// of a job file takes over. Section "File Merge" of the application profile.

#include <QString>

struct FileMergeSettings {
    // "Different": details of matched objects, 0 leave, 1 replace all, 2 only blank
    // fields, 3 update (DetailsMergeMode).
    int different = 2;
    // "PrimaryImage": 0 take the incoming primary image, 1 keep the current, 2 none.
    int primaryImage = 0;
    // "Order": 0 update only without an order, 1 replace, 2 add, 3 a new set.
    int order = 0;
    // "UseOrderSet": incoming orders without a set go to the set named below.
    bool useOrderSet = false;
    // Never stored: lives while the program runs.
    QString orderSetName;
    bool importOffer = false;
    bool importAspectRatios = false;
    bool matchImageKeys = false;
    QString importOfferSeason;
    QString importOfferWorkspace;
    QString importOfferAccount;

    // Stored values outside their range read as 0.
    void Load();
    void Save() const;
};

extern const char* const FileMergeSection;

// The program's merge settings, loaded from the profile on first use.
FileMergeSettings& GetFileMergeSettings();
void LoadFileMergeSettings();
void SaveFileMergeSettings();
