// The correction panel on a job file and on an SQL job: edits of one image are absolute,
// edits of several are relative to what each image had when selected, and what the panel
// writes is found after the job was opened again.

#include "imagesjob.h"

#include "controls/menulist.h"
#include "controls/sliderbutton.h"
#include "foundation/options.h"
#include "document/images/imageprocessing.h"
#include "modes/images/imagecorrectdlg.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

#include <array>
#include <QToolButton>

using namespace imagestest;

namespace {

using testsupport::AnsweringPrompt;

// Works on four images and the correction panel of the job's frame. Most tests set values through
// the panel and read them from the document; where a test reopens the job first, the values it
// checks must have reached the store.
class ImageCorrect : public ImagesOnBothStores {
protected:
    void SetUp() override { ShowImages(4, 4, 1, QSize(1200, 700)); }

    CTheDocument& Document() { return m_job->Document(); }
    CImageCorrectDlg& Panel() { return m_job->Frame().GetCorrectPanel(); }
    // Takes positions in m_ids. One image goes through SelectImage and several through
    // SelectImages, after which the tests find the panel in mode One or Several. Pending events
    // are processed before returning because callers read the panel straight away.
    void Select(const QList<int>& indices)
    {
        QList<CObjectID> images;
        for (int i : indices)
            images << m_ids.at(i);
        if (images.size() == 1)
            m_job->View().SelectImage(images.first());
        else
            m_job->View().SelectImages(images);
        QCoreApplication::processEvents();
    }
    // Reads the scale under the view the panel has chosen. Without a named view the id is empty,
    // which is the key the other tests pass as CObjectID() for the plain crop.
    double Scale(int i) { return Document().GetImageViewCropScale(m_ids.at(i), Panel().GetViewId()).Scale; }
};

TEST_P(ImageCorrect, OneImageTakesThePanelValuesAbsolutely)
{
    Select({1});
    ASSERT_EQ(Panel().GetMode(), CImageCorrectDlg::One);
    EXPECT_TRUE(Panel().AreControlsEnabled());
    // Percentages are stored as fractions: a size of 150 becomes 1.5, and a Y offset of 10 becomes
    // 0.1 with its sign turned. One rotation step is stored as -5, so 1 gives -5. Intensity is
    // stored as it is.
    Panel().SetValue(CImageCorrectDlg::YOffset, 10);
    Panel().SetValue(CImageCorrectDlg::Size, 150);
    Panel().SetValue(CImageCorrectDlg::Rotation, 1);
    Panel().SetValue(CImageCorrectDlg::Intensity, 12);
    m_job->Reopen();

    const CCropScale crop = Document().GetImageViewCropScale(m_ids.at(1), CObjectID());
    EXPECT_DOUBLE_EQ(crop.CropY, -0.1); // the panel's Y axis points up
    EXPECT_DOUBLE_EQ(crop.Scale, 1.5);
    EXPECT_EQ(Document().GetImageRotation(m_ids.at(1)), -5);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(1)).Intensity, 12);
    // Its neighbours are untouched.
    EXPECT_DOUBLE_EQ(Document().GetImageViewCropScale(m_ids.at(0), CObjectID()).Scale, 1.0);
}

TEST_P(ImageCorrect, ShowsStoredValuesOfTheSelectedImage)
{
    CCropScale crop;
    // In double arithmetic 0.29 * 100, 0.57 * 100 and 2.3 * 100 come out just below 29, 57 and
    // 230. Truncating those products would show 28, 56 and 229, so these numbers check that
    // offsets and size are rounded, unlike the rotation.
    crop.Set(0.29, -0.57, 2.3);
    Document().SetImageViewCropScale(m_ids.at(2), CObjectID(), crop);
    Document().SetImageRotation(m_ids.at(2), -7);
    Select({2});
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::XOffset), 29);
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::YOffset), 57);
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::Size), 230);
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::Rotation), 1); // -7 / -5, truncated
    // A change made elsewhere reloads the panel.
    crop.Set(0, 0, 0.5);
    Document().SetImageViewCropScale(m_ids.at(2), CObjectID(), crop);
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::Size), 50);
}

