// Pictures that carry their own profile load in sRGB: the same red patch saved in Display
// P3, Adobe RGB and sRGB reads back as the same colour through every load of the engine;
// grey and CMYK profiles convert their own values; transforms are made once per profile.

#include "imaging/bitmapsources.h"
#include "imaging/imagetools.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"
#include "profilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <jpeglib.h>

#include <ostream>
#include <vector>

using namespace profiletest;

namespace {

using colourpatch::kRed;

// The engine call that Loaded makes. File and FileReduced first write the bytes to disk, Stream
// reads them from memory. A new value needs a branch in Loaded and a name in PrintTo, where
// anything unknown falls through to the last choice.
enum class Load { File, FileReduced, Stream };

// One run of PatchTest: the patch is written in this colour space and file format, then read back
// through this load.
struct PatchCase {
    QColorSpace::NamedColorSpace space;
    const char* format;
    Load load;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PatchCase; otherwise a failing case is reported as raw bytes. A space other than the two tested
// for prints as sRGB.
void PrintTo(const PatchCase& c, std::ostream* os)
{
    const char* space = c.space == QColorSpace::DisplayP3 ? "P3" : c.space == QColorSpace::AdobeRgb ? "AdobeRGB" : "sRGB";
    const char* load = c.load == Load::File ? "file" : c.load == Load::FileReduced ? "reduced" : "stream";
    *os << space << " " << c.format << " " << load;
}

// The file is closed when the local QFile goes out of scope, so its bytes are on disk before the
// caller opens the path. The path is good only as long as dir lives, because QTemporaryDir removes
// its contents when destroyed.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The picture's pixels as the engine loaded them.
QImage Loaded(const QByteArray& bytes, Load load, const QString& name = QStringLiteral("picture"))
{
    // Declared before the picture, so it is destroyed after it: the file is still there while the
    // picture is loaded and saved.
    QTemporaryDir dir;
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    auto extended = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
    HRESULT hr = E_FAIL;
    if (load == Load::Stream) {
        // The stream wants a pointer to a byte array it may change, so it gets a copy, which has
        // to outlive it.
        QByteArray copy = bytes;
        CBytes_IStream stream(&copy);
        hr = extended->LoadFromStream(&stream, 0);
    } else {
        const QString path = WriteFile(dir, name, bytes);
        // The reduced load is given a function from the full size to the wanted one; for the 16 by
        // 16 patches it asks for 8 by 8.
        hr = load == Load::File ? picture->LoadFile(path, 0)
                                : extended->LoadFileReduced(path, [](const QSize& full) { return full / 2; });
    }
    EXPECT_EQ(hr, S_OK);
    // Reading back goes through PNG, which is lossless, so differences seen by the tests come from
    // the first encoding and the load. The checks above do not stop the function: after a failed
    // load the result can be a null image, which callers test for before they read pixels.
    QByteArray png;
    CBytes_IStream out(&png);
    EXPECT_EQ(extended->SaveEncodedToStream(&out, ovuImage::FILETYPE_PNG, 0, 0), S_OK);
    return QImage::fromData(png, "PNG");
}

class PatchTest : public ::testing::TestWithParam<PatchCase> {};

// A P3 or Adobe RGB file holds other numbers than sRGB for the same red, so a load that ignored
// the profile would hand those numbers out and miss kRed. The sRGB cases check the opposite: there
// the numbers have to stay as they are. The tolerance of 3 leaves room for JPEG loss and rounding.
TEST_P(PatchTest, ThePatchLoadsAsTheSameSrgbColour)
{
    const PatchCase c = GetParam();
    const QByteArray file = Encode(PatchIn(c.space, QSize(16, 16)), c.format, 95);
    const QImage pixels = Loaded(file, c.load);
    ASSERT_FALSE(pixels.isNull());
    // Taken from the size that came back, not from 16 by 16, since the reduced load may return a
    // smaller picture.
    const QRgb centre = pixels.pixel(pixels.width() / 2, pixels.height() / 2);
    EXPECT_TRUE(NearRgb(centre, kRed, 3)) << qRed(centre) << "," << qGreen(centre) << "," << qBlue(centre);
}

// A selection, not every combination: P3 and Adobe RGB each go through all three loads, sRGB
// through the file and the stream only.
INSTANTIATE_TEST_SUITE_P(OwnProfiles, PatchTest,
                         ::testing::Values(PatchCase{QColorSpace::DisplayP3, "jpg", Load::File},
                                           PatchCase{QColorSpace::DisplayP3, "jpg", Load::FileReduced},
                                           PatchCase{QColorSpace::DisplayP3, "jpg", Load::Stream},
                                           PatchCase{QColorSpace::DisplayP3, "png", Load::File},
                                           PatchCase{QColorSpace::DisplayP3, "png", Load::Stream},
                                           PatchCase{QColorSpace::AdobeRgb, "jpg", Load::File},
                                           PatchCase{QColorSpace::AdobeRgb, "jpg", Load::Stream},
                                           PatchCase{QColorSpace::AdobeRgb, "png", Load::FileReduced},
                                           PatchCase{QColorSpace::SRgb, "jpg", Load::File},
                                           PatchCase{QColorSpace::SRgb, "png", Load::Stream}));

// An invalid QColorSpace makes the patch carry no profile. PNG loses nothing, so the comparison is
// exact and even a rounding step from a needless conversion would show.
TEST(PictureProfile, APictureWithoutAProfileKeepsItsPixels)
{
    const QByteArray file = Encode(RedPatch(QColorSpace()), "png");
    for (Load load : {Load::File, Load::Stream})
        EXPECT_EQ(Loaded(file, load).pixel(4, 4), kRed);
}

// A grey profile with a straight curve: half grey is much lighter in sRGB.
TEST(PictureProfile, GreyPicturesConvertThroughTheirGreyProfileAndStayGrey)
{
    // Gamma 1.0 makes the stored values proportional to light. The curve can be freed once the
    // profile is made, because Little CMS keeps its own copy in the profile.
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsCIExyY d65;
    cmsWhitePointFromTemp(&d65, 6504);
    cmsHPROFILE grey = cmsCreateGrayProfile(&d65, linear);
    cmsFreeToneCurve(linear);
    cmsUInt32Number size = 0;
    // Called without a buffer, this only reports the size needed; the second call writes the
    // profile into an array of that size.
    cmsSaveProfileToMem(grey, nullptr, &size);
    QByteArray profile(int(size), '\0');
    cmsSaveProfileToMem(grey, profile.data(), &size);
    cmsCloseProfile(grey);

    QImage half(16, 16, QImage::Format_Grayscale8);
    // 128 of 255 is 0.502 of full light. A load that ignored the profile would return about 128,
    // far outside the range accepted below.
    half.fill(128);
    const QByteArray plain = Encode(half, "jpg", 100);
    // The first two bytes of a JPEG are its start marker; the profile's segments go straight after
    // it, ahead of the image data.
    const QByteArray jpeg = plain.left(2) + IccSegments(profile, 1, {1}) + plain.mid(2);
    for (Load load : {Load::File, Load::Stream}) {
        const QImage pixels = Loaded(jpeg, load);
        const QRgb centre = pixels.pixel(8, 8);
        // sRGB's curve at a linear 0.502: 188.
        EXPECT_NEAR(qGreen(centre), 188, 2);
        // No tolerance between the channels: the conversion may change the lightness but must not
        // add a tint.
        EXPECT_EQ(qRed(centre), qGreen(centre));
        EXPECT_EQ(qBlue(centre), qGreen(centre));
    }
}

// A CMYK JPEG as Photoshop writes one: Adobe's marker, inverted values, the profile.
QByteArray CmykJpeg(const QByteArray& profile, const uchar cmyk[4])
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // libjpeg reports problems through this, so it has to be set before the compressor is created.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null pointer and a size of 0, jpeg_mem_dest allocates the buffer itself and enlarges
    // it as needed; the caller frees it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 4;
    // Has to be set before jpeg_set_defaults, which chooses the file's colour space from it and,
    // for CMYK, turns on the Adobe marker.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg accepts the profile only between jpeg_start_compress and the first scanline.
    jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(profile.constData()), unsigned(profile.size()));
    std::vector<uchar> row(16 * 4);
    // Full black ink, {0, 0, 0, 255}, is stored as 255, 255, 255, 0. One row is built and then
    // written 16 times.
    for (int x = 0; x < 16; ++x)
        for (int i = 0; i < 4; ++i)
            row[size_t(x * 4 + i)] = uchar(255 - cmyk[i]);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // The buffer pointer and the size are final only after this call, so they are read below it,
    // and the bytes are copied before the buffer is freed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), int(size));
    free(buffer);
    return bytes;
}

