#pragma once

// The choices of the image export and its setup, kept in the profile section "Image Export":
// one process-wide object, loaded at start-up and saved at exit.

#include "document/details/detailsbulksettings.h"
#include "document/images/sharpenvalues.h"
#include "imaging/lut.h"

#include <QString>

#include <array>

// Owners on whose behalf images are exported, in the order they are visited; the same kinds
// as the details commands'.
enum ImageExportKind : int {
    ImageKindFolder = DetailsKindFolders,
    ImageKindSubject = DetailsKindSubjects,
    ImageKindFamily = DetailsKindFamilies
};
inline constexpr std::array<int, 3> kImageExportKinds = {ImageKindSubject, ImageKindFamily, ImageKindFolder};

// How a kind names its images.
enum ImageExportNaming : int { NamingField = 0, NamingOriginal = 1, NamingText = 2 };

// Where the owner's home folder goes.
enum HomeFolderUse : int { HomeFolderNone = 0, HomeFolderTree = 1, HomeFolderPrefix = 2, HomeFolderPostfix = 3 };

// The file types the setup offers, by the engine's type codes.
enum ImageExportType : int {
    ExportTypePcx = 1,
    ExportTypeTiff = 3,
    ExportTypeTga = 4,
    ExportTypeBmp = 6,
    ExportTypeJpeg = 10,
    ExportTypePict = 56,
    ExportTypePng = 75,
};

struct ImageExportFormat {
    const char* name;
    int type;
};
inline constexpr int kImageExportFormatCount = 7;
// The entry at index 0 to 6.
const ImageExportFormat& GetImageExportFormat(int index);
bool IsImageExportType(int type);

class CImageExportSettings {
public:
    // Per kind: index 0 subjects, 1 families, 2 folders (the order of kImageExportKinds).
    struct PerKind {
        QString Field; // upper case; empty: the owner's name
        int OriginalFilename = NamingField;
        QString FilenamePre;
        QString FilenamePost;
        QString FilenameText = QStringLiteral("@imagefilename");
    };

    QString Path;
    QString PathEdit;
    int Folder = HomeFolderNone;
    int FilenameWidth = 1;
    std::array<PerKind, 3> Kinds;
    QString FilenameExt = QStringLiteral("jpg");
    int Type = ExportTypeJpeg;
    int Bits = 24;
    bool SameSize = true;
    int SizeX = 100;
    int SizeY = 100;
    int DPI = 75;
    QString LUT;
    CLUTList LUTs;
    CSharpenValues Sharpen;
    bool DoSelected = false;
    bool DoFiltered = false;
    bool DoOff = false;
    bool TransparencyUse = false;
    DWORD TransparencyColor = 0; // 0x00BBGGRR
    bool CopyOriginals = false;
    bool UseDrafts = false;
    bool WithMask = true;
    bool WithBackground = true;

    PerKind& OfKind(int kind);
    const PerKind& OfKind(int kind) const;
    // The profile value names of a kind end in it: "", "Family" or "Folder".
    static QString KindSuffix(int kind);

    // Every missing value takes the default; values out of range read as the default.
    void Load();
    // PathEdit is removed when it equals Path, so a later load falls back to Path.
    void Save() const;
    // Back to the defaults of a new object (the LUT entries too).
    void Reset();
};

CImageExportSettings& GetImageExportSettings();
