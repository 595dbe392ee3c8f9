// Drawing design objects through a mapping: every kind rendered into a picture at two
// resolutions and read back at known points, effects, masks, the colour hook, the holder
// access brackets, unreadable pictures and drawing onto a PDF.

#include "imaging/objects/effects.h"
#include "imaging/objects/kinds.h"
#include "objecthelpers.h"
#include "picturehelpers.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace ovuImage;
using objecttest::Object;
using objecttest::As;

namespace {

// A root composite of the page size in inches.
ImageObjectPtr Page(double width, double height)
{
    // The EXPECT checks record a failure without leaving the helper, so a root is returned even if
    // setting its frame fails.
    ImageObjectPtr root = Object(KIND_COMPOSITE);
    EXPECT_EQ(root->SetFrame(TOvuSize{UNITS_INCH, width, height, 0}), S_OK);
    return root;
}

// Adds the object to the composite at the given frame. ASSERT_EQ leaves only this helper when the
// insert fails; the calling test is marked as failed but keeps running.
void Place(const ImageObjectPtr& root, const ImageObjectPtr& object, const OvuFrame& frame)
{
    ASSERT_EQ(As<IImageComposite>(root)->Insert(VARIANT(), QString(), &frame, nullptr, object), S_OK);
}

// Positions are centres, not corners, and the angle counts whole turns. Inches(0.5, 0.5, 0.5, 0.5)
// covers 0.25 to 0.75 on both axes, and an angle of 0.25 is a quarter turn.
OvuFrame Inches(double cx, double cy, double w, double h, double angle = 0)
{
    return OvuFrame{UNITS_INCH, cx, cy, w, h, angle};
}

// Maps the whole page onto the device rectangle and draws it once. The root's own frame gives the
// size, so the device rectangle should have the page's proportions; otherwise the content is
// stretched.
void DrawPage(QPainter* painter, const ImageObjectPtr& root, const QRect& device, LONG flags,
              IRenderIcmCallback* icm = nullptr)
{
    TOvuSize size;
    root->GetFrame(&size);
    // Frames are centred, so a centre at half the size puts the page's top left corner at the
    // origin, where the objects' positions are counted from.
    const OvuFrame logical{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, device);
    if (icm)
        EXPECT_EQ(As<IRenderIcm>(root)->DrawIcm(painter, mapping, logical, ObjectAttributes{1, logical}, flags, icm),
                  S_OK);
    else
        EXPECT_EQ(root->Draw(painter, mapping, logical, ObjectAttributes{1, logical}, flags), S_OK);
}

// Draws the page into a new picture of its size at the given resolution. The white ground matters
// to the tests: a point that reads white is one where nothing was drawn.
QImage Render(const ImageObjectPtr& root, double dpi, LONG flags = 0, IRenderIcmCallback* icm = nullptr)
{
    TOvuSize size;
    root->GetFrame(&size);
    // A 2 x 1 inch page becomes 192 x 96 pixels at 96 dpi and 600 x 300 at 300 dpi.
    QImage image(qRound(size.width * dpi), qRound(size.height * dpi), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawPage(&painter, root, image.rect(), flags, icm);
    return image;
}

// Reads the pixel under a point given in inches. The position is cut down to a whole pixel, so
// 1.95 inch at 96 dpi is column 187; points must lie inside the page, short of its right and
// bottom edges.
QColor At(const QImage& image, double dpi, double x, double y)
{
    return image.pixelColor(int(x * dpi), int(y * dpi));
}

// Compares channel by channel, so that rounding and smoothing differences do not fail a test.
// Alpha is not compared.
bool Near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The lambda gives EXPECT_PRED2 a predicate of exactly two arguments, since Near takes a third
// with a default. Being a macro, it reports failures at the line of the test, and more text can be
// streamed to it.
#define EXPECT_COLOR(actual, expected)                                                                                 \
    EXPECT_PRED2([](const QColor& a, const QColor& b) { return Near(a, b); }, actual, expected)

// The left half ends at width / 2, so an odd width gives the extra column to the right. The same
// colour passed twice makes a plain picture.
QImage Halves(int width, int height, QColor left, QColor right)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? left : right);
    return image;
}

// Sets both fill colours alike, so the result is one flat colour.
ImageObjectPtr FillOf(COLORREF color)
{
    ImageObjectPtr fill = Object(KIND_FILL);
    As<IFillObject>(fill)->SetColors(color, color);
    return fill;
}

ImageObjectPtr BitmapOf(const QImage& image)
{
    ImageObjectPtr frame = Object(KIND_BITMAP_FRAME);
    EXPECT_EQ(As<IBitmapFrame>(frame)->SetImage(picturetest::Make(image)), S_OK);
    return frame;
}

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
// A COLORREF keeps red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// notation, so 0x0000FF is red here.
constexpr COLORREF kRedRef = 0x0000FF;
constexpr COLORREF kBlueRef = 0xFF0000;

// The test parameter is the resolution in dots per inch. Tests give positions in inches and
// convert them through dpi(), so the same expectations hold at both resolutions.
class ObjectDrawing : public ::testing::TestWithParam<double> {
protected:
    double dpi() const { return GetParam(); }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Resolutions, ObjectDrawing, ::testing::Values(96.0, 300.0));

