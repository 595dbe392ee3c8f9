/*
 * Checks how a chroma key is stored, how its region texts are written and parsed, when two keys
 * are equal and when a key counts as default. Much of it is tables: a struct holds the input and
 * the expected answer, one TEST_P body runs over the rows, and the name field labels each row. For
 * storage, bytesOf turns a key into archive bytes that are compared with hex text, and readFrom
 * brings bytes back into a key. Some of those target keys already hold other values, which shows
 * what a form overwrites and what it leaves alone.
 */
#include "document/store/chromakey.h"

#include "foundation/archive.h"
#include "imaging/keying.h"

#include "document/people/archivetest.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using peopletest::bytesOf;
using peopletest::readFrom;
using testsupport::hex;

// Kind 1 is the kind whose content is the profile text. The numbers and region lists stay those of
// a new key, so a test sees just what it sets itself.
ChromaKey profileKey(const char* profile, bool on = true)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = on;
    key.Profile = profile;
    return key;
}

// ---- Stored form ------------------------------------------------------------------------

struct FormCase {
    const char* name;
    std::function<ChromaKey()> make;
    // The whole record as hex: two schema bytes, of which the second picks the form, then the on
    // flag, then what that form holds. Numbers lie low byte first, and each text has its length in
    // front.
    const char* bytes;
    DWORD readKind; // the reader sets the kind from the form
};

class ChromaKeyForm : public testing::TestWithParam<FormCase> {};

TEST_P(ChromaKeyForm, WritesTheFormItsContentNeeds)
{
    EXPECT_EQ(bytesOf(GetParam().make()), hex(GetParam().bytes));
}

TEST_P(ChromaKeyForm, ReadsTheFormBackIntoANewKey)
{
    ChromaKey expected = GetParam().make();
    // The kind is not kept as written: a kind 2 key is stored in the parameter form and returns as
    // 0, and a kind 0 key with regions returns as 1.
    expected.Kind = GetParam().readKind;
    ChromaKey read;
    // No form gives kind 7, so the check below fails unless the reader sets the kind itself.
    read.Kind = 7;
    readFrom(hex(GetParam().bytes), read);
    EXPECT_EQ(read.Kind, GetParam().readKind);
    EXPECT_EQ(read, expected);
}

// The default row spelled out: schema 00 01, off, colour word 0, Param1 0, Param2 10 (0A 00),
// Param3 3, Level1 0.05 (CD CC 4C 3D) and Level2 0.2 (CD CC 4C 3E), 21 bytes in all. A change to
// the defaults of a new key therefore shows up here and in the kind 2 row.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChromaKeyForm,
    testing::Values(
        FormCase{"DefaultParameterKey", [] { return ChromaKey(); },
                 "00 01  00  00 00 00 00  00 00  0A 00  03 00  CD CC 4C 3D  CD CC 4C 3E", 0},
        FormCase{"ParameterKeyKeepsItsNumbers",
                 [] {
                     // Each number differs from the others, so fields written in swapped order
                     // would show: 0x1234 comes out as 34 12, for instance. The profile leaves no
                     // bytes, and the read-back still matches because equality passes over the
                     // profile of a parameter key.
                     ChromaKey key;
                     key.IsOn = true;
                     key.ColourWord = 0x00112233;
                     key.Param1 = 7;
                     key.Param2 = 0x1234;
                     key.Param3 = 0xFFFF;
                     key.Level1 = 1.0f;
                     key.Level2 = -2.0f;
                     key.Profile = "ignored";
                     return key;
                 },
                 "00 01  01  33 22 11 00  07 00  34 12  FF FF  00 00 80 3F  00 00 00 C0", 0},
        FormCase{"AnyKindButOneIsAParameterKey",
                 [] {
                     ChromaKey key;
                     key.Kind = 2;
                     key.Param1 = 1;
                     return key;
                 },
                 "00 01  00  00 00 00 00  01 00  0A 00  03 00  CD CC 4C 3D  CD CC 4C 3E", 0},
        FormCase{"ProfileKeyWithoutSamples", [] { return profileKey("abc"); }, "00 02  01  03 61 62 63", 1},
        FormCase{"SamplesMakeTheThirdFormWhateverTheKind",
                 [] {
                     // Kind stays 0, yet one region is enough for the third form. The length 0B is
                     // 11 characters: two for each of the first four numbers with its blank, and
                     // three for the last with its minus sign.
                     ChromaKey key;
                     key.Opaque = {ChromaKeySample{1, 2, 3, 4, -5}};
                     return key;
                 },
                 // on 0, empty profile, " 1 2 3 4 -5", empty garbage text
                 "00 03  00  00  0B 20 31 20 32 20 33 20 34 20 2D 35  00", 1},
        FormCase{"GarbageAloneAlsoMakesTheThirdForm",
                 [] {
                     // After the off flag come 01 70 for the profile \"p\", 00 for the empty
                     // opaque text and 0A for the ten characters of the garbage text. The empty
                     // text keeps its length byte, so the garbage text is still found in its
                     // place.
                     ChromaKey key = profileKey("p", false);
                     key.Garbage = {ChromaKeySample{0, 0, 0, 0, 0}};
                     return key;
                 },
                 "00 03  00  01 70  00  0A 20 30 20 30 20 30 20 30 20 30", 1}),
    testsupport::CaseNameFromField(&FormCase::name));

