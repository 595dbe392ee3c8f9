/*
 * Moves the import settings and the export state between the program's records and their profile
 * sections. One list of keys and members serves both directions: ForEachImportValue walks it, and
 * the overloads of ImportReader or ImportWriter decide how each kind of value is read or written.
 * The export state works the same way with ProfileReader and ProfileWriter. Changes to a record
 * reach the profile only through Save.
 */
#include "modes/groupnames/groupnamessettings.h"

#include "foundation/profilefields.h"
#include "platform/profile.h"

#include <array>
#include <utility>

namespace {

// The two sections are spelled differently, one with "GroupNames" and one with "Group Names";
// values already stored are found only under these exact names.
const QString kImportSection = QStringLiteral("GroupNames Import");
const QString kExportSection = QStringLiteral("Group Names Export");

// A field position's parts, each under the position's key with its suffix.
std::array<std::pair<QString, int*>, 3> PositionParts(GroupNamesFieldPosition& position)
{
    // Points into the caller's position, so writing through a pointer changes it. FieldItem, for
    // example, is kept under FieldItem_From, FieldItem_To and FieldItem_No.
    return {{{QStringLiteral("_From"), &position.From},
             {QStringLiteral("_To"), &position.To},
             {QStringLiteral("_No"), &position.No}}};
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

// Every import setting under its key, a choice with the highest it may be: Load reads and
// Save writes this one list.
template <class Settings, class Visit>
void ForEachImportValue(Settings& s, const Visit& visit)
{
    // Settings is const when Save calls and not const when Load does, so these same lines serve
    // the writer's values and the reader's references.
    visit("Path", s.Path);
    visit("FileType", s.FileType, 1);
    visit("FieldDelimitedTab", s.FieldDelimitedTab);
    visit("FieldDelimiter", s.FieldDelimiter);
    visit("SkipFirstLine", s.SkipFirstLine);
    visit("FormGroup", s.FormGroup, 2);
    visit("HaveNamed", s.HaveNamed);
    visit("HaveRowNames", s.HaveRowNames);
    for (const auto& [name, field] : kFieldPositions)
        visit(name, s.*field);
    visit("UniqueField", s.UniqueField);
}

// Reads each value with the one it holds as the fallback; a choice out of range reads as 0.
struct ImportReader {
    void operator()(const char* key, QString& value) const
    {
        value = GetProfileString(kImportSection, QLatin1String(key), value);
    }
    void operator()(const char* key, bool& value) const
    {
        value = GetProfileInt(kImportSection, QLatin1String(key), value ? 1 : 0) != 0;
    }
    void operator()(const char* key, char16_t& value) const
    {
        value = char16_t(GetProfileInt(kImportSection, QLatin1String(key), value));
    }
    void operator()(const char* key, int& value, int highest) const
    {
        value = GetProfileInt(kImportSection, QLatin1String(key), value);
        // FormGroup has 2 as its highest choice, so a stored 5 becomes 0 and not the default 2.
        if (value < 0 || value > highest)
            value = 0;
    }
    void operator()(const char* key, GroupNamesFieldPosition& position) const
    {
        for (auto& [suffix, part] : PositionParts(position))
            *part = GetProfileInt(kImportSection, QLatin1String(key) + suffix, *part);
    }
};

struct ImportWriter {
    void operator()(const char* key, const QString& value) const
    {
        WriteProfileString(kImportSection, QLatin1String(key), value);
    }
    void operator()(const char* key, bool value) const { WriteProfileInt(kImportSection, QLatin1String(key), value ? 1 : 0); }
    // Also takes the char16_t delimiter, which promotes to int: a comma is stored as 44, and the
    // reader casts it back. The highest choice matters only for reading.
    void operator()(const char* key, int value, int = 0) const { WriteProfileInt(kImportSection, QLatin1String(key), value); }
    void operator()(const char* key, const GroupNamesFieldPosition& position) const
    {
        // PositionParts hands out pointers that are not const, so it works on a copy.
        GroupNamesFieldPosition written = position;
        for (auto& [suffix, part] : PositionParts(written))
            WriteProfileInt(kImportSection, QLatin1String(key) + suffix, *part);
    }
};

// Every export value under its entry with its fallback.
template <class State, class Visit>
void ForEachExportValue(State& s, const Visit& visit)
{
    visit("Path", s.Path, QString());
    visit("Extra", s.Extra, QString());
}

} // namespace

CGroupNamesImportSettings& GetGroupNamesImportSettings()
{
    // Holds the defaults from first use until Load runs.
    static CGroupNamesImportSettings settings;
    return settings;
}

void CGroupNamesImportSettings::Load()
{
    // What is not stored reads as the default.
    *this = CGroupNamesImportSettings();
    ForEachImportValue(*this, ImportReader{});
}

void CGroupNamesImportSettings::Save() const
{
    ForEachImportValue(*this, ImportWriter{});
}

void CGroupNamesExportState::Load()
{
    ForEachExportValue(*this, ProfileReader{kExportSection});
}

void CGroupNamesExportState::Save() const
{
    ForEachExportValue(*this, ProfileWriter{kExportSection});
}

CGroupNamesExportState& GetGroupNamesExportState()
{
    static CGroupNamesExportState state;
    return state;
}
