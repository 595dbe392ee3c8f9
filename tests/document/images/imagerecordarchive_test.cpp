/*
 * Pins the byte form of image records, crops, eye estimates and image lists, and how each is read
 * back. A record is written with the lowest schema that can hold it, and each later schema appends
 * its fields behind those of the earlier ones. The expected bytes are put together from hex
 * pieces, so a change to one stored field has to be made in the piece that describes it. Reading
 * is tried with each schema, with refused schema words, with cuts at every length and with values
 * that do not survive a round trip. The end covers the rounding and bounds of a crop.
 */
#include "document/images/imagerecordarchive.h"

#include "document/images/imageprocessing.h"
#include "foundation/archive.h"
#include "imaging/keying.h"
#include "platform/prompt.h"
#include "platform/variant.h"

#include "document/people/archivetest.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using peopletest::kEmptyFieldsValues;
using peopletest::kEmptyValues;
using testsupport::hex;

// Puts a space after every part, the last one included. Results can therefore be nested in another
// join or have more text appended without a separator.
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += part + " ";
    return text;
}

// Doubles as stored.
const std::string k0 = "00 00 00 00 00 00 00 00";
// Doubles are stored with the low byte first, so 1.0, which is 3FF0000000000000, ends in F0 3F.
// The sign is the top bit of the last byte: one half ends in E0 3F and minus one half in E0 BF.
const std::string k1 = "00 00 00 00 00 00 F0 3F";
const std::string kHalf = "00 00 00 00 00 00 E0 3F";
const std::string kMinusHalf = "00 00 00 00 00 00 E0 BF";
const std::string kQuarter = "00 00 00 00 00 00 D0 3F";
const std::string kOneAndAHalf = "00 00 00 00 00 00 F8 3F";
const std::string k2 = "00 00 00 00 00 00 00 40";
const std::string kTwoAndAHalf = "00 00 00 00 00 00 04 40";

// The record of image 7, number 5, file a.jpg with the default crop and no correction, up
// to its flags; then the two reserved words around the flags, and the two value maps.
const std::string kHead = join({"00 01 01 37", "00 00 00 00", "05 00 00 00", "05 61 2E 6A 70 67",
                                "00 01", k0, k0, k1, "00 01 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00"});
// The first four bytes are the flags. A group record's text comes after all eight bytes, before
// the value maps.
const std::string kNoFlags = "00 00 00 00  00 00 00 00";
const std::string kMaps = join({kEmptyValues, kEmptyFieldsValues});

// The later fields as a record holds them by default.
const std::string kDefaultChroma = "00 01  00  00 00 00 00  00 00  0A 00  03 00  CD CC 4C 3D  CD CC 4C 3E";
const std::string kNoRotation = "00 00 00 00";
const std::string kNoKey = "00";
const std::string kNoViews = "00 00 00 00";
// One byte each for head, feet and navel. A mark that is set has 01 here, followed at once by its
// value as a double.
const std::string kNoMarks = "00 00 00";
// An empty file name, then auto 0, black 0 and white 255 as two bytes each, then crop x, crop y,
// scale 1, rotation and blur as doubles.
const std::string kDefaultMask = join({"00  00 00  00 00  FF 00", k0, k0, k1, k0, k0});
// All that schemas 0x0200 to 0x0600 add, at default values. A record that needs a later field has
// to carry these bytes as well, because the fields have no tags and are found by their order
// alone.
const std::string kUpToMask = join({kDefaultChroma, kNoRotation, kNoKey, kNoViews, kNoMarks});

// 2024-01-02T03:04:05Z by ann
const std::string kStamp =
    "01  14 32 30 32 34 2D 30 31 2D 30 32 54 30 33 3A 30 34 3A 30 35 5A  03 61 6E 6E";

// Must stay in step with kHead, which spells out the same id, number and file. It has no creation
// stamp, so it fits schema 0x0100 until a test changes it.
CImageRecord baseRecord()
{
    CImageRecord record;
    record.Id = u"7";
    record.Number = 5;
    record.File = u"a.jpg";
    return record;
}

// The 256 is not a limit on the record: the face template of fullRecord alone has 300 bytes. The
// result is a copy, so it outlives the archive and its buffer.
QByteArray recordBytes(const CImageRecord& record, bool group = false)
{
    ArchiveMemory ar(256);
    WriteImageRecord(ar, record, group);
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Takes the bytes by value because the archive wants writable memory, and the caller's array stays
// untouched. The position check catches a reader that stops early, which comparing fields would
// not show.
CImageRecord readRecord(QByteArray bytes, bool group = false)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    CImageRecord record;
    ReadImageRecord(ar, record, group);
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "bytes left after the record";
    return record;
}

// Gives a face whose landmarks and eyes are stored as zero bytes throughout. Landmarks start out
// as NaN and must be overwritten. The eyes are open with score 0, because a closed eye with score
// 0 would be stored as -0.0, which has its sign bit set.
CImageFace zeroFace()
{
    CImageFace face;
    for (CFacePoint& point : face.Landmarks)
        point = CFacePoint{0, 0};
    face.LeftEyeEstimate = face.RightEyeEstimate = {1, 0};
    return face;
}

// Compares the stored bits, since == calls 0.0 and -0.0 equal and a NaN different from itself. The
// landmark and eye tests depend on both distinctions.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---- The crop/scale record --------------------------------------------------------------

TEST(CropScaleRecord, HoldsOffsetsAndScaleOnly)
{
    CCropScale crop;
    crop.CropX = 0.25;
    crop.CropY = -0.5;
    crop.Scale = 2;
    // The trim is set so that the expected bytes can show its absence: a version word and three
    // doubles, 26 bytes in all.
    crop.HasTrim = true;
    crop.TrimX = 9;
    EXPECT_EQ(peopletest::bytesOf(crop), hex(join({"00 01", kQuarter, kMinusHalf, k2}).c_str()));
}

TEST(CropScaleRecord, ReadsValuesAsStoredAndLeavesTheTrim)
{
    // The version word is 0x0107, so a different minor version is accepted. Building a crop from
    // 7.777 would clamp the scale to 5, but reading does not go through that rule.
    CCropScale crop;
    crop.HasTrim = true;
    crop.TrimX = 4;
    crop.TrimY = 6;
    // 7.777 lies out of bounds and off the hundredths; it is kept as it is.
    peopletest::readFrom(hex("07 01  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  CF F7 53 E3 A5 1B 1F 40"), crop);
    EXPECT_EQ(crop.Scale, 7.777);
    EXPECT_TRUE(crop.HasTrim);
    EXPECT_EQ(crop.TrimX, 4);
    EXPECT_EQ(crop.TrimY, 6);
}