TEST_P(ImageCorrect, SeveralImagesChangeRelativelyAndClamp)
{
    CCropScale big;
    big.Set(0, 0, 3.0);
    Document().SetImageViewCropScale(m_ids.at(2), CObjectID(), big);
    CColorCorrect bright;
    bright.Intensity = 20;
    Document().SetImageColorCorrection(m_ids.at(2), bright);
    Select({0, 2});
    ASSERT_EQ(Panel().GetMode(), CImageCorrectDlg::Several);
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::Size), 100); // neutral, not either image's

    // For several images the size is a factor on what each one had when selected: 200 turns 1.0
    // into 2.0 and 3.0 into 6.0, which is cut to 5.0, the top of the 500% range.
    Panel().SetValue(CImageCorrectDlg::Size, 200);
    // A colour value is added instead: 0 + 30 gives 30, and 20 + 30 gives 50, cut to 40. The limit
    // works per image, so the one that reaches it does not hold back the other.
    Panel().SetValue(CImageCorrectDlg::Intensity, 30);
    m_job->Reopen();
    EXPECT_DOUBLE_EQ(Scale(0), 2.0);
    EXPECT_DOUBLE_EQ(Scale(2), 5.0); // 6.0 clamped
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(0)).Intensity, 30);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(2)).Intensity, 40); // 50 clamped
}