TEST_P(ObjectDrawing, PlainFillCoversItsFrameOnly)
{
    // The fill covers 0.25 to 0.75 inch both ways. The points at 0.3 and 0.2 lie 0.05 inch on
    // either side of its edge, so a wrong size or a frame taken from its corner would show.
    const ImageObjectPtr root = Page(2, 1);
    Place(root, FillOf(kRedRef), Inches(0.5, 0.5, 0.5, 0.5));
    const QImage image = Render(root, dpi());
    EXPECT_COLOR(At(image, dpi(), 0.5, 0.5), kRed);
    EXPECT_COLOR(At(image, dpi(), 0.3, 0.3), kRed);
    EXPECT_COLOR(At(image, dpi(), 0.2, 0.5), kWhite);
    EXPECT_COLOR(At(image, dpi(), 0.5, 0.8), kWhite);
    EXPECT_COLOR(At(image, dpi(), 1.5, 0.5), kWhite);
}

TEST_P(ObjectDrawing, FountainRunsFromFirstToSecondColourAlongItsAngle)
{
    // The angle is in turns and runs anticlockwise as seen on the page: a quarter turn points up,
    // although y grows downwards.
    struct Case {
        float angle;
        double fromX, fromY, toX, toY; // points near the two ends
    } cases[] = {
        {0.0f, 0.05, 0.5, 1.95, 0.5},  // left to right
        {0.25f, 1.0, 0.95, 1.0, 0.05}, // bottom to top
        {0.5f, 1.95, 0.5, 0.05, 0.5},  // right to left
    };
    for (const Case& c : cases) {
        const ImageObjectPtr root = Page(2, 1);
        const ImageObjectPtr fill = Object(KIND_FILL);
        auto kind = As<IFillObject>(fill);
        kind->SetType(FILL_FOUNTAIN);
        kind->SetColors(kRedRef, kBlueRef);
        kind->SetAngle(c.angle);
        Place(root, fill, Inches(1, 0.5, 2, 1));
        const QImage image = Render(root, dpi());
        const QColor from = At(image, dpi(), c.fromX, c.fromY), to = At(image, dpi(), c.toX, c.toY);
        // The points lie slightly inside the ends, so the colours are not quite pure. At 0.05 of a
        // 2 inch run the blend is 2.5 percent, red about 249; over the 1 inch height it is 5
        // percent, red about 242 and blue about 13.
        EXPECT_GT(from.red(), 220) << c.angle;
        EXPECT_LT(from.blue(), 35) << c.angle;
        EXPECT_GT(to.blue(), 220) << c.angle;
        EXPECT_LT(to.red(), 35) << c.angle;
        const QColor middle = At(image, dpi(), 1, 0.5);
        // The centre is halfway along the run at each of the three angles, so red is near 128
        // there.
        EXPECT_NEAR(middle.red(), 128, 12) << c.angle;
    }
}

TEST_P(ObjectDrawing, OpacityBlendsWithWhatLiesBeneath)
{
    const ImageObjectPtr root = Page(2, 1);
    const ImageObjectPtr fill = FillOf(kBlueRef);
    As<IFillObject>(fill)->SetOpacity(0.5f);
    Place(root, fill, Inches(1, 0.5, 2, 1));
    const QImage image = Render(root, dpi());
    // Half blue over white: red and green fall to about 127, while blue is 255 in both colours and
    // stays.
    EXPECT_COLOR(At(image, dpi(), 1, 0.5), QColor(127, 127, 255));
}

TEST_P(ObjectDrawing, TurnedObjectsAndNestedGroupsTurnTheirContent)
{
    const ImageObjectPtr root = Page(2, 2);
    // A 1 x 0.5 inch fill turned a quarter stands 0.5 wide and 1 tall.
    Place(root, FillOf(kRedRef), Inches(0.5, 1, 1, 0.5, 0.25));
    // A group turned a half holds a fill in its left half: it shows on the right.
    const ImageObjectPtr group = Object(KIND_COMPOSITE);
    // A relative size of 1 x 1 makes the children's frames fractions of the group, whatever size
    // the group gets on the page.
    group->SetFrame(TOvuSize{UNITS_RELATIVE, 1, 1, 0});
    Place(group, FillOf(kBlueRef), OvuFrame{UNITS_RELATIVE, 0.25, 0.5, 0.5, 1, 0});
    // The group covers x 1.1 to 1.9. Its fill would lie at 1.1 to 1.5 unturned; the half turn
    // about the centre moves it to 1.5 to 1.9, so 1.7 is blue and 1.3 is empty.
    Place(root, group, Inches(1.5, 1, 0.8, 0.8, 0.5));
    const QImage image = Render(root, dpi());
    // Unturned, the fill would span x 0 to 1 and y 0.75 to 1.25. The points at y 0.6 and 1.4 are
    // covered only after the turn, and those at x 0.1 and 0.9 only without it.
    EXPECT_COLOR(At(image, dpi(), 0.5, 0.6), kRed);
    EXPECT_COLOR(At(image, dpi(), 0.5, 1.4), kRed);
    EXPECT_COLOR(At(image, dpi(), 0.1, 1.0), kWhite);
    EXPECT_COLOR(At(image, dpi(), 0.9, 1.0), kWhite);
    EXPECT_COLOR(At(image, dpi(), 1.7, 1.0), kBlue);
    EXPECT_COLOR(At(image, dpi(), 1.3, 1.0), kWhite);
}

