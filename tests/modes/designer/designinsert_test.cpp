// Inserting objects into the designer's canvas through the insert commands and the insert
// tool's rubber band, with each kind's dialog answered as a user would; editing by double
// click; and the design saved, reopened and drawn unchanged.

#include "designcanvas.h"

#include "designer/designtesting.h"
#include "document/ui/bitmapmaskdlg.h"
#include "imaging/metafilebuilders.h"
#include "imaging/objects/textkinds.h"
#include "modes/designer/designattributedlg.h"
#include "modes/designer/designbarcodedlg.h"
#include "modes/designer/designcolorbutton.h"
#include "modes/designer/designfilldlg.h"
#include "modes/designer/designgraphicfile.h"
#include "modes/designer/designgriddlg.h"
#include "modes/designer/designtextdlg.h"
#include "support/answeringprompt.h"
#include "support/dialoganswer.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace designtest;

namespace {

// Makes the colour at the left edge of the picture transparent.
void AnswerMaskWithLeftColour()
{
    // The answer has to be registered before the action that opens the dialog, because the test
    // code is blocked while the dialog runs. The point is one pixel inside the preview's left edge
    // at half height, so with the picture from RedBluePng it falls on red.
    AnswerWhenShown<CBitmapMaskDlg>([](CBitmapMaskDlg* dialog) {
        const QRect area = dialog->PreviewArea();
        dialog->PickAt(QPoint(area.left() + 1, area.center().y()));
        dialog->accept();
    });
}

// A picture file: the left half red, the right half blue.
QString RedBluePng(const QTemporaryDir& dir)
{
    // RGB32 carries no alpha, so a transparent pixel found later can come only from a mask.
    // Columns 0 to 19 become red and 20 to 39 stay blue, and the pixel checks in the tests rely on
    // that split.
    QImage pixels(40, 20, QImage::Format_RGB32);
    pixels.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            pixels.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = dir.filePath(QStringLiteral("redblue.png"));
    EXPECT_TRUE(pixels.save(path));
    return path;
}

// Writes the bytes under the name in the temporary directory and returns the full path. The QFile
// closes and flushes when it goes out of scope, so the content is on disk by the time the caller
// hands the path on.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The picture drawn at its own size onto white.
QImage OnWhite(const ImagePtr& image)
{
    // The canvas is made as large as the picture, so one picture pixel lands on one output pixel
    // and tests can probe by picture coordinates. The white ground turns a masked pixel into
    // white, which differs from both red and blue.
    std::shared_ptr<IBitmapDrawObject> draw;
    EXPECT_EQ(CreateBitmapDrawObject(&draw), S_OK);
    draw->SetImage(image);
    LONG width = 0, height = 0;
    image->GetWidth(&width);
    image->GetHeight(&height);
    QImage out(int(width), int(height), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    // The bitmap interface is used to set the picture and the general drawing interface to paint
    // it, so the same object is cast from one to the other.
    std::dynamic_pointer_cast<IDrawObject>(draw)->Draw(&painter, QRectF(out.rect()));
    return out;
}

LONG KindOf(const ImageObjectPtr& object)
{
    LONG kind = 0;
    object->GetKind(&kind);
    return kind;
}

// Fixture for insertion tests. A test arms a command and drags with Insert, then checks the result
// by index, where the index follows the order of insertion.
class InsertTest : public CanvasTest {
protected:
    // Arms the insert command and draws a rubber band between the corners (inches).
    void Insert(int command, double x1, double y1, double x2, double y2)
    {
        // The insertion runs inside the drag below, so a kind that opens a dialog needs its answer
        // registered before this helper is called.
        View().OnCommand(command);
        // Giving the same command twice disarms the tool, so this also catches a call made while
        // that tool was still armed. A failed ASSERT leaves just this helper; the calling test
        // carries on.
        ASSERT_NE(View().GetInsertMode(), INSERT_NONE);
        Drag(At(x1, y1), At(x2, y2));
    }
    // Reads the attributes stored with the item in the root object, as opposed to the properties
    // of the object itself. A failed lookup is recorded, and default attributes are returned.
    ObjectAttributes AttributesOf(int index)
    {
        ObjectAttributes attributes;
        EXPECT_EQ(Root()->GetItemAttributes(VariantFromI4(index), &attributes), S_OK);
        return attributes;
    }
    void ExpectFrameNear(int index, double x1, double y1, double x2, double y2)
    {
        // A frame holds its centre and size, while the arguments are corners. For corners (1, 1)
        // and (3, 2.5) the expected centre is (2, 1.75) and the size 2 by 1.5.
        const OvuFrame f = FrameOf(index);
        EXPECT_EQ(f.units, UNITS_INCH) << index;
        // The tolerance shrinks as the canvas resolution grows: at 100 pixels per inch it would be
        // 0.02 + 0.13 = 0.15 inch.
        const double grain = 2.0 / PixelsPerInch() + 0.13; // snapping and pixel rounding
        EXPECT_NEAR(f.cx, (x1 + x2) / 2, grain) << index;
        EXPECT_NEAR(f.cy, (y1 + y2) / 2, grain) << index;
        EXPECT_NEAR(f.width, x2 - x1, grain) << index;
        EXPECT_NEAR(f.height, y2 - y1, grain) << index;
    }
    // The cast gives null when the view holds no design or one of another class.
    CDesignTemplate* Design() { return dynamic_cast<CDesignTemplate*>(View().GetDesign()); }
};

} // namespace

TEST_F(InsertTest, InsertCommandsFollowTheKindOfDesign)
{
    const int commands[] = {ID_INSERT_HOLE,    ID_INSERT_GRID,          ID_INSERT_GRAPHIC, ID_INSERT_TEXT,
                            ID_INSERT_CURVED_TEXT, ID_INSERT_BARCODE, ID_INSERT_BARCODE_2D, ID_INSERT_LABELED_IMAGE,
                            ID_INSERT_FILL,    ID_INSERT_PAGE};
    struct Case {
        const char* name;
        int kind; // -1: no design
        // Only the exceptions are listed. A command of the array above that is missing here is
        // expected to be enabled, so the sized pack plate case asks for nine enabled commands and
        // a disabled grid.
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {"no design", -1, std::vector<int>(std::begin(commands), std::end(commands))},
        {"a sized pack plate", DESIGN_PACK_PLATE_SIZED, {ID_INSERT_GRID}},
        {"a pack plate in abstract units", DESIGN_PACK_PLATE, {ID_INSERT_GRID, ID_INSERT_BARCODE, ID_INSERT_BARCODE_2D}},
        {"a folder header without holes", DESIGN_FOLDER_HEADER, {ID_INSERT_GRID, ID_INSERT_HOLE}},
        {"a sheet layout", DESIGN_SHEET_LAYOUT, {ID_INSERT_HOLE}},
    };
    for (const Case& c : cases) {
        // A negative kind stands for the frame without a design, where all ten commands must be
        // grey.
        if (c.kind < 0)
            frame->SetDesign(nullptr);
        else
            frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {}, c.kind));
        for (int id : commands) {
            const bool disabled = std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
            // Comparing with an optional makes a command that the frame doesn't handle fail as
            // well, since an empty optional equals neither true nor false.
            EXPECT_EQ(frame->OnUpdateCommand(id), std::optional<bool>(!disabled)) << c.name << ": " << id;
        }
    }
}

