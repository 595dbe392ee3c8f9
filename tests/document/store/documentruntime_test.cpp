/*
 * Exercises the document's helper functions: reading heights from text, shrinking pictures to a
 * byte budget, loading and writing pictures through streams, and making random keys. Test pictures
 * are drawn as a QImage, saved as PNG in memory and loaded through LoadImageFromStream, so a
 * broken loader fails the other picture tests too. The key tests put a source of their own in
 * place through ScopedRandomSource, either scripted byte by byte or seeded. With the script a test
 * fixes both the key and the number of random bytes used for it.
 */
#include "document/store/documentruntime.h"

#include "document/store/peopletypes.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "imaging/picturehelpers.h"
#include "platform/random.h"
#include "platform/storage/bytestreams.h"
#include "support/printers.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <set>

using ovuImage::ImagePtr;
using picturetest::SizeOf;

namespace {

// PNG keeps pixels and alpha exactly, so the picture equals the image drawn. The null check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value; on failure the
// caller gets null.
ImagePtr PictureOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    CBytes_IStream stream(&bytes);
    ImagePtr picture = LoadImageFromStream(&stream);
    EXPECT_NE(picture, nullptr);
    return picture;
}

ImagePtr Flat(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(90, 120, 150));
    return PictureOf(image);
}

// Hands out the bytes it was given, in order: the key characters first, then the
// 32-bit draws of RandomInt.
class ScriptedRandom final : public RandomSource {
public:
    void Fill(void* buffer, std::size_t length) override
    {
        auto* out = static_cast<unsigned char*>(buffer);
        for (std::size_t i = 0; i < length; ++i) {
            // front() on an empty deque is undefined, so running dry is reported as a failure and
            // the rest is filled with zeros. A key that takes more draws than the script foresees
            // fails here.
            if (bytes.empty()) {
                ADD_FAILURE() << "the script ran out of random bytes";
                out[i] = 0;
                continue;
            }
            out[i] = bytes.front();
            bytes.pop_front();
        }
    }
    // Each number becomes one 16-bit unit, low byte first. With highBits 0xFFE0 the index 9 turns
    // into 0xFFE9 and is queued as E9 FF.
    void Units(const char* alphabetIndexes, std::uint16_t highBits = 0)
    {
        const QByteArray text(alphabetIndexes);
        for (const QByteArray& n : text.split(' ')) {
            const std::uint16_t unit = std::uint16_t(n.toInt() | highBits);
            bytes.push_back(unit & 0xFF);
            bytes.push_back(unit >> 8);
        }
    }
    // A draw that makes RandomInt(n) answer r.
    void Draw(int r, int n)
    {
        // Scales r out of n to the range 0 to INT32_MAX. Draw(1, 3) queues 715827882, and Draw(3,
        // 3) queues INT32_MAX itself, so n is a possible answer too.
        const auto v = std::int32_t(std::llround(double(r) * INT32_MAX / n));
        for (int i = 0; i < 4; ++i)
            bytes.push_back((std::uint32_t(v) >> (8 * i)) & 0xFF);
    }
    // Open to the tests, which check that it is empty at the end: bytes left over mean fewer draws
    // were made than expected.
    std::deque<unsigned char> bytes;
};

} // namespace

struct HeightCase {
    const char16_t* text;
    int expected;
};

// googletest finds this overload through the namespace of HeightCase, so the two have to stay in
// the same one.
void PrintTo(const HeightCase& c, std::ostream* out) { *out << testsupport::Quoted(c.text) << " is " << c.expected; }

class ParseHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(ParseHeightTest, ReadsFeetAndInchesOrCentimetres)
{
    EXPECT_EQ(ParseHeight(GetParam().text), GetParam().expected);
}