TEST_P(ObjectDrawing, BitmapFrameCropsScalesAndKeepsAspect)
{
    const QImage picture = Halves(40, 20, kBlue, kGreen);
    struct Case {
        const char* what;
        // Applied to a fresh frame before it is placed; the first two cases leave the frame as it
        // was made.
        std::function<void(const ImageObjectPtr&)> set;
        double x;
        QColor expected;
    } cases[] = {
        {"whole", [](const ImageObjectPtr&) {}, 0.3, kBlue},
        {"whole right", [](const ImageObjectPtr&) {}, 1.7, kGreen},
        // Shown twice as large about the centre: the middle quarter is blue at 0.6.
        {"scale", [](const ImageObjectPtr& f) { As<IBitmapCropScale>(f)->SetScale(0.5); }, 0.6, kBlue},
        {"scale right", [](const ImageObjectPtr& f) { As<IBitmapCropScale>(f)->SetScale(0.5); }, 1.4, kGreen},
        // Moved right by a quarter: the left three quarters of the frame show green.
        {"crop", [](const ImageObjectPtr& f) { As<IBitmapCropScale>(f)->SetCropX(0.25); }, 0.6, kGreen},
        {"crop beyond", [](const ImageObjectPtr& f) { As<IBitmapCropScale>(f)->SetCropX(0.25); }, 1.8, kWhite},
        // A square cut from the middle, stretched over the frame: the left half blue.
        {"aspect", [](const ImageObjectPtr& f) {
             // The picture is 40 x 20, so the 1:1 cut keeps columns 10 to 30. Point 0.9 of the 2
             // inch frame is 45 percent across, which is column 19, still blue.
             auto a = As<IBitmapAspectRatio>(f);
             a->SetAspectWidth(1);
             a->SetAspectHeight(1);
             a->SetEnabled(1);
         }, 0.9, kBlue},
    };
    for (const Case& c : cases) {
        // The page and frame are made anew for each case, so a crop or scale from one case cannot
        // carry into the next.
        const ImageObjectPtr root = Page(2, 1);
        const ImageObjectPtr frame = BitmapOf(picture);
        c.set(frame);
        Place(root, frame, Inches(1, 0.5, 2, 1));
        const QImage image = Render(root, dpi());
        // Without settings x / 2 is the position in the picture. With the scale of 0.5, x 0.6
        // shows 0.25 + 0.3 * 0.5 = 0.40, blue. With the crop of 0.25 it shows 0.3 + 0.25 = 0.55,
        // green, while x 1.8 shows 1.15, past the picture's edge, so the page stays white.
        EXPECT_COLOR(At(image, dpi(), c.x, 0.5), c.expected) << c.what;
    }
}

TEST_P(ObjectDrawing, LargePicturesAreAveragedDownNotSampled)
{
    // One-pixel black and white stripes: averaged they are mid grey, sampled black or white.
    QImage stripes(2000, 1000, QImage::Format_RGB32);
    // Colour alternates along both axes, so each block of 2 x 2 pixels averages to about 128.
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const ImageObjectPtr root = Page(2, 1);
    // 2000 columns go into 1 inch: about 21 source pixels for each device pixel at 96 dpi and
    // about 7 at 300 dpi.
    Place(root, BitmapOf(stripes), Inches(1, 0.5, 1, 0.5));
    const QImage image = Render(root, dpi());
    for (double x : {0.7, 1.0, 1.3})
        EXPECT_NEAR(At(image, dpi(), x, 0.5).red(), 128, 20) << x;
}

