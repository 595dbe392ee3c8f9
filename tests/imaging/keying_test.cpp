/*
 * Checks colour keying from the picture interface down to the pixel loops. The picture tests build
 * a small image, set a hue key, a profile or mattes on it, save it as PNG and read the alpha back:
 * 0 is keyed out, 255 is kept. The parser tests feed profile and region texts straight to their
 * parsers. The sweep tests run the fast image and row keyers over about a million colours and hold
 * every result against KeyColour, which works on one colour at a time and serves as the reference
 * for all sets of kernels.
 */
#include "picturehelpers.h"

#include "foundation/comerror.h"
#include "imaging/keyer.h"
#include "imaging/keying.h"
#include "imaging/picture.h"
#include "support/printers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ovuImage;
using namespace picturetest;

namespace {

// Left half green screen, right half a red shirt.
QImage GreenAndRed(int width = 40, int height = 20)
{
    // The halves meet at width / 2, so at the default size columns 0 to 19 are green and 20 to 39
    // red. The green is 14B41E in hex, the very colour the profile tests name as background. A
    // change here must be carried into those texts.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(20, 180, 30) : qRgb(190, 30, 25));
    return image;
}

} // namespace

TEST(Keying, HueKeyClearsTheKeyHueOnly)
{
    QTemporaryDir dir;
    ImagePtr picture = Make(GreenAndRed());
    // Hues are given as fractions of a whole turn, so 120 degrees is 120 / 360. The green (20,
    // 180, 30) has a hue of 123.75 degrees: it lies near the key rather than on it, and must still
    // become fully transparent, while the red shirt stays opaque.
    ASSERT_EQ(picture->SetHueKey(120.0f / 360, 10.0f / 360, 3.0f / 360, 0.05f, 0.2f), S_OK);
    bool extra = false, transparent = false;
    picture->HasExtraBuffer(&extra);
    picture->HasTransparency(&transparent);
    EXPECT_TRUE(extra);
    EXPECT_TRUE(transparent);
    const QImage saved = SavedPng(picture, dir.filePath("k.png"));
    EXPECT_EQ(qAlpha(saved.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(saved.pixel(35, 5)), 255);
}

TEST(Keying, NegativeKeyHueKeysNothing)
{
    QTemporaryDir dir;
    ImagePtr picture = Make(GreenAndRed());
    // A hue below zero is accepted with S_OK and means that no hue is keyed. The same green pixel
    // that the test above clears must therefore stay at alpha 255.
    ASSERT_EQ(picture->SetHueKey(-1.0f / 360, 10.0f / 360, 3.0f / 360, 0.05f, 0.2f), S_OK);
    EXPECT_EQ(qAlpha(SavedPng(picture, dir.filePath("k.png")).pixel(5, 5)), 255);
}

TEST(Keying, ProfileKeysItsBackgroundAndRegionsOverrideIt)
{
    QTemporaryDir dir;
    ImagePtr picture = Make(GreenAndRed());
    ASSERT_EQ(As<IImageChromaProfile>(picture)->SetProfile("bg=14B41E inner=0.05 outer=0.1"), S_OK);
    QImage saved = SavedPng(picture, dir.filePath("a.png"));
    EXPECT_EQ(qAlpha(saved.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(saved.pixel(35, 5)), 255);

    // Opaque: the top left quarter of the green half; garbage: the right tenth.
    ASSERT_EQ(As<IImageChromaMattes>(picture)->SetMattes(" 0 0 0 250 500", " 0 900 0 1000 1000", 0.0f), S_OK);
    // A region is five numbers: kind, left, top, right, bottom, the last four in thousandths of
    // the picture. In 40 x 20 pixels the opaque one spans columns 0 to 9 and rows 0 to 9, so (2,
    // 2) is kept though it is green, and (2, 15) below it is still keyed. The garbage one starts
    // at column 36, so red (39, 5) goes and (30, 5) stays.
    saved = SavedPng(picture, dir.filePath("b.png"));
    EXPECT_EQ(qAlpha(saved.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(saved.pixel(2, 15)), 0);
    EXPECT_EQ(qAlpha(saved.pixel(39, 5)), 0);
    EXPECT_EQ(qAlpha(saved.pixel(30, 5)), 255);
}

// The matte a keyed picture hands out is the one it keeps, not a copy made of it each time:
// a large picture's matte is millions of bytes.
TEST(Keying, TheMatteHandedOutIsTheKeyedPicturesOwn)
{
    for (const bool byProfile : {true, false}) {
        SCOPED_TRACE(byProfile ? "profile key" : "hue key");
        ImagePtr picture = Make(GreenAndRed(400, 300));
        if (byProfile)
            ASSERT_EQ(As<IImageChromaProfile>(picture)->SetProfile("bg=14B41E inner=0.05 outer=0.1"), S_OK);
        else
            ASSERT_EQ(picture->SetHueKey(120.0f / 360, 10.0f / 360, 3.0f / 360, 0.05f, 0.2f), S_OK);
        ImagePtr first, second;
        ASSERT_EQ(As<IImageRawBitmap>(picture)->GetMatte(&first), S_OK);
        ASSERT_EQ(As<IImageRawBitmap>(picture)->GetMatte(&second), S_OK);
        const QImage& firstPixels = dynamic_cast<Picture&>(*first).Pixels();
        const QImage& secondPixels = dynamic_cast<Picture&>(*second).Pixels();
        // Equal addresses show that both matte pictures share one pixel buffer. constBits matters
        // here: the non-const bits() detaches a shared QImage, which would make a copy and so two
        // different addresses.
        EXPECT_EQ(firstPixels.constBits(), secondPixels.constBits());
        // The matte is an image of its own, black where the picture is keyed out and white where
        // it is kept. At 400 pixels wide the red half begins at column 200, so 395 lies well
        // inside it.
        EXPECT_EQ(firstPixels.pixel(5, 5), qRgb(0, 0, 0));
        EXPECT_EQ(firstPixels.pixel(395, 5), qRgb(255, 255, 255));
    }
}

TEST(Keying, RegionsTurnWithThePicture)
{
    QTemporaryDir dir;
    QImage grey(40, 40, QImage::Format_RGB32);
    grey.fill(qRgb(90, 90, 90));
    ImagePtr picture = Make(grey);
    // A garbage rectangle on the top edge, the picture since turned a half turn (given as
    // the half turn less one whole turn): the rectangle is now at the bottom.
    ASSERT_EQ(As<IImageChromaMattes>(picture)->SetMattes("", " 0 0 0 1000 200", 0.5f - 1.0f), S_OK);
    // No key is set, so the alpha comes from the regions alone. 200 thousandths of 40 rows is 8
    // rows: drawn on rows 0 to 7, they lie on rows 32 to 39 after the half turn, which takes in
    // row 37 and leaves row 2.
    const QImage saved = SavedPng(picture, dir.filePath("t.png"));
    EXPECT_EQ(qAlpha(saved.pixel(20, 37)), 0);
    EXPECT_EQ(qAlpha(saved.pixel(20, 2)), 255);
}

TEST(Keying, RegionsCoverTheSamePixelsAtEveryTurn)
{
    // Each pixel is tested on its own here, as a person would check the drawing: the matte
    // holds 0 inside a garbage region unless an opaque one covers it too.
    const auto inside = [](const KeyRegion& r, double u, double v) {
        // The corners may come in either order, as in the garbage ellipse below, whose left is 950
        // and right 400. Sorting them first makes both tests work on a proper range.
        const double l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
        const double t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
        if (r.kind == 0)
            return u >= l && u <= rt && v >= t && v <= b;
        // A kind other than 0 is the ellipse that fits the rectangle. One without width or height
        // covers nothing, and leaving early also avoids a division by zero.
        const double rx = (rt - l) / 2, ry = (b - t) / 2;
        if (rx <= 0 || ry <= 0)
            return false;
        const double dx = (u - (l + rt) / 2) / rx, dy = (v - (t + b) / 2) / ry;
        return dx * dx + dy * dy <= 1;
    };
    // The lists hold the awkward shapes on purpose: swapped corners, a rectangle reaching past the
    // picture on the left and at the bottom, and an opaque rectangle of no width. The opaque
    // ellipse lies wholly inside the first garbage rectangle, so the precedence between the two
    // lists is tested as well.
    const std::vector<KeyRegion> garbage = {{0, 100, 50, 600, 300}, {1, 950, 900, 400, 500}, {0, -200, 800, 50, 1300}};
    const std::vector<KeyRegion> opaque = {{1, 200, 100, 500, 260}, {0, 700, 700, 700, 900}};
    for (const float turns : {0.0f, 0.25f, 0.5f - 1.0f, 0.75f, 0.125f, 0.9f}) {
        QImage matte(37, 23, QImage::Format_Grayscale8);
        matte.fill(255);
        ApplyKeyRegions(matte, opaque, garbage, turns);
        const int w = matte.width(), h = matte.height();
        // Turns count modulo one: -0.5 less its floor of -1 gives 0.5, so a negative turn means
        // the same as its positive counterpart.
        const double t = turns - std::floor(turns);
        const bool odd = std::fabs(t * 4 - std::round(t * 4)) < 1e-6 && long(std::round(t * 4)) % 2 == 1;
        // After an odd number of quarter turns the sides have changed places: this 37 x 23 matte
        // then belongs to a drawing 23 wide and 37 high, and the thousandths refer to that one.
        // For other angles, the slanted ones included, the matte's own size is used.
        const double uw = odd ? h : w, uh = odd ? w : h;
        const double c = std::cos(t * 2 * M_PI), s = std::sin(t * 2 * M_PI);
        int covered = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                // Turns the pixel's centre back about the middle of the matte and scales it to
                // thousandths of the unturned drawing. Unturned, pixel (0, 0) gives u = (-18 +
                // 18.5) * 1000 / 37 = 13.5. After a quarter turn it gives u = 21.7 and v = 986.5,
                // the drawing's bottom left corner, so positive turns run clockwise.
                const double u = (c * dx + s * dy + uw / 2) * 1000 / uw, v = (-s * dx + c * dy + uh / 2) * 1000 / uh;
                int expected = 255;
                for (const KeyRegion& r : garbage)
                    if (inside(r, u, v))
                        expected = 0;
                // This loop has to follow the garbage loop, since an opaque region wins wherever
                // the two overlap.
                for (const KeyRegion& r : opaque)
                    if (inside(r, u, v))
                        expected = 255;
                covered += expected == 0;
                ASSERT_EQ(matte.constScanLine(y)[x], expected) << "turns " << turns << " at " << x << "," << y;
            }
        // Guards against a hollow pass: if the regions missed the matte, a row of plain 255s would
        // match everywhere. Out of 851 pixels more than 50 must really be cleared.
        EXPECT_GT(covered, 50) << turns;
    }
}

TEST(Keying, MoreRegionsThanAPersonDrawsAreRefusedAtOnce)
{
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(qRgb(90, 90, 90));
    ImagePtr picture = Make(big);
    QByteArray many;
    // The <= makes one region more than the limit. Each is 16 characters long and covers the whole
    // picture, so applying them to 12 million pixels would be slow; the time check below thus
    // shows that the count is tested before any such work.
    for (int i = 0; i <= kMaxKeyRegions; ++i)
        many += " 0 0 0 1000 1000";
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(As<IImageChromaMattes>(picture)->SetMattes(many, "", 0.0f), E_INVALIDARG);
    const ComErrorInfoPtr info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.contains(QString::number(kMaxKeyRegions))) << info->description.toStdString();
    EXPECT_EQ(As<IImageChromaMattes>(picture)->SetMattes("", many, 0.0f), E_INVALIDARG);
    EXPECT_TRUE(GetErrorInfo()) << "the refusal of the garbage regions is described too";
    EXPECT_LT(timer.elapsed(), 2000);
    // As many as it takes are applied.
    many.chop(many.size() / (kMaxKeyRegions + 1));
    // Taking off the total length divided by the count removed exactly one region's text, which
    // leaves kMaxKeyRegions. The limit itself is allowed, and this slower call comes after the
    // time check.
    EXPECT_EQ(As<IImageChromaMattes>(picture)->SetMattes("", many, 0.0f), S_OK);
}

TEST(Keying, EmptyProfileKeysNothingAndBadProfilesAreRefused)
{
    QTemporaryDir dir;
    ImagePtr picture = Make(GreenAndRed());
    auto profile = As<IImageChromaProfile>(picture);
    // An empty text is a valid profile that keys nothing, whereas a text that has settings but no
    // bg is refused.
    EXPECT_EQ(profile->SetProfile(""), S_OK);
    EXPECT_EQ(qAlpha(SavedPng(picture, dir.filePath("e.png")).pixel(5, 5)), 255);
    EXPECT_EQ(profile->SetProfile("inner=0.1"), E_INVALIDARG);
}

// One text for the parser and what it should yield. When ok is false the remaining fields are not
// looked at, so those rows fill them with zeros.
struct ProfileCase {
    const char* text;
    bool ok;
    QRgb background;
    double inner;
    double outer;
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << testsupport::Quoted(c.text); }

class ProfileParseTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileParseTest, ReadsTheProfileText)
{
    const ProfileCase& c = GetParam();
    KeyProfile profile;
    ASSERT_EQ(ParseKeyProfile(c.text, &profile), c.ok);
    if (c.ok) {
        EXPECT_EQ(profile.background, c.background);
        EXPECT_DOUBLE_EQ(profile.inner, c.inner);
        EXPECT_DOUBLE_EQ(profile.outer, c.outer);
        // Formatting and parsing must settle: the text made from the profile parses again and
        // gives the same text. Comparing texts covers every setting that is written out, beyond
        // the three fields checked above.
        KeyProfile again;
        ASSERT_TRUE(ParseKeyProfile(FormatKeyProfile(profile), &again));
        EXPECT_EQ(FormatKeyProfile(again), FormatKeyProfile(profile));
    }
}