TEST_F(InsertTest, TheArmedToolSwitchesDisarmsAndSurvivesAClick)
{
    Show({});
    View().OnCommand(ID_INSERT_FILL);
    EXPECT_EQ(View().GetInsertMode(), INSERT_FILL);
    EXPECT_TRUE(View().IsChecked(ID_INSERT_FILL));
    // The first tool is still armed here on purpose: switching must move both the mode and the
    // check mark without an insertion in between.
    View().OnCommand(ID_INSERT_HOLE);
    EXPECT_EQ(View().GetInsertMode(), INSERT_HOLE) << "another command switches the kind";
    EXPECT_FALSE(View().IsChecked(ID_INSERT_FILL));
    EXPECT_TRUE(View().IsChecked(ID_INSERT_HOLE));
    View().OnCommand(ID_INSERT_HOLE);
    EXPECT_EQ(View().GetInsertMode(), INSERT_NONE) << "the same command twice disarms";

    // A click without a drag inserts nothing and keeps the tool.
    View().OnCommand(ID_INSERT_HOLE);
    // The tool armed just above must outlive this click, because the drag that follows gives no
    // command of its own and would otherwise insert nothing.
    Click(At(2, 2));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(View().GetInsertMode(), INSERT_HOLE);
    // While armed, a press starts the insert rectangle, not a selection.
    Drag(At(1, 1), At(2, 3));
    // A hole opens no dialog, so the drag alone completes the insertion.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(View().GetInsertMode(), INSERT_NONE) << "a completed insertion disarms";
    EXPECT_EQ(Ctrl().GetSelection().GetCount(), 1) << "the new object is selected";
    EXPECT_EQ(View().SelectionCount(), 1);

    // A cancelled dialog inserts nothing and disarms too.
    View().OnCommand(ID_INSERT_FILL);
    // The dialog opens when the drag ends, so its rejection is registered first.
    AnswerWhenShown<CDesignEditFillDlg>([](CDesignEditFillDlg* dialog) { dialog->reject(); });
    Drag(At(3, 1), At(4, 2));
    // The count is still the one hole from before, which shows that the rejected fill didn't reach
    // the design.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(View().GetInsertMode(), INSERT_NONE);
    EXPECT_EQ(UndoDepth(), 1) << "only the hole made a step";
}

