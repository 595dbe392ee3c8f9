// The two mask dialogs: "Set Mask" prepares a mask picture on a copy of the one given, and
// "Set Bitmap Mask" sets a picture's transparency only when OK is pressed.

#include "document/ui/bitmapmaskdlg.h"
#include "document/ui/graphicdlg.h"
#include "document/ui/imagemaskdlg.h"
#include "foundation/comerror.h"
#include "imaging/bitmapsources.h"
#include "imaging/imagetools.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"
#include "support/shown.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testsupport::AnsweringPrompt;

// Checks how masks are made and changed in one dialog and how they reach a picture through the
// other. Test pictures are painted as a QImage, saved as PNG in a temporary folder and loaded back
// by the image library before the folder goes. Both dialogs work on something of their own until
// they are accepted, so the tests compare the dialog's mask or preview with the caller's picture
// before and after. Colours of masks are written 0x00BBGGRR, while pixels read from a QImage are
// 0xRRGGBB. The last test installs the mask dialog into the graphic dialog and runs it from there.
ovuImage::ImagePtr Picture(const QImage& pixels)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.png"));
    EXPECT_TRUE(pixels.save(file));
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    EXPECT_EQ(picture->LoadFile(file, 24), S_OK);
    return picture;
}

// A 4 x 2 mask, white but for a black top-left pixel.
ovuImage::ImagePtr CornerMask()
{
    // The uneven shape shows a quarter turn by its width, and the single dark pixel shows by its
    // place which way the mask was turned or mirrored.
    QImage pixels(4, 2, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    pixels.setPixel(0, 0, qRgb(0, 0, 0));
    return Picture(pixels);
}

// For a pixel with equal red, green and blue, qGray gives that common value: 0 for black, 255 for
// white.
int GreyAt(const ovuImage::ImagePtr& picture, int x, int y)
{
    return qGray(BitmapToQImage(picture).pixel(x, y));
}

// Load and Make can produce a mask from nothing; the other buttons need one to work on.
TEST(ImageMaskDialog, WithoutAMaskOnlyLoadAndMakeAreEnabled)
{
    CImageMaskDlg dialog(nullptr);
    for (int id : {CImageMaskDlg::None, CImageMaskDlg::Invert, CImageMaskDlg::RotateCW, CImageMaskDlg::RotateCCW,
                   CImageMaskDlg::FlipX, CImageMaskDlg::FlipY})
        EXPECT_FALSE(dialog.Button(id)->isEnabled()) << id;
    EXPECT_TRUE(dialog.Button(CImageMaskDlg::Load)->isEnabled());
    EXPECT_TRUE(dialog.Button(CImageMaskDlg::Make)->isEnabled());
}

// The percent counts darkness, so 0 gives white and 100 black. Half of 255 is 127.5, which the
// tolerance of 1 accepts whether it is rounded to 127 or 128.
TEST(ImageMaskDialog, MakeFillsOnePixelWithTheGreyOfThePercent)
{
    struct Case {
        const char* percent;
        int grey;
    };
    for (const Case& c : {Case{"0", 255}, Case{"50", 128}, Case{"100", 0}}) {
        CImageMaskDlg dialog(nullptr);
        dialog.PercentEdit()->setText(QString::fromLatin1(c.percent));
        QTest::mouseClick(dialog.Button(CImageMaskDlg::Make), Qt::LeftButton);
        ASSERT_TRUE(dialog.GetMask()) << c.percent;
        LONG width = 0, height = 0;
        dialog.GetMask()->GetWidth(&width);
        dialog.GetMask()->GetHeight(&height);
        EXPECT_EQ(width * height, 1);
        EXPECT_NEAR(GreyAt(dialog.GetMask(), 0, 0), c.grey, 1) << c.percent;
        // Having a mask now turns on a button that is off in a dialog without one.
        EXPECT_TRUE(dialog.Button(CImageMaskDlg::Invert)->isEnabled());
    }
}

TEST(ImageMaskDialog, APercentOutOfRangeIsRefusedAndTheMaskStays)
{
    // Collects the text of the refusal, which is compared word for word below.
    AnsweringPrompt prompt;
    CImageMaskDlg dialog(CornerMask());
    dialog.PercentEdit()->setText(QStringLiteral("101"));
    QTest::mouseClick(dialog.Button(CImageMaskDlg::Make), Qt::LeftButton);
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("\"101\" in \"Make (%)\" is not a whole number from 0 to 100. "
                                                       "Type a whole number from 0 to 100.")});
    LONG width = 0;
    dialog.GetMask()->GetWidth(&width);
    // A Make that went through would leave a mask 1 pixel wide, so 4 shows that the corner mask is
    // still there.
    EXPECT_EQ(width, 4);
}