TEST(CropScaleRecord, OtherMajorVersionsAreBadSchemaAndCutsEndOfFile)
{
    // Version word 0x0200 with otherwise good content, so the major version alone causes the
    // refusal.
    QByteArray bytes = hex(join({"00 02", k0, k0, k1}).c_str());
    ArchiveMemory ar(bytes.data(), bytes.size());
    CCropScale crop;
    EXPECT_THROW(ar >> crop, Archive::BadSchema);
    peopletest::expectEveryCutEndsInEndOfFile<CCropScale>(peopletest::bytesOf(CCropScale()));
}

// ---- Writing: the lowest schema that holds the record ----------------------------------

struct WriteCase {
    const char* name;
    // Applied to baseRecord before writing, so the expected bytes differ from the plain record
    // only through this change.
    std::function<void(CImageRecord&)> change;
    // Writes the record as a member of the group list, which adds the group text after the flags.
    bool group;
    std::string bytes;
};

class ImageRecordWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ImageRecordWrite, TakesTheLowestSchemaThatHoldsTheRecord)
{
    CImageRecord record = baseRecord();
    GetParam().change(record);
    EXPECT_EQ(recordBytes(record, GetParam().group), hex(GetParam().bytes.c_str()));
}

// The first two bytes of each expected form are the schema word, low byte first. A record that
// needs one late field is written with the defaults of all fields before it: a rotation alone
// takes schema 0x0300 and so carries the default chroma key too. Fields that do not count, such as
// mask numbers without a mask file, must not raise the schema.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRecordWrite,
    testing::Values(
        WriteCase{"Plain", [](CImageRecord&) {}, false, join({"00 01", kHead, kNoFlags, kMaps})},
        WriteCase{"GroupTextFollowsTheFlags",
                  [](CImageRecord& r) {
                      r.GroupText = u"G";
                      // Stored low byte first as 04 00 01 80.
                      r.Flags = 0x80010004; // bits without a meaning here are carried too
                  },
                  true, join({"00 01", kHead, "04 00 01 80  00 00 00 00", "01 47", kMaps})},
        WriteCase{"GroupTextOnlyInTheGroupList", [](CImageRecord& r) { r.GroupText = u"G"; }, false,
                  join({"00 01", kHead, kNoFlags, kMaps})},
        WriteCase{"ProcessingBlocksWithItsFlag",
                  [](CImageRecord& r) {
                      // The processing fields follow the value maps and depend on this flag, not
                      // on the schema, which stays 0x0100. They are the turn in four bytes, the
                      // vertical and horizontal mirror bytes, and the two blocks, each behind a
                      // four-byte length.
                      r.Flags = ImageFlagHasProcessing;
                      r.ProcessingRotate = 2;
                      r.ProcessingMirrorHorizontal = true;
                      r.ProcessingLut = QByteArray("\xAA", 1);
                      r.ProcessingSharpen = QByteArray("\xBB\xCC", 2);
                  },
                  false,
                  join({"00 01", kHead, "00 20 00 00  00 00 00 00", kMaps,
                        "02 00 00 00  00  01  01 00 00 00 AA  02 00 00 00 BB CC"})},
        WriteCase{"ProcessingBlocksNotWithoutItsFlag",
                  [](CImageRecord& r) {
                      // With the flag clear these values are dropped, although they are set in the
                      // record.
                      r.ProcessingRotate = 2;
                      r.ProcessingLut = QByteArray("\xAA", 1);
                  },
                  false, join({"00 01", kHead, kNoFlags, kMaps})},
        WriteCase{"ProfileKeyWithoutProfileIsLeftOut",
                  [](CImageRecord& r) {
                      // A key of kind 1 needs a profile. Without one, and without regions, it is
                      // treated as no key even when switched on, so the schema stays at 0x0100.
                      r.Chroma.Kind = 1;
                      r.Chroma.IsOn = true;
                  },
                  false, join({"00 01", kHead, kNoFlags, kMaps})},
        WriteCase{"ChromaKey", [](CImageRecord& r) { r.Chroma.IsOn = true; }, false,
                  join({"00 02", kHead, kNoFlags, kMaps,
                        "00 01  01  00 00 00 00  00 00  0A 00  03 00  CD CC 4C 3D  CD CC 4C 3E"})},
        WriteCase{"Rotation", [](CImageRecord& r) { r.Rotation = -90; }, false,
                  join({"00 03", kHead, kNoFlags, kMaps, kDefaultChroma, "A6 FF FF FF"})},
        WriteCase{"Key", [](CImageRecord& r) { r.Key = u"K"; }, false,
                  join({"00 04", kHead, kNoFlags, kMaps, kDefaultChroma, kNoRotation, "01 4B"})},
        WriteCase{"CropView",
                  [](CImageRecord& r) {
                      // The stored form is a count of 1, the view's id and a complete crop record
                      // with its own version word.
                      CCropScale crop;
                      crop.CropX = 0.25;
                      crop.CropY = -0.5;
                      crop.Scale = 2;
                      r.CropViews[u"v"] = crop;
                  },
                  false,
                  join({"00 05", kHead, kNoFlags, kMaps, kDefaultChroma, kNoRotation, kNoKey,
                        "01 00 00 00  00 01 01 76  00 01", kQuarter, kMinusHalf, k2})},
        WriteCase{"Mark",
                  [](CImageRecord& r) {
                      // Only the feet are set, so the bytes are 00 for the head, 01 and the value
                      // for the feet, and 00 for the navel.
                      r.Marks.Feet.Unset = false;
                      r.Marks.Feet.Value = 1.5;
                  },
                  false,
                  join({"00 06", kHead, kNoFlags, kMaps, kDefaultChroma, kNoRotation, kNoKey, kNoViews, "00 01",
                        kOneAndAHalf, "00"})},
        WriteCase{"MaskFile",
                  [](CImageRecord& r) {
                      // The file name is what makes the mask count. Black 3 is stored along with
                      // it, and the other mask numbers go out at their defaults.
                      r.MaskFile = u"m";
                      r.MaskBlack = 3;
                  },
                  false,
                  join({"00 07", kHead, kNoFlags, kMaps, kUpToMask, "01 6D  00 00  03 00  FF 00", k0, k0, k1, k0,
                        k0})},
        WriteCase{"MaskNumbersWithoutAMaskFileAreLeftOut", [](CImageRecord& r) { r.MaskBlack = 3; }, false,
                  join({"00 01", kHead, kNoFlags, kMaps})},
        WriteCase{"CreatedStamp",
                  [](CImageRecord& r) {
                      // Takes schema 0x0900, and the stamp follows the mask directly. The extra
                      // block of 0x0800 belongs to that schema alone and is not written here.
                      r.Created.Stamp(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC), "ann");
                  },
                  false, join({"00 09", kHead, kNoFlags, kMaps, kUpToMask, kDefaultMask, kStamp})},
        WriteCase{"FacesExaminedButNoneFound", [](CImageRecord& r) { r.FacesNotExamined = false; }, false,
                  join({"00 01", kHead, kNoFlags, kMaps})},
        WriteCase{"Face",
                  [](CImageRecord& r) {
                      // The record has no stamp, so a single 00 stands in its place before the
                      // faces. After the template come 15 00, the count of 21 landmarks, then 42
                      // coordinates, three angles and two eyes. The closed right eye with score
                      // 0.5 is stored as minus one half.
                      CImageFace face = zeroFace();
                      face.CaptureX = 0.5;
                      face.TemplateType = 3;
                      face.TemplateValue = QByteArray("\xAB\xCD", 2);
                      face.RollAngle = 0.25;
                      face.LeftEyeEstimate = {1, 0.5};
                      face.RightEyeEstimate = {0, 0.5};
                      r.Faces = {face};
                      r.FacesNotExamined = false;
                  },
                  false,
                  join({"00 0A", kHead, kNoFlags, kMaps, kUpToMask, kDefaultMask, "00", "01  01 00 00 00", kHalf,
                        k0, k0, k0, "03 00 00 00  02 00 00 00 AB CD  15 00",
                        QByteArray(42 * 8, '\0').toHex(' ').toStdString(), k0, k0, kQuarter, kHalf,
                        kMinusHalf})}),
    testsupport::CaseNameFromField(&WriteCase::name));