// What the user types into a value control is what the image gets, digit by digit; a value
// the control cannot take is refused in words and writes nothing.
TEST_P(ImageCorrect, ATypedValueIsTakenAsTypedOrRefusedInWords)
{
    // The column "taken" is what the panel holds after the last key, since the text is tried after
    // each key. "-200" passes -2 and -20 before it is refused, so -20 stays. "9" is below 15 from
    // the start, so the neutral 100 stays. "250" begins with a 2 that is too small, but ends on a
    // valid value and leaves no note.
    const struct {
        const char* name;
        CImageCorrectDlg::Value value;
        const char* typed;
        int taken;
        const char* note; // empty: none shown
    } cases[] = {
        {"two digits of X", CImageCorrectDlg::XOffset, "10", 10, ""},
        {"a size passing below its range on the way", CImageCorrectDlg::Size, "250", 250, ""},
        {"a negative Y", CImageCorrectDlg::YOffset, "-35", -35, ""},
        {"an X beyond its range", CImageCorrectDlg::XOffset, "-200", -20,
         "X offset takes -150% to 150%: \"-200\" was not applied."},
        {"a size below its range", CImageCorrectDlg::Size, "9", 100, "Size takes 15% to 500%: \"9\" was not applied."},
        {"a rotation", CImageCorrectDlg::Rotation, "12", 12, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Image 0 comes first so that choosing image 1 is a real change of selection in every
        // round; the round before left image 1 selected.
        Select({0});
        Select({1});
        wcSliderButton* control = Panel().ValueControl(c.value);
        control->setFocus();
        // The first typed character then replaces the old text; without this the digits would be
        // added to the number already shown.
        control->selectAll();
        QTest::keyClicks(control, QString::fromLatin1(c.typed));
        // The text stays as typed even when its value is refused: after "-200" the control shows
        // -200 while the panel's value is -20.
        EXPECT_EQ(control->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(Panel().GetValue(c.value), c.taken);
        // isHidden reads the note's own state, whereas isVisible would also depend on whether its
        // parents are on the screen.
        EXPECT_EQ(!Panel().Note()->isHidden(), *c.note != '\0');
        if (*c.note)
            EXPECT_EQ(Panel().Note()->text(), QString::fromUtf8(c.note));
        const CCropScale crop = Document().GetImageViewCropScale(m_ids.at(1), CObjectID());
        if (c.value == CImageCorrectDlg::XOffset)
            EXPECT_DOUBLE_EQ(crop.CropX, c.taken / 100.0);
        if (c.value == CImageCorrectDlg::Size)
            EXPECT_DOUBLE_EQ(crop.Scale, c.taken / 100.0);
        // The next case starts from neutral values.
        Panel().OnCommand(CImageCorrectDlg::ResetCrop);
        Panel().OnCommand(CImageCorrectDlg::ResetRotation);
    }
}

TEST_P(ImageCorrect, AColourValueOutOfItsRangeWritesNothing)
{
    // Runs with one image and with two because the modes work out the written value differently.
    // In both, a panel value outside its range is dropped. That differs from a valid value whose
    // sum with the image's own passes the limit, which is clamped.
    for (const QList<int>& selection : {QList<int>{1}, QList<int>{1, 2}}) {
        Select(selection);
        Panel().SetValue(CImageCorrectDlg::Saturation, -30);
        for (int i : selection)
            EXPECT_TRUE(Document().GetImageColorCorrection(m_ids.at(i)).IsZero()) << selection.size();
    }
}

TEST_P(ImageCorrect, ResetOfSeveralAsksAndStartsLaterEditsFromNeutral)
{
    CCropScale big;
    big.Set(0, 0, 2.0);
    Document().SetImageViewCropScale(m_ids.at(0), CObjectID(), big);
    Select({0, 1});
    {
        // The inner block ends this prompt's life before the one that answers yes is created.
        AnsweringPrompt no(IDNO);
        Panel().OnCommand(CImageCorrectDlg::ResetCrop);
        EXPECT_EQ(no.texts, QStringList{QStringLiteral("Are you sure you want to reset the crop/scale for the selected images?")});
        EXPECT_DOUBLE_EQ(Scale(0), 2.0);
    }
    AnsweringPrompt yes(IDYES);
    Panel().OnCommand(CImageCorrectDlg::ResetCrop);
    EXPECT_DOUBLE_EQ(Scale(0), 1.0);
    // The reset must also replace the start values remembered at selection. 150% of 1.0 gives 1.5;
    // with the old start value of 2.0 still held, the result would be 3.0.
    Panel().SetValue(CImageCorrectDlg::Size, 150);
    EXPECT_DOUBLE_EQ(Scale(0), 1.5); // from the reset value, not from 2.0
}

TEST_P(ImageCorrect, ApplyToAllWritesThePanelValuesAndSkipsBlankImages)
{
    // No bitmap is set, which makes the added image a blank one. It is not in m_ids, so the loop
    // below covers the four pictures and the blank is checked on its own.
    CNewImageInfo blank;
    const CObjectID blankImage = Document().AddImage(ImageTypeIndividual, -1, blank, 0, nullptr);
    QCoreApplication::processEvents();
    CCropScale big;
    big.Set(0, 0, 2.0);
    Document().SetImageViewCropScale(m_ids.at(3), CObjectID(), big);
    Select({0, 3});
    Panel().SetValue(CImageCorrectDlg::Size, 120); // relative: 1.2 and 2.4
    Panel().SetValue(CImageCorrectDlg::Rotation, 2);
    // Copies the panel's own figures, not the results of the relative edit. Image 3 goes from 2.4
    // to 1.2, and images 1 and 2, which were not selected, get 1.2 as well. The rotation of 2 is
    // stored as 2 * -5 = -10.
    Panel().OnCommand(CorrectionCommand::CropAll);
    Panel().OnCommand(CorrectionCommand::RotateAll);
    m_job->Reopen();
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(Scale(i), 1.2) << i; // the panel's own value
        EXPECT_EQ(Document().GetImageRotation(m_ids.at(i)), -10) << i;
    }
    EXPECT_TRUE(Document().IsBlankImage(blankImage));
    EXPECT_EQ(Document().GetImageRotation(blankImage), 0);
}

TEST_P(ImageCorrect, ApplyToNextAndRestFollowTheCurrentImage)
{
    Select({1});
    Panel().SetValue(CImageCorrectDlg::Red, 7);
    // The target is the image after the selected one: image 2 takes the red of 7 and image 3 keeps
    // 0.
    Panel().OnCommand(CorrectionCommand::ColorNext);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(2)).Red, 7);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(3)).Red, 0);
    // Reaches the images behind the selected one up to the end, so image 3 now follows, while
    // image 0 in front of it stays at 0.
    Panel().OnCommand(CorrectionCommand::ColorRest);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(3)).Red, 7);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(0)).Red, 0);
}

