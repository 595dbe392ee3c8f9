// What the canvas shows is what prints: a design whose root carries a mask, and one whose
// root carries a shadow too, give the same pixels on the canvas and printed to a PDF through
// the print loop; and the whole designer round trip through the frame's commands (insert,
// set mask, edit cut marks, a Customer version, save, close, reopen) prints as the canvas
// shows it.

#include "tests/modes/designer/designcanvas.h"
#include "tests/modes/designer/designdialogdriver.h"
#include "tests/modes/designer/designprinting.h"
#include "tests/render/designbuilders.h"
#include "tests/support/answeringprompt.h"
#include "tests/support/dialoganswer.h"
#include "tests/support/screenshot.h"

#include "controls/gridctrl.h"
#include "document/ui/imagemaskdlg.h"
#include "imaging/objects/effects.h"
#include "modes/designer/designcolorbutton.h"
#include "modes/designer/designcutmarksdlg.h"
#include "modes/designer/designerdialogs.h"
#include "modes/designer/designfilldlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace designtest;

namespace {

constexpr COLORREF kRedRef = 0x0000FF;
constexpr COLORREF kBlueRef = 0xFF0000;

// A grey picture file, white on the left half and black on the right.
QString HalfMaskFile(const QTemporaryDir& dir)
{
    QImage grey(20, 2, QImage::Format_RGB32);
    grey.fill(Qt::black);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 2; ++y)
            grey.setPixel(x, y, qRgb(255, 255, 255));
    const QString path = dir.filePath(QStringLiteral("half.png"));
    EXPECT_TRUE(grey.save(path));
    return path;
}

ImagePtr LoadMask(const QString& path)
{
    ImagePtr mask;
    EXPECT_EQ(CreateImage(&mask), S_OK);
    EXPECT_EQ(mask->LoadFile(path, 0), S_OK);
    return mask;
}

class CanvasPrintTest : public CanvasTest {
protected:
    // The canvas's picture of the design, without the grey outline around the page.
    QImage CanvasPicture()
    {
        QApplication::processEvents();
        const QRect page = Ctrl().ImageRect().adjusted(1, 1, -1, -1);
        return Ctrl().grab().toImage().copy(page).convertToFormat(QImage::Format_RGB32);
    }
    // The printed page at the canvas's size, without the same border.
    QImage PrintedPicture(const QString& name)
    {
        const QString file = m_dir.filePath(name);
        const QString error = PrintToPdf(std::dynamic_pointer_cast<IImageObject>(Root()), file);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const QImage page = PdfPageImage(file, Ctrl().ImageRect().size());
        return page.copy(QRect(QPoint(0, 0), Ctrl().ImageRect().size()).adjusted(1, 1, -1, -1));
    }
    QRgb PixelAt(const QImage& picture, double x, double y)
    {
        const QPoint at = At(x, y) - Ctrl().ImageRect().topLeft() - QPoint(1, 1);
        return picture.pixel(at);
    }
    bool Enabled(int id) { return frame->OnUpdateCommand(id).value_or(false); }

    // A red fill on the left, a blue one on the right; the root masked to its left half and,
    // when asked, with a hard black shadow 0.3 inch right and down.
    void ShowRootDecorated(bool shadowed)
    {
        frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(1.5, 1.5, 1.5, 1), Fill(kRedRef)},
                                                                     {Inches(4.5, 2, 1.5, 1), Fill(kBlueRef)}}));
        const ImageObjectPtr root = std::dynamic_pointer_cast<IImageObject>(Root());
        if (shadowed) {
            ASSERT_EQ(sheettest::AddHardShadow(root), S_OK);
        }
        ASSERT_EQ(std::dynamic_pointer_cast<IObjectMask>(root)->SetMask(LoadMask(HalfMaskFile(m_dir))), S_OK);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CanvasPrintTest, ARootMaskShowsOnTheCanvasAsItPrints)
{
    ShowRootDecorated(false);
    const QImage canvas = CanvasPicture();
    EXPECT_EQ(PixelAt(canvas, 1.5, 1.5), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(canvas, 4.5, 2), qRgb(255, 255, 255)) << "the root's mask hides the right half";

    const QImage printed = PrintedPicture(QStringLiteral("root.pdf"));
    ASSERT_FALSE(printed.isNull());
    EXPECT_LT(DifferingShare(canvas, printed), 0.01);
}

TEST_F(CanvasPrintTest, ARootShadowAndMaskShowOnTheCanvasAsItPrints)
{
    ShowRootDecorated(true);
    const QImage canvas = CanvasPicture();
    EXPECT_EQ(PixelAt(canvas, 1.5, 1.5), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(canvas, 2.4, 2.15), qRgb(0, 0, 0)) << "the root's shadow below the red fill";
    EXPECT_EQ(PixelAt(canvas, 4.5, 2), qRgb(255, 255, 255)) << "the root's mask hides the right half";
    testsupport::SaveScreenshot(canvas, QStringLiteral("designer-root-effects-canvas"));

    const QImage printed = PrintedPicture(QStringLiteral("shadow.pdf"));
    ASSERT_FALSE(printed.isNull());
    EXPECT_EQ(printed.size(), canvas.size());
    EXPECT_LT(DifferingShare(canvas, printed), 0.01);
}

