// The labeled image dialog: its label, the three filters with their tone values (as tables
// both ways), OK and Cancel, and a labeled image in sepia drawn sepia.

#include "designdialogdriver.h"

#include "controls/sepiahueswatch.h"
#include "controls/updownedit.h"
#include "foundation/comerror.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "modes/designer/designattributedlg.h"
#include "modes/designer/designtexteditors.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace ovuImage;
using namespace designtest;

namespace {

// Asks an image object for another of its interfaces. A refusal is recorded as a failure but does
// not stop the test, and the empty pointer is returned all the same. Callers here use the result
// at once, so ask only for an interface the object is known to have.
template <class To>
std::shared_ptr<To> As(const ImageObjectPtr& object)
{
    std::shared_ptr<To> result;
    EXPECT_EQ(QueryInterface(object, &result), S_OK);
    return result;
}

// Makes the labeled image a test starts from. It has a text label and no filter, so a filter found
// on it later was put there by the test or by the dialog.
ImageObjectPtr Labeled(const QString& label)
{
    ImageObjectPtr object;
    EXPECT_EQ(CreateImageObject(KIND_LABELED_IMAGE, &object), S_OK);
    EXPECT_EQ(As<ILabeledImageObject>(object)->SetLabel(VariantFromQString(label)), S_OK);
    return object;
}

// Reads the label back from the object and not from the dialog's edit, so a test sees what was
// really written.
QString LabelOf(const ImageObjectPtr& object)
{
    VARIANT label;
    As<ILabeledImageObject>(object)->GetLabel(&label);
    return VariantToQString(label);
}

// Gives the object's filter, or null when it has none; the tests for removing a filter and for
// Cancel rely on that null.
ColorFilterPtr FilterOf(const ImageObjectPtr& object)
{
    ColorFilterPtr filter;
    As<IColorFilterOwner>(object)->GetFilter(&filter);
    return filter;
}

// Replaces the text of an edit by key strokes, as a user would. The selection and the Backspace
// clear the old value first; with an empty text nothing more is typed and the edit stays blank,
// which the row of blanks needs.
void Type(CUpDownEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Names the three check boxes for the table of typed values; the FILTER_ constant that belongs to
// each is chosen where the result is checked.
enum Kind { BlackWhite, Sepia, Cross };

QCheckBox* BoxOf(CDesignEditAttributeDlg& dialog, Kind kind)
{
    return kind == BlackWhite ? dialog.blackWhite : kind == Sepia ? dialog.sepia : dialog.crossProcess;
}

// Tone values as a filter stores them. The tables fill it by position, so the order gamma,
// contrast, saturation must stay.
struct Written {
    float gamma, contrast, saturation;
};

// The filter's tone values, whichever kind it is (saturation 0 where it has none).
Written ToneOf(const ColorFilterPtr& filter)
{
    // Zeros stand for whatever the filter does not offer: the black and white and sepia rows
    // therefore expect a saturation of 0.
    Written w{0, 0, 0};
    std::shared_ptr<IBlackWhiteFilterTone> tone;
    std::shared_ptr<ICrossProcessFilter> cross;
    // The cross process interface is asked for first because only this branch reads a saturation;
    // a filter that answered to both interfaces would otherwise lose it.
    if (SUCCEEDED(QueryInterface(filter, &cross))) {
        cross->GetGamma(&w.gamma);
        cross->GetContrast(&w.contrast);
        cross->GetSaturation(&w.saturation);
    } else if (SUCCEEDED(QueryInterface(filter, &tone))) {
        tone->GetGamma(&w.gamma);
        tone->GetContrast(&w.contrast);
    }
    return w;
}

class AttributeDialogTest : public ::testing::Test {
protected:
    // Runs before each test body, so the kinds are registered before the first object is created.
    void SetUp() override { RegisterTextAndBarcodeKinds(); }
};

} // namespace

// Types values into the dialog, accepts it and reads the factors from the object's new filter.
// Intensity becomes gamma on two slopes that meet at 1: upwards 1 + v / 20, so 40 gives 3.0, and
// downwards 1 + v / 80, so -40 gives 0.5 and -8 gives 0.9. Contrast and saturation are v / 50, so
// 10 gives 0.2.
TEST_F(AttributeDialogTest, TypedToneValuesAreWrittenAsFactors)
{
    // The limits show in the rows that go past them: intensity stops at 40, contrast at -20 and
    // 20, saturation at 40. So 99, -99, 99 is written as 40, -20, 40, which makes 3.0, -0.4 and
    // 0.8.
    const struct {
        Kind kind;
        const char* intensity;
        const char* contrast;
        const char* saturation;
        Written expected;
    } cases[] = {
        {BlackWhite, "0", "0", "0", {1.0f, 0.0f, 0.0f}},
        {BlackWhite, "40", "10", "0", {3.0f, 0.2f, 0.0f}},
        {Sepia, "-40", "-20", "0", {0.5f, -0.4f, 0.0f}},
        {Sepia, "20", "30", "0", {2.0f, 0.4f, 0.0f}},  // contrast 30 is written as 20
        {Sepia, "-20", "5", "0", {0.75f, 0.1f, 0.0f}},
        {Cross, "10", "-5", "40", {1.5f, -0.1f, 0.8f}},
        {Cross, "-8", "0", "-20", {0.9f, 0.0f, -0.4f}},
        {Cross, "99", "-99", "99", {3.0f, -0.4f, 0.8f}}, // every value clamped
        {Cross, "", "", "", {1.0f, 0.0f, 0.0f}},         // blanks are 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.intensity) + " " + c.contrast + " " + c.saturation);
        const ImageObjectPtr object = Labeled(QStringLiteral("Portrait"));
        CDesignEditAttributeDlg dialog;
        dialog.SetObject(As<ILabeledImageObject>(object));
        ASSERT_TRUE(dialog.Initialize());
        // The box comes before the typing, since the choice of filter decides which edits are
        // enabled: saturation can be edited for cross process only.
        BoxOf(dialog, c.kind)->click();
        Type(dialog.intensityEdit, QString::fromLatin1(c.intensity));
        Type(dialog.contrastEdit, QString::fromLatin1(c.contrast));
        Type(dialog.saturationEdit, QString::fromLatin1(c.saturation));
        // The dialog is never run here, so OK is called directly; the result checked next tells
        // whether the dialog took the values.
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);

        const ColorFilterPtr filter = FilterOf(object);
        ASSERT_NE(filter, nullptr);
        LONG kind = 0;
        filter->GetFilterKind(&kind);
        EXPECT_EQ(kind, c.kind == BlackWhite ? FILTER_BLACK_WHITE : c.kind == Sepia ? FILTER_SEPIA : FILTER_CROSS_PROCESS);
        const Written w = ToneOf(filter);
        // The factors are floats, so they are compared within a small tolerance and not exactly.
        EXPECT_NEAR(w.gamma, c.expected.gamma, 1e-6);
        EXPECT_NEAR(w.contrast, c.expected.contrast, 1e-6);
        EXPECT_NEAR(w.saturation, c.expected.saturation, 1e-6);
    }
}

