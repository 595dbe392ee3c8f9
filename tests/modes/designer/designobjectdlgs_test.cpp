// The object dialogs of the designer: "Barcode" for barcodes and QR codes, "Fill" and "Grid".
// Each is opened on an object, changed and confirmed or cancelled; the object is read back.

#include "designcanvas.h"

#include "controls/menulist.h"
#include "controls/updownedit.h"
#include "imaging/objects/textkinds.h"
#include "modes/designer/designbarcodedlg.h"
#include "modes/designer/designcolorbutton.h"
#include "modes/designer/designfilldlg.h"
#include "modes/designer/designgriddlg.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace designtest;

namespace {

// The interface pointer shares ownership with the object, so holding either one keeps it alive.
// The check is an EXPECT because the fatal ASSERT forms compile only in functions returning void;
// an object of another kind is recorded as a failure and a null pointer is returned.
template <class I>
std::shared_ptr<I> As(const ImageObjectPtr& object)
{
    auto wanted = std::dynamic_pointer_cast<I>(object);
    EXPECT_TRUE(wanted);
    return wanted;
}

// A value that is not a string gives a null QString instead of a converted number, so a comparison
// with the expected name fails.
QString Text(const VARIANT& value)
{
    return value.vt == VT_BSTR ? VariantToQString(value) : QString();
}

// Types into an edit as a user does.
void Type(QLineEdit* edit, const QString& text)
{
    // The old text goes in one key press and the new text comes key by key, so handlers of text
    // changes also see the steps between: for "65537" first the empty text, then "6", "65" and so
    // on.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

// Barcode dialog
// --------------

TEST(BarcodeDialog, ShowsAOneDimensionalBarcodeAndWritesEveryValueOnOk)
{
    const ImageObjectPtr object = MakeObject(KIND_BARCODE);
    auto barcode = As<IBarcodeObject>(object);
    barcode->SetSymbology(BARCODE_SYMBOLOGY_CODE128);
    barcode->SetText(QStringLiteral("A-17"));
    barcode->SetCharsPerInch(12);
    barcode->SetBarColor(0x0000FF);
    // The alignment belongs to a second interface of the same object, which is why it takes its
    // own cast here and again when it is read back.
    As<IBarcodeLayout>(object)->SetAlignment(BARCODE_ALIGN_RIGHT);

    CDesignEditBarcodeDlg dialog;
    dialog.SetBarcode(barcode);
    // InitDialog is called directly instead of exec, so the controls are filled without an event
    // loop and the test can work on them line by line.
    ASSERT_TRUE(dialog.InitDialog());
    // Fatal on a wrong count, because the loop below reads the items 0 to 4 by index.
    ASSERT_EQ(dialog.typeList->GetCount(), 5);
    const QStringList types{"Code 39", "Extended Code 39", "Code 128", "Interleaved 2 of 5", "Codabar"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dialog.typeList->GetItemText(i), types[i]);
    EXPECT_EQ(dialog.typeList->GetCurText(), QStringLiteral("Code 128"));
    EXPECT_EQ(dialog.textEdit->text(), QStringLiteral("A-17"));
    EXPECT_EQ(dialog.charsPerInchEdit->GetValue(), 12);
    EXPECT_EQ(dialog.colorButton->GetColor(), 0x0000FFu);
    // The buttons stand in the order left, centre, right: index 2 is checked for the right
    // alignment set above, and index 0 later stores the left one.
    EXPECT_TRUE(dialog.alignButtons[2]->isChecked());
    EXPECT_TRUE(dialog.charsPerInchEdit->isEnabled());
    EXPECT_TRUE(dialog.alignButtons[0]->isEnabled());

    // The choice is made by the symbology's value, the same one that GetSymbology must return
    // after OK.
    dialog.typeList->SelectInt(BARCODE_SYMBOLOGY_CODABAR);
    // Written as typed: the dialog does not check it against the type.
    Type(dialog.textEdit, QStringLiteral("not codabar!"));
    Type(dialog.charsPerInchEdit, QStringLiteral("9"));
    dialog.colorButton->SetColor(0x00FF00);
    dialog.alignButtons[0]->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The start values differ from the expected ones, so a getter that wrote nothing would be
    // noticed: the characters start at 0 and must become 9, the colour starts at 0 and must become
    // 0x00FF00.
    LONG symbology = -1, alignment = -1;
    QString text;
    SHORT chars = 0;
    DWORD color = 0;
    barcode->GetSymbology(&symbology);
    barcode->GetText(&text);
    barcode->GetCharsPerInch(&chars);
    barcode->GetBarColor(&color);
    As<IBarcodeLayout>(object)->GetAlignment(&alignment);
    EXPECT_EQ(symbology, BARCODE_SYMBOLOGY_CODABAR);
    EXPECT_EQ(text, QStringLiteral("not codabar!"));
    EXPECT_EQ(chars, 9);
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(alignment, BARCODE_ALIGN_LEFT);
}

TEST(BarcodeDialog, AQrCodeHasOneTypeAndNeitherCharactersPerInchNorAlignment)
{
    const ImageObjectPtr object = MakeObject(KIND_BARCODE_2D);
    auto qr = As<IBarcode2DObject>(object);
    qr->SetText(QStringLiteral("https://example.org/"));
    CDesignEditBarcodeDlg dialog;
    // A QR code is handed over through its own setter. The same dialog then offers a single type
    // and disables what a QR code does not have, while text and colour stay in use.
    dialog.SetBarcode2D(qr);
    ASSERT_TRUE(dialog.InitDialog());
    ASSERT_EQ(dialog.typeList->GetCount(), 1);
    EXPECT_EQ(dialog.typeList->GetCurText(), QStringLiteral("QR code"));
    EXPECT_FALSE(dialog.charsPerInchEdit->isEnabled());
    for (QRadioButton* button : dialog.alignButtons)
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(dialog.textEdit->text(), QStringLiteral("https://example.org/"));
    Type(dialog.textEdit, QStringLiteral("Quillmar 2026"));
    // The automatic colour is stored as black.
    dialog.colorButton->SetColor(0x123456);
    // Another colour was set just before, so choosing the automatic one is a real change and not
    // the state the button may have started in.
    dialog.colorButton->SetColor(CDesignColorButton::kAutomaticColor);
    dialog.accept();
    QString text;
    // Starts at 1 because the expected black is 0; with a start of 0 a getter that wrote nothing
    // would pass.
    DWORD color = 1;
    qr->GetText(&text);
    qr->GetBarColor(&color);
    EXPECT_EQ(text, QStringLiteral("Quillmar 2026"));
    EXPECT_EQ(color, 0u);
}

TEST(BarcodeDialog, CancelChangesNothingAndNoObjectEndsAtOnce)
{
    const ImageObjectPtr object = MakeObject(KIND_BARCODE);
    auto barcode = As<IBarcodeObject>(object);
    barcode->SetText(QStringLiteral("KEEP"));
    CDesignEditBarcodeDlg dialog;
    dialog.SetBarcode(barcode);
    // Queued before exec, which blocks until the dialog ends. The timer fires inside the dialog's
    // own event loop, types a text and must end the dialog itself, or exec would not return.
    QTimer::singleShot(0, &dialog, [&dialog] {
        Type(dialog.textEdit, QStringLiteral("CHANGED"));
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    QString text;
    barcode->GetText(&text);
    EXPECT_EQ(text, QStringLiteral("KEEP"));

    // Nothing is queued to close this dialog, so exec has to come back by itself when no barcode
    // was set; otherwise the test would hang here.
    CDesignEditBarcodeDlg empty;
    EXPECT_EQ(empty.exec(), QDialog::Rejected);
}

TEST(BarcodeDialog, ARefusedTypeIsReportedAndTheAlignmentIsStillWritten)
{
    // A type the object refuses is reported; the other groups are still written.
    const ImageObjectPtr object = MakeObject(KIND_BARCODE);
    auto barcode = As<IBarcodeObject>(object);
    CDesignEditBarcodeDlg dialog;
    dialog.SetBarcode(barcode);
    ASSERT_TRUE(dialog.InitDialog());
    // No later line selects this entry, so the last argument has to make it the current one; 99 is
    // then the type that OK tries to write.
    dialog.typeList->AddItem(CMenuList::IntValue(99), QStringLiteral("no such type"), true);
    Type(dialog.textEdit, QStringLiteral("X"));
    dialog.alignButtons[1]->setChecked(true);
    // Has to exist before accept, because it collects in `texts` the message that accept brings
    // up.
    testsupport::AnsweringPrompt prompt;
    dialog.accept();
    // The refusal does not keep the dialog open: it still ends as accepted, with exactly one
    // message and the centre alignment stored.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.texts.size(), 1);
    LONG alignment = -1;
    As<IBarcodeLayout>(object)->GetAlignment(&alignment);
    EXPECT_EQ(alignment, BARCODE_ALIGN_CENTER);
}

TEST(BarcodeDialog, Screenshot)
{
    const ImageObjectPtr object = MakeObject(KIND_BARCODE);
    As<IBarcodeObject>(object)->SetText(QStringLiteral("*0421*"));
    CDesignEditBarcodeDlg dialog;
    dialog.SetBarcode(As<IBarcodeObject>(object));
    ASSERT_TRUE(dialog.InitDialog());
    // show returns at once, unlike exec, so the picture can be taken from the test itself.
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-barcode"));
    CDesignEditBarcodeDlg qr;
    qr.SetBarcode2D(As<IBarcode2DObject>(MakeObject(KIND_BARCODE_2D)));
    ASSERT_TRUE(qr.InitDialog());
    qr.show();
    testsupport::SaveScreenshot(qr, QStringLiteral("designer-barcode-qr"));
}

// Fill dialog
// -----------

struct AngleCase {
    // A fraction of a full turn. It may lie outside 0 to 1, as the cases -0.125 and 1.25 do.
    float turns;
    // Whole degrees from -180 to 179, so half a turn reads -180 and not 180.
    int degrees;
};
// GoogleTest finds this function through the type's namespace and uses it to name a failing case;
// without it the struct would be printed as raw bytes.
void PrintTo(const AngleCase& c, std::ostream* os)
{
    *os << c.turns << " turns";
}

class FillAngles : public ::testing::TestWithParam<AngleCase> {};

TEST_P(FillAngles, TurnsShowAsDegreesAndBack)
{
    EXPECT_EQ(FillAngleToDegrees(GetParam().turns), GetParam().degrees);
    // The turns themselves are not compared with the start, because several of them mean one
    // angle: 0.25 and 1.25 both show as 90. Going back is held to give the same degrees again.
    const float back = DegreesToFillAngle(GetParam().degrees);
    EXPECT_EQ(FillAngleToDegrees(back), GetParam().degrees);
}

// The turns times 360 are brought into the range from -180 to 179. For example 1.25 gives 450 and
// so 90, 0.75 gives 270 and so -90, and 181/360 gives 181 and so -179.
INSTANTIATE_TEST_SUITE_P(Cases, FillAngles,
                         ::testing::Values(AngleCase{0.0f, 0}, AngleCase{0.75f, -90}, AngleCase{-0.125f, -45},
                                           AngleCase{0.5f, -180}, AngleCase{0.25f, 90}, AngleCase{1.25f, 90},
                                           AngleCase{179.0f / 360.0f, 179}, AngleCase{181.0f / 360.0f, -179}));

TEST(FillDialog, EveryAngleAndOpacitySurvivesAnOkWithoutChange)
{
    // Opening and confirming must not move a value: the float forms are read back rounded.
    for (int degrees = -180; degrees < 180; ++degrees)
        EXPECT_EQ(FillAngleToDegrees(DegreesToFillAngle(degrees)), degrees);
    const ImageObjectPtr object = MakeObject(KIND_FILL);
    auto fill = As<IFillObject>(object);
    // 29, 53, 58 and 59 hundredths lie slightly below their decimal value as floats. Cutting off
    // the decimals of 100 times 0.29f in double precision would give 28, while rounding gives 29.
    for (int percent : {0, 29, 53, 58, 59, 100}) {
        fill->SetOpacity(float(percent) / 100.0f);
        // A new dialog for each value, so that each one is read from the object afresh and written
        // back by its own OK.
        CDesignEditFillDlg dialog;
        dialog.SetObject(fill);
        ASSERT_TRUE(dialog.InitDialog());
        dialog.accept();
        float opacity = 0;
        fill->GetOpacity(&opacity);
        EXPECT_FLOAT_EQ(opacity, float(percent) / 100.0f) << percent;
    }
}

TEST(FillDialog, ANormalFillGreysTheFountainControlsUntilTheTypeChanges)
{
    const ImageObjectPtr object = MakeObject(KIND_FILL);
    CDesignEditFillDlg dialog;
    dialog.SetObject(As<IFillObject>(object));
    ASSERT_TRUE(dialog.InitDialog());
    EXPECT_EQ(dialog.typeList->GetCurText(), QStringLiteral("normal"));
    EXPECT_FALSE(dialog.angleEdit->isEnabled());
    EXPECT_FALSE(dialog.colorToButton->isEnabled());
    EXPECT_FALSE(dialog.colorToField->isEnabled());
    // This label is reached through its object name, so the name must stay in step with the
    // dialog.
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("3797"))->isEnabled());
    EXPECT_TRUE(dialog.colorFromField->isEnabled());
    dialog.typeList->SelectInt(FILL_FOUNTAIN);
    // The selection above was made by code, so the signal of a user's pick is emitted by hand to
    // let the dialog enable the fountain controls.
    emit dialog.typeList->picked();
    EXPECT_TRUE(dialog.angleEdit->isEnabled());
    EXPECT_TRUE(dialog.colorToField->isEnabled());
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("3798"))->isEnabled());
}