TEST(ChromaKeyRecord, ParameterKeyReadsBackWithItsNumbers)
{
    ChromaKey written;
    written.IsOn = true;
    written.ColourWord = 0xABCDEF;
    written.Param1 = 1;
    written.Param2 = 2;
    written.Param3 = 3;
    written.Level1 = 0.75f;
    written.Level2 = 0.125f;
    // The target begins as a profile key, so the read has to turn its kind back to 0 while its
    // profile survives.
    ChromaKey read = profileKey("kept");
    readFrom(bytesOf(written), read);
    EXPECT_EQ(read.Kind, 0u);
    EXPECT_TRUE(read.IsOn);
    EXPECT_EQ(read.ColourWord, 0xABCDEFu);
    EXPECT_EQ(read.Param1, 1);
    EXPECT_EQ(read.Param2, 2);
    EXPECT_EQ(read.Param3, 3);
    EXPECT_EQ(read.Level1, 0.75f);
    EXPECT_EQ(read.Level2, 0.125f);
    EXPECT_EQ(read.Profile, "kept") << "the parameter form holds no profile";
}

TEST(ChromaKeyRecord, ProfileKeyLeavesTheParametersAndSamplesOfTheTarget)
{
    ChromaKey read;
    read.ColourWord = 99;
    read.Param1 = 5;
    read.Level2 = 9.0f;
    // The second form carries the flag and the profile and nothing else, so regions already in the
    // target stay there too. Reading such a record into a used key gives a mix of both; a new key
    // avoids that.
    read.Opaque = {ChromaKeySample{1, 1, 1, 1, 1}};
    readFrom(bytesOf(profileKey("xyz")), read);
    EXPECT_EQ(read.Kind, 1u);
    EXPECT_TRUE(read.IsOn);
    EXPECT_EQ(read.Profile, "xyz");
    EXPECT_EQ(read.ColourWord, 99u);
    EXPECT_EQ(read.Param1, 5);
    EXPECT_EQ(read.Level2, 9.0f);
    EXPECT_EQ(read.Opaque, (QList<ChromaKeySample>{ChromaKeySample{1, 1, 1, 1, 1}}));
}

TEST(ChromaKeyRecord, ParameterKeyWithSamplesReadsBackAsAProfileKey)
{
    ChromaKey written;
    written.Opaque = {ChromaKeySample{1, -2, 3, 4, 5}, ChromaKeySample{0, 6, 7, 8, 9}};
    // The two ends of the int range have to survive the trip through decimal text. The lowest is
    // written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    written.Garbage = {ChromaKeySample{1, 0, 0, 2147483647, -2147483647 - 1}};
    ChromaKey read;
    readFrom(bytesOf(written), read);
    EXPECT_EQ(read.Kind, 1u);
    EXPECT_EQ(read.Opaque, written.Opaque);
    EXPECT_EQ(read.Garbage, written.Garbage);
}

TEST(ChromaKeyRecord, ReadsAProfileStoredAsUtf16)
{
    ChromaKey read;
    // FF FE FF in place of a plain length marks a UTF-16 text; 02 then counts characters, not
    // bytes, so four bytes follow.
    readFrom(hex("00 02  01  FF FE FF 02 41 00 42 00"), read);
    EXPECT_EQ(read.Profile, "AB");
}