// Feet and inches are cut to whole centimetres, not rounded: 5'11 is 71 inches or 180.34 and gives
// 180, and 6- is 182.88 and gives 182. A minus in front is a sign, one behind a number divides
// feet from inches. Text without a number gives 0, and a number too large stops at INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHeightTest,
    ::testing::Values(HeightCase{u"5'11", 180}, HeightCase{u"6-", 182}, HeightCase{u"5'7", 170},
                      HeightCase{u"5'7\"", 170}, HeightCase{u"5-7", 170}, HeightCase{u"5'", 152},
                      HeightCase{u"5' 11", 180}, HeightCase{u"5''11", 180}, HeightCase{u"about 5'11", 180},
                      HeightCase{u"170", 170}, HeightCase{u" 172cm", 172}, HeightCase{u"-12", -12},
                      HeightCase{u"tall", 0}, HeightCase{u"", 0}, HeightCase{u"99999999999", INT_MAX}),
    testsupport::PrintedName());

TEST(HeightFromText, InterpolatesOneCharacterBetweenTheIndicators)
{
    const HeightSettings settings{u'A', u"150", u'K', u"200"};
    // F is 5 of the 10 steps from A to K, and a step is 5 cm, so 150 + 25. Characters outside the
    // indicators go on along the same line: Z is 25 steps up and gives 275, and the digit 7 lies
    // 10 codes below A and gives 100.
    EXPECT_EQ(HeightFromText(u"F", settings), 175);
    EXPECT_EQ(HeightFromText(u"B", settings), 155);
    EXPECT_EQ(HeightFromText(u"Z", settings), 275);
    EXPECT_EQ(HeightFromText(u"7", settings), 100) << "a digit is interpolated like a letter";
    EXPECT_EQ(HeightFromText(u"170", settings), 170);
    EXPECT_EQ(HeightFromText(u"", settings), 0);
    // Heights as feet and inches work as indicators too: 5'0 is 152, 6'0 is 182.
    EXPECT_EQ(HeightFromText(u"C", HeightSettings{u'A', u"5'0", u'E', u"6'"}), 167);
}

TEST(HeightFromText, UnusableOrDegenerateIndicators)
{
    // Two outcomes are kept apart. With an indicator character or height text missing there is no
    // scale, and the text is read as a plain height, 7. With both there but no usable scale (equal
    // heights, equal characters, or a height that reads as 0) the answer is 0; equal characters
    // would leave no steps to divide by.
    EXPECT_EQ(HeightFromText(u"7", HeightSettings{}), 7);
    EXPECT_EQ(HeightFromText(u"7", HeightSettings{u'A', u"150", 0, u"200"}), 7);
    EXPECT_EQ(HeightFromText(u"7", HeightSettings{u'A', u"", u'K', u"200"}), 7);
    EXPECT_EQ(HeightFromText(u"F", HeightSettings{u'A', u"150", u'K', u"150"}), 0);
    EXPECT_EQ(HeightFromText(u"F", HeightSettings{u'A', u"150", u'A', u"200"}), 0);
    EXPECT_EQ(HeightFromText(u"F", HeightSettings{u'A', u"tall", u'K', u"200"}), 0);
}

TEST(ShrinkBitmap, SixThousandByFourThousandToOneMebibyte)
{
    ImagePtr big = Flat(6, 4);
    ASSERT_EQ(big->ResampleAlt(6000, 4000, 24), S_OK);
    ImagePtr small = ShrinkBitmapRgb24(big, 1048576, false);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, big);
    // The budget counts bytes at three a pixel: 1048576 / 3 is 349525 pixels, a scale of about
    // 0.1207 on each side, so 724.1 by 482.7, both cut down.
    EXPECT_EQ(SizeOf(small), QSize(724, 482));
    EXPECT_EQ(SizeOf(big), QSize(6000, 4000));
}

struct ShrinkCase {
    int width;
    int height;
    DWORD budget;
    bool grey;
    QSize expected;
};

void PrintTo(const ShrinkCase& c, std::ostream* out)
{
    *out << c.width << 'x' << c.height << " budget " << c.budget << (c.grey ? " grey" : "");
}

