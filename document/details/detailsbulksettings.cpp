/*
 * Holds the settings of the bulk details commands in memory and moves them to and from profile
 * sections. Tables pair each profile name with a pointer to a record member, and the same table
 * drives both reading and writing through overloads chosen by the member's type. Change case,
 * populate and details from images keep one record per kind: loading replaces the records, getters
 * return copies, and setters change memory until a save writes it out. The import settings are a
 * single shared record, handed out by reference, with two numbered field maps stored in
 * subsections of their own.
 */
#include "document/details/detailsbulksettings.h"

#include "document/details/detailsfields.h"
#include "platform/profile.h"

#include <variant>

const char* const DetailsImportSection = "Details Import";

namespace {

const QString kChangeCaseSection = QStringLiteral("Details Change Case");
const QString kPopulateSection = QStringLiteral("Details Populate");
// Only the kinds listed here are loaded from the profile. A new kind needs an entry here and a
// section name in KindSection.
const int kLoadOrder[] = {DetailsKindSubjects, DetailsKindFamilies, DetailsKindFolders};

// How the captions name one object of a kind and the kind's objects; the subjects' words
// stand for any other kind.
struct KindWords {
    int kind;
    const char* word;
    const char* objects;
};

const KindWords kKindWords[] = {
    {DetailsKindSubjects, "subject", "subjects"},
    {DetailsKindFolders, "folder", "folders"},
    // "familes" is how the program has always spelt it.
    {DetailsKindFamilies, "family", "familes"},
};

// The fallback is the first row, so the subjects' row must stay at the top of the table.
const KindWords& WordsOf(int kind)
{
    for (const KindWords& words : kKindWords) {
        if (words.kind == kind)
            return words;
    }
    return kKindWords[0];
}

// Subjects use the base name without a suffix, the others append theirs, as in "Details Populate
// Folders". An unknown kind gives an empty name, which SaveKindSettings takes as having no place
// to be stored.
QString KindSection(const QString& base, int kind)
{
    switch (kind) {
    case DetailsKindFolders:
        return base + QStringLiteral(" Folders");
    case DetailsKindSubjects:
        return base;
    case DetailsKindFamilies:
        return base + QStringLiteral(" Families");
    default:
        return QString();
    }
}

// Stored ranges compare unsigned, so negative numbers fall outside them too.
int InRange(int value, unsigned last)
{
    // With a last value of 2, a stored -1 becomes 4294967295 in the comparison and reads as 0, as
    // does 3. A last value of ~0u lets every number through, negative ones included.
    return unsigned(value) <= last ? value : 0;
}

// One value of a settings record in a profile section, read over the record's own value
// and written back. Texts are written empty rather than null (a null text would delete
// the value), flags as 1 or 0.
void ReadValue(const QString& section, const QString& name, QString& value, unsigned)
{
    // The record's present value serves as the default, so a missing entry leaves it as it was.
    value = GetProfileString(section, name, value);
}

void ReadValue(const QString& section, const QString& name, bool& value, unsigned)
{
    value = GetProfileInt(section, name, value ? 1 : 0) != 0;
}

void ReadValue(const QString& section, const QString& name, int& value, unsigned last)
{
    value = InRange(GetProfileInt(section, name, value), last);
}

// A character is stored as the number of its code unit, a comma as 44, so that tabs and other
// unprintable characters survive the profile.
void ReadValue(const QString& section, const QString& name, QChar& value, unsigned)
{
    value = QChar(ushort(GetProfileInt(section, name, value.unicode())));
}

// Unlike the other overloads, this one does not fall back to the record's own value: numbers
// missing from the profile read as 0.
void ReadValue(const QString& section, const QString& name, ImportColumn& value, unsigned)
{
    value = ReadImportColumn(section, name);
}

void WriteValue(const QString& section, const QString& name, const QString& value)
{
    WriteProfileString(section, name, value.isNull() ? QStringLiteral("") : value);
}

void WriteValue(const QString& section, const QString& name, bool value)
{
    WriteProfileInt(section, name, value ? 1 : 0);
}

void WriteValue(const QString& section, const QString& name, int value)
{
    WriteProfileInt(section, name, value);
}

void WriteValue(const QString& section, const QString& name, QChar value)
{
    WriteProfileInt(section, name, value.unicode());
}

void WriteValue(const QString& section, const QString& name, const ImportColumn& value)
{
    WriteImportColumn(section, name, value);
}

// A value of the record S under its profile name.
template <class S>
struct ProfileField {
    const char* name;
    // The alternative held here selects the ReadValue and WriteValue overloads. A member of a
    // further type needs an alternative here and one overload of each function; changing a member
    // between bool and int also changes how its stored number is treated.
    std::variant<QString S::*, bool S::*, int S::*, QChar S::*, ImportColumn S::*> member;
    unsigned last = ~0u; // a number above this, compared unsigned, reads as 0
    bool written = true; // false: read, never written
};

// The limit is passed for each member, but only the int overload applies it.
template <class S, std::size_t N>
void ReadFields(const QString& section, S& record, const ProfileField<S> (&fields)[N])
{
    for (const ProfileField<S>& field : fields)
        std::visit([&](auto member) { ReadValue(section, QLatin1String(field.name), record.*member, field.last); },
                   field.member);
}

template <class S, std::size_t N>
void WriteFields(const QString& section, const S& record, const ProfileField<S> (&fields)[N])
{
    for (const ProfileField<S>& field : fields) {
        if (field.written)
            std::visit([&](auto member) { WriteValue(section, QLatin1String(field.name), record.*member); },
                       field.member);
    }
}

using CC = ChangeCaseSettings;
// The limit of 2 matches the last mode that ComputeCaseChange handles, so a stored number outside
// the modes falls back to upper case.
const ProfileField<CC> kChangeCaseFields[] = {{"Field", &CC::Field}, {"Type", &CC::Type, 2}};

using PS = PopulateSettings;
// Type is 0 for sequential numbers, 1 for random and 2 for fixed text; Random is 0 for letters
// with digits, 1 for letters and 2 for digits. StartNumber and Length have no limit here, so they
// load as stored, whatever the target type would accept.
const ProfileField<PS> kPopulateFields[] = {
    {"Field", &PS::Field},
    {"Type", &PS::Type, 2},
    {"Random", &PS::Random, 2},
    {"LeadingZeros", &PS::LeadingZeros},
    {"MixedCase", &PS::MixedCase},
    {"StartNumber", &PS::StartNumber},
    {"Length", &PS::Length},
    {"Prefix", &PS::Prefix},
    {"Fixed", &PS::Fixed},
    {"Overwrite", &PS::Overwrite},
    {"FolderOnly", &PS::FolderOnly},
    {"SelectedOnly", &PS::SelectedOnly},
};

using FI = DetailsFromImagesSettings;
// These entries lie in the same sections as the populate settings. The names of the two tables
// must therefore stay distinct, or one save would overwrite the other's values.
const ProfileField<FI> kFromImagesFields[] = {
    {"UseImageNo", &FI::UseImageNo},
    {"ImageNoField", &FI::ImageNoField},
    {"UseImageTag", &FI::UseImageTag},
    {"ImageTagField", &FI::ImageTagField},
    {"UseImageFilename", &FI::UseImageFilename},
    {"ImageFilenameField", &FI::ImageFilenameField},
    {"MatchFaces", &FI::MatchFaces},
    {"MatchFacesExisting", &FI::MatchFacesExisting},
};

// The field maps are read and written apart from these.
using DI = DetailsImportSettings;
// FieldLineBreak is taken from the profile but never written back, so a change made to it in
// memory lasts only until the program ends. Its ~0u sets no limit and is spelt out just to reach
// the flag after it.
const ProfileField<DI> kImportFields[] = {
    {"Path", &DI::Path},
    {"FileType", &DI::FileType, 1},
    {"FieldDelimitedTab", &DI::FieldDelimitedTab},
    {"FieldDelimiter", &DI::FieldDelimiter},
    {"FieldLineBreak", &DI::FieldLineBreak, ~0u, false},
    {"SkipFirstLine", &DI::SkipFirstLine},
    {"FieldKey", &DI::FieldKey},
    {"FieldImage", &DI::FieldImage},
    {"MatchBy", &DI::MatchBy, 1},
    {"MatchImage", &DI::MatchImage, 3},
    {"Different", &DI::Different, 3},
    {"FieldItem", &DI::FieldItem},
    {"FieldFolder", &DI::FieldFolder},
    {"FieldFolder2", &DI::FieldFolder2},
    {"FieldFamily", &DI::FieldFamily},
    {"FieldLabel", &DI::FieldLabel},
    {"ImportPose", &DI::ImportPose},
    {"FieldPose", &DI::FieldPose},
    {"ImportPrimary", &DI::ImportPrimary},
    {"FieldPrimary", &DI::FieldPrimary},
    {"ImportCropping", &DI::ImportCropping},
    {"FieldCropping", &DI::FieldCropping},
    {"ImportCorrections", &DI::ImportCorrections},
    {"FieldCorrections", &DI::FieldCorrections},
    {"ImportMask", &DI::ImportMask},
    {"FieldMask", &DI::FieldMask},
    {"ImportBackground", &DI::ImportBackground},
    {"FieldBackground", &DI::FieldBackground},
    {"ImportChromakey", &DI::ImportChromakey},
    {"FieldChromakey", &DI::FieldChromakey},
    {"ImportChromaProtect", &DI::ImportChromaProtect},
    {"FieldChromaProtect", &DI::FieldChromaProtect},
    {"ImportOrder", &DI::ImportOrder},
    {"FieldOrder", &DI::FieldOrder},
    {"ImportRetouch", &DI::ImportRetouch},
    {"FieldRetouch", &DI::FieldRetouch},
    {"ItemMatchImage", &DI::ItemMatchImage},
    {"ItemUniqueField", &DI::ItemUniqueField},
    {"FormGroup", &DI::FormGroup, 2},
    {"FormGroupNamed", &DI::FormGroupNamed},
    {"FormGroupRowNames", &DI::FormGroupRowNames},
    {"FieldGroupRowAndPosition", &DI::FieldGroupRowAndPosition},
    {"FieldGroupRow", &DI::FieldGroupRow},
    {"FieldGroupRowPosition", &DI::FieldGroupRowPosition},
    {"FieldGroupNamed", &DI::FieldGroupNamed},
    {"FieldGroupRowName", &DI::FieldGroupRowName},
};

// The settings of each kind (DetailsKind...), one table for each record type.
template <class S>
std::map<int, S>& KindTable()
{
    // One map exists for each record type, created on first use. Populate and details from images
    // thus have separate maps although they share profile sections.
    static std::map<int, S> table;
    return table;
}

template <class S>
S GetKindSettings(int kind)
{
    // Looks the kind up without inserting it. Indexing the map would add a default record for a
    // kind that was merely asked about, and the next save would write it.
    const auto found = KindTable<S>().find(kind);
    return found == KindTable<S>().end() ? S() : found->second;
}

// Kinds 2, 4, 1 in this order, each over the defaults.
template <class S, std::size_t N>
void LoadKindSettings(QString (*section)(int), const ProfileField<S> (&fields)[N])
{
    for (int kind : kLoadOrder) {
        // A fresh record for each kind, so that an entry missing from one section takes the
        // default and not the value of the kind loaded before.
        S settings;
        ReadFields(section(kind), settings, fields);
        KindTable<S>()[kind] = settings;
    }
}

// Every kind of the table in ascending order; a kind without a section is left out.
template <class S, std::size_t N>
void SaveKindSettings(QString (*section)(int), const ProfileField<S> (&fields)[N])
{
    for (const auto& entry : KindTable<S>()) {
        const QString name = section(entry.first);
        // Settings may be set for a kind without a section; they then live in memory only.
        if (!name.isEmpty())
            WriteFields(name, entry.second, fields);
    }
}

QString ImportSection()
{
    return QLatin1String(DetailsImportSection);
}

// The backslash nests the maps below the import section, as in "Details Import\FieldMapItem\IDs".
QString FieldMapSection(const char* subkey)
{
    return ImportSection() + QStringLiteral("\\FieldMapItem\\") + QLatin1String(subkey);
}

// Entries are numbered from 1 to Count, and a count of 0 or less reads nothing. They are added to
// what the map already holds; when two stored keys convert to the same key, the later number wins.
template <class Key, class ToKey>
void LoadFieldMap(const QString& section, std::map<Key, ImportColumn>& map, ToKey toKey)
{
    const int count = GetProfileInt(section, QStringLiteral("Count"), 0);
    for (int n = 1; n <= count; ++n) {
        const QString key = GetProfileString(section, QStringLiteral("Key%1").arg(n));
        map[toKey(key)] = ReadImportColumn(section, QStringLiteral("Field%1").arg(n));
    }
}

template <class Key, class ToText>
void SaveFieldMap(const QString& section, const std::map<Key, ImportColumn>& map, ToText toText)
{
    // Must be read before the new count is written below, as it is the only record of how many
    // entries the previous save left.
    const int oldCount = GetProfileInt(section, QStringLiteral("Count"), 0);
    int n = 0;
    for (const auto& entry : map) {
        ++n;
        WriteProfileString(section, QStringLiteral("Key%1").arg(n), toText(entry.first));
        WriteImportColumn(section, QStringLiteral("Field%1").arg(n), entry.second);
    }
    WriteProfileInt(section, QStringLiteral("Count"), n);
    // Clears the leftovers of a longer list: with 5 entries stored and 3 now, numbers 4 and 5 are
    // cleared.
    for (int old = n + 1; old <= oldCount; ++old) {
        DeleteProfileEntry(section, QStringLiteral("Key%1").arg(old));
        WriteImportColumn(section, QStringLiteral("Field%1").arg(old), ImportColumn());
    }
}

} // namespace

