// "Templates/arrangement": the lists of layouts and plates with their previews, the enabling
// and validation rules, units, duplex cuts and the arrangement kept per plate.

#include "designbuilders.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "render/sheetdesignsdlg.h"
#include "sheetjob.h"
#include "foundation/localehelpers.h"
#include "support/answeringprompt.h"
#include "support/dialogcontrols.h"
#include "support/menulistpick.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>


using namespace ovuImage;
using namespace sheettest;
using testsupport::Click;
using testsupport::Control;

namespace {

using D = CSheetDesignsDlg;

// Builds a design with one flat fill covering 80 percent of each side, so a preview has something
// to draw. A 4 x 6 design gets a 3.2 x 4.8 fill placed at 2, 3.
ImageObjectPtr Design(double width, double height, COLORREF colour)
{
    const ImageObjectPtr root = Composite(width, height);
    ImageObjectPtr fill;
    CreateImageObject(KIND_FILL, &fill);
    std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(colour, colour);
    Place(root, fill, width / 2, height / 2, width * 0.8, height * 0.8);
    return root;
}

// Fills a job with one layout and three plates, one of which has lost its file, and clears the
// shared per-plate arrangements and default design around each test.
class SheetDesignsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_job.SaveDesign(QStringLiteral("layout8x10"), DESIGN_SHEET_LAYOUT, QStringLiteral("Composite 8x10"),
                         Design(8, 10, 0x00C08040));
        m_job.SaveDesign(QStringLiteral("plate4x6"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Portrait 4x6"),
                         Design(4, 6, 0x004080C0));
        m_job.SaveDesign(QStringLiteral("wallet"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Wallets"),
                         Design(2.5, 3.5, 0x0040C040));
        // Listed by the last scan, gone from the folder since.
        m_job.SaveDesign(QStringLiteral("missing"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Missing design"),
                         Design(4, 6, 0));
        QFile::remove(QDir(m_job.TemplatesFolder()).filePath(QStringLiteral("missing.pit")));
        // The dialog stores into these shared objects, and their contents decide what a newly
        // chosen plate shows, so each test must start with them empty.
        PlateArrangements().Clear();
        DefaultSheetDesign() = SheetDesignChoice();
    }
    void TearDown() override
    {
        PlateArrangements().Clear();
        DefaultSheetDesign() = SheetDesignChoice();
    }

    // Selects an entry and then calls the dialog's handler directly, which swaps the arrangement
    // boxes when a plate is chosen.
    static void Choose(D& dialog, CButtonListCtl* list, const QString& value)
    {
        list->Select(value, true);
        dialog.SelectionChanged(list, value); // what the list tells its owner on a user's choice
    }

    // The starting point for the tests: a plate that exists, no layout, plain background and
    // automatic page size, which together leave OK enabled. Units is set explicitly because its
    // default depends on the metric option.
    static SheetDesignChoice PlainChoice()
    {
        SheetDesignChoice choice;
        choice.PlateDesign = CObjectID(u"plate4x6");
        choice.Arrangement.Units = UNITS_INCH;
        choice.Arrangement.Across = 3;
        choice.Arrangement.Down = 2;
        choice.Arrangement.LeftMargin = 0.5;
        return choice;
    }

    // Lengths are shown with the user's decimal mark: a point here.
    const ScopedUserLocale m_english{QLocale(QLocale::English, QLocale::UnitedStates)};
    SheetJob m_job{kJobFile};
    // Points into m_job, so it has to be declared after it.
    CTheDocument* m_document = &m_job.Document();
};

} // namespace

TEST_F(SheetDesignsDialog, ShowsTheChoiceAndItsPreviews)
{
    SheetDesignChoice choice = PlainChoice();
    choice.Arrangement.LayoutDesign = CObjectID(u"layout8x10");
    // The last argument chooses between a plain dialog, with an OK button, and a wizard step,
    // whose button reads "Next >".
    D dialog(m_document, choice, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Templates/arrangement"));
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.plateList()->GetSelectedValue(), QStringLiteral("plate4x6"));
    EXPECT_EQ(dialog.layoutList()->GetSelectedValue(), QStringLiteral("layout8x10"));
    EXPECT_NE(dialog.platePreview()->Object(), nullptr);
    EXPECT_NE(dialog.layoutPreview()->Object(), nullptr);
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::IdPlainBackground)->isChecked());
    // Inches are shown with two decimals, so 0.5 becomes 0.50; millimetres get one.
    EXPECT_EQ(Control<QLineEdit>(dialog, D::IdLeft)->text(), QStringLiteral("0.50"));
    EXPECT_EQ(Control<QLineEdit>(dialog, D::IdAcross)->text(), QStringLiteral("3"));
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::IdLandscape)->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(dialog, D::IdWidth)->isEnabled()) << "automatic size";
    // The layout stays selected and previewed but its list is disabled, as the background is
    // plain.
    EXPECT_FALSE(dialog.layoutList()->isEnabled());
    EXPECT_TRUE(dialog.okButton()->isEnabled()) << "automatic size: width and height are not checked";
}

