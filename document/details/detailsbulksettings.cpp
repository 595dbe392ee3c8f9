#include "document/details/detailsbulksettings.h"

#include "document/details/detailsfields.h"
#include "platform/profile.h"

const char* const DetailsImportSection = "Details Import";

namespace {

const QString kChangeCaseSection = QStringLiteral("Details Change Case");
const QString kPopulateSection = QStringLiteral("Details Populate");
const int kLoadOrder[] = {DetailsKindSubjects, DetailsKindFamilies, DetailsKindFolders};

std::map<int, ChangeCaseSettings>& ChangeCaseTable()
{
    static std::map<int, ChangeCaseSettings> table;
    return table;
}

std::map<int, PopulateSettings>& PopulateTable()
{
    static std::map<int, PopulateSettings> table;
    return table;
}

std::map<int, DetailsFromImagesSettings>& FromImagesTable()
{
    static std::map<int, DetailsFromImagesSettings> table;
    return table;
}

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
    return unsigned(value) <= last ? value : 0;
}

bool ReadBool(const QString& section, const char* name, bool value)
{
    return GetProfileInt(section, QLatin1String(name), value ? 1 : 0) != 0;
}

void WriteBool(const QString& section, const char* name, bool value)
{
    WriteProfileInt(section, QLatin1String(name), value ? 1 : 0);
}

QString ImportSection()
{
    return QLatin1String(DetailsImportSection);
}

QString FieldMapSection(const char* subkey)
{
    return ImportSection() + QStringLiteral("\\FieldMapItem\\") + QLatin1String(subkey);
}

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
    const int oldCount = GetProfileInt(section, QStringLiteral("Count"), 0);
    int n = 0;
    for (const auto& entry : map) {
        ++n;
        WriteProfileString(section, QStringLiteral("Key%1").arg(n), toText(entry.first));
        WriteImportColumn(section, QStringLiteral("Field%1").arg(n), entry.second);
    }
    WriteProfileInt(section, QStringLiteral("Count"), n);
    for (int old = n + 1; old <= oldCount; ++old) {
        DeleteProfileEntry(section, QStringLiteral("Key%1").arg(old));
        WriteImportColumn(section, QStringLiteral("Field%1").arg(old), ImportColumn());
    }
}

} // namespace

QString DetailsKindWord(int kind)
{
    switch (kind) {
    case DetailsKindFolders:
        return QStringLiteral("folder");
    case DetailsKindFamilies:
        return QStringLiteral("family");
    default:
        return QStringLiteral("subject");
    }
}

// Change case

QString ChangeCaseSection(int kind)
{
    return KindSection(kChangeCaseSection, kind);
}

ChangeCaseSettings GetChangeCaseSettings(int kind)
{
    const auto found = ChangeCaseTable().find(kind);
    return found == ChangeCaseTable().end() ? ChangeCaseSettings() : found->second;
}

void SetChangeCaseSettings(int kind, const ChangeCaseSettings& settings)
{
    ChangeCaseTable()[kind] = settings;
}

void LoadChangeCaseSettings()
{
    for (int kind : kLoadOrder) {
        const QString section = ChangeCaseSection(kind);
        ChangeCaseSettings settings;
        settings.Field = GetProfileString(section, QStringLiteral("Field"));
        settings.Type = InRange(GetProfileInt(section, QStringLiteral("Type"), 0), 2);
        ChangeCaseTable()[kind] = settings;
    }
}

void SaveChangeCaseSettings()
{
    for (const auto& entry : ChangeCaseTable()) {
        const QString section = ChangeCaseSection(entry.first);
        if (section.isEmpty())
            continue;
        WriteProfileString(section, QStringLiteral("Field"), entry.second.Field.isNull() ? QStringLiteral("")
                                                                                         : entry.second.Field);
        WriteProfileInt(section, QStringLiteral("Type"), entry.second.Type);
    }
}

// Populate

QString PopulateSection(int kind)
{
    return KindSection(kPopulateSection, kind);
}

PopulateSettings GetPopulateSettings(int kind)
{
    const auto found = PopulateTable().find(kind);
    return found == PopulateTable().end() ? PopulateSettings() : found->second;
}

void SetPopulateSettings(int kind, const PopulateSettings& settings)
{
    PopulateTable()[kind] = settings;
}