// The expected colours belong to this one profile, so the test is skipped where the file is absent
// instead of using another.
TEST(PictureProfile, CmykJpegsConvertTheirOwnCmykValues)
{
    QFile file(QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc"));
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no CMYK profile on this machine";
    const QByteArray profile = file.readAll();
    // transicc's answers for the profile, perceptual.
    const struct {
        // Ink amounts, 0 for none and 255 for full; CmykJpeg does the inverting.
        uchar cmyk[4];
        // These differ from a plain ink formula: black alone would give 0, 0, 0 instead of 44, 41,
        // 42, and cyan alone 0, 255, 255 instead of 0, 175, 239. Only a conversion through the
        // profile meets them.
        QRgb srgb;
    } cases[] = {{{0, 0, 0, 255}, qRgb(44, 41, 42)}, {{255, 0, 0, 0}, qRgb(0, 175, 239)}, {{0, 0, 0, 0}, qRgb(255, 255, 255)}};
    for (const auto& c : cases) {
        const QByteArray jpeg = CmykJpeg(profile, c.cmyk);
        for (Load load : {Load::File, Load::FileReduced, Load::Stream}) {
            const QImage pixels = Loaded(jpeg, load);
            ASSERT_FALSE(pixels.isNull());
            const QRgb centre = pixels.pixel(pixels.width() / 2, pixels.height() / 2);
            EXPECT_TRUE(NearRgb(centre, c.srgb, 3))
                << int(load) << ": " << qRed(centre) << "," << qGreen(centre) << "," << qBlue(centre);
        }
    }
}

// Loaded also expects S_OK, so a profile that cannot be used must neither fail the load nor alter
// the colours.
TEST(PictureProfile, AProfileLittleCmsRefusesLeavesThePixelsAsDecoded)
{
    // A header that says RGB and 'acsp' over a tag table that points nowhere.
    QByteArray broken = BigProfile(100);
    // An ICC header takes 128 bytes and the tag count 4 more, so the table begins at 132. The
    // count stays while each entry's offset and size become far larger than the profile.
    for (int i = 132; i < broken.size(); ++i)
        broken[i] = '\xEE';
    const QByteArray jpeg = JpegWith(IccSegments(broken, 1, {1}));
    const QImage pixels = Loaded(jpeg, Load::File);
    EXPECT_TRUE(NearRgb(pixels.pixel(4, 4), kRed, 3));
}

TEST(PictureProfile, ManyPicturesWithAFewProfilesMakeAFewTransforms)
{
    const QByteArray profiles[] = {BigProfile(11), BigProfile(22), BigProfile(33)};
    // The count includes transforms made by earlier tests in the same run, so only the difference
    // is compared. The three profiles must not have been used earlier in the run, or the
    // difference could fall below 3.
    const int before = PictureProfileTransforms();
    for (int i = 0; i < 60; ++i) {
        // Profiles repeat every 3 pictures and loads every 2, so each profile comes 10 times
        // through the file and 10 times through the stream. The file and stream loads therefore
        // have to share their transforms to stay at 3.
        const QByteArray jpeg = JpegWith(IccSegments(profiles[i % 3], 1, {1}));
        Loaded(jpeg, i % 2 ? Load::File : Load::Stream);
    }
    EXPECT_EQ(PictureProfileTransforms() - before, 3);
}

} // namespace