TEST(ChromaKeyRecord, UnknownMajorVersionsAreBadSchema)
{
    for (const char* schema : {"00 00", "00 04", "01 FF"}) {
        // Two more bytes follow the schema, so the reader has something to go on with and the
        // error comes from the schema rather than from the end of the data.
        QByteArray bytes = hex(schema) + hex("01 00");
        ArchiveMemory ar(bytes.data(), bytes.size());
        ChromaKey key = profileKey("kept", false);
        try {
            ar >> key;
            ADD_FAILURE() << schema << " was read";
        } catch (const Archive::BadSchema& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("Bad schema"), std::string::npos) << text;
            EXPECT_NE(text.find("chromakey(282)"), std::string::npos) << text;
        }
        // The schema is refused before anything is stored: the key still has its profile and its
        // off flag.
        EXPECT_EQ(key, profileKey("kept", false)) << schema;
    }
}

TEST(ChromaKeyRecord, EveryCutOfEachFormIsEndOfFile)
{
    ChromaKey samples;
    // One region makes this the third form although the kind is 0, so the loop covers all three
    // forms.
    samples.Opaque = {ChromaKeySample{1, 2, 3, 4, 5}};
    for (const ChromaKey& key : {ChromaKey(), profileKey("abc"), samples})
        peopletest::expectEveryCutEndsInEndOfFile<ChromaKey>(bytesOf(key));
}

// ---- Samples texts ----------------------------------------------------------------------

TEST(ChromaKeySamples, FormatWritesABlankBeforeEveryNumber)
{
    EXPECT_EQ(FormatChromaKeySamples({ChromaKeySample{1, 2, 3, 4, 5}, ChromaKeySample{0, -1, 7, 8, 9}}),
              CStringA(" 1 2 3 4 5 0 -1 7 8 9"));
    EXPECT_EQ(FormatChromaKeySamples({}), CStringA());
}

struct ParseCase {
    const char* name;
    const char* text;
    QList<ChromaKeySample> samples;
};

class ChromaKeySamplesParse : public testing::TestWithParam<ParseCase> {};

// Numbers are taken in groups of five, and a group has to open with 0 or 1. Any other opening
// number ends the whole parse instead of skipping the group, so valid groups behind it are lost. A
// last group may lack its fifth number, which then counts as 0, but not more.
TEST_P(ChromaKeySamplesParse, ReadsWholeGroupsOpeningWithZeroOrOne)
{
    EXPECT_EQ(ParseChromaKeySamples(GetParam().text), GetParam().samples);
}

// In the last row x and y both read as 0: x becomes the second number of the first group, and y
// opens the second group as a valid 0. In the row with six numbers the sixth opens a group that
// has nothing else, so it is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChromaKeySamplesParse,
    testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"OnlySeparators", " \r\n\t ", {}},
        ParseCase{"TextEndingAtTheFifthNumber", " 1 2 3 4 5", {ChromaKeySample{1, 2, 3, 4, 5}}},
        ParseCase{"AnySeparatorsAndRuns", "\r\n0\t-2  3\n\n4\r5 ", {ChromaKeySample{0, -2, 3, 4, 5}}},
        ParseCase{"FirstGroupOpeningWithTwoEndsTheParse", "2 1 1 1 1 0 1 1 1 1", {}},
        ParseCase{"LaterGroupOpeningWithTwoEndsTheParse", "1 1 1 1 1 2 1 1 1 1 0 1 1 1 1",
                  {ChromaKeySample{1, 1, 1, 1, 1}}},
        ParseCase{"MissingFifthNumberIsZero", "1 2 3 4", {ChromaKeySample{1, 2, 3, 4, 0}}},
        ParseCase{"LastGroupMissingItsFifthNumberIsKept", "1 1 1 1 1 0 2 2 2",
                  {ChromaKeySample{1, 1, 1, 1, 1}, ChromaKeySample{0, 2, 2, 2, 0}}},
        ParseCase{"GroupShortOfTwoNumbersIsDropped", "1 2 3", {}},
        ParseCase{"SixNumbersGiveOneSample", "0 9 9 9 9 1", {ChromaKeySample{0, 9, 9, 9, 9}}},
        ParseCase{"NonNumbersAreZero", "1 x 3 4 5 y 1 1 1 1",
                  {ChromaKeySample{1, 0, 3, 4, 5}, ChromaKeySample{0, 1, 1, 1, 1}}}),
    testsupport::CaseNameFromField(&ParseCase::name));

// Damaged or crafted keys hold thousands of regions; a person draws a few. Each kind keeps
// the first the engine takes, and the reader tells that it cut.
struct RegionBoundCase {
    const char* name;
    int regions;
    bool cut;
};

class ChromaKeyRegionBound : public testing::TestWithParam<RegionBoundCase> {};