PopulateSettings ReadPopulateSettings(const QString& section)
{
    PopulateSettings s;
    s.Field = GetProfileString(section, QStringLiteral("Field"), s.Field);
    s.Type = InRange(GetProfileInt(section, QStringLiteral("Type"), s.Type), 2);
    s.Random = InRange(GetProfileInt(section, QStringLiteral("Random"), s.Random), 2);
    s.LeadingZeros = ReadBool(section, "LeadingZeros", s.LeadingZeros);
    s.MixedCase = ReadBool(section, "MixedCase", s.MixedCase);
    s.StartNumber = GetProfileInt(section, QStringLiteral("StartNumber"), s.StartNumber);
    s.Length = GetProfileInt(section, QStringLiteral("Length"), s.Length);
    s.Prefix = GetProfileString(section, QStringLiteral("Prefix"), s.Prefix);
    s.Fixed = GetProfileString(section, QStringLiteral("Fixed"), s.Fixed);
    s.Overwrite = ReadBool(section, "Overwrite", s.Overwrite);
    s.FolderOnly = ReadBool(section, "FolderOnly", s.FolderOnly);
    s.SelectedOnly = ReadBool(section, "SelectedOnly", s.SelectedOnly);
    return s;
}

void WritePopulateSettings(const QString& section, const PopulateSettings& s)
{
    // A null text would delete the value; an empty one is a value.
    const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    WriteProfileString(section, QStringLiteral("Field"), text(s.Field));
    WriteProfileInt(section, QStringLiteral("Type"), s.Type);
    WriteProfileInt(section, QStringLiteral("Random"), s.Random);
    WriteBool(section, "LeadingZeros", s.LeadingZeros);
    WriteBool(section, "MixedCase", s.MixedCase);
    WriteProfileInt(section, QStringLiteral("StartNumber"), s.StartNumber);
    WriteProfileInt(section, QStringLiteral("Length"), s.Length);
    WriteProfileString(section, QStringLiteral("Prefix"), text(s.Prefix));
    WriteProfileString(section, QStringLiteral("Fixed"), text(s.Fixed));
    WriteBool(section, "Overwrite", s.Overwrite);
    WriteBool(section, "FolderOnly", s.FolderOnly);
    WriteBool(section, "SelectedOnly", s.SelectedOnly);
}

void LoadPopulateSettings()
{
    for (int kind : kLoadOrder)
        PopulateTable()[kind] = ReadPopulateSettings(PopulateSection(kind));
}

void SavePopulateSettings()
{
    for (const auto& entry : PopulateTable()) {
        const QString section = PopulateSection(entry.first);
        if (!section.isEmpty())
            WritePopulateSettings(section, entry.second);
    }
}

// Details from images

DetailsFromImagesSettings GetDetailsFromImagesSettings(int kind)
{
    const auto found = FromImagesTable().find(kind);
    return found == FromImagesTable().end() ? DetailsFromImagesSettings() : found->second;
}

void SetDetailsFromImagesSettings(int kind, const DetailsFromImagesSettings& settings)
{
    FromImagesTable()[kind] = settings;
}

void LoadDetailsFromImagesSettings()
{
    for (int kind : kLoadOrder) {
        const QString section = PopulateSection(kind);
        DetailsFromImagesSettings s;
        s.UseImageNo = ReadBool(section, "UseImageNo", s.UseImageNo);
        s.ImageNoField = GetProfileString(section, QStringLiteral("ImageNoField"), s.ImageNoField);
        s.UseImageTag = ReadBool(section, "UseImageTag", s.UseImageTag);
        s.ImageTagField = GetProfileString(section, QStringLiteral("ImageTagField"), s.ImageTagField);
        s.UseImageFilename = ReadBool(section, "UseImageFilename", s.UseImageFilename);
        s.ImageFilenameField = GetProfileString(section, QStringLiteral("ImageFilenameField"), s.ImageFilenameField);
        s.MatchFaces = ReadBool(section, "MatchFaces", s.MatchFaces);
        s.MatchFacesExisting = ReadBool(section, "MatchFacesExisting", s.MatchFacesExisting);
        FromImagesTable()[kind] = s;
    }
}

void SaveDetailsFromImagesSettings()
{
    // A null text would delete the value; an empty one is a value.
    const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    for (const auto& entry : FromImagesTable()) {
        const QString section = PopulateSection(entry.first);
        if (section.isEmpty())
            continue;
        const DetailsFromImagesSettings& s = entry.second;
        WriteBool(section, "UseImageNo", s.UseImageNo);
        WriteProfileString(section, QStringLiteral("ImageNoField"), text(s.ImageNoField));
        WriteBool(section, "UseImageTag", s.UseImageTag);
        WriteProfileString(section, QStringLiteral("ImageTagField"), text(s.ImageTagField));
        WriteBool(section, "UseImageFilename", s.UseImageFilename);
        WriteProfileString(section, QStringLiteral("ImageFilenameField"), text(s.ImageFilenameField));
        WriteBool(section, "MatchFaces", s.MatchFaces);
        WriteBool(section, "MatchFacesExisting", s.MatchFacesExisting);
    }
}

