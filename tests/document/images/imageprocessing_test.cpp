/*
 * Checks how picture settings decide whether they change a picture, how they travel into an image
 * record and back, and what reading damaged blocks throws. The settings are copied into the record
 * as a flag, plain fields and two byte blocks, one for the lookup table and one for sharpening,
 * and the reverse copy looks at the flag before it trusts the blocks. Two helpers build and read
 * lookup tables through a VARIANT that holds a SAFEARRAY. The last test covers the one shared set
 * of defaults for new images.
 */
#include "document/images/imageprocessing.h"

#include "document/images/imagerecord.h"
#include "foundation/archive.h"
#include "platform/safearray.h"
#include "platform/variant.h"

#include "support/printers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

using testsupport::hex;

// Takes the new table's own array, overwrites its 1024 bytes with four falling ramps of 256 and
// hands it back. Byte 0 becomes 255, byte 255 becomes 0, and byte 256 starts again at 255. The
// content is easy to tell from other tables when it is compared after a round trip.
ovuImage::LookupTablePtr invertedTable(LONG kind)
{
    ovuImage::LookupTablePtr table;
    EXPECT_EQ(ovuImage::CreateLookupTable(&table), S_OK);
    VARIANT v;
    EXPECT_EQ(table->GetTable(&v), S_OK);
    BYTE* data = nullptr;
    SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&data));
    for (int i = 0; i < 1024; ++i)
        data[i] = BYTE(255 - i % 256);
    // The array has to be unlocked before VariantClear, because a locked SAFEARRAY cannot be
    // destroyed.
    SafeArrayUnaccessData(v.parray);
    EXPECT_EQ(table->SetTable(v), S_OK);
    EXPECT_EQ(table->SetKind(kind), S_OK);
    VariantClear(&v);
    return table;
}

QByteArray tableOf(const ovuImage::LookupTablePtr& table)
{
    VARIANT v;
    EXPECT_EQ(table->GetTable(&v), S_OK);
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    // This constructor copies the 1024 bytes, so the result stays valid after the array is
    // unlocked and cleared.
    const QByteArray bytes(static_cast<const char*>(data), 1024);
    SafeArrayUnaccessData(v.parray);
    VariantClear(&v);
    return bytes;
}

struct ProcessingCase {
    const char* name;
    // Applied to freshly built settings, so each case differs from the defaults only by what it
    // sets here.
    std::function<void(CImageProcessing&)> change;
    bool has;
};

class ImageProcessingHas : public testing::TestWithParam<ProcessingCase> {};

TEST_P(ImageProcessingHas, CountsOnlyWhatChangesThePicture)
{
    CImageProcessing processing;
    GetParam().change(processing);
    EXPECT_EQ(processing.HasProcessing(), GetParam().has);
}

// Kernel and strength count for nothing while sharpening is off, and a lookup table's id and
// description count for nothing without the table itself. A single turn, flip, table or
// switched-on sharpening is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageProcessingHas,
    testing::Values(ProcessingCase{"New", [](CImageProcessing&) {}, false},
                    ProcessingCase{"SharpenKernelOnly", [](CImageProcessing& p) { p.Sharpen.Kernel = 5; }, false},
                    ProcessingCase{"SharpenStrengthOnly", [](CImageProcessing& p) { p.Sharpen.Strength = 7; }, false},
                    ProcessingCase{"LutNamedWithoutTable",
                                   [](CImageProcessing& p) {
                                       p.LUT.ID = u"lut";
                                       p.LUT.Description = u"Warm";
                                   },
                                   false},
                    ProcessingCase{"SharpenOn", [](CImageProcessing& p) { p.Sharpen.On = true; }, true},
                    ProcessingCase{"Rotate", [](CImageProcessing& p) { p.Rotate = 1; }, true},
                    ProcessingCase{"FlipVertical", [](CImageProcessing& p) { p.FlipVertical = true; }, true},
                    ProcessingCase{"FlipHorizontal", [](CImageProcessing& p) { p.FlipHorizontal = true; }, true},
                    ProcessingCase{"LutTable", [](CImageProcessing& p) { p.LUT.LUT = invertedTable(1); }, true}),
    testsupport::CaseNameFromField(&ProcessingCase::name));

