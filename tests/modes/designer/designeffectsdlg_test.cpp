/*
 * Checks the effects dialog from the conversions beneath it up to the pages a user edits. Tables
 * of cases run through the functions that turn angles, lengths and length bases from one unit to
 * another. The other tests build a PageFixture, which opens the dialog on a record of its own,
 * work a page's controls, and then read the record and the count of applies. Edits reach the
 * record at once, without OK being pressed. A page opens switched off, so tests that edit its
 * fields first click its box.
 */
#include "controls/colourpicker.h"
#include "controls/menulist.h"
#include "modes/designer/designeffectsdlg.h"
#include "tests/support/menulistpick.h"
#include "tests/support/screenshot.h"
#include "tests/support/shown.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

struct AngleCase {
    float fraction;
    int degrees;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside the
// type. With it a failing case is named by its values instead of its raw bytes.
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.fraction << " -> " << c.degrees; }

class EffectAngles : public ::testing::TestWithParam<AngleCase> {};

TEST_P(EffectAngles, TurnFractionsShowAsDegreesInTheSliderRange)
{
    EXPECT_EQ(EffectAngleToDegrees(GetParam().fraction), GetParam().degrees);
}

// A fraction is taken times 360 and wrapped into -180 to 179. So 0.75 is 270 and shows as -90,
// -0.75 is -270 and shows as 90, and 1.25 loses its whole turn and shows as 90. Half a turn sits
// on the edge and shows as -180, while 0.4975, which is 179.1 degrees, stays at 179.
INSTANTIATE_TEST_SUITE_P(Table, EffectAngles,
                         ::testing::Values(AngleCase{0.0f, 0}, AngleCase{0.75f, -90}, AngleCase{-0.125f, -45},
                                           AngleCase{0.5f, -180}, AngleCase{0.4975f, 179}, AngleCase{1.0f, 0},
                                           AngleCase{0.875f, -45}, AngleCase{-0.75f, 90}, AngleCase{1.25f, 90}));

struct DegreesCase {
    int degrees;
    float fraction;
};
void PrintTo(const DegreesCase& c, std::ostream* os) { *os << c.degrees << " -> " << c.fraction; }

class EffectDegrees : public ::testing::TestWithParam<DegreesCase> {};

TEST_P(EffectDegrees, DegreesBecomeAFractionOfATurnFromZeroToOne)
{
    EXPECT_FLOAT_EQ(DegreesToEffectAngle(GetParam().degrees), GetParam().fraction);
}

// The way back gives no negative fraction, since a negative angle gains a whole turn first: -45
// becomes 315, and 315 / 360 = 0.875. A fraction of -0.125 therefore comes back as 0.875, the same
// direction written differently.
INSTANTIATE_TEST_SUITE_P(Table, EffectDegrees,
                         ::testing::Values(DegreesCase{0, 0.0f}, DegreesCase{-45, 0.875f}, DegreesCase{90, 0.25f},
                                           DegreesCase{-180, 0.5f}, DegreesCase{179, 179.0f / 360}));

struct LengthCase {
    int shown;
    LONG from;
    LONG to;
    int expected;
};
void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.shown << " from " << c.from << " to " << c.to << " -> " << c.expected;
}

class EffectLengthUnits : public ::testing::TestWithParam<LengthCase> {};

TEST_P(EffectLengthUnits, OnlyInchesAndMillimetresConvertTruncating)
{
    const LengthCase& c = GetParam();
    EXPECT_EQ(ConvertEffectLength(c.shown, c.from, c.to), c.expected);
}