// Details import

ImportColumn DetailsImportSettings::GetImportFieldColumn(const QString& fieldName) const
{
    const auto found = FieldMapItem.byName.find(CDetailsFields::NameKey(fieldName));
    return found == FieldMapItem.byName.end() ? ImportColumn() : found->second;
}

void DetailsImportSettings::SetImportFieldColumn(const QString& fieldName, const ImportColumn& column)
{
    const QString key = CDetailsFields::NameKey(fieldName);
    if (column.IsConfigured())
        FieldMapItem.byName[key] = column;
    else
        FieldMapItem.byName.erase(key);
}

DetailsImportSettings& GetDetailsImportSettings()
{
    static DetailsImportSettings settings;
    return settings;
}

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

void LoadDetailsImportSettings(DetailsImportSettings& s)
{
    const QString section = ImportSection();
    const auto readInt = [&](const char* name, int value) { return GetProfileInt(section, QLatin1String(name), value); };
    const auto readBool = [&](const char* name, bool value) { return ReadBool(section, name, value); };
    const auto readColumn = [&](const char* name) { return ReadImportColumn(section, QLatin1String(name)); };

    s.Path = GetProfileString(section, QStringLiteral("Path"), s.Path);
    s.FileType = InRange(readInt("FileType", s.FileType), 1);
    s.FieldDelimitedTab = readBool("FieldDelimitedTab", s.FieldDelimitedTab);
    s.FieldDelimiter = QChar(ushort(readInt("FieldDelimiter", s.FieldDelimiter.unicode())));
    s.FieldLineBreak = QChar(ushort(readInt("FieldLineBreak", s.FieldLineBreak.unicode())));
    s.SkipFirstLine = readBool("SkipFirstLine", s.SkipFirstLine);
    s.FieldKey = readColumn("FieldKey");
    s.FieldImage = readColumn("FieldImage");
    LoadFieldMap(FieldMapSection("IDs"), s.FieldMapItem.byId, [](const QString& key) { return CObjectID(key); });
    LoadFieldMap(FieldMapSection("Names"), s.FieldMapItem.byName,
                 [](const QString& key) { return CDetailsFields::NameKey(key); });
    s.MatchBy = InRange(readInt("MatchBy", s.MatchBy), 1);
    s.MatchImage = InRange(readInt("MatchImage", s.MatchImage), 3);
    s.Different = InRange(readInt("Different", s.Different), 3);
    s.FieldItem = readColumn("FieldItem");
    s.FieldFolder = readColumn("FieldFolder");
    s.FieldFolder2 = readColumn("FieldFolder2");
    s.FieldFamily = readColumn("FieldFamily");
    s.FieldLabel = readColumn("FieldLabel");
    s.ImportPose = readBool("ImportPose", s.ImportPose);
    s.FieldPose = readColumn("FieldPose");
    s.ImportPrimary = readBool("ImportPrimary", s.ImportPrimary);
    s.FieldPrimary = readColumn("FieldPrimary");
    s.ImportCropping = readBool("ImportCropping", s.ImportCropping);
    s.FieldCropping = readColumn("FieldCropping");
    s.ImportCorrections = readBool("ImportCorrections", s.ImportCorrections);
    s.FieldCorrections = readColumn("FieldCorrections");
    s.ImportMask = readBool("ImportMask", s.ImportMask);
    s.FieldMask = readColumn("FieldMask");
    s.ImportBackground = readBool("ImportBackground", s.ImportBackground);
    s.FieldBackground = readColumn("FieldBackground");
    s.ImportChromakey = readBool("ImportChromakey", s.ImportChromakey);
    s.FieldChromakey = readColumn("FieldChromakey");
    s.ImportChromaProtect = readBool("ImportChromaProtect", s.ImportChromaProtect);
    s.FieldChromaProtect = readColumn("FieldChromaProtect");
    s.ImportOrder = readInt("ImportOrder", s.ImportOrder);
    s.FieldOrder = readColumn("FieldOrder");
    s.ImportRetouch = readBool("ImportRetouch", s.ImportRetouch);
    s.FieldRetouch = readColumn("FieldRetouch");
    s.ItemMatchImage = readBool("ItemMatchImage", s.ItemMatchImage);
    s.ItemUniqueField = GetProfileString(section, QStringLiteral("ItemUniqueField"), s.ItemUniqueField);
    s.FormGroup = InRange(readInt("FormGroup", s.FormGroup), 2);
    s.FormGroupNamed = readBool("FormGroupNamed", s.FormGroupNamed);
    s.FormGroupRowNames = readBool("FormGroupRowNames", s.FormGroupRowNames);
    s.FieldGroupRowAndPosition = readColumn("FieldGroupRowAndPosition");
    s.FieldGroupRow = readColumn("FieldGroupRow");
    s.FieldGroupRowPosition = readColumn("FieldGroupRowPosition");
    s.FieldGroupNamed = readColumn("FieldGroupNamed");
    s.FieldGroupRowName = readColumn("FieldGroupRowName");
}

