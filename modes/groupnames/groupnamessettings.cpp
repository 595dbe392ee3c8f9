#include "modes/groupnames/groupnamessettings.h"

#include "platform/profile.h"

#include <utility>

namespace {

const QString kImportSection = QStringLiteral("GroupNames Import");
const QString kExportSection = QStringLiteral("Group Names Export");

int ReadInRange(const QString& entry, int defaultValue, int highest)
{
    const int value = GetProfileInt(kImportSection, entry, defaultValue);
    return value < 0 || value > highest ? 0 : value;
}

bool ReadFlag(const QString& entry, bool defaultValue)
{
    return GetProfileInt(kImportSection, entry, defaultValue ? 1 : 0) != 0;
}

void LoadFieldPosition(const QString& name, GroupNamesFieldPosition& position)
{
    position.From = GetProfileInt(kImportSection, name + QStringLiteral("_From"), 0);
    position.To = GetProfileInt(kImportSection, name + QStringLiteral("_To"), 0);
    position.No = GetProfileInt(kImportSection, name + QStringLiteral("_No"), 0);
}

void SaveFieldPosition(const QString& name, const GroupNamesFieldPosition& position)
{
    WriteProfileInt(kImportSection, name + QStringLiteral("_From"), position.From);
    WriteProfileInt(kImportSection, name + QStringLiteral("_To"), position.To);
    WriteProfileInt(kImportSection, name + QStringLiteral("_No"), position.No);
}

// The field positions, each under its own keys.
const std::pair<const char*, GroupNamesFieldPosition CGroupNamesImportSettings::*> kFieldPositions[] = {
    {"FieldItem", &CGroupNamesImportSettings::FieldItem},
    {"FieldRowAndPosition", &CGroupNamesImportSettings::FieldRowAndPosition},
    {"FieldRow", &CGroupNamesImportSettings::FieldRow},
    {"FieldRowPosition", &CGroupNamesImportSettings::FieldRowPosition},
    {"FieldNamed", &CGroupNamesImportSettings::FieldNamed},
    {"FieldRowName", &CGroupNamesImportSettings::FieldRowName},
};

} // namespace

CGroupNamesImportSettings& GetGroupNamesImportSettings()
{
    static CGroupNamesImportSettings settings;
    return settings;
}

void LoadGroupNamesImportSettings()
{
    CGroupNamesImportSettings& s = GetGroupNamesImportSettings();
    const CGroupNamesImportSettings defaults;
    s.Path = GetProfileString(kImportSection, QStringLiteral("Path"), defaults.Path);
    s.FileType = ReadInRange(QStringLiteral("FileType"), defaults.FileType, 1);
    s.FieldDelimitedTab = ReadFlag(QStringLiteral("FieldDelimitedTab"), defaults.FieldDelimitedTab);
    s.FieldDelimiter = char16_t(GetProfileInt(kImportSection, QStringLiteral("FieldDelimiter"), defaults.FieldDelimiter));
    s.SkipFirstLine = ReadFlag(QStringLiteral("SkipFirstLine"), defaults.SkipFirstLine);
    s.FormGroup = ReadInRange(QStringLiteral("FormGroup"), defaults.FormGroup, 2);
    s.HaveNamed = ReadFlag(QStringLiteral("HaveNamed"), defaults.HaveNamed);
    s.HaveRowNames = ReadFlag(QStringLiteral("HaveRowNames"), defaults.HaveRowNames);
    for (const auto& [name, field] : kFieldPositions)
        LoadFieldPosition(QLatin1String(name), s.*field);
    s.UniqueField = GetProfileString(kImportSection, QStringLiteral("UniqueField"), QString());
}

void SaveGroupNamesImportSettings()
{
    const CGroupNamesImportSettings& s = GetGroupNamesImportSettings();
    WriteProfileString(kImportSection, QStringLiteral("Path"), s.Path);
    WriteProfileInt(kImportSection, QStringLiteral("FileType"), s.FileType);
    WriteProfileInt(kImportSection, QStringLiteral("FieldDelimitedTab"), s.FieldDelimitedTab ? 1 : 0);
    WriteProfileInt(kImportSection, QStringLiteral("FieldDelimiter"), s.FieldDelimiter);
    WriteProfileInt(kImportSection, QStringLiteral("SkipFirstLine"), s.SkipFirstLine ? 1 : 0);
    WriteProfileInt(kImportSection, QStringLiteral("FormGroup"), s.FormGroup);
    WriteProfileInt(kImportSection, QStringLiteral("HaveNamed"), s.HaveNamed ? 1 : 0);
    WriteProfileInt(kImportSection, QStringLiteral("HaveRowNames"), s.HaveRowNames ? 1 : 0);
    for (const auto& [name, field] : kFieldPositions)
        SaveFieldPosition(QLatin1String(name), s.*field);
    WriteProfileString(kImportSection, QStringLiteral("UniqueField"), s.UniqueField);
}

void CGroupNamesExportState::Load()
{
    Path = GetProfileString(kExportSection, QStringLiteral("Path"), QString());
    Extra = GetProfileString(kExportSection, QStringLiteral("Extra"), QString());
}

void CGroupNamesExportState::Save() const
{
    WriteProfileString(kExportSection, QStringLiteral("Path"), Path);
    WriteProfileString(kExportSection, QStringLiteral("Extra"), Extra);
}

CGroupNamesExportState& GetGroupNamesExportState()
{
    static CGroupNamesExportState state;
    return state;
}
