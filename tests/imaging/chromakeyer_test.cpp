// The keyer on a green-screen portrait whose true alpha and colours are known: the profile
// the calculator computes, the matte, the spill removal, the sample operations, the keying
// algorithms and spill replacements, and the keyed picture drawn over a background.

#include "picturehelpers.h"

#include "imaging/keyer.h"
#include "imaging/keying.h"
#include "platform/safearray.h"
#include "support/greenscreen.h"
#include "support/printers.h"

#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;
using testsupport::GreenExcess;
using testsupport::GreenScreen;

namespace {

// Packs the colour the way a COLORREF is laid out, red in the lowest byte, while QRgb holds blue
// there. qRgb(40, 120, 60) therefore becomes 0x3C7828, and passing the QRgb value unchanged would
// swap red and blue.
VARIANT ColourSample(QRgb colour)
{
    VARIANT v;
    v.vt = VT_UI4;
    v.ulVal = DWORD(qRed(colour)) | DWORD(qGreen(colour)) << 8 | DWORD(qBlue(colour)) << 16;
    return v;
}

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so don't compile in a
// function that returns one.
ProfileCalculatorPtr Calculator()
{
    ProfileCalculatorPtr calculator;
    EXPECT_EQ(CreateProfileCalculator(&calculator), S_OK);
    return calculator;
}

// The text is the tests' only view of the calculator's state: they parse it again after each
// operation to see what changed.
QByteArray ProfileOf(const ProfileCalculatorPtr& calculator)
{
    QByteArray text;
    EXPECT_EQ(calculator->GetProfile(&text), S_OK);
    return text;
}

// The matte of the picture keyed by the profile, and the keyed pixels.
struct Keyed {
    QImage matte;
    QImage pixels;
};

// Sets the profile before anything is read, so the matte and the pixels both come from the same
// keyed picture. The conversions fix the formats: in Grayscale8 the three channels are equal, so
// qGray of a matte pixel is its alpha from 0 to 255, and ARGB32 keeps colours that are not
// multiplied by alpha.
Keyed Key(const QImage& image, const QByteArray& profile)
{
    ImagePtr picture = Make(image);
    EXPECT_EQ(As<IImageChromaProfile>(picture)->SetProfile(profile), S_OK);
    ImagePtr matte;
    EXPECT_EQ(As<IImageRawBitmap>(picture)->GetMatte(&matte), S_OK);
    return {BitmapToQImage(matte).convertToFormat(QImage::Format_Grayscale8),
            BitmapToQImage(picture).convertToFormat(QImage::Format_ARGB32)};
}

// Runs the whole chain for each test: a generated screen, the profile computed from it, then the
// same screen keyed by that profile. GoogleTest builds a new fixture for every TEST_F, so no test
// sees another's changes.
class GreenScreenKeying : public ::testing::Test {
protected:
    GreenScreenKeying()
    {
        ProfileCalculatorPtr calculator = Calculator();
        // The temporary picture lives until the end of this statement, so the raw pointer is valid
        // for the whole call. EXPECT is used because a constructor can't contain GoogleTest's
        // ASSERT macros.
        EXPECT_EQ(ProfileOperationsOf(calculator)->ComputeProfile(Make(screen.pixels).get(), 0, 0), S_OK);
        profile = ProfileOf(calculator);
        keyed = Key(screen.pixels, profile);
    }

    // The source of truth for the other members: it knows the real alpha and spill at each pixel.
    // It is built before the constructor's body runs, which needs its pixels.
    GreenScreen screen;
    QByteArray profile;
    Keyed keyed;
};

} // namespace