// ---- Reading every schema ---------------------------------------------------------------

// The fields each schema adds, with values other than the defaults.
struct Chunk {
    // The first schema that has these bytes; later schemas have them too, unless onlyThere is set.
    WORD from;
    bool onlyThere; // the obsolete block of 0x0800
    std::string bytes;
};

// Has to stay in ascending schema order, because storedWithSchema appends the pieces as they stand
// here. The values differ from the defaults so that a skipped field is noticed; the rotation 0E 01
// 00 00, for example, is 270.
const std::vector<Chunk> kChunks = {
    {0x0200, false, "00 02  01  03 61 62 63"},
    {0x0300, false, "0E 01 00 00"},
    {0x0400, false, "02 4B 31"},
    // v, w, then v again: the later crop of a view wins.
    {0x0500, false,
     join({"03 00 00 00", "00 01 01 76  00 01", kQuarter, kMinusHalf, k2, "00 01 01 77  00 01", k0, k0, k1,
           "00 01 01 76  00 01", kHalf, k0, kOneAndAHalf})},
    {0x0600, false, join({"01", kOneAndAHalf, "00", "01", kTwoAndAHalf})},
    {0x0700, false, join({"01 6D  01 00  02 00  03 00", kQuarter, kMinusHalf, k2, kOneAndAHalf, kTwoAndAHalf})},
    {0x0800, true, "01  01 78  01 79"},
    {0x0900, false, kStamp},
    {0x0A00, false, "01  00 00 00 00"},
};

// Builds a record as the given schema would hold it: the schema word, the common part, then every
// piece that applies. For 0x0900 these are the pieces of 0x0200 to 0x0700 and its own, but not
// that of 0x0800. For 0x01FF there are none.
QByteArray storedWithSchema(WORD schema)
{
    std::string text = join({"", kHead, kNoFlags, kMaps});
    for (const Chunk& chunk : kChunks)
        if (chunk.onlyThere ? schema == chunk.from : schema >= chunk.from)
            text += chunk.bytes + " ";
    QByteArray bytes;
    // The low byte goes first, so 0x0A00 starts the record with 00 0A.
    bytes.append(char(schema & 0xFF)).append(char(schema >> 8));
    return bytes + hex(text.c_str());
}

struct SchemaCase {
    const char* name;
    WORD schema;
};

class ImageRecordRead : public testing::TestWithParam<SchemaCase> {};