QString DetailsKindWord(int kind)
{
    return QLatin1String(WordsOf(kind).word);
}

QString DetailsKindObjects(int kind)
{
    return QLatin1String(WordsOf(kind).objects);
}

// Change case

QString ChangeCaseSection(int kind)
{
    return KindSection(kChangeCaseSection, kind);
}

// Returns a copy; changes to it take effect through SetChangeCaseSettings and reach the profile at
// the next save.
ChangeCaseSettings GetChangeCaseSettings(int kind)
{
    return GetKindSettings<ChangeCaseSettings>(kind);
}

void SetChangeCaseSettings(int kind, const ChangeCaseSettings& settings)
{
    KindTable<ChangeCaseSettings>()[kind] = settings;
}

void LoadChangeCaseSettings()
{
    LoadKindSettings(ChangeCaseSection, kChangeCaseFields);
}

void SaveChangeCaseSettings()
{
    SaveKindSettings(ChangeCaseSection, kChangeCaseFields);
}

// Populate

QString PopulateSection(int kind)
{
    return KindSection(kPopulateSection, kind);
}

PopulateSettings GetPopulateSettings(int kind)
{
    return GetKindSettings<PopulateSettings>(kind);
}

void SetPopulateSettings(int kind, const PopulateSettings& settings)
{
    KindTable<PopulateSettings>()[kind] = settings;
}