TEST_P(ObjectDrawing, BitmapFrameDrawsItsBackgroundBeneath)
{
    // The format must have alpha, since the right half has to stay see-through for the background
    // to show.
    QImage transparent(20, 20, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            transparent.setPixelColor(x, y, kRed);
    const ImageObjectPtr root = Page(1, 1);
    const ImageObjectPtr frame = BitmapOf(transparent);
    // The background has a different pixel size from the picture on top, yet it must still reach
    // the right half of the frame.
    As<IBitmapBackground>(frame)->SetBackground(picturetest::Make(Halves(10, 10, kGreen, kGreen)));
    Place(root, frame, Inches(0.5, 0.5, 1, 1));
    const QImage image = Render(root, dpi());
    // The red half hides the background. In the clear half a missing background would leave the
    // white of the page.
    EXPECT_COLOR(At(image, dpi(), 0.25, 0.5), kRed);
    EXPECT_COLOR(At(image, dpi(), 0.75, 0.5), kGreen);
}

TEST_P(ObjectDrawing, HoldersFitFillAndStretchTheirContent)
{
    const QImage wide = Halves(40, 20, kBlue, kGreen);
    struct Case {
        LONG mode;
        double x, y;
        QColor expected;
    } cases[] = {
        {FIT_FIT, 0.5, 0.1, kWhite}, // above the fitted picture: the holder's frame stays empty
        {FIT_FIT, 0.25, 0.5, kBlue},
        {FIT_FILL, 0.6, 0.1, kGreen}, // the picture covers, its sides cut off
        {FIT_FILL, 0.02, 0.5, kBlue},
        {FIT_STRETCH, 0.1, 0.1, kBlue},
        {FIT_STRETCH, 0.9, 0.9, kGreen},
    };
    for (const Case& c : cases) {
        const ImageObjectPtr root = Page(1, 1);
        const ImageObjectPtr holder = Object(KIND_IMAGE_HOLDER);
        auto kind = As<IImageHolder>(holder);
        ASSERT_EQ(kind->SetPlacement(HolderPlacement{c.mode}), S_OK);
        ASSERT_EQ(kind->SetContent(BitmapOf(wide)), S_OK);
        Place(root, holder, Inches(0.5, 0.5, 1, 1));
        const QImage image = Render(root, dpi(), DRAW_NO_PLACEHOLDERS);
        // The picture is twice as wide as it is high. Fitted, it covers y 0.25 to 0.75, so 0.1 is
        // empty. Filling, it is 2 inches wide with its middle half visible: x 0.6 shows 0.25 + 0.6
        // * 0.5 = 0.55 of the picture, just inside the green.
        EXPECT_COLOR(At(image, dpi(), c.x, c.y), c.expected) << c.mode << " " << c.x << "," << c.y;
    }

    // A holder of fit mode 0 shown by another holder takes the other holder's mode.
    const ImageObjectPtr root = Page(1, 1);
    const ImageObjectPtr outer = Object(KIND_IMAGE_HOLDER), shared = Object(KIND_IMAGE_HOLDER);
    As<IImageHolder>(outer)->SetPlacement(HolderPlacement{FIT_FILL});
    // No placement is set on the inner holder, so the outer holder's fill mode has to reach the
    // picture through it.
    As<IImageHolder>(shared)->SetContent(BitmapOf(wide));
    As<IImageHolder>(outer)->SetContent(shared);
    Place(root, outer, Inches(0.5, 0.5, 1, 1));
    // With the picture merely fitted, this point would lie above it and stay white.
    EXPECT_COLOR(At(Render(root, dpi()), dpi(), 0.6, 0.1), kGreen);
}

TEST_P(ObjectDrawing, EmptyHoldersGridsAndAreasShowOnlyWhenPlaceholdersAreWanted)
{
    const ImageObjectPtr root = Page(2, 1);
    const ImageObjectPtr grid = Object(KIND_GRID);
    // Two cells across the 1 inch grid put the dividing line at x 0.5. The points are read at y
    // 0.25, halfway down the upper row, clear of the horizontal line.
    As<IGridObject>(grid)->SetAcross(2);
    As<IGridObject>(grid)->SetDown(2);
    Place(root, grid, Inches(0.5, 0.5, 1, 1));
    Place(root, Object(KIND_PAGE_AREA), Inches(1.5, 0.5, 0.5, 0.5));
    const QImage designer = Render(root, dpi());
    // The grid's middle line and the empty area's pale box.
    QColor line = At(designer, dpi(), 0.5, 0.25);
    // The line may fall on either side of the exact position, so the darkest of three neighbouring
    // pixels is kept, judged by red.
    for (int dx = -1; dx <= 1; ++dx)
        line = std::min(line.red(), designer.pixelColor(int(0.5 * dpi()) + dx, int(0.25 * dpi())).red()) == line.red()
                   ? line
                   : designer.pixelColor(int(0.5 * dpi()) + dx, int(0.25 * dpi()));
    // The limit is loose because a thin smoothed line can be spread over two pixels and come out
    // paler than its own colour.
    EXPECT_LT(line.red(), 200);
    EXPECT_COLOR(At(designer, dpi(), 0.25, 0.25), kWhite);
    EXPECT_COLOR(At(designer, dpi(), 1.5, 0.5), QColor(236, 236, 236));
    const QImage printed = Render(root, dpi(), DRAW_NO_PLACEHOLDERS);
    EXPECT_COLOR(At(printed, dpi(), 1.5, 0.5), kWhite);
    // The same three pixels are checked again, so a line shifted by one pixel cannot go unnoticed.
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_COLOR(printed.pixelColor(int(0.5 * dpi()) + dx, int(0.25 * dpi())), kWhite);

    // A page area shows the page put into it.
    const ImageObjectPtr area = Object(KIND_PAGE_AREA);
    auto kind = As<IPageAreaObject>(area);
    kind->SetPageKind(2);
    kind->SetPageName("Back");
    // A page area takes its content through the same interface as an image holder.
    As<IImageHolder>(area)->SetContent(FillOf(kBlueRef));
    const ImageObjectPtr page = Page(1, 1);
    Place(page, area, Inches(0.5, 0.5, 0.5, 0.5));
    EXPECT_COLOR(At(Render(page, dpi()), dpi(), 0.5, 0.5), kBlue);
}

TEST_P(ObjectDrawing, LabeledImagesFilterTheirContent)
{
    const QImage orange = Halves(20, 20, QColor(230, 120, 40), QColor(230, 120, 40));
    struct Case {
        LONG filter;
        // Each filter has its own check, because some are compared with exact values and others
        // only by the relation between the channels.
        std::function<void(const QColor&)> check;
    } cases[] = {
        {0, [](const QColor& c) { EXPECT_COLOR(c, QColor(230, 120, 40)); }},
        {FILTER_BLACK_WHITE, [](const QColor& c) {
             EXPECT_EQ(c.red(), c.green());
             EXPECT_EQ(c.green(), c.blue());
             // The weighted grey of the orange: (68770 + 70440 + 4560) / 1000 is 143 in whole
             // numbers.
             EXPECT_NEAR(c.red(), (230 * 299 + 120 * 587 + 40 * 114) / 1000, 2);
         }},
        {FILTER_SEPIA, [](const QColor& c) {
             // Sepia is tested by its order only, red over green over blue, so its exact tones may
             // change without failing this.
             EXPECT_GT(c.red(), c.green());
             EXPECT_GT(c.green(), c.blue());
         }},
        {FILTER_CROSS_PROCESS, [](const QColor& c) {
             EXPECT_FALSE(Near(c, QColor(230, 120, 40)));
             EXPECT_GT(c.blue(), 40); // lifted blue
         }},
    };
    for (const Case& c : cases) {
        const ImageObjectPtr root = Page(1, 1);
        const ImageObjectPtr labeled = Object(KIND_LABELED_IMAGE);
        VARIANT label;
        label.vt = VT_BSTR;
        label.bstrVal = BstrFromQString("Portrait");
        ASSERT_EQ(As<ILabeledImageObject>(labeled)->SetLabel(label), S_OK);
        As<IImageHolder>(labeled)->SetContent(BitmapOf(orange));
        // Filter 0 stands for no filter at all: none is created or set, and the picture must keep
        // its colours.
        if (c.filter) {
            ColorFilterPtr filter;
            ASSERT_EQ(CreateColorFilter(c.filter, &filter), S_OK);
            ASSERT_EQ(As<IColorFilterOwner>(labeled)->SetFilter(filter), S_OK);
        }
        Place(root, labeled, Inches(0.5, 0.5, 0.8, 0.8));
        const QImage image = Render(root, dpi());
        // The checks sit in lambdas shared by both resolutions, so the trace adds the filter's
        // number to their failure messages.
        SCOPED_TRACE(c.filter);
        c.check(At(image, dpi(), 0.5, 0.5));
        // The object covers 0.1 to 0.9 inch, so this point lies outside it and neither label nor
        // filter may touch it.
        EXPECT_COLOR(At(image, dpi(), 0.05, 0.05), kWhite);
    }
}

TEST_P(ObjectDrawing, VectorFramesDrawTheirPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mark.svg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
               "<rect x='0' y='0' width='100' height='100' fill='#ff0000'/>"
               "<rect x='100' y='0' width='100' height='100' fill='#0000ff'/></svg>");
    // Closing writes out the buffered text, which must be on disk before the picture is loaded by
    // its path.
    file.close();
    VectorImagePtr vector;
    ASSERT_EQ(CreateVectorImage(&vector), S_OK);
    ASSERT_EQ(vector->LoadFile(path), S_OK);
    const ImageObjectPtr frame = Object(KIND_VECTOR_FRAME);
    ASSERT_EQ(As<IVectorFrame>(frame)->SetImage(vector), S_OK);
    TOvuSize size;
    frame->GetFrame(&size);
    // Setting the picture also gives the frame its size, in device units, taken from the drawing's
    // width and height.
    EXPECT_EQ(size, (TOvuSize{UNITS_DEVICE, 200, 100, 0}));
    frame->SetFitMode(FIT_FIT);
    const ImageObjectPtr root = Page(2, 2);
    // The 2:1 drawing fitted into a 2 x 2 inch frame covers y 0.5 to 1.5, with red on the left
    // inch and blue on the right.
    Place(root, frame, Inches(1, 1, 2, 2));
    const QImage image = Render(root, dpi());
    EXPECT_COLOR(At(image, dpi(), 0.5, 1), kRed);
    EXPECT_COLOR(At(image, dpi(), 1.5, 1), kBlue);
    EXPECT_COLOR(At(image, dpi(), 1, 0.2), kWhite); // fitted: bands above and below
}

