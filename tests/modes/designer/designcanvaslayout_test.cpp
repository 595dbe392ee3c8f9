// What the canvas shows around a design at any size of the window: rulers, grid and red cut
// marks; and a picture of the designer with a design of every kind of object.

#include "designcanvas.h"

#include "imaging/objects/textkinds.h"
#include "imaging/picturehelpers.h"
#include "support/screenshot.h"

#include <QImage>

using namespace designtest;

namespace {

struct ZoomCase {
    const char* name;
    QSize window;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside ZoomCase; a
// failing case is then reported by its name instead of its raw bytes.
void PrintTo(const ZoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class ZoomTest : public CanvasTest, public ::testing::WithParamInterface<ZoomCase> {};

bool IsRed(QRgb pixel)
{
    // The limits leave room for slight blending at a line's edge, but an even mix of red and
    // white, about (255, 128, 128), fails on green and blue.
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

} // namespace

TEST_P(ZoomTest, RulersGridAndRedCutMarksFollowTheImage)
{
    GetDesignerSettings().ShowGrid = true;
    frame->resize(GetParam().window);
    std::unique_ptr<CDesignTemplate> design = MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(3, 2, 2, 2), Fill(0xC08040)}});
    CCutMarks marks;
    marks.units = CCutMarks::Inches;
    // The mark with its first flag set, at 2 inches, is the one expected among the hard lines
    // below; the one at 4.5 is expected among the soft lines.
    marks.positions = {{2.0, true, false}, {4.5, false, false}};
    // The marks go in before the design is moved into the frame, because the local pointer is null
    // afterwards.
    design->SetCutMarks(marks);
    frame->SetDesign(std::move(design));
    // The resize has to reach the canvas before its image rectangle is read, or the checks would
    // measure the old layout.
    QApplication::processEvents();

    const QRect image = Ctrl().ImageRect();
    ASSERT_GT(image.width(), 0);
    // 6 by 4 inches is 1.5. Rounding to whole pixels shifts this a little: 200 by 133 gives 1.504.
    EXPECT_NEAR(double(image.width()) / image.height(), 1.5, 0.02) << "the design keeps its proportions";
    EXPECT_TRUE(Ctrl().RulersVisible());
    // Six inches with a tick at both ends make seven ticks, hence more than 6; four inches down
    // make five.
    EXPECT_GT(Ctrl().RulerTickCount(true), 6) << "at least one tick per inch across";
    EXPECT_GT(Ctrl().RulerTickCount(false), 4);
    EXPECT_TRUE(Ctrl().GridVisible());
    EXPECT_GE(Ctrl().GridX().majorPixels, 1.0f);

    // These stop the test on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(Ctrl().HardCutLines().size(), 1u);
    ASSERT_EQ(Ctrl().SoftCutLines().size(), 1u);
    const QLine hard = Ctrl().HardCutLines().front();
    // On an image 600 pixels wide, 2 of 6 inches lies 200 pixels from the left edge.
    EXPECT_NEAR(hard.x1(), image.left() + 2 * image.width() / 6.0, 1.0);
    EXPECT_LT(hard.y1(), image.top()) << "the line reaches into the margin";
    EXPECT_GT(hard.y2(), image.bottom());

    const QImage picture = Ctrl().grab().toImage();
    int red = 0;
    // The scan starts two pixels above the image, clear of its edge, and climbs the margin. One
    // red pixel is enough, so the line need not be solid.
    for (int y = image.top() - 2; y > hard.y1(); --y)
        red += IsRed(picture.pixel(hard.x1(), y)) ? 1 : 0;
    EXPECT_GT(red, 0) << "the hard cut is drawn red above the image";
}

// The last argument turns each name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, ZoomTest,
                         ::testing::Values(ZoomCase{"Small", QSize(320, 240)}, ZoomCase{"Medium", QSize(800, 600)},
                                           ZoomCase{"Large", QSize(1800, 1300)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, RulerLabelsEveryOtherMajorTickAndUnitsWithoutTicksShowNone)
{
    Show({});
    // An inch is at least half an inch on the screen here: labels 1, 3, 5 at every other inch.
    ASSERT_GE(PixelsPerInch(), Ctrl().logicalDpiX() * 0.5);
    EXPECT_EQ(Ctrl().RulerLabels(true), QStringList({"1", "3", "5"}));

    // At 1440 twips to the inch this is again 6 by 4 inches, so only the unit differs from the
    // inch designs.
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_TWIPS, 8640, 5760, 0}, {}));
    EXPECT_TRUE(Ctrl().RulersVisible());
    EXPECT_EQ(Ctrl().RulerTickCount(true), 0);
    EXPECT_FALSE(Ctrl().SnapsToGrid()) << "twips have no grid";
}

TEST_F(CanvasTest, AWindowTooSmallForRulersShowsNone)
{
    Show({});
    frame->resize(8, 8);
    QApplication::processEvents();
    EXPECT_FALSE(Ctrl().RulersVisible());
}

TEST_F(CanvasTest, AGridCloserThanAPixelSwitchesGridAndSnappingOff)
{
    GetDesignerSettings().ShowGrid = true;
    GetDesignerSettings().GridAbsoluteAuto = false;
    // A spacing of 0.01 percent stays below one pixel even on a side of 5000 pixels, where it
    // comes to half a pixel.
    GetDesignerSettings().GridAbsoluteUnits = 2; // percent
    GetDesignerSettings().GridAbsoluteSpacing = 0.01f;
    Show({});
    // ShowGrid is on, so the setting itself cannot be what hides the grid.
    EXPECT_FALSE(Ctrl().GridVisible());
    EXPECT_FALSE(Ctrl().SnapsToGrid());
}