TEST_F(InsertTest, AHoleFitsItsPictureAndCarriesTheImageValue)
{
    Show({});
    Insert(ID_INSERT_HOLE, 1, 1, 3, 2.5);
    ASSERT_EQ(Count(), 1);
    const ImageObjectPtr hole = ObjectAt(0);
    EXPECT_EQ(KindOf(hole), KIND_IMAGE_HOLDER);
    HolderPlacement placement;
    std::dynamic_pointer_cast<IImageHolder>(hole)->GetPlacement(&placement);
    // The insert command must choose this fit mode itself, as the test sets nothing on the hole
    // after the drag.
    EXPECT_EQ(placement.fitMode, FIT_FIT);
    QStringList names;
    hole->GetValueNames(&names);
    EXPECT_EQ(names, QStringList{QStringLiteral("image")});
    EXPECT_EQ(AttributesOf(0).flags, 1u);
    // The attributes carry a copy of the object's frame next to the flag. A plain text differs:
    // its attributes have flags 0 and an empty frame.
    EXPECT_EQ(AttributesOf(0).frame, FrameOf(0));
    ExpectFrameNear(0, 1, 1, 3, 2.5);
}

TEST_F(InsertTest, ATextStartsInTimesNewRomanAtScaleEightyFivePercentWithFlagsZero)
{
    Show({});
    // The text is set on the object the dialog is editing, and accepting the dialog is what lets
    // that object into the design.
    AnswerWhenShown<CDesignEditTextDlg>([](CDesignEditTextDlg* dialog) {
        std::dynamic_pointer_cast<ITextObject>(dialog->EditedObject())->SetText(QStringLiteral("Name"), -1);
        dialog->accept();
    });
    Insert(ID_INSERT_TEXT, 1, 1, 4, 2);
    // The curved text is accepted as the dialog offers it, so its format checks below see the
    // defaults alone.
    AnswerWhenShown<CDesignEditTextDlg>([](CDesignEditTextDlg* dialog) { dialog->accept(); });
    Insert(ID_INSERT_CURVED_TEXT, 1, 2.5, 4, 3.5);
    ASSERT_EQ(Count(), 2);

    const ImageObjectPtr text = ObjectAt(0);
    EXPECT_EQ(KindOf(text), KIND_TEXT);
    QString characters;
    std::dynamic_pointer_cast<ITextObject>(text)->GetText(0, -1, &characters);
    // The range from 0 to -1 asks for the whole text. Comparing the start leaves room for
    // characters the text object may keep after the typed ones.
    EXPECT_TRUE(characters.startsWith(QStringLiteral("Name")));
    double scale = 0;
    std::dynamic_pointer_cast<ITextObjectEx>(text)->GetScale(&scale);
    EXPECT_DOUBLE_EQ(scale, 0.85);
    EXPECT_EQ(AttributesOf(0), (ObjectAttributes{0, OvuFrame()})) << "a text alone passes flags 0";
    ExpectFrameNear(0, 1, 1, 4, 2);

    EXPECT_EQ(KindOf(ObjectAt(1)), KIND_CURVED_TEXT);
    EXPECT_EQ(AttributesOf(1).flags, 1u);
    for (int i = 0; i < 2; ++i) {
        TextCharFormat format;
        // The mask names the field being asked for, here the typeface, so the other members of the
        // format aren't looked at.
        format.mask = CFM_FACE;
        std::dynamic_pointer_cast<ITextContent>(ObjectAt(i))->GetCharFormat(0, -1, &format);
        EXPECT_EQ(format.Face(), QStringLiteral("Times New Roman")) << i;
    }

    // Cancelling the text dialog after a double click changes nothing and makes no step.
    Click(At(2.5, 1.5));
    // The edit is made before the rejection, so the test would notice if the dialog worked on the
    // design's own object instead of a copy.
    AnswerWhenShown<CDesignEditTextDlg>([](CDesignEditTextDlg* dialog) {
        std::dynamic_pointer_cast<ITextObject>(dialog->EditedObject())->SetText(QStringLiteral("Other"), -1);
        dialog->reject();
    });
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::NoModifier, At(2.5, 1.5));
    // Comparing pointers proves that the object wasn't exchanged, and the text read next proves
    // that it wasn't changed in place.
    EXPECT_EQ(ObjectAt(0), text);
    std::dynamic_pointer_cast<ITextObject>(ObjectAt(0))->GetText(0, -1, &characters);
    EXPECT_TRUE(characters.startsWith(QStringLiteral("Name")));
    // The two steps are the two insertions; the cancelled edit adds none.
    EXPECT_EQ(UndoDepth(), 2);
}

