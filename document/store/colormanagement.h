#pragma once

// What the stores and the job lifecycle take of the colour-management settings: whether
// colour management is on, the default colour space of new jobs, and where a profile file
// named in the settings lies.

#include "platform/wintypes.h"

#include <QString>

#include <functional>

// The profile section "Color Management".
struct ColorManagementSettings {
    bool enabled = false;
    // A profile type of a job's setting: -1 the printer's space, -2 the ICC file below,
    // 1 to 9 a built-in colour space.
    int bitmapSpace = 1;
    CStringW iccFile;

    static ColorManagementSettings Load();
};

// The folder that holds the system's colour profiles: the "ColorDirectory" value of the
// same section, else /usr/share/color/icc.
QString GetColorDirectory();

// Makes a profile path openable. An absolute path is used as it is; a relative name (also
// the empty one) is taken inside the colour directory. A name with a ".." part, or a
// Windows drive or UNC path, which cannot be opened here, is refused: false, with
// ERROR_INVALID_NAME in *error when asked.
bool ResolveColorProfilePath(CStringW& path, long* error = nullptr);

class ColorProfileStreamIn;

// Sets a profile from the file at the path (resolved as above) through `set`, which reads
// the file's bytes from the source it is given: each read delivers the smaller of the room
// and what is left of the size the file had when it was opened. False, without calling
// `set`, when the path is refused or the file does not open; otherwise set's result. The
// file is closed however `set` ends.
bool SetColorProfileFromFile(const CStringW& path, const std::function<bool(ColorProfileStreamIn&)>& set);
