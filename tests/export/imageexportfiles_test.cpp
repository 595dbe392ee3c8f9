// The image export's settings, file names, composed pictures and picture files.

#include "export/exportedimage.h"
#include "export/imageexportnames.h"
#include "export/imageexportsettings.h"
#include "imaging/bitmapsources.h"
#include "imaging/imagetools.h"
#include "platform/profile.h"
#include "labjob.h"

#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Checks an image export from its stored settings to the finished picture file. The settings tests
// share a fixture that gives each test a profile in its own temporary folder, written by Save or
// directly and read back by Load. The composing tests draw small QImages, wrap them with Picture
// and compare chosen or all pixels of what ComposeExportImage returns. The saving tests fill a
// ComposedExportImage by hand, so they don't depend on composing, and read the file back with Qt
// or with ImageMagick's tools, skipping where those tools are needed but not installed.
class ImageExportSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Must stay declared below m_dir: members are built in order of declaration, and this path
    // needs the folder. They are destroyed in reverse, so the folder still exists when the
    // override ends.
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
    const QString m_section = QStringLiteral("Image Export");
};

TEST_F(ImageExportSettingsTest, AProfileWithoutTheSectionGivesTheDefaults)
{
    CImageExportSettings settings;
    settings.Load();
    EXPECT_EQ(settings.FilenameExt, QStringLiteral("jpg"));
    EXPECT_EQ(settings.Type, ExportTypeJpeg);
    EXPECT_EQ(settings.Bits, 24);
    EXPECT_TRUE(settings.SameSize);
    EXPECT_EQ(settings.DPI, 75);
    EXPECT_TRUE(settings.WithMask);
    EXPECT_TRUE(settings.WithBackground);
    EXPECT_FALSE(settings.Sharpen.On);
    EXPECT_EQ(settings.Sharpen.Kernel, 3);
    // Naming values are held per kind, so the defaults are checked for each; the streamed kind
    // tells which one failed.
    for (int kind : kImageExportKinds) {
        EXPECT_EQ(settings.OfKind(kind).FilenameText, QStringLiteral("@imagefilename")) << kind;
        EXPECT_EQ(settings.OfKind(kind).OriginalFilename, NamingField) << kind;
    }
}

struct StoredCase {
    const char* name;
    const char* section;
    const char* value;
    int stored;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one picks the member that belongs to its stored value, so a single test body serves them
    // all.
    int (*read)(const CImageExportSettings&);
    int expected;
};

// GoogleTest finds this by the argument's type and uses it in its messages; without it, the struct
// would be printed as raw bytes, pointers included.
void PrintTo(const StoredCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test and a second Test base would make the class ambiguous.
class StoredValues : public ImageExportSettingsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValues, AValueOutOfRangeReadsAsItsDefault)
{
    const StoredCase& c = GetParam();
    // Written straight to the profile, since the value has to be there before Load runs and Save
    // is not what is tested here. GoogleTest builds a new fixture for each case, so no stored
    // value reaches the next one.
    WriteProfileInt(QString::fromUtf8(c.section), QString::fromUtf8(c.value), c.stored);
    CImageExportSettings settings;
    settings.Load();
    EXPECT_EQ(c.read(settings), c.expected);
}