TEST_F(InsertTest, ALabeledImageFitsItsPictureAndKeepsItsLabel)
{
    Show({});
    // The label is typed into the dialog before it is accepted, and is later read back from the
    // inserted object as a VARIANT.
    AnswerWhenShown<CDesignEditAttributeDlg>([](CDesignEditAttributeDlg* dialog) {
        dialog->labelEdit->setText(QStringLiteral("Portrait"));
        dialog->accept();
    });
    Insert(ID_INSERT_LABELED_IMAGE, 2, 1, 4, 3);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(KindOf(ObjectAt(0)), KIND_LABELED_IMAGE);
    HolderPlacement placement;
    std::dynamic_pointer_cast<IImageHolder>(ObjectAt(0))->GetPlacement(&placement);
    EXPECT_EQ(placement.fitMode, FIT_FIT);
    VARIANT label;
    std::dynamic_pointer_cast<ILabeledImageObject>(ObjectAt(0))->GetLabel(&label);
    EXPECT_EQ(VariantToQString(label), QStringLiteral("Portrait"));
    EXPECT_EQ(AttributesOf(0).flags, 1u);
}

// The scenario of a user building a design: barcode, QR code, hole, fill, page area, a
// bitmap through the mask dialog, an enhanced metafile, a text and a labeled image in sepia;
// saved, compacted, reopened and drawn.
TEST_F(InsertTest, EveryKindInsertedSurvivesSaveReopenAndRendersTheSame)
{
    // The directory holds the picture files and the saved design, and is removed with its content
    // when the test ends.
    QTemporaryDir dir;
    const QString png = RedBluePng(dir);
    const QString emf = WriteFile(dir, QStringLiteral("green.emf"), picturetest::FilledEmf(40, 20, 0x00C000));
    Show({});

    AnswerWhenShown<CDesignEditBarcodeDlg>([](CDesignEditBarcodeDlg* dialog) {
        dialog->textEdit->setText(QStringLiteral("12345"));
        dialog->accept();
    });
    // The order of the insertions fixes the indices used further down: this barcode is 0, the
    // metafile 6, the text 7 and the labeled image 8.
    Insert(ID_INSERT_BARCODE, 0.3, 0.2, 2.7, 1.2);
    AnswerWhenShown<CDesignEditBarcodeDlg>([](CDesignEditBarcodeDlg* dialog) {
        dialog->textEdit->setText(QStringLiteral("Quillmar"));
        dialog->accept();
    });
    Insert(ID_INSERT_BARCODE_2D, 3, 0.2, 4, 1.2);
    Insert(ID_INSERT_HOLE, 4.5, 0.2, 5.8, 1.8);
    AnswerWhenShown<CDesignEditFillDlg>([](CDesignEditFillDlg* dialog) {
        // A COLORREF is laid out as 0x00BBGGRR, so 0x3060C0 means red C0, green 60 and blue 30.
        // The pixel check at the end expects the colour in that order.
        dialog->colorFromButton->SetColor(0x3060C0);
        dialog->accept();
    });
    Insert(ID_INSERT_FILL, 0.3, 1.5, 2.5, 2.5);
    Insert(ID_INSERT_PAGE, 3, 1.5, 4, 2.5);
    // A bitmap needs two answers, the file dialog first and then the mask dialog, both registered
    // before the drag.
    AnswerFileDialog(png);
    AnswerMaskWithLeftColour();
    Insert(ID_INSERT_GRAPHIC, 0.5, 2.8, 2.5, 3.8);
    // A metafile goes in without the mask step, so one answer is enough.
    AnswerFileDialog(emf);
    Insert(ID_INSERT_GRAPHIC, 3, 2.8, 5, 3.8);
    EXPECT_EQ(GraphicFolder(), dir.path()) << "the dialog starts there next time";
    AnswerWhenShown<CDesignEditTextDlg>([](CDesignEditTextDlg* dialog) {
        std::dynamic_pointer_cast<ITextObject>(dialog->EditedObject())->SetText(QStringLiteral("Class of 2026"), -1);
        dialog->accept();
    });
    Insert(ID_INSERT_TEXT, 4.2, 2.0, 5.9, 2.6);
    AnswerWhenShown<CDesignEditAttributeDlg>([](CDesignEditAttributeDlg* dialog) {
        dialog->labelEdit->setText(QStringLiteral("Portrait"));
        // The sepia button puts a colour filter on the object. It is checked after reopening,
        // which shows that the filter is saved along with the image.
        dialog->sepia->click();
        dialog->accept();
    });
    Insert(ID_INSERT_LABELED_IMAGE, 5.2, 2.8, 5.9, 3.9);

    // The checks below index up to 8, so the test stops here if an insertion is missing.
    ASSERT_EQ(Count(), 9);
    const LONG kinds[] = {KIND_BARCODE, KIND_BARCODE_2D, KIND_IMAGE_HOLDER, KIND_FILL,  KIND_PAGE_AREA,
                          KIND_BITMAP_FRAME, KIND_VECTOR_FRAME, KIND_TEXT, KIND_LABELED_IMAGE};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(KindOf(ObjectAt(i)), kinds[i]) << i;
        // Index 7 is the plain text, the one kind in this list that is stored with flags 0.
        EXPECT_EQ(AttributesOf(i).flags, i == 7 ? 0u : 1u) << i;
    }
    ExpectFrameNear(0, 0.3, 0.2, 2.7, 1.2);
    ExpectFrameNear(6, 3, 2.8, 5, 3.8);
    testsupport::SaveScreenshot(*frame, QStringLiteral("designer-inserted"));
    QString text;
    std::dynamic_pointer_cast<IBarcode2DObject>(ObjectAt(1))->GetText(&text);
    EXPECT_EQ(text, QStringLiteral("Quillmar"));

    const QString file = dir.filePath(QStringLiteral("scenario.pit"));
    ASSERT_TRUE(Design()->SaveTo(CDesignSource::FromFile(file)));
    // The reference picture comes from the live design, before the file is compacted and read
    // again, so the later comparison covers saving, compaction and loading together.
    const QImage before = designtesting::Render(Root());
    // Compaction works on the file, so it has to come after the save and before the file is opened
    // again.
    CompactDesignFile(file);
    auto reopened = OpenDesign(CDesignSource::FromFile(file), false, true);
    ASSERT_TRUE(reopened);
    ImageObjectPtr labeled;
    // Index 8 is the labeled image, the last one inserted. Finding it there also shows that the
    // order survived the round trip.
    ASSERT_EQ(reopened->GetObject(false)->GetItem(VariantFromI4(8), &labeled), S_OK);
    ColorFilterPtr filter;
    std::dynamic_pointer_cast<IColorFilterOwner>(labeled)->GetFilter(&filter);
    LONG filterKind = 0;
    ASSERT_TRUE(filter);
    filter->GetFilterKind(&filterKind);
    EXPECT_EQ(filterKind, FILTER_SEPIA);
    const QImage after = designtesting::Render(reopened->GetObject(false));
    // The images are compared pixel by pixel without tolerance, so a slight shift or colour change
    // in one object is enough to fail.
    EXPECT_TRUE(after == before) << "the reopened design draws otherwise";

    // The picture's red half was masked: the page shows through it; the blue half shows.
    const auto pixel = [&after](double x, double y) { return QColor(after.pixel(int(x * 50), int(y * 50))); };
    // The rendering is sampled at 50 pixels per inch, so (0.9, 3.3) is read near pixel (45, 165).
    // The bitmap spans 0.5 to 2.5 inches across and changes colour at 1.5, which puts 0.9 in the
    // red half and 2.1 in the blue one.
    EXPECT_EQ(pixel(0.9, 3.3), QColor(Qt::white));
    EXPECT_EQ(pixel(2.1, 3.3), QColor(Qt::blue));
    EXPECT_EQ(pixel(4.0, 3.3), QColor(0, 0xC0, 0)) << "the metafile is drawn";
    EXPECT_EQ(pixel(1.4, 2.0), QColor(0xC0, 0x60, 0x30)) << "the fill";

    EXPECT_EQ(UndoDepth(), 9) << "one step per insertion";
}