namespace {

// Takes the bytes by value because the stream needs an array it may change. The same call reads
// encoded files and the engine's own form. The picture is used after the stream and its bytes are
// gone.
ovuImage::ImagePtr LoadedFrom(QByteArray bytes)
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture)->LoadFromStream(&stream, 0), S_OK);
    return picture;
}

// The picture through the ways the stores keep it: its own form (a job file) and a JPEG file
// (an SQL job), each read back.
std::vector<std::pair<const char*, ovuImage::ImagePtr>> KeptAndReadBack(const ovuImage::ImagePtr& picture)
{
    auto extended = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
    QByteArray form, jpeg;
    CBytes_IStream formOut(&form), jpegOut(&jpeg);
    EXPECT_EQ(extended->SaveToStream(&formOut, 0), S_OK);
    EXPECT_EQ(extended->SaveEncodedToStream(&jpegOut, ovuImage::FILETYPE_JPEG, 0, 2), S_OK);
    ovuImage::ImagePtr copy;
    EXPECT_EQ(ovuImage::CreateImage(&copy), S_OK);
    EXPECT_EQ(copy->CopyFrom(picture.get()), S_OK);
    ovuImage::ImagePtr cut;
    // The cut keeps the top left 8 by 8 pixels, so pixel (4, 4), which the test below reads from
    // every result, lies inside it.
    EXPECT_EQ(std::dynamic_pointer_cast<ovuImage::IImageTools>(picture)->ExtractRegion(QRect(0, 0, 8, 8),
                                                                                        ovuImage::EXTRACT_SMOOTH, &cut),
              S_OK);
    // The order matters: the last check of the test below takes the form by its index, 2.
    return {{"copy", copy}, {"cut", cut}, {"form", LoadedFrom(form)}, {"jpeg", LoadedFrom(jpeg)}};
}

} // namespace

