// Every kind of PNG file (grey, grey with alpha, colour, colour with alpha, palettes, of every
// depth, with a transparent colour, interlaced) read through libpng to the pixels it holds on
// every way a picture comes in, or refused in words at once.

#include "picturehelpers.h"
#include "pngfiles.h"
#include "refusedfiles.h"

#include "foundation/comerror.h"
#include "imaging/maskpairing.h"
#include "imaging/picture.h"
#include "imaging/picturereader.h"

#include "support/printers.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/resource.h>

#include <cmath>
#include <functional>

using namespace ovuImage;
using namespace picturetest;
using namespace pngtest;

namespace {

const HRESULT kBadData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// What the last failed load said.
std::string LastWords()
{
    const ComErrorInfoPtr info = GetErrorInfo();
    return info ? info->description.toStdString() : std::string();
}

// A file and the picture it holds, as a picture keeps it.
struct PngKind {
    PngFields fields;
    QImage expected;
};

// A sample of `depth` bits widened to eight exactly, as 16-bit samples are rounded.
int Eight(unsigned value, int depth)
{
    return int(std::lround(double(value) * 255.0 / double((1u << depth) - 1)));
}

// Samples spread over their range, different in every channel.
unsigned Sample(int x, int y, int channel, int depth)
{
    const unsigned top = (1u << depth) - 1;
    return depth == 16 ? unsigned(x * 2311 + y * 977 + channel * 13331) % 65536
                       : unsigned(x * 3 + y * 5 + channel) % (top + 1);
}

// The picture the samples of a grey or colour file make, as a picture keeps it.
QImage Expected(const PngFields& fields)
{
    const int channels = Channels(fields.colourType);
    const bool alpha = fields.colourType & PNG_COLOR_MASK_ALPHA;
    const bool grey = !(fields.colourType & PNG_COLOR_MASK_COLOR);
    const bool anyAlpha = alpha || fields.transparentColour;
    QImage image(fields.width, fields.height,
                 anyAlpha ? QImage::Format_ARGB32 : grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    const unsigned transparent[3] = {grey ? fields.transparent.gray : fields.transparent.red, fields.transparent.green,
                                     fields.transparent.blue};
    for (int y = 0; y < fields.height; ++y)
        for (int x = 0; x < fields.width; ++x) {
            const unsigned* samples = fields.samples[std::size_t(y)].data() + x * channels;
            int eight[4];
            bool isTransparent = fields.transparentColour;
            for (int c = 0; c < channels; ++c) {
                eight[c] = Eight(samples[c], fields.depth);
                isTransparent = isTransparent && (c >= 3 || samples[c] == transparent[c]);
            }
            const int a = alpha ? eight[channels - 1] : isTransparent ? 0 : 255;
            const QRgb pixel = grey ? qRgba(eight[0], eight[0], eight[0], a) : qRgba(eight[0], eight[1], eight[2], a);
            image.setPixel(x, y, pixel);
        }
    return image;
}

PngKind Kind(int colourType, int depth, bool interlaced = false)
{
    PngKind k;
    k.fields.width = 19;
    k.fields.height = 11;
    k.fields.colourType = colourType;
    k.fields.depth = depth;
    k.fields.interlaced = interlaced;
    for (int y = 0; y < k.fields.height; ++y) {
        k.fields.samples.emplace_back();
        for (int x = 0; x < k.fields.width; ++x)
            for (int c = 0; c < Channels(colourType); ++c)
                k.fields.samples.back().push_back(Sample(x, y, c, depth));
    }
    k.expected = Expected(k.fields);
    return k;
}

// The colour of pixel (1, 1) made transparent; pixel (2, 1) differs from it by one in the
// low byte of each sample, which only a reading of all 16 bits tells from it.
PngKind WithTransparentColour(PngKind k)
{
    k.fields.transparentColour = true;
    std::vector<unsigned>& row = k.fields.samples[1];
    const int channels = Channels(k.fields.colourType);
    for (int c = 0; c < channels; ++c)
        row[std::size_t(2 * channels + c)] = row[std::size_t(channels + c)] ^ (k.fields.depth == 16 ? 1u : 0u);
    const auto at = [&](int c) { return png_uint_16(row[std::size_t(channels + c)]); };
    if (channels == 1) {
        k.fields.transparent.gray = at(0);
    } else {
        k.fields.transparent.red = at(0);
        k.fields.transparent.green = at(1);
        k.fields.transparent.blue = at(2);
    }
    k.expected = Expected(k.fields);
    return k;
}

PngKind Palette(int depth, bool alphas, bool interlaced = false)
{
    PngKind k;
    k.fields.width = 17;
    k.fields.height = 9;
    k.fields.colourType = PNG_COLOR_TYPE_PALETTE;
    k.fields.depth = depth;
    k.fields.interlaced = interlaced;
    const int colours = 1 << depth;
    for (int i = 0; i < colours; ++i) {
        k.fields.palette.push_back(png_color{png_byte(i * 67 + 20), png_byte(i * 131 + 90), png_byte(i * 29 + 200)});
        if (alphas && i < 3)
            k.fields.paletteAlpha.push_back(png_byte(i * 120));
    }
    k.expected = QImage(k.fields.width, k.fields.height, alphas ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < k.fields.height; ++y) {
        k.fields.samples.emplace_back();
        for (int x = 0; x < k.fields.width; ++x) {
            const unsigned index = unsigned(x * 3 + y * 5) % unsigned(colours);
            k.fields.samples.back().push_back(index);
            const png_color& c = k.fields.palette[index];
            const int alpha = index < k.fields.paletteAlpha.size() ? k.fields.paletteAlpha[index] : 255;
            k.expected.setPixel(x, y, qRgba(c.red, c.green, c.blue, alpha));
        }
    }
    return k;
}

struct KindCase {
    const char* name;
    std::function<PngKind()> make;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class PngKinds : public FilesOnDisk, public ::testing::WithParamInterface<KindCase> {};

QImage PixelsOf(const ImagePtr& picture)
{
    const auto* kept = dynamic_cast<const Picture*>(picture.get());
    return kept ? kept->Pixels() : QImage();
}

} // namespace

// Whether the file comes in as a linked file, from a stream or through the bounded reader
// (thumbnails, sizes, the mask pairing), it reads to the pixels it holds in the form a picture
// keeps them, the same at every read.
TEST_P(PngKinds, ReadsThePixelsTheFileHoldsOnEveryWayIn)
{
    const PngKind k = GetParam().make();
    QByteArray bytes = PngFile(k.fields);
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = Write("kind.png", bytes);
    const QByteArray expected = Form(picturetest::Make(k.expected));
    for (int read = 0; read < 3; ++read) {
        SCOPED_TRACE(read);
        ImagePtr fromFile = NewPicture();
        ASSERT_EQ(fromFile->LoadFile(path, 0), S_OK) << LastWords();
        EXPECT_EQ(Form(fromFile), expected) << "the linked file";
        EXPECT_EQ(PixelsOf(fromFile).format(), k.expected.format());

        CBytes_IStream stream(&bytes);
        ImagePtr fromStream = NewPicture();
        ASSERT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), S_OK);
        EXPECT_EQ(Form(fromStream), expected) << "the stored stream";

        BoundedImageReader bounded(path);
        EXPECT_EQ(bounded->size(), QSize(k.fields.width, k.fields.height));
        EXPECT_EQ(Form(picturetest::Make(bounded->read())), expected) << "the bounded reader";
        EXPECT_EQ(Form(picturetest::Make(ReadPictureBytes(bytes))), expected) << "the bounded reader of bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngKinds,
    ::testing::Values(KindCase{"GreyOfOneBit", [] { return Kind(PNG_COLOR_TYPE_GRAY, 1); }},
                      KindCase{"GreyOfTwoBits", [] { return Kind(PNG_COLOR_TYPE_GRAY, 2); }},
                      KindCase{"GreyOfFourBits", [] { return Kind(PNG_COLOR_TYPE_GRAY, 4); }},
                      KindCase{"GreyOfSixteenBits", [] { return Kind(PNG_COLOR_TYPE_GRAY, 16); }},
                      KindCase{"GreyWithATransparentGrey",
                               [] { return WithTransparentColour(Kind(PNG_COLOR_TYPE_GRAY, 8)); }},
                      KindCase{"GreyOfFourBitsWithATransparentGrey",
                               [] { return WithTransparentColour(Kind(PNG_COLOR_TYPE_GRAY, 4)); }},
                      KindCase{"GreyOfSixteenBitsWithATransparentGrey",
                               [] { return WithTransparentColour(Kind(PNG_COLOR_TYPE_GRAY, 16)); }},
                      KindCase{"GreyAndAlpha", [] { return Kind(PNG_COLOR_TYPE_GRAY_ALPHA, 8); }},
                      KindCase{"GreyAndAlphaOfSixteenBits", [] { return Kind(PNG_COLOR_TYPE_GRAY_ALPHA, 16); }},
                      KindCase{"ColourOfSixteenBits", [] { return Kind(PNG_COLOR_TYPE_RGB, 16); }},
                      KindCase{"ColourWithATransparentColour",
                               [] { return WithTransparentColour(Kind(PNG_COLOR_TYPE_RGB, 8)); }},
                      KindCase{"ColourOfSixteenBitsWithATransparentColour",
                               [] { return WithTransparentColour(Kind(PNG_COLOR_TYPE_RGB, 16)); }},
                      KindCase{"ColourAndAlphaOfSixteenBits", [] { return Kind(PNG_COLOR_TYPE_RGB_ALPHA, 16); }},
                      KindCase{"InterlacedColour", [] { return Kind(PNG_COLOR_TYPE_RGB, 8, true); }},
                      KindCase{"InterlacedColourAndAlphaOfSixteenBits",
                               [] { return Kind(PNG_COLOR_TYPE_RGB_ALPHA, 16, true); }},
                      KindCase{"PaletteOfOneBit", [] { return Palette(1, false); }},
                      KindCase{"PaletteOfTwoBits", [] { return Palette(2, false); }},
                      KindCase{"PaletteOfFourBits", [] { return Palette(4, false, true); }},
                      KindCase{"PaletteOfEightBits", [] { return Palette(8, false); }},
                      KindCase{"PaletteWithAlpha", [] { return Palette(4, true); }},
                      KindCase{"InterlacedPaletteWithAlpha", [] { return Palette(8, true, true); }}),
    testsupport::CaseNameFromField(&KindCase::name));

namespace {

// A chunk with its length and checksum.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += QByteArray(type, 4) + data;
    QByteArray check(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(4 + data.size()))),
                          check.data());
    return chunk + check;
}