// Each field is expected either as its piece in kChunks stores it or at its default, depending on
// the schema. For 0x0800 the obsolete block must be read past, or readRecord would find bytes left
// over.
TEST_P(ImageRecordRead, ReadsTheFieldsOfItsSchemaAndDefaultsTheOthers)
{
    const WORD schema = GetParam().schema;
    const CImageRecord r = readRecord(storedWithSchema(schema));
    EXPECT_EQ(r.Id, CObjectID(u"7"));
    EXPECT_EQ(r.Number, 5);
    EXPECT_EQ(r.File, u"a.jpg");

    if (schema >= 0x0200) {
        EXPECT_EQ(r.Chroma.Kind, 1u);
        EXPECT_TRUE(r.Chroma.IsOn);
        EXPECT_EQ(r.Chroma.Profile, "abc");
    } else {
        EXPECT_EQ(r.Chroma, ChromaKey());
    }
    EXPECT_EQ(r.Rotation, schema >= 0x0300 ? 270 : 0);
    EXPECT_EQ(r.Key, schema >= 0x0400 ? u"K1" : u"");
    if (schema >= 0x0500) {
        // Three crops are stored but two remain, because v occurs twice.
        ASSERT_EQ(r.CropViews.size(), 2u);
        const CCropScale& v = r.CropViews.at(u"v");
        EXPECT_EQ(v.CropX, 0.5);
        EXPECT_EQ(v.CropY, 0.0);
        EXPECT_EQ(v.Scale, 1.5);
        EXPECT_EQ(r.CropViews.at(u"w").Scale, 1.0);
    } else {
        EXPECT_TRUE(r.CropViews.empty());
    }
    if (schema >= 0x0600) {
        EXPECT_FALSE(r.Marks.Head.Unset);
        EXPECT_EQ(r.Marks.Head.Value, 1.5);
        EXPECT_TRUE(r.Marks.Feet.Unset);
        EXPECT_EQ(r.Marks.Navel.Value, 2.5);
    } else {
        EXPECT_TRUE(r.Marks.Head.Unset && r.Marks.Feet.Unset && r.Marks.Navel.Unset);
    }
    if (schema >= 0x0700) {
        EXPECT_EQ(r.MaskFile, u"m");
        EXPECT_EQ(r.MaskAuto, 1);
        EXPECT_EQ(r.MaskBlack, 2);
        EXPECT_EQ(r.MaskWhite, 3);
        EXPECT_EQ(r.MaskCropX, 0.25);
        EXPECT_EQ(r.MaskCropY, -0.5);
        EXPECT_EQ(r.MaskScale, 2.0);
        EXPECT_EQ(r.MaskRotate, 1.5);
        EXPECT_EQ(r.MaskBlur, 2.5);
    } else {
        EXPECT_TRUE(r.MaskFile.empty());
        EXPECT_EQ(r.MaskWhite, 255);
        EXPECT_EQ(r.MaskScale, 1.0);
    }
    // Every record read comes out stamped.
    EXPECT_FALSE(r.Created.Unstamped);
    if (schema >= 0x0900) {
        EXPECT_EQ(r.Created.CreatedAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        EXPECT_EQ(r.Created.CreatedBy, "ann");
    } else {
        // The record counts as stamped even so, but with no time and no user.
        EXPECT_TRUE(r.Created.CreatedAt.isNull());
        EXPECT_TRUE(r.Created.CreatedBy.isEmpty());
    }
    EXPECT_TRUE(r.Faces.isEmpty());
    // Schemas before 0x0A00 have no word on faces, so the record reads as not examined. The stored
    // piece for 0x0A00 says examined with a face count of zero.
    EXPECT_EQ(r.FacesNotExamined, schema < 0x0A00);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageRecordRead,
                         testing::Values(SchemaCase{"Schema0100", 0x0100}, SchemaCase{"Schema01FF", 0x01FF},
                                         SchemaCase{"Schema0200", 0x0200}, SchemaCase{"Schema0300", 0x0300},
                                         SchemaCase{"Schema0400", 0x0400}, SchemaCase{"Schema0500", 0x0500},
                                         SchemaCase{"Schema0600", 0x0600}, SchemaCase{"Schema0700", 0x0700},
                                         SchemaCase{"Schema0800", 0x0800}, SchemaCase{"Schema0900", 0x0900},
                                         SchemaCase{"Schema0A00", 0x0A00}),
                         testsupport::CaseNameFromField(&SchemaCase::name));

class ImageRecordBadSchema : public testing::TestWithParam<SchemaCase> {};

TEST_P(ImageRecordBadSchema, IsRefused)
{
    // The content stays that of a good 0x0A00 record and just the schema word is overwritten, so
    // nothing else can be the reason for the refusal. Schema 0x01FF is read as a variant of
    // 0x0100, while 0x0201 is refused.
    QByteArray bytes = storedWithSchema(0x0A00);
    bytes[0] = char(GetParam().schema & 0xFF);
    bytes[1] = char(GetParam().schema >> 8);
    ArchiveMemory ar(bytes.data(), bytes.size());
    CImageRecord record;
    EXPECT_THROW(ReadImageRecord(ar, record, false), Archive::BadSchema);
}

// Above major version 1 only the exact words are known.
INSTANTIATE_TEST_SUITE_P(Cases, ImageRecordBadSchema,
                         testing::Values(SchemaCase{"Schema0000", 0x0000}, SchemaCase{"Schema00FF", 0x00FF},
                                         SchemaCase{"Schema0201", 0x0201}, SchemaCase{"Schema0880", 0x0880},
                                         SchemaCase{"Schema0A01", 0x0A01}, SchemaCase{"Schema0B00", 0x0B00},
                                         SchemaCase{"SchemaFF00", 0xFF00}),
                         testsupport::CaseNameFromField(&SchemaCase::name));

// ---- Whole records ----------------------------------------------------------------------

// A record that needs every field of the newest schema.
CImageRecord fullRecord()
{
    CImageRecord r = baseRecord();
    r.Id = u"img-1";
    r.Number = 12;
    // The name holds a letter outside ASCII, so the text encoding is part of the round trip.
    r.File = u"C:\\Fotos\\\u00C5se.jpg";
    r.Key = u"key";
    r.Crop.CropX = -0.25;
    r.Crop.Scale = 1.5;
    r.ColorCorrection = CColorCorrect(4, -8, 12, 20, -10, 30);
    r.Chroma.Kind = 1;
    r.Chroma.IsOn = true;
    r.Chroma.Profile = "profile";
    r.Chroma.Opaque = {ChromaKeySample{1, 10, 20, 30, 40}};
    r.Chroma.Garbage = {ChromaKeySample{0, -1, -2, -3, -4}};
    r.Rotation = 15;
    // Has to be set before CopyToImageRecord below, which adds the processing flag and makes it
    // 0xA235. Assigned afterwards, it would drop that flag, and the processing fields would not be
    // written.
    r.Flags = 0x8235;
    r.GroupText = u"Row 1: Ann, Bo";
    r.Extras.SetValue(u"x", VariantFromQString("extra"));
    r.Details.Values.SetValue(u"9", VariantFromI4(42));
    CImageProcessing processing;
    processing.Rotate = 3;
    processing.FlipVertical = true;
    processing.LUT.ID = u"lut";
    processing.LUT.Description = u"Warm";
    processing.Sharpen.On = true;
    processing.CopyToImageRecord(r);
    // Inserted as 10 before 2, which read-back must return as 2 before 10. Plain text order would
    // put 10 first.
    r.CropViews[u"10"] = CCropScale(0.1, 0.2, 0.9);
    r.CropViews[u"2"] = CCropScale(-0.3, 0, 2);
    // The value comes first, then Unset; false means the mark is set. The feet stay unset, so both
    // forms occur in one record.
    r.Marks.Head = {0.125, false};
    r.Marks.Navel = {0.75, false};
    r.MaskFile = u"mask.png";
    r.MaskAuto = 1;
    r.MaskBlack = 16;
    r.MaskWhite = 240;
    r.MaskCropX = 0.01;
    r.MaskCropY = -0.02;
    r.MaskScale = 1.1;
    r.MaskRotate = 3.5;
    r.MaskBlur = 2;
    r.Created.Stamp(QDateTime(QDate(2023, 9, 1), QTime(8, 30, 0), Qt::UTC), "pc\\ann");
    CImageFace face = zeroFace();
    face.CaptureX = 0.4;
    face.CaptureY = 0.3;
    face.CaptureCX = 0.2;
    face.CaptureCY = 0.25;
    face.TemplateType = 7;
    face.TemplateValue = QByteArray(300, '\x5A');
    // Gives every coordinate its own value, so that swapped or shifted landmarks show up: point 5
    // becomes 0.05 and -0.1.
    for (int i = 0; i < 21; ++i)
        face.Landmarks[std::size_t(i)] = CFacePoint{i * 0.01, -i * 0.02};
    face.Landmarks[20] = CFacePoint{}; // a point not known stays NaN
    face.PitchAngle = 0.01;
    face.YawAngle = -0.02;
    face.RollAngle = 0.03;
    face.LeftEyeEstimate = {1, 0.9};
    face.RightEyeEstimate = {0, 0.8};
    // Two faces of different stored length, so the second is found only if the first was read to
    // its exact end.
    r.Faces = {face, zeroFace()};
    r.FacesNotExamined = false;
    return r;
}

void expectSameFace(const CImageFace& a, const CImageFace& b)
{
    EXPECT_EQ(a.CaptureX, b.CaptureX);
    EXPECT_EQ(a.CaptureY, b.CaptureY);
    EXPECT_EQ(a.CaptureCX, b.CaptureCX);
    EXPECT_EQ(a.CaptureCY, b.CaptureCY);
    EXPECT_EQ(a.TemplateType, b.TemplateType);
    EXPECT_EQ(a.TemplateValue, b.TemplateValue);
    // Compared bit by bit because an unknown landmark is NaN, which would fail an ordinary
    // comparison with itself.
    for (std::size_t i = 0; i < a.Landmarks.size(); ++i) {
        EXPECT_TRUE(sameBits(a.Landmarks[i].x, b.Landmarks[i].x)) << "landmark " << i;
        EXPECT_TRUE(sameBits(a.Landmarks[i].y, b.Landmarks[i].y)) << "landmark " << i;
    }
    EXPECT_EQ(a.PitchAngle, b.PitchAngle);
    EXPECT_EQ(a.YawAngle, b.YawAngle);
    EXPECT_EQ(a.RollAngle, b.RollAngle);
    EXPECT_EQ(a.LeftEyeEstimate.State, b.LeftEyeEstimate.State);
    EXPECT_EQ(a.LeftEyeEstimate.Score, b.LeftEyeEstimate.Score);
    EXPECT_EQ(a.RightEyeEstimate.State, b.RightEyeEstimate.State);
    EXPECT_EQ(a.RightEyeEstimate.Score, b.RightEyeEstimate.Score);
}

TEST(ImageRecord, FullRecordReadsBackFieldForField)
{
    const CImageRecord w = fullRecord();
    // Written and read as a group record, since the group text is stored in no other form. Both
    // sides must use the same setting, or the fields after the flags would be read out of place.
    const QByteArray bytes = recordBytes(w, true);
    EXPECT_EQ(bytes.left(2), hex("00 0A"));
    const CImageRecord r = readRecord(bytes, true);

    EXPECT_EQ(r.Id, w.Id);
    EXPECT_EQ(r.Number, w.Number);
    EXPECT_EQ(r.File, w.File);
    EXPECT_EQ(r.Key, w.Key);
    EXPECT_EQ(r.Crop.CropX, w.Crop.CropX);
    EXPECT_EQ(r.Crop.Scale, w.Crop.Scale);
    EXPECT_EQ(r.ColorCorrection, w.ColorCorrection);
    EXPECT_EQ(r.Chroma, w.Chroma);
    EXPECT_EQ(r.Rotation, w.Rotation);
    EXPECT_EQ(r.Flags, w.Flags);
    EXPECT_EQ(r.GroupText, w.GroupText);
    EXPECT_EQ(VariantToQString(r.Extras.GetValue(u"x")), "extra");
    EXPECT_EQ(r.Details.Values.GetValue(u"9").vt, VT_I4);
    EXPECT_EQ(r.ProcessingRotate, w.ProcessingRotate);
    EXPECT_EQ(r.ProcessingMirrorVertical, true);
    EXPECT_EQ(r.ProcessingMirrorHorizontal, false);
    EXPECT_EQ(r.ProcessingLut, w.ProcessingLut);
    EXPECT_EQ(r.ProcessingSharpen, w.ProcessingSharpen);
    ASSERT_EQ(r.CropViews.size(), 2u);
    EXPECT_EQ(r.CropViews.begin()->first, CObjectID(u"2")) << "views in id order";
    EXPECT_EQ(r.CropViews.at(u"10").CropY, 0.2);
    EXPECT_FALSE(r.Marks.Head.Unset);
    EXPECT_EQ(r.Marks.Head.Value, 0.125);
    EXPECT_TRUE(r.Marks.Feet.Unset);
    EXPECT_EQ(r.Marks.Navel.Value, 0.75);
    EXPECT_EQ(r.MaskFile, w.MaskFile);
    EXPECT_EQ(r.MaskAuto, 1);
    EXPECT_EQ(r.MaskBlack, 16);
    EXPECT_EQ(r.MaskWhite, 240);
    EXPECT_EQ(r.MaskCropY, -0.02);
    EXPECT_EQ(r.MaskScale, 1.1);
    EXPECT_EQ(r.MaskBlur, 2.0);
    EXPECT_EQ(r.Created.CreatedAt, w.Created.CreatedAt);
    EXPECT_EQ(r.Created.CreatedBy, w.Created.CreatedBy);
    EXPECT_FALSE(r.FacesNotExamined);
    ASSERT_EQ(r.Faces.size(), 2);
    expectSameFace(r.Faces[0], w.Faces[0]);
    expectSameFace(r.Faces[1], w.Faces[1]);

    // Also covers stored fields that are not compared one by one above, such as MaskCropX and
    // MaskRotate.
    EXPECT_EQ(recordBytes(r, true), bytes) << "written back unchanged";
}

// Cuts the record at every length from 0 to one byte short of whole. No prefix may pass as a
// complete record or fail with another exception, so a length or count field that is cut must be
// noticed too.
TEST(ImageRecord, EveryCutOfAFullRecordIsEndOfFile)
{
    const QByteArray whole = recordBytes(fullRecord(), true);
    for (int length = 0; length < whole.size(); ++length) {
        QByteArray cut = whole.left(length);
        ArchiveMemory ar(cut.data(), cut.size());
        CImageRecord record;
        EXPECT_THROW(ReadImageRecord(ar, record, true), Archive::EndOfFile) << "cut at " << length;
    }
}

TEST(ImageRecord, FaceWithoutTwentyOneLandmarksIsBadSchema)
{
    CImageRecord record = baseRecord();
    record.Faces = {zeroFace()};
    QByteArray bytes = recordBytes(record);
    // The face ends the record: its count, 42 coordinates, three angles and two eyes.
    const int count = bytes.size() - (42 + 5) * 8 - 2;
    // Makes sure the offset really hits the landmark count, 0x15 = 21. From there to the end are 2
    // + 47 * 8 = 378 bytes.
    ASSERT_EQ(bytes.mid(count, 2), hex("15 00"));
    // Changes the count to 20 and leaves all coordinates in place, so there are enough bytes and
    // the count itself is what gets refused.
    bytes[count] = 20;
    ArchiveMemory ar(bytes.data(), bytes.size());
    EXPECT_THROW(ReadImageRecord(ar, record, false), Archive::BadSchema);
}

TEST(ImageRecord, BarsInTheIdBecomeSlashes)
{
    QByteArray bytes = recordBytes(baseRecord());
    // Swaps the one-character id for the five characters A|B||, with the length byte raised to
    // match.
    bytes.replace(hex("00 01 01 37"), hex("00 01 05 41 7C 42 7C 7C"));
    EXPECT_EQ(readRecord(bytes).Id, CObjectID(u"A/B//"));
}

// Reading marks the record as stamped, so writing it back takes schema 0x0900 instead of 0x0100
// and adds all the defaults in between. The stamp at the end is 01 with an empty time and an empty
// user. Reading and writing an old record therefore does not give back the same bytes.
TEST(ImageRecord, RecordReadWithoutStampIsWrittenBackWithOne)
{
    const CImageRecord read = readRecord(recordBytes(baseRecord()));
    EXPECT_EQ(recordBytes(read), hex(join({"00 09", kHead, kNoFlags, kMaps, kUpToMask, kDefaultMask, "01 00 00"}).c_str()));
}

TEST(ImageRecord, FacesExaminedWithNoneFoundReadBackAsNotExamined)
{
    CImageRecord record = baseRecord();
    record.FacesNotExamined = false;
    // The stamp takes the record to schema 0x0900, one short of the faces. An empty list of faces
    // does not raise it further, so the fact that the picture was examined is lost.
    record.Created.Stamp(QDateTime(), "x");
    const QByteArray bytes = recordBytes(record);
    EXPECT_EQ(bytes.left(2), hex("00 09"));
    EXPECT_TRUE(readRecord(bytes).FacesNotExamined);
}

TEST(ImageRecord, ProfileKeyWithoutProfileReadsBackAsTheDefaultKeyUnlessItHasRegions)
{
    CImageRecord record = baseRecord();
    record.Chroma.Kind = 1;
    record.Chroma.IsOn = true;
    // The key is on, but has neither profile nor regions, so it is not stored and the default key
    // of kind 0 comes back.
    ChromaKey read = readRecord(recordBytes(record)).Chroma;
    EXPECT_EQ(read, ChromaKey());
    EXPECT_EQ(read.Kind, 0u);
    // The regions of a key switched off are the user's work and stay.
    record.Chroma.IsOn = false;
    record.Chroma.Opaque = {ChromaKeySample{1, 2, 3, 4, 5}};
    read = readRecord(recordBytes(record)).Chroma;
    EXPECT_EQ(read, record.Chroma);
}

TEST(ImageRecord, AKeyWithMoreRegionsThanTheEngineTakesIsCutAndTheUserIsTold)
{
    CImageRecord record = baseRecord();
    record.Chroma.Kind = 1;
    record.Chroma.Profile = "bg=00FF00";
    // The second value differs in each region, so the comparison below shows that the first ones
    // are kept in their order.
    for (int i = 0; i < 10000; ++i)
        record.Chroma.Opaque.append(ChromaKeySample{1, i, 2, 3, 4});
    record.Chroma.Garbage = {ChromaKeySample{0, 1, 2, 3, 4}};
    ScriptedPrompts prompts;
    // The answer has to be ready before the read, because the prompt is put up while the record is
    // read.
    prompts.answer(IDOK);
    const CImageRecord first = readRecord(recordBytes(record));
    const ChromaKey& read = first.Chroma;
    // Only the list that is too long is cut, after kMaxKeyRegions entries; the single garbage
    // region stays.
    EXPECT_EQ(read.Opaque, record.Chroma.Opaque.mid(0, ovuImage::kMaxKeyRegions));
    EXPECT_EQ(read.Garbage, record.Chroma.Garbage);
    ASSERT_EQ(prompts.asked().size(), 1u);
    const QString said = prompts.asked()[0].text;
    EXPECT_TRUE(said.contains("a.jpg") && said.contains(QString::number(ovuImage::kMaxKeyRegions))) << said.toStdString();

    // What is written back holds what was kept, and reads without a word.
    EXPECT_EQ(readRecord(recordBytes(first)).Chroma, read);
    EXPECT_EQ(prompts.asked().size(), 1u);
}

TEST(ImageRecord, MaskNumbersWithoutAMaskFileReadBackAsDefaults)
{
    CImageRecord record = baseRecord();
    // The key takes the record to schema 0x0400, still below the 0x0700 that holds the mask.
    // Without a mask file the numbers are not written, and reading gives the defaults.
    record.Key = u"k";
    record.MaskAuto = 1;
    record.MaskWhite = 200;
    record.MaskScale = 3;
    const CImageRecord read = readRecord(recordBytes(record));
    EXPECT_EQ(read.MaskAuto, 0);
    EXPECT_EQ(read.MaskWhite, 255);
    EXPECT_EQ(read.MaskScale, 1.0);
}

TEST(ImageRecord, ReadingReplacesWhatTheTargetHeld)
{
    // The target is full and the bytes are a plain 0x0100 record without these fields. Reading
    // must reset them instead of leaving the old values.
    CImageRecord target = fullRecord();
    QByteArray bytes = recordBytes(baseRecord());
    ArchiveMemory ar(bytes.data(), bytes.size());
    ReadImageRecord(ar, target, false);
    EXPECT_TRUE(target.Faces.isEmpty());
    EXPECT_TRUE(target.CropViews.empty());
    EXPECT_TRUE(target.Key.empty());
    EXPECT_TRUE(target.GroupText.empty());
    EXPECT_EQ(target.Chroma, ChromaKey());
}

// ---- Eye estimates ----------------------------------------------------------------------

struct EyeCase {
    const char* name;
    CEyeEstimate written;
    // The double expected in the file: the score as it is for state 1, and the negated score for
    // the other states.
    double stored;
    CEyeEstimate read;
};

class EyeEstimateForm : public testing::TestWithParam<EyeCase> {};

// The sign is the only trace of the state, so some estimates come back changed. When read, a value
// of zero or more means open, -0.0 included, and everything else means closed with the sign
// turned. An open eye with score -0.25 therefore returns as closed with 0.25.
TEST_P(EyeEstimateForm, StoresTheStateInTheSign)
{
    CImageRecord record = baseRecord();
    CImageFace face = zeroFace();
    face.LeftEyeEstimate = GetParam().written;
    record.Faces = {face};
    const QByteArray bytes = recordBytes(record);
    double stored = 0;
    // The left and right eye are the last two doubles of the record, so the left one starts 16
    // bytes before the end.
    std::memcpy(&stored, bytes.constData() + bytes.size() - 16, 8);
    EXPECT_TRUE(sameBits(stored, GetParam().stored)) << stored;

    const CEyeEstimate read = readRecord(bytes).Faces.at(0).LeftEyeEstimate;
    EXPECT_EQ(read.State, GetParam().read.State);
    EXPECT_TRUE(sameBits(read.Score, GetParam().read.Score)) << read.Score;
}

// NaN is stored as it is, but no comparison with it holds, so it is read as closed and its sign
// bit is turned.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, EyeEstimateForm,
    testing::Values(EyeCase{"Open", {1, 0.75}, 0.75, {1, 0.75}},
                    EyeCase{"Closed", {0, 0.75}, -0.75, {0, 0.75}},
                    EyeCase{"UnknownReadsClosed", {-1, 0.5}, -0.5, {0, 0.5}},
                    EyeCase{"OpenWithNegativeScoreReadsClosed", {1, -0.25}, -0.25, {0, 0.25}},
                    EyeCase{"ClosedWithZeroScoreReadsOpen", {0, 0.0}, -0.0, {1, -0.0}},
                    EyeCase{"NotANumberReadsClosed", {1, kNaN}, kNaN, {0, -kNaN}}),
    testsupport::CaseNameFromField(&EyeCase::name));