// Lengths are whole hundredths of an inch or tenths of a millimetre, so the factor is 2.54. 16
// gives 40.64, cut to 40, and 40 gives 15.7, cut to 15: a trip there and back can lose one. With
// relative lengths or twips on either side the number passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Table, EffectLengthUnits,
                         ::testing::Values(LengthCase{16, UNITS_INCH, UNITS_MM, 40}, LengthCase{40, UNITS_MM, UNITS_INCH, 15},
                                           LengthCase{100, UNITS_INCH, UNITS_MM, 254},
                                           LengthCase{254, UNITS_MM, UNITS_INCH, 100}, LengthCase{0, UNITS_INCH, UNITS_MM, 0},
                                           LengthCase{16, UNITS_RELATIVE, UNITS_INCH, 16},
                                           LengthCase{16, UNITS_INCH, UNITS_TWIPS, 16}));

struct BaseCase {
    EffectsContext context;
    LONG units;
    double expected;
};
void PrintTo(const BaseCase& c, std::ostream* os)
{
    *os << c.context.width << "x" << c.context.height << " in " << c.context.units << " shown in " << c.units;
}

class EffectLengthBases : public ::testing::TestWithParam<BaseCase> {};

// The base is the length that counts as the whole when a range is worked out, and it is not
// rounded.
TEST_P(EffectLengthBases, TheLargerSideInTheShownUnit)
{
    EXPECT_NEAR(EffectLengthBase(GetParam().context, GetParam().units), GetParam().expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EffectLengthBases,
    ::testing::Values(BaseCase{{UNITS_MM, 50.8, 25.4, 0}, UNITS_INCH, 2.0}, BaseCase{{UNITS_INCH, 2, 3, 0}, UNITS_MM, 76.2},
                      BaseCase{{UNITS_INCH, 2, 3, 0}, UNITS_RELATIVE, 1.0}, BaseCase{{UNITS_INCH, 2, 3, 0}, UNITS_INCH, 3.0},
                      BaseCase{{UNITS_TWIPS, 2880, 1440, 0}, UNITS_INCH, 2.0},
                      BaseCase{{UNITS_MM, 10, 5, 0}, UNITS_TWIPS, 566.9291338582677}));

// The drop shadow page of a dialog on the effects, counting the applies.
struct PageFixture {
    explicit PageFixture(const EffectsContext& context) : effects(context)
    {
        // The callback keeps the fixture's address, so a fixture has to stay where it was built
        // and must not be moved while its dialog lives.
        dialog = std::make_unique<CDesignEffectsDlg>(effects, nullptr, [this] { ++applies; });
        page = dialog->Page(0);
    }
    // The dialog writes into this record while it is open. Members are destroyed in reverse order,
    // so declaring the record first makes it outlive the dialog.
    CDesignEffects effects;
    std::unique_ptr<CDesignEffectsDlg> dialog;
    // Page 0, owned by the dialog and valid for as long as the dialog is.
    CDesignEffectPpg* page;
    int applies = 0;
};

QStringList LengthTexts(CDesignEffectPpg* page)
{
    QStringList texts;
    // The count differs from page to page: the drop shadow has three lengths, the inner glow two
    // and the outline one.
    for (int i = 0; i < page->LengthCount(); ++i)
        texts << page->Length(i)->text();
    return texts;
}

TEST(EffectsDialog, ThePagesComeInTheirOrderWithTheirCaptions)
{
    PageFixture f(EffectsContext{UNITS_RELATIVE, 1, 1, 0});
    QStringList captions;
    for (int i = 0; i < f.dialog->PageCount(); ++i)
        captions << f.dialog->Page(i)->Caption();
    EXPECT_EQ(captions, QStringList({"Drop shadow", "Outer glow", "Inner glow", "Outine"}));
    EXPECT_EQ(f.dialog->windowTitle(), "Effects");
    EXPECT_EQ(f.dialog->Page(0)->LengthCount(), 3);
    EXPECT_EQ(f.dialog->Page(3)->LengthCount(), 1);
}

TEST(EffectsDialog, AnObjectInAbstractUnitsShowsRelativeLengthsInHundredths)
{
    PageFixture f(EffectsContext{UNITS_ABSTRACT, 4, 3, 0});
    EXPECT_EQ(MenuListTexts(f.page->Units()), QStringList({"relative"}));
    // Opening the dialog already changes the unit in the record, before any field is touched.
    EXPECT_EQ(f.effects.dropShadow.units, UNITS_RELATIVE) << "abstract lengths are shown as relative";
    EXPECT_EQ(f.page->Opacity()->text(), "50%");
    EXPECT_EQ(f.page->Angle()->text(), QStringLiteral("-45\u00b0"));
    EXPECT_EQ(LengthTexts(f.page), QStringList({"10", "10", "0"}));
    EXPECT_FALSE(f.page->OnBox()->isChecked());
    // Filling the fields from the record must not pass for an edit, or merely opening the dialog
    // would redraw the object.
    EXPECT_EQ(f.applies, 0) << "opening is no change";

    f.page->OnBox()->click();
    EXPECT_FALSE(f.page->Units()->isEnabled()) << "a single relative entry offers no choice";
    EXPECT_TRUE(f.page->Length(0)->isEnabled());
    // The base of a relative length is 1.0 and not the object's 4, so the distance runs to 100
    // hundredths and the size to a tenth of that, 10.
    EXPECT_EQ(f.page->Length(0)->GetSliderMaximum(), 100);
    EXPECT_EQ(f.page->Length(1)->GetSliderMaximum(), 10);
}

TEST(EffectsDialog, RelativeObjectsShowSixteenHundredthsAndTheOtherPagesTheirDefaults)
{
    PageFixture f(EffectsContext{UNITS_RELATIVE, 1, 1, 0});
    EXPECT_EQ(LengthTexts(f.page), QStringList({"16", "16", "0"}));
    EXPECT_EQ(f.dialog->Page(1)->Opacity()->text(), "80%");
    EXPECT_EQ(LengthTexts(f.dialog->Page(1)), QStringList({"16", "16"}));
    EXPECT_EQ(f.dialog->Page(3)->Opacity()->text(), "100%");
}

TEST(EffectsDialog, SwitchingOnWritesTheRecordAndAppliesAndOffKeepsTheValues)
{
    PageFixture f(EffectsContext{UNITS_RELATIVE, 1, 1, 0});
    // Every widget below the page counts here, labels included; the box alone stays enabled, since
    // it is the way to switch the page on. The class name in the message tells which child broke
    // the rule.
    for (QWidget* child : f.page->findChildren<QWidget*>()) {
        if (child != f.page->OnBox()) {
            EXPECT_FALSE(child->isEnabled()) << child->metaObject()->className();
        }
    }
    f.page->OnBox()->click();
    EXPECT_TRUE(f.effects.dropShadow.enabled);
    EXPECT_EQ(f.applies, 1);
    // The text is in hundredths, so 30 is stored as 0.30. The record follows as the text changes,
    // with no Enter and no loss of focus.
    f.page->Length(0)->setText("30");
    EXPECT_FLOAT_EQ(f.effects.dropShadow.distance, 0.30f);
    // How often a change of text applies is left open. The count is noted here so that switching
    // off need only be seen to add to it.
    const int before = f.applies;

    f.page->OnBox()->click();
    EXPECT_FALSE(f.effects.dropShadow.enabled);
    EXPECT_GT(f.applies, before);
    EXPECT_FALSE(f.page->Length(0)->isEnabled());
    EXPECT_EQ(f.page->Length(0)->text(), "30") << "the values stay";
    // Switching off clears the enabled flag and leaves the numbers in the record, so switching on
    // again finds the same shadow.
    EXPECT_FLOAT_EQ(f.effects.dropShadow.distance, 0.30f);
}

struct WriteCase {
    int page;
    int field; // -2 opacity, -1 angle, else a length
    const char* text;
    // Picks the one member of the record that the field should have changed, so a single test body
    // serves the fields of all the pages.
    std::function<float(const CDesignEffects&)> read;
    float expected;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << "page " << c.page << " field " << c.field << " \"" << c.text << "\""; }

class EffectsWriteBack : public ::testing::TestWithParam<WriteCase> {};

TEST_P(EffectsWriteBack, ATypedValueReachesTheRecordInItsUnit)
{
    const WriteCase& c = GetParam();
    // An object in inches: lengths in hundredths of an inch.
    PageFixture f(EffectsContext{UNITS_INCH, 3, 2, 0});
    CDesignEffectPpg* page = f.dialog->Page(c.page);
    page->OnBox()->click();
    // The angle is asked for on page 0 only: a page without one returns null from Angle(), as the
    // inner glow does.
    wcSliderButton* edit = c.field == -2 ? page->Opacity() : c.field == -1 ? page->Angle() : page->Length(c.field);
    edit->setText(QString::fromLatin1(c.text));
    EXPECT_FLOAT_EQ(c.read(f.effects), c.expected);
}

// Empty text and text that is no number part ways: the empty distance keeps its opening 16
// hundredths, 0.16, while "abc" as a size is stored as 0. An angle of -90 is stored as 270 / 360 =
// 0.75.
INSTANTIATE_TEST_SUITE_P(
    Table, EffectsWriteBack,
    ::testing::Values(
        WriteCase{0, -2, "75", [](const CDesignEffects& e) { return e.dropShadow.opacity; }, 0.75f},
        WriteCase{0, -1, "90", [](const CDesignEffects& e) { return e.dropShadow.angle; }, 0.25f},
        WriteCase{0, -1, "-90", [](const CDesignEffects& e) { return e.dropShadow.angle; }, 0.75f},
        WriteCase{0, 0, "25", [](const CDesignEffects& e) { return e.dropShadow.distance; }, 0.25f},
        WriteCase{0, 0, "", [](const CDesignEffects& e) { return e.dropShadow.distance; }, 0.16f},
        WriteCase{0, 1, "abc", [](const CDesignEffects& e) { return e.dropShadow.size; }, 0.0f},
        WriteCase{2, 1, "5", [](const CDesignEffects& e) { return e.innerGlow.choke; }, 0.05f},
        WriteCase{3, 0, "8", [](const CDesignEffects& e) { return e.outline.size; }, 0.08f}));

TEST(EffectsDialog, ChangingTheUnitConvertsTheLengthsBothWays)
{
    PageFixture f(EffectsContext{UNITS_INCH, 3, 2, 0});
    EXPECT_EQ(MenuListTexts(f.page->Units()), QStringList({"inch/100", "mm/10"}));
    f.page->OnBox()->click();
    EXPECT_EQ(f.page->Length(0)->GetSliderMaximum(), 300) << "a distance up to the larger side";
    EXPECT_EQ(f.page->Length(1)->GetSliderMaximum(), 30);

    PickMenuListText(f.page->Units(), QStringLiteral("mm/10"));
    // The opening 16 hundredths of an inch are 40.64 tenths of a millimetre, cut to 40. The record
    // holds whole millimetres rather than tenths, hence 4.0 below.
    EXPECT_EQ(f.page->Length(0)->text(), "40");
    EXPECT_EQ(f.effects.dropShadow.units, UNITS_MM);
    EXPECT_FLOAT_EQ(f.effects.dropShadow.distance, 4.0f);
    // 3 inches are 762 tenths of a millimetre. The margin of one allows for a product that falls
    // just short of 762 in floating point and is cut to 761.
    EXPECT_NEAR(f.page->Length(0)->GetSliderMaximum(), 762, 1) << "3 inches, truncated";

    PickMenuListText(f.page->Units(), QStringLiteral("inch/100"));
    // 40 / 2.54 = 15.7 is cut to 15, so the round trip does not come back to the 16 it began with.
    EXPECT_EQ(f.page->Length(0)->text(), "15");
    EXPECT_EQ(f.effects.dropShadow.units, UNITS_INCH);

    f.page->Length(0)->clear();
    // The fallback for an empty edit goes through the same two conversions as the text, 16 to 40
    // to 15, and therefore gives 0.15 and not 0.16.
    EXPECT_FLOAT_EQ(f.effects.dropShadow.distance, 0.15f) << "an empty edit keeps the opening value, converted";
}

// The words the page shows beside its fields while one of them holds a refused value.
QString ShownHint(const CDesignEffectPpg& page)
{
    QStringList shown;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        // A label with a buddy is the caption of a field and is passed over. isVisibleTo asks
        // whether the label would show along with its page, so the answer holds even while the
        // dialog itself is not on screen.
        if (label->isVisibleTo(&page) && !label->buddy())
            shown << label->text();
    }
    return shown.join(QLatin1Char('\n'));
}

