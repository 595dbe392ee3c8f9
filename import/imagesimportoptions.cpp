/*
 * Loads and saves the settings of the image imports in the profile and hands out one process-wide
 * record of each kind. A ForEach function lists a record's keys, members and fallbacks; Load runs
 * that list with a Reader and Save with a Writer, so both work on the same keys. The two picture
 * sources share their transform keys and keep tables and sharpening apart from the plain values.
 * Until Load has run, a record holds only its member defaults.
 */
#include "import/imagesimportoptions.h"

#include "document/images/imageimport.h"
#include "document/store/programwide.h"
#include "platform/profile.h"

namespace {

const QString kImportSection = QStringLiteral("Images Import");
// The section holds the plain values of a source; the name is what its tables and sharpening are
// filed under. The two are not interchangeable.
const QString kFromDiskSection = QStringLiteral("Image From Disk");
const QString kFromDiskName = QStringLiteral("ImportFromDisk");
const QString kHotSection = QStringLiteral("Images From Hot");
const QString kHotName = QStringLiteral("ImportFromHot");

// Reads a value in place, the fallback where none is stored.
struct Reader {
    const QString& section;
    void operator()(const char* name, bool& value, bool fallback) const
    {
        // Flags are kept as integers: Writer stores 1 or 0, and any stored value other than 0
        // reads as true.
        value = GetProfileInt(section, QLatin1String(name), fallback ? 1 : 0) != 0;
    }
    void operator()(const char* name, int& value, int fallback) const
    {
        value = GetProfileInt(section, QLatin1String(name), fallback);
    }
    void operator()(const char* name, QString& value, const QString& fallback) const
    {
        value = GetProfileString(section, QLatin1String(name), fallback);
    }
    template <class T>
    void operator()(const char* name, std::atomic<T>& value, T fallback) const
    {
        // The plain overloads take a reference that an atomic cannot bind to, so the value is read
        // into a local first. The atomic then changes in a single store, and another thread sees
        // either the old value or the new one.
        T read{};
        (*this)(name, read, fallback);
        value = read;
    }
};

// Takes the same three arguments as Reader so that one list serves both. The fallback is ignored:
// a value equal to its fallback is written as well.
struct Writer {
    const QString& section;
    void operator()(const char* name, bool value, bool) const
    {
        WriteProfileInt(section, QLatin1String(name), value ? 1 : 0);
    }
    void operator()(const char* name, int value, int) const { WriteProfileInt(section, QLatin1String(name), value); }
    void operator()(const char* name, const QString& value, const QString&) const
    {
        WriteProfileString(section, QLatin1String(name), value);
    }
};

// Each struct's plain values with their fallbacks: Load reads and Save writes the one list.
template <class Options, class Visit>
void ForEachValue(Options& o, const Visit& visit, bool createSubject)
{
    // The strings are the stored keys. Renaming one makes the next Load miss the saved value and
    // take the fallback.
    visit("CreateSubject", o.CreateSubject, createSubject);
    visit("MatchTessolux", o.MatchTessolux, false);
    visit("UseExif", o.UseExif, true);
    visit("UseMasks", o.UseMasks, false);
    visit("UseBarcode", o.UseBarcode, false);
    visit("BarcodeMode", o.BarcodeMode, int(ImagesImportOptions::LeadImageOnly));
    visit("BarcodeLeadImport", o.BarcodeLeadImport, true);
    visit("BarcodeLeadImportOff", o.BarcodeLeadImportOff, false);
    visit("Reverse", o.Reverse, false);
    visit("FollowImages", o.FollowImages, false);
}

// What both sources do to a picture as it arrives.
template <class Settings, class Visit>
void ForEachTransform(Settings& s, const Visit& visit)
{
    visit("Rotate", s.Rotate, 0);
    visit("FlipVertical", s.FlipVertical, false);
    visit("FlipHorizontal", s.FlipHorizontal, false);
    visit("LUT", s.LUT, QString());
}

template <class Settings, class Visit>
void ForEachDiskValue(Settings& s, const Visit& visit)
{
    visit("Path", s.Path, QString());
    visit("FilenamePre", s.FilenamePre, QString());
    visit("FilenameWidth", s.FilenameWidth, 1);
    visit("FilenamePost", s.FilenamePost, QString());
    visit("FilenameExt", s.FilenameExt, QString());
    ForEachTransform(s, visit);
    visit("Reference", s.Reference, true);
    visit("KeepPath", s.KeepPath, true);
    visit("Order", s.Order, 0);
}

template <class Settings, class Visit>
void ForEachHotValue(Settings& s, const Visit& visit)
{
    visit("OnClipboard", s.OnClipboard, false);
    visit("OnVantrel", s.OnVantrel, false);
    ForEachTransform(s, visit);
}

// What both sources keep beside their values, under the source's name: the tables and the
// sharpening. A quarter-turn count read outside 0 to 3 is none.
template <class Settings>
void LoadPicture(Settings& s, const QString& name)
{
    // The cast turns a negative count into a huge number, so one comparison catches both ends: -1
    // and 4 become 0, while 3 stays.
    if (unsigned(s.Rotate) >= 4)
        s.Rotate = 0;
    LoadLutsFromProfile(name, s.Luts);
    LoadSharpenValues(name, s.Sharpen);
}

template <class Settings>
void SavePicture(const Settings& s, const QString& name)
{
    SaveLutsToProfile(name, s.Luts);
    SaveSharpenValues(name, s.Sharpen);
}

} // namespace

void ImagesImportOptions::Load()
{
    // Only the fallback depends on this: a stored "CreateSubject" wins, whether or not the main
    // window's placement was ever saved.
    const bool firstRun = !ProfileEntryExists(QStringLiteral("Window State"), QStringLiteral("MainPlacement"));
    ForEachValue(*this, Reader{kImportSection}, firstRun);
    GetImageImportSettings().reverse = Reverse;
}

void ImagesImportOptions::Save() const
{
    // Writer does not look at fallbacks, so the false passed here has no effect on what is saved.
    ForEachValue(*this, Writer{kImportSection}, false);
}

ImagesImportOptions& GetImagesImportOptions()
{
    return ProgramWideOf<ImagesImportOptions>().value;
}

std::atomic<bool>& ImportGo()
{
    static std::atomic<bool> go{true};
    return go;
}

void ImagesFromDiskSettings::Load()
{
    ForEachDiskValue(*this, Reader{kFromDiskSection});
    // Has to follow the values, because it corrects the Rotate that was just read.
    LoadPicture(*this, kFromDiskName);
}

void ImagesFromDiskSettings::Save() const
{
    ForEachDiskValue(*this, Writer{kFromDiskSection});
    SavePicture(*this, kFromDiskName);
}

ImagesFromDiskSettings& GetImagesFromDiskSettings()
{
    return ProgramWideOf<ImagesFromDiskSettings>().value;
}

void CHotSourceSettings::Load()
{
    ForEachHotValue(*this, Reader{kHotSection});
    LoadPicture(*this, kHotName);
}

void CHotSourceSettings::Save() const
{
    ForEachHotValue(*this, Writer{kHotSection});
    SavePicture(*this, kHotName);
}

CHotSourceSettings& GetHotSourceSettings()
{
    return ProgramWideOf<CHotSourceSettings>().value;
}