// ---- Lists ------------------------------------------------------------------------------

QByteArray listBytes(const CImagesList& list, bool group)
{
    ArchiveMemory ar(256);
    // The last argument is the image type, the same 0 under which the tests add and count their
    // records.
    WriteImagesList(ar, list, group, 0);
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

struct ListCase {
    const char* name;
    bool group;
    std::string bytes;
};

class ImagesListForm : public testing::TestWithParam<ListCase> {};

// The two lists of a job file: the individual images, and the group images whose records
// carry their group text.
TEST_P(ImagesListForm, WritesTheRecordsAndReadsThemBack)
{
    CImageRecord record = baseRecord();
    // Set in both cases, but only the group form stores it; the individual form loses it on the
    // way.
    record.GroupText = u"G";
    CImagesList list;
    list.Add(record, 0);
    const QByteArray bytes = listBytes(list, GetParam().group);
    EXPECT_EQ(bytes, hex(GetParam().bytes.c_str()));

    CImagesList read;
    QByteArray input = bytes;
    ArchiveMemory ar(input.data(), input.size());
    ReadImagesList(ar, read, GetParam().group, 0);
    EXPECT_EQ(ar.GetPosition(), input.size());
    // Reading marks the list as changed, although its content matches the bytes.
    EXPECT_TRUE(read.IsChanged());
    ASSERT_EQ(read.GetCountOfType(0), 1);
    EXPECT_EQ(read.GetImageOfType(0, 0).GroupText, GetParam().group ? u"G" : u"");
    EXPECT_EQ(read.FindById(u"7").Number, 5);
}

// The list starts with its version word 0x0100, eight zero bytes and a four-byte count. Each
// record follows with a schema word of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagesListForm,
    testing::Values(ListCase{"Individual", false,
                             join({"00 01  00 00 00 00  00 00 00 00  01 00 00 00", "00 01", kHead, kNoFlags, kMaps})},
                    ListCase{"Group", true,
                             join({"00 01  00 00 00 00  00 00 00 00  01 00 00 00", "00 01", kHead, kNoFlags, "01 47",
                                   kMaps})}),
    testsupport::CaseNameFromField(&ListCase::name));