struct LimitCase {
    int field;
    // The slider's upper end as the user reads it; the record holds a hundredth of it.
    int most; // in hundredths of an inch
    std::function<float(const CDesignEffects&)> read;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << "length " << c.field << " up to " << c.most; }

class EffectsLengthLimit : public ::testing::TestWithParam<LimitCase> {};

// An object of 3 by 2 inches: a shadow's distance reaches at most its larger side, its size a
// tenth of that. A length typed beyond is not taken: the page says how far it goes, the
// object gets the longest length there is, and Enter shows that length.
TEST_P(EffectsLengthLimit, ALengthBeyondItsRangeIsHeldAtTheMostAndSaidInWords)
{
    const LimitCase& c = GetParam();
    PageFixture f(EffectsContext{UNITS_INCH, 3, 2, 0});
    // The typing below goes through real key events and the focus, so the dialog has to be on
    // screen first.
    f.dialog->show();
    f.page->OnBox()->click();
    wcSliderButton* edit = f.page->Length(c.field);
    EXPECT_TRUE(ShownHint(*f.page).isEmpty());

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("99999"));
    // The first digits typed are still in range, 9 for the size for instance, and the limit takes
    // hold once the number passes it. For the distance the record ends at 300 / 100 = 3.0 inches.
    EXPECT_FLOAT_EQ(c.read(f.effects), c.most / 100.0f) << "the record never takes the typed 99999";
    EXPECT_TRUE(ShownHint(*f.page).contains(QString::number(c.most))) << ShownHint(*f.page).toStdString();
    testsupport::ExpectTextsFit(*f.dialog);
    testsupport::SaveScreenshot(*f.dialog, QStringLiteral("designer-effects-length-%1-refused").arg(c.field));
    QTest::keyClick(edit, Qt::Key_Return);
    // Until Enter the edit keeps the typed text beside the hint; Enter puts the limit in its
    // place.
    EXPECT_EQ(edit->text(), QString::number(c.most));

    edit->selectAll();
    // 12 lies within both ranges, 300 and 30, and so does the 1 typed on the way to it.
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_FLOAT_EQ(c.read(f.effects), 0.12f);
    EXPECT_TRUE(ShownHint(*f.page).isEmpty()) << "the words go with the refused value";
}

