#pragma once

// The user's graphic settings, section "Graphics" of the profile: where a graphic file was
// last picked and how a graphic picked from a file is kept.

#include "document/resources/pickedfilesettings.h"

struct GraphicSettings : PickedFileSettings {
    // The settings the program runs with.
    static GraphicSettings& Current();
    static void Load() { Current().LoadPicked(Section()); }
    static void Save() { Current().SavePicked(Section()); }
    static QString Section() { return QStringLiteral("Graphics"); }
};
