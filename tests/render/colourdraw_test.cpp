// Colour-managed drawing for a job: the job's colour setting per image type becomes the
// source space, pictures go through the device's transform, a stored profile that LittleCMS
// refuses is reported once and drawn unconverted, and the cache follows the job's changes.

#include "../document/core/documentwkz_testing.h"

#include "imaging/colormanagementsettings.h"
#include "render/documenticmcache.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"

#include <lcms2.h>

#include <QImage>

using namespace wkztest;

namespace {

constexpr int kIndividual = -2;
constexpr int kGroup = -1;
constexpr int kAppleRgb = 3;

// Apple RGB (gamma 1.8) grey 128 on the built-in sRGB (gamma 2.2): 255 * (128/255)^(1.8/2.2).
constexpr int kGrey = 128;
constexpr int kGreyOnSrgb = 145;

// A device whose profile the test chooses.
class FixedDevice final : public RenderDevice {
public:
    FixedDevice(ColorSpacePtr profile, bool enabled) : RenderDevice(enabled), m_profile(std::move(profile)) {}
    int asked = 0;

protected:
    ColorSpacePtr GetDeviceProfile() override
    {
        ++asked;
        return m_profile;
    }

private:
    ColorSpacePtr m_profile;
};

class ProfileSource final : public CTheDocument::ColorProfileStreamIn {
public:
    explicit ProfileSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    bool Read(BYTE* buffer, DWORD& count) override
    {
        const int n = qMin(int(count), m_bytes.size() - m_position);
        std::copy_n(m_bytes.constData() + m_position, n, reinterpret_cast<char*>(buffer));
        m_position += n;
        count = DWORD(n);
        return true;
    }

private:
    QByteArray m_bytes;
    int m_position = 0;
};

QImage Grey(int level = kGrey)
{
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(QColor(level, level, level, 200));
    return image;
}

class ColourDraw : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        m_settings = GetColorManagementSettings();
        GetColorManagementSettings().enabled = true;
        GetColorManagementSettings().intent = CColorManagementSettings::RelativeColorimetric;
        SetRefusedProfileReporter([this](const QString& reason) { m_reported << reason; });
        const CStringW file = path(QStringLiteral("colour.wkz")).toStdU16String();
        ASSERT_TRUE(m_document.NewFile(&file, 0, nullptr, false));
    }
    void TearDown() override
    {
        SetRefusedProfileReporter([](const QString&) {});
        GetColorManagementSettings() = m_settings;
        JobFileTest::TearDown();
    }
    bool StoreProfile(const QByteArray& bytes, int type)
    {
        ProfileSource source(bytes);
        return m_document.SetColorProfileFromStream(source, type);
    }

    CTheDocument m_document{CTheDocument::StoreJobFile};
    CColorManagementSettings m_settings;
    QStringList m_reported;
};

TEST_F(ColourDraw, AKnownColourRendersThroughTheJobsSpaceToTheComputedPixel)
{
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kIndividual));
    FixedDevice device(ColorSpace::SRgb(), true);
    DocSourceSpace source(m_document);
    ZelphIcmTransform draw(device, source);
    QImage image = Grey();
    draw.Apply(image);
    const QColor pixel = QColor::fromRgba(image.pixel(4, 3));
    EXPECT_NEAR(pixel.red(), kGreyOnSrgb, 1);
    EXPECT_NEAR(pixel.green(), kGreyOnSrgb, 1);
    EXPECT_NEAR(pixel.blue(), kGreyOnSrgb, 1);
    EXPECT_EQ(pixel.alpha(), 200);
    ASSERT_TRUE(draw.Current());
    EXPECT_EQ(draw.Current()->Intent(), CColorManagementSettings::RelativeColorimetric);
    QColor colour(kGrey, kGrey, kGrey);
    draw.TransformColor(&colour);
    EXPECT_NEAR(colour.red(), kGreyOnSrgb, 1);
}

TEST_F(ColourDraw, WithColourManagementOffNothingIsAskedOrChanged)
{
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kIndividual));
    FixedDevice device(ColorSpace::SRgb(), false);
    DocSourceSpace source(m_document);
    ZelphIcmTransform draw(device, source);
    QImage image = Grey();
    draw.Apply(image);
    EXPECT_EQ(image, Grey());
    EXPECT_EQ(device.asked, 0);
}

