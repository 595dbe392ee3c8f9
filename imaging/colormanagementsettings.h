#pragma once

// The program's colour-management settings, kept in the profile section "Color Management":
// whether colour management is on, the rendering intent, and the default source colour
// space of the images of new jobs. One object for the process, loaded at start-up and
// saved at exit.

#include "platform/wintypes.h"

class CColorManagementSettings {
public:
    // Rendering intents, by their index.
    enum Intent : int { Perceptual = 0, RelativeColorimetric = 1, Saturation = 2, AbsoluteColorimetric = 3 };
    // Bitmap spaces besides the built-in ones (1 to 9).
    enum : int { SpaceIccFile = -2, SpaceNone = -1, SpaceSrgb = 1 };

    bool enabled = false;
    // Only shown; every load turns it off.
    bool softProofing = false;
    int intent = Perceptual;
    int bitmapSpace = SpaceSrgb;
    // The profile of the bitmap space SpaceIccFile.
    CStringW iccFile;

    // Values missing from the profile keep what the object holds ("Enabled", the ICC file)
    // or take their defaults.
    void Load();
    // Also deletes the values older versions kept beside these.
    void Save() const;
};

// The process's one object.
CColorManagementSettings& GetColorManagementSettings();
