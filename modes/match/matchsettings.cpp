#include "modes/match/matchsettings.h"

#include "platform/profile.h"

namespace {

const QString kViewNumbers = QStringLiteral("View Image Nos");
const QString kViewTags = QStringLiteral("View Image Tags");
const QString kViewCameraCards = QStringLiteral("View Camera Cards");

} // namespace

const QString& MatchSettingsSection()
{
    static const QString section = QStringLiteral("Settings\\MatchTable");
    return section;
}

void MatchSettings::Load()
{
    ViewImageNumbers = GetProfileInt(MatchSettingsSection(), kViewNumbers, ViewImageNumbers) != 0;
    ViewImageTags = GetProfileInt(MatchSettingsSection(), kViewTags, ViewImageTags) != 0;
    ViewCameraCards = GetProfileInt(MatchSettingsSection(), kViewCameraCards, ViewCameraCards) != 0;
}

void MatchSettings::Save() const
{
    WriteProfileInt(MatchSettingsSection(), kViewNumbers, ViewImageNumbers);
    WriteProfileInt(MatchSettingsSection(), kViewTags, ViewImageTags);
    WriteProfileInt(MatchSettingsSection(), kViewCameraCards, ViewCameraCards);
}
