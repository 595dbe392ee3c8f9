/*
 * Checks how colour correction values are written to and read from an archive, turned into gamma,
 * contrast and saturation factors, and made into 256-entry byte tables. Small helpers pass a
 * correction through a memory archive or unpack its tables from a VARIANT, and the tests compare
 * the outcome with figures worked out by hand. Later suites go from factors back to whole-step
 * values and try the bounds of the constructor and Set. The tests share no changing state, so
 * their order does not matter.
 */
#include "foundation/archive.h"
#include "foundation/colorcorrect.h"
#include "platform/safearray.h"
#include "platform/variant.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using testsupport::hex;

// The result holds just what was written: 22 bytes without saturation (2 of schema, five floats),
// 26 with it. QByteArray copies the buffer, so the archive may go out of scope.
QByteArray bytesOf(const CColorCorrect& correction)
{
    ArchiveMemory ar(64);
    ar << correction;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// The correction passed in supplies starting values, which show through where the record has no
// field for them. If the read throws, the half-read copy is lost.
CColorCorrect readFrom(QByteArray bytes, CColorCorrect correction = CColorCorrect())
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> correction;
    return correction;
}

// Assigns the fields directly because the six-argument constructor clamps, and some tests need
// values beyond the bounds, such as red -160.
CColorCorrect values(LONG red, LONG green, LONG blue, LONG intensity, LONG contrast, LONG saturation)
{
    CColorCorrect c;
    c.Red = red;
    c.Green = green;
    c.Blue = blue;
    c.Intensity = intensity;
    c.Contrast = contrast;
    c.Saturation = saturation;
    return c;
}

using Tables = std::array<std::array<BYTE, 256>, 4>;

// Copies the two-dimensional array into plain tables. Uses EXPECT because GoogleTest's ASSERT
// macros need a function returning void.
Tables tablesOf(const CColorCorrect& correction)
{
    VARIANT v;
    correction.GetLookupTables(v);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
    Tables tables{};
    // With another type v.parray is no array to read. The zeroed tables returned here fail
    // isIdentity at level 1.
    if (v.vt != (VT_ARRAY | VT_UI1))
        return tables;
    EXPECT_EQ(SafeArrayGetDim(v.parray), 2u);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 255);
    SafeArrayGetLBound(v.parray, 2, &lower);
    SafeArrayGetUBound(v.parray, 2, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 3);
    for (LONG row = 0; row < 4; ++row)
        for (LONG i = 0; i < 256; ++i) {
            const LONG index[2] = {i, row};
            SafeArrayGetElement(v.parray, index, &tables[row][i]);
        }
    return tables;
}

bool isIdentity(const std::array<BYTE, 256>& table)
{
    for (int i = 0; i < 256; ++i)
        if (table[i] != i)
            return false;
    return true;
}