class ShrinkSizeTest : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ShrinkSizeTest, KeepsProportionsWithinTheBudget)
{
    const ShrinkCase& c = GetParam();
    ImagePtr picture = Flat(c.width, c.height);
    ImagePtr shrunk = c.grey ? ShrinkBitmapGray8(picture, c.budget, false) : ShrinkBitmapRgb24(picture, c.budget, false);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(SizeOf(shrunk), c.expected);
}

// For 3 by 2 in 6 bytes there is room for two pixels; both sides scale down to 1, and the longer
// one gains one to keep the shape. Grey takes one byte a pixel, so 5000 allows 100 by 50. The last
// row needs exactly its 60000 bytes and keeps its size.
INSTANTIATE_TEST_SUITE_P(Sizes, ShrinkSizeTest,
                         ::testing::Values(ShrinkCase{3, 2, 6, false, QSize(2, 1)},   // equal sides: the longer gains one
                                           ShrinkCase{2, 3, 6, false, QSize(1, 2)},
                                           ShrinkCase{100, 100, 3000, false, QSize(31, 31)}, // squares stay square
                                           ShrinkCase{200, 100, 5000, true, QSize(100, 50)},
                                           ShrinkCase{200, 100, 60000, false, QSize(200, 100)}),
                         testsupport::PrintedName());

TEST(ShrinkBitmap, ReturnsThePictureItselfUnlessACopyIsAsked)
{
    ImagePtr picture = Flat(40, 30);
    EXPECT_EQ(ShrinkBitmapRgb24(picture, 1000000, false), picture);
    // A budget of 0 sets no limit, unlike a budget of 1, which is too small for any picture.
    EXPECT_EQ(ShrinkBitmapRgb24(picture, 0, false), picture);
    for (DWORD budget : {DWORD(1000000), DWORD(0)}) {
        ImagePtr copy = ShrinkBitmapRgb24(picture, budget, true);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, picture);
        EXPECT_EQ(SizeOf(copy), QSize(40, 30));
    }
    EXPECT_EQ(ShrinkBitmapRgb24(nullptr, 1000, true), nullptr);
}

TEST(ShrinkBitmap, FailuresGiveNull)
{
    // A budget of one byte makes both sides 0, which no picture can have.
    EXPECT_EQ(ShrinkBitmapRgb24(Flat(100, 100), 1, false), nullptr);
    // A picture created but never given a size is handed back as it is, not turned into null.
    ImagePtr empty;
    ASSERT_EQ(ovuImage::CreateImage(&empty), S_OK);
    EXPECT_EQ(ShrinkBitmapRgb24(empty, 1000, false), empty) << "nothing to reduce";
}

TEST(ShrinkBitmap, TheResizeOptionPicksTheFasterResampling)
{
    QImage stripes(64, 64, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ImagePtr picture = PictureOf(stripes);
    // Room for 8 by 8 pixels, so each result pixel stands for eight columns, half of them black
    // and half white. Averaging gives about 128, picking a single column gives 0 or 255.
    const DWORD budget = 8 * 8 * 3;
    const int averaged = qRed(BitmapToQImage(ShrinkBitmapRgb24(picture, budget, false)).pixel(3, 3));
    SetResizeDraftOnly(true);
    const int picked = qRed(BitmapToQImage(ShrinkBitmapRgb24(picture, budget, false)).pixel(3, 3));
    // The option is global, so it has to be off again before other tests shrink pictures.
    SetResizeDraftOnly(false);
    EXPECT_NEAR(averaged, 128, 8);
    EXPECT_TRUE(picked == 0 || picked == 255);
}

TEST(LoadImageFromStream, LoadsPictureFilesAndTheEngineForm)
{
    QByteArray empty;
    CBytes_IStream none(&empty);
    EXPECT_EQ(LoadImageFromStream(&none), nullptr);
    EXPECT_EQ(LoadImageFromStream(nullptr), nullptr);

    QByteArray junk("this is no picture");
    CBytes_IStream junkStream(&junk);
    EXPECT_EQ(LoadImageFromStream(&junkStream), nullptr);

    ImagePtr picture = Flat(12, 8);
    QByteArray form;
    CBytes_IStream out(&form);
    std::shared_ptr<ovuImage::IImageExtended> ext;
    ASSERT_EQ(ovuImage::QueryInterface(picture, &ext), S_OK);
    ASSERT_EQ(ext->SaveToStream(&out, 0), S_OK);
    // A second stream over the same bytes begins at the start, while the one written to stands at
    // the end.
    CBytes_IStream in(&form);
    ImagePtr back = LoadImageFromStream(&in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BitmapToQImage(back), BitmapToQImage(picture));
}

namespace {

// Stands for a full disk: no byte is taken and the write reports an error. The count pointer may
// be null, as COM streams allow.
class RefusingStream final : public CBytes_IStream {
public:
    HRESULT Write(const void*, ULONG, ULONG* written) override
    {
        if (written)
            *written = 0;
        return STG_E_MEDIUMFULL;
    }
};

class WriteImageToSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldTmp = qgetenv("TMPDIR");
        // Sends temporary files to a directory of this test's own, so TearDown can tell whether a
        // write, good or failed, left one behind.
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_oldTmp);
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "temporary files left";
    }
    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
};

} // namespace