TEST_F(InsertTest, AGridGoesIntoASheetLayoutAndIsSaved)
{
    QTemporaryDir dir;
    // The sheet layout is needed because the grid command is disabled for the pack plates and the
    // folder header.
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {}, DESIGN_SHEET_LAYOUT));
    AnswerWhenShown<CDesignEditGridDlg>([](CDesignEditGridDlg* dialog) {
        // Two different numbers are used so that a mix-up of across and down would show.
        dialog->acrossEdit->setText(QStringLiteral("3"));
        dialog->downEdit->setText(QStringLiteral("2"));
        dialog->accept();
    });
    Insert(ID_INSERT_GRID, 0.5, 0.5, 5.5, 3.5);
    ASSERT_EQ(Count(), 1);
    const QString file = dir.filePath(QStringLiteral("sheet.pit"));
    ASSERT_TRUE(Design()->SaveTo(CDesignSource::FromFile(file)));
    auto reopened = OpenDesign(CDesignSource::FromFile(file), false, true);
    ASSERT_TRUE(reopened);
    ImageObjectPtr grid;
    ASSERT_EQ(reopened->GetObject(false)->GetItem(VariantFromI4(0), &grid), S_OK);
    SHORT across = 0, down = 0;
    std::dynamic_pointer_cast<IGridObject>(grid)->GetAcross(&across);
    std::dynamic_pointer_cast<IGridObject>(grid)->GetDown(&down);
    EXPECT_EQ(across, 3);
    EXPECT_EQ(down, 2);
    // Besides the two counts, the whole drawing has to match, which covers the properties of the
    // grid that aren't read one by one.
    EXPECT_TRUE(designtesting::Render(reopened->GetObject(false)) == designtesting::Render(Root()));
}