struct RecordCase {
    const char* name;
    CColorCorrect correction;
    const char* bytes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of raw bytes.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class ColorCorrectRecord : public testing::TestWithParam<RecordCase> {};

// Both directions are held against fixed bytes, because a plain round trip would also pass if
// writer and reader swapped the same two fields. Red 20 is stored as 1 + 20/20 = 2.0, green -40 as
// 1 - 40/80 = 0.5, contrast 20 as 20/50 = 0.4.
TEST_P(ColorCorrectRecord, WritesFactorsAndReadsThemBack)
{
    const RecordCase& c = GetParam();
    EXPECT_EQ(bytesOf(c.correction), hex(c.bytes));
    EXPECT_EQ(readFrom(hex(c.bytes)), c.correction);
}

// Floats: 1.0 = 00 00 80 3F, 2.0 = 00 00 00 40, 0.5 = 00 00 00 3F, 0.2 = CD CC 4C 3E,
// 0.0 = 00 00 00 00, 0.4 = CD CC CC 3E, -0.4 = CD CC CC BE.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorCorrectRecord,
    testing::Values(
        RecordCase{"AllZero", values(0, 0, 0, 0, 0, 0),
                   "00 01  00 00 80 3F  00 00 80 3F  00 00 80 3F  00 00 80 3F  00 00 00 00"},
        RecordCase{"RedUpAndDown", values(20, -40, 0, 0, 0, 0),
                   "00 01  00 00 00 40  00 00 00 3F  00 00 80 3F  00 00 80 3F  00 00 00 00"},
        RecordCase{"SaturationAddsSeventhFloat", values(0, 0, 0, 0, 0, 10),
                   "00 02  00 00 80 3F  00 00 80 3F  00 00 80 3F  00 00 80 3F  00 00 00 00  CD CC 4C 3E"},
        RecordCase{"ContrastBothWays", values(0, 0, 0, 0, 20, -20),
                   "00 02  00 00 80 3F  00 00 80 3F  00 00 80 3F  00 00 80 3F  CD CC CC 3E  CD CC CC BE"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(ColorCorrect, EveryValueInBoundsSurvivesTheRecord)
{
    for (LONG v = -40; v <= 40; ++v) {
        // Halving keeps contrast within -20..20. Saturation is 1 at v = 0 so that its float is
        // still written, while v = -1 gives -1 / 2 = 0 and takes the short record.
        const CColorCorrect c = values(v, -v, v / 2, v, v / 2, v == 0 ? 1 : (v > 0 ? v : v / 2));
        ASSERT_EQ(readFrom(bytesOf(c)), c) << v;
    }
}

// A schema 1 record ends after contrast, so the 7 set beforehand must survive instead of being
// reset to 0.
TEST(ColorCorrect, SchemaOneLeavesSaturationAsItWas)
{
    CColorCorrect before;
    before.Saturation = 7;
    const CColorCorrect after =
        readFrom(hex("00 01  00 00 00 40  00 00 80 3F  00 00 80 3F  00 00 80 3F  00 00 00 00"), before);
    EXPECT_EQ(after.Red, 20);
    EXPECT_EQ(after.Saturation, 7);
}

// The first schema byte is the minor number, the second the major one. The major number alone
// decides the layout.
TEST(ColorCorrect, ReadsAcceptAnyMinorVersion)
{
    EXPECT_EQ(readFrom(hex("07 01  00 00 00 40  00 00 80 3F  00 00 80 3F  00 00 80 3F  00 00 00 00")).Red, 20);
}

TEST(ColorCorrect, UnknownMajorVersionIsBadSchema)
{
    for (const char* schema : {"00 00", "00 03", "FF FF"}) {
        // Six floats follow, enough for the longest record, so the throw cannot come from running
        // out of bytes.
        const QByteArray bytes = hex(schema) + hex("00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00 00 00 00 00");
        EXPECT_THROW(readFrom(bytes), Archive::BadSchema) << schema;
    }
}

TEST(ColorCorrect, ShortRecordIsEndOfFileAndKeepsWhatWasRead)
{
    const QByteArray full = bytesOf(values(20, -40, 10, 5, 10, 10));
    for (int length = 0; length < full.size(); ++length)
        EXPECT_THROW(readFrom(full.left(length)), Archive::EndOfFile) << length;

    // Keeps 13 bytes: the schema, red, green and three of blue's four bytes. Fields are stored as
    // they are read, so red and green are set and blue stays 0.
    QByteArray cut = full.left(2 + 4 * 2 + 3);
    ArchiveMemory ar(cut.data(), cut.size());
    CColorCorrect partial;
    EXPECT_THROW(ar >> partial, Archive::EndOfFile);
    EXPECT_EQ(partial.Red, 20);
    EXPECT_EQ(partial.Green, -40);
    EXPECT_EQ(partial.Blue, 0);
}

TEST(ColorCorrect, FactorsFarOutOfRangeSaturate)
{
    // red 3e38, green -3e38, blue NaN, intensity 1, contrast 1e30
    const CColorCorrect c = readFrom(hex("00 01  9A B3 61 7F  9A B3 61 FF  00 00 C0 7F  00 00 80 3F  CA F2 49 71"));
    // Casting a float beyond the integer's range is undefined in C++, so the value has to be
    // limited first. NaN lies on neither side and becomes 0.
    EXPECT_EQ(c.Red, std::numeric_limits<LONG>::max());
    EXPECT_EQ(c.Green, std::numeric_limits<LONG>::min());
    EXPECT_EQ(c.Blue, 0);
    EXPECT_EQ(c.Contrast, std::numeric_limits<LONG>::max());
    // Such values still give tables, the contrast leaving the master curve alone.
    const Tables tables = tablesOf(c);
    EXPECT_TRUE(isIdentity(tables[0]));
}

TEST(ColorCorrect, FactorsUseChannelBalances)
{
    // The figures fit a balance of half the channel's value less a quarter of the other two: red
    // 80/2 = 40, green and blue -80/4 = -20. A positive balance b gives 1 + b/20, a negative one 1
    // + b/80. Intensity uses the same scale; contrast and saturation are divided by 50.
    const CColorCorrect::Factors f = values(80, 0, 0, 20, 10, -10).GetFactors();
    EXPECT_FLOAT_EQ(f.Red, 3.0f);     // balance 40
    EXPECT_FLOAT_EQ(f.Green, 0.75f);  // balance -20
    EXPECT_FLOAT_EQ(f.Blue, 0.75f);
    EXPECT_FLOAT_EQ(f.Intensity, 2.0f);
    EXPECT_FLOAT_EQ(f.Contrast, 0.2f);
    EXPECT_FLOAT_EQ(f.Saturation, -0.2f);
    EXPECT_FLOAT_EQ(values(0, 0, 0, 0, 0, 10).GetSaturationFactor(), 0.2f);
}

// Gamma comes out as 1 - 80/80 = 0, and an exponent of 1 / gamma cannot be formed from it, so the
// channel's table stays identity.
TEST(ColorCorrect, BalanceOfMinusEightyHasGammaZeroButAnIdentityCurve)
{
    const CColorCorrect c = values(-160, 0, 0, 0, 0, 0); // red balance -80
    EXPECT_EQ(c.GetFactors().Red, 0.0f);
    EXPECT_TRUE(isIdentity(tablesOf(c)[1]));
}

TEST(ColorCorrect, NeutralCorrectionGivesFourIdentityTables)
{
    const Tables tables = tablesOf(CColorCorrect());
    for (const auto& table : tables)
        EXPECT_TRUE(isIdentity(table));
}

TEST(ColorCorrect, TablesAreInMasterRedGreenBlueOrder)
{
    const Tables tables = tablesOf(values(0, 80, 0, 0, 0, 0)); // green gamma 3, red and blue 0.75
    EXPECT_TRUE(isIdentity(tables[0]));
    // A gamma above 1 lifts the middle levels, one below 1 lowers them. Red and blue have equal
    // balances, hence equal tables.
    EXPECT_LT(tables[1][128], 128);
    EXPECT_GT(tables[2][128], 128);
    EXPECT_LT(tables[3][128], 128);
    EXPECT_EQ(tables[1], tables[3]);
}

// A positive factor narrows the input range and steepens the curve; a negative one narrows the
// output range and flattens it. Beyond a factor of 1 the input ends would cross, and the table
// stays identity.
TEST(ColorCorrect, ContrastChangesTheMasterLevels)
{
    // Contrast 50 (factor 1): inputs 127..128.
    Tables t = tablesOf(values(0, 0, 0, 0, 50, 0));
    // Both input ends move inwards by 127, leaving a range one level wide, so the table is a step
    // between 127 and 128.
    EXPECT_EQ(t[0][126], 0);
    EXPECT_EQ(t[0][127], 0);
    EXPECT_EQ(t[0][128], 255);
    EXPECT_EQ(t[0][255], 255);
    // Contrast 60 (factor 1.2): no change.
    EXPECT_TRUE(isIdentity(tablesOf(values(0, 0, 0, 0, 60, 0))[0]));
    // Contrast -10 (factor -0.2): outputs 25..230.
    t = tablesOf(values(0, 0, 0, 0, -10, 0));
    EXPECT_EQ(t[0][0], 25);
    EXPECT_EQ(t[0][255], 230);
    // Contrast 10 (factor 0.2, k 25): inputs 25..230.
    t = tablesOf(values(0, 0, 0, 0, 10, 0));
    EXPECT_EQ(t[0][25], 0);
    EXPECT_EQ(t[0][230], 255);
    EXPECT_EQ(t[0][128], 128); // 103 / 205 * 255 = 128.1
}

TEST(ColorCorrect, LookupTablesReplaceTheOldValue)
{
    VARIANT v = VariantFromQString(QStringLiteral("old"));
    CColorCorrect().GetLookupTables(v);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
}

struct CurveCase {
    const char* name;
    // Initialised in the order gamma, input low, input high, output low, output high, offset.
    ToneCurve curve;
    int level;
    int expected;
};

void PrintTo(const CurveCase& c, std::ostream* out) { *out << c.name; }

class ToneTableCases : public testing::TestWithParam<CurveCase> {};

TEST_P(ToneTableCases, MapsLevel)
{
    BYTE table[256];
    EXPECT_EQ(BuildToneTable(table, GetParam().curve), table);
    EXPECT_EQ(table[GetParam().level], GetParam().expected);
}

// An entry is low + (high - low) * x^(1 / gamma) + offset, with x the level's place in the input
// range held to 0..1. The clamp to 0..255 comes last: -50 + 60 = 10, where clamping first would
// give 60. In an empty input range level 100 already counts as the top. A gamma of -0.5 raises 0
// to the power -2, an infinity that must end as 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToneTableCases,
    testing::Values(CurveCase{"IdentityMid", {1, 0, 255, 0, 255, 0}, 100, 100},
                    CurveCase{"BelowInputLow", {1, 64, 191, 0, 255, 0}, 63, 0},
                    CurveCase{"AtInputLow", {1, 64, 191, 0, 255, 0}, 64, 0},
                    CurveCase{"AtInputHigh", {1, 64, 191, 0, 255, 0}, 191, 255},
                    CurveCase{"AboveInputHigh", {1, 64, 191, 10, 200, 0}, 250, 200},
                    CurveCase{"GammaTwoLifts", {2, 0, 255, 0, 255, 0}, 64, 128}, // sqrt(64/255) * 255
                    CurveCase{"NegativeOutputClampsToZero", {1, 0, 255, -50, 255, 0}, 0, 0},
                    CurveCase{"OutputAboveClampsTo255", {1, 0, 255, 0, 400, 0}, 200, 255},
                    CurveCase{"NegativeGammaStaysInRange", {-0.5f, 0, 255, 0, 255, 0}, 0, 255},
                    CurveCase{"EmptyInputRangeIsAStep", {1, 100, 100, 0, 255, 0}, 100, 255},
                    CurveCase{"OffsetBelowInputLow", {1, 64, 191, 10, 200, 20}, 0, 30},
                    CurveCase{"OffsetAboveInputHigh", {1, 64, 191, 10, 200, -20}, 255, 180},
                    CurveCase{"OffsetOnTheCurve", {2, 0, 255, 0, 255, -28}, 64, 100},
                    CurveCase{"ClampsAfterTheOffset", {1, 0, 255, -50, 255, 60}, 0, 10}),
    [](const testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// Whole tables: every entry against the level it should hold.
struct WholeTableCase {
    const char* name;
    ToneCurve curve;
    std::function<int(int)> expected;
};

void PrintTo(const WholeTableCase& c, std::ostream* out) { *out << c.name; }

class ToneTableWhole : public testing::TestWithParam<WholeTableCase> {};

TEST_P(ToneTableWhole, HoldsEveryLevel)
{
    BYTE table[256];
    BuildToneTable(table, GetParam().curve);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(table[i], GetParam().expected(i)) << "level " << i;
}

// In the 64..191 case level 128 gives 64 * 255 / 127 = 128.504, and adding 0.5 before the cast
// makes it 129. Offset 30 saturates from level 225 up.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToneTableWhole,
    testing::Values(
        WholeTableCase{"Identity", {1, 0, 255, 0, 255, 0}, [](int i) { return i; }},
        // 255 / 127 per level above 64, rounded half up.
        WholeTableCase{"InputRange64To191", {1, 64, 191, 0, 255, 0},
                       [](int i) { return i <= 64 ? 0 : i >= 191 ? 255 : int((i - 64) * 255.0 / 127.0 + 0.5); }},
        WholeTableCase{"OffsetUpSaturatesTheTop", {1, 0, 255, 0, 255, 30}, [](int i) { return std::min(i + 30, 255); }},
        WholeTableCase{"OffsetDownEmptiesTheBottom", {1, 0, 255, 0, 255, -30},
                       [](int i) { return std::max(i - 30, 0); }}),
    [](const testing::TestParamInfo<WholeTableCase>& info) { return std::string(info.param.name); });

// ---- Factors of a design's image attribute -----------------------------------------------

struct FactorsCase {
    const char* name;
    float gamma, contrast, saturation;
    LONG intensity, contrastValue, saturationValue;
};

void PrintTo(const FactorsCase& c, std::ostream* out) { *out << c.name; }

class ColorCorrectFromFactors : public testing::TestWithParam<FactorsCase> {};

// Starts from six non-zero values so that a field left unwritten shows up in the comparison.
TEST_P(ColorCorrectFromFactors, SetsIntensityContrastAndSaturationAndClearsTheBalance)
{
    const FactorsCase& c = GetParam();
    CColorCorrect correction = values(5, -6, 7, 1, 2, 3);
    correction.SetFromFactors(c.gamma, c.contrast, c.saturation);
    EXPECT_EQ(correction, values(0, 0, 0, c.intensity, c.contrastValue, c.saturationValue));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorCorrectFromFactors,
    testing::Values(FactorsCase{"Neutral", 1, 0, 0, 0, 0, 0},
                    FactorsCase{"Example", 1.5f, 0.2f, -0.1f, 10, 10, -5},
                    FactorsCase{"GammaBelowOne", 0.75f, 0, 0, -20, 0, 0},
                    FactorsCase{"LowGammaClamps", 0.4f, 0, 0, -40, 0, 0},   // -48
                    FactorsCase{"HighGammaClamps", 3.5f, 0, 0, 40, 0, 0},   // 50
                    FactorsCase{"GammaZero", 0, 0, 0, -40, 0, 0},           // -80
                    FactorsCase{"SaturationOneClamps", 1, 0, 1, 0, 0, 40}, // 50
                    FactorsCase{"SaturationMinusOneClamps", 1, 0, -1, 0, 0, -20},
                    FactorsCase{"ContrastHighClamps", 1, 0.5f, 0, 0, 20, 0},
                    FactorsCase{"ContrastLowClamps", 1, -0.5f, 0, 0, -20, 0},
                    FactorsCase{"HalvesRoundAwayFromZero", 1.125f, -0.25f, 0.25f, 3, -13, 13},
                    FactorsCase{"NegativeHalvesRoundAwayFromZero", 0.96875f, 0.25f, -0.25f, -3, 13, -13},
                    FactorsCase{"JustBelowHalfRoundsDown", 1.02f, 0.009f, -0.009f, 0, 0, 0}),
    [](const testing::TestParamInfo<FactorsCase>& info) { return std::string(info.param.name); });

struct RoundTripCase {
    const char* name;
    LONG intensity, contrast, saturation;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class ColorCorrectFactorsRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ColorCorrectFactorsRoundTrip, ACorrectionTurnedToFactorsAndBackIsUnchanged)
{
    const RoundTripCase& c = GetParam();
    // The balance is 0 because SetFromFactors clears it. Intensity -33 becomes 1 - 33/80 = 0.5875
    // and then -33 again, with rounding absorbing the float error.
    const CColorCorrect original = values(0, 0, 0, c.intensity, c.contrast, c.saturation);
    const CColorCorrect::Factors f = original.GetFactors();
    CColorCorrect back;
    back.SetFromFactors(f.Intensity, f.Contrast, f.Saturation);
    EXPECT_EQ(back, original);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorCorrectFactorsRoundTrip,
    testing::Values(RoundTripCase{"Zero", 0, 0, 0}, RoundTripCase{"Lowest", -40, -20, -20},
                    RoundTripCase{"Highest", 40, 20, 40}, RoundTripCase{"OneStepEachWay", 1, -1, 1},
                    RoundTripCase{"OneStepTheOtherWay", -1, 1, -1}, RoundTripCase{"Mixed", 17, -13, 29},
                    RoundTripCase{"MixedNegative", -33, 7, -19}, RoundTripCase{"Odd", 39, 19, 39}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(ColorCorrect, ConstructorClampsAndSetRefusesOutOfBounds)
{
    const CColorCorrect clamped(50, -50, 3, 41, -21, 45);
    EXPECT_EQ(clamped, values(40, -40, 3, 40, -20, 40));

    CColorCorrect c = values(1, 2, 3, 4, 5, 6);
    // The zeros in the other places are valid, so they would show in c if Set stored anything
    // before checking all six.
    EXPECT_FALSE(c.Set(0, 0, 0, 0, 0, -21));
    EXPECT_FALSE(c.Set(41, 0, 0, 0, 0, 0));
    EXPECT_EQ(c, values(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(c.Set(-40, 40, 0, -40, 20, 40));
    EXPECT_EQ(c, values(-40, 40, 0, -40, 20, 40));
}

// Each bound of each value, one step inside and one step outside.
struct BoundCase {
    const char* name;
    std::array<LONG, 6> values; // red, green, blue, intensity, contrast, saturation
    bool accepted;
};

class ColorCorrectSetBounds : public testing::TestWithParam<BoundCase> {};

TEST_P(ColorCorrectSetBounds, AcceptsOnlyValuesWithinTheirBounds)
{
    const std::array<LONG, 6>& v = GetParam().values;
    CColorCorrect c = values(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(c.Set(v[0], v[1], v[2], v[3], v[4], v[5]), GetParam().accepted);
    EXPECT_EQ(c, GetParam().accepted ? values(v[0], v[1], v[2], v[3], v[4], v[5]) : values(1, 2, 3, 4, 5, 6));
}

// The bounds are inclusive: -40..40 for red, green, blue and intensity, -20..20 for contrast,
// -20..40 for saturation. Each case has one non-zero value, so a failure points to a single bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorCorrectSetBounds,
    testing::Values(BoundCase{"RedLow", {-40, 0, 0, 0, 0, 0}, true}, BoundCase{"RedBelow", {-41, 0, 0, 0, 0, 0}, false},
                    BoundCase{"RedAbove", {41, 0, 0, 0, 0, 0}, false},
                    BoundCase{"GreenHigh", {0, 40, 0, 0, 0, 0}, true},
                    BoundCase{"GreenBelow", {0, -41, 0, 0, 0, 0}, false},
                    BoundCase{"BlueAbove", {0, 0, 41, 0, 0, 0}, false},
                    BoundCase{"BlueLow", {0, 0, -40, 0, 0, 0}, true},
                    BoundCase{"IntensityHigh", {0, 0, 0, 40, 0, 0}, true},
                    BoundCase{"IntensityBelow", {0, 0, 0, -41, 0, 0}, false},
                    BoundCase{"ContrastLow", {0, 0, 0, 0, -20, 0}, true},
                    BoundCase{"ContrastAbove", {0, 0, 0, 0, 21, 0}, false},
                    BoundCase{"ContrastBelow", {0, 0, 0, 0, -21, 0}, false},
                    BoundCase{"SaturationHigh", {0, 0, 0, 0, 0, 40}, true},
                    BoundCase{"SaturationAbove", {0, 0, 0, 0, 0, 41}, false},
                    BoundCase{"SaturationLow", {0, 0, 0, 0, 0, -20}, true},
                    BoundCase{"SaturationBelow", {0, 0, 0, 0, 0, -21}, false}),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

} // namespace
