// The print settings of section "Print" and the printer choice with its stored record: the
// record is read only when its version and length hold, and a refused one leaves the choice
// on the system's default printer.

#include "platform/profile.h"
#include "render/printsettings.h"

#include <QDataStream>
#include <QPageSize>
#include <QPrinterInfo>

#include <gtest/gtest.h>

namespace {

// Shared by several tests, each of which stores the entries it relies on before loading, so none
// depends on what another left there.
const QString kSection = QStringLiteral("Print\\Printer");

// Returns an equal record on each call, so tests can build it again for comparison. The name has a
// character outside ASCII to exercise its encoding, and the paper is 4 x 6 inches in millimetres.
PrinterRecord SampleRecord()
{
    PrinterRecord record;
    record.name = QStringLiteral("Lab Printer \u00e9");
    record.paperId = QPageSize::Custom;
    record.paperMm = QSizeF(101.6, 152.4);
    record.orientation = PrinterRecord::Landscape;
    record.resolution = 600;
    record.copies = 3;
    record.duplex = 1;
    record.colour = 0;
    return record;
}

// The record's bytes with its size field set to what it says.
QByteArray WithSizeField(QByteArray bytes, quint32 size)
{
    // QDataStream writes big-endian unless told otherwise, while the record's size field is
    // little-endian. Four bytes replace four, so everything after the field keeps its place, and
    // the by-value parameter leaves the caller's bytes untouched.
    QByteArray field;
    QDataStream out(&field, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << size;
    bytes.replace(0, 4, field);
    return bytes;
}

// A plain function pointer suffices because the lambdas in the table capture nothing.
struct DamageCase {
    const char* what;
    QByteArray (*damage)(const QByteArray& good);
};

// Each entry spoils a good record in one way. Where the size field is rewritten to agree with the
// shortened bytes, a comparison of lengths finds nothing wrong, so the refusal has to come from
// reading the fields themselves.
const DamageCase kDamages[] = {
    {"empty", [](const QByteArray&) { return QByteArray(); }},
    {"header only", [](const QByteArray& good) { return good.left(8); }},
    {"cut short", [](const QByteArray& good) { return good.left(good.size() - 1); }},
    {"cut short with a size that agrees",
     [](const QByteArray& good) { return WithSizeField(good.left(good.size() - 4), quint32(good.size() - 4)); }},
    {"longer than its size", [](const QByteArray& good) { return good + QByteArray(4, '\0'); }},
    {"size beyond the bytes", [](const QByteArray& good) { return WithSizeField(good, 0x7FFFFFFF); }},
    {"name running past the end",
     [](const QByteArray& good) {
         QByteArray bytes = good;
         // Bytes 6 and 7 hold the name's length, low byte first: FF 7F is 32767, far more than the
         // record contains, while its size field still agrees.
         bytes[6] = char(0xFF);
         bytes[7] = char(0x7F);
         return bytes;
     }},
    {"newer version",
     [](const QByteArray& good) {
         QByteArray bytes = good;
         // Byte 4 is the low byte of the version. One above the current version must be refused,
         // since its layout is unknown to this reader.
         bytes[4] = char(PrinterRecord::kVersion + 1);
         return bytes;
     }},
    {"version 0",
     [](const QByteArray& good) {
         QByteArray bytes = good;
         bytes[4] = 0;
         return bytes;
     }},
};

} // namespace

TEST(PrinterRecord, ReadsBackWhatItWrote)
{
    const PrinterRecord record = SampleRecord();
    const std::optional<PrinterRecord> read = PrinterRecord::FromBytes(record.ToBytes());
    // Stops here when nothing was read, as the lines below dereference the optional.
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == record);
    EXPECT_EQ(read->name, record.name);
}

TEST(PrinterRecord, RefusesRecordsWhoseVersionOrLengthDoNotHold)
{
    const QByteArray good = SampleRecord().ToBytes();
    for (const DamageCase& c : kDamages)
        EXPECT_FALSE(PrinterRecord::FromBytes(c.damage(good))) << c.what;
}