TEST_P(ObjectDrawing, EffectsDrawAtTheirOffsets)
{
    // Renders a red square from 0.5 to 1.5 inch with one effect. The kind passed must match the
    // interface that the setter casts to, since the setter uses the cast pointer directly.
    auto render = [&](LONG kind, const std::function<void(const ImageEffectPtr&)>& set) {
        const ImageObjectPtr root = Page(2, 2);
        const ImageObjectPtr fill = FillOf(kRedRef);
        ImageEffectPtr effect;
        EXPECT_EQ(CreateImageEffect(kind, &effect), S_OK);
        set(effect);
        EXPECT_EQ(As<IObjectEffects>(fill)->AddEffect(effect), S_OK);
        Place(root, fill, Inches(1, 1, 1, 1));
        return Render(root, dpi());
    };
    const QImage shadow = render(EFFECT_DROP_SHADOW, [](const ImageEffectPtr& e) {
        auto s = std::dynamic_pointer_cast<IDropShadowEffect>(e);
        s->SetOpacity(1);
        // Minus an eighth of a turn points down and to the right. The distance is the diagonal, so
        // the factor of root two yields 0.2 inch along each axis.
        s->SetAngle(-0.125f);
        s->SetColor(0);
        s->SetUnits(UNITS_INCH);
        s->SetDistance(0.2f * 1.41421356f); // 0.2 inch right and down
        s->SetSize(0);
        s->SetSpread(0);
    });
    EXPECT_COLOR(At(shadow, dpi(), 1, 1), kRed);
    // The shadow covers 0.7 to 1.7 inch both ways, so 1.6 is in it. At y 0.55 the point is beside
    // the square but above the shadow's top edge.
    EXPECT_COLOR(At(shadow, dpi(), 1.6, 1.6), QColor(0, 0, 0));  // the shadow beyond the corner
    EXPECT_COLOR(At(shadow, dpi(), 1.6, 0.55), kWhite);           // not above its offset
    EXPECT_COLOR(At(shadow, dpi(), 0.4, 0.4), kWhite);            // nothing on the far side

    const QImage outline = render(EFFECT_OUTLINE, [](const ImageEffectPtr& e) {
        auto o = std::dynamic_pointer_cast<IOutlineEffect>(e);
        o->SetOpacity(1);
        o->SetColor(kBlueRef);
        o->SetUnits(UNITS_INCH);
        o->SetSize(0.1f);
    });
    // The outline lies outside the square, from 1.5 to 1.6 inch; the red at 1.45 shows that it
    // does not grow inwards.
    EXPECT_COLOR(At(outline, dpi(), 1.55, 1), kBlue);
    EXPECT_COLOR(At(outline, dpi(), 1.65, 1), kWhite);
    EXPECT_COLOR(At(outline, dpi(), 1.45, 1), kRed);

    const QImage glow = render(EFFECT_OUTER_GLOW, [](const ImageEffectPtr& e) {
        auto g = std::dynamic_pointer_cast<IOuterGlowEffect>(e);
        g->SetOpacity(1);
        g->SetColor(0x00FF00);
        g->SetUnits(UNITS_RELATIVE); // a fifth of the object's larger side
        g->SetSize(0.2f);
        g->SetSpread(0);
    });
    // A fifth of the 1 inch side lets the glow reach 1.7 inch, so 1.6 is within it and 1.8 beyond.
    EXPECT_COLOR(At(glow, dpi(), 1.6, 1), kGreen);
    EXPECT_COLOR(At(glow, dpi(), 1.8, 1), kWhite);

    const QImage inner = render(EFFECT_INNER_GLOW, [](const ImageEffectPtr& e) {
        auto g = std::dynamic_pointer_cast<IInnerGlowEffect>(e);
        g->SetOpacity(1);
        g->SetColor(0xFFFFFF);
        g->SetUnits(UNITS_INCH);
        g->SetSize(0.1f);
        g->SetChoke(0);
    });
    // The glow covers the outer 0.1 inch inside the edge, here 1.4 to 1.5.
    EXPECT_COLOR(At(inner, dpi(), 1.45, 1), kWhite); // inside, near the edge
    EXPECT_COLOR(At(inner, dpi(), 1, 1), kRed);      // the middle keeps its colour

    const QImage bevel = render(EFFECT_BEVEL_EMBOSS, [](const ImageEffectPtr& e) {
        auto b = std::dynamic_pointer_cast<IBevelEmbossEffect>(e);
        b->SetOpacity(1);
        b->SetHighlightColor(0xFFFFFF);
        b->SetShadowColor(0);
        b->SetUnits(UNITS_INCH);
        b->SetDepth(1);
        b->SetSize(0.1f);
    });
    // Both points lie 0.03 inch inside the edges, within the 0.1 inch bevel. No light direction is
    // set, so the test relies on the effect's default lighting the left edge and shading the
    // right.
    const QColor lit = At(bevel, dpi(), 0.53, 1), shaded = At(bevel, dpi(), 1.47, 1);
    // Pure red has no green, so green can come only from the white highlight; a fall in red on the
    // other side comes from the black shadow.
    EXPECT_GT(lit.green(), 40);    // lightened towards white
    EXPECT_LT(shaded.red(), 215);  // darkened towards black
    EXPECT_COLOR(At(bevel, dpi(), 1, 1), kRed);

    // Without effects when asked.
    const ImageObjectPtr root = Page(2, 2);
    const ImageObjectPtr fill = FillOf(kRedRef);
    ImageEffectPtr effect;
    CreateImageEffect(EFFECT_OUTLINE, &effect);
    auto o = std::dynamic_pointer_cast<IOutlineEffect>(effect);
    o->SetOpacity(1);
    o->SetUnits(UNITS_INCH);
    o->SetSize(0.1f);
    As<IObjectEffects>(fill)->AddEffect(effect);
    Place(root, fill, Inches(1, 1, 1, 1));
    // The point is the one where the outline test above found the outline; with effects switched
    // off the page must show there.
    EXPECT_COLOR(At(Render(root, dpi(), DRAW_NO_EFFECTS), dpi(), 1.55, 1), kWhite);
}

