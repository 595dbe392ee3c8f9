// What a thumbnail cell shows besides the picture: the backdrop where the crop leaves room,
// backgrounds and masks, face frames, the crop tool's guides, the file-name strip and the
// corners of the retouch filter. Each case reads the pixels of a drawn cell.

#include "imagesjob.h"

#include "controls/dialogunits.h"
#include "document/resources/aspectratios.h"
#include "foundation/geometry.h"
#include "support/picturedprompts.h"
#include "support/screenshot.h"

#include <algorithm>

using namespace imagestest;

namespace {

// Starts at 0,0 and sets the size of the image Draw paints into, so cell coordinates from the view
// double as pixel coordinates. A shifted origin would put the sampled points beside what was
// drawn.
const QRect kCell(0, 0, 320, 280);

// Compares channel by channel and ignores alpha. The bound is inclusive: with the default, a
// channel off by 28 passes and one off by 29 fails.
bool Near(QColor a, QColor b, int tolerance = 28)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The white or light grey of the hatched backdrop.
bool IsBackdrop(QColor c)
{
    // The 0xC0 floor also keeps out the 0x80 grey that Draw fills with, so a pixel the cell never
    // painted can't pass for backdrop.
    return c.red() == c.green() && c.green() == c.blue() && c.red() >= 0xC0;
}

// Takes the pixels through a file because the picture is read with LoadFile. Qt picks the format
// from the suffix; the callers use .png, which is lossless, so flat colours come back exactly. It
// throws because gtest's ASSERT macros can't be used in a function that returns a value.
ovuImage::ImagePtr Loaded(const QImage& pixels, const QString& file)
{
    if (!pixels.save(file))
        throw std::runtime_error("no picture file");
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK || picture->LoadFile(file, 0) != S_OK)
        throw std::runtime_error("no picture");
    return picture;
}

// Every ratio comes out switched on; a test that needs one off clears IsOn afterwards. The colour
// holds red in its lowest byte, so 0x0000FF is drawn as pure red.
CAspectRatioList Ratios(std::initializer_list<std::pair<QSize, DWORD>> ratios)
{
    CAspectRatioList list;
    for (const auto& [size, colour] : ratios) {
        CAspectRatio ratio;
        ratio.X = size.width();
        ratio.Y = size.height();
        ratio.Color = colour;
        ratio.IsOn = true;
        list.Append(ratio);
    }
    return list;
}

// Positions and sizes are fractions of the picture, and x and y give the middle of the capture: x
// 0.25 puts the frame's centre a quarter of the way across. The right eye is the same for every
// face, so only the left eye can change how a frame is judged.
CImageFace Face(double x, double y, LONG eyeState, double eyeScore)
{
    CImageFace face;
    face.CaptureX = x;
    face.CaptureY = y;
    face.CaptureCX = 0.25;
    face.CaptureCY = 0.3;
    face.LeftEyeEstimate = {eyeState, eyeScore};
    face.RightEyeEstimate = {1, 0.9};
    return face;
}