// Works on any section the caller names and starts from the defaults, leaving the records kept per
// kind untouched.
PopulateSettings ReadPopulateSettings(const QString& section)
{
    PopulateSettings settings;
    ReadFields(section, settings, kPopulateFields);
    return settings;
}

void WritePopulateSettings(const QString& section, const PopulateSettings& settings)
{
    WriteFields(section, settings, kPopulateFields);
}

void LoadPopulateSettings()
{
    LoadKindSettings(PopulateSection, kPopulateFields);
}

void SavePopulateSettings()
{
    SaveKindSettings(PopulateSection, kPopulateFields);
}

// Details from images

DetailsFromImagesSettings GetDetailsFromImagesSettings(int kind)
{
    return GetKindSettings<DetailsFromImagesSettings>(kind);
}

void SetDetailsFromImagesSettings(int kind, const DetailsFromImagesSettings& settings)
{
    KindTable<DetailsFromImagesSettings>()[kind] = settings;
}

void LoadDetailsFromImagesSettings()
{
    // Reads the populate sections with the other table. Each save writes the names of its own
    // table and leaves the rest of the section alone.
    LoadKindSettings(PopulateSection, kFromImagesFields);
}

void SaveDetailsFromImagesSettings()
{
    SaveKindSettings(PopulateSection, kFromImagesFields);
}