QByteArray Header(quint32 width, quint32 height, int depth = 8, int colourType = 2)
{
    QByteArray data(13, '\0');
    qToBigEndian<quint32>(width, data.data());
    qToBigEndian<quint32>(height, data.data() + 4);
    data[8] = char(depth);
    data[9] = char(colourType);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", data);
}

QByteArray SixteenBitsWithATransparentColour()
{
    return PngFile(WithTransparentColour(Kind(PNG_COLOR_TYPE_RGB, 16)).fields);
}

struct DamageCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* words;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedPng : public FilesOnDisk, public ::testing::WithParamInterface<DamageCase> {};

} // namespace

// A file that cannot fill its picture is refused in words naming it, at once and without
// spending memory on what it only claims, on every way in.
TEST_P(DamagedPng, IsRefusedInWordsAtOnce)
{
    const DamageCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    ExpectRefusedOnEveryWayIn(Write("damaged.png", bytes), bytes, c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedPng,
    ::testing::Values(
        DamageCase{"CutInsideItsPixels", [] { return SixteenBitsWithATransparentColour().chopped(40); },
                   "ends before its last row of pixels"},
        DamageCase{"AChecksumWrong",
                   [] {
                       // The check of the pixels' chunk, which comes before the end's.
                       QByteArray bytes = SixteenBitsWithATransparentColour();
                       const int end = bytes.lastIndexOf("IEND") - 4;
                       bytes[end - 1] = char(bytes[end - 1] ^ 0x40);
                       return bytes;
                   },
                   "checksum"},
        DamageCase{"AnIndexBeyondThePalette",
                   [] {
                       PngKind k = Palette(8, false);
                       k.fields.palette.resize(4);
                       return PngFile(k.fields);
                   },
                   "palette does not hold"},
        DamageCase{"NoWidth", [] { return Header(0, 10) + Chunk("IEND", QByteArray()); }, "header is damaged"},
        // 44 bytes whose text chunk claims 1.4 GB.
        DamageCase{"ATextChunkClaimingGigabytes",
                   [] {
                       QByteArray bytes = Header(4, 4);
                       QByteArray text(4, '\0');
                       qToBigEndian<quint32>(1400000000u, text.data());
                       bytes += text + "zTXtCom";
                       return bytes;
                   },
                   "ends before its last row of pixels"},
        DamageCase{"MorePixelsThanAPictureCanHave",
                   [] { return Header(100000, 100000) + Chunk("IDAT", QByteArray(16, 'x')); },
                   "more pixels than a picture can have"}),
    testsupport::CaseNameFromField(&DamageCase::name));