TEST_P(ObjectDrawing, ObjectsReachingBeyondWholePixelsDrawAsFarAsThePageGoes)
{
    // Billions of pixels wide at these resolutions, with an outline half its size again.
    const ImageObjectPtr root = Page(2, 2);
    const ImageObjectPtr fill = FillOf(kRedRef);
    ImageEffectPtr effect;
    ASSERT_EQ(CreateImageEffect(EFFECT_OUTLINE, &effect), S_OK);
    auto outline = std::dynamic_pointer_cast<IOutlineEffect>(effect);
    outline->SetOpacity(1);
    outline->SetColor(kBlueRef);
    outline->SetUnits(UNITS_RELATIVE);
    outline->SetSize(0.5f);
    As<IObjectEffects>(fill)->AddEffect(effect);
    // 1e8 inches are 9.6e9 pixels at 96 dpi and 3e10 at 300 dpi, both past the 2147483647 a 32-bit
    // integer can hold. The drawing has to be limited to the page before sizes become whole
    // pixels.
    Place(root, fill, Inches(1, 1, 1e8, 1e8));
    const QImage image = Render(root, dpi());
    EXPECT_COLOR(At(image, dpi(), 1, 1), kRed);
    // A second point near a corner shows that the fill covers the page and not just its centre.
    EXPECT_COLOR(At(image, dpi(), 0.1, 1.9), kRed);
}