TEST(ImagesList, RecordsGoInNumberOrderAndComeBackInIt)
{
    CImagesList list;
    // Added out of order and each with its own id; after writing and reading, the numbers must run
    // 10, 20, 30.
    for (LONG number : {30, 10, 20}) {
        CImageRecord record = baseRecord();
        record.Id = CObjectID(QString::number(number));
        record.Number = number;
        list.Add(record, 0);
    }
    QByteArray bytes = listBytes(list, false);
    CImagesList read;
    ArchiveMemory ar(bytes.data(), bytes.size());
    ReadImagesList(ar, read, false, 0);
    ASSERT_EQ(read.GetCountOfType(0), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read.GetImageOfType(i, 0).Number, 10 * (i + 1));
}

TEST(ImagesList, CountOfZeroOrLessIsAnEmptyListAndEmptiesTheTarget)
{
    // The count is signed with its low byte first, so these are 0, -1 and the lowest 32-bit value.
    for (const char* count : {"00 00 00 00", "FF FF FF FF", "00 00 00 80"}) {
        CImagesList list;
        list.Add(baseRecord(), 0);
        // Cleared first, because the check below must show that reading an empty list sets the
        // mark again.
        list.SetChanged(false);
        QByteArray bytes = hex(join({"00 01  00 00 00 00  00 00 00 00", count}).c_str());
        ArchiveMemory ar(bytes.data(), bytes.size());
        ReadImagesList(ar, list, false, 0);
        EXPECT_EQ(list.GetCountOfType(0), 0) << count;
        EXPECT_FALSE(list.HasId(u"7")) << count;
        EXPECT_TRUE(list.IsChanged()) << count;
    }
}