namespace {

// Each call builds a new object, so the labelled image and the plain frame do not share one. The
// gradient stays within a byte: red ends at 229, green at 184 and blue at 74.
ImageObjectPtr Picture()
{
    ImageObjectPtr frame = MakeObject(KIND_BITMAP_FRAME);
    QImage pixels(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.setPixel(x, y, qRgb(40 + x * 3, 90 + y * 2, 200 - x * 2));
    std::dynamic_pointer_cast<IBitmapFrame>(frame)->SetImage(picturetest::Make(pixels));
    frame->SetFitMode(FIT_FILL);
    return frame;
}

// One object of every kind a design holds.
std::vector<std::pair<OvuFrame, ImageObjectPtr>> EveryKind()
{
    // Frames give the centre, then the size: Inches(3, 2, 6, 4) spans the whole 6 by 4 page. The
    // test below clicks on two of these centres, so moving those objects means changing the clicks
    // too.
    std::vector<std::pair<OvuFrame, ImageObjectPtr>> objects;
    ImageObjectPtr fill = MakeObject(KIND_FILL);
    std::dynamic_pointer_cast<IFillObject>(fill)->SetType(FILL_FOUNTAIN);
    std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(0xF0D0A0, 0xA06020);
    objects.push_back({Inches(3, 2, 6, 4), fill});

    ImageObjectPtr text = MakeObject(KIND_TEXT);
    std::dynamic_pointer_cast<ITextObject>(text)->SetText(QStringLiteral("Spring 2026"), -1);
    objects.push_back({Inches(3, 0.45, 3.6, 0.6), text});

    ImageObjectPtr curved = MakeObject(KIND_CURVED_TEXT);
    std::dynamic_pointer_cast<ITextContent>(curved)->InsertText(QStringLiteral("Happy Birthday"));
    objects.push_back({Inches(4.8, 1.5, 1.8, 0.9), curved});

    ImageObjectPtr barcode = MakeObject(KIND_BARCODE);
    std::dynamic_pointer_cast<IBarcodeObject>(barcode)->SetText(QStringLiteral("P-1042"));
    objects.push_back({Inches(1.2, 3.55, 2, 0.6), barcode});

    ImageObjectPtr qr = MakeObject(KIND_BARCODE_2D);
    std::dynamic_pointer_cast<IBarcode2DObject>(qr)->SetText(QStringLiteral("https://portal.example/o?k=42"));
    objects.push_back({Inches(5.4, 3.4, 0.8, 0.8), qr});

    // This holder stays empty, while the labelled one below gets a picture, so both states are
    // drawn.
    ImageObjectPtr hole = MakeObject(KIND_IMAGE_HOLDER);
    objects.push_back({Inches(0.9, 1.7, 1.4, 1.6), hole});

    ImageObjectPtr labeled = MakeObject(KIND_LABELED_IMAGE);
    std::dynamic_pointer_cast<ILabeledImageObject>(labeled)->SetLabel(VariantFromQString(QStringLiteral("Pose 2")));
    std::dynamic_pointer_cast<IImageHolder>(labeled)->SetContent(Picture());
    objects.push_back({Inches(2.5, 1.7, 1.2, 1.6), labeled});

    objects.push_back({Inches(3.6, 3.2, 1.2, 0.9), Picture()});

    ImageObjectPtr vector = MakeObject(KIND_VECTOR_FRAME);
    objects.push_back({Inches(4.8, 2.6, 0.6, 0.5), vector});

    ImageObjectPtr grid = MakeObject(KIND_GRID);
    std::dynamic_pointer_cast<IGridObject>(grid)->SetAcross(3);
    std::dynamic_pointer_cast<IGridObject>(grid)->SetDown(2);
    objects.push_back({Inches(2.5, 3.3, 1.0, 0.6), grid});

    ImageObjectPtr page = MakeObject(KIND_PAGE_AREA);
    objects.push_back({Inches(5.6, 0.5, 0.6, 0.6), page});

    ImageObjectPtr group = MakeObject(KIND_COMPOSITE);
    group->SetFrame(TOvuSize{UNITS_INCH, 1, 1, 0});
    // Relative units make the inner fill 0.8 of the group's width and height, centred in it,
    // whatever size the group has.
    const OvuFrame inner{UNITS_RELATIVE, 0.5, 0.5, 0.8, 0.8, 0};
    std::dynamic_pointer_cast<IImageComposite>(group)->Insert(VARIANT(), QString(), &inner, nullptr, Fill(0x2020C0));
    objects.push_back({Inches(4.1, 1.2, 0.5, 0.5, 0.1), group});
    return objects;
}

} // namespace

TEST_F(CanvasTest, ScreenshotOfADesignOfEveryKindOfObject)
{
    GetDesignerSettings().ShowGrid = true;
    frame->resize(900, 680);
    std::unique_ptr<CDesignTemplate> design = MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, EveryKind());
    CCutMarks marks;
    marks.units = CCutMarks::Inches;
    marks.positions = {{3.0, true, false}, {1.5, false, false}};
    design->SetCutMarks(marks);
    frame->SetDesign(std::move(design));
    QApplication::processEvents();
    // The fill inside the group is not counted; the group counts as one of the twelve.
    EXPECT_EQ(Ctrl().GetItemCount(), 13) << "the root and twelve objects";
    Click(At(3.6, 3.2));
    // Shift adds the empty holder to the picture frame already selected, so the screenshot shows a
    // selection of two.
    Click(At(0.9, 1.7), Qt::ShiftModifier);
    EXPECT_EQ(View().SelectionCount(), 2);
    testsupport::SaveScreenshot(*frame, QStringLiteral("designer-every-kind"));
}
