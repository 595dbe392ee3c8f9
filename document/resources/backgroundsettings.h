#pragma once

// The user's background settings, section "Backgrounds" of the profile: where a background
// file was last picked and which detail field last named backgrounds.

#include "document/resources/pickedfilesettings.h"

struct BackgroundSettings : PickedFromFieldSettings {
    // The settings the program runs with.
    static BackgroundSettings& Current();
    static void Load() { Current().LoadPicked(Section()); }
    static void Save() { Current().SavePicked(Section()); }
    static QString Section() { return QStringLiteral("Backgrounds"); }
};
