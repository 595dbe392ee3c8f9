// Every kind of BMP file (palettes, run lengths, 16 and 32 bits with masks and alpha, the
// OS/2 and the long Windows headers) read to the pixels it holds on every way a picture comes
// in, or refused in words before its picture is made.

#include "bmpfiles.h"
#include "refusedfiles.h"
#include "picturehelpers.h"

#include "foundation/comerror.h"
#include "imaging/maskpairing.h"
#include "imaging/picture.h"
#include "imaging/picturereader.h"

#include "support/printers.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <functional>

using namespace ovuImage;
using namespace picturetest;
using namespace bmptest;

namespace {

const HRESULT kBadData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// What the last failed load said.
std::string LastWords()
{
    // A load that left no error object gives an empty string, so a failed assertion can stream
    // this without a check of its own.
    const ComErrorInfoPtr info = GetErrorInfo();
    return info ? info->description.toStdString() : std::string();
}

// The exact widening of a channel of `bits` bits to eight.
int Widen(quint32 value, int bits)
{
    // The top value of the channel maps to 255 and the rest are rounded to the nearest step: 16 of
    // five bits is 16 * 255 / 31 = 131.6, so 132. The bits must be 1 to 31; none would divide by
    // zero.
    return int(std::lround(double(value) * 255.0 / double((1u << bits) - 1)));
}

// A file and the picture it holds; channels narrower than eight bits may be widened a step
// either way.
struct KindFile {
    BmpFields fields;
    QImage expected;
    // Zero asks for exact pixels and also turns on the comparison of the picture's form; Masked
    // raises it to 1.
    int tolerance = 0;
};

// The factors are odd, so within 256 entries no two share a channel value, and a wrong index
// always shows as a wrong colour. Entry 0 is (20, 90, 200) and entry 1 is (87, 221, 229).
QVector<QRgb> Colours(int count)
{
    QVector<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours << qRgb((i * 67 + 20) & 0xFF, (i * 131 + 90) & 0xFF, (i * 29 + 200) & 0xFF);
    return colours;
}

// A palette file of `bits` bits whose pixels name its colours in a pattern.
KindFile Palette(int bits, int width, int height, QVector<QRgb> palette, bool topDown = false)
{
    // Indices are taken modulo the palette's size, so none points beyond it. With two colours the
    // pattern is a chequerboard, since x * 3 + y * 5 is odd just where x + y is.
    const int colours = palette.size();
    const auto index = [colours](int x, int y) { return quint32((x * 3 + y * 5) % colours); };
    KindFile f;
    f.fields.width = width;
    f.fields.height = height;
    f.fields.bits = bits;
    f.fields.topDown = topDown;
    // The colours-used field stays 0, which in a BMP means the full 2^bits entries. A caller that
    // passes a shorter palette has to set the field itself, or the rows would not begin where the
    // headers imply.
    f.fields.palette = palette;
    // The rows and the expected picture come from the same index function, so they agree by
    // construction; only the rows know of bit packing, padding and row order. 13 pixels of one bit
    // take 2 bytes, padded to 4.
    f.fields.rows = PackedRows(Grid(width, height, index), bits, topDown);
    f.expected = QImage(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.expected.setPixel(x, y, palette[int(index(x, y))]);
    return f;
}

// A file of 16- or 32-bit pixels under the masks: channel values spread over their range.
KindFile Masked(int bits, std::vector<quint32> masks, bool alpha, bool topDown = false)
{
    // An odd width makes 16-bit rows need padding: 23 pixels are 46 bytes, padded to 48.
    const int width = 23, height = 9;
    const auto bitsOf = [](quint32 mask) { return __builtin_popcount(mask); };
    const auto value = [&](int channel, int x, int y) {
        // The largest value the mask's bits can hold: 63 for 0x07E0, which has six. The channel *
        // 5 in the value below keeps the channels of a pixel apart, so that two swapped ones
        // differ by more than the tolerance.
        const quint32 top = (1u << bitsOf(masks[std::size_t(channel)])) - 1;
        return quint32((x * 11 + y * 7 + channel * 5) % (top + 1));
    };
    KindFile f;
    f.fields.width = width;
    f.fields.height = height;
    f.fields.bits = bits;
    f.fields.topDown = topDown;
    f.fields.masks = masks;
    f.fields.rows = PackedRows(Grid(width, height,
                                  [&](int x, int y) {
                                      // Each channel is shifted up to the lowest set bit of its
                                      // mask. Under 0xF800, 0x07E0, 0x001F the pixel (1, 0) has
                                      // 11, 16 and 21, which makes 0x5800 | 0x0200 | 0x15 =
                                      // 0x5A15. An empty mask is passed over because __builtin_ctz
                                      // is undefined for 0.
                                      quint32 pixel = 0;
                                      for (int c = 0; c < int(masks.size()); ++c)
                                          if (masks[std::size_t(c)])
                                              pixel |= value(c, x, y) << __builtin_ctz(masks[std::size_t(c)]);
                                      return pixel;
                                  }),
                             bits, topDown);
    f.expected = QImage(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int channel[4];
            for (int c = 0; c < 3; ++c)
                channel[c] = Widen(value(c, x, y), bitsOf(masks[std::size_t(c)]));
            // Without alpha the expected pixel is opaque even if a fourth mask put varying bits
            // into the file; that is how a case checks that unnamed bits are ignored. With alpha,
            // a fourth mask must be there.
            channel[3] = alpha ? Widen(value(3, x, y), bitsOf(masks[3])) : 255;
            f.expected.setPixel(x, y, qRgba(channel[0], channel[1], channel[2], channel[3]));
        }
    // A reader may widen by repeating bits instead of rounding: 3 of five bits is 25 rounded but
    // 24 repeated. It is set for eight-bit masks too, so no masked file has its form compared with
    // AsKept.
    f.tolerance = 1;
    return f;
}

// Run lengths of a picture 8 wide, 3 high, written out with the picture they make.
KindFile RunLengths(bool four)
{
    // Sixteen colours serve both depths. At eight bits that is fewer than the depth allows, so the
    // colours-used field below has to say 16.
    const QVector<QRgb> palette = Colours(16);
    KindFile f;
    f.fields.width = 8;
    f.fields.height = 3;
    f.fields.bits = four ? 4 : 8;
    f.fields.compression = four ? 2 : 1;
    f.fields.palette = palette;
    f.fields.coloursUsed = 16;
    // The bottom row first: a run, three as they are (padded), a run and the row's end; a
    // run of two indices taken in turn (of eight bits into the row's padding, as ImageMagick
    // writes them); three as they are, a run, and the picture's end without a row's end.
    std::vector<std::vector<int>> rows; // top row first
    // At four bits a run's byte holds two indices used in turn: 3, 0x12 gives 1, 2, 1. The code 0,
    // 3 takes three indices as they stand from 0x45, 0x60, whose last half byte is unused; two
    // bytes are already an even count, so no pad byte follows.
    if (four) {
        f.fields.rows = Runs({3, 0x12, 0, 3, 0x45, 0x60, 2, 0x77, 0, 0, //
                            8, 0x9A, 0, 0,                            //
                            0, 3, 0xBC, 0xD0, 5, 0xEF, 0, 1});
        rows = {{11, 12, 13, 14, 15, 14, 15, 14}, {9, 10, 9, 10, 9, 10, 9, 10}, {1, 2, 1, 4, 5, 6, 7, 7}};
    } else {
        // Here three literal indices take three bytes, so a zero pads them to an even count. The
        // run of ten nines is two longer than the row; the surplus must not spill into the next
        // row, which begins with 10.
        f.fields.rows = Runs({3, 1, 0, 3, 4, 5, 6, 0, 2, 7, 0, 0, //
                            10, 9, 0, 0,                        //
                            0, 3, 10, 11, 12, 0, 5, 13, 0, 1});
        rows = {{10, 11, 12, 13, 13, 13, 13, 13}, {9, 9, 9, 9, 9, 9, 9, 9}, {1, 1, 1, 4, 5, 6, 7, 7}};
    }
    f.expected = QImage(8, 3, QImage::Format_ARGB32);
    // `rows` is listed from the top while the codes start at the bottom, so the file's first row
    // of codes is the last list.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            f.expected.setPixel(x, y, palette[rows[std::size_t(y)][std::size_t(x)]]);
    return f;
}

// The expected picture in the form a picture keeps it: alpha where any pixel has some, grey
// where a palette holds only greys.
QImage AsKept(const KindFile& f)
{
    // One pixel that is not opaque is enough for the alpha form, which goes before grey.
    bool alpha = false;
    for (int y = 0; y < f.expected.height(); ++y)
        for (int x = 0; x < f.expected.width(); ++x)
            alpha = alpha || qAlpha(f.expected.pixel(x, y)) != 255;
    // Every entry counts, used by a pixel or not: a single coloured one makes the expected form
    // RGB32. A file without a palette is never expected as grey.
    bool greyPalette = !f.fields.palette.isEmpty();
    for (const QRgb c : f.fields.palette)
        greyPalette = greyPalette && qIsGray(c);
    return f.expected.convertToFormat(alpha         ? QImage::Format_ARGB32
                                      : greyPalette ? QImage::Format_Grayscale8
                                                    : QImage::Format_RGB32);
}

// Holds a function rather than a finished file, so registering the suite builds no pictures; the
// test body makes its own when it runs.
struct KindCase {
    const char* name;
    std::function<KindFile()> make;
};

// GoogleTest finds this by the argument's namespace and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class BmpKinds : public FilesOnDisk, public ::testing::WithParamInterface<KindCase> {};

// The pixels a picture keeps, alpha and all.
QImage PixelsOf(const ImagePtr& picture)
{
    // The downcast reaches the kept pixels directly, with no saving and decoding between; a
    // pointer that is not a Picture gives a null image.
    const auto* kept = dynamic_cast<const Picture*>(picture.get());
    return kept ? kept->Pixels() : QImage();
}

// The largest difference of a channel between the two pictures; -1 for other sizes.
int Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    // One common format lets pictures kept as grey or RGB32 be compared with the ARGB32
    // expectation: grey becomes three equal channels and missing alpha becomes 255.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // The worst single channel counts, not a sum: (10, 20, 30) against (11, 20, 28) gives
            // 2.
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

} // namespace

// Whether the file comes in as a linked file, from a stream, through the bounded reader
// (thumbnails, sizes, the mask pairing) or keyed, it reads to the pixels it holds, and to the
// same ones every time.
TEST_P(BmpKinds, ReadsThePixelsTheFileHoldsOnEveryWayIn)
{
    const KindFile f = GetParam().make();
    QByteArray bytes = BmpFile(f.fields);
    const QString path = Write("kind.bmp", bytes);

    // The linked file is checked against the expected pixels first, as the later ways in are
    // compared with its result.
    ImagePtr fromFile = NewPicture();
    ASSERT_EQ(fromFile->LoadFile(path, 0), S_OK) << LastWords();
    EXPECT_LE(Difference(PixelsOf(fromFile), f.expected), f.tolerance) << "the linked file";
    // Only exact files can be compared by form, since a channel one step off would already change
    // it.
    if (f.tolerance == 0) {
        EXPECT_EQ(Form(fromFile), Form(Make(AsKept(f)))) << "the pixels and their form";
    }

    // The stream is given the address of `bytes`, so the array has to outlive it. The result must
    // equal the linked file's exactly, even for files with a tolerance: the ways in may not round
    // differently.
    CBytes_IStream stream(&bytes);
    ImagePtr fromStream = NewPicture();
    ASSERT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), S_OK);
    EXPECT_EQ(Form(fromStream), Form(fromFile)) << "the stored stream";

    const QByteArray profile = "bg=1EAA3C inner=0.08 outer=0.2";
    // Loading keyed in one call has to match loading and then setting the same profile. The check
    // is between the two ways, so it needs no expected matte of its own.
    ImagePtr keyed = NewPicture();
    ASSERT_EQ(As<IImageKeyedFile>(keyed)->LoadFileKeyed(path, profile), S_OK);
    ImagePtr twoSteps = NewPicture();
    ASSERT_EQ(twoSteps->LoadFile(path, 0), S_OK);
    ASSERT_EQ(As<IImageChromaProfile>(twoSteps)->SetProfile(profile), S_OK);
    EXPECT_EQ(Form(keyed), Form(twoSteps)) << "the keyed read";

    // The size is asked before the pixels are read, so it has to come from the headers. What is
    // then read is held to the file's pixels, to the linked file's form and to the reader that
    // takes bytes.
    BoundedImageReader bounded(path);
    EXPECT_EQ(bounded->size(), QSize(f.fields.width, f.fields.height));
    const QImage read = bounded->read();
    EXPECT_LE(Difference(read, f.expected), f.tolerance) << "the bounded reader";
    EXPECT_EQ(Form(Make(read)), Form(fromFile));
    EXPECT_EQ(ReadPictureBytes(bytes), read);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpKinds,
    ::testing::Values(
        KindCase{"OneBitOfTwoColours", [] { return Palette(1, 13, 7, {qRgb(200, 30, 60), qRgb(10, 90, 240)}); }},
        KindCase{"TwoBits", [] { return Palette(2, 9, 5, Colours(4)); }},
        KindCase{"FourBits", [] { return Palette(4, 11, 6, Colours(16)); }},
        KindCase{"EightBitsOfGreys",
                 [] {
                     // All 256 entries are grey, so this is the case where AsKept expects the
                     // eight-bit grey form.
                     QVector<QRgb> greys;
                     for (int i = 0; i < 256; ++i)
                         greys << qRgb(i, i, i);
                     return Palette(8, 21, 8, greys);
                 }},
        KindCase{"EightBitsTwentyColoursUsed",
                 [] {
                     // The short palette moves the rows: they begin at 14 + 40 + 20 * 4 = 134,
                     // where a full one would put them at 1078.
                     KindFile f = Palette(8, 17, 6, Colours(20));
                     f.fields.coloursUsed = 20;
                     return f;
                 }},
        KindCase{"EightBitsTopDownWithAGap",
                 [] {
                     // The rows begin at 54 + 1024 + 6 = 1084, so a reader has to follow the
                     // offset in the file header and not assume they start where the palette ends.
                     KindFile f = Palette(8, 17, 6, Colours(256), true);
                     f.fields.gap = 6;
                     return f;
                 }},
        KindCase{"Os2CoreHeader",
                 [] {
                     // Palette entries are three bytes in this form, so the rows begin at 14 + 12
                     // + 48 = 74. The header has no colours-used field, hence the full sixteen
                     // entries.
                     KindFile f = Palette(4, 10, 5, Colours(16));
                     f.fields.infoBytes = 12;
                     return f;
                 }},
        KindCase{"Os2TwoHeader",
                 [] {
                     KindFile f = Palette(8, 10, 5, Colours(256));
                     f.fields.infoBytes = 64;
                     return f;
                 }},
        KindCase{"Os2TwoHeaderCutShort",
                 [] {
                     // Sixteen bytes end right after the bits per pixel. BmpFile drops the later
                     // fields, so compression and colours used have to be taken as zero: plain
                     // rows and a full palette.
                     KindFile f = Palette(8, 10, 5, Colours(256));
                     f.fields.infoBytes = 16;
                     return f;
                 }},
        KindCase{"RunLengthsOfEightBits", [] { return RunLengths(false); }},
        KindCase{"RunLengthsOfFourBits", [] { return RunLengths(true); }},
        KindCase{"SixteenBitsWithoutMasks",
                 [] {
                     // Masked needs the masks to build the pixels, so they are cleared only
                     // afterwards. The file then names none, and the reader has to fall back on
                     // five bits a channel.
                     KindFile f = Masked(16, {0x7C00, 0x03E0, 0x001F}, false);
                     f.fields.masks.clear();
                     return f;
                 }},
        KindCase{"SixteenBitsFiveSixFive",
                 [] {
                     // A 40-byte header with compression 3 is followed by the three masks, which
                     // moves the rows to 14 + 40 + 12 = 66.
                     KindFile f = Masked(16, {0xF800, 0x07E0, 0x001F}, false, true);
                     f.fields.compression = 3;
                     return f;
                 }},
        KindCase{"SixteenBitsWithAlphaInAV4Header",
                 [] {
                     // From this header size on the masks stand inside the header, the fourth
                     // naming the alpha bits, and nothing lies between header and rows.
                     KindFile f = Masked(16, {0x0F00, 0x00F0, 0x000F, 0xF000}, true);
                     f.fields.compression = 3;
                     f.fields.infoBytes = 108;
                     return f;
                 }},
        KindCase{"ThirtyTwoBitsWithAlphaInAV5Header",
                 [] {
                     KindFile f = Masked(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true);
                     f.fields.compression = 3;
                     f.fields.infoBytes = 124;
                     return f;
                 }},
        // A header that names alpha in the fourth byte of plain pixels, as Qt's reader takes it.
        KindCase{"ThirtyTwoBitsPlainWithAlphaNamedInAV5Header",
                 [] {
                     // Compression stays 0, so only the alpha mask in the header tells that the
                     // fourth byte counts.
                     KindFile f = Masked(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true);
                     f.fields.infoBytes = 124;
                     return f;
                 }},
        KindCase{"ThirtyTwoBitsPlainInAV4Header",
                 [] {
                     KindFile f = Masked(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false);
                     // Zeroed after the pixels are made: the fourth bytes still vary, but no mask
                     // names them, so the picture is expected opaque.
                     f.fields.masks = {0, 0, 0, 0};
                     f.fields.infoBytes = 108;
                     return f;
                 }},
        KindCase{"ThirtyTwoBitsOfTenBitChannels",
                 [] {
                     // More than eight bits have to be scaled down, not cut off: 308 of 1023
                     // becomes 77.
                     KindFile f = Masked(32, {0x3FF00000, 0x000FFC00, 0x000003FF}, false);
                     f.fields.compression = 3;
                     return f;
                 }},
        KindCase{"ThirtyTwoBitsAlphaMasksAfterTheHeader",
                 [] {
                     // Red is in the lowest byte, the reverse of plain pixels, so a reader that
                     // ignored the masks would swap red and blue. Compression 6 puts four masks
                     // after the header, and the rows begin at 70.
                     KindFile f = Masked(32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, true);
                     f.fields.compression = 6;
                     return f;
                 }},
        KindCase{"ThirtyTwoBitsMasksInA56ByteHeader",
                 [] {
                     // The smallest header with room for all four masks: 40 + 4 * 4 = 56. Alpha is
                     // in the lowest byte, so no channel stands where plain pixels have it.
                     KindFile f = Masked(32, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}, true);
                     f.fields.compression = 3;
                     f.fields.infoBytes = 56;
                     return f;
                 }}),
    testsupport::CaseNameFromField(&KindCase::name));