// The opening number alternates between 0 and 1, so each group is valid, and the second number is
// the index, which tells the regions apart. A count of 2 gives \" 0 0 2 3 4 1 1 2 3 4\".
CStringA regionsText(int count)
{
    CStringA text;
    for (int i = 0; i < count; ++i)
        text += " " + std::to_string(i % 2) + " " + std::to_string(i) + " 2 3 4";
    return text;
}

TEST_P(ChromaKeyRegionBound, TheParseKeepsTheFirstRegionsTheEngineTakes)
{
    // Starts as the opposite of the expected answer, so the parse has to write the flag both when
    // it cuts and when it does not.
    bool cut = !GetParam().cut;
    const QList<ChromaKeySample> samples = ParseChromaKeySamples(regionsText(GetParam().regions), &cut);
    const int kept = std::min(GetParam().regions, ovuImage::kMaxKeyRegions);
    ASSERT_EQ(samples.size(), kept);
    // The last region kept carries the index kept - 1, which proves that the first ones were kept
    // and not the last. back() needs at least one region, so a row with 0 regions would not fit
    // this test.
    EXPECT_EQ(samples.back(), (ChromaKeySample{(kept - 1) % 2, kept - 1, 2, 3, 4}));
    EXPECT_EQ(cut, GetParam().cut);
}

TEST_P(ChromaKeyRegionBound, TheStoredFormReadsEachKindCut)
{
    for (const bool opaque : {true, false}) {
        ChromaKey written = profileKey("bg=00FF00");
        // Both names refer to lists inside written, so the appends below change the key that is
        // stored. Each kind takes its turn at being overfilled while the other holds a single
        // region that must come through whole.
        QList<ChromaKeySample>& damaged = opaque ? written.Opaque : written.Garbage;
        QList<ChromaKeySample>& other = opaque ? written.Garbage : written.Opaque;
        for (int i = 0; i < GetParam().regions; ++i)
            damaged.append(ChromaKeySample{1, i, 2, 3, 4});
        other.append(ChromaKeySample{0, 1, 2, 3, 4});
        ChromaKey read;
        readFrom(bytesOf(written), read);
        EXPECT_EQ((opaque ? read.Opaque : read.Garbage).size(), std::min(GetParam().regions, ovuImage::kMaxKeyRegions));
        EXPECT_EQ(opaque ? read.Garbage : read.Opaque, other);
        // One flag serves both lists: it has to be set whichever of the two was cut, and stay
        // clear when neither was.
        EXPECT_EQ(read.RegionsCut, GetParam().cut) << (opaque ? "opaque" : "garbage");
    }
}

// The limit comes from the engine's constant, so the two rows around it follow a change: exactly
// the limit is no cut, one more is. The fixed rows need a limit of at least 3 and below 10000.
INSTANTIATE_TEST_SUITE_P(Cases, ChromaKeyRegionBound,
                         testing::Values(RegionBoundCase{"AFew", 3, false},
                                         RegionBoundCase{"AsManyAsTheEngineTakes", ovuImage::kMaxKeyRegions, false},
                                         RegionBoundCase{"OneMore", ovuImage::kMaxKeyRegions + 1, true},
                                         RegionBoundCase{"TenThousand", 10000, true}),
                         testsupport::CaseNameFromField(&RegionBoundCase::name));

// ---- Equality and the default -----------------------------------------------------------

struct EqualityCase {
    const char* name;
    DWORD kind;
    std::function<void(ChromaKey&)> change;
    bool equal;
};

class ChromaKeyEquality : public testing::TestWithParam<EqualityCase> {};

// Both keys start with the same profile and one opaque region, and the row changes the copy alone.
// Both operators are checked, so they cannot drift apart.
TEST_P(ChromaKeyEquality, ComparesWhatTheKindUses)
{
    ChromaKey a;
    a.Kind = GetParam().kind;
    a.Profile = "p";
    a.Opaque = {ChromaKeySample{1, 2, 3, 4, 5}};
    ChromaKey b = a;
    GetParam().change(b);
    EXPECT_EQ(a == b, GetParam().equal);
    EXPECT_EQ(a != b, !GetParam().equal);
}

