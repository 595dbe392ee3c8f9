// Set mask on the selected object through the mask dialogs, and Edit Cut Marks from the
// designer's menu: what reaches the design, what the canvas shows, and what stays on Cancel.

#include "tests/modes/designer/designcanvas.h"
#include "tests/modes/designer/designdialogdriver.h"
#include "tests/support/screenshot.h"

#include "controls/gridctrl.h"
#include "document/ui/bitmapmaskdlg.h"
#include "document/ui/imagemaskdlg.h"
#include "imaging/imagetools.h"
#include "modes/designer/designcutmarksdlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace designtest;

namespace {

// COLORREF keeps red in the lowest byte, so this is pure red and appears on the canvas as
// qRgb(255, 0, 0).
constexpr COLORREF kRedRef = 0x0000FF;

// An object without a mask still answers S_OK and leaves the pointer null, so callers can test the
// result as a yes or no.
ImagePtr MaskOf(const ImageObjectPtr& object)
{
    ImagePtr mask;
    EXPECT_EQ(std::dynamic_pointer_cast<IObjectMask>(object)->GetMask(&mask), S_OK);
    return mask;
}

// Answers the "Set Mask" dialog with a uniform mask of the percent, or cancels it.
void AnswerSetMask(const char* percent)
{
    // Has to be called before the command that opens the dialog. The pointer is captured as it is,
    // so the text must live until the dialog is shown; string literals do.
    WhenShown<CImageMaskDlg>([percent](CImageMaskDlg& dialog) {
        if (!percent) {
            dialog.reject();
            return;
        }
        dialog.PercentEdit()->setText(QString::fromLatin1(percent));
        // Make builds the mask from the percent field, so the field is filled first, and the
        // dialog is accepted once the mask exists.
        dialog.OnCommand(CImageMaskDlg::Make);
        dialog.accept();
    });
}

class MaskTest : public CanvasTest {
protected:
    // A command the frame doesn't answer for counts as disabled.
    bool FrameEnabled(int id) { return frame->OnUpdateCommand(id).value_or(false); }
    // Casting to a reference throws if the design is of another class, so callers get no null to
    // check.
    CDesignTemplate& Design() { return dynamic_cast<CDesignTemplate&>(*View().GetDesign()); }
    // Grabs the canvas as it is painted at that moment and reads the pixel at a position given in
    // inches.
    QRgb CanvasAt(double x, double y) { return Ctrl().grab().toImage().pixel(At(x, y)); }
};

} // namespace

TEST_F(MaskTest, SetMaskGivesACopyOfTheSelectedObjectTheMaskAndSelectsIt)
{
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(2, 2, 2, 1), Fill(kRedRef)}}));
    QApplication::processEvents();
    // Holding the original lets the test show that the mask went to another object and that this
    // one stayed as it was.
    const ImageObjectPtr before = ObjectAt(0);
    EXPECT_FALSE(FrameEnabled(ID_SET_MASK)) << "nothing selected";
    Click(At(2, 2));
    ASSERT_TRUE(FrameEnabled(ID_SET_MASK));
    // Confirms that red is visible before the mask, so the white found afterwards must come from
    // the mask.
    EXPECT_EQ(CanvasAt(2, 2), qRgb(255, 0, 0));

    AnswerSetMask("100");
    frame->OnCommand(ID_SET_MASK);
    const ImageObjectPtr after = ObjectAt(0);
    ASSERT_NE(after, before) << "the copy took the object's place";
    EXPECT_FALSE(MaskOf(before)) << "the object in the undo history keeps no mask";
    ASSERT_TRUE(MaskOf(after));
    ASSERT_EQ(Ctrl().GetSelection().GetCount(), 1);
    std::shared_ptr<IUnknown> selected;
    Ctrl().GetSelection().GetParseItemAt(0)->GetObject(&selected);
    EXPECT_EQ(selected.get(), static_cast<IUnknown*>(after.get()));
    EXPECT_TRUE(Design().IsModified());
    EXPECT_EQ(CanvasAt(2, 2), qRgb(255, 255, 255)) << "a black mask hides the object on the canvas";

    View().OnCommand(ID_EDIT_UNDO);
    // Undo brings back an object without a mask, which works because the mask was put on a copy.
    EXPECT_FALSE(MaskOf(ObjectAt(0)));
}