namespace {

struct DamageCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* words; // what the refusal says is wrong
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedBmp : public FilesOnDisk, public ::testing::WithParamInterface<DamageCase> {};

// A sound file of 20 x 10 pixels for the cases to damage in one place. At eight bits it is 54 +
// 1024 + 200 = 1278 bytes.
QByteArray PaletteFile(int bits = 8)
{
    return BmpFile(Palette(bits, 20, 10, Colours(1 << bits)).fields);
}

// Takes the codes as they come, without checking them against the size, so that a case can make
// the two disagree. Sixteen colours are declared, so any index from 16 on is beyond the palette.
QByteArray RunLengthFile(int width, int height, const QByteArray& runs, bool four = false)
{
    BmpFields fields;
    fields.width = width;
    fields.height = height;
    fields.bits = four ? 4 : 8;
    fields.compression = four ? 2 : 1;
    fields.palette = Colours(16);
    fields.coloursUsed = 16;
    fields.rows = runs;
    return BmpFile(fields);
}

// The bytes with a field changed.
QByteArray With(QByteArray bytes, int at, quint32 value, int size = 4)
{
    // The offsets count from the start of the file: 10 is where the rows begin, 14 the header's
    // size, 18 the width, 22 the height, 26 the planes, 28 the bits, 30 the compression and 46 the
    // colours used. The array comes by value, so the caller's bytes stay as they were.
    Put(bytes, at, value, size);
    return bytes;
}

} // namespace