// Runs each case against one kind of store, with a fresh job of two images in a view. Tests change
// the document, the options or the tool, then call Draw and compare single pixels at points worked
// out from Visible. ColourOf(1) is the colour expected where the first image's picture shows.
class ThumbnailDrawing : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        ASSERT_TRUE(m_files.isValid());
        m_job = std::make_unique<ImagesJob>(GetParam());
        m_ids = m_job->AddImages(2);
        // With no ratios the cell shows the picture in its own 4:3 shape, the starting point the
        // tests measure from.
        Document().SetAspectRatios(ImageTypeIndividual, CAspectRatioList());
        // These options live outside the job and tests change them, so they are set again here. A
        // file-name strip or a filter corner left on would cover pixels that other tests sample.
        GetOptions().FaceLinesOn = true;
        GetOptions().ViewImageTags = false;
        GetOptions().ImagesFilter = 0;
        // Copied before a test can write through Current(), which the head guide test does.
        m_savedGuide = HeadGuideSettings::Current();
        m_job->ShowView(2, 1);
        ASSERT_TRUE(m_job->DrawAllPictures());
    }
    void TearDown() override
    {
        HeadGuideSettings::Current() = m_savedGuide;
        m_job.reset();
    }

    CTheDocument& Document() { return m_job->Document(); }
    CImagesView& View() { return m_job->View(); }
    // Most tests change only this first image. The second one shows that a change stays with its
    // own image, and gives a second cell for the damaged-picture test.
    const CObjectID& Image() const { return m_ids.first(); }

    // A change of the image drops its thumbnail; the view makes it again.
    void EnsurePicture() { ASSERT_TRUE(m_job->DrawAllPictures()); }

    QImage Draw()
    {
        // Must come before the painting: the change a test has just made may have dropped the
        // thumbnail, and the cell would then have no picture to draw.
        EnsurePicture();
        QImage out(kCell.size(), QImage::Format_RGB32);
        // A mid grey darker than any backdrop shade, so places the cell leaves unpainted can be
        // told from the hatching.
        out.fill(QColor(0x80, 0x80, 0x80));
        QPainter painter(&out);
        EXPECT_TRUE(View().DrawImageCell(painter, kCell, Image(), false));
        return out;
    }
    QSize Picture()
    {
        EnsurePicture();
        return View().GetThumbnails().Find(Image()).size();
    }
    // Worked out anew on each call, because the result depends on the ratios and the tool in
    // force. Read it after changing either; a rectangle kept from before no longer matches the
    // drawn cell.
    QRect Visible() { return View().GetVisibleRect(kCell, Picture()); }
    QString File(const QString& name) const { return m_files.filePath(name); }

    QTemporaryDir m_files;
    std::unique_ptr<ImagesJob> m_job;
    QList<CObjectID> m_ids;
    HeadGuideSettings m_savedGuide;
};

TEST_P(ThumbnailDrawing, ShowsTheWidestSwitchedOnRatioWithoutACropToolAndThePictureWithIt)
{
    // The checks below only mean something for a 4:3 picture, so the test stops here if the
    // thumbnail has another shape.
    ASSERT_NEAR(double(Picture().width()) / Picture().height(), 4.0 / 3, 0.02);
    EXPECT_NEAR(double(Visible().width()) / Visible().height(), 4.0 / 3, 0.02) << "no ratio: the picture's own";
    CAspectRatioList ratios = Ratios({{QSize(1, 1), 0xFF}, {QSize(3, 2), 0xFF00}});
    // 3:2 is wider than 1:1, so if ratios that are off still counted, the visible part would come
    // out 3:2 and not square.
    ratios.Ratios[1].IsOn = false;
    Document().SetAspectRatios(ImageTypeIndividual, ratios);
    EXPECT_EQ(Visible().width(), Visible().height()) << "the switched-on square";
    // The square shows the middle of the picture: no backdrop at its sides.
    const QImage drawn = Draw();
    const QRect visible = Visible();
    EXPECT_TRUE(Near(drawn.pixelColor(visible.left() + 3, visible.center().y()), ColourOf(1)));
    View().SetTool(CImagesView::ToolCrop);
    EXPECT_NEAR(double(Visible().width()) / Visible().height(), 4.0 / 3, 0.02) << "the crop tool shows it whole";
}