// Each button works on the result of the one before. The dark pixel is followed from (0, 0) to (1,
// 0) by the clockwise turn, back to (0, 0) by Flip X and down to (0, 3) by Flip Y.
TEST(ImageMaskDialog, TurnsMirrorsAndInvertsACopy)
{
    const ovuImage::ImagePtr given = CornerMask();
    CImageMaskDlg dialog(given);
    QTest::mouseClick(dialog.Button(CImageMaskDlg::RotateCW), Qt::LeftButton);
    // Turned clockwise the 4 x 2 mask is 2 x 4 with its dark corner at the top right.
    LONG width = 0;
    dialog.GetMask()->GetWidth(&width);
    EXPECT_EQ(width, 2);
    EXPECT_LT(GreyAt(dialog.GetMask(), 1, 0), 64);
    QTest::mouseClick(dialog.Button(CImageMaskDlg::FlipX), Qt::LeftButton);
    EXPECT_LT(GreyAt(dialog.GetMask(), 0, 0), 64);
    QTest::mouseClick(dialog.Button(CImageMaskDlg::FlipY), Qt::LeftButton);
    EXPECT_LT(GreyAt(dialog.GetMask(), 0, 3), 64);
    // Inverting makes the one dark pixel at (0, 3) light and the others dark, of which (1, 1) is
    // the sample.
    QTest::mouseClick(dialog.Button(CImageMaskDlg::Invert), Qt::LeftButton);
    EXPECT_GT(GreyAt(dialog.GetMask(), 0, 3), 192);
    EXPECT_LT(GreyAt(dialog.GetMask(), 1, 1), 64);
    QTest::mouseClick(dialog.Button(CImageMaskDlg::RotateCCW), Qt::LeftButton);
    dialog.GetMask()->GetWidth(&width);
    EXPECT_EQ(width, 4);
    // The caller's mask never changed.
    given->GetWidth(&width);
    EXPECT_EQ(width, 4);
    EXPECT_LT(GreyAt(given, 0, 0), 64);
    // Dropping the mask brings back the state of a dialog opened without one, so Invert is off
    // again.
    QTest::mouseClick(dialog.Button(CImageMaskDlg::None), Qt::LeftButton);
    EXPECT_FALSE(dialog.GetMask());
    EXPECT_FALSE(dialog.Button(CImageMaskDlg::Invert)->isEnabled());
}

TEST(ImageMaskDialog, LoadRemembersTheFolder)
{
    QTemporaryDir dir;
    QImage pixels(3, 3, QImage::Format_RGB32);
    pixels.fill(Qt::gray);
    const QString file = dir.filePath(QStringLiteral("soft.png"));
    ASSERT_TRUE(pixels.save(file));
    CImageMaskDlg dialog(nullptr);
    QString askedIn = QStringLiteral("unset");
    // The chooser is given the folder to start in, writes the chosen file to its second argument
    // and returns true when a file was chosen.
    dialog.SetFileChooser([&](const QString& folder, QString& path) {
        askedIn = folder;
        path = file;
        return true;
    });
    dialog.OnCommand(CImageMaskDlg::Load);
    ASSERT_TRUE(dialog.GetMask());
    LONG width = 0;
    dialog.GetMask()->GetWidth(&width);
    EXPECT_EQ(width, 3);
    // The folder is kept outside the dialog object and is the file's directory, without the file
    // name.
    EXPECT_EQ(CImageMaskDlg::RememberedFolder(), QFileInfo(file).absolutePath());
    // Only the second call's folder is checked, because the first one depends on what was
    // remembered before this test.
    dialog.OnCommand(CImageMaskDlg::Load);
    EXPECT_EQ(askedIn, QFileInfo(file).absolutePath());
}

// A picture of two colours: red on the left half, blue on the right.
ovuImage::ImagePtr TwoColours()
{
    QImage pixels(80, 40, QImage::Format_RGB32);
    pixels.fill(QColor(255, 0, 0));
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is saved. Columns 0 to 39 stay red and 40 to 79 turn blue.
    QPainter(&pixels).fillRect(QRect(40, 0, 40, 40), QColor(0, 0, 255));
    return Picture(pixels);
}