TEST_F(CanvasPrintTest, ADesignMadeThroughTheFramesCommandsReopensAndPrintsAsTheCanvasShowsIt)
{
    // The new-design dialog offers the item and sheet layout kinds, neither of which has a
    // Customer version: the layout starts as New makes one of its kind.
    std::unique_ptr<CDesignTemplate> layout = NewDesign(DESIGN_PACK_LAYOUT);
    std::dynamic_pointer_cast<IImageObject>(layout->GetObject(false))->SetFrame(TOvuSize{UNITS_INCH, 6, 4, 0});
    frame->SetDesign(std::move(layout));
    QApplication::processEvents();

    // Insert two fills.
    for (const auto& [color, from, to] : {std::tuple<COLORREF, QPointF, QPointF>{kRedRef, {0.5, 0.5}, {2.5, 2}},
                                          std::tuple<COLORREF, QPointF, QPointF>{kBlueRef, {3.5, 1}, {5.5, 3}}}) {
        AnswerWhenShown<CDesignEditFillDlg>([color = color](CDesignEditFillDlg* dialog) {
            dialog->colorFromButton->SetColor(color);
            dialog->accept();
        });
        ASSERT_TRUE(Enabled(ID_INSERT_FILL));
        frame->OnCommand(ID_INSERT_FILL);
        Drag(At(from.x(), from.y()), At(to.x(), to.y()));
    }
    ASSERT_EQ(Count(), 2);

    // Set mask on the blue fill: its right half goes.
    const QString maskFile = HalfMaskFile(m_dir);
    Click(At(4.5, 2));
    ASSERT_TRUE(Enabled(ID_SET_MASK));
    WhenShown<CImageMaskDlg>([maskFile](CImageMaskDlg& dialog) {
        dialog.SetFileChooser([maskFile](const QString&, QString& path) {
            path = maskFile;
            return true;
        });
        dialog.OnCommand(CImageMaskDlg::Load);
        dialog.accept();
    });
    frame->OnCommand(ID_SET_MASK);

    // Edit cut marks: a hard cut at 3 inches.
    WhenShown<CDesignCutMarksDlg>([](CDesignCutMarksDlg& dialog) {
        dialog.newButton->click();
        QTest::keyClicks(dialog.table->GetEditor(), QStringLiteral("3"));
        QTest::keyClick(dialog.table->GetEditor(), Qt::Key_Return);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(Enabled(ID_EDIT_CUT_MARKS));
    frame->OnCommand(ID_EDIT_CUT_MARKS);

    // A Customer version, then back to the printable one.
    ASSERT_TRUE(Enabled(34905));
    frame->OnCommand(34905);
    ASSERT_EQ(View().GetVersion(), DESIGN_CUSTOMER);
    frame->OnCommand(33658);
    ASSERT_EQ(View().GetVersion(), DESIGN_PRINTABLE);
    Click(At(3, 3.8)); // the page: nothing of an object's selection frame on the picture
    const QImage before = CanvasPicture();
    EXPECT_EQ(PixelAt(before, 4, 2), qRgb(0, 0, 255));
    EXPECT_EQ(PixelAt(before, 5, 2), qRgb(255, 255, 255)) << "the mask hides the right of the blue fill";

    // Save, close, reopen.
    const QString file = m_dir.filePath(QStringLiteral("layout.pit"));
    {
        testsupport::AnsweringPrompt prompt(IDOK);
        AnswerFileDialog(file);
        frame->OnCommand(33607);
        ASSERT_TRUE(QFile::exists(file));
        // New closes it (Close and compact waits for a design that was opened from its file).
        EXPECT_FALSE(Enabled(33661));
        AnswerWhenShown<CDesignNewDlg>([](CDesignNewDlg* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Sheet Layout"))
                    button->click();
            }
        });
        frame->OnCommand(33605);
        ASSERT_EQ(View().GetDesign()->GetType(), DESIGN_SHEET_LAYOUT);
        AnswerFileDialog(file);
        frame->OnCommand(33606);
        EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join("\n").toStdString();
    }
    CDesign* reopened = View().GetDesign();
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->HasVersion(DESIGN_CUSTOMER));
    ASSERT_EQ(reopened->GetCutMarks()->positions.size(), 1);
    EXPECT_DOUBLE_EQ(reopened->GetCutMarks()->positions[0].offset, 3.0);
    ASSERT_EQ(Count(), 2);
    ImagePtr mask;
    std::dynamic_pointer_cast<IObjectMask>(ObjectAt(1))->GetMask(&mask);
    EXPECT_TRUE(mask) << "the mask was saved with the fill";

    const QImage canvas = CanvasPicture();
    EXPECT_LT(DifferingShare(canvas, before), 0.001) << "the reopened design looks as it was";
    const QImage printed = PrintedPicture(QStringLiteral("layout.pdf"));
    ASSERT_FALSE(printed.isNull());
    EXPECT_LT(DifferingShare(canvas, printed), 0.01);
    testsupport::SaveScreenshot(*frame, QStringLiteral("designer-reopened-masked-fill"));
}
