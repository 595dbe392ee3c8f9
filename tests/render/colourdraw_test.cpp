// Colour-managed drawing for a job: the job's colour setting per image type becomes the
// source space, pictures go through the device's transform, a stored profile that LittleCMS
// refuses is reported once and drawn unconverted, and the cache follows the job's changes.
// Design objects drawn through a device take each object's space by its image type.

#include "../document/core/documentwkz_testing.h"
#include "../imaging/objecthelpers.h"
#include "../imaging/picturehelpers.h"

#include "foundation/myexception.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/icm/icmtransform.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/objects/kinds.h"
#include "render/designdraw.h"
#include "render/documenticmcache.h"
#include "render/icmsourcespace.h"
#include "render/renderdevice.h"
#include "support/printers.h"

#include <lcms2.h>

#include <QImage>
#include <QPainter>

#include <functional>

using namespace wkztest;

namespace {

// Image types, passed as the type argument of the document's and the drawing calls. Profile ids
// are a separate scale that also has negative values: SetColorProfileID(-1, kIndividual) sets no
// space for the individual type.
constexpr int kIndividual = -2;
constexpr int kGroup = -1;
constexpr int kAppleRgb = 3;

// Apple RGB (gamma 1.8) grey 128 on the built-in sRGB (gamma 2.2): 255 * (128/255)^(1.8/2.2).
constexpr int kGrey = 128;
// Worked through: 128/255 is 0.502, raised to 0.818 it is 0.569, and times 255 that gives 145.1.
constexpr int kGreyOnSrgb = 145;

// A device whose profile the test chooses.
class FixedDevice final : public RenderDevice {
public:
    FixedDevice(ColorSpacePtr profile, bool enabled) : RenderDevice(enabled), m_profile(std::move(profile)) {}
    // Counts the requests for the profile, so a test can show that a device with colour management
    // off is not even asked.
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

// Hands a profile held in memory to the document in the pieces the document asks for.
class ProfileSource final : public CTheDocument::ColorProfileStreamIn {
public:
    explicit ProfileSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // On entry count is the room in the buffer, on return the bytes delivered. Ten bytes read
    // through a buffer of four give 4, 4, 2 and then 0; the end is told by the zero count, not by
    // a false result.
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

// The alpha of 200 is there to be checked: conversion may change the three colour channels but has
// to leave transparency as it was.
QImage Grey(int level = kGrey)
{
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(QColor(level, level, level, 200));
    return image;
}

// Colour management settings and the refused-profile reporter are shared by the whole process, so
// the fixture saves the settings, sets known ones and puts everything back, which keeps the tests
// independent of their order.
class ColourDraw : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        // Has to be copied before the lines below change the shared settings, as TearDown restores
        // from it.
        m_settings = GetColorManagementSettings();
        GetColorManagementSettings().enabled = true;
        GetColorManagementSettings().intent = CColorManagementSettings::RelativeColorimetric;
        // The lambda holds this fixture's address, so TearDown must replace it before the fixture
        // goes away.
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
    // The last pixel of the 5 by 4 image, so a conversion that stopped short of the final row or
    // column would show.
    const QColor pixel = QColor::fromRgba(image.pixel(4, 3));
    EXPECT_NEAR(pixel.red(), kGreyOnSrgb, 1);
    EXPECT_NEAR(pixel.green(), kGreyOnSrgb, 1);
    EXPECT_NEAR(pixel.blue(), kGreyOnSrgb, 1);
    EXPECT_EQ(pixel.alpha(), 200);
    ASSERT_TRUE(draw.Current());
    EXPECT_EQ(draw.Current()->Intent(), CColorManagementSettings::RelativeColorimetric);
    QColor colour(kGrey, kGrey, kGrey);
    // A single colour goes through the transform that Apply has just selected and has to come out
    // like the pixels.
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
    // The two types get different spaces, so a picture drawn with the wrong type's space gives a
    // visibly wrong grey: 145 for the group type, 128 for the individual one.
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
    // The id -1 means no space, and the cache answers with null. That null must not be kept as a
    // final answer: once the job gets a real setting, the same cache object has to return it.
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
    // Read before the change so that the cache holds an entry; without it there would be nothing
    // to empty and the test would prove little.
    const ColorSpacePtr before = cache->getDocumentSpace(kIndividual);
    // Standard space 2 goes in as plain bytes, so the cache must open it from memory. Such a space
    // has StandardId 0, which tells it apart from the built-in one with the same contents.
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
    // Bytes 36 to 39 of an ICC header hold the signature "acsp", and LittleCMS refuses to open a
    // profile without it. The document still stores the bytes, so the refusal first shows when
    // drawing.
    broken.replace(36, 4, "xxxx");
    ASSERT_TRUE(StoreProfile(broken, kIndividual));
    FixedDevice device(ColorSpace::SRgb(), true);
    ImageSourceSpace source(&m_document);
    ZelphIcmTransform draw(device, source);
    // The second pass is the point: the refusal has to be remembered, or each picture drawn would
    // report it again.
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
    // This -2 is a profile setting, the one for a stored profile, and not the image type of the
    // same number. A refused profile does not make the job fall back to another setting.
    EXPECT_EQ(m_document.GetColorProfileType(kIndividual), -2);
}

TEST_F(ColourDraw, DevicesWithoutAProfileOfTheirOwnAreSrgb)
{
    sRgbDevice exportDevice(true);
    // The device's sRGB is SRgbDevice(), a space kept apart from the SRgb() that serves as a
    // source.
    EXPECT_EQ(exportDevice.GetOutputProfile(), ColorSpace::SRgbDevice());
    // No colord answers for a queue that does not exist.
    ThePrinterDevice printer(QStringLiteral("no-such-queue-here"), 2);
    EXPECT_EQ(printer.GetOutputProfile(), ColorSpace::SRgbDevice());
    EXPECT_EQ(printer.GetPlacement(), 2);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Design objects drawn through a device

namespace {

using namespace ovuImage;
using objecttest::As;
using objecttest::Object;

// Takes over the profile handle and closes it, so callers must not use it afterwards. The first
// save, with a null buffer, only reports the size needed; the second fills a buffer of that size.
QByteArray SavedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A wide RGB space with a steep curve, far from sRGB, written by LittleCMS itself.
QByteArray WideGammaProfile()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    // Chromaticities x and y with luminance Y for red, green and blue. They lie well outside sRGB,
    // and with the 2.6 curve the job's colours move by far more than the one level of tolerance.
    const cmsCIExyYTRIPLE primaries{{0.68, 0.31, 1.0}, {0.20, 0.73, 1.0}, {0.14, 0.05, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.6);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // One curve serves all three channels and is freed once. This can come before the profile is
    // saved because LittleCMS keeps its own copies in the profile.
    cmsFreeToneCurve(curve);
    return SavedProfile(profile);
}

QByteArray SrgbProfile()
{
    return SavedProfile(cmsCreate_sRGBProfile());
}

// LittleCMS's own conversion of one colour between two profiles given as bytes.
QColor LcmsConverted(const QByteArray& from, const QByteArray& to, const QColor& colour)
{
    // Works from the bytes with LittleCMS alone, so the expected colour does not depend on the
    // ColorSpace and transform classes under test. The intent below has to match the one set in
    // ColourDraw::SetUp, or the two results would differ for a reason unrelated to drawing.
    cmsHPROFILE source = cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE device = cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_RGB_8, device, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const quint8 in[3] = {quint8(colour.red()), quint8(colour.green()), quint8(colour.blue())};
    quint8 out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(device);
    return QColor(out[0], out[1], out[2]);
}

// One level per channel allows for rounding, since the drawing may convert through another pixel
// format or precision than the three bytes used for the expected colour.
bool WithinOneLevel(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

ImageObjectPtr FillOf(const QColor& colour)
{
    const ImageObjectPtr fill = Object(KIND_FILL);
    // COLORREF keeps red in the lowest byte, the reverse of QRgb. The colour (60, 150, 220)
    // becomes 0xDC963C.
    const COLORREF ref = COLORREF(colour.red()) | COLORREF(colour.green()) << 8 | COLORREF(colour.blue()) << 16;
    As<IFillObject>(fill)->SetColors(ref, ref);
    return fill;
}

ImageObjectPtr PictureOf(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    const ImageObjectPtr frame = Object(KIND_BITMAP_FRAME);
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function with a
    // result does not allow.
    EXPECT_EQ(As<IBitmapFrame>(frame)->SetImage(picturetest::Make(image)), S_OK);
    return frame;
}

// The vt tag and the union member must be set as a pair, since a reader picks the member by the
// tag. Number, Whole and Text offer the same setting in different types to test its conversion.
VARIANT Number(double value)
{
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT Whole(LONG value)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Text(const QString& text)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromQString(text);
    return v;
}

const QColor kFillColour(60, 150, 220);
const QColor kPictureColour(200, 120, 40);
constexpr double kDpi = 96;

// A page two inches wide: the fill in the left inch, the picture in the right one.
struct TwoObjectPage {
    ImageObjectPtr root = Object(KIND_COMPOSITE);
    ImageObjectPtr fill = FillOf(kFillColour);
    ImageObjectPtr picture = PictureOf(kPictureColour);

    TwoObjectPage()
    {
        EXPECT_EQ(root->SetFrame(TOvuSize{UNITS_INCH, 2, 1, 0}), S_OK);
        // Frames are given by their centre. A width of 0.8 around 0.5 runs from 0.1 to 0.9 inch,
        // which leaves a white margin between the two objects and keeps their edges away from the
        // sampled pixels.
        const OvuFrame left{UNITS_INCH, 0.5, 0.5, 0.8, 0.8, 0};
        const OvuFrame right{UNITS_INCH, 1.5, 0.5, 0.8, 0.8, 0};
        EXPECT_EQ(As<IImageComposite>(root)->Insert(VARIANT(), QString(), &left, nullptr, fill), S_OK);
        EXPECT_EQ(As<IImageComposite>(root)->Insert(VARIANT(), QString(), &right, nullptr, picture), S_OK);
    }

    // Drawn through the device, or plainly without one.
    QImage Draw(RenderDevice* device, IcmSourceSpace* source) const
    {
        // Two inches by one at 96 dpi, so 192 by 96 pixels.
        QImage image(int(2 * kDpi), int(kDpi), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const OvuFrame logical{UNITS_INCH, 1, 0.5, 2, 1, 0};
        TOvuMapping mapping;
        SetMapping(&mapping, logical, image.rect());
        const ObjectAttributes placement{1, logical};
        // The source is dereferenced only when there is a device, so the plain drawing may pass
        // null for both.
        const HRESULT hr = device ? device->DrawObject(*source, root, &painter, mapping, logical, placement, 0)
                                  : root->Draw(&painter, mapping, logical, placement, 0);
        EXPECT_EQ(hr, S_OK);
        return image;
    }
};

QColor FillPixel(const QImage& image)
{
    // Pixel (48, 48), the centre of the fill's frame. PicturePixel samples (144, 48), the centre
    // of the picture's.
    return image.pixelColor(int(0.5 * kDpi), int(0.5 * kDpi));
}

QColor PicturePixel(const QImage& image)
{
    return image.pixelColor(int(1.5 * kDpi), int(0.5 * kDpi));
}

// Source picks the rule that gives an object its space; From says which conversion a test expects
// of the pixel.
enum class Source { Document, Images, Srgb };
enum class From { JobProfile, BuiltInSrgb, Unchanged };

std::unique_ptr<IcmSourceSpace> MakeSource(Source kind, CTheDocument& document)
{
    switch (kind) {
    case Source::Document: return std::make_unique<DocSourceSpace>(document);
    case Source::Images: return std::make_unique<ImageSourceSpace>(&document);
    // Leaves the switch for the return below it, so the function has a result on every path.
    case Source::Srgb: break;
    }
    return std::make_unique<sRgbSourceSpace>();
}

// The picture's value is kept as a function, so the VARIANT is made inside the running test and
// not while the cases are registered. An empty function means that the property is not set at all.
struct DrawCase {
    const char* label;
    Source source;
    bool enabled;
    // The value "_Zelph_IcmTransform" of the picture; none when empty.
    std::function<VARIANT()> pictureValue;
    From fill;
    From picture;
};

class ObjectColourDraw : public ColourDraw, public ::testing::WithParamInterface<DrawCase> {
protected:
    void SetUp() override
    {
        ColourDraw::SetUp();
        m_deviceBytes = SrgbProfile();
        m_jobBytes = WideGammaProfile();
        // The two image types get different spaces, so a wrong choice of type shows in the pixel.
        ASSERT_TRUE(StoreProfile(m_jobBytes, kIndividual));
        ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kGroup));
    }

    QColor Expected(From from, const QColor& colour) const
    {
        switch (from) {
        case From::JobProfile: return LcmsConverted(m_jobBytes, m_deviceBytes, colour);
        // The built-in sRGB is still sent through LittleCMS instead of being taken as unchanged,
        // since its profile and the device's come from different makers and may differ slightly.
        case From::BuiltInSrgb: return LcmsConverted(ColorSpace::SRgb()->ProfileBytes(), m_deviceBytes, colour);
        case From::Unchanged: break;
        }
        return colour;
    }

    QByteArray m_deviceBytes;
    QByteArray m_jobBytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DrawCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.label; }

} // namespace

TEST_P(ObjectColourDraw, EachObjectsPixelsAreLittleCmsConversionsOfItsSourceColours)
{
    const DrawCase& c = GetParam();
    FixedDevice device(ColorSpace::FromProfileBytes(m_deviceBytes), c.enabled);
    const std::unique_ptr<IcmSourceSpace> source = MakeSource(c.source, m_document);
    TwoObjectPage page;
    if (c.pictureValue) {
        ASSERT_EQ(page.picture->SetValue("_Zelph_IcmTransform", c.pictureValue()), S_OK);
    }

    const QImage drawn = page.Draw(&device, source.get());
    const QColor fillWanted = Expected(c.fill, kFillColour);
    const QColor pictureWanted = Expected(c.picture, kPictureColour);
    EXPECT_PRED2(WithinOneLevel, FillPixel(drawn), fillWanted);
    EXPECT_PRED2(WithinOneLevel, PicturePixel(drawn), pictureWanted);
    // The conversion is there to see: the job's profile is far from the device's.
    if (c.fill == From::JobProfile) {
        // Guards the test itself: if the wanted colour were close to the original, a drawing
        // without conversion would pass as well.
        EXPECT_FALSE(WithinOneLevel(fillWanted, kFillColour));
    }
    if (!c.enabled) {
        // With management off the whole image must equal the plain drawing exactly, not within a
        // level, and the profile count must remain zero.
        EXPECT_EQ(drawn, page.Draw(nullptr, nullptr));
        EXPECT_EQ(device.asked, 0);
    }
}

// The source decides how far the picture's value matters. With Images the fill is sRGB and the
// picture follows its value: -2 leads to the job's stored profile, no value to sRGB. With Document
// both objects take the job's profile.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectColourDraw,
    ::testing::Values(
        DrawCase{"JobSpaceForEverything", Source::Document, true, nullptr, From::JobProfile, From::JobProfile},
        DrawCase{"ShapesSrgbPicturesByImageType", Source::Images, true, [] { return Whole(kIndividual); },
                 From::BuiltInSrgb, From::JobProfile},
        DrawCase{"PictureWithoutTypeIsSrgb", Source::Images, true, nullptr, From::BuiltInSrgb, From::BuiltInSrgb},
        DrawCase{"ColourManagementOff", Source::Document, false, [] { return Whole(kIndividual); },
                 From::Unchanged, From::Unchanged}),
    testsupport::PrintedName());

namespace {

// The space a case should end in: the stored profile of the individual type, Apple RGB of the
// group type, or the built-in sRGB.
enum class Space { Individual, Group, Srgb };

struct ChoiceCase {
    const char* label;
    Source source;
    LONG kind;
    std::function<VARIANT()> value; // none when empty
    Space expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.label; }

// Checks the choice of space alone, without drawing, and so can cover many more kinds and values
// than the pixel test.
class SpaceChoice : public ColourDraw, public ::testing::WithParamInterface<ChoiceCase> {
protected:
    void SetUp() override
    {
        ColourDraw::SetUp();
        ASSERT_TRUE(StoreProfile(WideGammaProfile(), kIndividual));
        ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kGroup));
    }
};

} // namespace