// Gives NO_COLOR for a picture without a mask colour, which is how the tests tell that nothing was
// set.
ovuImage::COLORREF MaskColorOf(const ovuImage::ImagePtr& picture)
{
    ovuImage::COLORREF color = 0;
    picture->GetMaskColor(&color);
    return color;
}

// A pick goes to the dialog's preview picture at once, while the caller's picture keeps NO_COLOR
// until accept().
TEST(BitmapMaskDialog, APickedColourReachesThePictureOnlyOnOk)
{
    const ovuImage::ImagePtr picture = TwoColours();
    CBitmapMaskDlg dialog(picture);
    dialog.show();
    const QRect area = dialog.PreviewArea();
    ASSERT_FALSE(area.isEmpty());
    QTest::mouseClick(dialog.PreviewControl(), Qt::LeftButton, Qt::NoModifier, area.topLeft() + QPoint(3, 3));
    EXPECT_EQ(dialog.GetMode(), CBitmapMaskDlg::Colour);
    EXPECT_EQ(dialog.GetMaskColor(), 0x0000FFu); // red as 0x00BBGGRR
    EXPECT_EQ(MaskColorOf(dialog.GetPreviewPicture()), 0x0000FFu);
    EXPECT_EQ(MaskColorOf(picture), ovuImage::NO_COLOR);
    dialog.accept();
    EXPECT_EQ(MaskColorOf(picture), 0x0000FFu);
}

// A cut-out whose own alpha leaves its corners transparent shows the hatching there, as it
// does for a picked colour; the opaque middle shows the picture.
TEST(BitmapMaskDialog, ThePicturesOwnTransparencyShowsAsHatchingNotBlack)
{
    // ARGB32 carries the alpha into the PNG; the RGB32 format of the other pictures has none.
    QImage pixels(40, 20, QImage::Format_ARGB32);
    pixels.fill(qRgba(200, 0, 0, 255));
    // Each (x, y) of the top-left 6 x 6 square is mirrored into the other three corners: (2, 1)
    // also clears (37, 1), (2, 18) and (37, 18).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (const QPoint& corner : {QPoint(x, y), QPoint(39 - x, y), QPoint(x, 19 - y), QPoint(39 - x, 19 - y)})
                pixels.setPixel(corner, qRgba(0, 0, 0, 0));
    CBitmapMaskDlg dialog(Picture(pixels));
    dialog.resize(420, 320);
    dialog.show();
    const QRect area = dialog.PreviewArea();
    ASSERT_GE(area.width(), 100);
    const QImage shown = dialog.PreviewControl()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // One picture pixel covers about area.width() / 40 screen pixels, and two of them lie well
    // inside the cleared six. At a width of 200 the inset is 200 / 40 * 2 = 10, in a corner 30
    // wide.
    const int inset = area.width() / 40 * 2; // inside the corner's 6 x 6 picture pixels
    // The cleared pixels are black under their zero alpha, so a preview that ignored alpha would
    // give 0 here. White gives 255 and the 0xC0C0C0 of the hatching 192, both above the limit of
    // 150.
    for (const QPoint& corner : {area.topLeft() + QPoint(inset, inset), area.topRight() + QPoint(-inset, inset),
                                 area.bottomLeft() + QPoint(inset, -inset), area.bottomRight() + QPoint(-inset, -inset)})
        EXPECT_GE(qGray(shown.pixel(corner)), 150) << corner.x() << "," << corner.y() << " shows white or hatching";
    EXPECT_EQ(shown.pixel(area.center()), qRgb(200, 0, 0));
}

// QRect::right() is left() + width() - 1, so left() + width() is the first column outside the
// area, and the same holds for the row below it. Neither point may count as a pick.
TEST(BitmapMaskDialog, ClicksOnTheAreasRightOrBottomEdgeDoNothing)
{
    CBitmapMaskDlg dialog(TwoColours());
    dialog.show();
    const QRect area = dialog.PreviewArea();
    dialog.PickAt(QPoint(area.left() + area.width(), area.center().y()));
    dialog.PickAt(QPoint(area.center().x(), area.top() + area.height()));
    EXPECT_EQ(dialog.GetMode(), CBitmapMaskDlg::Nothing);
    dialog.PickAt(QPoint(area.left() + area.width() - 1, area.center().y()));
    EXPECT_EQ(dialog.GetMaskColor(), 0xFF0000u); // the last column is blue
}