TEST_F(WriteImageToSinkTest, WritesPngForQualityZeroAndJpegOtherwise)
{
    // Without this the check for leftover files could pass by looking in a directory nobody writes
    // to.
    ASSERT_EQ(QDir::tempPath(), m_dir.path());
    ImagePtr picture = Flat(300, 200);
    QByteArray png, jpeg;
    CBytes_IStream pngStream(&png), jpegStream(&jpeg);
    ASSERT_TRUE(WriteImageToSink(picture, &pngStream, 0));
    ASSERT_TRUE(WriteImageToSink(picture, &jpegStream, 80));
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    CBytes_IStream back(&jpeg);
    ImagePtr loaded = LoadImageFromStream(&back);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SizeOf(loaded), QSize(300, 200));
}

TEST_F(WriteImageToSinkTest, TransparentPicturesStayLossless)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 128));
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    // Quality 80 would mean JPEG, which has no alpha channel, so the half transparent pixels have
    // to win over the quality asked for.
    ASSERT_TRUE(WriteImageToSink(PictureOf(image), &stream, 80));
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
}

TEST_F(WriteImageToSinkTest, FailuresGiveFalse)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_FALSE(WriteImageToSink(nullptr, &stream, 0));
    ImagePtr empty;
    ASSERT_EQ(ovuImage::CreateImage(&empty), S_OK);
    EXPECT_FALSE(WriteImageToSink(empty, &stream, 0));
    RefusingStream refusing;
    EXPECT_FALSE(WriteImageToSink(Flat(10, 10), &refusing, 0));
}

TEST(MakeRandomKey, MapsTheLowFiveBitsToTheAlphabet)
{
    ScriptedRandom random;
    // The alphabet begins with the digits 2 to 9, so index 0 is \"2\" and 9 is \"B\". The bits set
    // above the low five must make no difference.
    random.Units("9 10 11 13 0 1 2 3", 0xFFE0);
    ScopedRandomSource scoped(random);
    EXPECT_EQ(MakeRandomKey(), u"BCDF2345");
    EXPECT_TRUE(random.bytes.empty());
}

TEST(MakeRandomKey, RunsOfConsonantsSurvive)
{
    ScriptedRandom random;
    // Eight letters in a row are allowed as long as none is a vowel, so no further draw is
    // scripted.
    random.Units("9 10 11 13 14 15 16 17"); // BCDFGHJK
    ScopedRandomSource scoped(random);
    EXPECT_EQ(MakeRandomKey(), u"BCDFGHJK");
}

TEST(MakeRandomKey, AVowelInARunOfFourLettersIsBroken)
{
    ScriptedRandom random;
    random.Units("9 10 11 12 0 1 2 3"); // BCDE2345
    // The run is broken at its fourth letter. The first draw says how many places to go back from
    // there, the second plus one is the alphabet position of the replacement.
    random.Draw(1, 3);                  // one back from E: the D
    random.Draw(3 - 1, 7);              // alphabet position 3: "5"
    ScopedRandomSource scoped(random);
    EXPECT_EQ(MakeRandomKey(), u"BC5E2345");
    EXPECT_TRUE(random.bytes.empty());
}