// The items of a menu as it shows them, "-" for a separator.
QStringList MenuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The panel's drop-downs name the panel's commands: the view menu and each box's "Apply to"
// menu show the commands' texts, and a pick runs the command.
TEST_P(ImageCorrect, TheMenusOfThePanelRunItsCommands)
{
    ASSERT_NE(Panel().ViewMenuButton()->menu(), nullptr);
    EXPECT_EQ(MenuTexts(*Panel().ViewMenuButton()->menu()),
              (QStringList{QStringLiteral("&Add new ..."), QStringLiteral("&Remove"), QStringLiteral("Re&name")}));
    QList<QMenu*> applyMenus;
    // The indices 0, 1 and 2 used below stand for crop, rotation and colour by the order in which
    // findChildren returns the buttons. Rearranging the panel's child widgets can therefore break
    // this test without changing any menu.
    for (QToolButton* button : Panel().findChildren<QToolButton*>()) {
        if (button->menu() && button != Panel().ViewMenuButton())
            applyMenus << button->menu();
    }
    ASSERT_EQ(applyMenus.size(), 3) << "crop, rotation and colour";
    const QStringList toAll = {QStringLiteral("Apply to &next"), QStringLiteral("Apply to &rest"),
                               QStringLiteral("Apply to &all")};
    EXPECT_EQ(MenuTexts(*applyMenus[0]), toAll + QStringList{QStringLiteral("Apply to ne&w")});
    EXPECT_EQ(MenuTexts(*applyMenus[1]), toAll) << "a rotation does not go to new images";
    EXPECT_EQ(MenuTexts(*applyMenus[2]), toAll + QStringList{QStringLiteral("Apply to ne&w")});

    Select({1});
    Panel().SetValue(CImageCorrectDlg::Red, 7);
    // The menu is not opened on the screen here, so the signal is sent by hand. Whatever is
    // connected to it, such as an update of the enabled states, has then run before isEnabled is
    // read.
    emit applyMenus[2]->aboutToShow();
    QAction* next = applyMenus[2]->actions().first();
    ASSERT_TRUE(next->isEnabled());
    next->trigger();
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(2)).Red, 7);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(3)).Red, 0);

    // Supplies the view's name in code instead of asking a user; returning true accepts the text.
    Panel().SetTextInput([](const QString&, const QString&, QString& text) {
        text = QStringLiteral("Yearbook");
        return true;
    });
    // The first entry is "Add new ...", as the comparison of the menu texts above established.
    Panel().ViewMenuButton()->menu()->actions().first()->trigger();
    EXPECT_EQ(Panel().ViewList()->GetCurText(), QStringLiteral("Yearbook"));
}

TEST_P(ImageCorrect, ApplyToNewSetsTheDefaultsOfNewImages)
{
    // The defaults are shared by the whole program, so a copy is kept and written back at the end.
    // The checks in between use EXPECT, which goes on after a failure; an ASSERT there could
    // return before the defaults are restored.
    const NewImageDefaults saved = GetNewImageDefaults();
    Select({0});
    Panel().SetValue(CImageCorrectDlg::Size, 80);
    Panel().SetValue(CImageCorrectDlg::Green, -5);
    Panel().OnCommand(CorrectionCommand::CropNew);
    Panel().OnCommand(CorrectionCommand::ColorNew);
    EXPECT_DOUBLE_EQ(GetNewImageDefaults().CropScale.Scale, 0.8);
    EXPECT_EQ(GetNewImageDefaults().ColorCorrection.Green, -5);
    GetNewImageDefaults() = saved;
}

TEST_P(ImageCorrect, NamedViewsKeepTheirOwnCrop)
{
    EXPECT_FALSE(Panel().ViewList()->isEnabled()); // no views yet
    EXPECT_TRUE(Panel().ViewMenuButton()->isEnabled());
    Panel().SetTextInput([](const QString&, const QString&, QString& text) {
        text = QStringLiteral("Yearbook");
        return true;
    });
    Panel().OnCommand(CorrectionCommand::ViewAdd);
    ASSERT_FALSE(Panel().GetViewId().IsEmpty());
    EXPECT_TRUE(Panel().ViewList()->isEnabled());
    EXPECT_EQ(Panel().ViewList()->GetCurText(), QStringLiteral("Yearbook"));
    const CObjectID view = Panel().GetViewId();
    // The images view has to follow the panel's choice, or it would show one crop while the panel
    // edits another.
    EXPECT_EQ(m_job->View().GetCropView(), view);

    Select({1});
    Panel().SetValue(CImageCorrectDlg::Size, 300);
    m_job->Reopen();
    // A crop is kept per image and view: 300 is stored as 3.0 under the new view, and the crop
    // under the empty id stays at 1.0.
    EXPECT_DOUBLE_EQ(Document().GetImageViewCropScale(m_ids.at(1), view).Scale, 3.0);
    EXPECT_DOUBLE_EQ(Document().GetImageViewCropScale(m_ids.at(1), CObjectID()).Scale, 1.0);
    // Reopened, the panel finds its remembered view by name.
    EXPECT_EQ(Panel().GetViewId(), view);

    AnsweringPrompt yes(IDYES);
    Panel().OnCommand(CorrectionCommand::ViewRemove);
    EXPECT_EQ(yes.texts, QStringList{QStringLiteral("Do you want to remove 'Yearbook'?")});
    // Removing the chosen view takes the panel back to the empty id. It was the one view added, so
    // the document's list is empty too.
    EXPECT_TRUE(Panel().GetViewId().IsEmpty());
    EXPECT_TRUE(Document().GetImageViewSets().empty());
}