// The picture starts with a mask colour so that the reset has something to remove. The pick before
// the reset must leave no trace in the result.
TEST(BitmapMaskDialog, OnlyTheLastChoiceCounts)
{
    const ovuImage::ImagePtr picture = TwoColours();
    picture->SetMaskColor(0x00FF00);
    CBitmapMaskDlg dialog(picture);
    dialog.show();
    dialog.PickAt(dialog.PreviewArea().center());
    dialog.ResetMask();
    dialog.accept();
    EXPECT_EQ(MaskColorOf(picture), ovuImage::NO_COLOR);
}

TEST(BitmapMaskDialog, AMaskFromTheSetMaskDialogOrNone)
{
    const ovuImage::ImagePtr picture = TwoColours();
    CBitmapMaskDlg dialog(picture);
    // Captured by reference, so the same chooser cancels on the first call and answers on the
    // second.
    bool cancel = true;
    dialog.SetMaskChooser([&](ovuImage::ImagePtr& mask, QWidget*) {
        if (cancel)
            return false;
        mask = CornerMask();
        return true;
    });
    dialog.ChooseFromFile();
    EXPECT_EQ(dialog.GetMode(), CBitmapMaskDlg::Nothing); // cancelled: unchanged
    cancel = false;
    dialog.ChooseFromFile();
    EXPECT_EQ(dialog.GetMode(), CBitmapMaskDlg::FromFile);
    dialog.accept();
    ovuImage::ImagePtr mask;
    picture->GetMaskImage(&mask);
    ASSERT_TRUE(mask);
    LONG width = 0;
    mask->GetWidth(&width);
    // The width is that of the corner mask, not the 80 of the picture, so the mask arrives without
    // being scaled.
    EXPECT_EQ(width, 4);
}

// OK in the mode Nothing accepts the dialog but must not clear a mask colour the picture already
// had.
TEST(BitmapMaskDialog, OkWithoutAChoiceLeavesThePictureAndNoPictureCancels)
{
    const ovuImage::ImagePtr picture = TwoColours();
    picture->SetMaskColor(0x00FF00);
    CBitmapMaskDlg dialog(picture);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(MaskColorOf(picture), 0x00FF00u);
    CBitmapMaskDlg empty(nullptr);
    // Nobody is there to press a button, so exec() has to come back by itself when there is no
    // picture.
    EXPECT_EQ(empty.exec(), QDialog::Rejected);
}

