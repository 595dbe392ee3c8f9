#pragma once

// The user's mask settings, section "Masks" of the profile: where a mask file was last
// picked and which detail field last named masks.

#include "document/resources/pickedfilesettings.h"

struct MasksSettings : PickedKindSettings<MasksSettings, PickedFromFieldSettings> {
    static QString Section() { return QStringLiteral("Masks"); }
};