struct CropCase {
    const char* name;
    bool background;
};
void PrintTo(const CropCase& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(ThumbnailDrawing, APictureMovedRightShowsTheBackdropOrTheBackgroundOnItsLeft)
{
    for (const CropCase c : {CropCase{"Backdrop", false}, CropCase{"Background", true}}) {
        // Takes away any background so that each pass starts without one, whatever the order of
        // the cases.
        Document().ClearImageBackground(Image());
        if (c.background) {
            QImage green(60, 40, QImage::Format_RGB32);
            green.fill(Qt::green);
            const CObjectID id = Document().AddBackground(Loaded(green, File(QStringLiteral("green.png"))), u"green.png", nullptr);
            Document().SetImageBackground(Image(), id);
            // Assigning a background and showing it are separate settings; both are needed before
            // it appears in the cell.
            Document().SetImageBackgroundOn(Image(), true);
        }
        // The 0.5 moves the picture right far enough to uncover the point a quarter of the way
        // across, while the point at three quarters stays covered.
        Document().SetImageCropScale(Image(), CCropScale(0.5, 0, 1), CObjectID());
        const QImage drawn = Draw();
        const QRect visible = Visible();
        const QColor left = drawn.pixelColor(visible.left() + visible.width() / 4, visible.center().y() + 20);
        const QColor right = drawn.pixelColor(visible.left() + visible.width() * 3 / 4, visible.center().y() + 20);
        if (c.background)
            EXPECT_TRUE(Near(left, Qt::green)) << c.name << " " << left.name().toStdString();
        else
            EXPECT_TRUE(IsBackdrop(left)) << c.name << " " << left.name().toStdString();
        EXPECT_TRUE(Near(right, ColourOf(1))) << c.name << " " << right.name().toStdString();
    }
}

TEST_P(ThumbnailDrawing, AMaskShowsThePictureWhereBlackAndTheBackdropWhereWhite)
{
    QImage mask(80, 60, QImage::Format_RGB32);
    mask.fill(Qt::white);
    // The unnamed painter is destroyed at the end of this statement, so painting is finished
    // before the mask is saved. The right half, columns 40 to 79, turns black: the sample at 1/4
    // meets column 20, which is white, and the one at 3/4 meets column 60, which is black.
    QPainter(&mask).fillRect(40, 0, 40, 60, Qt::black);
    const CObjectID id = Document().AddMask(Loaded(mask, File(QStringLiteral("mask.png"))), u"mask.png");
    Document().SetImageMask(Image(), id);
    Document().SetImageMaskOn(Image(), true);
    const QImage drawn = Draw();
    const QRect visible = Visible();
    const int y = visible.center().y() + 20;
    EXPECT_TRUE(IsBackdrop(drawn.pixelColor(visible.left() + visible.width() / 4, y)));
    EXPECT_TRUE(Near(drawn.pixelColor(visible.left() + visible.width() * 3 / 4, y), ColourOf(1)));

    // The mask stays assigned and is only switched off, so this shows that the switch alone brings
    // the hidden half back.
    Document().SetImageMaskOn(Image(), false);
    EXPECT_TRUE(Near(Draw().pixelColor(visible.left() + visible.width() / 4, y), ColourOf(1))) << "mask off";
}

struct FaceCase {
    const char* name;
    bool linesOn;
    LONG eyeState;
    double eyeScore;
    QColor frame; // invalid: no frame drawn
};
void PrintTo(const FaceCase& c, std::ostream* out)
{
    *out << c.name;
}

// A red frame needs both an eye state of 0 and a high enough score. 0.5 is enough and 0.05 is not,
// while state -1 stays teal even at 0.9.
TEST_P(ThumbnailDrawing, FaceFramesAreRedOnlyForEyesJudgedClosed)
{
    const QColor red(0xFF, 0x40, 0x40);
    const QColor teal(0x20, 0xBE, 0xBE);
    const FaceCase cases[] = {
        {"EyeClosed", true, 0, 0.5, red},
        {"EyeClosedBelowThreshold", true, 0, 0.05, teal},
        {"EyeUnknown", true, -1, 0.9, teal},
        {"LinesOff", false, 0, 0.5, QColor()},
    };
    const DialogBaseUnits units = GetDialogBaseUnits();
    for (const FaceCase& c : cases) {
        GetOptions().FaceLinesOn = c.linesOn;
        // Replaces the faces of the previous pass, which is why exactly one is expected each time.
        Document().SetImageFaces(Image(), {Face(0.5, 0.5, c.eyeState, c.eyeScore)});
        EnsurePicture();
        // The rectangles are reported whether or not the lines are drawn, so the LinesOff case
        // also finds one face and knows where to look for the missing frame.
        const auto faces = View().GetCellFaces(kCell, Image());
        ASSERT_EQ(faces.size(), 1) << c.name;
        // The frame is drawn outside the face's rectangle, by one dialog unit each way. With base
        // units of 8 by 16 that is 2 pixels left and 2 up. Right and bottom stay as they are,
        // since only the top left corner is read.
        const QRect frame = faces.first().second.adjusted(-units.x / 4, -units.y / 8, 0, 0);
        const QColor corner = Draw().pixelColor(frame.topLeft());
        if (c.frame.isValid())
            EXPECT_EQ(corner, c.frame) << c.name << " " << corner.name().toStdString();
        else
            EXPECT_TRUE(Near(corner, ColourOf(1))) << c.name << " " << corner.name().toStdString();
    }
}

TEST_P(ThumbnailDrawing, TheFacesOfAPictureLieWhereTheirCaptureIs)
{
    Document().SetImageFaces(Image(), {Face(0.25, 0.5, 1, 0), Face(0.75, 0.5, 1, 0)});
    EnsurePicture();
    const auto faces = View().GetCellFaces(kCell, Image());
    ASSERT_EQ(faces.size(), 2);
    const QRect visible = Visible();
    // The tolerance of 2 pixels allows for rounding when fractions of the picture become whole
    // pixels.
    EXPECT_NEAR(faces.at(0).second.center().x(), visible.left() + visible.width() / 4, 2);
    EXPECT_NEAR(faces.at(1).second.center().x(), visible.left() + visible.width() * 3 / 4, 2);
    EXPECT_NEAR(faces.at(1).second.width(), visible.width() / 4, 2);
    EXPECT_TRUE(View().GetCellFaces(kCell, m_ids.at(1)).isEmpty());
}

TEST_P(ThumbnailDrawing, TheRetouchFilterMarksRetouchedImagesInTheirCorner)
{
    Document().AddImageRetouch(Image());
    // Job files keep no retouches: their images never get the corner.
    const bool retouched = Document().IsImageRetouched(Image());
    // Fixes which store is expected to keep the retouch. Without it, a database that lost the
    // retouch would pass the loop below as an image that needs no corner.
    ASSERT_EQ(retouched, GetParam().kind == CTheDocument::StoreSql);
    for (int filter : {9, 0}) {
        GetOptions().ImagesFilter = filter;
        const QColor corner = Draw().pixelColor(Visible().topLeft() + QPoint(2, 2));
        if (filter == 9 && retouched)
            EXPECT_EQ(corner, QColor(0x40, 0x40, 0xC0));
        else
            EXPECT_TRUE(Near(corner, ColourOf(1))) << "no corner without the retouch filter";
    }
}

TEST_P(ThumbnailDrawing, TheHeadGuideLightensOutsideItsOvalUnlessThePictureHasTwoFaces)
{
    CAspectRatioList ratios;
    ratios.HeadGuide.IsOn = true;
    Document().SetAspectRatios(ImageTypeIndividual, ratios);
    HeadGuideSettings::Current().FadeOn = true;
    HeadGuideSettings::Current().FadeAmount = 60;
    // Without an outline, and with the face frames off as well, the fade is the only thing that
    // can change the sampled pixels.
    HeadGuideSettings::Current().LineType = HeadGuideSettings::LineNone;
    GetOptions().FaceLinesOn = false;
    View().SetTool(CImagesView::ToolCrop);
    // Read after the crop tool is set, since the tool decides how much of the picture is visible.
    const QRect visible = Visible();
    // A point near the bottom left corner, well away from the oval; the next one lies on the
    // centre line, 70 % of the way down, and must stay unfaded.
    const QPoint outside = visible.topLeft() + QPoint(3, visible.height() - 4);
    const QPoint inside(visible.center().x(), visible.top() + visible.height() * 70 / 100);
    const int n = 153; // 60 % of 255
    // Blends a channel towards white by n parts of 255, in whole numbers. With n at 153, 0 becomes
    // 153, 100 becomes 100 * 102 / 255 + 153 = 193, and 255 stays 255.
    const auto lift = [n](int v) { return v * (255 - n) / 255 + n; };
    const QColor picture = Draw().pixelColor(inside);
    EXPECT_TRUE(Near(picture, ColourOf(1)));
    const QColor shaded = Draw().pixelColor(outside);
    // Starts from the colour actually drawn inside the oval, not from ColourOf(1), so the
    // picture's own deviation drops out and a tolerance of 4 is enough.
    EXPECT_TRUE(Near(shaded, QColor(lift(picture.red()), lift(picture.green()), lift(picture.blue())), 4))
        << shaded.name().toStdString();

    Document().SetImageFaces(Image(), {Face(0.25, 0.5, 1, 0), Face(0.75, 0.5, 1, 0)});
    EXPECT_TRUE(Near(Draw().pixelColor(outside), ColourOf(1))) << "two faces: no guide";
}

TEST_P(ThumbnailDrawing, TheCropToolDrawsEachRatioGuideAndAnArrowWhereItLeavesThePicture)
{
    // Solid lines have no gaps, so one pixel on a guide's edge is enough to find it.
    GetOptions().SolidARLines = true;
    Document().SetAspectRatios(ImageTypeIndividual, Ratios({{QSize(1, 1), 0x0000FF}}));
    View().SetTool(CImagesView::ToolCrop);
    const QRect visible = Visible();
    // The visible part is 4:3, so the square is limited by its height and leaves picture on its
    // left and right, where the side arrows would go.
    const QRect guide = ScaleToFit(visible, 1, 1);
    QImage drawn = Draw();
    EXPECT_EQ(drawn.pixelColor(guide.left(), guide.center().y() + 30), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(guide.right(), guide.center().y() + 30), QColor(Qt::red));
    // Centred, the square lies inside the picture: no arrows.
    EXPECT_FALSE(drawn.pixelColor(guide.left() - 4, guide.center().y()) == QColor(Qt::white));

    Document().SetImageCropScale(Image(), CCropScale(0.5, 0, 1), CObjectID());
    drawn = Draw();
    // Ten vertical dialog units: 20 pixels with a base unit of 16. The left sample then lies 14
    // pixels outside the square.
    const int margin = GetDialogBaseUnits().y * 10 / 8;
    const QPoint inArrow(guide.left() - margin + 6, guide.top() + guide.height() / 2);
    EXPECT_EQ(drawn.pixelColor(inArrow), QColor(Qt::white)) << "left arrow";
    // The 7 mirrors the 6 on the left: the square's last column is left + width - 1, so both
    // samples lie margin - 6 pixels outside its edge.
    const QPoint rightArrow(guide.left() + guide.width() + margin - 7, guide.top() + guide.height() / 2);
    EXPECT_NE(drawn.pixelColor(rightArrow), QColor(Qt::white)) << "the picture still covers the right";
}

TEST_P(ThumbnailDrawing, TheArrowsFollowThePicturesRotation)
{
    GetOptions().SolidARLines = true;
    Document().SetAspectRatios(ImageTypeIndividual, Ratios({{QSize(1, 1), 0x0000FF}}));
    View().SetTool(CImagesView::ToolCrop);
    const QRect guide = ScaleToFit(Visible(), 1, 1);
    const int margin = GetDialogBaseUnits().y * 10 / 8;
    const QPoint topArrow(guide.left() + guide.width() / 2, guide.top() - margin + 6);
    const QPoint bottomArrow(topArrow.x(), guide.top() + guide.height() + margin - 7);
    const QPoint leftArrow(guide.left() - margin + 6, guide.top() + guide.height() / 2);
    // Makes sure the spot isn't white to begin with; otherwise the checks after the rotation would
    // prove nothing.
    ASSERT_NE(Draw().pixelColor(topArrow), QColor(Qt::white)) << "upright, the square lies within the picture";

    // Turned by 10 degrees, the square's corners leave the 4:3 picture above and below
    // (60 x cos 10 + 60 x sin 10 = 69.5 of a half height of 60) but not at the sides (of 80).
    for (const int rotation : {100, -100}) {
        // The call takes a change, not a target, in tenths of a degree. From upright the first
        // pass turns by 100 and the second by -100 - 100 = -200, which ends 10 degrees the other
        // way.
        Document().SetImageRotation(Image(), rotation - Document().GetImageRotation(Image()));
        const QImage drawn = Draw();
        EXPECT_EQ(drawn.pixelColor(topArrow), QColor(Qt::white)) << rotation;
        EXPECT_EQ(drawn.pixelColor(bottomArrow), QColor(Qt::white)) << rotation;
        EXPECT_NE(drawn.pixelColor(leftArrow), QColor(Qt::white)) << rotation;
    }
}

TEST_P(ThumbnailDrawing, TheFileNameStripLiftsThePixelsUnderIt)
{
    const QRect visible = Visible();
    // A row just above the lowest 2.5 dialog units of the picture. With a base unit of 16 that is
    // 5 pixels plus 2, so 7 up from the bottom.
    const int row = visible.top() + visible.height() - int(GetDialogBaseUnits().y * 2.5 / 8) - 2;
    // Draws the cell again on each call, so the same count can be taken before and after the
    // option changes.
    const auto lifted = [&] {
        const QImage drawn = Draw();
        int count = 0;
        for (int x = visible.left(); x < visible.left() + visible.width(); ++x) {
            const QColor c = drawn.pixelColor(x, row);
            // Adds 1 for a pixel whose darkest channel is at least 224, which only near-white
            // pixels reach.
            count += std::min({c.red(), c.green(), c.blue()}) >= 224;
        }
        return count;
    };
    // The darkest channel can't exceed blue, so with blue below 224 the bare picture counts as
    // zero and each counted pixel must come from the strip.
    ASSERT_LT(ColourOf(1).blue(), 224);
    EXPECT_EQ(lifted(), 0);
    GetOptions().ViewImageTags = true;
    EXPECT_GT(lifted(), 20) << "the strip's row";
}

TEST_P(ThumbnailDrawing, ABlankImageDrawsNothingInEitherPass)
{
    const CImageProcessing processing;
    const CObjectID blank = Document().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, &processing);
    QImage out(kCell.size(), QImage::Format_RGB32);
    // The image isn't filled first because only the return values are checked, never its pixels.
    QPainter painter(&out);
    EXPECT_FALSE(View().DrawImageCell(painter, kCell, blank, true));
    EXPECT_FALSE(View().DrawImageCell(painter, kCell, blank, false));
}