void SaveDetailsImportSettings(const DetailsImportSettings& s)
{
    const QString section = ImportSection();
    const auto writeInt = [&](const char* name, int value) { WriteProfileInt(section, QLatin1String(name), value); };
    const auto writeBool = [&](const char* name, bool value) { WriteBool(section, name, value); };
    const auto writeColumn = [&](const char* name, const ImportColumn& column) {
        WriteImportColumn(section, QLatin1String(name), column);
    };
    const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };

    WriteProfileString(section, QStringLiteral("Path"), text(s.Path));
    writeInt("FileType", s.FileType);
    writeBool("FieldDelimitedTab", s.FieldDelimitedTab);
    writeInt("FieldDelimiter", s.FieldDelimiter.unicode());
    writeBool("SkipFirstLine", s.SkipFirstLine);
    writeColumn("FieldKey", s.FieldKey);
    writeColumn("FieldImage", s.FieldImage);
    SaveFieldMap(FieldMapSection("IDs"), s.FieldMapItem.byId, [](const CObjectID& id) { return id.toQString(); });
    SaveFieldMap(FieldMapSection("Names"), s.FieldMapItem.byName, [](const QString& key) { return key; });
    writeInt("MatchBy", s.MatchBy);
    writeInt("MatchImage", s.MatchImage);
    writeInt("Different", s.Different);
    writeColumn("FieldItem", s.FieldItem);
    writeColumn("FieldFolder", s.FieldFolder);
    writeColumn("FieldFolder2", s.FieldFolder2);
    writeColumn("FieldFamily", s.FieldFamily);
    writeColumn("FieldLabel", s.FieldLabel);
    writeBool("ImportPose", s.ImportPose);
    writeColumn("FieldPose", s.FieldPose);
    writeBool("ImportPrimary", s.ImportPrimary);
    writeColumn("FieldPrimary", s.FieldPrimary);
    writeBool("ImportCropping", s.ImportCropping);
    writeColumn("FieldCropping", s.FieldCropping);
    writeBool("ImportCorrections", s.ImportCorrections);
    writeColumn("FieldCorrections", s.FieldCorrections);
    writeBool("ImportMask", s.ImportMask);
    writeColumn("FieldMask", s.FieldMask);
    writeBool("ImportBackground", s.ImportBackground);
    writeColumn("FieldBackground", s.FieldBackground);
    writeBool("ImportChromakey", s.ImportChromakey);
    writeColumn("FieldChromakey", s.FieldChromakey);
    writeBool("ImportChromaProtect", s.ImportChromaProtect);
    writeColumn("FieldChromaProtect", s.FieldChromaProtect);
    writeInt("ImportOrder", s.ImportOrder);
    writeColumn("FieldOrder", s.FieldOrder);
    writeBool("ImportRetouch", s.ImportRetouch);
    writeColumn("FieldRetouch", s.FieldRetouch);
    writeBool("ItemMatchImage", s.ItemMatchImage);
    WriteProfileString(section, QStringLiteral("ItemUniqueField"), text(s.ItemUniqueField));
    writeInt("FormGroup", s.FormGroup);
    writeBool("FormGroupNamed", s.FormGroupNamed);
    writeBool("FormGroupRowNames", s.FormGroupRowNames);
    writeColumn("FieldGroupRowAndPosition", s.FieldGroupRowAndPosition);
    writeColumn("FieldGroupRow", s.FieldGroupRow);
    writeColumn("FieldGroupRowPosition", s.FieldGroupRowPosition);
    writeColumn("FieldGroupNamed", s.FieldGroupNamed);
    writeColumn("FieldGroupRowName", s.FieldGroupRowName);
}