TEST(ImagesList, OtherMajorVersionIsBadSchemaAndLeavesTheList)
{
    CImagesList list;
    list.Add(baseRecord(), 0);
    QByteArray bytes = hex("00 02  00 00 00 00  00 00 00 00  00 00 00 00");
    ArchiveMemory ar(bytes.data(), bytes.size());
    EXPECT_THROW(ReadImagesList(ar, list, false, 0), Archive::BadSchema);
    // The version is checked before the target is emptied, so a refused list costs none of the
    // records already held.
    EXPECT_EQ(list.GetCountOfType(0), 1);
}

TEST(ImagesList, FailureKeepsTheRecordsReadBeforeIt)
{
    CImagesList list;
    CImageRecord second = baseRecord();
    second.Id = u"8";
    second.Number = 6;
    list.Add(baseRecord(), 0);
    list.Add(second, 0);
    QByteArray bytes = listBytes(list, false);
    // Takes the last byte of the second record, so the first is complete and the failure comes
    // inside the second.
    bytes.chop(1);
    CImagesList read;
    // This older record must be gone after the failed read; only record 7, read before the cut,
    // remains. The target is thus neither restored nor emptied by a failure.
    read.Add(fullRecord(), 0);
    ArchiveMemory ar(bytes.data(), bytes.size());
    EXPECT_THROW(ReadImagesList(ar, read, false, 0), Archive::EndOfFile);
    ASSERT_EQ(read.GetCountOfType(0), 1);
    EXPECT_EQ(read.GetImageOfType(0, 0).Id, CObjectID(u"7"));
    EXPECT_TRUE(read.IsChanged());
}