// A mask and a background preview whose stored pictures are damaged are left out of the
// cells (the picture shows unmasked over the backdrop), and the view says why once for each,
// in words naming the image, however many cells show without them.
TEST_P(ThumbnailDrawing, AMaskAndABackgroundLeftOutAsDamagedAreSaidOnceEach)
{
    QImage maskPixels(80, 60, QImage::Format_RGB32);
    maskPixels.fill(Qt::white);
    QPainter(&maskPixels).fillRect(40, 0, 40, 60, Qt::black);
    const CObjectID mask = Document().AddMask(Loaded(maskPixels, File(QStringLiteral("mask.png"))), u"mask.png");
    QImage green(60, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    const CObjectID background =
        Document().AddBackground(Loaded(green, File(QStringLiteral("green.png"))), u"green.png", nullptr);
    // Both images share one mask and one background, so two cells run into the same damage. That
    // is what would give repeated messages if each cell reported for itself.
    for (const CObjectID& image : m_ids) {
        Document().SetImageMask(image, mask);
        Document().SetImageMaskOn(image, true);
        Document().SetImageBackground(image, background);
        Document().SetImageBackgroundOn(image, true);
    }
    // Has to exist before the list opens again, so that no message raised by the reopened list is
    // missed.
    testsupport::PicturedPrompts prompts(QStringLiteral("imagesview-left-out-") + QString::fromLatin1(GetParam().name));
    // The pictures are damaged while the list is closed, so that the reopened list has to meet
    // them in their damaged state.
    View().CloseList();
    m_job->DamageStoredMask(mask);
    m_job->DamageStoredBackgroundPreview(background);
    View().OpenList();

    Document().SetImageCropScale(Image(), CCropScale(0.5, 0, 1), CObjectID());
    const QImage drawn = Draw();
    const QRect visible = Visible();
    const int y = visible.center().y() + 20;
    EXPECT_TRUE(IsBackdrop(drawn.pixelColor(visible.left() + visible.width() / 8, y))) << "no background";
    // With the picture moved half its width to the right, 5/8 of the visible part is the picture's
    // own 1/8. That lies in the mask's white half, which a working mask would hide.
    EXPECT_TRUE(Near(drawn.pixelColor(visible.left() + visible.width() * 5 / 8, y), ColourOf(1))) << "no mask";
    QImage other(kCell.size(), QImage::Format_RGB32);
    QPainter painter(&other);
    // Only here to bring the second image's cell to the damaged pictures; its pixels aren't read.
    // The Draw after it repeats the first cell, which must not add a message either.
    View().DrawImageCell(painter, kCell, m_ids[1], false);
    Draw();
    // Lets pending events run before the messages are read.
    QCoreApplication::processEvents();

    // Each once, a line each of one box, in the order the cells met them.
    ASSERT_EQ(prompts.texts.size(), 1) << prompts.texts.join(QLatin1String("\n--\n")).toStdString();
    const QStringList lines = prompts.texts[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << prompts.texts[0].toStdString();
    // Counts the lines with the given start that end in a full stop. The reason for the damage in
    // between is left open, as its wording isn't part of what is tested.
    const auto said = [&](const QString& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& text) { return text.startsWith(start) && text.endsWith('.'); });
    };
    const int number = Document().GetImageNumber(Image());
    const int otherNumber = Document().GetImageNumber(m_ids[1]);
    const QString maskWords = QStringLiteral(": the stored picture of mask \"mask.png\" is damaged: ");
    const QString backgroundWords = QStringLiteral(": the stored picture of background \"green.png\" is damaged: ");
    // Which image is named depends on the cell that met the damage first, so either number is
    // accepted. The sum must be 1: 0 means nothing was said, 2 that both cells spoke up.
    EXPECT_EQ(said(QStringLiteral("Left out the mask of image %1").arg(number) + maskWords) +
                  said(QStringLiteral("Left out the mask of image %1").arg(otherNumber) + maskWords),
              1)
        << prompts.texts[0].toStdString();
    EXPECT_EQ(said(QStringLiteral("Left out the background of image %1").arg(number) + backgroundWords) +
                  said(QStringLiteral("Left out the background of image %1").arg(otherNumber) + backgroundWords),
              1)
        << prompts.texts[0].toStdString();
}