TEST_P(ObjectDrawing, MaskHidesWhereItIsBlack)
{
    const ImageObjectPtr root = Page(2, 1);
    const ImageObjectPtr fill = FillOf(kRedRef);
    QImage mask(20, 10, QImage::Format_Grayscale8);
    // White keeps the object and black hides it. The 20 columns span the 2 inch frame, so the
    // change falls at 1 inch.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            mask.setPixelColor(x, y, x < 10 ? QColor(255, 255, 255) : QColor(0, 0, 0));
    ASSERT_EQ(As<IObjectMask>(fill)->SetMask(picturetest::Make(mask)), S_OK);
    Place(root, fill, Inches(1, 0.5, 2, 1));
    const QImage image = Render(root, dpi());
    EXPECT_COLOR(At(image, dpi(), 0.5, 0.5), kRed);
    EXPECT_COLOR(At(image, dpi(), 1.5, 0.5), kWhite);
}

namespace {

// Swaps red and blue, as a colour transform would change colours, and counts the objects.
class SwappingIcm : public IRenderIcmCallback {
public:
    HRESULT OnRenderIcm(QPainter*, IUnknown* object) override
    {
        // Counted before the comparison, so a refused object is included in the total.
        ++announced;
        // A failure code tells the drawing to leave this object out. Objects are compared by
        // pointer identity.
        return object == skip ? E_FAIL : S_OK;
    }
    void TransformImage(QImage* image) override
    {
        *image = image->convertToFormat(QImage::Format_ARGB32).rgbSwapped();
    }
    void TransformColor(QColor* color) override
    {
        *color = QColor(color->blue(), color->green(), color->red(), color->alpha());
    }
    int announced = 0;
    // Not owned; the object must outlive the drawing that uses this callback.
    IUnknown* skip = nullptr;
};

} // namespace

TEST_P(ObjectDrawing, ColourHookConvertsEveryObjectsColours)
{
    const ImageObjectPtr root = Page(3, 1);
    Place(root, FillOf(kRedRef), Inches(0.5, 0.5, 0.8, 0.8));
    const ImageObjectPtr holder = Object(KIND_IMAGE_HOLDER);
    As<IImageHolder>(holder)->SetContent(BitmapOf(Halves(10, 10, kRed, kRed)));
    Place(root, holder, Inches(1.5, 0.5, 0.8, 0.8));
    const ImageObjectPtr skipped = FillOf(kRedRef);
    Place(root, skipped, Inches(2.5, 0.5, 0.8, 0.8));
    SwappingIcm icm;
    icm.skip = skipped.get();
    const QImage image = Render(root, dpi(), 0, &icm);
    // A second conversion would turn the colour back to red, so blue also shows that the swap was
    // not applied twice.
    EXPECT_COLOR(At(image, dpi(), 0.5, 0.5), kBlue);
    EXPECT_COLOR(At(image, dpi(), 1.5, 0.5), kBlue);
    EXPECT_COLOR(At(image, dpi(), 2.5, 0.5), kWhite); // the callback refused it
    // The root, the fill, the holder, its picture and the refused fill.
    EXPECT_EQ(icm.announced, 5);
}

namespace {

// Puts a picture into a holder while it draws and takes it out afterwards, as a page does.
class FillingPage : public IImageAccessEvents {
public:
    LONG BeginAccess(IUnknown* holder) override
    {
        events.append("begin");
        auto* kind = dynamic_cast<IImageHolder*>(holder);
        // Filled from inside the draw call: the holder has to look up its content after this
        // returns, not before.
        kind->SetContent(content);
        return -1;
    }
    void EndAccess(IUnknown* holder) override
    {
        events.append("end");
        // A null content empties the holder again; the page keeps its own reference in content, so
        // the picture can be used for the next draw.
        dynamic_cast<IImageHolder*>(holder)->SetContent(nullptr);
    }
    LONG QueryAccess(IUnknown*) override { return -1; }
    void AccessChanged(IUnknown*) override {}
    // Full access is treated like ordinary access and recorded under the same event names.
    LONG BeginFullAccess(IUnknown* holder) override { return BeginAccess(holder); }
    void EndFullAccess(IUnknown* holder) override { EndAccess(holder); }
    ImageObjectPtr content;
    QStringList events;
};

class CountingSink : public IImageEvents {
public:
    void OnChanged(IUnknown*) override { ++count; }
    int count = 0;
};

} // namespace