TEST_F(GreenScreenKeying, TheComputedProfileKeysTheScreenOutAndKeepsTheSubject)
{
    KeyProfile parsed;
    ASSERT_TRUE(ParseKeyProfile(profile, &parsed)) << profile.toStdString();
    EXPECT_EQ(parsed.background, GreenScreen::kScreen);
    int screenPixels = 0, subjectPixels = 0;
    for (int y = 0; y < screen.size.height(); ++y) {
        for (int x = 0; x < screen.size.width(); ++x) {
            const int alpha = qGray(keyed.matte.pixel(x, y));
            const double truth = screen.Alpha(x, y);
            // Exact comparison with 0 and 1 puts just the pure pixels under the strict limits;
            // anything between counts as soft edge.
            if (truth == 0) {
                ++screenPixels;
                // Allows 13 of 255, about 5 % alpha, and the limit of 242 for the subject leaves
                // the same margin at the other end. ASSERT stops at the first bad pixel instead of
                // reporting thousands.
                ASSERT_LE(alpha, 13) << x << "," << y;
            } else if (truth == 1) {
                ++subjectPixels;
                ASSERT_GE(alpha, 242) << x << "," << y;
            } else {
                // The soft edge keeps its order: more subject, more alpha.
                ASSERT_NEAR(alpha / 255.0, truth, 0.4) << x << "," << y;
            }
        }
    }
    // Without these counts a picture lacking screen or subject would pass, because the loop would
    // have checked nothing.
    EXPECT_GT(screenPixels, 10000);
    EXPECT_GT(subjectPixels, 10000);
}

TEST_F(GreenScreenKeying, SpillIsRemovedAndTheSubjectsOwnColourIsKept)
{
    int spilled = 0;
    for (int y = 0; y < screen.size.height(); ++y) {
        for (int x = 0; x < screen.size.width(); ++x) {
            // Only wholly opaque pixels are judged, since an edge pixel has the screen's colour
            // mixed in and its green is not spill alone.
            if (screen.Alpha(x, y) < 1)
                continue;
            const QRgb before = screen.pixels.pixel(x, y);
            const QRgb after = keyed.pixels.pixel(x, y);
            if (screen.Spill(x, y) == 0) {
                // The mask drops the alpha byte, so this compares colour only; the subject's alpha
                // may fall a little short of 255.
                ASSERT_EQ(after & 0xFFFFFFu, GreenScreen::kSubject & 0xFFFFFFu) << x << "," << y;
                continue;
            }
            // Weak spill is skipped because the tolerance below could pass it untouched. From an
            // excess of 20 above the subject's, ending within 12 of it takes a real reduction of
            // at least 8.
            if (GreenExcess(before) - GreenExcess(GreenScreen::kSubject) < 20)
                continue;
            ++spilled;
            ASSERT_NEAR(GreenExcess(after), GreenExcess(GreenScreen::kSubject), 12) << x << "," << y;
            // Red and blue must come through exactly, so the spill has to be removed by changing
            // green alone.
            EXPECT_EQ(qRed(after), qRed(before));
            EXPECT_EQ(qBlue(after), qBlue(before));
        }
    }
    EXPECT_GT(spilled, 100);
}

TEST_F(GreenScreenKeying, DrawnOverABackgroundTheScreenShowsTheBackground)
{
    const QRgb sky = qRgb(40, 80, 220);
    ImagePtr picture = Make(screen.pixels);
    // The profile is set before the picture is handed to the draw object, so what gets drawn is
    // already keyed.
    ASSERT_EQ(As<IImageChromaProfile>(picture)->SetProfile(profile), S_OK);
    std::shared_ptr<IBitmapDrawObject> object;
    ASSERT_EQ(CreateBitmapDrawObject(&object), S_OK);
    ASSERT_EQ(object->SetImage(picture), S_OK);
    // Drawing goes through a second interface of the same object; the cast gives null if the
    // object doesn't implement it.
    std::shared_ptr<IDrawObject> draw = std::dynamic_pointer_cast<IDrawObject>(object);
    ASSERT_TRUE(draw);
    QImage page(screen.size, QImage::Format_RGB32);
    page.fill(sky);
    {
        // The inner scope ends the painter before the page's pixels are read.
        QPainter painter(&page);
        ASSERT_EQ(draw->Draw(&painter, QRectF(page.rect())), S_OK);
    }
    // Compares channel by channel, so a large error in one channel can't be hidden by the other
    // two.
    const auto near = [](QRgb a, QRgb b, int tolerance) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    };
    EXPECT_TRUE(near(page.pixel(3, 3), sky, 4));
    EXPECT_TRUE(near(page.pixel(screen.size.width() - 2, screen.size.height() / 2), sky, 4));
    EXPECT_TRUE(near(page.pixel(screen.size.width() / 2, screen.size.height() / 2), GreenScreen::kSubject, 2));
    // Half way across the soft edge: between the two, with no green of the screen left.
    const int y = screen.size.height() / 2;
    for (int x = 0; x < screen.size.width() / 2; ++x) {
        const double a = screen.Alpha(x, y);
        // Keeps to the middle of the edge, where subject and sky both contribute enough for the
        // strict comparisons on blue to hold.
        if (a < 0.4 || a > 0.6)
            continue;
        const QRgb p = page.pixel(x, y);
        EXPECT_GT(qBlue(p), qBlue(GreenScreen::kSubject)) << x;
        EXPECT_LT(qBlue(p), qBlue(sky)) << x;
        EXPECT_LT(GreenExcess(p), 0) << x;
    }
}

