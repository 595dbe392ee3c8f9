#include "import/imagesimportoptions.h"

#include "document/images/imageimport.h"
#include "platform/profile.h"

namespace {

const QString kImportSection = QStringLiteral("Images Import");
const QString kFromDiskSection = QStringLiteral("Image From Disk");
const QString kLutsName = QStringLiteral("ImportFromDisk");
const QString kSharpenName = QStringLiteral("ImportFromDisk");
const QString kHotSection = QStringLiteral("Images From Hot");
const QString kHotName = QStringLiteral("ImportFromHot");

bool ReadFlag(const QString& section, const char* entry, bool defaultValue)
{
    return GetProfileInt(section, QLatin1String(entry), defaultValue ? 1 : 0) != 0;
}

void WriteFlag(const QString& section, const char* entry, bool value)
{
    WriteProfileInt(section, QLatin1String(entry), value ? 1 : 0);
}

} // namespace

void ImagesImportOptions::Load()
{
    const bool firstRun = !ProfileEntryExists(QStringLiteral("Window State"), QStringLiteral("MainPlacement"));
    CreateSubject = ReadFlag(kImportSection, "CreateSubject", firstRun);
    MatchTessolux = ReadFlag(kImportSection, "MatchTessolux", false);
    UseExif = ReadFlag(kImportSection, "UseExif", true);
    UseMasks = ReadFlag(kImportSection, "UseMasks", false);
    UseBarcode = ReadFlag(kImportSection, "UseBarcode", false);
    BarcodeMode = GetProfileInt(kImportSection, QStringLiteral("BarcodeMode"), LeadImageOnly);
    BarcodeLeadImport = ReadFlag(kImportSection, "BarcodeLeadImport", true);
    BarcodeLeadImportOff = ReadFlag(kImportSection, "BarcodeLeadImportOff", false);
    Reverse = ReadFlag(kImportSection, "Reverse", false);
    FollowImages = ReadFlag(kImportSection, "FollowImages", false);
    GetImageImportSettings().reverse = Reverse;
}

void ImagesImportOptions::Save() const
{
    WriteFlag(kImportSection, "CreateSubject", CreateSubject);
    WriteFlag(kImportSection, "MatchTessolux", MatchTessolux);
    WriteFlag(kImportSection, "UseExif", UseExif);
    WriteFlag(kImportSection, "UseMasks", UseMasks);
    WriteFlag(kImportSection, "UseBarcode", UseBarcode);
    WriteProfileInt(kImportSection, QStringLiteral("BarcodeMode"), BarcodeMode);
    WriteFlag(kImportSection, "BarcodeLeadImport", BarcodeLeadImport);
    WriteFlag(kImportSection, "BarcodeLeadImportOff", BarcodeLeadImportOff);
    WriteFlag(kImportSection, "Reverse", Reverse);
    WriteFlag(kImportSection, "FollowImages", FollowImages);
}

ImagesImportOptions& GetImagesImportOptions()
{
    static ImagesImportOptions options;
    return options;
}

std::atomic<bool>& ImportGo()
{
    static std::atomic<bool> go{true};
    return go;
}

void ImagesFromDiskSettings::Load()
{
    Path = GetProfileString(kFromDiskSection, QStringLiteral("Path"));
    FilenamePre = GetProfileString(kFromDiskSection, QStringLiteral("FilenamePre"));
    FilenameWidth = GetProfileInt(kFromDiskSection, QStringLiteral("FilenameWidth"), 1);
    FilenamePost = GetProfileString(kFromDiskSection, QStringLiteral("FilenamePost"));
    FilenameExt = GetProfileString(kFromDiskSection, QStringLiteral("FilenameExt"));
    Rotate = GetProfileInt(kFromDiskSection, QStringLiteral("Rotate"), 0);
    if (unsigned(Rotate) >= 4)
        Rotate = 0;
    FlipVertical = ReadFlag(kFromDiskSection, "FlipVertical", false);
    FlipHorizontal = ReadFlag(kFromDiskSection, "FlipHorizontal", false);
    LUT = GetProfileString(kFromDiskSection, QStringLiteral("LUT"));
    Reference = ReadFlag(kFromDiskSection, "Reference", true);
    KeepPath = ReadFlag(kFromDiskSection, "KeepPath", true);
    Order = GetProfileInt(kFromDiskSection, QStringLiteral("Order"), 0);
    LoadLutsFromProfile(kLutsName, Luts);
    LoadSharpenValues(kSharpenName, Sharpen);
}

void ImagesFromDiskSettings::Save() const
{
    WriteProfileString(kFromDiskSection, QStringLiteral("Path"), Path);
    WriteProfileString(kFromDiskSection, QStringLiteral("FilenamePre"), FilenamePre);
    WriteProfileInt(kFromDiskSection, QStringLiteral("FilenameWidth"), FilenameWidth);
    WriteProfileString(kFromDiskSection, QStringLiteral("FilenamePost"), FilenamePost);
    WriteProfileString(kFromDiskSection, QStringLiteral("FilenameExt"), FilenameExt);
    WriteProfileInt(kFromDiskSection, QStringLiteral("Rotate"), Rotate);
    WriteFlag(kFromDiskSection, "FlipVertical", FlipVertical);
    WriteFlag(kFromDiskSection, "FlipHorizontal", FlipHorizontal);
    WriteProfileString(kFromDiskSection, QStringLiteral("LUT"), LUT);
    WriteFlag(kFromDiskSection, "Reference", Reference);
    WriteFlag(kFromDiskSection, "KeepPath", KeepPath);
    WriteProfileInt(kFromDiskSection, QStringLiteral("Order"), Order);
    SaveLutsToProfile(kLutsName, Luts);
    SaveSharpenValues(kSharpenName, Sharpen);
}

ImagesFromDiskSettings& GetImagesFromDiskSettings()
{
    static ImagesFromDiskSettings settings;
    return settings;
}

void CHotSourceSettings::Load()
{
    OnClipboard = ReadFlag(kHotSection, "OnClipboard", false);
    OnVantrel = ReadFlag(kHotSection, "OnVantrel", false);
    Rotate = GetProfileInt(kHotSection, QStringLiteral("Rotate"), 0);
    if (unsigned(Rotate) >= 4)
        Rotate = 0;
    FlipVertical = ReadFlag(kHotSection, "FlipVertical", false);
    FlipHorizontal = ReadFlag(kHotSection, "FlipHorizontal", false);
    LUT = GetProfileString(kHotSection, QStringLiteral("LUT"));
    LoadLutsFromProfile(kHotName, Luts);
    LoadSharpenValues(kHotName, Sharpen);
}

void CHotSourceSettings::Save() const
{
    WriteFlag(kHotSection, "OnClipboard", OnClipboard);
    WriteFlag(kHotSection, "OnVantrel", OnVantrel);
    WriteProfileInt(kHotSection, QStringLiteral("Rotate"), Rotate);
    WriteFlag(kHotSection, "FlipVertical", FlipVertical);
    WriteFlag(kHotSection, "FlipHorizontal", FlipHorizontal);
    WriteProfileString(kHotSection, QStringLiteral("LUT"), LUT);
    SaveLutsToProfile(kHotName, Luts);
    SaveSharpenValues(kHotName, Sharpen);
}

CHotSourceSettings& GetHotSourceSettings()
{
    static CHotSourceSettings settings;
    return settings;
}
