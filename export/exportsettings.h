#pragma once

// What one run of the lab and yearbook export carries from the wizard to the writer (the
// export object), and the choices kept between runs in the profile section "Export".

#include "foundation/itemsset.h"
#include "foundation/objectid.h"

#include <QString>

#include <array>

class CTheDocument;

// Where a school field of a subject comes from. Kind 1: the subject's own folder, the text
// "{folder}" (the folder's name) or the id of a folder field; kind 2: the id of a subject
// field. Kind 0 or an empty text gives nothing.
struct ExportValueSource {
    int kind = 0;
    QString text;
};

// The school fields, in the order of their value sources and settings records.
enum ExportSchoolField : int { SchoolHomeRoom, SchoolPeriod, SchoolTeacher, SchoolTrack, SchoolDepartment, SchoolTitle };
inline constexpr int kSchoolFieldCount = 6;

class CExport {
public:
    explicit CExport(CTheDocument* document);
    virtual ~CExport();

    CTheDocument* Document() const { return m_document; }

    QString imageViewCode;
    int nameMode = -1; // -1 not chosen, 0 first and last name fields, 1 one whole-name field
    CObjectID lastNameField;
    CObjectID firstNameField;
    CObjectID wholeNameField;
    CObjectID idField;
    bool groupByField = false;
    CObjectID groupField;
    QString schoolName;
    std::array<ExportValueSource, kSchoolFieldCount> sources;
    CItemsSet itemsSet{true};
    QString subfolder;

    void SetWholeNameField(const CObjectID& field);
    void SetNameFields(const CObjectID& last, const CObjectID& first);

private:
    CTheDocument* m_document;
};

struct ExportSchoolFieldChoice {
    bool on = false;
    QString name;
};

// The choices of pictures by their "WhatImages" value, in the words the wizard offers them.
inline constexpr int kImageChoiceCount = 5;
QString ExportImageChoiceText(int whatImages);

struct CExportSettings {
    QString Path;
    int TypeCategory = -1;
    int TypeIndex = -1;
    bool Greyscale = false;
    bool Larger = false;
    bool DOSFilenames = true;
    int WhatImages = 0; // 0 primary only, 1 with poses, 2 all, 3 selected, 4 filtered
    QString ImageView;
    bool TransparencyUse = false;
    DWORD TransparencyColor = 0;
    bool UseDrafts = false;
    bool Utf8TextFiles = false;
    QString LabName, LabLocation, LabContactName, LabContactEmail, LabContactPhone, LabComment;
    std::array<ExportSchoolFieldChoice, kSchoolFieldCount> SchoolFields;

    // Each missing value keeps the one in memory; "WhatImages" defaults to 1 when only the
    // older "Poses" value is stored and is set.
    void Load(const QString& section = QStringLiteral("Export"));
    // The older "Poses" value is removed.
    void Save(const QString& section = QStringLiteral("Export")) const;
};

CExportSettings& GetExportSettings();