namespace {

// One sample operation with the colour it is given and the colour whose key is compared before and
// after it.
struct SampleCase {
    const char* name;
    int operation;
    QRgb sample;
    QRgb probe;
    // Holds for the probe's keyed colour before and after the operation.
    std::function<bool(const KeyedColour&, const KeyedColour&)> holds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SampleCase. Without it a parameter would be printed as raw bytes.
void PrintTo(const SampleCase& c, std::ostream* out)
{
    *out << c.name;
}

class SampleOperation : public ::testing::TestWithParam<SampleCase> {};

const QRgb kDarkScreen = qRgb(40, 120, 60);   // the screen in shadow
const QRgb kBlueScreen = qRgb(40, 60, 200);
const QRgb kGreenShirt = qRgb(70, 140, 90);   // a foreground near the screen's colour
const QRgb kSpilled = qRgb(150, 165, 105);    // skin with screen light on it

} // namespace

TEST_P(SampleOperation, ChangesTheKeyOfTheSampledColour)
{
    const SampleCase& c = GetParam();
    ProfileCalculatorPtr calculator = Calculator();
    // Every case starts from the same profile, with a screen of 1E AA 3C, which is red 30, green
    // 170, blue 60.
    ASSERT_EQ(calculator->PutProfile("bg=1EAA3C inner=0.08 outer=0.2"), S_OK);
    KeyProfile before;
    ASSERT_TRUE(ParseKeyProfile(ProfileOf(calculator), &before));
    ASSERT_EQ(ProfileOperationsOf(calculator)->ApplySample(c.operation, ColourSample(c.sample)), S_OK);
    KeyProfile after;
    ASSERT_TRUE(ParseKeyProfile(ProfileOf(calculator), &after)) << ProfileOf(calculator).toStdString();
    const KeyedColour was = KeyColour(before, c.probe), is = KeyColour(after, c.probe);
    EXPECT_TRUE(c.holds(was, is)) << "alpha " << was.alpha << " -> " << is.alpha << ", green excess "
                                  << GreenExcess(was.colour) << " -> " << GreenExcess(is.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SampleOperation,
    ::testing::Values(
        SampleCase{"SelectBackground", SampleSelectBackground, kBlueScreen, kBlueScreen,
                   [](const KeyedColour& was, const KeyedColour& is) { return was.alpha > 0.5 && is.alpha == 0; }},
        SampleCase{"CleanBackground", SampleCleanBackground, kDarkScreen, kDarkScreen,
                   [](const KeyedColour& was, const KeyedColour& is) { return was.alpha > 0 && is.alpha == 0; }},
        SampleCase{"CleanForeground", SampleCleanForeground, kGreenShirt, kGreenShirt,
                   [](const KeyedColour& was, const KeyedColour& is) { return was.alpha < 1 && is.alpha == 1; }},
        SampleCase{"MatteSponge", SampleMatteSponge, kGreenShirt, kGreenShirt,
                   [](const KeyedColour& was, const KeyedColour& is) { return was.alpha < 1 && is.alpha == 1; }},
        SampleCase{"MakeForegroundTransparent", SampleMakeTransparent, GreenScreen::kSubject, GreenScreen::kSubject,
                   [](const KeyedColour& was, const KeyedColour& is) { return was.alpha == 1 && is.alpha == 0; }},
        SampleCase{"RestoreDetail", SampleRestoreDetail, kGreenShirt, kGreenShirt,
                   [](const KeyedColour& was, const KeyedColour& is) { return is.alpha > was.alpha; }},
        SampleCase{"MoreMatte", SampleMoreMatte, kGreenShirt, kGreenShirt,
                   [](const KeyedColour& was, const KeyedColour& is) { return is.alpha > was.alpha; }},
        SampleCase{"LessMatte", SampleLessMatte, kGreenShirt, kGreenShirt,
                   [](const KeyedColour& was, const KeyedColour& is) { return is.alpha < was.alpha; }},
        SampleCase{"MoreSpill", SampleMoreSpill, kSpilled, kSpilled,
                   [](const KeyedColour& was, const KeyedColour& is) {
                       // More means more suppression: the operation lowers the green left in the
                       // keyed colour.
                       return GreenExcess(is.colour) < GreenExcess(was.colour);
                   }},
        SampleCase{"LessSpill", SampleLessSpill, kSpilled, kSpilled,
                   [](const KeyedColour& was, const KeyedColour& is) {
                       // The reverse of MoreSpill: some of the green that the starting profile
                       // takes out comes back.
                       return GreenExcess(is.colour) > GreenExcess(was.colour);
                   }},
        SampleCase{"SpillSpongeLeavesNoSpill", SampleSpillSponge, kSpilled, kSpilled,
                   [](const KeyedColour&, const KeyedColour& is) { return std::abs(GreenExcess(is.colour)) <= 1; }}),
    testsupport::PrintedName());

TEST(ProfileCalculator, WithoutAProfileOnlySelectingTheBackgroundStartsOne)
{
    ProfileCalculatorPtr calculator = Calculator();
    // S_FALSE passes a SUCCEEDED check, so a caller must compare with S_OK to learn that nothing
    // was changed.
    EXPECT_EQ(ProfileOperationsOf(calculator)->ApplySample(SampleCleanBackground, ColourSample(kDarkScreen)), S_FALSE);
    EXPECT_EQ(ProfileOperationsOf(calculator)->SetAlgorithm(1), S_FALSE);
    EXPECT_EQ(ProfileOf(calculator), QByteArray());
    EXPECT_EQ(ProfileOperationsOf(calculator)->ApplySample(SampleSelectBackground, ColourSample(kDarkScreen)), S_OK);
    // The sampled colour, 40, 120, 60, is written in hexadecimal as red, green, blue: 28 78 3C.
    // The remaining values are the defaults.
    EXPECT_EQ(ProfileOf(calculator), QByteArray("bg=28783C inner=0.08 outer=0.2"));
    // A profile exists by now, so this refusal and the next come from the arguments and not from a
    // missing profile.
    EXPECT_EQ(ProfileOperationsOf(calculator)->ApplySample(9, ColourSample(kDarkScreen)), E_INVALIDARG);
    EXPECT_EQ(ProfileOperationsOf(calculator)->ApplySample(SampleSelectBackground, VARIANT()), E_INVALIDARG);
}

TEST(ProfileCalculator, TheAlgorithmDecidesWhetherAShadowOfTheScreenIsKeyed)
{
    // The screen at 20 % light: the same chromaticity, a weaker chroma.
    const QRgb shadow = qRgb(6, 34, 12);
    ProfileCalculatorPtr calculator = Calculator();
    ASSERT_EQ(calculator->PutProfile("bg=1EAA3C inner=0.08 outer=0.2"), S_OK);
    KeyProfile profile;
    ASSERT_TRUE(ParseKeyProfile(ProfileOf(calculator), &profile));
    EXPECT_EQ(KeyColour(profile, shadow).alpha, 1);
    ASSERT_EQ(ProfileOperationsOf(calculator)->SetAlgorithm(KeyChromaticity), S_OK);
    EXPECT_TRUE(ProfileOf(calculator).contains(" alg=2"));
    ASSERT_TRUE(ParseKeyProfile(ProfileOf(calculator), &profile));
    // The colour and the screen are the same as before; only the algorithm has changed, and it
    // takes the alpha from 1 to 0.
    EXPECT_EQ(KeyColour(profile, shadow).alpha, 0);
    EXPECT_EQ(ProfileOperationsOf(calculator)->SetAlgorithm(3), E_INVALIDARG);
}

TEST(ProfileCalculator, SpillReplacementModes)
{
    ProfileCalculatorPtr calculator = Calculator();
    ASSERT_EQ(calculator->PutProfile("bg=1EAA3C"), S_OK);
    // Starts at a value that is no mode, so a call that left it unwritten would show.
    LONG mode = -1;
    ASSERT_EQ(ProfileOperationsOf(calculator)->GetSpillMode(&mode), S_OK);
    EXPECT_EQ(mode, SpillComplement);
    KeyProfile profile;
    ASSERT_TRUE(ParseKeyProfile(ProfileOf(calculator), &profile));
    const QRgb complement = KeyColour(profile, kSpilled).colour;
    // The mean of 150 and 105 is 127.5, rounded up to 128; red and blue stay as they were.
    EXPECT_EQ(complement, qRgb(150, 128, 105)) << "green down to the mean of red and blue";

    ASSERT_EQ(ProfileOperationsOf(calculator)->SetSpillSolid(0x0000FF), S_OK); // red
    ASSERT_EQ(ProfileOperationsOf(calculator)->GetSpillMode(&mode), S_OK);
    EXPECT_EQ(mode, SpillSolid);
    ASSERT_TRUE(ParseKeyProfile(ProfileOf(calculator), &profile));
    const QRgb solid = KeyColour(profile, kSpilled).colour;
    // Pure red fills in for the removed green, so red rises while green stays at the complement's
    // level.
    EXPECT_GT(qRed(solid), qRed(complement));
    EXPECT_EQ(qGreen(solid), qGreen(complement));
    // No colour given keeps the last one.
    ASSERT_EQ(ProfileOperationsOf(calculator)->SetSpillComplement(), S_OK);
    // The switch to complement in between shows that the solid colour outlives a change of mode.
    ASSERT_EQ(ProfileOperationsOf(calculator)->SetSpillSolid(NO_COLOR), S_OK);
    ASSERT_TRUE(ParseKeyProfile(ProfileOf(calculator), &profile));
    EXPECT_EQ(KeyColour(profile, kSpilled).colour, solid);

    ASSERT_EQ(ProfileOperationsOf(calculator)->SetSpillDefocus(), S_OK);
    ASSERT_EQ(ProfileOperationsOf(calculator)->GetSpillMode(&mode), S_OK);
    EXPECT_EQ(mode, SpillDefocus);
    // Defocus takes the picture's mean kept colour: the subject's.
    GreenScreen screen;
    // A whole picture is needed here, as a mean can't be had from KeyColour, which sees one colour
    // at a time.
    ImagePtr picture = Make(screen.pixels);
    ASSERT_EQ(As<IImageChromaProfile>(picture)->SetProfile(ProfileOf(calculator)), S_OK);
    const QImage keyed = BitmapToQImage(picture);
    // The first wholly kept pixel down the middle carries the most spill.
    const int x = screen.size.width() / 2;
    int y = 0;
    // Ends at the subject, which covers the middle of the picture.
    while (screen.Alpha(x, y) < 1)
        ++y;
    // Makes sure enough spill is replaced for the change in red to show.
    ASSERT_GT(screen.Spill(x, y), 0.15);
    // Complement leaves red alone, so a rise in red must come from the replacement colour.
    EXPECT_GT(qRed(keyed.pixel(x, y)), qRed(screen.pixels.pixel(x, y)));
}

TEST(ProfileCalculator, TuningAccumulatesAndAnswersTheSwatch)
{
    ProfileCalculatorPtr calculator = Calculator();
    COLORREF swatch = 0;
    float alpha = -1;
    // Tuning without a profile is a failure, unlike sampling or setting the algorithm, which
    // answer S_FALSE.
    EXPECT_EQ(ProfileOperationsOf(calculator)->Tune(0x5A8C46, 0, 0.5f, 0, &swatch, &alpha), E_FAIL);
    ASSERT_EQ(calculator->PutProfile("bg=1EAA3C"), S_OK);
    // Amounts of zero give the baseline alpha and leave the profile's values unchanged. The colour
    // is a COLORREF: 0x46, 0x8C, 0x5A from the low byte up is 70, 140, 90.
    ASSERT_EQ(ProfileOperationsOf(calculator)->Tune(0x5A8C46, 0, 0, 0, &swatch, &alpha), S_OK); // kGreenShirt
    const float untuned = alpha;
    EXPECT_EQ(ProfileOf(calculator), QByteArray("bg=1EAA3C inner=0.08 outer=0.2"));
    ASSERT_EQ(ProfileOperationsOf(calculator)->Tune(0x5A8C46, 0, 0.25f, 0, &swatch, &alpha), S_OK);
    const float once = alpha;
    // The same amount again must raise alpha further, so each call adds to the stored profile
    // instead of replacing the last tuning.
    ASSERT_EQ(ProfileOperationsOf(calculator)->Tune(0x5A8C46, 0, 0.25f, 0, &swatch, &alpha), S_OK);
    EXPECT_LT(untuned, once);
    EXPECT_LT(once, alpha);
    EXPECT_EQ(ProfileOperationsOf(calculator)->Tune(0x5A8C46, 0, 2, 0, &swatch, &alpha), E_INVALIDARG);
}

TEST(Picture, RegionSampleIsClippedToThePicture)
{
    ImagePtr picture = Make(Pattern(8, 6));
    VARIANT sample;
    // From column 6 and row 4 of an 8 by 6 picture only columns 6 and 7 and rows 4 and 5 remain,
    // so the 20 by 20 request yields four colours.
    ASSERT_EQ(As<IImageRawBitmap>(picture)->GetRegionSample(6, 4, 20, 20, &sample), S_OK);
    ASSERT_EQ(sample.vt, VARTYPE(VT_ARRAY | VT_UI4));
    LONG high1 = 0, high2 = 0;
    SafeArrayGetUBound(sample.parray, 1, &high1);
    SafeArrayGetUBound(sample.parray, 2, &high2);
    // Upper bounds are inclusive, so 1 means two elements in each dimension.
    EXPECT_EQ(high1, 1);
    EXPECT_EQ(high2, 1);
    const std::vector<QRgb> colours = SampleColours(sample);
    ASSERT_EQ(colours.size(), 4u);
    const QImage pattern = Pattern(8, 6);
    // The colours come row by row, left to right, with the alpha byte set to opaque.
    EXPECT_EQ(colours[0], pattern.pixel(6, 4) | 0xFF000000u);
    EXPECT_EQ(colours[1], pattern.pixel(7, 4) | 0xFF000000u);
    EXPECT_EQ(colours[2], pattern.pixel(6, 5) | 0xFF000000u);
    // Column 8 is one past the last, so nothing would be left after clipping, and that is an error
    // and not an empty sample.
    EXPECT_EQ(As<IImageRawBitmap>(picture)->GetRegionSample(8, 0, 10, 2, &sample), E_INVALIDARG);
}

// Asking for a matte without a profile succeeds and gives one of the picture's size, with 255 at
// the two opposite corners checked.
TEST(Picture, TheMatteOfAnUnkeyedPictureIsOpaque)
{
    ImagePtr picture = Make(Pattern(4, 3));
    ImagePtr matte;
    ASSERT_EQ(As<IImageRawBitmap>(picture)->GetMatte(&matte), S_OK);
    const QImage grey = BitmapToQImage(matte);
    ASSERT_EQ(grey.size(), QSize(4, 3));
    EXPECT_EQ(qGray(grey.pixel(0, 0)), 255);
    EXPECT_EQ(qGray(grey.pixel(3, 2)), 255);
}
