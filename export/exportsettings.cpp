#include "export/exportsettings.h"

#include "platform/profile.h"

namespace {

const char* const kSchoolKeys[kSchoolFieldCount] = {"HomeRoomField", "PeriodField",     "TeacherField",
                                                    "TrackField",    "DepartmentField", "TitleField"};

struct Reader {
    const QString& section;
    bool Flag(const char* name, bool value) const
    {
        return GetProfileInt(section, QString::fromLatin1(name), value ? 1 : 0) != 0;
    }
    int Int(const char* name, int value) const { return GetProfileInt(section, QString::fromLatin1(name), value); }
    QString Text(const char* name, const QString& value) const
    {
        return GetProfileString(section, QString::fromLatin1(name), value);
    }
};

struct Writer {
    const QString& section;
    void Flag(const char* name, bool value) const { WriteProfileInt(section, QString::fromLatin1(name), value ? 1 : 0); }
    void Int(const char* name, int value) const { WriteProfileInt(section, QString::fromLatin1(name), value); }
    void Text(const char* name, const QString& value) const
    {
        WriteProfileString(section, QString::fromLatin1(name), value.isNull() ? QStringLiteral("") : value);
    }
};

} // namespace

CExport::CExport(CTheDocument* document) : m_document(document) {}

CExport::~CExport() = default;

void CExport::SetWholeNameField(const CObjectID& field)
{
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
    const Reader r{section};
    Path = r.Text("Path", Path);
    TypeCategory = r.Int("TypeCategory", TypeCategory);
    TypeIndex = r.Int("TypeIndex", TypeIndex);
    Greyscale = r.Flag("Greyscale", Greyscale);
    Larger = r.Flag("Larger", Larger);
    DOSFilenames = r.Flag("DOSFilenames", DOSFilenames);
    const int poses = r.Int("Poses", 0);
    WhatImages = r.Int("WhatImages", poses != 0 ? 1 : 0);
    ImageView = r.Text("ImageView", ImageView);
    TransparencyUse = r.Flag("TransparencyUse", TransparencyUse);
    TransparencyColor = DWORD(r.Int("TransparencyColor", int(TransparencyColor)));
    UseDrafts = r.Flag("UseDrafts", UseDrafts);
    Utf8TextFiles = r.Flag("Utf8TextFiles", Utf8TextFiles);
    LabName = r.Text("LabName", LabName);
    LabLocation = r.Text("LabLocation", LabLocation);
    LabContactName = r.Text("LabContactName", LabContactName);
    LabContactEmail = r.Text("LabContactEmail", LabContactEmail);
    LabContactPhone = r.Text("LabContactPhone", LabContactPhone);
    LabComment = r.Text("LabComment", LabComment);
    for (int i = 0; i < kSchoolFieldCount; ++i) {
        const QString key = QString::fromLatin1(kSchoolKeys[i]);
        SchoolFields[size_t(i)].on = GetProfileInt(section, key + QStringLiteral("_On"), SchoolFields[size_t(i)].on) != 0;
        SchoolFields[size_t(i)].name = GetProfileString(section, key + QStringLiteral("_Name"), SchoolFields[size_t(i)].name);
    }
}

void CExportSettings::Save(const QString& section) const
{
    const Writer w{section};
    w.Text("Path", Path);
    w.Int("TypeCategory", TypeCategory);
    w.Int("TypeIndex", TypeIndex);
    w.Flag("Greyscale", Greyscale);
    w.Flag("Larger", Larger);
    w.Flag("DOSFilenames", DOSFilenames);
    DeleteProfileEntry(section, QStringLiteral("Poses"));
    w.Int("WhatImages", WhatImages);
    w.Text("ImageView", ImageView);
    w.Flag("TransparencyUse", TransparencyUse);
    w.Int("TransparencyColor", int(TransparencyColor));
    w.Flag("UseDrafts", UseDrafts);
    w.Flag("Utf8TextFiles", Utf8TextFiles);
    w.Text("LabName", LabName);
    w.Text("LabLocation", LabLocation);
    w.Text("LabContactName", LabContactName);
    w.Text("LabContactEmail", LabContactEmail);
    w.Text("LabContactPhone", LabContactPhone);
    w.Text("LabComment", LabComment);
    for (int i = 0; i < kSchoolFieldCount; ++i) {
        const QString key = QString::fromLatin1(kSchoolKeys[i]);
        WriteProfileInt(section, key + QStringLiteral("_On"), SchoolFields[size_t(i)].on ? 1 : 0);
        WriteProfileString(section, key + QStringLiteral("_Name"),
                           SchoolFields[size_t(i)].name.isNull() ? QStringLiteral("") : SchoolFields[size_t(i)].name);
    }
}

CExportSettings& GetExportSettings()
{
    static CExportSettings settings;
    return settings;
}
