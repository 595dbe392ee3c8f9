#pragma once

// The settings of the online portal, kept in the profile section of the options
// ("SQL\PortalHost", "SQL\PortalAccount", "SQL\PortalUsername"; an empty text is removed) and
// the password in the password vault, never in the profile. "SQL\PortalType" is set by an
// installer and only read: it chooses the portal mode.

#include <QString>

namespace sql {

struct PortalSettings {
    QString host;
    QString account;
    QString username;
    QString password;
    QString type; // read only

    // 2 for the portal type "qvt" (case ignored), whose second credential is an account
    // name instead of a user name; 1 for any other.
    int PortalMode() const;
};

PortalSettings& GetPortalSettings();
void LoadPortalSettings();
void SavePortalSettings();

// The vault key of the portal password.
extern const char* const kPortalPasswordKey;

} // namespace sql