TEST_P(ImageCorrect, ClosingTheJobClearsTheView)
{
    Panel().SetTextInput([](const QString&, const QString&, QString& text) {
        text = QStringLiteral("Print");
        return true;
    });
    Panel().OnCommand(CorrectionCommand::ViewAdd);
    ASSERT_FALSE(Panel().GetViewId().IsEmpty());
    // With an image selected beforehand, the mode Nothing and the disabled controls checked below
    // are the effect of closing the job, not of an empty selection.
    Select({0});
    ASSERT_TRUE(Document().CloseFile());
    EXPECT_TRUE(Panel().GetViewId().IsEmpty());
    EXPECT_EQ(Panel().GetMode(), CImageCorrectDlg::Nothing);
    EXPECT_FALSE(Panel().AreControlsEnabled());
    EXPECT_FALSE(Panel().ViewMenuButton()->isEnabled());
}

TEST_P(ImageCorrect, TheViewsColourKeysStepThroughThePanelWithinTheRange)
{
    GetOptions().ImagesCorrectUseDevice = true;
    Select({2});
    COwnerCellCtl& list = m_job->List();
    list.setFocus();
    // The three keys add up to 1 + 1 - 1 = 1, which both the panel and the document must show.
    QTest::keyClick(&list, Qt::Key_R); // red +1
    QTest::keyClick(&list, Qt::Key_R);
    QTest::keyClick(&list, Qt::Key_I); // red -1
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::Red), 1);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(2)).Red, 1);
    CColorCorrect top;
    // Contrast starts at its upper limit, so a step that was not held back would store 21.
    top.Contrast = 20;
    Document().SetImageColorCorrection(m_ids.at(2), top);
    QTest::keyClick(&list, Qt::Key_Greater, Qt::ShiftModifier); // contrast +1: already at 20
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(2)).Contrast, 20);
}

// The six values in the order of the keypad's actions: red, green, blue, intensity,
// contrast, saturation.
std::array<LONG, 6> Values(const CColorCorrect& c)
{
    // The channel numbers in the keypad test index this array, so the order here and the numbers
    // there have to change together.
    return {{c.Red, c.Green, c.Blue, c.Intensity, c.Contrast, c.Saturation}};
}

TEST_P(ImageCorrect, KeypadKeysStepTheirAssignedChannelWhileTheKeypadIsOn)
{
    GetOptions().ImagesCorrectUseKbd = true;
    // The whole assignment is set before one slot is changed, so the test does not depend on
    // earlier options. With Minus given action 12, two keys lower the saturation: 9 and Minus.
    GetOptions().ImagesCorrect = DefaultKeypadAssignment();
    GetOptions().ImagesCorrect[KeypadMinus] = 12; // saturation down
    Select({2});
    COwnerCellCtl& list = m_job->List();
    list.setFocus();
    struct Case {
        Qt::Key key;
        int channel; // 0 to 5; -1 changes nothing
        int step;
    };
    const Case cases[] = {{Qt::Key_4, 0, 1},        {Qt::Key_1, 0, -1},  {Qt::Key_4, 0, 1},         {Qt::Key_5, 1, 1},
                          {Qt::Key_3, 2, -1},       {Qt::Key_Period, 3, 1}, {Qt::Key_0, 3, -1},     {Qt::Key_0, 3, -1},
                          {Qt::Key_Slash, 4, 1},    {Qt::Key_8, 4, -1},  {Qt::Key_Asterisk, 5, 1}, {Qt::Key_9, 5, -1},
                          {Qt::Key_Minus, 5, -1},   {Qt::Key_7, -1, 0},  {Qt::Key_Plus, -1, 0}};
    // Running totals that carry over from key to key. Red goes 1, 0, 1 and intensity 1, 0, -1; at
    // the end the six values are 1, 1, -1, -1, 0, -1.
    std::array<LONG, 6> expected{};
    for (const Case& c : cases) {
        // The modifier marks the key as one of the keypad; without it Key_4 would be the digit in
        // the main row.
        QTest::keyClick(&list, c.key, Qt::KeypadModifier);
        if (c.channel >= 0)
            expected[size_t(c.channel)] += c.step;
        // Comparing the six values together also catches a key that moves a second channel, or one
        // of the two unassigned keys, 7 and Plus, changing something.
        EXPECT_EQ(Values(Document().GetImageColorCorrection(m_ids.at(2))), expected) << "key " << c.key;
    }
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::Saturation), -1);

    // Off, the keypad corrects nothing.
    GetOptions().ImagesCorrectUseKbd = false;
    QTest::keyClick(&list, Qt::Key_4, Qt::KeypadModifier);
    EXPECT_EQ(Values(Document().GetImageColorCorrection(m_ids.at(2))), expected);
    m_job->Reopen();
    EXPECT_EQ(Values(Document().GetImageColorCorrection(m_ids.at(2))), expected);
}