// The stored name matches the record's own, so the damage alone can cause the refusal. The name is
// then dropped along with the record, and the choice becomes the system's default printer, whose
// name is empty if there is none.
TEST(PrinterInfo, ARefusedRecordFallsBackOnTheDefaultPrinter)
{
    const QByteArray good = SampleRecord().ToBytes();
    for (const DamageCase& c : kDamages) {
        // Empty bytes are how a choice without a record is stored. Loading them keeps the stored
        // name, so the fallback expected here does not apply.
        if (c.damage(good).isEmpty())
            continue;
        WriteProfileString(kSection, QStringLiteral("Name"), SampleRecord().name);
        WriteProfileBinary(kSection, QStringLiteral("DevMode"), c.damage(good));
        CPrinterInfo info;
        info.Load(kSection, QString());
        EXPECT_FALSE(info.GetDevMode()) << c.what;
        EXPECT_EQ(info.GetName(), QPrinterInfo::defaultPrinterName()) << c.what;
    }
}

// Saving and loading must be given the same section and the same second argument to meet the same
// entries.
TEST(PrinterInfo, SavesAndLoadsItsNameAndRecord)
{
    CPrinterInfo saved(SampleRecord().name);
    saved.SetDevMode(SampleRecord());
    saved.Save(QStringLiteral("Report\\Printer"), QStringLiteral("Sheet"));
    CPrinterInfo loaded;
    loaded.Load(QStringLiteral("Report\\Printer"), QStringLiteral("Sheet"));
    EXPECT_EQ(loaded.GetName(), SampleRecord().name);
    ASSERT_TRUE(loaded.GetDevMode());
    EXPECT_TRUE(*loaded.GetDevMode() == SampleRecord());
}

TEST(PrinterInfo, AChoiceWithoutRecordKeepsItsNameAndStoresNoBytes)
{
    CPrinterInfo saved(QStringLiteral("Front desk"));
    saved.Save(kSection, QString());
    // The fallback "x" tells a missing entry from an empty one: only an entry that exists and
    // holds no bytes compares equal.
    EXPECT_EQ(GetProfileBinary(kSection, QStringLiteral("DevMode")).value_or(QByteArray("x")), QByteArray());
    CPrinterInfo loaded;
    loaded.Load(kSection, QString());
    EXPECT_EQ(loaded.GetName(), QStringLiteral("Front desk"));
    EXPECT_FALSE(loaded.GetDevMode());
}

// The bytes are good, but the name inside them is the sample's and not "Other". A record that does
// not belong to the named printer is refused in the same way as a damaged one.
TEST(PrinterInfo, ARecordOfAnotherPrinterIsRefused)
{
    WriteProfileString(kSection, QStringLiteral("Name"), QStringLiteral("Other"));
    WriteProfileBinary(kSection, QStringLiteral("DevMode"), SampleRecord().ToBytes());
    CPrinterInfo info;
    info.Load(kSection, QString());
    EXPECT_FALSE(info.GetDevMode());
    EXPECT_EQ(info.GetName(), QPrinterInfo::defaultPrinterName());
}

// Both calls need a printer that can be found, and return false without one. They must leave the
// record as it was, so a printer that is away for a while does not cost the user the settings.
TEST(PrinterInfo, APrinterThatIsNotInstalledAnswersNoAndKeepsTheChoice)
{
    CPrinterInfo info(QStringLiteral("No such printer 41"));
    info.SetDevMode(SampleRecord());
    EXPECT_FALSE(info.Validate(nullptr));
    EXPECT_FALSE(info.EditProperties(nullptr));
    ASSERT_TRUE(info.GetDevMode());
    EXPECT_TRUE(*info.GetDevMode() == SampleRecord());
}