// A file that cannot fill its picture, or whose headers do not agree with it, is refused in
// words naming it, at once and before its picture is made, on every way in.
TEST_P(DamagedBmp, IsRefusedInWordsBeforeItsPictureIsMade)
{
    const DamageCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    ExpectRefusedOnEveryWayIn(Write("damaged.bmp", bytes), bytes, c.words);
}

// Cuts are measured against the padding: 23 pixels of 16 bits leave two spare bytes a row, so
// chopping three takes one byte of pixels, where chopping two would take only padding.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedBmp,
    ::testing::Values(
        DamageCase{"PaletteRowsCutShort", [] { return PaletteFile().chopped(30); }, "ends before its last row"},
        DamageCase{"SixteenBitRowsCutShort",
                   [] { return BmpFile(Masked(16, {0xF800, 0x07E0, 0x1F}, false).fields).chopped(3); },
                   "ends before its last row"},
        // 165 bytes with a V4 header claiming 16384 x 16384 pixels of 32 bits, and no rows.
        DamageCase{"AV4HeaderClaimingAGigabyteAndNoRows",
                   [] {
                       // 14 + 108 + 43 makes the 165 bytes, while 16384 * 16384 * 4 is a whole
                       // gigabyte. The claim has to be weighed against the file's length before
                       // memory is taken for it.
                       BmpFields fields;
                       fields.width = 16384;
                       fields.height = 16384;
                       fields.bits = 32;
                       fields.infoBytes = 108;
                       fields.rows = QByteArray(43, '\x7f');
                       return BmpFile(fields);
                   },
                   "ends before its last row"},
        // 253 bytes making 8000 x 6000 pixels of run lengths.
        DamageCase{"RunLengthsLargerThanTheirBytesCanFill",
                   [] {
                       // The headers and sixteen palette entries take 118 bytes. The loop adds 67
                       // pairs, which make 67 * 255 = 17085 pixels at most, against the 48 million
                       // claimed.
                       QByteArray runs;
                       while (runs.size() < 253 - 118 - 2)
                           runs += Runs({255, 0x11});
                       return RunLengthFile(8000, 6000, runs + Runs({0, 1}), true);
                   },
                   "larger than its compressed pixels could fill"},
        DamageCase{"RunLengthsCutShort", [] { return RunLengthFile(8, 3, Runs({8, 1, 0, 0, 8, 2})); },
                   "ends before its last row"},
        DamageCase{"RunLengthsJumpingOverPixels",
                   [] { return RunLengthFile(8, 3, Runs({4, 1, 0, 2, 2, 1, 2, 3, 0, 1})); }, "skip pixels"},
        DamageCase{"RunLengthsEndingEarly", [] { return RunLengthFile(8, 3, Runs({8, 1, 0, 0, 8, 2, 0, 1})); },
                   "end before the picture is full"},
        DamageCase{"RunLengthsEndingARowEarly", [] { return RunLengthFile(8, 3, Runs({5, 1, 0, 0, 8, 2, 8, 3})); },
                   "end a row before it is full"},
        DamageCase{"RunLengthsTopDown",
                   [] {
                       // The codes fill the single row, so the negative height is the only thing
                       // wrong with the file.
                       QByteArray bytes = RunLengthFile(8, 1, Runs({8, 1, 0, 1}));
                       Put(bytes, 22, quint32(-1));
                       return bytes;
                   },
                   "top down"},
        DamageCase{"AnIndexBeyondThePalette",
                   [] {
                       // Byte 5 is the sixth pixel of the bottom row, well before the padding of a
                       // nine-pixel row. Index 9 fits in eight bits but not in the four colours
                       // declared.
                       KindFile f = Palette(8, 9, 4, Colours(4));
                       f.fields.coloursUsed = 4;
                       f.fields.rows[5] = char(9);
                       return BmpFile(f.fields);
                   },
                   "palette does not hold"},
        DamageCase{"ARunOfAnIndexBeyondThePalette",
                   [] {
                       QByteArray bytes = RunLengthFile(8, 1, Runs({8, 20, 0, 1}));
                       return bytes;
                   },
                   "palette does not hold"},
        DamageCase{"AHeaderOfNoKnownSize", [] { return With(PaletteFile(), 14, 99); }, "header is of a size"},
        DamageCase{"TwoPlanes", [] { return With(PaletteFile(), 26, 2, 2); }, "header is damaged"},
        DamageCase{"SevenBitsAPixel", [] { return With(PaletteFile(), 28, 7, 2); }, "bits a pixel"},
        DamageCase{"NoWidth", [] { return With(PaletteFile(), 18, 0); }, "no size"},
        DamageCase{"PixelsBeginningInsideTheHeader", [] { return With(PaletteFile(), 10, 30); },
                   "begin inside its header"},
        DamageCase{"APaletteBeyondTheEnd", [] { return PaletteFile().left(14 + 40 + 100); }, "ends inside its palette"},
        DamageCase{"APaletteOfAThousandColours", [] { return With(PaletteFile(), 46, 1000); }, "more colours"},
        DamageCase{"OverlappingMasks",
                   [] {
                       // 0xF800 and 0x0FE0 share the bit 0x0800, so red and green would both claim
                       // it.
                       KindFile f = Masked(16, {0xF800, 0x0FE0, 0x1F}, false);
                       f.fields.compression = 3;
                       return BmpFile(f.fields);
                   },
                   "colour masks"},
        DamageCase{"AJpegInside", [] { return With(BmpFile(Palette(8, 4, 4, Colours(4)).fields), 30, 4); },
                   "cannot be read: it holds a JPEG file"},
        DamageCase{"SixtyFourBitsAPixel", [] { return With(PaletteFile(), 28, 64, 2); }, "64 bits"},
        DamageCase{"Os2Huffman",
                   [] {
                       // Compression 3 means masks after a 40-byte header but Huffman coding in
                       // the 64-byte OS/2 one, so the header's size has to be known before the
                       // number is read.
                       KindFile f = Palette(1, 8, 2, Colours(2));
                       f.fields.infoBytes = 64;
                       f.fields.compression = 3;
                       return BmpFile(f.fields);
                   },
                   "OS/2 compression"}),
    testsupport::CaseNameFromField(&DamageCase::name));