TEST(MaskDialogsScreenshot, SetMaskAndSetBitmapMask)
{
    CImageMaskDlg mask(CornerMask());
    mask.resize(420, 300);
    mask.show();
    EXPECT_EQ(mask.windowTitle(), "Set Mask");
    testsupport::ExpectTextsFit(mask);
    testsupport::ExpectShownTexts(mask, {QStringLiteral("&Load"), QStringLiteral("%"), QStringLiteral("&Make"),
                                         QStringLiteral("&None"), QStringLiteral("&Invert"), QStringLiteral("&Rotate CW"),
                                         QStringLiteral("Rotate &CCW"), QStringLiteral("Flip &X"), QStringLiteral("Flip &Y"),
                                         QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("50")});
    for (int id : {CImageMaskDlg::None, CImageMaskDlg::Invert, CImageMaskDlg::RotateCW, CImageMaskDlg::RotateCCW,
                   CImageMaskDlg::FlipX, CImageMaskDlg::FlipY})
        EXPECT_TRUE(mask.Button(id)->isEnabled()) << id;
    {
        // The preview, left of the buttons, shows the 4 x 2 mask: its top-left pixel black,
        // the others white.
        const QImage picture = mask.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The scan stops 8 pixels left of the Load button, so that black and white pixels of the
        // buttons are not taken for the mask. mapTo gives the button's corner in the dialog's
        // coordinates, which are those of the grabbed image.
        const int right = mask.Button(CImageMaskDlg::Load)->mapTo(&mask, QPoint(0, 0)).x() - 8;
        // Bounding boxes that start null and grow by one pixel at a time; a null rectangle united
        // with another gives the other.
        QRect drawn, black;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < right; ++x) {
                const QRgb c = picture.pixel(x, y) & 0xFFFFFF;
                if (c == 0xFFFFFF || c == 0)
                    drawn |= QRect(x, y, 1, 1);
                if (c == 0)
                    black |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_GT(drawn.width(), 100) << "the mask fills the preview's width";
        EXPECT_NEAR(drawn.width(), 2 * drawn.height(), 2) << "at the mask's shape";
        EXPECT_EQ(black.topLeft(), drawn.topLeft());
        // The dark pixel is one of four columns and one of two rows: in a mask drawn 200 x 100 it
        // covers 50 x 50.
        EXPECT_NEAR(black.width(), drawn.width() / 4, 1);
        EXPECT_NEAR(black.height(), drawn.height() / 2, 1);
    }
    testsupport::SaveScreenshot(mask, QStringLiteral("set-mask"));

    const ovuImage::ImagePtr picture = TwoColours();
    CBitmapMaskDlg bitmap(picture);
    bitmap.show();
    bitmap.PickAt(bitmap.PreviewArea().topLeft() + QPoint(2, 2));
    EXPECT_EQ(bitmap.windowTitle(), "Set Bitmap Mask");
    testsupport::ExpectTextsFit(bitmap);
    testsupport::ExpectShownTexts(bitmap, {QStringLiteral("Click on the bitmap to pick color for transparency mask"),
                                           QStringLiteral("From &file ..."), QStringLiteral("&Reset"), QStringLiteral("OK"),
                                           QStringLiteral("Cancel")});
    {
        // The picked red half shows the hatching of what is transparent; the blue half stays.
        const QImage preview = bitmap.PreviewControl()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area = bitmap.PreviewArea();
        ASSERT_TRUE(preview.rect().contains(area));
        const QRect left(area.topLeft(), QSize(area.width() / 2, area.height()));
        int red = 0, hatching = 0;
        for (int y = left.top(); y <= left.bottom(); ++y) {
            for (int x = left.left(); x <= left.right(); ++x) {
                const QRgb c = preview.pixel(x, y) & 0xFFFFFF;
                // The comparison adds 1 or 0. Red is 0xFF0000 in a QRgb, the reverse of the byte
                // order of the mask colours.
                red += c == 0xFF0000;
                hatching += c == 0xC0C0C0;
            }
        }
        EXPECT_EQ(red, 0);
        // More hatching pixels than the half is wide cannot fit in a single row, so the pattern
        // spreads over several.
        EXPECT_GT(hatching, left.width());
        // A quarter of the width right of the centre is the middle of the blue half.
        EXPECT_EQ(preview.pixel(area.center() + QPoint(area.width() / 4, 0)) & 0xFFFFFF, 0x0000FFu);
    }
    testsupport::SaveScreenshot(bitmap, QStringLiteral("set-bitmap-mask"));
}

} // namespace

// The graphic dialog offers its mask file button only when a mask dialog is installed, so one
// dialog is built before the installation and another after it.
TEST(GraphicDialogMask, TheProgramsGraphicDialogPicksItsMaskWithTheSetMaskDialog)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ovuImage::ImagePtr picture;
    ASSERT_EQ(ovuImage::CreateImageFromPixels(red, &picture), S_OK);
    const CGraphicNamedValue value(CGraphicValue(picture, ovuImage::NO_COLOR, GraphicKey{}));
    {
        CGraphicDlg before(value);
        EXPECT_FALSE(before.control(CGraphicDlg::IDC_MASK_FILE)->isEnabled()) << "no mask dialog installed yet";
    }

    InstallImageMaskDialog();
    CGraphicDlg dialog(value);
    auto* maskFile = static_cast<QPushButton*>(dialog.control(CGraphicDlg::IDC_MASK_FILE));
    ASSERT_TRUE(maskFile->isEnabled());
    QString title;
    // The click below does not return while the Set Mask dialog is open. The timer is therefore
    // started first and fires inside that dialog's event loop, where it makes a mask and accepts
    // it.
    QTimer::singleShot(0, [&title] {
        auto* mask = dynamic_cast<CImageMaskDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(mask, nullptr) << "the Set Mask dialog shows";
        title = mask->windowTitle();
        mask->PercentEdit()->setText(QStringLiteral("100"));
        mask->OnCommand(CImageMaskDlg::Make);
        mask->accept();
    });
    maskFile->click();
    EXPECT_EQ(title, QStringLiteral("Set Mask"));
    const CGraphicValue chosen = dialog.GetGraphicValue();
    ASSERT_TRUE(chosen.mask);
    // Making at 100 percent gives black, so a grey near 0 shows that this mask came through to the
    // graphic value.
    EXPECT_NEAR(GreyAt(chosen.mask, 0, 0), 0, 1);
    // Takes the mask dialog out again; left installed, it would make the first check fail if the
    // test ran again in the same process.
    CGraphicDlgServices::InstallMaskDialog(nullptr);
}