// Left out, inner and outer are 0.08 and 0.20. Spaces and semicolons both separate settings, and
// hex digits may be in either case. inner may equal outer but not exceed it. A bad value in any
// one setting refuses the whole text, such as alg=3, a negative spillamt, a tune amount of 2, or a
// tune with two amounts in place of three.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProfileParseTest,
    ::testing::Values(ProfileCase{"bg=00FF00", true, qRgb(0, 255, 0), 0.08, 0.20},
                      ProfileCase{"bg=0a0B0c;inner=0.1;outer=0.3", true, qRgb(10, 11, 12), 0.1, 0.3},
                      ProfileCase{" bg=102030  spill=2 inner=0 outer=0 ", true, qRgb(16, 32, 48), 0, 0},
                      ProfileCase{"inner=0.1", false, 0, 0, 0}, ProfileCase{"bg=12345", false, 0, 0, 0},
                      ProfileCase{"bg=00FF00 inner=0.3 outer=0.2", false, 0, 0, 0},
                      ProfileCase{"bg=00FF00 inner=abc", false, 0, 0, 0}, ProfileCase{"bg", false, 0, 0, 0},
                      ProfileCase{"bg=00FF00 alg=1 spill=1 spillcolor=FF0000 spillamt=1.5 spillmin=0.1 "
                                  "tune=102030,0.5,-0.25,1",
                                  true, qRgb(0, 255, 0), 0.08, 0.20},
                      ProfileCase{"bg=00FF00 alg=3", false, 0, 0, 0},
                      ProfileCase{"bg=00FF00 spillamt=-1", false, 0, 0, 0},
                      ProfileCase{"bg=00FF00 tune=102030,2,0,0", false, 0, 0, 0},
                      ProfileCase{"bg=00FF00 tune=102030,0,0", false, 0, 0, 0}),
    testsupport::PrintedName());