TEST_P(ObjectDrawing, HoldersAskTheProgramForTheirPictureWhileTheyDraw)
{
    const ImageObjectPtr root = Page(1, 1);
    const ImageObjectPtr holder = Object(KIND_IMAGE_HOLDER);
    Place(root, holder, Inches(0.5, 0.5, 1, 1));
    auto page = std::make_shared<FillingPage>();
    page->content = BitmapOf(Halves(10, 10, kGreen, kGreen));
    DWORD cookie = 0;
    ASSERT_EQ(As<IImageAccessSource>(holder)->Advise(page, &cookie), S_OK);
    auto sink = std::make_shared<CountingSink>();
    DWORD eventsCookie = 0;
    // The sink listens on the root, while the content changes happen in the holder inserted into
    // it.
    ASSERT_EQ(As<IImageEventSource>(root)->Advise(sink, &eventsCookie), S_OK);

    const QImage image = Render(root, dpi(), DRAW_NO_PLACEHOLDERS);
    EXPECT_COLOR(At(image, dpi(), 0.5, 0.5), kGreen);
    // Exactly one pair for one drawing, in this order; a missing end would leave the picture in
    // the holder.
    EXPECT_EQ(page->events, (QStringList{"begin", "end"}));
    ImageObjectPtr content;
    As<IImageHolder>(holder)->GetContent(&content);
    EXPECT_FALSE(content);
    EXPECT_EQ(sink->count, 0); // filling for a draw is no design change

    EXPECT_EQ(As<IImageAccessSource>(holder)->Unadvise(cookie), S_OK);
    // With nobody answering the access calls the holder stays empty, and the page must receive no
    // further events.
    EXPECT_COLOR(At(Render(root, dpi(), DRAW_NO_PLACEHOLDERS), dpi(), 0.5, 0.5), kWhite);
    EXPECT_EQ(page->events.size(), 2);
}

TEST_P(ObjectDrawing, UnreadablePictureDrawsPlaceholderAndIsReportedOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("broken-%1.jpg").arg(int(dpi())));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    QStringList reports;
    // Installed before the file is set, so a report counts whether it comes then or during
    // drawing. The lambda refers to the local list.
    SetImageObjectErrorSink([&](const QString& message) { reports.append(message); });

    const ImageObjectPtr root = Page(2, 1);
    const ImageObjectPtr frame = Object(KIND_BITMAP_FRAME);
    // Setting the path succeeds even though the content is no picture; the failure shows up in the
    // report and the placeholder.
    ASSERT_EQ(As<IBitmapFrame>(frame)->SetImageFile(path), S_OK);
    Place(root, frame, Inches(1, 0.5, 1, 0.8));
    const QImage first = Render(root, dpi(), DRAW_NO_PLACEHOLDERS);
    // Drawn twice to show that the box appears each time while the report is made once.
    const QImage second = Render(root, dpi(), DRAW_NO_PLACEHOLDERS);
    // Removed before the assertion below, which leaves the test on failure and would otherwise
    // keep a sink that refers to a list already gone.
    SetImageObjectErrorSink(nullptr);

    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(path));
    for (const QImage& image : {first, second}) {
        // The box appears although placeholders are switched off: that flag hides empty objects,
        // not pictures that failed to load. At x 1.2 the diagonals pass about 0.16 inch above and
        // below, so this reads the plain grey.
        EXPECT_COLOR(At(image, dpi(), 1.2, 0.5), QColor(192, 192, 192)); // the grey box
        EXPECT_LT(At(image, dpi(), 1.0, 0.5).red(), 150);                // the cross meets in the middle
        EXPECT_COLOR(At(image, dpi(), 0.3, 0.5), kWhite);
    }
}

// Not run per resolution: the PDF is written at a fixed 300 dpi and read back at 50.
TEST(ObjectDrawingDevices, DrawsOntoPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    const ImageObjectPtr root = Page(2, 1);
    Place(root, FillOf(kBlueRef), Inches(1.5, 0.5, 0.8, 0.8));
    {
        // The inner block ends the painter and then the writer, which completes the file before
        // the converter opens it.
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(2, 1), QPageSize::Inch));
        // Without margins the painter's origin is the corner of the paper, and 2 x 1 inch at 300
        // dpi matches the 600 x 300 rectangle passed below.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        DrawPage(&painter, root, QRect(0, 0, 600, 300), DRAW_NO_PLACEHOLDERS);
    }
    QProcess raster;
    // Needs pdftoppm on the search path. With -singlefile no page number is added, so the result
    // is page.png; 50 dpi makes it 100 x 50 pixels.
    raster.start("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, dir.filePath("page")});
    ASSERT_TRUE(raster.waitForFinished(30000));
    ASSERT_EQ(raster.exitCode(), 0);
    const QImage image(dir.filePath("page.png"));
    ASSERT_EQ(image.size(), QSize(100, 50));
    // Column 75 is 1.5 inch, the centre of the fill; column 25 is 0.5 inch, on the empty half.
    EXPECT_COLOR(image.pixelColor(75, 25), kBlue);
    EXPECT_COLOR(image.pixelColor(25, 25), kWhite);
}