// A damaged count far beyond the file's bytes ends at the end of the file, not in a claim
// for the memory of the records it names.
TEST(ImagesList, AHugeCountEndsAtTheEndOfTheFile)
{
    // The count is 2147483647, the largest signed one, and not a single record follows.
    QByteArray bytes = hex("00 01  00 00 00 00  00 00 00 00  FF FF FF 7F");
    CImagesList read;
    ArchiveMemory ar(bytes.data(), bytes.size());
    EXPECT_THROW(ReadImagesList(ar, read, false, 0), Archive::EndOfFile);
    EXPECT_EQ(read.GetCountOfType(0), 0);
}

// ---- Building a crop --------------------------------------------------------------------

struct CropCase {
    const char* name;
    double x, y, scale;
    double wantX, wantY, wantScale;
};

class CropScaleBuild : public testing::TestWithParam<CropCase> {};

// All three values are rounded to hundredths first. If they then lie within -1.5 to 1.5 for the
// offsets and 0.15 to 5 for the scale, the rounded values are taken. Otherwise the values as given
// are clamped, and even those in range stay unrounded: 1.51, 0.126 and 5.5 become 1.5, 0.126 and
// 5.
TEST_P(CropScaleBuild, RoundsToHundredthsOrClampsUnrounded)
{
    const CropCase& c = GetParam();
    const CCropScale crop(c.x, c.y, c.scale);
    EXPECT_DOUBLE_EQ(crop.CropX, c.wantX);
    EXPECT_DOUBLE_EQ(crop.CropY, c.wantY);
    EXPECT_DOUBLE_EQ(crop.Scale, c.wantScale);
    EXPECT_FALSE(crop.HasTrim);
    EXPECT_EQ(crop.TrimX, 1);
    EXPECT_EQ(crop.TrimY, 1);
}

// Halves go away from zero on both sides, so 0.125 gives 0.13 and -0.125 gives -0.13. An offset of
// 1.504 counts as within bounds because it is rounded to 1.5 before the check.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropScaleBuild,
    testing::Values(CropCase{"HalvesAwayFromZero", 0.125, -0.125, 2.375, 0.13, -0.13, 2.38},
                    CropCase{"BelowHalfDown", 0.114, -0.114, 1.004, 0.11, -0.11, 1.0},
                    // Adding 0.5 before cutting off would carry these up to a hundredth.
                    CropCase{"JustBelowHalfDown", 0.004999999999999999, -0.004999999999999999, 1.0, 0, 0, 1.0},
                    CropCase{"RoundedIntoBounds", 1.504, -1.504, 0.146, 1.5, -1.5, 0.15},
                    CropCase{"ScaleOutClampsAllUnrounded", 0.126, -0.333, 0.1, 0.126, -0.333, 0.15},
                    CropCase{"OffsetOutClampsAllUnrounded", 1.51, 0.126, 5.5, 1.5, 0.126, 5.0},
                    CropCase{"LowOffsetOut", -7, 0, 1.234, -1.5, 0, 1.234}),
    testsupport::CaseNameFromField(&CropCase::name));

TEST(CropScaleSet, StoresRoundedValuesWithinBoundsAndKeepsTheTrim)
{
    CCropScale crop;
    crop.HasTrim = true;
    crop.TrimX = 3;
    // The bounds are checked after rounding here too: -1.504 becomes -1.5 and 4.996 becomes 5, and
    // both are accepted.
    EXPECT_TRUE(crop.Set(0.125, -1.504, 4.996));
    EXPECT_DOUBLE_EQ(crop.CropX, 0.13);
    EXPECT_DOUBLE_EQ(crop.CropY, -1.5);
    EXPECT_DOUBLE_EQ(crop.Scale, 5.0);
    EXPECT_TRUE(crop.HasTrim);
    EXPECT_EQ(crop.TrimX, 3);

    // Each entry puts one value just outside its bounds. Where the constructor would clamp, Set
    // returns false and keeps the crop as it was.
    for (const std::array<double, 3>& out : {std::array<double, 3>{1.51, 0, 1}, std::array<double, 3>{0, -1.6, 1},
                                             std::array<double, 3>{0, 0, 0.14}, std::array<double, 3>{0, 0, 5.01}}) {
        EXPECT_FALSE(crop.Set(out[0], out[1], out[2]));
        EXPECT_DOUBLE_EQ(crop.CropX, 0.13) << "nothing changes";
        EXPECT_DOUBLE_EQ(crop.Scale, 5.0);
    }
}

} // namespace