// The way back from the factors to the numbers shown, with the same slopes: gamma 1.25 is (1.25 -
// 1) * 20 = 5, and 0.9 is (0.9 - 1) * 80 = -8. Values outside the range are brought to its end:
// gamma 0.25 would be -60 and shows as -40, and saturation -0.8 would also be -40 but shows as
// -20, its own lower limit.
TEST_F(AttributeDialogTest, StoredFactorsAreShownAsTheirValues)
{
    const struct {
        LONG kind;
        float gamma, contrast, saturation;
        int intensity, contrastShown, saturationShown;
    } cases[] = {
        {FILTER_BLACK_WHITE, 3.0f, 0.4f, 0, 40, 20, 0},
        {FILTER_BLACK_WHITE, 0.5f, -0.4f, 0, -40, -20, 0},
        {FILTER_SEPIA, 1.25f, 0.1f, 0, 5, 5, 0},
        {FILTER_SEPIA, 0.9f, -0.3f, 0, -8, -15, 0},
        {FILTER_SEPIA, 5.0f, 0.9f, 0, 40, 20, 0}, // out of range: clamped
        {FILTER_CROSS_PROCESS, 1.1f, 0.2f, 0.6f, 2, 10, 30},
        {FILTER_CROSS_PROCESS, 0.25f, -1.0f, -0.8f, -40, -20, -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gamma);
        const ImageObjectPtr object = Labeled(QStringLiteral("Portrait"));
        ColorFilterPtr filter;
        ASSERT_EQ(CreateColorFilter(c.kind, &filter), S_OK);
        std::shared_ptr<ICrossProcessFilter> cross;
        std::shared_ptr<IBlackWhiteFilterTone> tone;
        // Only a cross process filter takes a saturation. The other two kinds are set through the
        // tone interface, and their saturation edit is expected to show 0.
        if (SUCCEEDED(QueryInterface(filter, &cross))) {
            cross->SetGamma(c.gamma);
            cross->SetContrast(c.contrast);
            cross->SetSaturation(c.saturation);
        } else {
            ASSERT_EQ(QueryInterface(filter, &tone), S_OK);
            tone->SetGamma(c.gamma);
            tone->SetContrast(c.contrast);
        }
        // The filter has to be on the object before the dialog is initialized, because that is
        // when the boxes and edits are filled.
        ASSERT_EQ(As<IColorFilterOwner>(object)->SetFilter(filter), S_OK);

        CDesignEditAttributeDlg dialog;
        dialog.SetObject(As<ILabeledImageObject>(object));
        ASSERT_TRUE(dialog.Initialize());
        EXPECT_EQ(dialog.intensityEdit->GetValue(), c.intensity);
        EXPECT_EQ(dialog.contrastEdit->GetValue(), c.contrastShown);
        EXPECT_EQ(dialog.saturationEdit->GetValue(), c.saturationShown);
        EXPECT_EQ(dialog.blackWhite->isChecked(), c.kind == FILTER_BLACK_WHITE);
        EXPECT_EQ(dialog.sepia->isChecked(), c.kind == FILTER_SEPIA);
        EXPECT_EQ(dialog.crossProcess->isChecked(), c.kind == FILTER_CROSS_PROCESS);
    }
}

