#include "document/resources/graphicsettings.h"

#include "platform/profile.h"

namespace {

const QString kSection = QStringLiteral("Graphics");

// The profile deletes a value written as a null text; an empty text is still a value.
QString Stored(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

GraphicSettings& GraphicSettings::Current()
{
    static GraphicSettings settings;
    return settings;
}

void GraphicSettings::Load()
{
    GraphicSettings& settings = Current();
    const GraphicSettings defaults;
    settings.Path = GetProfileString(kSection, QStringLiteral("Path"), defaults.Path);
    settings.Reference = GetProfileInt(kSection, QStringLiteral("Reference"), defaults.Reference ? 1 : 0) != 0;
    settings.KeepPath = GetProfileInt(kSection, QStringLiteral("KeepPath"), defaults.KeepPath ? 1 : 0) != 0;
}

void GraphicSettings::Save()
{
    const GraphicSettings& settings = Current();
    WriteProfileString(kSection, QStringLiteral("Path"), Stored(settings.Path));
    WriteProfileInt(kSection, QStringLiteral("Reference"), settings.Reference ? 1 : 0);
    WriteProfileInt(kSection, QStringLiteral("KeepPath"), settings.KeepPath ? 1 : 0);
}