// Details import

ImportColumn DetailsImportSettings::GetImportFieldColumn(const QString& fieldName) const
{
    // The map is keyed by NameKey of the field name, so each lookup and change must convert the
    // name the same way. A field without an entry gives a default column.
    const auto found = FieldMapItem.byName.find(CDetailsFields::NameKey(fieldName));
    return found == FieldMapItem.byName.end() ? ImportColumn() : found->second;
}

void DetailsImportSettings::SetImportFieldColumn(const QString& fieldName, const ImportColumn& column)
{
    const QString key = CDetailsFields::NameKey(fieldName);
    // Setting an unconfigured column removes the field's entry, so the map does not collect fields
    // without a column. The map by id is not touched.
    if (column.IsConfigured())
        FieldMapItem.byName[key] = column;
    else
        FieldMapItem.byName.erase(key);
}

// The one record that the load and save functions without arguments work on. Callers get a
// reference, so their changes are seen at once by everyone who uses it.
DetailsImportSettings& GetDetailsImportSettings()
{
    static DetailsImportSettings settings;
    return settings;
}

// A column takes three entries, for example "Field1_From", "Field1_To" and "Field1_No".
ImportColumn ReadImportColumn(const QString& section, const QString& name)
{
    ImportColumn column;
    column.From = GetProfileInt(section, name + QStringLiteral("_From"), 0);
    column.To = GetProfileInt(section, name + QStringLiteral("_To"), 0);
    column.No = GetProfileInt(section, name + QStringLiteral("_No"), 0);
    return column;
}