TEST(MakeRandomKey, TheKeyIsScannedAgainAfterAReplacement)
{
    ScriptedRandom random;
    random.Units("8 9 10 11 12 13 14 15"); // ABCDEFGH
    // After the A is gone the run starts at B and reaches four letters again at E, so a single
    // pass over the key would leave BCDE standing.
    random.Draw(3, 3);                     // at D, three back: the A ...
    random.Draw(7 - 1, 7);                 // ... becomes "9"
    random.Draw(0, 3);                     // B C D E again: the E itself ...
    random.Draw(1 - 1, 7);                 // ... becomes "3"
    ScopedRandomSource scoped(random);
    EXPECT_EQ(MakeRandomKey(), u"9BCD3FGH");
    EXPECT_TRUE(random.bytes.empty());
}

TEST(MakeRandomKey, AReplacementThatLeavesAVowelRunIsBrokenAgain)
{
    ScriptedRandom random;
    random.Units("26 9 10 11 0 0 0 0"); // UBCD2222
    random.Draw(0, 3);
    // The replacement can itself be a vowel, so the same place has to be checked once more before
    // the scan moves on.
    random.Draw(8 - 1, 7); // position 8: "A", so UBCA still holds vowels ...
    random.Draw(0, 3);
    random.Draw(3 - 1, 7); // ... and its A becomes "5"
    ScopedRandomSource scoped(random);
    EXPECT_EQ(MakeRandomKey(), u"UBC52222");
    EXPECT_TRUE(random.bytes.empty());
}

namespace {

// Eight characters of the alphabet, and no run of more than three letters holding a vowel.
void ExpectAKey(const CStringW& key)
{
    const CStringW alphabet = u"23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    ASSERT_EQ(key.size(), 8u);
    int run = 0;
    bool vowel = false;
    for (char16_t c : key) {
        ASSERT_NE(alphabet.find(c), CStringW::npos);
        run = c >= u'A' ? run + 1 : 0;
        vowel = run > 0 && (vowel || c == u'A' || c == u'E' || c == u'U');
        ASSERT_FALSE(run > 3 && vowel) << QString::fromStdU16String(key).toStdString();
    }
}

} // namespace

TEST(MakeRandomKey, KeysUseTheAlphabetAndKeepNoVowelRun)
{
    SeededRandomSource seeded(20240613);
    ScopedRandomSource scoped(seeded);
    // A failed ASSERT inside ExpectAKey leaves that function alone; the macro is what stops this
    // loop.
    for (int i = 0; i < 2000; ++i)
        ASSERT_NO_FATAL_FAILURE(ExpectAKey(MakeRandomKey()));
}

namespace {

// A source that counts how often it is asked.
class CountedRandom final : public RandomSource {
public:
    void Fill(void* buffer, std::size_t length) override
    {
        // Counts requests, not bytes, so one large request for many keys costs one.
        ++calls;
        seeded.Fill(buffer, length);
    }
    SeededRandomSource seeded{20240614};
    int calls = 0;
};

} // namespace

// An import or a processing run makes thousands of keys: they come from a few calls to the
// system's source, not from one or more a key, and keep the rules of a single key.
TEST(MakeRandomKeys, ManyKeysTakeAFewCallsToTheSourceAndKeepTheRules)
{
    CountedRandom counted;
    ScopedRandomSource scoped(counted);
    const std::vector<CStringW> keys = MakeRandomKeys(2000);
    ASSERT_EQ(keys.size(), 2000u);
    for (const CStringW& key : keys)
        ASSERT_NO_FATAL_FAILURE(ExpectAKey(key));
    // Replacements for vowel runs have to fit into these few calls too, so they cannot each go to
    // the source.
    EXPECT_LE(counted.calls, 4);
    EXPECT_EQ(std::set<CStringW>(keys.begin(), keys.end()).size(), keys.size()) << "keys repeat";
}
