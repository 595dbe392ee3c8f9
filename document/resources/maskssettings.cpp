#include "document/resources/maskssettings.h"

#include "platform/profile.h"

namespace {

const QString kSection = QStringLiteral("Masks");

// The profile deletes a value written as a null text; an empty text is still a value.
QString Stored(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

MasksSettings& MasksSettings::Current()
{
    static MasksSettings settings;
    return settings;
}

void MasksSettings::Load()
{
    MasksSettings& settings = Current();
    const MasksSettings defaults;
    settings.Path = GetProfileString(kSection, QStringLiteral("Path"), defaults.Path);
    settings.KeepPath = GetProfileInt(kSection, QStringLiteral("KeepPath"), defaults.KeepPath ? 1 : 0) != 0;
    settings.Reference = GetProfileInt(kSection, QStringLiteral("Reference"), defaults.Reference ? 1 : 0) != 0;
    settings.FromField = GetProfileString(kSection, QStringLiteral("FromField"), defaults.FromField);
}

void MasksSettings::Save()
{
    const MasksSettings& settings = Current();
    WriteProfileString(kSection, QStringLiteral("Path"), Stored(settings.Path));
    WriteProfileInt(kSection, QStringLiteral("KeepPath"), settings.KeepPath ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("Reference"), settings.Reference ? 1 : 0);
    WriteProfileString(kSection, QStringLiteral("FromField"), Stored(settings.FromField));
}