TEST(Keying, RegionTextsFollowTheSamplesRules)
{
    EXPECT_EQ(ParseKeyRegions(" 0 1 2 3 4 1 5 6 7 8").size(), 2u);
    // A kind other than 0 or 1 ends the reading: the valid region after it is not picked up
    // either.
    EXPECT_TRUE(ParseKeyRegions(" 2 1 2 3 4 0 5 6 7 8").empty());
    const auto four = ParseKeyRegions("1 2 3 4");
    // Four numbers still make a region, with the missing bottom as 0. In the last text below, the
    // three numbers after the line break add no second region.
    ASSERT_EQ(four.size(), 1u);
    EXPECT_EQ(four[0].bottom, 0);
    EXPECT_EQ(ParseKeyRegions("1 2 3\t4 5\r\n0 1 2").size(), 1u);
}

TEST(ProfileCalculator, ReportsTheBackgroundAsColorref)
{
    ProfileCalculatorPtr calculator;
    ASSERT_EQ(CreateProfileCalculator(&calculator), S_OK);
    COLORREF color = 0;
    // Until a profile has been accepted there is no background to report, hence E_FAIL.
    EXPECT_EQ(calculator->GetBackgroundColor(&color), E_FAIL);
    ASSERT_EQ(calculator->PutProfile("bg=102030 inner=0.1"), S_OK);
    ASSERT_EQ(calculator->GetBackgroundColor(&color), S_OK);
    // A COLORREF keeps red in its lowest byte, the reverse of the hex text: 10 20 30 becomes
    // 0x302010. The text handed back below is rebuilt from the settings, so it also names the
    // outer default that was not given.
    EXPECT_EQ(color, 0x302010u);
    QByteArray text;
    ASSERT_EQ(calculator->GetProfile(&text), S_OK);
    EXPECT_EQ(text, QByteArray("bg=102030 inner=0.1 outer=0.2"));
    EXPECT_EQ(calculator->PutProfile("nonsense"), E_INVALIDARG);
    ASSERT_EQ(calculator->GetBackgroundColor(&color), S_OK) << "a refused profile keeps the last";
}

