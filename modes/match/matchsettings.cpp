#include "modes/match/matchsettings.h"

#include "foundation/profilefields.h"

namespace {

// Every value under its entry with its fallback: Load reads and Save writes this one list.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit)
{
    const MatchSettings defaults;
    visit("View Image Nos", s.ViewImageNumbers, defaults.ViewImageNumbers);
    visit("View Image Tags", s.ViewImageTags, defaults.ViewImageTags);
    visit("View Camera Cards", s.ViewCameraCards, defaults.ViewCameraCards);
}

} // namespace

const QString& MatchSettingsSection()
{
    static const QString section = QStringLiteral("Settings\\MatchTable");
    return section;
}

void MatchSettings::Load()
{
    ForEachValue(*this, ProfileReader{MatchSettingsSection()});
}

void MatchSettings::Save() const
{
    ForEachValue(*this, ProfileWriter{MatchSettingsSection()});
}