TEST_F(MaskTest, CancelledSetMaskLeavesTheObject)
{
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(2, 2, 2, 1), Fill(kRedRef)}}));
    QApplication::processEvents();
    const ImageObjectPtr before = ObjectAt(0);
    Click(At(2, 2));
    AnswerSetMask(nullptr);
    frame->OnCommand(ID_SET_MASK);
    EXPECT_EQ(ObjectAt(0), before);
    EXPECT_FALSE(MaskOf(before));
    EXPECT_FALSE(Design().IsModified());
}

TEST_F(MaskTest, APictureGetsItsTransparencyFromTheBitmapMaskDialog)
{
    QImage pixels(40, 20, QImage::Format_RGB32);
    pixels.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            pixels.setPixel(x, y, qRgb(255, 0, 0));
    ImagePtr image;
    ASSERT_EQ(CreateImageFromPixels(pixels, &image), S_OK);
    ImageObjectPtr picture = MakeObject(KIND_BITMAP_FRAME);
    std::dynamic_pointer_cast<IBitmapFrame>(picture)->SetImage(image);
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(2, 2, 2, 1), picture}}));
    QApplication::processEvents();
    Click(At(2, 2));
    ASSERT_TRUE(FrameEnabled(ID_SET_MASK));

    // For a bitmap frame the same command opens the bitmap mask dialog, where a picked colour
    // becomes transparent, instead of the dialog with the percent.
    WhenShown<CBitmapMaskDlg>([](CBitmapMaskDlg& dialog) {
        const QRect area = dialog.PreviewArea();
        dialog.PickAt(QPoint(area.left() + 1, area.center().y()));
        dialog.accept();
    });
    frame->OnCommand(ID_SET_MASK);
    ASSERT_NE(ObjectAt(0), picture);
    // The picture is centred at 2 and 2 inches wide, so it runs from 1 to 3. That puts 1.5 in the
    // red half and 2.5 in the blue half.
    EXPECT_EQ(CanvasAt(1.5, 2), qRgb(255, 255, 255)) << "the picked red shows through";
    EXPECT_EQ(CanvasAt(2.5, 2), qRgb(0, 0, 255));
    EXPECT_EQ(Ctrl().GetSelection().GetCount(), 1);
}

TEST_F(MaskTest, TheRootTakesAMaskItselfAndTheCanvasShowsItOverEveryObject)
{
    Show({Inches(1.5, 2, 2, 2), Inches(4.5, 2, 2, 2)});
    Click(At(3, 0.3)); // on the page, away from the objects: the root
    ASSERT_TRUE(View().IsRootSelected());
    ASSERT_TRUE(FrameEnabled(ID_SET_MASK));
    // The colour is read before the mask is set and must not be white, or the comparison after
    // masking could pass with the object gone.
    const QRgb left = CanvasAt(1.5, 2);
    ASSERT_NE(left, qRgb(255, 255, 255));

    // A mask black on the right half: the right object goes, the left one stays.
    WhenShown<CImageMaskDlg>([](CImageMaskDlg& dialog) {
        // The chooser replaces the file dialog: it writes the mask file, hands back its path, and
        // reports failure if the file can't be saved.
        dialog.SetFileChooser([](const QString&, QString& path) {
            // The picture is 20 by 2 pixels with columns 0 to 9 white and the rest black. It is
            // stretched over the root, so the object at 1.5 stays and the one at 4.5 disappears.
            QImage grey(20, 2, QImage::Format_RGB32);
            grey.fill(Qt::black);
            for (int x = 0; x < 10; ++x)
                for (int y = 0; y < 2; ++y)
                    grey.setPixel(x, y, qRgb(255, 255, 255));
            path = QDir::temp().filePath(QStringLiteral("w78a-half-mask.png"));
            return grey.save(path);
        });
        dialog.OnCommand(CImageMaskDlg::Load);
        dialog.accept();
    });
    frame->OnCommand(ID_SET_MASK);
    EXPECT_TRUE(MaskOf(std::dynamic_pointer_cast<IImageObject>(Root())));
    EXPECT_TRUE(Design().IsModified());
    QApplication::processEvents();
    EXPECT_EQ(CanvasAt(1.5, 2), left);
    EXPECT_EQ(CanvasAt(4.5, 2), qRgb(255, 255, 255));
    testsupport::SaveScreenshot(*frame, QStringLiteral("designer-masked-root"));
}