// Runs every case once per store and ends the test's name with the store's name. The SQL runs skip
// themselves in SetUp when no server is found.
INSTANTIATE_TEST_SUITE_P(Stores, ThumbnailDrawing, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// The overlays as a user sees them: guides, head guide and an arrow in the crop tool, face
// frames (one with an eye closed), file names and the retouch corners.
TEST(ImagesViewScreenshot, OverlaysInTheCells)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(6, QSize(240, 180));
    CTheDocument& document = job.Document();
    CAspectRatioList ratios = Ratios({{QSize(5, 4), 0x00FFFF}, {QSize(1, 1), 0xFF00FF}});
    ratios.HeadGuide.IsOn = true;
    document.SetAspectRatios(ImageTypeIndividual, ratios);
    GetOptions().ViewImageTags = true;
    GetOptions().ImagesFilter = 9;
    GetOptions().FaceLinesOn = true;
    document.SetImageFaces(ids.at(0), {Face(0.5, 0.45, 1, 0)});
    // The first face has a left eye of state 0 with a score of 0.8, which gives a red frame beside
    // a teal one. Having two faces, this image also shows its cell without the head guide.
    document.SetImageFaces(ids.at(1), {Face(0.3, 0.45, 0, 0.8), Face(0.7, 0.45, 1, 0)});
    document.AddImageRetouch(ids.at(2));
    // Moves the picture off centre, so that a guide reaches past its edge and gets an arrow.
    document.SetImageCropScale(ids.at(3), CCropScale(0.3, 0.1, 1.1), CObjectID());
    job.ShowView(3, 2, QSize(1000, 760));
    job.View().SetTool(CImagesView::ToolCrop);
    ASSERT_TRUE(job.DrawAllPictures());
    // Repaints the list and lets pending events run, so the screenshot shows the finished cells.
    job.List().RedrawNow();
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("imagesview-overlays"));
}

} // namespace