// The replacement depends on the setting and is not always the nearest limit: 9 becomes 2 for
// FilenameUse, but 7 becomes 0 for ToScript and 3 becomes 0 for What. Headers at 2 is in range and
// stays.
TEST(PrintSettings, ValuesOutOfRangeAreReplacedOnLoad)
{
    const QString print = QStringLiteral("Print");
    WriteProfileInt(print, QStringLiteral("ToScript"), 7);
    WriteProfileInt(print, QStringLiteral("FilenameUse"), 9);
    WriteProfileInt(print, QStringLiteral("BitmapRotate"), 6);
    WriteProfileInt(print, QStringLiteral("ToFile"), -1);
    WriteProfileInt(print, QStringLiteral("What"), 3);
    WriteProfileInt(print, QStringLiteral("Headers"), 2);
    CPrintSettings settings;
    settings.Load();
    EXPECT_EQ(settings.ToScript, 0);
    EXPECT_EQ(settings.FilenameUse, 2);
    EXPECT_EQ(settings.BitmapRotate, 2);
    EXPECT_EQ(settings.ToFile, 0);
    EXPECT_EQ(settings.What, 0);
    EXPECT_EQ(settings.Headers, 2);
    // Neither this value nor the next is written above, so both show the defaults.
    EXPECT_TRUE(settings.UnprintedOnly);
    EXPECT_EQ(settings.BackprintText, QStringLiteral("@page"));
}

// Loading copies the one old path into all four new ones; the old entry goes only when the
// settings are saved.
TEST(PrintSettings, TheOldCommonPathBecomesTheFourPathsAndIsDeletedBySaving)
{
    const QString print = QStringLiteral("Print");
    WriteProfileString(print, QStringLiteral("FilenamePath"), QStringLiteral("/srv/prints"));
    WriteProfileInt(print, QStringLiteral("PrintDPI"), 600);
    WriteProfileInt(print, QStringLiteral("BatchPrintSheets"), 5);
    CPrintSettings settings;
    settings.Load();
    EXPECT_EQ(settings.FilenamePathPrinter, QStringLiteral("/srv/prints"));
    EXPECT_EQ(settings.FilenamePathZRK, QStringLiteral("/srv/prints"));
    EXPECT_EQ(settings.FilenamePathBitmap, QStringLiteral("/srv/prints"));
    EXPECT_EQ(settings.FilenamePathPDF, QStringLiteral("/srv/prints"));
    EXPECT_EQ(settings.BatchPrintSheets, 0) << "never read";
    settings.Save();
    EXPECT_FALSE(ProfileEntryExists(print, QStringLiteral("FilenamePath")));
    EXPECT_EQ(GetProfileString(print, QStringLiteral("FilenamePathPDF")), QStringLiteral("/srv/prints"));
    EXPECT_EQ(GetProfileInt(print, QStringLiteral("PrintDPI"), 0), 600) << "never written";
    // The stored 5 was ignored on load, so saving overwrites it with 0. The fallback of -1 proves
    // that the 0 was really stored, whereas PrintDPI above keeps its 600.
    EXPECT_EQ(GetProfileInt(print, QStringLiteral("BatchPrintSheets"), -1), 0);
}

TEST(PrintSettings, TheBitmapDumpComponentIsKeptByItsClassId)
{
    WriteProfileString(QStringLiteral("Print\\BmpDump"), QStringLiteral("Current"),
                       QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    CPrintSettings settings;
    settings.Load();
    EXPECT_TRUE(settings.BmpDump.valid);
    settings.Save();
    EXPECT_EQ(GetProfileString(QStringLiteral("Print\\BmpDump"), QStringLiteral("Current")),
              QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));

    // The same settings object is loaded again, so the earlier valid id must be cleared by the
    // unreadable text. Saving then deletes the entry instead of writing the bad text back.
    WriteProfileString(QStringLiteral("Print\\BmpDump"), QStringLiteral("Current"), QStringLiteral("not a guid"));
    settings.Load();
    EXPECT_FALSE(settings.BmpDump.valid);
    settings.Save();
    EXPECT_FALSE(ProfileEntryExists(QStringLiteral("Print\\BmpDump"), QStringLiteral("Current")));
}