TEST_P(SpaceChoice, AnObjectsImageTypeSelectsItsSpaceAsTheSourceSays)
{
    const ChoiceCase& c = GetParam();
    const ImageObjectPtr object = Object(c.kind);
    if (c.value) {
        ASSERT_EQ(object->SetValue("_Zelph_IcmTransform", c.value()), S_OK);
    }
    // The device uses SRgbDevice() so that even an object in the built-in SRgb() needs a
    // transform. With the same space on both sides Current() could be null and there would be no
    // source to compare.
    FixedDevice device(ColorSpace::SRgbDevice(), true);
    const std::unique_ptr<IcmSourceSpace> source = MakeSource(c.source, m_document);
    ZelphIcmTransform draw(device, *source);
    // The hook that a drawing calls for an object is called directly; it selects the transform
    // which Current() then returns.
    draw.OnRenderIcm(static_cast<IUnknown*>(object.get()));
    ASSERT_TRUE(draw.Current());
    // Transforms are shared between equal spaces: the space is known by its key.
    ColorSpacePtr expected;
    switch (c.expected) {
    case Space::Individual: expected = DocumentIcmCache::ForDocument(m_document)->getDocumentSpace(kIndividual); break;
    case Space::Group: expected = ColorSpace::FromStandard(kAppleRgb); break;
    case Space::Srgb: expected = ColorSpace::SRgb(); break;
    }
    ASSERT_TRUE(expected);
    EXPECT_EQ(draw.Current()->Source()->Key(), expected->Key());
}

