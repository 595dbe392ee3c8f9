#pragma once

// What the Match mode keeps in the profile section "Settings\MatchTable": what the match
// view's cells show. The cells' arrangement is kept in the same section by the cell layout.

#include <QString>

struct MatchSettings {
    bool ViewImageNumbers = true;
    bool ViewImageTags = false;
    bool ViewCameraCards = false;

    // Reads the entries, keeping the values above for those the profile lacks.
    void Load();
    void Save() const;
};

const QString& MatchSettingsSection();