TEST(ImageProcessing, NewSettingsSharpenWithStrengthOneHundred)
{
    const CImageProcessing processing;
    EXPECT_FALSE(processing.Sharpen.On);
    EXPECT_EQ(processing.Sharpen.Kernel, 3);
    EXPECT_EQ(processing.Sharpen.Strength, 100);
}

TEST(ImageProcessing, RecordKeepsTheSettingsInTheirArchiveForms)
{
    CImageProcessing processing;
    processing.Rotate = 3;
    processing.FlipHorizontal = true;
    // The strength has two different bytes, so the stored form below shows their order: 0x1234
    // becomes 34 12.
    processing.Sharpen = {true, 5, 0x1234};
    CImageRecord record;
    record.Flags = 0x0001;
    processing.CopyToImageRecord(record);
    // The flag is added to those already there: 0x0001 with 0x2000 gives 0x2001.
    EXPECT_EQ(record.Flags, 0x2001u);
    EXPECT_EQ(record.ProcessingRotate, 3u);
    EXPECT_FALSE(record.ProcessingMirrorVertical);
    EXPECT_TRUE(record.ProcessingMirrorHorizontal);
    // The marker 2A, the schema word 0x0100 with its low byte first, the on byte, then kernel 5
    // and strength 0x1234 as two bytes each.
    EXPECT_EQ(record.ProcessingSharpen, hex("2A  00 01  01  05 00  34 12"));
    // An entry without id, description or table.
    EXPECT_EQ(record.ProcessingLut, hex("00 01 00  00  2A  00 00 00 00"));
}

// Uses values away from the defaults so that a setting lost on the way shows up. The table's own
// kind, 2 here, is kept, while the Kind member beside the table is not.
TEST(ImageProcessing, SettingsComeBackFromTheRecord)
{
    CImageProcessing processing;
    processing.Rotate = 2;
    processing.FlipVertical = true;
    processing.LUT.ID = u"lut-1";
    processing.LUT.Description = u"Cool";
    processing.LUT.Kind = true;
    processing.LUT.LUT = invertedTable(2);
    processing.Sharpen = {true, 7, 80};
    CImageRecord record;
    processing.CopyToImageRecord(record);

    const CImageProcessing read = CImageProcessing::CopyFromImageRecord(record);
    EXPECT_EQ(read.Rotate, 2);
    EXPECT_TRUE(read.FlipVertical);
    EXPECT_FALSE(read.FlipHorizontal);
    EXPECT_EQ(read.LUT.ID, CObjectID(u"lut-1"));
    EXPECT_EQ(read.LUT.Description, u"Cool");
    EXPECT_FALSE(read.LUT.Kind) << "the kind flag is not stored";
    ASSERT_TRUE(read.LUT.LUT);
    EXPECT_NE(read.LUT.LUT, processing.LUT.LUT) << "a table of its own";
    EXPECT_EQ(tableOf(read.LUT.LUT), tableOf(processing.LUT.LUT));
    LONG kind = 0;
    read.LUT.LUT->GetKind(&kind);
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(read.Sharpen.On);
    EXPECT_EQ(read.Sharpen.Kernel, 7);
    EXPECT_EQ(read.Sharpen.Strength, 80);
}

// Copying default settings still writes a block, and its nine bytes must replace the old one
// entirely. Leftover bytes of the longer block would fail the exact comparison.
TEST(ImageProcessing, NewSettingsReplaceLongerOldBlocks)
{
    CImageProcessing withTable;
    withTable.LUT.LUT = invertedTable(1);
    CImageRecord record;
    withTable.CopyToImageRecord(record);
    ASSERT_GT(record.ProcessingLut.size(), 1000);

    CImageProcessing().CopyToImageRecord(record);
    EXPECT_EQ(record.ProcessingLut, hex("00 01 00  00  2A  00 00 00 00"));
    EXPECT_FALSE(CImageProcessing::CopyFromImageRecord(record).LUT.LUT);
}