TEST_P(ImageCorrect, ThePanelHandsItsDirectionAndShortcutKeysToTheImages)
{
    Select({1});
    QWidget* control = Panel().ValueControl(CImageCorrectDlg::Size);
    // Focus is set again before each press, since an earlier key may have moved it away from the
    // control.
    const auto press = [&](Qt::Key key) {
        control->setFocus();
        QTest::keyClick(control, key);
    };
    GetOptions().ImagesCorrectDirectionKeys = true;
    // Moves the selection from image 1 to image 2, which is why the checks further down read image
    // 2.
    press(Qt::Key_Right);
    EXPECT_EQ(m_job->View().GetSelectedImages(), QList<CObjectID>{m_ids.at(2)});
    EXPECT_EQ(Panel().GetValue(CImageCorrectDlg::Size), 100) << "the control did not take the key";

    GetOptions().ImagesCorrectDirectionKeys = false;
    // With the option off the same key must leave the selection on image 2; had it still reached
    // the images, image 3 would be selected.
    press(Qt::Key_Right);
    EXPECT_EQ(m_job->View().GetSelectedImages(), QList<CObjectID>{m_ids.at(2)}) << "the key stays with the panel";

    // The view's one-key shortcuts come before the panel's own letters.
    GetOptions().ImagesCorrectUseDevice = true;
    press(Qt::Key_R);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(2)).Red, 1);
    GetOptions().ImagesCorrectUseDevice = false;
    // The red value stays at the 1 from the press before; a second step would make it 2.
    press(Qt::Key_R);
    EXPECT_EQ(Document().GetImageColorCorrection(m_ids.at(2)).Red, 1);
}

TEST(ImageCorrectScreenshot, TheKeypadStepsTheSelectedImagesColour)
{
    // Builds its own job instead of using the fixture, so the screenshot is made once, from the
    // job file, and not again for the SQL job.
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(4);
    GetOptions().ImagesCorrectUseKbd = true;
    GetOptions().ImagesCorrect = DefaultKeypadAssignment();
    job.ShowView(4, 1, QSize(1200, 820));
    job.View().SelectImage(ids.at(1));
    job.List().setFocus();
    for (int i = 0; i < 25; ++i)
        QTest::keyClick(&job.List(), Qt::Key_4, Qt::KeypadModifier); // red up
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&job.List(), Qt::Key_Slash, Qt::KeypadModifier); // contrast up
    // 25 presses of one step each from 0. ASSERT ends the test here if the keys did not arrive, so
    // no screenshot of an uncorrected image is saved.
    ASSERT_EQ(job.Document().GetImageColorCorrection(ids.at(1)).Red, 25);
    // The pictures are drawn, the list is repainted and waiting events are handled before the
    // frame is captured; taken earlier, the screenshot could show cells without the correction.
    ASSERT_TRUE(job.DrawAllPictures());
    job.List().RedrawNow();
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("images-keypad-correction"));
}

// Runs each test of the fixture once per store. The store's name becomes the end of the test name,
// so the names must differ and may contain just letters, digits and underscores, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(Stores, ImageCorrect, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