TEST_F(MaskTest, SetMaskIsGreyForSeveralObjects)
{
    Show({Inches(1, 1, 1, 1), Inches(3, 1, 1, 1)});
    Click(At(1, 1));
    // The Shift click adds to the selection instead of replacing it, which gives the two objects
    // the next check asks for.
    Click(At(3, 1), Qt::ShiftModifier);
    ASSERT_EQ(View().SelectionCount(), 2);
    EXPECT_FALSE(FrameEnabled(ID_SET_MASK));
}

namespace {

// Adds access to the designer's real menus, so a test can check an item as the user would find it.
class CutMarksTest : public MaskTest {
protected:
    QAction* MenuItem(int id)
    {
        m_menus = frame->CreateMenus(&m_bar);
        for (QMenu* menu : m_menus) {
            for (QAction* action : menu->actions()) {
                if (!action->menu() && action->data().toInt() == id) {
                    // The signal is sent by hand because the menu isn't opened here; it gives the
                    // menu its chance to update the item before the state is read.
                    emit menu->aboutToShow();
                    return action;
                }
            }
        }
        return nullptr;
    }

    // A member, so that the widget given to CreateMenus outlives MenuItem and the returned action
    // can still be read by the test.
    QWidget m_bar;
    QList<QMenu*> m_menus;
};

} // namespace

TEST_F(CutMarksTest, EditCutMarksFromTheLayoutMenuKeepsTheDialogsMarksInTheDesign)
{
    // Switched on before the design is shown, since the test counts the cut lines on the canvas.
    GetDesignerSettings().ShowCutMarks = true;
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {}, DESIGN_PACK_LAYOUT));
    QApplication::processEvents();
    QAction* item = MenuItem(ID_EDIT_CUT_MARKS);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(Ctrl().HardCutLines().empty());

    WhenShown<CDesignCutMarksDlg>([](CDesignCutMarksDlg& dialog) {
        // New opens an editor in the table, and Return commits the typed value there before OK is
        // clicked.
        dialog.newButton->click();
        QTest::keyClicks(dialog.table->GetEditor(), QStringLiteral("2.5"));
        QTest::keyClick(dialog.table->GetEditor(), Qt::Key_Return);
        testsupport::SaveScreenshot(dialog, QStringLiteral("designer-cut-marks-from-menu"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    frame->OnCommand(ID_EDIT_CUT_MARKS);
    const CCutMarks& marks = *Design().GetCutMarks();
    ASSERT_EQ(marks.positions.size(), 1);
    EXPECT_DOUBLE_EQ(marks.positions[0].offset, 2.5);
    // The hard flag isn't set in the dialog, so a new mark has to be hard from the start.
    EXPECT_TRUE(marks.positions[0].hard);
    EXPECT_TRUE(Design().IsModified());
    EXPECT_EQ(Ctrl().HardCutLines().size(), 1u) << "the canvas draws the new cut";

    WhenShown<CDesignCutMarksDlg>([](CDesignCutMarksDlg& dialog) {
        // Remove works on the focused row, so the mark's cell gets the focus first. The mark is
        // removed in the dialog, which is then rejected.
        dialog.table->SetFocusCell(1, 1);
        dialog.removeButton->click();
        dialog.reject();
    });
    frame->OnCommand(ID_EDIT_CUT_MARKS);
    // The marks are fetched from the design again, so the check holds even if the command had
    // exchanged the whole set.
    EXPECT_EQ(Design().GetCutMarks()->positions.size(), 1) << "Cancel keeps the marks";
}

TEST_F(CutMarksTest, AKindWithoutCutMarksGreysTheItem)
{
    Show({Inches(1, 1, 1, 1)});
    QAction* item = MenuItem(ID_EDIT_CUT_MARKS);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    // The state is also asked of the frame directly, so the menu item and the command must agree.
    EXPECT_FALSE(FrameEnabled(ID_EDIT_CUT_MARKS));
}
