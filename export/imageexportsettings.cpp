/*
 * Keeps the choices of the image export in one process-wide object and moves them to and from the
 * profile. Load passes the members' current values as fallbacks for most entries, so it yields the
 * defaults on a new or reset object but keeps earlier values on one already in use. Save writes
 * under the same names, with a suffix that tells the kinds of owner apart. The LUT list and the
 * sharpening go through load and save functions of their own.
 */
#include "export/imageexportsettings.h"

#include "platform/profile.h"

namespace {

// These texts are built during static initialisation, so Load and Save must not be called from
// another file's static initialiser.
const QString kSection = QStringLiteral("Image Export");
// The export keeps its LUT list and sharpening in entries of its own, so the hot-source
// import, which saves its own at exit, does not overwrite them.
const QString kEntryName = QStringLiteral("ImageExport");

// Entry 0 doubles as the fallback of GetImageExportFormat, so JPEG must stay first to match the
// default type. Raising kImageExportFormatCount without adding a row would leave an entry with a
// null name and type 0.
constexpr ImageExportFormat kFormats[kImageExportFormatCount] = {
    {"JPEG (JPG)", ExportTypeJpeg}, {"PNG (PNG)", ExportTypePng}, {"TIFF (TIF)", ExportTypeTiff},
    {"TARGA (TGA)", ExportTypeTga}, {"Windows bitmap (BMP)", ExportTypeBmp}, {"PCX (PCX)", ExportTypePcx},
    {"MacPict (PCT)", ExportTypePict},
};

int IndexOfKind(int kind)
{
    switch (kind) {
    case ImageKindFamily:
        return 1;
    case ImageKindFolder:
        return 2;
    default:
        // Subjects and unknown kinds share index 0, so the result stays within the three elements
        // of Kinds.
        return 0;
    }
}

bool ReadFlag(const QString& name, bool fallback)
{
    return GetProfileInt(kSection, name, fallback ? 1 : 0) != 0;
}

void WriteFlag(const QString& name, bool value)
{
    WriteProfileInt(kSection, name, value ? 1 : 0);
}

QString ReadText(const QString& name, const QString& fallback)
{
    return GetProfileString(kSection, name, fallback);
}

void WriteText(const QString& name, const QString& value)
{
    // A null text would delete the value.
    WriteProfileString(kSection, name, value.isNull() ? QStringLiteral("") : value);
}

} // namespace

const ImageExportFormat& GetImageExportFormat(int index)
{
    return kFormats[index < 0 || index >= kImageExportFormatCount ? 0 : index];
}

bool IsImageExportType(int type)
{
    for (const ImageExportFormat& format : kFormats) {
        if (format.type == type)
            return true;
    }
    return false;
}

CImageExportSettings::PerKind& CImageExportSettings::OfKind(int kind)
{
    return Kinds[size_t(IndexOfKind(kind))];
}

const CImageExportSettings::PerKind& CImageExportSettings::OfKind(int kind) const
{
    return Kinds[size_t(IndexOfKind(kind))];
}

// Subjects have no suffix: the naming field is stored as "Field", "FieldFamily" and "FieldFolder".
// Changing a suffix would leave saved values unread.
QString CImageExportSettings::KindSuffix(int kind)
{
    switch (kind) {
    case ImageKindFamily:
        return QStringLiteral("Family");
    case ImageKindFolder:
        return QStringLiteral("Folder");
    default:
        return QString();
    }
}

// Repeats the initial values of the header by hand, so a default changed there has to change here
// too.
void CImageExportSettings::Reset()
{
    Path.clear();
    PathEdit.clear();
    Folder = HomeFolderNone;
    FilenameWidth = 1;
    // The elements take PerKind's own initialisers, so FilenameText returns to "@imagefilename"
    // and not to an empty text.
    Kinds = {};
    FilenameExt = QStringLiteral("jpg");
    Type = ExportTypeJpeg;
    Bits = 24;
    SameSize = true;
    SizeX = 100;
    SizeY = 100;
    DPI = 75;
    LUT.clear();
    LUTs.RemoveAll();
    Sharpen = CSharpenValues();
    DoSelected = DoFiltered = DoOff = false;
    TransparencyUse = false;
    TransparencyColor = 0;
    CopyOriginals = UseDrafts = false;
    WithMask = WithBackground = true;
}