void WriteImportColumn(const QString& section, const QString& name, const ImportColumn& column)
{
    // A zero deletes the entry instead of being stored. ReadImportColumn takes a missing entry as
    // 0, so the column reads back the same and unused columns leave nothing in the profile.
    const auto write = [&](const QString& entry, int value) {
        if (value != 0)
            WriteProfileInt(section, entry, value);
        else
            DeleteProfileEntry(section, entry);
    };
    write(name + QStringLiteral("_From"), column.From);
    write(name + QStringLiteral("_To"), column.To);
    write(name + QStringLiteral("_No"), column.No);
}

void LoadDetailsImportSettings()
{
    LoadDetailsImportSettings(GetDetailsImportSettings());
}

void SaveDetailsImportSettings()
{
    SaveDetailsImportSettings(GetDetailsImportSettings());
}

// Reads over the record passed in without resetting it, so plain values missing from the profile
// keep what the caller had set.
void LoadDetailsImportSettings(DetailsImportSettings& settings)
{
    ReadFields(ImportSection(), settings, kImportFields);
    LoadFieldMap(FieldMapSection("IDs"), settings.FieldMapItem.byId, [](const QString& key) { return CObjectID(key); });
    // Stored names pass through NameKey again, so that they match the keys used by
    // GetImportFieldColumn even if the profile holds them in another form.
    LoadFieldMap(FieldMapSection("Names"), settings.FieldMapItem.byName,
                 [](const QString& key) { return CDetailsFields::NameKey(key); });
}

void SaveDetailsImportSettings(const DetailsImportSettings& settings)
{
    WriteFields(ImportSection(), settings, kImportFields);
    SaveFieldMap(FieldMapSection("IDs"), settings.FieldMapItem.byId, [](const CObjectID& id) { return id.toQString(); });
    // The map's keys are already in NameKey form and are written as they are; the original
    // spelling of the field name is not kept.
    SaveFieldMap(FieldMapSection("Names"), settings.FieldMapItem.byName, [](const QString& key) { return key; });
}
