#pragma once

// The user's graphic settings, section "Graphics" of the profile: where a graphic file was
// last picked and how a graphic picked from a file is kept.

#include "document/resources/pickedfilesettings.h"

struct GraphicSettings : PickedKindSettings<GraphicSettings, PickedFileSettings> {
    static QString Section() { return QStringLiteral("Graphics"); }
};