TEST(FillDialog, OkWritesTheFountainAndTheFieldNames)
{
    const ImageObjectPtr object = MakeObject(KIND_FILL);
    auto fill = As<IFillObject>(object);
    fill->SetType(FILL_FOUNTAIN);
    // Three quarters of a turn are 270 degrees, which the dialog shows as 270 - 360 = -90.
    fill->SetAngle(0.75f);
    fill->SetOpacity(0.4f);
    fill->SetColors(0x0000FF, 0xFF0000);
    // The field name is a named value of the object and not a property of the fill interface, so
    // it is set and read through `object`.
    object->SetValue(QStringLiteral("color1field"), VariantFromQString(QStringLiteral("House")));

    CDesignEditFillDlg dialog;
    dialog.SetObject(fill);
    ASSERT_TRUE(dialog.InitDialog());
    EXPECT_EQ(dialog.angleEdit->GetValue(), -90);
    EXPECT_EQ(dialog.opacityEdit->GetValue(), 40);
    EXPECT_EQ(dialog.colorFromButton->GetColor(), 0x0000FFu);
    EXPECT_EQ(dialog.colorToButton->GetColor(), 0xFF0000u);
    EXPECT_EQ(dialog.colorFromField->text(), QStringLiteral("House"));
    EXPECT_TRUE(dialog.colorToField->text().isEmpty());

    // An emptied angle stores -45, an emptied opacity 100.
    dialog.angleEdit->clear();
    // Clearing leaves the edits with no number at all, which is a different case from a typed 0;
    // OK must then fall back to the defaults.
    dialog.opacityEdit->clear();
    dialog.colorFromField->clear();
    dialog.colorToField->setText(QStringLiteral("Team colour"));
    dialog.colorToButton->SetColor(0x00FF00);
    dialog.accept();

    float angle = 0, opacity = 0;
    COLORREF c1 = 0, c2 = 0;
    fill->GetAngle(&angle);
    fill->GetOpacity(&opacity);
    fill->GetColor1(&c1);
    fill->GetColor2(&c2);
    // The default of -45 degrees is stored as a positive part of a turn: -45 + 360 = 315, and 315
    // / 360 = 0.875.
    EXPECT_FLOAT_EQ(angle, 315.0f / 360.0f);
    EXPECT_FLOAT_EQ(opacity, 1.0f);
    EXPECT_EQ(c1, 0x0000FFu);
    EXPECT_EQ(c2, 0x00FF00u);
    VARIANT value;
    // S_FALSE also counts as a success code, so the exact result is compared; a SUCCEEDED test
    // could not tell a removed name from a stored one.
    EXPECT_EQ(object->GetValue(QStringLiteral("color1field"), &value), S_FALSE) << "an emptied name is removed";
    EXPECT_EQ(object->GetValue(QStringLiteral("color2field"), &value), S_OK);
    EXPECT_EQ(Text(value), QStringLiteral("Team colour"));
}