namespace {

// Every red and green level, each with several blues: the colours a keyer meets, near the
// screen, on the soft ramp, in skin and in spill.
QImage ColourSweep()
{
    // Red follows x and green follows y, each repeating every 256 pixels, so a red and green pair
    // occurs 16 times. The block numbers give the upper four bits of blue, a different value in
    // each block, and a small pattern fills the lower four. At (300, 600): red 44, green 88, blue
    // (1 * 4 + 2) * 16 + 12 = 108.
    QImage image(1024, 1024, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 255, y & 255, ((x >> 8) * 4 + (y >> 8)) * 16 + ((x * 7 + y * 3) & 15));
    }
    return image;
}

struct SweepCase {
    const char* profile;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << testsupport::Quoted(c.profile); }

class ProfileSweepTest : public ::testing::TestWithParam<SweepCase> {};

} // namespace

// The picture's matte and keyed colours are, pixel for pixel, what the profile makes of each
// colour alone, by each set of row kernels (those this processor lacks fall back to narrower
// ones).
TEST_P(ProfileSweepTest, KeysEveryPixelAsItsColourAlone)
{
    KeyProfile profile;
    ASSERT_TRUE(ParseKeyProfile(GetParam().profile, &profile));
    // Also rows whose length is no multiple of the pixels a kernel takes at once.
    const QImage sweep = ColourSweep();
    for (const QImage& source : {sweep, sweep.copy(0, 0, 1013, 128)}) {
        for (const KeyKernels kernels : {KeyKernels::Widest, KeyKernels::Avx2, KeyKernels::Plain}) {
            SCOPED_TRACE(kernels == KeyKernels::Widest ? "widest kernels"
                         : kernels == KeyKernels::Avx2 ? "kernels up to AVX2"
                                                       : "plain kernels");
            SCOPED_TRACE(source.width());
            // Pixels shared with another image are keyed into new ones, the image's own in place.
            for (const bool own : {false, true}) {
                SCOPED_TRACE(own ? "its own pixels" : "shared pixels");
                const QImage original = source.copy();
                // Assigning a QImage shares its pixels, while copy() makes new ones. The keyer
                // thus meets both cases: a shared buffer, which it must leave alone, and one it
                // may overwrite. The deep copy in original is what shows whether the shared one
                // was touched.
                QImage keyed = own ? source.copy() : source;
                const QImage matte = ApplyProfileKey(keyed, profile, kernels);
                ASSERT_EQ(matte.size(), source.size());
                ASSERT_EQ(keyed.format(), source.format());
                EXPECT_EQ(source, original) << "the image that shared the pixels is unchanged";
                int wrong = 0;
                for (int y = 0; y < source.height(); ++y)
                    for (int x = 0; x < source.width(); ++x) {
                        const KeyedColour alone = KeyColour(profile, source.pixel(x, y));
                        // Adding 0.5 before cutting to int rounds to the nearest level: 0.5 * 255
                        // + 0.5 gives 128. The kernels must round the same way to match.
                        const int alpha = int(alone.alpha * 255 + 0.5);
                        const int got = matte.constScanLine(y)[x];
                        // The order of the two conditions matters: the counter goes up for every
                        // wrong pixel, but just the first three are reported, so a broken kernel
                        // does not flood the log with a million lines.
                        if ((got != alpha || keyed.pixel(x, y) != alone.colour) && ++wrong <= 3)
                            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << source.pixel(x, y)
                                          << " keyed " << keyed.pixel(x, y) << " alpha " << std::dec << got
                                          << ", alone " << std::hex << alone.colour << " alpha " << std::dec << alpha;
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// Keyed a row at a time with the matte as alpha, from pixels or from the 24-bit rows of a file,
// each pixel is what the profile makes of its colour alone, with the matte as its alpha, by
// each set of row kernels; the rows are as long as the kernels' steps, longer, or shorter.
TEST_P(ProfileSweepTest, KeysRowsWithTheMatteAsAlphaAsEachColourAlone)
{
    KeyProfile profile;
    ASSERT_TRUE(ParseKeyProfile(GetParam().profile, &profile));
    const QImage sweep = ColourSweep();
    for (const KeyKernels kernels : {KeyKernels::Widest, KeyKernels::Avx2, KeyKernels::Plain}) {
        const ProfileRowKeyer keyer(profile, kernels, true);
        // A keyer that does not key rows for this profile leaves nothing to compare, so the test
        // ends there.
        if (!keyer.KeysRows())
            return;
        for (const int width : {1024, 1013, 13, 7}) {
            SCOPED_TRACE(width);
            // The extra pixel at the end is a guard. It gets a known value before a row is keyed,
            // and check fails if a kernel that stores several pixels at once has run over it.
            std::vector<QRgb> out(std::size_t(width) + 1);
            std::vector<uchar> scratch(static_cast<std::size_t>(width));
            int wrong = 0;
            const auto check = [&](int y, const char* from) {
                const QRgb* in = reinterpret_cast<const QRgb*>(sweep.constScanLine(y));
                EXPECT_EQ(out[std::size_t(width)], 0x12345678u) << "a row keyed " << from << " wrote past its end";
                for (int x = 0; x < width; ++x) {
                    const KeyedColour alone = KeyColour(profile, in[x]);
                    // The reference colour's own top byte is masked off and replaced by the
                    // rounded matte. The cast to the unsigned QRgb comes before the shift, since
                    // 255 << 24 would not fit an int.
                    const QRgb expected = (alone.colour & 0x00FFFFFFu) | QRgb(int(alone.alpha * 255 + 0.5)) << 24;
                    if (out[std::size_t(x)] != expected && ++wrong <= 3)
                        ADD_FAILURE() << from << " at " << x << "," << y << ": " << std::hex << in[x] << " keyed "
                                      << out[std::size_t(x)] << ", alone " << expected;
                }
            };
            // Every fourth row keeps the test short and still meets all four blue blocks down the
            // image and a quarter of the green levels.
            for (int y = 0; y < sweep.height(); y += 4) {
                const QRgb* in = reinterpret_cast<const QRgb*>(sweep.constScanLine(y));
                out[std::size_t(width)] = 0x12345678u;
                keyer.KeyRow(in, out.data(), scratch.data(), width);
                check(y, "from pixels");
                if (!keyer.KeysBgrRows())
                    continue;
                // The file's row alone, as long as its pixels.
                std::vector<uchar> bgr(3 * std::size_t(width));
                for (int x = 0; x < width; ++x) {
                    // The bytes lie in the order blue, green, red, as in the rows of a 24-bit
                    // bitmap. The buffer has no padding, so a kernel must not count on readable
                    // bytes after the last pixel.
                    bgr[3 * std::size_t(x)] = uchar(qBlue(in[x]));
                    bgr[3 * std::size_t(x) + 1] = uchar(qGreen(in[x]));
                    bgr[3 * std::size_t(x) + 2] = uchar(qRed(in[x]));
                }
                keyer.KeyBgrRow(bgr.data(), out.data(), width);
                check(y, "from 24-bit bytes");
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The texts vary the background, the alg value, the spill settings and the tunes, so that
// different paths of the keyer are compared. One has inner equal to outer, which leaves no ramp
// between clear and opaque.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileSweepTest,
    ::testing::Values(SweepCase{"bg=1EAA3C inner=0.08 outer=0.2"}, SweepCase{"bg=1EAA3C inner=0.05 outer=0.3 alg=1"},
                      SweepCase{"bg=2848C8 inner=0.1 outer=0.25"}, SweepCase{"bg=C83028 inner=0.06 outer=0.18 alg=1"},
                      SweepCase{"bg=1EAA3C inner=0.08 outer=0.2 spillamt=0"},
                      SweepCase{"bg=1EAA3C inner=0.02 outer=0.1 alg=2"},
                      SweepCase{"bg=2040D0 inner=0.1 outer=0.25 spill=1 spillcolor=C89678 spillamt=1.5"},
                      SweepCase{"bg=D03020 inner=0.1 outer=0.1 spillmin=0.1 spillamt=0"},
                      SweepCase{"bg=1EAA3C inner=0.3 outer=0.9 alg=2 spillamt=0.7 spillmin=0.05"},
                      SweepCase{"bg=1EAA3C inner=0.08 outer=0.2 spillamt=2 tune=C89678,0.5,-0.25,1 "
                                "tune=50A050,-1,0.75,-0.5 alg=1"}),
    testsupport::PrintedName());