// Kind, flag and regions make a difference in the rows that change them. The profile counts for
// kind 1 and not for kind 0, while the colour word, parameters and levels count for kinds 0 and 2
// and not for kind 1. A new field of the key needs a row for each side of that split.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChromaKeyEquality,
    testing::Values(
        EqualityCase{"Copy", 0, [](ChromaKey&) {}, true},
        EqualityCase{"Kind", 0, [](ChromaKey& k) { k.Kind = 1; }, false},
        EqualityCase{"OnFlag", 1, [](ChromaKey& k) { k.IsOn = true; }, false},
        EqualityCase{"OpaqueSample", 1, [](ChromaKey& k) { k.Opaque[0][4] = 6; }, false},
        EqualityCase{"GarbageSample", 0, [](ChromaKey& k) { k.Garbage.append(ChromaKeySample{}); }, false},
        EqualityCase{"ProfileOfAProfileKey", 1, [](ChromaKey& k) { k.Profile = "q"; }, false},
        EqualityCase{"ProfileOfAParameterKey", 0, [](ChromaKey& k) { k.Profile = "q"; }, true},
        EqualityCase{"ColourWordOfAParameterKey", 0, [](ChromaKey& k) { k.ColourWord = 1; }, false},
        EqualityCase{"ParamOfAKindTwoKey", 2, [](ChromaKey& k) { k.Param3 = 4; }, false},
        EqualityCase{"LevelOfAParameterKey", 0, [](ChromaKey& k) { k.Level2 = 0.3f; }, false},
        EqualityCase{"ParametersOfAProfileKey", 1,
                     [](ChromaKey& k) {
                         k.ColourWord = 1;
                         k.Param1 = 2;
                         k.Level1 = 3;
                     },
                     true}),
    testsupport::CaseNameFromField(&EqualityCase::name));

struct DefaultCase {
    const char* name;
    std::function<ChromaKey()> make;
    bool isDefault;
};

class ChromaKeyDefault : public testing::TestWithParam<DefaultCase> {};

// The answer must be true only where leaving the key out loses nothing. A kind 1 key is judged by
// its profile and regions; a kind 0 key by its flag, numbers and regions.
TEST_P(ChromaKeyDefault, DecidesWhetherARecordMayLeaveItOut)
{
    EXPECT_EQ(IsDefaultChromaKey(GetParam().make()), GetParam().isDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChromaKeyDefault,
    testing::Values(
        DefaultCase{"NewKey", [] { return ChromaKey(); }, true},
        DefaultCase{"ProfileKeyWithoutProfileOrRegionsWhateverElse",
                    [] {
                        ChromaKey k = profileKey("", true);
                        // Neither this number nor the on flag keeps a kind 1 key from being
                        // default, as without a profile and regions it has nothing to key with.
                        k.Param2 = 77;
                        return k;
                    },
                    true},
        DefaultCase{"SwitchedOffProfileKeyWithoutProfileKeepsItsGarbageRegions",
                    [] {
                        ChromaKey k = profileKey("", false);
                        k.Garbage = {ChromaKeySample{0, 1, 1, 500, 500}};
                        return k;
                    },
                    false},
        DefaultCase{"ProfileKeyWithoutProfileKeepsItsOpaqueRegions",
                    [] {
                        ChromaKey k = profileKey("", true);
                        k.Opaque = {ChromaKeySample{1, 1, 1, 1, 1}};
                        return k;
                    },
                    false},
        DefaultCase{"ProfileKeyWithProfile", [] { return profileKey("p", false); }, false},
        DefaultCase{"ParameterKeyWithOnlyAProfile",
                    [] {
                        ChromaKey k;
                        // A kind 0 key does not use its profile, so one left behind does not
                        // count.
                        k.Profile = "p";
                        return k;
                    },
                    true},
        DefaultCase{"ParameterKeySwitchedOn",
                    [] {
                        ChromaKey k;
                        k.IsOn = true;
                        return k;
                    },
                    false},
        DefaultCase{"ParameterKeyWithAnotherLevel",
                    [] {
                        ChromaKey k;
                        // A new key has 0.05 here, so this is a small step away from the default
                        // and still has to be seen.
                        k.Level1 = 0.06f;
                        return k;
                    },
                    false},
        DefaultCase{"ParameterKeyWithGarbage",
                    [] {
                        ChromaKey k;
                        // A region of five zeros still counts: what matters is that the list is
                        // not empty, not what the region holds.
                        k.Garbage = {ChromaKeySample{}};
                        return k;
                    },
                    false},
        DefaultCase{"KindTwo",
                    [] {
                        ChromaKey k;
                        // Everything else is as in a new key, yet the kind alone makes the
                        // difference, although equal numbers would be stored in the same form.
                        k.Kind = 2;
                        return k;
                    },
                    false}),
    testsupport::CaseNameFromField(&DefaultCase::name));

} // namespace
