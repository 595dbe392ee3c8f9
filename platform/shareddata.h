#pragma once

// The data folder shared by Orvalline's programs (the face recognition kit and its
// configuration live there): "Orvalline Shared" under the generic data folder of the
// desktop (XDG_DATA_HOME, usually ~/.local/share), unless the profile names another folder
// in the value "SharedDataFolder" of the section "Settings". No trailing separator; empty
// when the desktop has no data folder.

#include <QString>

QString SharedDataFolder();

// Where the setting lives, for the options that let the user change it.
extern const char kSharedDataFolderSection[];
extern const char kSharedDataFolderEntry[];
