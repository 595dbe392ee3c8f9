/*
 * Copies the picked-file settings between memory and a profile section, one key per field. The
 * derived pair calls the base pair first and then handles FromField in the same section, so a
 * key's spelling has to agree between its load and its save.
 */
#include "document/resources/pickedfilesettings.h"

#include "platform/profile.h"

namespace {

// The profile deletes a value written as a null text; an empty text is still a value.
QString Stored(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

void PickedFileSettings::LoadPicked(const QString& section)
{
    // A fresh object supplies the defaults, so a missing value puts the field back to its
    // initializer instead of keeping what it held before the load.
    const PickedFileSettings defaults;
    Path = GetProfileString(section, QStringLiteral("Path"), defaults.Path);
    // A stored number other than 0 reads as true.
    Reference = GetProfileInt(section, QStringLiteral("Reference"), defaults.Reference ? 1 : 0) != 0;
    KeepPath = GetProfileInt(section, QStringLiteral("KeepPath"), defaults.KeepPath ? 1 : 0) != 0;
}

void PickedFileSettings::SavePicked(const QString& section) const
{
    WriteProfileString(section, QStringLiteral("Path"), Stored(Path));
    WriteProfileInt(section, QStringLiteral("Reference"), Reference ? 1 : 0);
    WriteProfileInt(section, QStringLiteral("KeepPath"), KeepPath ? 1 : 0);
}

void PickedFromFieldSettings::LoadPicked(const QString& section)
{
    PickedFileSettings::LoadPicked(section);
    FromField = GetProfileString(section, QStringLiteral("FromField"), QString());
}

void PickedFromFieldSettings::SavePicked(const QString& section) const
{
    PickedFileSettings::SavePicked(section);
    WriteProfileString(section, QStringLiteral("FromField"), Stored(FromField));
}