TEST(ImageProcessing, RecordWithoutTheFlagGivesDefaultsWhateverItsBlocksHold)
{
    CImageProcessing processing;
    processing.Rotate = 1;
    processing.Sharpen.On = true;
    CImageRecord record;
    processing.CopyToImageRecord(record);
    // Clears just the flag; the fields and blocks still describe a turn and sharpening, so the
    // defaults read below can only come from the flag.
    record.Flags &= ~DWORD(ImageFlagHasProcessing);
    const CImageProcessing read = CImageProcessing::CopyFromImageRecord(record);
    EXPECT_FALSE(read.HasProcessing());
    EXPECT_EQ(read.Sharpen.Strength, 100);
}

// Both blocks are given as hex text. In each case one block is whole and the other damaged, so the
// exception can be traced to a single cause.
struct DamageCase {
    const char* name;
    const char* lut;
    const char* sharpen;
    bool badSchema; // else EndOfFile
};

class ImageProcessingDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(ImageProcessingDamage, ReadFailuresReachTheCaller)
{
    CImageRecord record;
    // Without this flag the blocks would not be read at all, and no exception would come.
    record.Flags = ImageFlagHasProcessing;
    record.ProcessingLut = hex(GetParam().lut);
    record.ProcessingSharpen = hex(GetParam().sharpen);
    if (GetParam().badSchema)
        EXPECT_THROW(CImageProcessing::CopyFromImageRecord(record), Archive::BadSchema);
    else
        EXPECT_THROW(CImageProcessing::CopyFromImageRecord(record), Archive::EndOfFile);
}

// The cut table announces 0x10 = 16 bytes but has two. A whole sharpen block is eight bytes, here
// off, kernel 3 and strength 0x64 = 100; the cut one lacks the last byte of the strength.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageProcessingDamage,
    testing::Values(DamageCase{"EmptyLutBlock", "", "2A 00 01 00 03 00 64 00", false},
                    DamageCase{"LutMarkerOtherThanStar", "00 01 00 00 2B 00 00 00 00", "2A 00 01 00 03 00 64 00", true},
                    DamageCase{"LutTableCut", "00 01 00 00 2A 10 00 00 00 01 02", "2A 00 01 00 03 00 64 00", false},
                    DamageCase{"EmptySharpenBlock", "00 01 00 00 2A 00 00 00 00", "", false},
                    DamageCase{"SharpenMarkerOther", "00 01 00 00 2A 00 00 00 00", "2B 00 01 00 03 00 64 00", true},
                    DamageCase{"SharpenSchemaTwo", "00 01 00 00 2A 00 00 00 00", "2A 00 02 00 03 00 64 00", true},
                    DamageCase{"SharpenCut", "00 01 00 00 2A 00 00 00 00", "2A 00 01 00 03 00 64", false}),
    testsupport::CaseNameFromField(&DamageCase::name));

TEST(NewImageDefaults, OneRecordForEveryThreadStartingFromTheInitialValues)
{
    // Sized before the threads start and not resized afterwards, so each thread can write its own
    // slot without a lock.
    std::vector<NewImageDefaults*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &GetNewImageDefaults(); });
    // The slots may be read only after every join, which makes the threads' writes visible here.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::set<NewImageDefaults*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen[0], &GetNewImageDefaults());

    // The object is shared by the whole process, so these values hold only as long as nothing that
    // ran earlier in it has changed them.
    const NewImageDefaults& defaults = GetNewImageDefaults();
    EXPECT_EQ(defaults.CropScale.CropX, 0.0);
    EXPECT_EQ(defaults.CropScale.CropY, 0.0);
    EXPECT_EQ(defaults.CropScale.Scale, 1.0);
    EXPECT_FALSE(defaults.CropScale.HasTrim);
    EXPECT_EQ(defaults.CropScale.TrimX, 1);
    EXPECT_EQ(defaults.CropScale.TrimY, 1);
    EXPECT_TRUE(defaults.ColorCorrection.IsZero());
    EXPECT_EQ(defaults.Chroma, ChromaKey());
}

} // namespace