TEST_F(InsertTest, APictureFileThatCannotBeReadIsReportedAndInsertsNothing)
{
    QTemporaryDir dir;
    // The name ends in .png but the bytes are plain text, so the failure comes from reading the
    // content and not from a missing file.
    const QString bad = WriteFile(dir, QStringLiteral("broken.png"), QByteArray("this is no picture"));
    Show({});
    // The prompt object stands in for the message box and collects the texts shown while it
    // exists, so it must be created before the insertion.
    testsupport::AnsweringPrompt prompt;
    AnswerFileDialog(bad);
    Insert(ID_INSERT_GRAPHIC, 1, 1, 2, 2);
    EXPECT_EQ(Count(), 0);
    // An ASSERT is used because the next line takes the first text, which an empty list doesn't
    // have.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.first().contains(QStringLiteral("broken.png"))) << prompt.texts.first().toStdString();
    EXPECT_EQ(View().GetInsertMode(), INSERT_NONE);

    // A bitmap whose mask dialog is cancelled inserts nothing and says nothing.
    AnswerFileDialog(RedBluePng(dir));
    // This file is readable, so the insertion gets as far as the mask dialog and is given up
    // there.
    AnswerWhenShown<CBitmapMaskDlg>([](CBitmapMaskDlg* dialog) { dialog->reject(); });
    Insert(ID_INSERT_GRAPHIC, 1, 1, 2, 2);
    EXPECT_EQ(Count(), 0);
    // The one text is still the report about the broken file; cancelling added no second message.
    EXPECT_EQ(prompt.texts.size(), 1);
}

