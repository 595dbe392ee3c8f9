// Colour transforms through the built-in spaces and LittleCMS: conversions agree with
// transicc on the same profiles, bitmaps keep their alpha, and one transform serves each
// (source, device, intent).

#include "foundation/myexception.h"
#include "imaging/icm/colorspace.h"
#include "imaging/icm/icmtransform.h"

#include <lcms2.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>

namespace {

using Rgb = std::array<int, 3>;

const Rgb kColours[] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},    {0, 255, 0},   {0, 0, 255},
                        {128, 128, 128}, {200, 150, 100}, {20, 200, 240}, {250, 240, 10}, {64, 32, 16}};

void WriteProfile(const ColorSpacePtr& space, const QString& path)
{
    ASSERT_TRUE(cmsSaveProfileToFile(space->Handle(), QFile::encodeName(path).constData()));
}

// transicc's answers for the colours, bounded to 0..255 as an 8-bit image is.
std::vector<std::array<double, 3>> Transicc(const QString& source, const QString& device, int intent)
{
    QProcess process;
    process.start(QStringLiteral("transicc"), {QStringLiteral("-n"), QStringLiteral("-s"),
                                               QStringLiteral("-t%1").arg(intent), QStringLiteral("-i") + source,
                                               QStringLiteral("-o") + device});
    QByteArray input;
    for (const Rgb& c : kColours)
        input += QByteArray::number(c[0]) + ' ' + QByteArray::number(c[1]) + ' ' + QByteArray::number(c[2]) + '\n';
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(20000);
    std::vector<std::array<double, 3>> answers;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok[3] = {false, false, false};
        if (fields.size() != 3)
            continue;
        const std::array<double, 3> value = {fields[0].toDouble(&ok[0]), fields[1].toDouble(&ok[1]),
                                             fields[2].toDouble(&ok[2])};
        if (ok[0] && ok[1] && ok[2])
            answers.push_back(value);
    }
    return answers;
}

struct ConversionCase {
    int source; // built-in space id
    int device; // built-in space id, or 0 for the sRGB device profile
    int intent;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << "space " << c.source << " to " << (c.device ? "space " + std::to_string(c.device) : "sRGB device")
        << ", intent " << c.intent;
}

std::vector<ConversionCase> AllConversions()
{
    std::vector<ConversionCase> cases;
    for (int intent = 0; intent <= 3; ++intent) {
        for (int source = kFirstStandardSpace; source <= kLastStandardSpace; ++source)
            cases.push_back({source, 0, intent});
        // Wide-gamut and D50-white targets, where the intents and the white adaptation differ.
        cases.push_back({1, 9, intent});
        cases.push_back({4, 5, intent});
    }
    return cases;
}

class ConversionMatchesTransicc : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionMatchesTransicc, WithinOneLevel)
{
    const ConversionCase c = GetParam();
    const ColorSpacePtr source = ColorSpace::FromStandard(c.source);
    const ColorSpacePtr device = c.device ? ColorSpace::FromStandard(c.device) : ColorSpace::SRgbDevice();
    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("source.icc"));
    const QString devicePath = dir.filePath(QStringLiteral("device.icc"));
    WriteProfile(source, sourcePath);
    WriteProfile(device, devicePath);
    const auto expected = Transicc(sourcePath, devicePath, c.intent);
    ASSERT_EQ(expected.size(), std::size(kColours)) << "transicc gave no answer";

    const auto transform = IcmTransform::Get(source, device, c.intent);
    ASSERT_TRUE(transform);
    QImage image(int(std::size(kColours)), 1, QImage::Format_RGB32);
    for (int i = 0; i < image.width(); ++i)
        image.setPixel(i, 0, qRgb(kColours[i][0], kColours[i][1], kColours[i][2]));
    transform->Apply(image);
    for (int i = 0; i < image.width(); ++i) {
        const QRgb got = image.pixel(i, 0);
        const int channels[3] = {qRed(got), qGreen(got), qBlue(got)};
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(std::abs(channels[k] - expected[i][k]), 1.0)
                << "colour " << kColours[i][0] << "," << kColours[i][1] << "," << kColours[i][2] << " channel " << k;
        }
        // A single colour goes through the same transform.
        EXPECT_EQ(transform->Apply(qRgb(kColours[i][0], kColours[i][1], kColours[i][2])) | 0xFF000000u,
                  got | 0xFF000000u);
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInSpaces, ConversionMatchesTransicc, ::testing::ValuesIn(AllConversions()));

TEST(BuiltInColorSpaces, SrgbHasItsPrimariesAdaptedToD50AndAPlainPowerCurve)
{
    const ColorSpacePtr srgb = ColorSpace::SRgb();
    const auto* red = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb->Handle(), cmsSigRedColorantTag));
    const auto* green = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb->Handle(), cmsSigGreenColorantTag));
    const auto* blue = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb->Handle(), cmsSigBlueColorantTag));
    ASSERT_TRUE(red && green && blue);
    const double expected[3][3] = {{0.436, 0.222, 0.014}, {0.385, 0.717, 0.097}, {0.143, 0.061, 0.714}};
    const cmsCIEXYZ* got[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i]->X, expected[i][0], 0.002) << i;
        EXPECT_NEAR(got[i]->Y, expected[i][1], 0.002) << i;
        EXPECT_NEAR(got[i]->Z, expected[i][2], 0.002) << i;
    }
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb->Handle(), cmsSigRedTRCTag));
    ASSERT_TRUE(curve);
    EXPECT_NEAR(cmsEstimateGamma(curve, 0.001), 2.2, 0.001);
}