// Bad values stand beside good ones: 16 bits reads as 24, but 8 stays 8; type 5 reads as 10, but
// 75 stays 75. Without the good rows, a Load that ignored the profile would pass. The kernel is
// stored in a section of its own, which is why the section is part of the case. The names become
// test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValues,
    ::testing::Values(
        StoredCase{"TypeFive", "Image Export", "Type", 5, [](const CImageExportSettings& s) { return s.Type; }, 10},
        StoredCase{"TypePng", "Image Export", "Type", 75, [](const CImageExportSettings& s) { return s.Type; }, 75},
        StoredCase{"BitsSixteen", "Image Export", "Bits", 16, [](const CImageExportSettings& s) { return s.Bits; }, 24},
        StoredCase{"BitsEight", "Image Export", "Bits", 8, [](const CImageExportSettings& s) { return s.Bits; }, 8},
        StoredCase{"FolderSeven", "Image Export", "Folder", 7, [](const CImageExportSettings& s) { return s.Folder; }, 0},
        StoredCase{"KernelFour", "Sharpen\\ImageExport", "Kernel", 4,
                   [](const CImageExportSettings& s) { return int(s.Sharpen.Kernel); }, 3}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(ImageExportSettingsTest, PathEditEqualToPathIsRemovedAndFollowsPathWhenLoaded)
{
    CImageExportSettings settings;
    settings.Path = QStringLiteral("/srv/out");
    settings.PathEdit = QStringLiteral("/srv/other");
    // Saved first with two different paths so that the entry exists; otherwise its absence after
    // the second Save would not show that Save removes it.
    settings.Save();
    EXPECT_TRUE(ProfileEntryExists(m_section, QStringLiteral("PathEdit")));
    settings.PathEdit = settings.Path;
    settings.Save();
    EXPECT_FALSE(ProfileEntryExists(m_section, QStringLiteral("PathEdit")));
    // Changes Path alone, behind the settings object. With no PathEdit entry left, Load has to
    // take /srv/moved for both, and a stale copy of /srv/out would show here.
    WriteProfileString(m_section, QStringLiteral("Path"), QStringLiteral("/srv/moved"));
    CImageExportSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.PathEdit, QStringLiteral("/srv/moved"));
}

// Several values are chosen to differ from the defaults, such as TIFF for JPEG, kernel 5 for 3 and
// SameSize off, so a value that Save or Load drops comes back as its default and fails.
TEST_F(ImageExportSettingsTest, EveryValueComesBackAfterSaveAndLoad)
{
    CImageExportSettings settings;
    settings.Folder = HomeFolderPostfix;
    settings.OfKind(ImageKindFamily).Field = QStringLiteral("CODE");
    settings.OfKind(ImageKindFolder).OriginalFilename = NamingText;
    settings.OfKind(ImageKindFolder).FilenameText = QStringLiteral("@folder");
    settings.OfKind(ImageKindSubject).FilenamePre = QStringLiteral("pre-");
    // An empty extension is a valid setting and must be told apart from a missing entry, which
    // reads as "jpg".
    settings.FilenameExt = QString();
    settings.Type = ExportTypeTiff;
    settings.SameSize = false;
    settings.SizeX = 300;
    settings.Sharpen.On = true;
    settings.Sharpen.Kernel = 5;
    settings.TransparencyColor = 0x0000FF;
    settings.Save();
    CImageExportSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.Folder, HomeFolderPostfix);
    EXPECT_EQ(loaded.OfKind(ImageKindFamily).Field, QStringLiteral("CODE"));
    EXPECT_EQ(loaded.OfKind(ImageKindFolder).OriginalFilename, NamingText);
    EXPECT_EQ(loaded.OfKind(ImageKindFolder).FilenameText, QStringLiteral("@folder"));
    EXPECT_EQ(loaded.OfKind(ImageKindSubject).FilenamePre, QStringLiteral("pre-"));
    // The prefix was set for the subject kind alone; a key shared between kinds would bring "pre-"
    // back here as well.
    EXPECT_EQ(loaded.OfKind(ImageKindFamily).FilenamePre, QString());
    EXPECT_EQ(loaded.FilenameExt, QString());
    EXPECT_EQ(loaded.Type, ExportTypeTiff);
    EXPECT_FALSE(loaded.SameSize);
    EXPECT_EQ(loaded.SizeX, 300);
    EXPECT_TRUE(loaded.Sharpen.On);
    EXPECT_EQ(loaded.Sharpen.Kernel, 5);
    EXPECT_EQ(loaded.TransparencyColor, DWORD(0x0000FF));
    // Fixes the key names in the profile, the value's name followed by the kind's. Save and Load
    // could agree on other names and pass the checks above, yet miss entries in profiles that
    // already exist.
    EXPECT_TRUE(ProfileEntryExists(m_section, QStringLiteral("FieldFamily")));
    EXPECT_TRUE(ProfileEntryExists(m_section, QStringLiteral("FilenameTextFolder")));
}

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so can't stand in a
// function that returns one. A failure is recorded and the test carries on with whatever pointer
// came back.
ovuImage::ImagePtr Picture(const QImage& pixels)
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImageFromPixels(pixels, &picture), S_OK);
    return picture;
}

