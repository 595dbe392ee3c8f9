/*
 * Keeps the export's choices between runs in the profile and sets the name fields of the run at
 * hand. ForEachValue lists the plain values once; Load passes it a Reader and Save a Writer, so
 * both use the same key for a value. WhatImages and TransparencyColor stand outside that list
 * because they need a fallback or a conversion of their own. GetExportSettings gives one shared
 * object, which holds the defaults until Load or a caller changes it.
 */
#include "export/exportsettings.h"

#include "platform/profile.h"

namespace {

// Key stems in enum order: SchoolPeriod (1) is stored as PeriodField_On and PeriodField_Name.
// Changing a stem loses touch with values already stored under it.
const char* const kSchoolKeys[kSchoolFieldCount] = {"HomeRoomField", "PeriodField",     "TeacherField",
                                                    "TrackField",    "DepartmentField", "TitleField"};

// Reads a value in place; a missing one keeps the value in memory.
struct Reader {
    // Only a reference, so the visitor must not outlive the section string it was made with.
    const QString& section;
    void operator()(const QString& name, bool& value) const
    {
        value = GetProfileInt(section, name, value ? 1 : 0) != 0;
    }
    void operator()(const QString& name, int& value) const { value = GetProfileInt(section, name, value); }
    void operator()(const QString& name, QString& value) const { value = GetProfileString(section, name, value); }
};

struct Writer {
    const QString& section;
    void operator()(const QString& name, bool value) const { WriteProfileInt(section, name, value ? 1 : 0); }
    void operator()(const QString& name, int value) const { WriteProfileInt(section, name, value); }
    void operator()(const QString& name, const QString& value) const
    {
        WriteProfileString(section, name, value.isNull() ? QStringLiteral("") : value);
    }
};

// The values kept as they are, each under its name: Load reads and Save writes this one list.
template <class Settings, class Visit>
void ForEachValue(Settings& s, const Visit& visit)
{
    // Settings is deduced as const from Save and as non-const from Load, where the Reader needs
    // references it can assign to.
    visit(QStringLiteral("Path"), s.Path);
    visit(QStringLiteral("TypeCategory"), s.TypeCategory);
    visit(QStringLiteral("TypeIndex"), s.TypeIndex);
    visit(QStringLiteral("Greyscale"), s.Greyscale);
    visit(QStringLiteral("Larger"), s.Larger);
    visit(QStringLiteral("DOSFilenames"), s.DOSFilenames);
    visit(QStringLiteral("ImageView"), s.ImageView);
    visit(QStringLiteral("TransparencyUse"), s.TransparencyUse);
    visit(QStringLiteral("UseDrafts"), s.UseDrafts);
    visit(QStringLiteral("Utf8TextFiles"), s.Utf8TextFiles);
    visit(QStringLiteral("LabName"), s.LabName);
    visit(QStringLiteral("LabLocation"), s.LabLocation);
    visit(QStringLiteral("LabContactName"), s.LabContactName);
    visit(QStringLiteral("LabContactEmail"), s.LabContactEmail);
    visit(QStringLiteral("LabContactPhone"), s.LabContactPhone);
    visit(QStringLiteral("LabComment"), s.LabComment);
    for (int i = 0; i < kSchoolFieldCount; ++i) {
        const QString key = QString::fromLatin1(kSchoolKeys[i]);
        visit(key + QStringLiteral("_On"), s.SchoolFields[size_t(i)].on);
        visit(key + QStringLiteral("_Name"), s.SchoolFields[size_t(i)].name);
    }
}

const char* const kImageChoices[kImageChoiceCount] = {"primary only", "with pose(s)", "all", "selected", "filtered"};

} // namespace

QString ExportImageChoiceText(int whatImages)
{
    // Values outside the table are clamped: -1 gives "primary only" and 9 gives "filtered".
    return QString::fromLatin1(kImageChoices[qBound(0, whatImages, kImageChoiceCount - 1)]);
}

CExport::CExport(CTheDocument* document) : m_document(document) {}

CExport::~CExport() = default;

void CExport::SetWholeNameField(const CObjectID& field)
{
    // Choosing one mode clears the ids of the other, here and in SetNameFields, so no stale field
    // is left behind.
    nameMode = 1;
    wholeNameField = field;
    lastNameField = CObjectID();
    firstNameField = CObjectID();
}

void CExport::SetNameFields(const CObjectID& last, const CObjectID& first)
{
    nameMode = 0;
    lastNameField = last;
    firstNameField = first;
    wholeNameField = CObjectID();
}

void CExportSettings::Load(const QString& section)
{
    ForEachValue(*this, Reader{section});
    const int poses = GetProfileInt(section, QStringLiteral("Poses"), 0);
    // Unlike the listed values, a missing WhatImages does not keep the one in memory: without a
    // stored Poses it becomes 0.
    WhatImages = GetProfileInt(section, QStringLiteral("WhatImages"), poses != 0 ? 1 : 0);
    // The profile holds an int, so the colour is cast both ways: 0xFFFFFFFF is stored as -1 and
    // comes back with the same bits.
    TransparencyColor = DWORD(GetProfileInt(section, QStringLiteral("TransparencyColor"), int(TransparencyColor)));
}

void CExportSettings::Save(const QString& section) const
{
    ForEachValue(*this, Writer{section});
    DeleteProfileEntry(section, QStringLiteral("Poses"));
    WriteProfileInt(section, QStringLiteral("WhatImages"), WhatImages);
    WriteProfileInt(section, QStringLiteral("TransparencyColor"), int(TransparencyColor));
}

CExportSettings& GetExportSettings()
{
    static CExportSettings settings;
    return settings;
}