TEST(BuiltInColorSpaces, HaveTheirNamesAndAreMadeOncePerProcess)
{
    EXPECT_EQ(StandardSpaceName(2), QStringLiteral("Adobe RGB (1998)"));
    EXPECT_EQ(StandardSpaceName(9), QStringLiteral("Wide Gamut RGB"));
    EXPECT_TRUE(StandardSpaceName(0).isEmpty());
    EXPECT_EQ(ColorSpace::FromStandard(3), ColorSpace::FromStandard(3));
    EXPECT_EQ(ColorSpace::FromStandard(1), ColorSpace::SRgb());
}

TEST(BuiltInColorSpaces, AnIdOutsideOneToNineIsAnInvalidArgument)
{
    for (int id : {0, 10, -1, -2}) {
        try {
            ColorSpace::FromStandard(id);
            ADD_FAILURE() << id;
        } catch (const CMyException& e) {
            EXPECT_EQ(e.code, E_INVALIDARG) << id;
        }
    }
}

TEST(IcmTransformCache, OneTransformPerSourceDeviceAndIntent)
{
    const auto a = IcmTransform::Get(ColorSpace::FromStandard(2), ColorSpace::SRgbDevice(), 0);
    EXPECT_EQ(IcmTransform::Get(ColorSpace::FromStandard(2), ColorSpace::SRgbDevice(), 0), a);
    EXPECT_NE(IcmTransform::Get(ColorSpace::FromStandard(2), ColorSpace::SRgbDevice(), 1), a);
    EXPECT_NE(IcmTransform::Get(ColorSpace::FromStandard(3), ColorSpace::SRgbDevice(), 0), a);
    // The same profile bytes opened twice are one source.
    const QByteArray bytes = ColorSpace::FromStandard(5)->ProfileBytes();
    EXPECT_EQ(IcmTransform::Get(ColorSpace::FromProfileBytes(bytes), ColorSpace::SRgbDevice(), 0),
              IcmTransform::Get(ColorSpace::FromProfileBytes(bytes), ColorSpace::SRgbDevice(), 0));
}

TEST(IcmTransformCache, AnIntentOutsideZeroToThreeIsAnInvalidArgument)
{
    for (int intent : {-1, 4}) {
        try {
            IcmTransform::Get(ColorSpace::SRgb(), ColorSpace::SRgbDevice(), intent);
            ADD_FAILURE() << intent;
        } catch (const CMyException& e) {
            EXPECT_EQ(e.code, E_INVALIDARG) << intent;
        }
    }
}

// Apple RGB (gamma 1.8) to the built-in sRGB (gamma 2.2) share the D65 white, so a grey
// stays grey and its level follows the two powers: 255 * (128/255)^(1.8/2.2) = 145.1.
constexpr int kAppleGrey = 128;
constexpr int kGreyOnSrgb = 145;

struct PixelCase {
    const char* name;
    QImage::Format format;
    int alpha;
};

void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << c.name;
}

class KnownColourThroughAProfile : public ::testing::TestWithParam<PixelCase> {};

TEST_P(KnownColourThroughAProfile, GivesTheComputedPixelAndKeepsAlpha)
{
    const PixelCase c = GetParam();
    const auto transform = IcmTransform::Get(ColorSpace::FromStandard(3), ColorSpace::SRgb(), 1);
    ASSERT_TRUE(transform);
    QImage image(7, 3, QImage::Format_ARGB32);
    image.fill(QColor(kAppleGrey, kAppleGrey, kAppleGrey, c.alpha));
    image = image.convertToFormat(c.format);
    transform->Apply(image);
    const QColor got = QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(6, 2));
    EXPECT_EQ(got.alpha(), c.alpha);
    // Premultiplied pixels at partial alpha lose a level or two to rounding.
    const int slack = c.alpha == 255 ? 1 : 3;
    EXPECT_NEAR(got.red(), kGreyOnSrgb, slack);
    EXPECT_NEAR(got.green(), kGreyOnSrgb, slack);
    EXPECT_NEAR(got.blue(), kGreyOnSrgb, slack);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, KnownColourThroughAProfile,
    ::testing::Values(PixelCase{"RGB32", QImage::Format_RGB32, 255}, PixelCase{"ARGB32", QImage::Format_ARGB32, 255},
                      PixelCase{"ARGB32 half transparent", QImage::Format_ARGB32, 128},
                      PixelCase{"premultiplied half transparent", QImage::Format_ARGB32_Premultiplied, 128},
                      PixelCase{"RGB888", QImage::Format_RGB888, 255},
                      PixelCase{"grey 8", QImage::Format_Grayscale8, 255}));

TEST(IcmTransformApply, ASingleColourKeepsItsAlpha)
{
    const auto transform = IcmTransform::Get(ColorSpace::FromStandard(3), ColorSpace::SRgb(), 0);
    const QColor got = transform->Apply(QColor(kAppleGrey, kAppleGrey, kAppleGrey, 77));
    EXPECT_EQ(got.alpha(), 77);
    EXPECT_NEAR(got.red(), kGreyOnSrgb, 1);
}

} // namespace