TEST(ComposeExportImage, ToAnotherSizeCutsTheCentredPartOfThatShapeAndResamples)
{
    // Red and blue bands at the sides lie outside the centred 900 x 1200 part.
    QImage pixels(1200, 1200, QImage::Format_RGB32);
    pixels.fill(Qt::green);
    // The bands cover columns 0 to 139 and 1060 to 1199, while the centred part is columns 150 to
    // 1049. The ten green columns between keep the resampling filter from drawing in a band's
    // colour at the edges.
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 140; ++x) {
            pixels.setPixel(x, y, qRgb(255, 0, 0));
            pixels.setPixel(1199 - x, y, qRgb(0, 0, 255));
        }
    ExportComposeOptions options;
    options.sameSize = false;
    options.width = 300;
    options.height = 400;
    options.dpi = 300;
    const ComposedExportImage result = ComposeExportImage(Picture(pixels), nullptr, nullptr, CCropScale(), options);
    ASSERT_FALSE(result.IsNull());
    EXPECT_EQ(result.pixels.size(), QSize(300, 400));
    EXPECT_EQ(result.dpi, 300);
    // The outermost columns matter most: had the whole square been squeezed into 300 x 400,
    // columns 0 and 299 would be red and blue.
    for (int x : {0, 1, 150, 298, 299}) {
        const QRgb c = result.pixels.pixel(x, 200);
        EXPECT_LT(qRed(c), 40) << x;
        EXPECT_LT(qBlue(c), 40) << x;
        EXPECT_GT(qGreen(c), 200) << x;
    }
    // The target's shape is 3:4, so the full height of 1200 goes with a width of 900, and (1200 -
    // 900) / 2 = 150 columns are left off at either side.
    EXPECT_EQ(CentredAspectRect(QSize(1200, 1200), 300, 400), QRect(150, 0, 900, 1200));
}

TEST(ComposeExportImage, ACentredPartThatAlreadyHasTheSizeIsCopiedPixelForPixel)
{
    // Pictures large enough that their pixels live in memory of their own, which is handed
    // back when the picture goes.
    const struct {
        const char* name;
        QSize picture;
        QSize target;
        // Half of what is cut away: (600 - 320) / 2 = 140 columns for the wide picture, and the
        // same in rows for the tall one.
        QPoint offset; // of the centred part
    } cases[] = {
        {"wide picture, narrower target", {600, 400}, {320, 400}, {140, 0}},
        {"tall picture, lower target", {400, 600}, {400, 320}, {0, 140}},
        {"the whole picture", {320, 400}, {320, 400}, {0, 0}},
    };
    // Stands outside the loop so that it is in place whenever a picture of any case is released.
    const exporttest::FreedMemoryScribbled scribbled;
    for (const auto& c : cases) {
        QImage pixels(c.picture, QImage::Format_RGB32);
        // Gives each position a colour of its own, so a shift by any amount shows. Red and green
        // repeat after 256, and blue tells the repeats apart: (44, 10) has blue 0, while (300, 10)
        // has the same red and green but blue 64.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16));
        ExportComposeOptions options;
        options.sameSize = false;
        options.width = c.target.width();
        options.height = c.target.height();
        // The picture's handle is a temporary that ends with this statement. The result must
        // therefore own its pixels; one that merely pointed into the picture would be read below
        // after the memory was handed back.
        const ComposedExportImage result = ComposeExportImage(Picture(pixels), nullptr, nullptr, CCropScale(), options);
        ASSERT_FALSE(result.IsNull()) << c.name;
        ASSERT_EQ(result.pixels.size(), c.target) << c.name;
        // The rows are read as 32-bit values below, which is right just for a format of that
        // layout, so a mismatch ends the test here.
        ASSERT_EQ(result.pixels.format(), QImage::Format_RGB32) << c.name;
        // Read here rather than inside Qt, so that a memory checker sees every read.
        int wrong = 0;
        for (int y = 0; y < c.target.height(); ++y) {
            // The raw values include the top byte, which QImage::pixel gives as 0xFF for this
            // format, so the copied rows must hold 0xFF there too.
            const auto* row = reinterpret_cast<const QRgb*>(result.pixels.constScanLine(y));
            for (int x = 0; x < c.target.width(); ++x)
                wrong += row[x] != pixels.pixel(x + c.offset.x(), y + c.offset.y());
        }
        // Counted first and checked once, since a misplaced copy could otherwise print up to
        // 128,000 failures for a case.
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(ComposeExportImage, WithoutMaskBackgroundOrTransparencyThePictureKeepsItsPixels)
{
    QImage pixels(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) % 256));
    const ComposedExportImage result =
        ComposeExportImage(Picture(pixels), nullptr, nullptr, CCropScale(), ExportComposeOptions());
    ASSERT_FALSE(result.IsNull());
    // QImage's comparison covers size and format as well as colours, so this also shows that the
    // default options neither scale nor convert.
    EXPECT_EQ(result.pixels, pixels);
    EXPECT_TRUE(result.alpha.isNull());
}