void CImageExportSettings::Load()
{
    Path = ReadText(QStringLiteral("Path"), Path);
    // Falls back to the Path just read, so this has to come after it.
    PathEdit = ReadText(QStringLiteral("PathEdit"), Path);
    Folder = GetProfileInt(kSection, QStringLiteral("Folder"), Folder);
    // A stored 4 or -1 becomes HomeFolderNone, not the value held before the load.
    if (Folder < HomeFolderNone || Folder > HomeFolderPostfix)
        Folder = HomeFolderNone;
    for (int kind : kImageExportKinds)
        OfKind(kind).Field = ReadText(QStringLiteral("Field") + KindSuffix(kind), OfKind(kind).Field);
    FilenameWidth = GetProfileInt(kSection, QStringLiteral("FilenameWidth"), FilenameWidth);
    for (int kind : kImageExportKinds) {
        PerKind& values = OfKind(kind);
        const QString suffix = KindSuffix(kind);
        // Unlike Field above, these four fall back to fixed values, not to the current ones. An
        // unknown number needs no check here: PlanImageExport treats anything but NamingOriginal
        // and NamingText as naming by field.
        values.OriginalFilename = GetProfileInt(kSection, QStringLiteral("OriginalFilename") + suffix, NamingField);
        values.FilenamePre = ReadText(QStringLiteral("FilenamePre") + suffix, QString());
        values.FilenamePost = ReadText(QStringLiteral("FilenamePost") + suffix, QString());
        values.FilenameText = ReadText(QStringLiteral("FilenameText") + suffix, QStringLiteral("@imagefilename"));
    }
    FilenameExt = ReadText(QStringLiteral("FilenameExt"), FilenameExt);
    Type = GetProfileInt(kSection, QStringLiteral("Type"), Type);
    if (!IsImageExportType(Type))
        Type = ExportTypeJpeg;
    Bits = GetProfileInt(kSection, QStringLiteral("Bits"), Bits);
    if (Bits != 24 && Bits != 8)
        Bits = 24;
    SameSize = ReadFlag(QStringLiteral("SameSize"), SameSize);
    SizeX = GetProfileInt(kSection, QStringLiteral("SizeX"), SizeX);
    SizeY = GetProfileInt(kSection, QStringLiteral("SizeY"), SizeY);
    DPI = GetProfileInt(kSection, QStringLiteral("DPI"), DPI);
    LUT = ReadText(QStringLiteral("LUT"), LUT);
    LoadLutsFromProfile(kEntryName, LUTs);
    LoadSharpenValues(kEntryName, Sharpen);
    DoSelected = ReadFlag(QStringLiteral("DoSelected"), DoSelected);
    DoFiltered = ReadFlag(QStringLiteral("DoFiltered"), DoFiltered);
    DoOff = ReadFlag(QStringLiteral("DoOff"), DoOff);
    TransparencyUse = ReadFlag(QStringLiteral("TransparencyUse"), TransparencyUse);
    // The colour passes through int unchanged: with the layout 0x00BBGGRR the top byte is 0, so
    // the largest value, 16777215, is still positive.
    TransparencyColor = DWORD(GetProfileInt(kSection, QStringLiteral("TransparencyColor"), int(TransparencyColor)));
    CopyOriginals = ReadFlag(QStringLiteral("CopyOriginals"), CopyOriginals);
    UseDrafts = ReadFlag(QStringLiteral("UseDrafts"), UseDrafts);
    WithMask = ReadFlag(QStringLiteral("WithMask"), WithMask);
    WithBackground = ReadFlag(QStringLiteral("WithBackground"), WithBackground);
}

void CImageExportSettings::Save() const
{
    WriteText(QStringLiteral("Path"), Path);
    // Deleting matters when an older PathEdit is still stored: left there, it would win over the
    // fallback to the new Path at the next load.
    if (PathEdit == Path)
        DeleteProfileEntry(kSection, QStringLiteral("PathEdit"));
    else
        WriteText(QStringLiteral("PathEdit"), PathEdit);
    WriteProfileInt(kSection, QStringLiteral("Folder"), Folder);
    for (int kind : kImageExportKinds)
        WriteText(QStringLiteral("Field") + KindSuffix(kind), OfKind(kind).Field);
    WriteProfileInt(kSection, QStringLiteral("FilenameWidth"), FilenameWidth);
    for (int kind : kImageExportKinds) {
        const PerKind& values = OfKind(kind);
        const QString suffix = KindSuffix(kind);
        WriteProfileInt(kSection, QStringLiteral("OriginalFilename") + suffix, values.OriginalFilename);
        WriteText(QStringLiteral("FilenamePre") + suffix, values.FilenamePre);
        WriteText(QStringLiteral("FilenamePost") + suffix, values.FilenamePost);
        WriteText(QStringLiteral("FilenameText") + suffix, values.FilenameText);
    }
    WriteText(QStringLiteral("FilenameExt"), FilenameExt);
    WriteProfileInt(kSection, QStringLiteral("Type"), Type);
    WriteProfileInt(kSection, QStringLiteral("Bits"), Bits);
    WriteFlag(QStringLiteral("SameSize"), SameSize);
    WriteProfileInt(kSection, QStringLiteral("SizeX"), SizeX);
    WriteProfileInt(kSection, QStringLiteral("SizeY"), SizeY);
    WriteProfileInt(kSection, QStringLiteral("DPI"), DPI);
    WriteText(QStringLiteral("LUT"), LUT);
    WriteFlag(QStringLiteral("DoSelected"), DoSelected);
    WriteFlag(QStringLiteral("DoFiltered"), DoFiltered);
    WriteFlag(QStringLiteral("DoOff"), DoOff);
    WriteFlag(QStringLiteral("TransparencyUse"), TransparencyUse);
    WriteProfileInt(kSection, QStringLiteral("TransparencyColor"), int(TransparencyColor));
    WriteFlag(QStringLiteral("CopyOriginals"), CopyOriginals);
    WriteFlag(QStringLiteral("UseDrafts"), UseDrafts);
    WriteFlag(QStringLiteral("WithMask"), WithMask);
    WriteFlag(QStringLiteral("WithBackground"), WithBackground);
    SaveLutsToProfile(kEntryName, LUTs);
    SaveSharpenValues(kEntryName, Sharpen);
}

CImageExportSettings& GetImageExportSettings()
{
    // Made at the first call and kept to the end of the process; callers get the object itself, so
    // a change through one reference shows through the others.
    static CImageExportSettings settings;
    return settings;
}
