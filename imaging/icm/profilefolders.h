#pragma once

// The colour profiles installed on the system: the ICC folders of the XDG data folders
// ($XDG_DATA_HOME/icc, $XDG_DATA_DIRS/*/icc and */color/icc), ~/.color/icc and colord's
// folder, as far as they exist.

#include "imaging/icm/profiledescription.h"

#include <QStringList>

#include <vector>

QStringList ColorProfileFolders();

struct InstalledProfile {
    QString path;
    ProfileDescription texts;
};

// Every *.icc and *.icm file below the folders that the filter accepts, by file name; a
// file met twice (through a link or a repeated folder) is listed once.
std::vector<InstalledProfile> FindInstalledProfiles(const ProfileFilter& filter,
                                                    const QStringList& folders = ColorProfileFolders());