// Follows the enabling of the controls through three states: sepia enables the hue, cross process
// the saturation, and no filter leaves the saturation disabled.
TEST_F(AttributeDialogTest, ASepiaObjectOpensWithItsHueAndOnlyTheHueControlsEnabled)
{
    const ImageObjectPtr object = Labeled(QString());
    // Replaces the empty text label by a number, so that the label is a variant that is not a
    // string.
    ASSERT_EQ(As<ILabeledImageObject>(object)->SetLabel(VariantFromI4(12)), S_OK);
    ColorFilterPtr filter;
    ASSERT_EQ(CreateColorFilter(FILTER_SEPIA, &filter), S_OK);
    std::dynamic_pointer_cast<ISepiaFilter>(filter)->SetHue(200);
    ASSERT_EQ(As<IColorFilterOwner>(object)->SetFilter(filter), S_OK);

    CDesignEditAttributeDlg dialog;
    dialog.SetObject(As<ILabeledImageObject>(object));
    ASSERT_TRUE(dialog.Initialize());
    EXPECT_EQ(dialog.labelEdit->text(), QStringLiteral("12")) << "a number label shows as its text";
    EXPECT_TRUE(dialog.sepia->isChecked());
    EXPECT_EQ(dialog.hueEdit->GetValue(), 200);
    EXPECT_EQ(dialog.hueSwatch->GetHue(), 200);
    EXPECT_TRUE(dialog.hueEdit->isEnabled());
    EXPECT_TRUE(dialog.hueSwatch->isEnabled());
    EXPECT_FALSE(dialog.saturationEdit->isEnabled());

    Type(dialog.hueEdit, QStringLiteral("75"));
    EXPECT_EQ(dialog.hueSwatch->GetHue(), 75) << "the swatch follows the edit";

    dialog.crossProcess->click();
    EXPECT_FALSE(dialog.sepia->isChecked()) << "one filter at a time";
    EXPECT_FALSE(dialog.hueEdit->isEnabled());
    EXPECT_TRUE(dialog.saturationEdit->isEnabled());
    // A second click on the chosen box clears it: unlike radio buttons, the three boxes may all be
    // off, which means no filter.
    dialog.crossProcess->click();
    EXPECT_FALSE(dialog.blackWhite->isChecked() || dialog.sepia->isChecked() || dialog.crossProcess->isChecked());
    EXPECT_FALSE(dialog.saturationEdit->isEnabled());
}

TEST_F(AttributeDialogTest, NoFilterChosenRemovesTheFilterAndAnEmptyLabelDisablesOk)
{
    const ImageObjectPtr object = Labeled(QStringLiteral("Portrait"));
    ColorFilterPtr filter;
    ASSERT_EQ(CreateColorFilter(FILTER_BLACK_WHITE, &filter), S_OK);
    ASSERT_EQ(As<IColorFilterOwner>(object)->SetFilter(filter), S_OK);

    // The steps are handed over before the dialog is opened, because EditLabeledImage returns only
    // when the dialog has ended.
    WhenShown<CDesignEditAttributeDlg>([](CDesignEditAttributeDlg& dialog) {
        EXPECT_TRUE(dialog.okButton->isEnabled());
        dialog.labelEdit->clear();
        EXPECT_FALSE(dialog.okButton->isEnabled());
        QTest::keyClicks(dialog.labelEdit, QStringLiteral("Group"));
        EXPECT_TRUE(dialog.okButton->isEnabled());
        // The object came with a black and white filter, so its box is already checked and this
        // click clears it. OK then takes the filter off the object.
        dialog.blackWhite->click();
        dialog.okButton->click();
    });
    EXPECT_TRUE(EditLabeledImage(nullptr, object));
    EXPECT_EQ(LabelOf(object), QStringLiteral("Group"));
    EXPECT_EQ(FilterOf(object), nullptr);
}

