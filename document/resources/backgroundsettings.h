#pragma once

// The user's background settings, section "Backgrounds" of the profile: where a background
// file was last picked and which detail field last named backgrounds.

#include "document/resources/pickedfilesettings.h"

struct BackgroundSettings : PickedKindSettings<BackgroundSettings, PickedFromFieldSettings> {
    static QString Section() { return QStringLiteral("Backgrounds"); }
};