TEST(FillDialog, WithoutAFillTheDialogEndsAtOnce)
{
    CDesignEditFillDlg dialog;
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The same dialog, once it has a fill, initialises normally, so the rejection above came from
    // the missing fill alone.
    dialog.SetObject(As<IFillObject>(MakeObject(KIND_FILL)));
    EXPECT_TRUE(dialog.InitDialog());
}

TEST(FillDialog, Screenshot)
{
    const ImageObjectPtr object = MakeObject(KIND_FILL);
    auto fill = As<IFillObject>(object);
    fill->SetType(FILL_FOUNTAIN);
    fill->SetColors(0x2060C0, 0xF0E0A0);
    fill->SetAngle(0.125f);
    object->SetValue(QStringLiteral("color2field"), VariantFromQString(QStringLiteral("Team colour")));
    CDesignEditFillDlg dialog;
    dialog.SetObject(fill);
    ASSERT_TRUE(dialog.InitDialog());
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-fill"));
}

// Grid dialog
// -----------

TEST(GridDialog, ShowsTheGridAndOkWritesBothCounts)
{
    const ImageObjectPtr object = MakeObject(KIND_GRID);
    auto grid = As<IGridObject>(object);
    grid->SetAcross(3);
    grid->SetDown(2);
    CDesignEditGridDlg dialog;
    dialog.SetObject(grid);
    ASSERT_TRUE(dialog.InitDialog());
    EXPECT_EQ(dialog.acrossEdit->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.downEdit->text(), QStringLiteral("2"));
    EXPECT_TRUE(dialog.okButton->isEnabled());
    Type(dialog.acrossEdit, QStringLiteral("5"));
    Type(dialog.downEdit, QStringLiteral("4"));
    // A real click also checks that the button is enabled, because Qt ignores clicks on a disabled
    // button; calling accept would pass either way.
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    SHORT across = 0, down = 0;
    grid->GetAcross(&across);
    grid->GetDown(&down);
    EXPECT_EQ(across, 5);
    EXPECT_EQ(down, 4);
}

