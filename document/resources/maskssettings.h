#pragma once

// The user's mask settings, section "Masks" of the profile: where a mask file was last
// picked and which detail field last named masks.

#include <QString>

struct MasksSettings {
    QString Path;          // the folder the mask file dialog opens in
    bool Reference = true; // kept from start-up to exit; nothing reads it
    bool KeepPath = true;  // kept from start-up to exit; nothing reads it
    QString FromField;     // the detail field last chosen to set masks from

    // The settings the program runs with.
    static MasksSettings& Current();
    // Read Current() from the profile, each missing value taking its default; write all
    // four values back (the flags as 1 or 0).
    static void Load();
    static void Save();
};
