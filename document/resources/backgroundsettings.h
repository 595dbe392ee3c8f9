#pragma once

// The user's background settings, section "Backgrounds" of the profile: where a background
// file was last picked and which detail field last named backgrounds.

#include <QString>

struct BackgroundSettings {
    QString Path;          // the folder the background file dialog opens in
    bool Reference = true; // kept from start-up to exit; nothing reads it
    bool KeepPath = true;  // kept from start-up to exit; nothing reads it
    QString FromField;     // the detail field last chosen to set backgrounds from

    // The settings the program runs with.
    static BackgroundSettings& Current();
    // Read Current() from the profile, each missing value taking its default; write all
    // four values back (the flags as 1 or 0).
    static void Load();
    static void Save();
};