// Text "-1" and the fraction -2.0 convert to whole types and count as group and individual. Zero,
// a missing value and text that is no number all end in sRGB. A shape or an image holder is sRGB
// even with a group value set, and the Document and Srgb sources do not look at the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceChoice,
    ::testing::Values(
        ChoiceCase{"ImagesShapeIsSrgb", Source::Images, KIND_FILL, [] { return Whole(kGroup); }, Space::Srgb},
        ChoiceCase{"ImagesHolderIsSrgb", Source::Images, KIND_IMAGE_HOLDER, [] { return Whole(kGroup); },
                   Space::Srgb},
        ChoiceCase{"ImagesPictureWithoutValueIsSrgb", Source::Images, KIND_BITMAP_FRAME, nullptr, Space::Srgb},
        ChoiceCase{"ImagesPictureOfTypeZeroIsSrgb", Source::Images, KIND_BITMAP_FRAME, [] { return Whole(0); },
                   Space::Srgb},
        ChoiceCase{"ImagesPictureOfGroupType", Source::Images, KIND_BITMAP_FRAME, [] { return Whole(kGroup); },
                   Space::Group},
        ChoiceCase{"ImagesPictureOfIndividualType", Source::Images, KIND_BITMAP_FRAME,
                   [] { return Whole(kIndividual); }, Space::Individual},
        ChoiceCase{"ImagesPictureTypeAsText", Source::Images, KIND_BITMAP_FRAME, [] { return Text("-1"); },
                   Space::Group},
        ChoiceCase{"ImagesPictureTypeAsFraction", Source::Images, KIND_BITMAP_FRAME, [] { return Number(-2.0); },
                   Space::Individual},
        ChoiceCase{"ImagesPictureTypeNoNumberIsSrgb", Source::Images, KIND_BITMAP_FRAME,
                   [] { return Text("group"); }, Space::Srgb},
        ChoiceCase{"DocumentShapeIsTheJobsSpace", Source::Document, KIND_FILL, nullptr, Space::Individual},
        ChoiceCase{"DocumentIgnoresThePicturesType", Source::Document, KIND_BITMAP_FRAME,
                   [] { return Whole(kGroup); }, Space::Individual},
        ChoiceCase{"SrgbIgnoresThePicturesType", Source::Srgb, KIND_BITMAP_FRAME,
                   [] { return Whole(kIndividual); }, Space::Srgb}),
    testsupport::PrintedName());