TEST(ComposeExportImage, TransparencyColourFillsWhatTheMaskHidesAndTheFileCarriesNoMask)
{
    QImage pixels(40, 20, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    QImage mask(40, 20, QImage::Format_Grayscale8);
    // In the mask 255 keeps a pixel and 0 hides it. The left half is hidden, and the probes at x =
    // 5 and x = 35 lie well away from the border at 20.
    mask.fill(255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            mask.setPixel(x, y, 0);
    ExportComposeOptions options;
    options.transparencyUse = true;
    options.transparencyColor = ColorRefToRgb(0x0000FF); // red as 0x00BBGGRR
    const ComposedExportImage result =
        ComposeExportImage(Picture(pixels), Picture(mask), nullptr, CCropScale(), options);
    ASSERT_FALSE(result.IsNull());
    EXPECT_EQ(result.pixels.pixel(5, 10), qRgb(255, 0, 0));
    EXPECT_EQ(result.pixels.pixel(35, 10), qRgb(255, 255, 255));
    EXPECT_TRUE(result.alpha.isNull());
}

TEST(ComposeExportImage, AMaskWithoutTransparencyStaysWithThePictureAsAlpha)
{
    QImage pixels(40, 20, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    QImage mask(40, 20, QImage::Format_Grayscale8);
    // Hides the whole picture, yet the pixels must stay blue: without a transparency colour the
    // mask is handed on in alpha and not painted into the picture.
    mask.fill(0);
    const ComposedExportImage result =
        ComposeExportImage(Picture(pixels), Picture(mask), nullptr, CCropScale(), ExportComposeOptions());
    ASSERT_FALSE(result.alpha.isNull());
    EXPECT_EQ(result.pixels.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(qGray(result.alpha.pixel(3, 3)), 0);
}

// Each pixel tells where it stands: red x, green y (pictures below 256 pixels a side).
QImage Coordinates(int width, int height)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixel(x, y, qRgb(x, y, 128));
    return pixels;
}

// The offsets are fractions of the picture's width and height, and the scale is the visible area
// as a multiple of the picture, so 2 shows twice as much. An aspect takes effect when aspectX is
// above zero; the defaults leave the trim off.
CCropScale Framing(double x, double y, double scale, LONG aspectX = 0, LONG aspectY = 0)
{
    CCropScale crop(x, y, scale);
    crop.HasTrim = aspectX > 0;
    crop.TrimX = aspectX;
    crop.TrimY = aspectY;
    return crop;
}

// Green 250 lies far above the 79 that the 100 x 80 coordinate picture reaches, so fill and
// picture can't be confused even within the tolerance.
constexpr QRgb kFill = qRgb(0, 250, 0);

struct Probe {
    QPoint at;     // in the framed picture
    QPoint source; // the picture's pixel shown there; (-1, -1): the fill colour
};

// Each probe follows one point of the frame back to the picture. Moved by 0.5, the 100-wide frame
// starts at column 50, so frame x 10 shows column 60 and x 55 would need column 105, which is
// fill. At scale 2 the visible area runs from column -50 to 150, so frame x 30 shows -50 + 2 * 30
// = 10. The square aspect cuts columns 10 to 89; moved by 0.2 it starts at 30, and frame x 75
// falls on 105, past the edge.
TEST(CropScaleWithFill, FramesThePictureAsTheCropSaysAndFillsPastItsEdges)
{
    const QPoint fill(-1, -1);
    const struct {
        const char* name;
        CCropScale crop;
        QSize framed;
        std::vector<Probe> probes;
    } cases[] = {
        // 100 x 80; the visible area moves half the width to the right: the right half is fill.
        {"moved past the right edge", Framing(0.5, 0, 1), {100, 80},
         {{{10, 10}, {60, 10}}, {{45, 70}, {95, 70}}, {{55, 10}, fill}, {{99, 79}, fill}}},
        {"moved past the top edge", Framing(0, -0.25, 1), {100, 80},
         {{{10, 5}, fill}, {{50, 18}, fill}, {{50, 22}, {50, 2}}, {{90, 79}, {90, 59}}}},
        // Twice the picture is visible: the picture at half size in the middle.
        {"zoomed out", Framing(0, 0, 2), {100, 80},
         {{{5, 5}, fill}, {{95, 75}, fill}, {{50, 40}, {50, 40}}, {{30, 24}, {10, 8}}}},
        {"inside the picture", Framing(0, 0, 0.5), {100, 80}, {{{0, 0}, {25, 20}}, {{50, 40}, {50, 40}}}},
        // A square cut from the landscape picture, centred in the frame; moved right, the
        // square follows the visible area past the picture's edge.
        {"aspect", Framing(0, 0, 1, 1, 1), {80, 80}, {{{0, 40}, {10, 40}}, {{79, 79}, {89, 79}}}},
        {"aspect moved past the edge", Framing(0.2, 0, 1, 1, 1), {80, 80},
         {{{0, 40}, {30, 40}}, {{65, 40}, {95, 40}}, {{75, 40}, fill}}},
    };
    const QImage picture = Coordinates(100, 80);
    for (const auto& c : cases) {
        const QImage framed = CropScaleWithFill(picture, c.crop, kFill);
        ASSERT_EQ(framed.size(), c.framed) << c.name;
        for (const Probe& p : c.probes) {
            const QRgb seen = framed.pixel(p.at);
            if (p.source == fill) {
                EXPECT_EQ(seen, kFill) << c.name << " at " << p.at.x() << "," << p.at.y();
            } else {
                // Scaling can blend neighbouring pixels, and these tell their position by colour,
                // so the tolerance amounts to two pixels. Fill is compared exactly.
                EXPECT_NEAR(qRed(seen), p.source.x(), 2) << c.name << " at " << p.at.x() << "," << p.at.y();
                EXPECT_NEAR(qGreen(seen), p.source.y(), 2) << c.name << " at " << p.at.x() << "," << p.at.y();
            }
        }
    }
    // A default crop must hand the picture back unchanged, without any loss from resampling.
    EXPECT_EQ(CropScaleWithFill(picture, CCropScale(), kFill), picture);
    // Moved by three widths, frame column 50 falls on column 350 of a picture 100 wide.
    EXPECT_TRUE(CropScaleWithFill(picture, Framing(3, 0, 1), kFill).pixel(50, 40) == kFill)
        << "a crop off the picture shows only the fill";
}

TEST(ComposeExportImage, TheMaskIsFramedWithThePictureAndThePartPastTheEdgeShowsTheFill)
{
    // The left half of the picture is masked out; the crop moves a quarter to the left, so
    // the frame's first quarter lies past the picture's edge.
    QImage pixels(80, 40, QImage::Format_RGB32);
    pixels.fill(qRgb(0, 0, 255));
    QImage mask(80, 40, QImage::Format_Grayscale8);
    mask.fill(255);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            mask.setPixel(x, y, 0);
    ExportComposeOptions options;
    options.transparencyUse = true;
    options.transparencyColor = qRgb(255, 0, 0);
    options.fill = kFill;
    // The frame starts at column -20. Frame columns 0 to 19 are past the edge, 20 to 59 show the
    // masked half and 60 to 79 the kept half. With an unframed mask, column 40 would come out
    // blue, since the mask's own column 40 is 255.
    const ComposedExportImage result =
        ComposeExportImage(Picture(pixels), Picture(mask), nullptr, Framing(-0.25, 0, 1), options);
    ASSERT_EQ(result.pixels.size(), QSize(80, 40));
    // Past the edge the fill must win over the transparency colour: there is no picture there for
    // the mask to hide.
    EXPECT_EQ(result.pixels.pixel(10, 20), kFill) << "past the edge";
    EXPECT_EQ(result.pixels.pixel(40, 20), qRgb(255, 0, 0)) << "masked out";
    EXPECT_EQ(result.pixels.pixel(70, 20), qRgb(0, 0, 255)) << "kept";
}

TEST(SharpenExportPixels, GivesThePixelsOfTheEnginesSharpening)
{
    QImage pixels(37, 23, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run, so a difference can be reproduced. The
    // arithmetic is unsigned and wraps by definition; the colours come from the upper three bytes,
    // as the low bits of such a generator repeat after short periods.
    std::uint32_t state = 7;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            pixels.setPixel(x, y, qRgb(int(state >> 24), int(state >> 16) & 0xFF, int(state >> 8) & 0xFF));
        }
    for (int kernel : {3, 5, 7})
        for (int strength : {50, 200}) {
            // Made anew for each pair because Sharpen changes the picture in place; reusing it
            // would sharpen pixels already sharpened.
            ovuImage::ImagePtr engine = Picture(pixels);
            ASSERT_EQ(std::dynamic_pointer_cast<ovuImage::IImageProcessing>(engine)->Sharpen(kernel, strength), S_OK);
            QImage ours = pixels;
            SharpenExportPixels(ours, kernel, strength);
            // Both sides must be RGB32, as images of different formats compare as unequal even
            // when their colours match.
            EXPECT_EQ(ours, BitmapToQImage(engine).convertToFormat(QImage::Format_RGB32)) << kernel << " " << strength;
        }
}

struct SaveCase {
    // Serves as the test's name and, once a leading "grey" is cut off, as the file's extension.
    const char* name;
    int type;
    int bits;
    bool byImageMagick; // Qt reads neither PCX nor these TARGA files
    bool keepsDpi;
};

void PrintTo(const SaveCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveExportImageTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveExportImageTest, WritesAFileThatAnotherReaderOpens)
{
    const SaveCase& c = GetParam();
    QTemporaryDir dir;
    ComposedExportImage image;
    image.pixels = QImage(41, 30, QImage::Format_RGB32);
    image.pixels.fill(qRgb(200, 40, 40));
    image.dpi = 200;
    QString extension = QString::fromUtf8(c.name);
    // Keeps the grey cases apart by test name while they share an extension: "greypng" is written
    // to out.png.
    if (extension.startsWith(QLatin1String("grey")))
        extension = extension.mid(4);
    const QString path = dir.filePath(QStringLiteral("out.%1").arg(extension));
    std::vector<int> progress;
    ASSERT_TRUE(SaveExportImage(path, image, c.type, c.bits, [&](int value) { progress.push_back(value); }));
    // Exactly one call at the start and one at the end, in that order; a saver that reports steps
    // between them has to change this too.
    EXPECT_EQ(progress, (std::vector<int>{0, 100}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()}) << "no partial file";
    if (c.byImageMagick) {
        // Comes after the checks on saving, so those still run on a machine without ImageMagick.
        if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
            GTEST_SKIP() << "ImageMagick's identify is not installed";
        QProcess identify;
        // Asks for width, height and the red value at (5, 5) on a scale of 0 to 255, parted by
        // spaces for the split below. The arguments reach the program as a list without a shell,
        // so the braces and brackets need no quoting.
        identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %[fx:int(255*p{5,5}.r)]"), path});
        ASSERT_TRUE(identify.waitForFinished(30000));
        const QStringList answer = QString::fromUtf8(identify.readAllStandardOutput()).split(QLatin1Char(' '));
        ASSERT_EQ(answer.size(), 3) << identify.readAllStandardError().toStdString();
        EXPECT_EQ(answer[0], QStringLiteral("41"));
        EXPECT_EQ(answer[1], QStringLiteral("30"));
        // In a grey file red equals the grey level: (200 * 11 + 40 * 16 + 40 * 5) / 32 = 95 by
        // qGray's weights.
        EXPECT_NEAR(answer[2].toInt(), c.bits == 8 ? qGray(qRgb(200, 40, 40)) : 200, 3);
        return;
    }
    QImageReader reader(path);
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(read.size(), QSize(41, 30));
    const QRgb c0 = read.pixel(5, 5);
    if (c.bits == 8) {
        EXPECT_TRUE(read.isGrayscale());
        EXPECT_NEAR(qRed(c0), qGray(qRgb(200, 40, 40)), 3);
    } else {
        // JPEG is lossy, hence a few levels of tolerance.
        EXPECT_NEAR(qRed(c0), 200, 4);
        EXPECT_NEAR(qGreen(c0), 40, 4);
    }
    if (c.keepsDpi) {
        // The resolution is kept in whole dots per metre: 200 dpi is about 7874.02, read back as
        // 7874, which gives a little under 200 again.
        EXPECT_NEAR(read.dotsPerMeterX() * 0.0254, 200, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SaveExportImageTest,
                         ::testing::Values(SaveCase{"jpg", ExportTypeJpeg, 24, false, true},
                                           SaveCase{"png", ExportTypePng, 24, false, true},
                                           SaveCase{"greypng", ExportTypePng, 8, false, true},
                                           SaveCase{"tif", ExportTypeTiff, 24, false, true},
                                           SaveCase{"bmp", ExportTypeBmp, 24, false, true},
                                           SaveCase{"tga", ExportTypeTga, 24, true, false},
                                           SaveCase{"greytga", ExportTypeTga, 8, true, false},
                                           SaveCase{"pcx", ExportTypePcx, 24, true, false},
                                           SaveCase{"greypcx", ExportTypePcx, 8, true, false},
                                           SaveCase{"pct", ExportTypePict, 24, true, false},
                                           SaveCase{"greypct", ExportTypePict, 8, true, false}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(SaveExportImage, ATypeWithoutWriterOrAnUnwritablePathFailsAndLeavesNoFile)
{
    QTemporaryDir dir;
    ComposedExportImage image;
    image.pixels = QImage(8, 8, QImage::Format_RGB32);
    image.pixels.fill(Qt::red);
    EXPECT_FALSE(SaveExportImage(dir.filePath(QStringLiteral("a.xyz")), image, 99, 24));
    // The folder "missing" does not exist, and saving must fail rather than create it, which is
    // why the listing below counts folders too.
    EXPECT_FALSE(SaveExportImage(dir.filePath(QStringLiteral("missing/a.jpg")), image, ExportTypeJpeg, 24));
    // Without NoDotAndDotDot the entries "." and ".." would keep the list from ever being empty.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// Wide rows give their packed length as a word; runs and literals both occur.
TEST(SaveExportImage, AWidePictFileKeepsEveryPixel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    QTemporaryDir dir;
    ComposedExportImage image;
    image.pixels = QImage(320, 24, QImage::Format_RGB32);
    // The first 100 pixels of a row are equal and make a run; after them red changes with every
    // pixel, which gives literals. Blue reaches 23 * 10 = 230 and stays within a byte.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 320; ++x)
            image.pixels.setPixel(x, y, x < 100 ? qRgb(10, 20, 30) : qRgb(x % 256, (x * y) % 256, y * 10));
    image.dpi = 300;
    const QString pict = dir.filePath(QStringLiteral("wide.pct"));
    ASSERT_TRUE(SaveExportImage(pict, image, ExportTypePict, 24));
    const QString png = dir.filePath(QStringLiteral("wide.png"));
    QProcess convert;
    // PNG is lossless, so any difference in the comparison below comes from the PICT file or its
    // reading and not from this step.
    convert.start(QStringLiteral("convert"), {pict, png});
    ASSERT_TRUE(convert.waitForFinished(30000));
    // Checked before the PNG is opened, so a refused file is reported in the converter's own words
    // instead of as an empty picture.
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    const QImage read = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(read.size(), image.pixels.size());
    EXPECT_EQ(read, image.pixels);
}

} // namespace