// Both the label and the filter are changed before the dialog is rejected, so neither may reach
// the object ahead of OK.
TEST_F(AttributeDialogTest, CancelChangesNothing)
{
    const ImageObjectPtr object = Labeled(QStringLiteral("Portrait"));
    WhenShown<CDesignEditAttributeDlg>([](CDesignEditAttributeDlg& dialog) {
        dialog.labelEdit->setText(QStringLiteral("Other"));
        dialog.sepia->click();
        dialog.reject();
    });
    EXPECT_FALSE(EditLabeledImage(nullptr, object));
    EXPECT_EQ(LabelOf(object), QStringLiteral("Portrait"));
    EXPECT_EQ(FilterOf(object), nullptr);
}

// Two ways to have nothing to edit: an object of the wrong kind is an error that is thrown, while
// a dialog that was given no object ends as rejected without waiting for input. If it did wait,
// this test would hang.
TEST_F(AttributeDialogTest, AnObjectWithoutAFilterEndsTheDialogAtOnce)
{
    ImageObjectPtr holder;
    ASSERT_EQ(CreateImageObject(KIND_IMAGE_HOLDER, &holder), S_OK);
    EXPECT_THROW(EditLabeledImage(nullptr, holder), _com_error) << "not a labeled image";
    CDesignEditAttributeDlg dialog;
    EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "no object: nothing to edit";
}

// Goes from the dialog to the pixels: a flat blue content, turned sepia with hue 30, must come out
// orange.
TEST_F(AttributeDialogTest, ALabeledImageMadeSepiaDrawsSepia)
{
    const ImageObjectPtr object = Labeled(QStringLiteral("Portrait"));
    ImageObjectPtr fill;
    ASSERT_EQ(CreateImageObject(KIND_FILL, &fill), S_OK);
    // A COLORREF holds blue in its high byte: here red is 0x20, green 0x60 and blue 0xC0, the
    // reverse of the order expected after the filter.
    const COLORREF blue = 0xC06020; // a cold blue
    ASSERT_EQ(As<IFillObject>(fill)->SetColors(blue, blue), S_OK);
    ASSERT_EQ(As<IImageHolder>(object)->SetContent(fill), S_OK);

    WhenShown<CDesignEditAttributeDlg>([](CDesignEditAttributeDlg& dialog) {
        dialog.sepia->click();
        Type(dialog.hueEdit, QStringLiteral("30"));
        dialog.okButton->click();
    });
    ASSERT_TRUE(EditLabeledImage(nullptr, object));

    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A frame of one inch whose centre is at half an inch fills the whole picture of 100 pixels,
    // so the pixel at (50, 50) is the middle of the object.
    const OvuFrame logical{UNITS_INCH, 0.5, 0.5, 1, 1, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, image.rect());
    {
        // The painter has its own scope so that it has finished with the image before the pixels
        // are read.
        QPainter painter(&image);
        ASSERT_EQ(object->Draw(&painter, mapping, logical, ObjectAttributes{1, logical}, 0), S_OK);
    }
    const QColor middle = image.pixelColor(50, 50);
    EXPECT_GT(middle.red(), middle.green()) << "warm, not blue";
    EXPECT_GT(middle.green(), middle.blue());
    // The hue is compared loosely, within 12 degrees of the 30 that was typed.
    EXPECT_NEAR(middle.hslHue(), 30, 12);
}

// Saves a picture of the dialog to look at; it is not compared with anything. A sepia filter is
// chosen so that the hue controls appear enabled.
TEST_F(AttributeDialogTest, Screenshot)
{
    const ImageObjectPtr object = Labeled(QStringLiteral("Portrait"));
    ColorFilterPtr filter;
    ASSERT_EQ(CreateColorFilter(FILTER_SEPIA, &filter), S_OK);
    std::dynamic_pointer_cast<ISepiaFilter>(filter)->SetHue(40);
    ASSERT_EQ(As<IColorFilterOwner>(object)->SetFilter(filter), S_OK);
    CDesignEditAttributeDlg dialog;
    dialog.SetObject(As<ILabeledImageObject>(object));
    ASSERT_TRUE(dialog.Initialize());
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-labeled-image"));
    EXPECT_TRUE(dialog.hueSwatch->isEnabled());
}
