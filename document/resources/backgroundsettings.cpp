#include "document/resources/backgroundsettings.h"

#include "platform/profile.h"

namespace {

const QString kSection = QStringLiteral("Backgrounds");

// The profile deletes a value written as a null text; an empty text is still a value.
QString Stored(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

BackgroundSettings& BackgroundSettings::Current()
{
    static BackgroundSettings settings;
    return settings;
}

void BackgroundSettings::Load()
{
    BackgroundSettings& settings = Current();
    const BackgroundSettings defaults;
    settings.Path = GetProfileString(kSection, QStringLiteral("Path"), defaults.Path);
    settings.Reference = GetProfileInt(kSection, QStringLiteral("Reference"), defaults.Reference ? 1 : 0) != 0;
    settings.KeepPath = GetProfileInt(kSection, QStringLiteral("KeepPath"), defaults.KeepPath ? 1 : 0) != 0;
    settings.FromField = GetProfileString(kSection, QStringLiteral("FromField"), defaults.FromField);
}

void BackgroundSettings::Save()
{
    const BackgroundSettings& settings = Current();
    WriteProfileString(kSection, QStringLiteral("Path"), Stored(settings.Path));
    WriteProfileInt(kSection, QStringLiteral("Reference"), settings.Reference ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("KeepPath"), settings.KeepPath ? 1 : 0);
    WriteProfileString(kSection, QStringLiteral("FromField"), Stored(settings.FromField));
}