TEST(GridDialog, OkNeedsTwoPositiveCountsAndTextThatIsNoNumberChangesNothing)
{
    const ImageObjectPtr object = MakeObject(KIND_GRID);
    auto grid = As<IGridObject>(object);
    CDesignEditGridDlg dialog;
    dialog.SetObject(grid);
    ASSERT_TRUE(dialog.InitDialog());
    Type(dialog.downEdit, QStringLiteral("0"));
    EXPECT_FALSE(dialog.okButton->isEnabled());
    Type(dialog.downEdit, QStringLiteral("x"));
    EXPECT_FALSE(dialog.okButton->isEnabled()) << "the last state holds";
    // A valid count has to bring the button back, so the disabled state does not stick after the 0
    // and the text.
    Type(dialog.downEdit, QStringLiteral("2"));
    EXPECT_TRUE(dialog.okButton->isEnabled());
    Type(dialog.acrossEdit, QStringLiteral("-1"));
    EXPECT_FALSE(dialog.okButton->isEnabled());
    // OK is still disabled from the "-1" before, as text that is no number keeps the last state.
    // That is why the test calls accept below instead of clicking the button.
    Type(dialog.acrossEdit, QStringLiteral("two"));
    {
        // OK with text that is no number says which box holds it and keeps the dialog open.
        testsupport::AnsweringPrompt prompt;
        dialog.accept();
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("\"two\" in \"Number across\" is not a whole number. Type "
                                                           "a whole number such as 12.")});
        // 0 is the result a dialog has before it ends; Accepted would be 1.
        EXPECT_EQ(dialog.result(), 0);
    }
    SHORT across = 0;
    grid->GetAcross(&across);
    EXPECT_EQ(across, 1);
}