INSTANTIATE_TEST_SUITE_P(Table, EffectsLengthLimit,
                         ::testing::Values(LimitCase{0, 300, [](const CDesignEffects& e) { return e.dropShadow.distance; }},
                                           LimitCase{1, 30, [](const CDesignEffects& e) { return e.dropShadow.size; }}));

TEST(EffectsDialog, ANewColourIsWrittenAndApplied)
{
    PageFixture f(EffectsContext{UNITS_RELATIVE, 1, 1, 0});
    f.dialog->SetActivePage(1);
    CDesignEffectPpg* glow = f.dialog->Page(1);
    glow->OnBox()->click();
    glow->Colour()->Choose(0x000000FF);
    EXPECT_EQ(f.effects.outerGlow.color, 0x000000FFu);
    // One apply for switching the page on and one for the colour.
    EXPECT_EQ(f.applies, 2);
}

TEST(EffectsDialog, Screenshot)
{
    PageFixture f(EffectsContext{UNITS_INCH, 3, 2, 0});
    f.page->OnBox()->click();
    f.dialog->show();
    // Lets the pending layout and paint events run, so that the rectangles read below are the
    // final ones.
    QCoreApplication::processEvents();
    // The four pages listed whole in the tree, the drop shadow's page shown and on, its colour
    // in its swatch.
    EXPECT_EQ(f.dialog->windowTitle(), "Effects");
    testsupport::ExpectTextsFit(*f.dialog);
    QTreeWidget& tree = *f.dialog->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const QRect line = tree.visualItemRect(tree.topLevelItem(i));
        // The whole line must lie inside the viewport, so no entry needs scrolling to; the next
        // check sees that its caption is not cut off at the side.
        EXPECT_TRUE(tree.viewport()->rect().contains(line)) << i;
        EXPECT_LE(tree.fontMetrics().horizontalAdvance(tree.topLevelItem(i)->text(0)), line.width()) << i;
    }
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
    // The & marks the access key and is part of the text a widget returns, so it belongs in the
    // expected strings.
    testsupport::ExpectShownTexts(*f.dialog, {QStringLiteral("Drop shadow"), QStringLiteral("&On"), QStringLiteral("O&pacity"),
                                              QStringLiteral("&Angle"), QStringLiteral("&Color"), QStringLiteral("Units"),
                                              QStringLiteral("&Distance"), QStringLiteral("&Size"), QStringLiteral("Sp&read"),
                                              QStringLiteral("OK"), QStringLiteral("Cancel")});
    EXPECT_TRUE(f.page->OnBox()->isChecked());
    EXPECT_TRUE(f.page->Opacity()->isEnabled());
    EXPECT_TRUE(f.page->Colour()->isEnabled());
    // Takes a fresh picture of the whole dialog on each call and reads the pixel at the middle of
    // the page's colour button. The page has to be the active one when this is called.
    const auto swatch = [&](CDesignEffectPpg* page) {
        const QImage picture = f.dialog->grab().toImage();
        return testsupport::ColourInPicture(picture, *f.dialog, *page->Colour(), page->Colour()->rect().center());
    };
    const DWORD colour = f.page->Colour()->GetColour();
    // The colour is packed with red in the lowest byte, then green, then blue, so it is taken
    // apart here before it can be compared with a QColor.
    EXPECT_EQ(swatch(f.page), QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    testsupport::SaveScreenshot(*f.dialog, QStringLiteral("designer-effects-drop-shadow"));

    // The inner glow's page, off: its own lengths, no angle, its fields dimmed.
    f.dialog->SetActivePage(2);
    QCoreApplication::processEvents();
    CDesignEffectPpg* glow = f.dialog->Page(2);
    EXPECT_TRUE(glow->isVisible());
    EXPECT_FALSE(f.page->isVisible());
    testsupport::ExpectTextsFit(*f.dialog);
    testsupport::ExpectShownTexts(*f.dialog, {QStringLiteral("Inner glow"), QStringLiteral("&Size"), QStringLiteral("&Choke")});
    EXPECT_EQ(glow->Angle(), nullptr);
    EXPECT_FALSE(glow->OnBox()->isChecked());
    EXPECT_FALSE(glow->Opacity()->isEnabled());
    EXPECT_FALSE(glow->Colour()->isEnabled());
    // A page that is off paints its swatch in the palette's disabled button colour instead of the
    // effect's own.
    EXPECT_EQ(swatch(glow), glow->palette().color(QPalette::Disabled, QPalette::Button));
    testsupport::SaveScreenshot(*f.dialog, QStringLiteral("designer-effects-inner-glow"));
}

} // namespace