TEST_F(ColourDraw, AValueThatDoesNotConvertIsRaisedAfterTheDrawAndTheHookIsCleared)
{
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kGroup));
    FixedDevice device(ColorSpace::SRgbDevice(), true);
    ImageSourceSpace source(&m_document);
    TwoObjectPage page;
    // 1e12 is a number but exceeds 2147483647, the largest 32-bit whole number, so its conversion
    // overflows. Unlike text that is no number, this is treated as an error and not as a picture
    // without a type.
    ASSERT_EQ(page.picture->SetValue("_Zelph_IcmTransform", Number(1e12)), S_OK);
    try {
        page.Draw(&device, &source);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, DISP_E_OVERFLOW);
    }
    // Outside a draw the hook refuses objects and changes no colour.
    EXPECT_EQ(device.OnRenderIcm(nullptr, static_cast<IUnknown*>(page.fill.get())), E_FAIL);
    QColor colour = kFillColour;
    // The failed drawing must not leave its transform behind, so the colour comes back as it went
    // in.
    device.TransformColor(&colour);
    EXPECT_EQ(colour, kFillColour);
    // The next draw starts afresh.
    ASSERT_EQ(page.picture->SetValue("_Zelph_IcmTransform", Whole(kGroup)), S_OK);
    const QImage drawn = page.Draw(&device, &source);
    // A picture of the group type is converted from Apple RGB, so a changed pixel shows that the
    // same device works again after the exception.
    EXPECT_NE(PicturePixel(drawn), kPictureColour);
}