TEST_F(InsertTest, ADoubleClickEditsACopyThatReplacesTheObjectOnlyOnOk)
{
    // The test keeps its own pointer to the barcode, so it can tell the original from a
    // replacement and read the original's text after the edit.
    ImageObjectPtr barcode = MakeObject(KIND_BARCODE);
    std::dynamic_pointer_cast<IBarcodeObject>(barcode)->SetText(QStringLiteral("OLD"));
    // Inches takes centre and size here: (1.5, 1.5, 2, 1) covers 0.5 to 2.5 across and 1 to 2
    // down, the corners expected after the edit.
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0},
                                {{Inches(1.5, 1.5, 2, 1), barcode}, {Inches(4.5, 2, 1, 1), MakeObject(KIND_IMAGE_HOLDER)}}));
    QApplication::processEvents();

    // Cancelled: the same object, no undo step.
    Click(At(1.5, 1.5));
    AnswerWhenShown<CDesignEditBarcodeDlg>([](CDesignEditBarcodeDlg* dialog) {
        dialog->textEdit->setText(QStringLiteral("NEW"));
        dialog->reject();
    });
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::NoModifier, At(1.5, 1.5));
    EXPECT_EQ(ObjectAt(0), barcode);
    // With true as the fallback, an unanswered command fails the check too, so undo must be
    // explicitly disabled.
    EXPECT_FALSE(View().OnUpdateCommand(ID_EDIT_UNDO).value_or(true));

    AnswerWhenShown<CDesignEditBarcodeDlg>([](CDesignEditBarcodeDlg* dialog) {
        dialog->textEdit->setText(QStringLiteral("NEW"));
        dialog->accept();
    });
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::NoModifier, At(1.5, 1.5));
    const ImageObjectPtr edited = ObjectAt(0);
    EXPECT_NE(edited, barcode);
    QString text;
    std::dynamic_pointer_cast<IBarcodeObject>(edited)->GetText(&text);
    EXPECT_EQ(text, QStringLiteral("NEW"));
    std::dynamic_pointer_cast<IBarcodeObject>(barcode)->GetText(&text);
    EXPECT_EQ(text, QStringLiteral("OLD")) << "the shown object was never edited in place";
    ExpectFrameNear(0, 0.5, 1, 2.5, 2);
    std::shared_ptr<IUnknown> selected;
    ASSERT_EQ(Ctrl().GetSelection().GetCount(), 1);
    Ctrl().GetSelection().GetParseItemAt(0)->GetObject(&selected);
    // The selection hands out an IUnknown, so identity is tested through SameObject and not by
    // comparing pointers of different interface types.
    EXPECT_TRUE(SameObject(selected.get(), edited.get())) << "the copy is selected";

    // The command edits too, and it is offered for a barcode but not for a hole.
    EXPECT_TRUE(View().OnUpdateCommand(ID_EDIT_OBJECT_ATTRIBUTES).value_or(false));
    Click(At(4.5, 2));
    EXPECT_FALSE(View().OnUpdateCommand(ID_EDIT_OBJECT_ATTRIBUTES).value_or(true));
    // No dialog answer is registered for this double click, since none is expected to open.
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::NoModifier, At(4.5, 2)); // a hole has no editor
    // The single step is the accepted barcode edit. The cancelled one and the double click on the
    // hole left no trace.
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(InsertTest, AFillAndAGridAreEditedByDoubleClick)
{
    ImageObjectPtr grid = MakeObject(KIND_GRID);
    // A sheet layout is used because this design holds a grid. The fill starts red, as 0x0000FF
    // has its red part in the lowest byte, and is edited to green.
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0},
                                {{Inches(1.5, 1.5, 2, 2), Fill(0x0000FF)}, {Inches(4.5, 2, 2, 2), grid}},
                                DESIGN_SHEET_LAYOUT));
    QApplication::processEvents();
    Click(At(1.5, 1.5));
    AnswerWhenShown<CDesignEditFillDlg>([](CDesignEditFillDlg* dialog) {
        dialog->colorFromButton->SetColor(0x00FF00);
        dialog->accept();
    });
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::NoModifier, At(1.5, 1.5));
    COLORREF color = 0;
    std::dynamic_pointer_cast<IFillObject>(ObjectAt(0))->GetColor1(&color);
    EXPECT_EQ(color, 0x00FF00u);

    Click(At(4.5, 2));
    AnswerWhenShown<CDesignEditGridDlg>([](CDesignEditGridDlg* dialog) {
        // Only the down count is edited, and the dialog is accepted with the other fields as it
        // loaded them.
        dialog->downEdit->setText(QStringLiteral("7"));
        dialog->accept();
    });
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::NoModifier, At(4.5, 2));
    SHORT down = 0;
    std::dynamic_pointer_cast<IGridObject>(ObjectAt(1))->GetDown(&down);
    EXPECT_EQ(down, 7);
    EXPECT_EQ(UndoDepth(), 2);
}