// Walks through the conditions for OK one at a time, breaking and mending each so that a change of
// state can have only one cause.
TEST_F(SheetDesignsDialog, OkNeedsAPlateALayoutForLayoutBackgroundsAndPositiveCounts)
{
    SheetDesignChoice noPlate = PlainChoice();
    noPlate.PlateDesign = CObjectID();
    D first(m_document, noPlate, false);
    EXPECT_FALSE(first.okButton()->isEnabled());
    // A valid 8 x 10 page is entered here to show that it cannot make up for the missing plate.
    Click(Control<QRadioButton>(first, D::IdFixedSize));
    Control<QLineEdit>(first, D::IdWidth)->setText(QStringLiteral("8"));
    Control<QLineEdit>(first, D::IdHeight)->setText(QStringLiteral("10"));
    EXPECT_FALSE(first.okButton()->isEnabled()) << "no plate, whatever else";

    D dialog(m_document, PlainChoice(), false);
    // PlainChoice names no layout, so switching to a layout background leaves a required selection
    // empty.
    Click(Control<QRadioButton>(dialog, D::IdLayoutBackground));
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "no layout selected";
    EXPECT_FALSE(Control<QLineEdit>(dialog, D::IdAcross)->isEnabled());
    Click(Control<QRadioButton>(dialog, D::IdPlainBackground));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // The stored page size is still 0 x 0. It did not matter while the size was automatic, but a
    // fixed size has to be positive.
    Click(Control<QRadioButton>(dialog, D::IdFixedSize));
    EXPECT_TRUE(Control<QLineEdit>(dialog, D::IdWidth)->isEnabled());
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "a fixed size of 0";
    Control<QLineEdit>(dialog, D::IdWidth)->setText(QStringLiteral("8"));
    Control<QLineEdit>(dialog, D::IdHeight)->setText(QStringLiteral("x"));
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "text that is no number reads as 0";
    Control<QLineEdit>(dialog, D::IdHeight)->setText(QStringLiteral("10"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    Click(Control<QRadioButton>(dialog, D::IdLayoutBackground));
    Choose(dialog, dialog.layoutList(), QStringLiteral("layout8x10"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // The box is disabled for layout backgrounds, but setText still changes it, and a 0 there must
    // block OK all the same.
    Control<QLineEdit>(dialog, D::IdAcross)->setText(QStringLiteral("0"));
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "across is checked for layouts too";
}

// Switching units converts the boxes on display: 25.4 mm / 25.4 = 1.00 inch, and back again.
TEST_F(SheetDesignsDialog, UnitsConvertTheLengths)
{
    SheetDesignChoice choice = PlainChoice();
    choice.Arrangement.Units = UNITS_MM;
    // Chosen because it is exactly one inch, so the two decimals shown lose nothing on the way
    // back to millimetres.
    choice.Arrangement.LeftMargin = 25.4;
    D dialog(m_document, choice, false);
    QLineEdit* left = Control<QLineEdit>(dialog, D::IdLeft);
    EXPECT_EQ(left->text(), QStringLiteral("25.4"));
    PickMenuListText(dialog.unitsList(), QStringLiteral("inch"));
    EXPECT_EQ(left->text(), QStringLiteral("1.00"));
    EXPECT_EQ(Control<QLineEdit>(dialog, D::IdTop)->text(), QStringLiteral("0.00"));
    PickMenuListText(dialog.unitsList(), QStringLiteral("mm"));
    EXPECT_EQ(left->text(), QStringLiteral("25.4"));
    // Accepted after the return to millimetres, so both the unit and the margin must match what
    // the dialog was opened with.
    dialog.accept();
    EXPECT_EQ(dialog.Choice().Arrangement.Units, UNITS_MM);
    EXPECT_DOUBLE_EQ(dialog.Choice().Arrangement.LeftMargin, 25.4);
}

TEST_F(SheetDesignsDialog, DuplexCutsExcludeEachOther)
{
    D dialog(m_document, PlainChoice(), false);
    QCheckBox* leftRight = Control<QCheckBox>(dialog, D::IdCutLeftRight);
    QCheckBox* topBottom = Control<QCheckBox>(dialog, D::IdCutTopBottom);
    // Both boxes are clicked in turn; the second click has to clear the first, so the two cut
    // flags never end up set together.
    Click(leftRight);
    Click(topBottom);
    EXPECT_FALSE(leftRight->isChecked());
    EXPECT_TRUE(topBottom->isChecked());
    Click(Control<QCheckBox>(dialog, D::IdStacked));
    dialog.accept();
    // The flags are rebuilt from the boxes. The layout background bit is absent because the
    // background is plain.
    EXPECT_EQ(dialog.Choice().Arrangement.Flags, DWORD(SheetArrangement::DuplexCutTopBottom | SheetArrangement::Stacked));
}

// Edits made for a plate live inside the dialog while the user moves between plates, and reach
// PlateArrangements only through OK.
TEST_F(SheetDesignsDialog, ArrangementIsKeptPerPlateAndOnlyOkStoresIt)
{
    {
        D dialog(m_document, PlainChoice(), false);
        // The trace is: 4 typed for plate4x6, 1 shown for wallet, 5 typed there, then 4 again on
        // returning to plate4x6.
        Control<QLineEdit>(dialog, D::IdAcross)->setText(QStringLiteral("4"));
        Choose(dialog, dialog.plateList(), QStringLiteral("wallet"));
        EXPECT_EQ(Control<QLineEdit>(dialog, D::IdAcross)->text(), QStringLiteral("1")) << "a new plate starts from the defaults";
        Control<QLineEdit>(dialog, D::IdAcross)->setText(QStringLiteral("5"));
        Choose(dialog, dialog.plateList(), QStringLiteral("plate4x6"));
        EXPECT_EQ(Control<QLineEdit>(dialog, D::IdAcross)->text(), QStringLiteral("4"));
        // Both plates have edits by now, so an early write to the shared map would be caught by
        // the check after this block.
        dialog.reject();
    }
    EXPECT_TRUE(PlateArrangements().Entries().empty()) << "Cancel stores nothing";

    D dialog(m_document, PlainChoice(), false);
    // plate4x6 is left without changes here, which is why just the wallet entry is expected after
    // OK.
    Choose(dialog, dialog.plateList(), QStringLiteral("wallet"));
    Control<QLineEdit>(dialog, D::IdAcross)->setText(QStringLiteral("5"));
    // Clicks the real button instead of calling accept(), so its connection to the dialog is
    // covered as well.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice().PlateDesign, CObjectID(u"wallet"));
    ASSERT_EQ(PlateArrangements().Entries().size(), 1u);
    EXPECT_EQ(PlateArrangements().Entries().at(CObjectID(u"wallet")).Across, 5);
}

TEST_F(SheetDesignsDialog, ABoxThatDoesNotReadKeepsTheUserOnItsPlateAndSaysWhy)
{
    D dialog(m_document, PlainChoice(), false);
    // A good edit made before the bad one; it is checked again at the end to show that the refused
    // change of plate did not lose it.
    Control<QLineEdit>(dialog, D::IdAcross)->setText(QStringLiteral("4"));
    Control<QLineEdit>(dialog, D::IdLeft)->setText(QStringLiteral("abc"));
    {
        // Must exist before the selection is made, because the message comes up during that call;
        // the prompt keeps its text for the checks.
        testsupport::AnsweringPrompt prompt;
        dialog.plateList()->Select(QStringLiteral("wallet"), true); // tells the dialog as a click does
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("\"abc\" in \"Left\" is not a"))) << prompt.texts[0].toStdString();
    }
    // The list had already moved to wallet, so the dialog has to put the selection back, or the
    // boxes would belong to a different plate than the one marked.
    EXPECT_EQ(dialog.plateList()->GetSelectedValue(), QStringLiteral("plate4x6"));
    EXPECT_EQ(Control<QLineEdit>(dialog, D::IdLeft)->text(), QStringLiteral("abc")) << "what was typed stays to be mended";

    Control<QLineEdit>(dialog, D::IdLeft)->setText(QStringLiteral("0.75"));
    // With the box mended the same move goes through, and coming back shows both typed values.
    Choose(dialog, dialog.plateList(), QStringLiteral("wallet"));
    Choose(dialog, dialog.plateList(), QStringLiteral("plate4x6"));
    EXPECT_EQ(Control<QLineEdit>(dialog, D::IdAcross)->text(), QStringLiteral("4"));
    EXPECT_EQ(Control<QLineEdit>(dialog, D::IdLeft)->text(), QStringLiteral("0.75"));
}

// OK asks for a plate to be selected, not for one whose file can be loaded, so a missing design
// shows an empty preview without blocking the dialog.
TEST_F(SheetDesignsDialog, MissingPlateShowsAnEmptyPreview)
{
    D dialog(m_document, PlainChoice(), false);
    Choose(dialog, dialog.plateList(), QStringLiteral("missing"));
    EXPECT_EQ(dialog.platePreview()->Object(), nullptr);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST_F(SheetDesignsDialog, WizardBackAndSaveAsDefault)
{
    D dialog(m_document, PlainChoice(), true);
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("Next >"));
    Control<QLineEdit>(dialog, D::IdDown)->setText(QStringLiteral("7"));
    // Saving as default reads the boxes and updates the shared default at once, while the dialog
    // stays open for the Back click below.
    QTest::mouseClick(Control<QPushButton>(dialog, D::IdSaveDefault), Qt::LeftButton);
    EXPECT_EQ(DefaultSheetDesign().PlateDesign, CObjectID(u"plate4x6"));
    EXPECT_EQ(DefaultSheetDesign().Arrangement.Down, 7);
    // Back ends the dialog with its own result code, so a caller can tell it from Cancel, and the
    // edited values are still handed over in Choice().
    QTest::mouseClick(Control<QPushButton>(dialog, D::IdBack), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), D::IdBack);
    EXPECT_EQ(dialog.Choice().Arrangement.Down, 7);
}

// Lengths and counts as a German user types them; what is no number keeps the dialog open
// and says which box holds it.
TEST_F(SheetDesignsDialog, TypedLengthsAreReadAsTheUserMeantThemUnderAGermanDesktop)
{
    // Replaces the fixture's English locale for this test and must come before any dialog is
    // built, as the boxes are filled in the user's form.
    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    // A point followed by three digits groups thousands, so "1.500" is 1500, while "1.5" is still
    // taken as a decimal. "1,2,3" is no number at all, and "2,5" would do for a length but not for
    // a number of copies.
    const struct {
        int box;
        const char* typed;
        double read; // negative: refused
        const char* boxName;
    } cases[] = {
        {D::IdLeft, "1,5", 1.5, ""},       {D::IdLeft, "1.5", 1.5, ""},   {D::IdRowGap, "0,25", 0.25, ""},
        {D::IdColumnGap, "1.500", 1500, ""}, {D::IdCopies, "1.500", 1500, ""}, {D::IdAcross, "4", 4, ""},
        {D::IdLeft, "abc", -1, "Left"},    {D::IdTop, "1,2,3", -1, "Top"}, {D::IdCopies, "2,5", -1, "copies per subject"},
    };
    {
        SheetDesignChoice choice = PlainChoice();
        choice.Arrangement.RowGap = 0.125;
        D shown(m_document, choice, false);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        testsupport::SaveScreenshot(shown, QStringLiteral("sheet-designs-german"));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh dialog for each row, since accept() closes it when the text is good and the
        // typed text stays when it is not.
        D dialog(m_document, PlainChoice(), false);
        EXPECT_EQ(Control<QLineEdit>(dialog, D::IdLeft)->text(), QStringLiteral("0,50")) << "shown in the user's form";
        Control<QLineEdit>(dialog, c.box)->setText(QString::fromLatin1(c.typed));
        // In place before accept(), which reports a bad box while it runs. For good input the same
        // object proves that no message appeared.
        testsupport::AnsweringPrompt prompt;
        dialog.accept();
        if (c.read < 0) {
            // The result is still 0 because accept() returned without finishing the dialog.
            EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
            ASSERT_EQ(prompt.texts.size(), 1);
            EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("\"%1\" in \"%2\" is not a")
                                                       .arg(QString::fromLatin1(c.typed), QString::fromLatin1(c.boxName))))
                << prompt.texts[0].toStdString();
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(prompt.texts.isEmpty());
        const SheetArrangement& a = dialog.Choice().Arrangement;
        // Picks the field that belongs to the box, falling back to Across. A new box in the table
        // that is expected to read needs its own branch here, or it would be compared with the
        // wrong field.
        const double read = c.box == D::IdLeft ? a.LeftMargin : c.box == D::IdRowGap ? a.RowGap
                          : c.box == D::IdColumnGap ? a.ColumnGap : c.box == D::IdCopies ? a.CopiesPerSubject
                                                                                           : a.Across;
        EXPECT_DOUBLE_EQ(read, c.read);
    }
}