// A picture frame whose picture is sRGB from its own profile is drawn from the sRGB its pixels
// were converted into by every source, whatever the job's space and the frame's image type;
// the same frame with an unmarked picture keeps the space its source gives it.
TEST_F(ColourDraw, APictureSrgbFromItsOwnProfileIsDrawnFromSrgbByEverySource)
{
    // Standard space 2 for individual and Apple RGB for group keep the outcomes apart: an unmarked
    // picture takes the first from the Document source and the second from the Images source.
    ASSERT_TRUE(m_document.SetColorProfileID(2, kIndividual));
    ASSERT_TRUE(m_document.SetColorProfileID(kAppleRgb, kGroup));
    FixedDevice device(ColorSpace::SRgbDevice(), true);
    for (const Source kind : {Source::Document, Source::Images, Source::Srgb}) {
        for (const bool marked : {true, false}) {
            TwoObjectPage page;
            ASSERT_EQ(page.picture->SetValue("_Zelph_IcmTransform", Whole(kGroup)), S_OK);
            ImagePtr picture;
            ASSERT_EQ(As<IBitmapFrame>(page.picture)->GetImage(&picture), S_OK);
            // Acts on the picture obtained from the frame, so the frame has to see the mark. False
            // is passed as well, to set the unmarked state explicitly.
            MarkSrgbFromOwnProfile(picture, marked);
            const std::unique_ptr<IcmSourceSpace> source = MakeSource(kind, m_document);
            ZelphIcmTransform draw(device, *source);
            draw.OnRenderIcm(static_cast<IUnknown*>(page.picture.get()));
            // A marked picture skips the source's rule. Its pixels are already sRGB, and
            // converting them from the job's space would apply a second, wrong correction.
            ColorSpacePtr expected = ColorSpace::SRgbDevice();
            if (!marked)
                expected = kind == Source::Document ? ColorSpace::FromStandard(2)
                           : kind == Source::Images ? ColorSpace::FromStandard(kAppleRgb)
                                                    : ColorSpace::SRgb();
            // Numbers the six combinations for failure messages: Document gives 0 and 1, Images 2
            // and 3, Srgb 4 and 5, the odd one being the marked picture.
            const int label = int(kind) * 2 + int(marked);
            // sRGB onto the same sRGB needs no transform.
            if (expected == ColorSpace::SRgbDevice()) {
                // Either form is accepted here: no transform at all, or one whose source is the
                // device's own space.
                EXPECT_TRUE(!draw.Current() || draw.Current()->Source()->Key() == expected->Key()) << label;
            } else {
                ASSERT_TRUE(draw.Current()) << label;
                EXPECT_EQ(draw.Current()->Source()->Key(), expected->Key()) << label;
            }
            // Drawn through the device, the pixel shows the same space.
            const QImage drawn = page.Draw(&device, source.get());
            // Starts as the unconverted colour and stays so when Get returns no transform, as it
            // may for equal spaces.
            QColor wanted = kPictureColour;
            if (const auto transform = IcmTransform::Get(expected, ColorSpace::SRgbDevice(),
                                                         CColorManagementSettings::RelativeColorimetric, nullptr))
                wanted = transform->Apply(kPictureColour);
            EXPECT_PRED2(WithinOneLevel, PicturePixel(drawn), wanted) << label;
            // So do the design drawings (sheets, pages, previews) through their own hook.
            QImage design(drawn.size(), QImage::Format_RGB32);
            design.fill(Qt::white);
            {
                // The inner block ends the painter before the image is read, so the pixels are
                // complete and the image is no longer being painted on.
                QPainter painter(&design);
                const OvuFrame logical{UNITS_INCH, 1, 0.5, 2, 1, 0};
                TOvuMapping mapping;
                SetMapping(&mapping, logical, design.rect());
                DrawObjectIcm(&painter, device, *source, page.root, mapping, logical, ObjectAttributes{1, logical}, 0);
            }
            // Both ways of drawing have to agree with the same wanted colour, so a mark honoured
            // by one hook and missed by the other would fail here.
            EXPECT_PRED2(WithinOneLevel, PicturePixel(design), wanted) << label;
        }
    }
}