TEST(GridDialog, ACountTheGridRefusesIsReportedAndNeverWrapped)
{
    const ImageObjectPtr object = MakeObject(KIND_GRID);
    auto grid = As<IGridObject>(object);
    // Set to 3 so that an unchanged count can be told from a wrapped one: 65537 - 65536 = 1, which
    // is also the count a new grid starts with.
    grid->SetAcross(3);
    CDesignEditGridDlg dialog;
    dialog.SetObject(grid);
    ASSERT_TRUE(dialog.InitDialog());
    // 65537 would be 1 as a 16-bit number.
    Type(dialog.acrossEdit, QStringLiteral("65537"));
    testsupport::AnsweringPrompt prompt;
    dialog.accept();
    EXPECT_EQ(prompt.texts.size(), 1);
    SHORT across = 0;
    grid->GetAcross(&across);
    EXPECT_EQ(across, 3);
    // A number the grid refuses is reported and the dialog still closes, unlike text that is no
    // number, which keeps it open.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(GridDialog, Screenshot)
{
    const ImageObjectPtr object = MakeObject(KIND_GRID);
    As<IGridObject>(object)->SetAcross(4);
    As<IGridObject>(object)->SetDown(5);
    CDesignEditGridDlg dialog;
    dialog.SetObject(As<IGridObject>(object));
    ASSERT_TRUE(dialog.InitDialog());
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-grid"));
}
