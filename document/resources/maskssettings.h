#pragma once

// The user's mask settings, section "Masks" of the profile: where a mask file was last
// picked and which detail field last named masks.

#include "document/resources/pickedfilesettings.h"

struct MasksSettings : PickedFromFieldSettings {
    // The settings the program runs with.
    static MasksSettings& Current();
    static void Load() { Current().LoadPicked(Section()); }
    static void Save() { Current().SavePicked(Section()); }
    static QString Section() { return QStringLiteral("Masks"); }
};
