#pragma once

// The program-wide settings of the bulk details commands, kept in the application profile
// between runs: change case, populate and details from images (one record per object kind: 1 folders, 2
// subjects, 4 families) and the subject details import (one set for the program). Each is
// loaded once at start-up and saved once at exit; the dialogs replace them on OK and the
// commands read them, so a record is the whole hand-over between dialog and command.

#include "foundation/objectid.h"

#include <QChar>
#include <QString>

#include <map>

// Object kinds of the bulk commands.
enum DetailsBulkKind : int {
    DetailsKindFolders = 1,
    DetailsKindSubjects = 2,
    DetailsKindFamilies = 4,
};

// "folder", "family" or "subject" (any other kind), for the captions "... %1 field ...".
QString DetailsKindWord(int kind);
// "folders", "familes" or "subjects" (any other kind), for the captions of details from images.
QString DetailsKindObjects(int kind);

// Change case
// -----------

struct ChangeCaseSettings {
    // "{name}" (folders and families), the name key of a detail field, or empty.
    QString Field;
    // 0 all upper case, 1 all lower case, 2 name case.
    int Type = 0;
};

// "Details Change Case", with " Folders" or " Families" for those kinds; empty otherwise.
QString ChangeCaseSection(int kind);
// A copy of the kind's record; the defaults when it has none.
ChangeCaseSettings GetChangeCaseSettings(int kind);
void SetChangeCaseSettings(int kind, const ChangeCaseSettings& settings);
// Kinds 2, 4, 1 in this order; a "Type" that is not below 3 unsigned reads as 0.
void LoadChangeCaseSettings();
// Every kind of the table in ascending order.
void SaveChangeCaseSettings();

// Populate
// --------

struct PopulateSettings {
    // "{tag}" (folders), "{label}" (subjects, families) or the name key of a detail field.
    QString Field;
    int Type = 0;   // 0 sequential number, 1 random number or text, 2 fixed text
    int Random = 0; // 0 letters and digits, 1 letters only, 2 digits only
    bool LeadingZeros = true;
    bool MixedCase = false;
    int StartNumber = 0;
    int Length = 8;
    QString Prefix;
    QString Fixed;
    bool Overwrite = false;
    bool FolderOnly = false;
    bool SelectedOnly = false;
};

QString PopulateSection(int kind);
PopulateSettings GetPopulateSettings(int kind);
void SetPopulateSettings(int kind, const PopulateSettings& settings);
// The twelve values of one section over the defaults; "Type" and "Random" outside 0 ... 2
// (compared unsigned) read as 0.
PopulateSettings ReadPopulateSettings(const QString& section);
void WritePopulateSettings(const QString& section, const PopulateSettings& settings);
void LoadPopulateSettings();
void SavePopulateSettings();

// Details from images
// -------------------

// What "Create for unmatched images" copies from each image into which field of the new
// object, and whether it groups images by face. Kept in the populate sections.
struct DetailsFromImagesSettings {
    bool UseImageNo = false;
    QString ImageNoField; // name key (upper-cased name) of the field
    bool UseImageTag = false;
    QString ImageTagField;
    bool UseImageFilename = false;
    QString ImageFilenameField;
    bool MatchFaces = false;
    // Takes effect only together with MatchFaces.
    bool MatchFacesExisting = false;
};

DetailsFromImagesSettings GetDetailsFromImagesSettings(int kind);
void SetDetailsFromImagesSettings(int kind, const DetailsFromImagesSettings& settings);
// Kinds 2, 4, 1 in this order, each value over the defaults.
void LoadDetailsFromImagesSettings();
// Every kind of the table in ascending order.
void SaveDetailsFromImagesSettings();

// Details import
// --------------

// Where one value sits in a line: From and To are 1-based character positions of a fixed
// width line, No the 1-based column of a delimited one; all 0 means not in the file.
struct ImportColumn {
    int From = 0;
    int To = 0;
    int No = 0;

    bool IsConfigured() const { return From != 0 || To != 0 || No != 0; }
    friend bool operator==(const ImportColumn& a, const ImportColumn& b)
    {
        return a.From == b.From && a.To == b.To && a.No == b.No;
    }
    friend bool operator!=(const ImportColumn& a, const ImportColumn& b) { return !(a == b); }
};
using CDetailsImportColumn = ImportColumn;

// The columns of subject detail fields, by field id and by name key (the upper-cased name).
struct ImportFieldMap {
    std::map<CObjectID, ImportColumn> byId;
    std::map<QString, ImportColumn> byName;
};

struct DetailsImportSettings {
    QString Path;
    int FileType = 1; // 0 fixed width, 1 delimited
    bool FieldDelimitedTab = false;
    QChar FieldDelimiter = QLatin1Char(',');
    QChar FieldLineBreak; // 0: none
    bool SkipFirstLine = false;
    ImportColumn FieldKey;
    ImportColumn FieldImage;
    ImportFieldMap FieldMapItem;
    int MatchBy = 0;
    int MatchImage = 0;
    int Different = 2;
    ImportColumn FieldItem;
    ImportColumn FieldFolder;
    ImportColumn FieldFolder2;
    ImportColumn FieldFamily;
    ImportColumn FieldLabel;
    bool ImportPose = false;
    ImportColumn FieldPose;
    bool ImportPrimary = false;
    ImportColumn FieldPrimary;
    bool ImportCropping = false;
    ImportColumn FieldCropping;
    bool ImportCorrections = false;
    ImportColumn FieldCorrections;
    bool ImportMask = false;
    ImportColumn FieldMask;
    bool ImportBackground = false;
    ImportColumn FieldBackground;
    bool ImportChromakey = false;
    ImportColumn FieldChromakey;
    bool ImportChromaProtect = false;
    ImportColumn FieldChromaProtect;
    int ImportOrder = 1;
    ImportColumn FieldOrder;
    bool ImportRetouch = false;
    ImportColumn FieldRetouch;
    bool ItemMatchImage = false;
    QString ItemUniqueField;
    int FormGroup = 0;
    bool FormGroupNamed = false;
    bool FormGroupRowNames = false;
    ImportColumn FieldGroupRowAndPosition;
    ImportColumn FieldGroupRow;
    ImportColumn FieldGroupRowPosition;
    ImportColumn FieldGroupNamed;
    ImportColumn FieldGroupRowName;

    // The column of the field name (upper-cased); all zeros when it has none.
    ImportColumn GetImportFieldColumn(const QString& fieldName) const;
    // An all-zero column removes the name's entry; any other inserts or replaces it.
    void SetImportFieldColumn(const QString& fieldName, const ImportColumn& column);
};
using DetailsImportSetup = DetailsImportSettings;

extern const char* const DetailsImportSection;
// The program's one set of import settings.
DetailsImportSettings& GetDetailsImportSettings();
// Missing values keep what the settings hold; FileType and MatchBy above 1, MatchImage and
// Different above 3, FormGroup above 2 (all compared unsigned) read as 0.
void LoadDetailsImportSettings();
// Everything but "FieldLineBreak", which only an administrator sets.
void SaveDetailsImportSettings();
void LoadDetailsImportSettings(DetailsImportSettings& settings);
void SaveDetailsImportSettings(const DetailsImportSettings& settings);
ImportColumn ReadImportColumn(const QString& section, const QString& name);
// A member that is 0 is deleted rather than written.
void WriteImportColumn(const QString& section, const QString& name, const ImportColumn& column);
