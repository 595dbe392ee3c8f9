// The export, image export, print and sheet settings as the profile keeps them. The first
// byte picks the input: the rest as the profile file itself, the printer's settings record,
// the sheet settings, the sheet design choice or the arrangements by plate. Whatever the
// profile holds, settings loaded from it save to a profile that loads and saves again to
// the same file; a record reads or is refused, and one that reads writes back to bytes that
// read and write again unchanged. An arrangement that reads is laid out on a page, which
// must not take long: counts no sheet holds are refused as they are read.

#include "fuzzsupport.h"
#include "export/exportsettings.h"
#include "export/imageexportsettings.h"
#include "platform/profile.h"
#include "render/printsettings.h"
#include "render/sheetdesigns.h"
#include "render/sheetlayout.h"
#include "render/sheetsettings.h"

#include "roundtrip.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using fuzz::Require;
using fuzz::Folder;

struct AllSettings {
    CExportSettings exportSettings;
    CImageExportSettings imageExport;
    CPrintSettings print;

    void Load()
    {
        exportSettings.Load();
        imageExport.Load();
        print.Load();
        LoadSheetDefaults();
    }
    void Save() const
    {
        exportSettings.Save();
        imageExport.Save();
        print.Save();
        SaveSheetDefaults();
        FlushProfile();
    }
};

void ResetSheetDefaults()
{
    DefaultSheetSettings() = SheetSettings();
    DefaultSheetDesign() = SheetDesignChoice();
    PlateArrangements().Clear();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    Require(file.open(QIODevice::ReadOnly), "a saved profile does not open");
    return file.readAll();
}

// Loads the profile of the bytes, saves it, and loads and saves that again.
void CheckProfile(const QByteArray& bytes)
{
    const QString given = Folder().filePath(QStringLiteral("given.ini"));
    const QString first = Folder().filePath(QStringLiteral("first.ini"));
    const QString second = Folder().filePath(QStringLiteral("second.ini"));
    for (const QString& path : {given, first, second})
        QFile::remove(path);
    {
        QFile file(given);
        Require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "the profile does not write");
    }
    ResetSheetDefaults();
    auto settings = std::make_unique<AllSettings>();
    {
        const ProfileFileOverride profile(given);
        settings->Load();
    }
    {
        const ProfileFileOverride profile(first);
        settings->Save();
    }
    ResetSheetDefaults();
    settings = std::make_unique<AllSettings>();
    {
        const ProfileFileOverride profile(first);
        settings->Load();
    }
    {
        const ProfileFileOverride profile(second);
        settings->Save();
    }
    Require(FileBytes(first) == FileBytes(second), "saved settings load and save to another profile");
}

void CheckPrinterRecord(const QByteArray& bytes)
{
    const std::optional<PrinterRecord> record = PrinterRecord::FromBytes(bytes);
    if (!record)
        return;
    const QByteArray written = record->ToBytes();
    const std::optional<PrinterRecord> again = PrinterRecord::FromBytes(written);
    Require(again && *again == *record, "a written printer record does not read back the same");
    Require(again->ToBytes() == written, "a printer record writes to other bytes the second time");
}

void LayOut(const SheetArrangement& arrangement)
{
    const ovuImage::TOvuSize plate{ovuImage::UNITS_INCH, 4, 6, 0};
    QElapsedTimer timer;
    timer.start();
    const ovuImage::TOvuSize page = PlainPageSize(arrangement, &plate);
    PlainPageBlocks(arrangement, page.width, plate, SheetFront);
    PlainPageBlocks(arrangement, page.width, plate, SheetBack);
    Require(timer.elapsed() < 500, "an arrangement takes long to lay out");
}

void ReadChoice(Archive& ar, SheetDesignChoice& choice)
{
    ar >> choice;
    LayOut(choice.Arrangement);
}
void WriteChoice(Archive& ar, const SheetDesignChoice& choice) { ar << choice; }

void ReadArrangements(Archive& ar, PlateArrangementMap& map)
{
    ar >> map;
    for (const auto& entry : map.Entries())
        LayOut(entry.second);
}
void WriteArrangements(Archive& ar, const PlateArrangementMap& map) { ar << map; }

} // namespace

// The offscreen platform's screen objects live until exit, held where the leak checker
// does not look.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    Require(Folder().isValid(), "no temporary folder");
    // Whatever the runs load stays out of the user's profile.
    static const ProfileFileOverride profile(Folder().filePath(QStringLiteral("base.ini")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t length = size - 1;
    const QByteArray bytes(reinterpret_cast<const char*>(rest), int(length));
    switch (data[0] % 5) {
    case 0: CheckProfile(bytes); break;
    case 1: CheckPrinterRecord(bytes); break;
    case 2: fuzz::CheckRecord<SheetSettings>(rest, length); break;
    case 3: fuzz::CheckRoundTrip<SheetDesignChoice>(rest, length, ReadChoice, WriteChoice); break;
    case 4: fuzz::CheckRoundTrip<PlateArrangementMap>(rest, length, ReadArrangements, WriteArrangements); break;
    }
    return 0;
}