// A picture converted from its own profile is known as sRGB through its copies, its cuts and
// the forms the stores keep it in, with its colours; one without a profile never is.
TEST(PictureProfile, APictureConvertedFromItsOwnProfileStaysMarkedAsSrgbWhereverItIsKept)
{
    // The third case is the counterpart: without it, a mark set on every picture would pass.
    const struct {
        const char* name;
        QImage pixels;
        bool marked;
    } cases[] = {{"Display P3", PatchIn(QColorSpace::DisplayP3, QSize(16, 16)), true},
                 {"Adobe RGB", PatchIn(QColorSpace::AdobeRgb, QSize(16, 16)), true},
                 {"no profile", RedPatch(QColorSpace()), false}};
    for (const auto& c : cases) {
        const ovuImage::ImagePtr loaded = LoadedFrom(Encode(c.pixels, "jpg", 95));
        EXPECT_EQ(IsSrgbFromOwnProfile(loaded), c.marked) << c.name;
        for (const auto& [way, kept] : KeptAndReadBack(loaded)) {
            EXPECT_EQ(IsSrgbFromOwnProfile(kept), c.marked) << c.name << " " << way;
            // The JPEG way has been through lossy compression twice, so the tolerance is 4 here
            // and not 3.
            const QRgb centre = BitmapToQImage(kept).pixel(4, 4);
            EXPECT_TRUE(NearRgb(centre, kRed, 4)) << c.name << " " << way << " " << qPrintable(colourpatch::RgbText(centre));
        }
    }
    // A marked picture's form is read back without a second conversion: the same pixels.
    const ovuImage::ImagePtr phone = LoadedFrom(Encode(PatchIn(QColorSpace::DisplayP3, QSize(16, 16)), "png"));
    ASSERT_TRUE(IsSrgbFromOwnProfile(phone));
    const ovuImage::ImagePtr again = KeptAndReadBack(phone)[2].second;
    // Exact, as the source is a PNG: converting the already converted values once more would shift
    // them.
    EXPECT_EQ(BitmapToQImage(again), BitmapToQImage(phone));
}