// A plate's barcode of a field is filled on every sheet; its thumbnail shows the bars.
TEST_F(SheetDesignsDialog, APlateThumbnailDrawsTheBarsOfABarcodeOfAField)
{
    const ImageObjectPtr plate = Composite(4, 6);
    ImageObjectPtr barcode;
    ASSERT_EQ(CreateImageObject(KIND_BARCODE, &barcode), S_OK);
    auto code39 = std::dynamic_pointer_cast<IBarcodeObject>(barcode);
    ASSERT_EQ(code39->SetSymbology(BARCODE_SYMBOLOGY_CODE39), S_OK);
    // The text names a field instead of a value, so the thumbnail has to draw bars without a
    // finished sheet to take the value from.
    ASSERT_EQ(code39->SetText(QStringLiteral("@ID")), S_OK);
    Place(plate, barcode, 2, 3, 3.6, 5.6);
    // Saved before the dialog is built, so the new plate is there when the dialog looks it up.
    m_job.SaveDesign(QStringLiteral("idplate"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("ID plate"), plate);
    SheetDesignChoice choice = PlainChoice();
    choice.PlateDesign = CObjectID(u"idplate");
    D dialog(m_document, choice, false);
    // Keeps the 4 x 6 proportion at 50 pixels per unit, so the 3.6 x 5.6 barcode takes up about
    // 180 x 280 pixels, some 50,000 in all.
    dialog.platePreview()->resize(200, 300);
    const QImage shown = dialog.platePreview()->grab().toImage();
    int red = 0;
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            // Each comparison adds 0 or 1, which makes these pixel counts. The limits are wide
            // enough for smoothed edges, and no pixel can count as both red and dark.
            red += colour.red() > 120 && colour.green() < 80 && colour.blue() < 80;
            dark += colour.red() < 60 && colour.green() < 60 && colour.blue() < 60;
        }
    EXPECT_EQ(red, 0) << "no refusal drawn";
    // About 4 percent of the barcode's area: far more than stray text or a frame line would give,
    // yet well below what the bars should cover.
    EXPECT_GT(dark, 2000) << "the bars are drawn";
    QString error;
    // S_FALSE is the answer expected when there is no encoding error; if the check fails, the
    // error text is printed with it.
    EXPECT_EQ(code39->GetEncodeError(&error), S_FALSE) << error.toStdString();
}

TEST_F(SheetDesignsDialog, Screenshot)
{
    SheetDesignChoice choice = PlainChoice();
    choice.Arrangement.LayoutDesign = CObjectID(u"layout8x10");
    choice.Arrangement.ColumnGap = 0.25;
    // Opened as a wizard step, so the picture shows that form of the dialog. No pixels are
    // compared; the test fails only if the window never appears.
    D dialog(m_document, choice, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    testsupport::SaveScreenshot(dialog, QStringLiteral("sheet-designs"));
}