TEST_F(ColourDraw, EachPictureTakesTheSpaceOfItsImageType)
{
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kGroup));
    ASSERT_TRUE(m_document.SetColorProfileID(1, kIndividual));
    FixedDevice device(ColorSpace::SRgb(), true);
    ImageSourceSpace source(&m_document);
    ZelphIcmTransform draw(device, source);
    QImage group = Grey();
    draw.Apply(group, kGroup);
    EXPECT_NEAR(qRed(group.pixel(0, 0)), kGreyOnSrgb, 1);
    // sRGB onto sRGB and a picture without a type: unchanged.
    for (int type : {kIndividual, 0}) {
        QImage image = Grey();
        draw.Apply(image, type);
        EXPECT_NEAR(qRed(image.pixel(0, 0)), kGrey, 1) << type;
    }
    // Without a document every picture is sRGB.
    ImageSourceSpace none(nullptr);
    EXPECT_EQ(none.GetSpace(kGroup), ColorSpace::SRgb());
}

TEST_F(ColourDraw, ASpaceOfNoneDrawsUnconvertedAndAsksTheJobEveryTime)
{
    ASSERT_TRUE(m_document.SetColorProfileID(-1, kIndividual));
    DocumentIcmCache* cache = DocumentIcmCache::ForDocument(m_document);
    EXPECT_FALSE(cache->getDocumentSpace(kIndividual));
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kIndividual));
    EXPECT_EQ(cache->getDocumentSpace(kIndividual), ColorSpace::FromStandard(kAppleRgb));
}

TEST_F(ColourDraw, OneCachePerDocumentEmptiedWhenTheSettingChanges)
{
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kIndividual));
    DocumentIcmCache* cache = DocumentIcmCache::ForDocument(m_document);
    EXPECT_EQ(DocumentIcmCache::ForDocument(m_document), cache);
    const ColorSpacePtr before = cache->getDocumentSpace(kIndividual);
    ASSERT_TRUE(StoreProfile(ColorSpace::FromStandard(2)->ProfileBytes(), kIndividual));
    const ColorSpacePtr after = cache->getDocumentSpace(kIndividual);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->StandardId(), 0) << "the stored profile, opened from memory";
}

TEST_F(ColourDraw, AStoredProfileLittleCmsRefusesIsReportedOnceAndDrawnUnconverted)
{
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kGroup));
    QByteArray broken = ColorSpace::FromStandard(2)->ProfileBytes();
    broken.replace(36, 4, "xxxx");
    ASSERT_TRUE(StoreProfile(broken, kIndividual));
    FixedDevice device(ColorSpace::SRgb(), true);
    ImageSourceSpace source(&m_document);
    ZelphIcmTransform draw(device, source);
    for (int pass = 0; pass < 2; ++pass) {
        QImage image = Grey();
        draw.Apply(image, kIndividual);
        EXPECT_EQ(image, Grey()) << pass;
        EXPECT_FALSE(draw.Current());
    }
    ASSERT_EQ(m_reported.size(), 1);
    EXPECT_FALSE(m_reported.front().isEmpty());
    // The other type of the job draws as before, and the job's setting is left as it was.
    QImage group = Grey();
    draw.Apply(group, kGroup);
    EXPECT_NEAR(qRed(group.pixel(0, 0)), kGreyOnSrgb, 1);
    EXPECT_EQ(m_document.GetColorProfileType(kIndividual), -2);
}

TEST_F(ColourDraw, DevicesWithoutAProfileOfTheirOwnAreSrgb)
{
    sRgbDevice exportDevice(true);
    EXPECT_EQ(exportDevice.GetOutputProfile(), ColorSpace::SRgbDevice());
    // No colord answers for a queue that does not exist.
    ThePrinterDevice printer(QStringLiteral("no-such-queue-here"), 2);
    EXPECT_EQ(printer.GetOutputProfile(), ColorSpace::SRgbDevice());
    EXPECT_EQ(printer.GetPlacement(), 2);
}

} // namespace