TEST_F(InsertTest, ADoubleClickedPictureTakesANewFileOrWithShiftANewMask)
{
    QTemporaryDir dir;
    const QString png = RedBluePng(dir);
    const QString emf = WriteFile(dir, QStringLiteral("green.emf"), picturetest::FilledEmf(40, 20, 0x00C000));
    ImagePtr image;
    ASSERT_EQ(CreateImage(&image), S_OK);
    // The picture is loaded without a mask, and the pointer is kept to check afterwards that the
    // Shift edit left it alone.
    ASSERT_EQ(image->LoadFile(png, 24), S_OK);
    ImageObjectPtr picture = MakeObject(KIND_BITMAP_FRAME);
    std::dynamic_pointer_cast<IBitmapFrame>(picture)->SetImage(image);
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(2, 2, 2, 1), picture}}));
    QApplication::processEvents();

    // With Shift: the mask dialog, on a picture of the copy's own.
    Click(At(2, 2));
    AnswerMaskWithLeftColour();
    // Shift is sent as a key press and also as the modifier of the double click. It is released
    // afterwards so that the second double click takes the path without Shift.
    QTest::keyPress(&Ctrl(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::ShiftModifier, At(2, 2));
    QTest::keyRelease(&Ctrl(), Qt::Key_Shift, Qt::NoModifier);
    const ImageObjectPtr masked = ObjectAt(0);
    // The checks below look for the mask on the replacement and its absence on the original, which
    // makes sense only if they are two objects.
    ASSERT_NE(masked, picture);
    ImagePtr maskedImage;
    std::dynamic_pointer_cast<IBitmapFrame>(masked)->GetImage(&maskedImage);
    // Column 5 lies in the red half, now transparent and therefore white on the test ground;
    // column 35 lies in the blue half and must keep its colour.
    EXPECT_EQ(OnWhite(maskedImage).pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(OnWhite(maskedImage).pixel(35, 5), qRgb(0, 0, 255));
    COLORREF originalMask = 0;
    image->GetMaskColor(&originalMask);
    EXPECT_EQ(originalMask, NO_COLOR) << "the original picture (and the undo step) keep no mask";
    EXPECT_EQ(OnWhite(image).pixel(5, 5), qRgb(255, 0, 0));

    // Without: another file replaces the picture, unselected.
    Click(At(2, 2));
    AnswerFileDialog(emf);
    QTest::mouseDClick(&Ctrl(), Qt::LeftButton, Qt::NoModifier, At(2, 2));
    // The replacement may be of another kind: a metafile turns the bitmap frame into a vector
    // frame at the same index.
    EXPECT_EQ(KindOf(ObjectAt(0)), KIND_VECTOR_FRAME);
    EXPECT_EQ(Ctrl().GetSelection().GetCount(), 0);
    // The new picture takes over the old frame: centre (2, 2) with size 2 by 1 gives the corners
    // (1, 1.5) and (3, 2.5).
    ExpectFrameNear(0, 1, 1.5, 3, 2.5);
    EXPECT_EQ(UndoDepth(), 2);
}

TEST(GraphicFiles, AMetafileIsAVectorPictureAndABitmapIsNone)
{
    QTemporaryDir dir;
    const QString wmf = WriteFile(dir, QStringLiteral("blue.wmf"), picturetest::FilledWmf(200, 100, 100, 0xFF0000));
    const ImageObjectPtr vector = LoadVectorGraphic(wmf);
    ASSERT_TRUE(vector);
    EXPECT_EQ(KindOf(vector), KIND_VECTOR_FRAME);
    TOvuSize size;
    vector->GetFrame(&size);
    EXPECT_EQ(size.width, 192);
    // A readable file that is no metafile gives null, while a missing file throws. A caller can
    // therefore go on to try a bitmap after null without hiding a real file error.
    EXPECT_EQ(LoadVectorGraphic(RedBluePng(dir)), nullptr);
    EXPECT_THROW(LoadVectorGraphic(dir.filePath(QStringLiteral("missing.emf"))), _com_error);
}