// Files another program writes, of the kinds a lab meets, read to the pixels it reads them to.
TEST_F(FilesOnDisk, BmpFilesImageMagickWritesReadAsItReadsThem)
{
    // 61 pixels need padding at each depth below 32 bits: three bytes at 8 bits, two at 16 and one
    // at 24.
    const QString source = Write("source.png", Encode(NoiseOrShades(QSize(61, 37), QImage::Format_ARGB32, false)));
    const struct {
        const char* name;
        QStringList options;
        int tolerance;
    } cases[] = {
        {"palette", {"-alpha", "off", "-colors", "200", "BMP3:%1"}, 0},
        {"run lengths", {"-alpha", "off", "-colors", "120", "-compress", "RLE", "BMP3:%1"}, 0},
        {"16 bits", {"-alpha", "off", "-define", "bmp:subtype=RGB565", "BMP:%1"}, 1},
        {"32 bits with alpha", {"BMP:%1"}, 0},
        {"24 bits of an OS/2 header", {"-alpha", "off", "BMP2:%1"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bmp = m_dir.filePath(QStringLiteral("written.bmp"));
        QStringList arguments{source};
        // Only the option that holds %1 goes through arg, which would log a warning for a string
        // with no place marker.
        for (const QString& option : c.options)
            arguments << (option.contains("%1") ? option.arg(bmp) : option);
        // The program has to be on the path: where it cannot be started, execute returns a
        // negative code and the test fails rather than skips.
        ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), arguments), 0);
        QProcess magick;
        // The expected pixels come from the written file, not from the source picture, because
        // cutting down the colours or the bits has already changed them.
        magick.start(QStringLiteral("convert"), {bmp, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("RGBA:-")});
        ASSERT_TRUE(magick.waitForFinished(20000));
        const QByteArray rgba = magick.readAllStandardOutput();
        // Stops the test before the loop below could read past the end of a short output.
        ASSERT_EQ(rgba.size(), 61 * 37 * 4);
        QImage expected(61, 37, QImage::Format_ARGB32);
        // The raw pixels run row by row from the top: number 62 is column 1 of row 1.
        for (int i = 0; i < 61 * 37; ++i) {
            const auto* p = reinterpret_cast<const uchar*>(rgba.constData()) + 4 * i;
            expected.setPixel(i % 61, i / 61, qRgba(p[0], p[1], p[2], p[3]));
        }
        ImagePtr picture = NewPicture();
        ASSERT_EQ(picture->LoadFile(bmp, 0), S_OK) << LastWords();
        EXPECT_LE(Difference(PixelsOf(picture), expected), c.tolerance);
    }
}
