// The import dialogs of the Images mode: the setups of the hot source and of the import from
// disk, the masked add, the import options panel, the purge choice and the hot-source window,
// each driven as the user does, with a picture of each under Xvfb.

#include "imagesjob.h"

#include "controls/menulist.h"
#include "document/images/imageimport.h"
#include "document/images/imagetypes.h"
#include "foundation/localehelpers.h"
#include "support/scripteddialogs.h"
#include "foundation/options.h"
#include "imaging/bitmapsources.h"
#include "import/hotsourcehandover.h"
#include "import/hotsourceintake.h"
#include "import/imagesimportoptions.h"
#include "modes/images/imagesfromdiskmaskeddlg.h"
#include "modes/images/imagesfromhotdlg.h"
#include "modes/images/imagesimportpaneldlg.h"
#include "modes/images/imagespurgedlg.h"
#include "modes/images/importsetupdlgs.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "support/dialogcontrols.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::AnsweringPrompt;

using namespace imagestest;

// Finds a control by its object name, which is its id in decimal, at any depth in the dialog. A
// missing control, or one of another type than T, is recorded as a failure with its id, but the
// test goes on and the caller gets null.
template <class T = QWidget>
T* ControlOf(const QWidget& dialog, int id)
{
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_TRUE(control) << id;
    return control;
}

CLUTEntry Lut(const char16_t* id, const char16_t* description)
{
    CLUTEntry entry;
    entry.ID = CObjectID(id);
    entry.Description = description;
    return entry;
}

// Puts the shared hot-source settings into a known state for each test. The values differ from
// what the tests choose, so a stored or an unstored change can be told apart: rotation 2 is 180
// degrees, only the vertical flip is on, and sharpening is off with kernel 5 and strength 80.
class ImportSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHotSourceSettings& settings = GetHotSourceSettings();
        settings.Luts.RemoveAll();
        // The two ids differ in the case of their first letter, which the test of table ids relies
        // on.
        settings.Luts.Add(Lut(u"warm", u"Warm skin"));
        settings.Luts.Add(Lut(u"Cool", u"Cool studio"));
        settings.Rotate = 2;
        settings.FlipVertical = true;
        settings.FlipHorizontal = false;
        settings.Sharpen = CSharpenValues{false, 5, 80};
    }
    void TearDown() override { GetHotSourceSettings().Luts.RemoveAll(); }

    // Button 1 is OK; the cancel test clicks button 2.
    static void Ok(QDialog& dialog) { testsupport::Click(ControlOf<QAbstractButton>(dialog, 1)); }

    testsupport::OptionsScope m_options;
};

TEST_F(ImportSetup, TheTableIsChosenByItsIdWithCaseAndAMissingOneGoesOnOk)
{
    struct Case {
        const char* id;
        int item;
        const char* stored;
    };
    // Item 0 stands for no table and the tables follow in the order they were added, so "Cool" is
    // item 2. "cool" differs in case, finds nothing and falls back to item 0, and OK then stores
    // an empty id in its place, as it does for "gone".
    for (const Case& c : {Case{"Cool", 2, "Cool"}, Case{"cool", 0, ""}, Case{"gone", 0, ""}, Case{"", 0, ""}}) {
        SCOPED_TRACE(c.id);
        GetHotSourceSettings().LUT = QString::fromLatin1(c.id);
        CImagesFromHotSetupDlg dialog;
        auto* list = ControlOf<QComboBox>(dialog, CImportProcessingDlg::IdLutList);
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->itemText(0), QStringLiteral("[name]"));
        EXPECT_EQ(list->itemText(1), QStringLiteral("Warm skin"));
        EXPECT_EQ(list->currentIndex(), c.item);
        Ok(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(GetHotSourceSettings().LUT, QString::fromLatin1(c.stored));
    }
}

TEST_F(ImportSetup, OkStoresTheControlsAndTheSharpeningWhileItIsOff)
{
    CImagesFromHotSetupDlg dialog;
    EXPECT_TRUE(ControlOf<QRadioButton>(dialog, CImportProcessingDlg::IdRotate180)->isChecked());
    EXPECT_TRUE(ControlOf<QCheckBox>(dialog, CImportProcessingDlg::IdFlipVertical)->isChecked());
    auto* kernel = ControlOf<CMenuList>(dialog, CImportProcessingDlg::IdKernel);
    auto* strength = ControlOf<QLineEdit>(dialog, CImportProcessingDlg::IdStrength);
    EXPECT_FALSE(kernel->isEnabled());
    EXPECT_FALSE(strength->isEnabled());
    EXPECT_EQ(kernel->GetCurInt(), 5);
    // Set from code, because both boxes are disabled while sharpening is off. OK has to store them
    // all the same.
    kernel->SelectInt(7);
    strength->setText(QStringLiteral("120"));
    ControlOf<QRadioButton>(dialog, CImportProcessingDlg::IdRotate270)->setChecked(true);
    ControlOf<QCheckBox>(dialog, CImportProcessingDlg::IdFlipHorizontal)->setChecked(true);
    Ok(dialog);
    const CHotSourceSettings& settings = GetHotSourceSettings();
    // The stored number counts quarter turns: 180 degrees was 2 above, and 270 is 3.
    EXPECT_EQ(settings.Rotate, 3);
    EXPECT_TRUE(settings.FlipVertical);
    EXPECT_TRUE(settings.FlipHorizontal);
    EXPECT_FALSE(settings.Sharpen.On);
    EXPECT_EQ(settings.Sharpen.Kernel, 7);
    EXPECT_EQ(settings.Sharpen.Strength, 120);

    // The dialog object still exists after OK, so its check box can show that switching sharpening
    // on enables both boxes at once.
    testsupport::Click(ControlOf<QCheckBox>(dialog, CImportProcessingDlg::IdSharpen));
    EXPECT_TRUE(kernel->isEnabled());
    EXPECT_TRUE(strength->isEnabled());
}

TEST_F(ImportSetup, AStrengthThatIsNoSixteenBitNumberKeepsTheDialogOpen)
{
    // A trailing letter, nothing at all, one more than the largest 16-bit value of 65535, and a
    // negative number.
    for (const char* text : {"12a", "", "65536", "-1"}) {
        SCOPED_TRACE(text);
        // Must exist before OK is clicked, since it answers the refusal and keeps its text. A new
        // one for each pass means the count of one below belongs to this text alone.
        AnsweringPrompt prompt(IDOK);
        CImagesFromHotSetupDlg dialog;
        dialog.show();
        // A valid change next to the bad strength: that Rotate is still 2 afterwards shows that
        // nothing is stored before the strength has been checked.
        ControlOf<QRadioButton>(dialog, CImportProcessingDlg::IdRotate0)->setChecked(true);
        ControlOf<QLineEdit>(dialog, CImportProcessingDlg::IdStrength)->setText(QString::fromLatin1(text));
        Ok(dialog);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("\"Strength\""))) << prompt.texts[0].toStdString();
        EXPECT_TRUE(prompt.texts[0].endsWith(QStringLiteral("Type a whole number from 0 to 65535.")));
        EXPECT_EQ(GetHotSourceSettings().Rotate, 2) << "nothing stored";
    }
}

TEST_F(ImportSetup, CancelChangesNothing)
{
    CImagesFromHotSetupDlg dialog;
    ControlOf<QRadioButton>(dialog, CImportProcessingDlg::IdRotate90)->setChecked(true);
    // Item 1 is the "warm" table, so OK would have stored its id.
    ControlOf<QComboBox>(dialog, CImportProcessingDlg::IdLutList)->setCurrentIndex(1);
    testsupport::Click(ControlOf<QAbstractButton>(dialog, 2));
    EXPECT_EQ(GetHotSourceSettings().Rotate, 2);
    EXPECT_TRUE(GetHotSourceSettings().LUT.isEmpty());
}

// An SQL job keeps previews only: the box shows so, cannot change, and the record keeps its
// own value.
TEST_F(ImportSetup, TheDiskSetupOfAnSqlJobLeavesThePreviewChoice)
{
    ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    for (const bool sqlJob : {true, false}) {
        SCOPED_TRACE(sqlJob ? "SQL job" : "job file");
        // Set again in each pass, because OK in the first pass has already turned KeepPath off.
        settings.Reference = false;
        settings.KeepPath = true;
        CImagesFromDiskSetupDlg dialog(nullptr, sqlJob);
        auto* reference = ControlOf<QCheckBox>(dialog, CImagesFromDiskSetupDlg::IdReference);
        EXPECT_EQ(reference->isChecked(), sqlJob);
        EXPECT_EQ(reference->isEnabled(), !sqlJob);
        // In both passes the path choice is enabled just when the reference box is checked.
        EXPECT_EQ(ControlOf(dialog, CImagesFromDiskSetupDlg::IdDiscardPath)->isEnabled(), sqlJob);
        // setChecked also works on a disabled button, so the job-file pass stores the choice too,
        // although a user could not click it there.
        ControlOf<QRadioButton>(dialog, CImagesFromDiskSetupDlg::IdDiscardPath)->setChecked(true);
        Ok(dialog);
        EXPECT_FALSE(settings.Reference);
        EXPECT_FALSE(settings.KeepPath);
    }
}

TEST(MaskedDialog, TheExampleShowsThePattern)
{
    struct Case {
        const char* prefix;
        const char* width;
        const char* suffix;
        const char* extension;
        const char* example;
    };
    // The example puts the number 3 into the pattern, padded with zeros to the width: width 4
    // gives 0003 and width 1 gives 3. An empty width gives the placeholder <xxx>. The prefix "50%"
    // checks that a percent sign is kept as plain text.
    const Case cases[] = {{"IMG", "4", "", "jpg", "IMG0003.jpg"},
                          {"50%", "3", "_a", "png", "50%003_a.png"},
                          {"shot", "", "-b", "tif", "shot<xxx>-b.tif"},
                          {"", "1", "", "bmp", "3.bmp"}};
    CImagesFromDiskMaskedDlg dialog;
    // One dialog serves all cases, so each case fills all four boxes and nothing carries over from
    // the one before.
    for (const Case& c : cases) {
        dialog.Edit(CImagesFromDiskMaskedDlg::IdPrefix)->setText(QString::fromLatin1(c.prefix));
        dialog.Edit(CImagesFromDiskMaskedDlg::IdWidth)->setText(QString::fromLatin1(c.width));
        dialog.Edit(CImagesFromDiskMaskedDlg::IdSuffix)->setText(QString::fromLatin1(c.suffix));
        dialog.Edit(CImagesFromDiskMaskedDlg::IdExtension)->setText(QString::fromLatin1(c.extension));
        EXPECT_EQ(dialog.ExampleText(), QString::fromLatin1(c.example));
    }
}

TEST(MaskedDialog, ALastNumberBelowTheFirstKeepsItOpen)
{
    ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    // Given without a closing slash, which the last check of this test expects OK to have added.
    settings.Path = QStringLiteral("/photos");
    settings.LowerBound = 0;
    settings.UpperBound = 0;
    settings.FilenameWidth = 1;
    CImagesFromDiskMaskedDlg dialog;
    dialog.show();
    // A widget only has focus in the active window, so the focus check below depends on this.
    QApplication::setActiveWindow(&dialog);
    EXPECT_TRUE(dialog.Edit(CImagesFromDiskMaskedDlg::IdFrom)->text().isEmpty()) << "0 shows empty";
    dialog.Edit(CImagesFromDiskMaskedDlg::IdFrom)->setText(QStringLiteral("10"));
    dialog.Edit(CImagesFromDiskMaskedDlg::IdTo)->setText(QStringLiteral("5"));
    dialog.Edit(CImagesFromDiskMaskedDlg::IdWidth)->clear();
    // From 10 to 5 is refused and the cursor goes to the last number. The 10 is valid by itself,
    // yet LowerBound stays 0, so nothing is stored until the pair fits.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.Edit(CImagesFromDiskMaskedDlg::IdTo)->hasFocus());
    EXPECT_EQ(settings.LowerBound, 0);

    // An empty last number is stored as 0 and is not taken to be below 10, so the same dialog is
    // now accepted.
    dialog.Edit(CImagesFromDiskMaskedDlg::IdTo)->clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.LowerBound, 10);
    EXPECT_EQ(settings.UpperBound, 0);
    EXPECT_EQ(settings.FilenameWidth, 0) << "empty is 0";
    EXPECT_EQ(settings.Path, QStringLiteral("/photos/"));
}

// The number boxes read as the user types numbers ("1.000" under German is a thousand) and
// a box that holds no number is refused in words, the dialog kept open.
TEST(MaskedDialog, NumberBoxesReadAsTypedAndRefuseWhatIsNoNumber)
{
    testsupport::AnsweringPrompt prompt;
    // Set before the dialogs are built. In German the dot groups thousands and the comma marks
    // decimals, so "2.500" is 2500 and "12,5" is twelve and a half.
    ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    // Later cases find the bounds and width as a new installation has them.
    struct Restore {
        // A destructor does this so that it also happens when an ASSERT leaves the test early.
        ~Restore()
        {
            GetImagesFromDiskSettings().LowerBound = 0;
            GetImagesFromDiskSettings().UpperBound = 0;
            GetImagesFromDiskSettings().FilenameWidth = 0;
        }
    } restore;
    settings.LowerBound = 0;
    settings.UpperBound = 0;
    settings.FilenameWidth = 0;
    CImagesFromDiskMaskedDlg dialog;
    dialog.Edit(CImagesFromDiskMaskedDlg::IdWidth)->setText(QStringLiteral("4"));
    dialog.Edit(CImagesFromDiskMaskedDlg::IdFrom)->setText(QStringLiteral("1.000"));
    dialog.Edit(CImagesFromDiskMaskedDlg::IdTo)->setText(QStringLiteral("2.500"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_EQ(settings.LowerBound, 1000);
    EXPECT_EQ(settings.UpperBound, 2500);
    EXPECT_EQ(settings.FilenameWidth, 4);

    CImagesFromDiskMaskedDlg again;
    again.Edit(CImagesFromDiskMaskedDlg::IdTo)->setText(QStringLiteral("12,5"));
    again.accept();
    // A QDialog's result starts as Rejected, so this shows that accept() came back without
    // accepting.
    EXPECT_NE(again.result(), QDialog::Accepted);
    // The prompt has been there since the start and was empty after the first dialog, so this one
    // text comes from the second.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("\"12,5\" in \"to image no\" is not a whole number")))
        << prompt.texts[0].toStdString();
    EXPECT_EQ(settings.UpperBound, 2500);
}

TEST(PurgeDialog, OpensOnTheStoredChoiceAndOkStoresTheNewOne)
{
    testsupport::OptionsScope options;
    // Choice 1 is the unnecessary images and choice 0 the unmatched ones, as the checks below
    // show.
    GetOptions().ImagesPurge = 1;
    CImagesPurgeDlg dialog;
    EXPECT_TRUE(dialog.Radio(CImagesPurgeDlg::IdUnnecessary)->isChecked());
    dialog.Radio(CImagesPurgeDlg::IdUnmatched)->setChecked(true);
    dialog.reject();
    EXPECT_EQ(GetOptions().ImagesPurge, 1);
    // The radio button keeps its new state after reject(), so accepting the same dialog now stores
    // the choice that cancelling left alone.
    dialog.accept();
    EXPECT_EQ(GetOptions().ImagesPurge, 0);
}

// The command asks "are you sure" after the choice; only Yes removes, and only the images
// the choice names.
TEST(PurgeCommand, RemovesTheUnmatchedImagesAfterYes)
{
    ImagesJob job(kJobFile);
    job.AddImages(4);
    CTheDocument& document = job.Document();
    // Matches one of the four images, which leaves three for the purge to remove.
    document.MatchToItem(2, document.AddItemWithFlags(CObjectID(), false));
    testsupport::OptionsScope options;
    // Choice 0 purges the unmatched images.
    GetOptions().ImagesPurge = 0;
    QTimer acceptor;
    // RunImagesPurge blocks while its modal dialog is open, so a timer has to accept it from
    // inside the dialog's event loop. The timer repeats and thus serves both passes; the cast
    // makes it leave other modal windows alone.
    QObject::connect(&acceptor, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<CImagesPurgeDlg*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    acceptor.start(10);
    // No comes first because a purge cannot be undone: all 4 images must still be there before Yes
    // cuts them to 1.
    for (const int answer : {IDNO, IDYES}) {
        AnsweringPrompt prompt(answer);
        RunImagesPurge(document, nullptr);
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral(
                                    "This action cannot be undone. Are you sure you want to purge these images?")});
        EXPECT_EQ(document.GetImageCount(ImageTypeIndividual), answer == IDYES ? 1 : 4);
    }
}

// Opens the import panel over a job file with six images. The import settings and the ImportGo
// flag are shared by the whole program, so they are reset before each test and again after it; a
// test that ends paused would otherwise leave later imports paused.
class ImportPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetImageImportSettings() = ImageImportSettings();
        ImportGo() = true;
        m_ids = m_job.AddImages(6);
        m_job.ShowView(3, 2);
        // Brings up the import panel; the first test finds it visible and this command checked.
        m_job.Frame().OnCommand(33019);
    }
    void TearDown() override
    {
        ImportGo() = true;
        GetImageImportSettings() = ImageImportSettings();
    }
    CImagesImportPanelDlg& Panel() { return m_job.Frame().GetImportPanel(); }
    bool Enabled(int id) { return Panel().Control(id)->isEnabled(); }
    void ClickPause() { testsupport::Click(Panel().Control(CImagesImportPanelDlg::IdPause)); }

    ImagesJob m_job{kJobFile};
    QList<CObjectID> m_ids;
};

TEST_F(ImportPanel, WhileImportingOnlyPauseAndFollowAreEnabled)
{
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_TRUE(m_job.Frame().IsCommandChecked(33019));
    EXPECT_TRUE(Enabled(CImagesImportPanelDlg::IdPause));
    EXPECT_TRUE(Enabled(CImagesImportPanelDlg::IdFollow));
    for (int id : {CImagesImportPanelDlg::IdReverse, CImagesImportPanelDlg::IdToEnd, CImagesImportPanelDlg::IdInsert,
                   CImagesImportPanelDlg::IdReplace})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Panel().IncomingBox()->isEnabled());
}

TEST_F(ImportPanel, PausedInsertingAndReplacingNeedOneSelectedImage)
{
    // Two selected images give no single place to insert at or replace, while adding to the end
    // and reversing need no image.
    m_job.View().SelectImages({m_ids[0], m_ids[1]});
    ClickPause();
    EXPECT_FALSE(ImportGo());
    EXPECT_TRUE(Panel().Control(CImagesImportPanelDlg::IdPause)->isChecked());
    EXPECT_TRUE(Enabled(CImagesImportPanelDlg::IdToEnd));
    EXPECT_TRUE(Enabled(CImagesImportPanelDlg::IdReverse));
    EXPECT_FALSE(Enabled(CImagesImportPanelDlg::IdInsert));
    EXPECT_FALSE(Enabled(CImagesImportPanelDlg::IdReplace));
    // Nothing is clicked between this and the checks, so the change of selection alone has to
    // refresh the panel's buttons.
    m_job.View().SelectImage(m_ids[4]);
    EXPECT_TRUE(Enabled(CImagesImportPanelDlg::IdInsert));
    EXPECT_TRUE(Enabled(CImagesImportPanelDlg::IdReplace));
}

TEST_F(ImportPanel, ResumingWithInsertStartsAtTheSelectedImage)
{
    ClickPause();
    m_job.View().SelectImage(m_ids[4]);
    testsupport::Click(Panel().Control(CImagesImportPanelDlg::IdInsert));
    testsupport::Click(Panel().Control(CImagesImportPanelDlg::IdReverse));
    // Choosing insert and reverse does not yet fix the place. The position is taken when the
    // second click on Pause resumes importing.
    EXPECT_EQ(GetImageImportSettings().position, 0) << "set only on resuming";
    ClickPause();
    EXPECT_TRUE(ImportGo());
    EXPECT_EQ(GetImageImportSettings().placement, ImageImportSettings::Insert);
    // The place counts from 0: the selected image is m_ids[4], the fifth of six.
    EXPECT_EQ(GetImageImportSettings().position, 4);
    EXPECT_TRUE(GetImageImportSettings().reverse);
    // Resuming also passes the direction on to the separate import options.
    EXPECT_TRUE(GetImagesImportOptions().Reverse);
    EXPECT_FALSE(Enabled(CImagesImportPanelDlg::IdInsert));
}

TEST_F(ImportPanel, FollowIsKeptForTheStores)
{
    testsupport::Click(Panel().Control(CImagesImportPanelDlg::IdFollow));
    // The default passed in is the opposite of the expected value, here and below, so an entry
    // that was never written fails either check.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Images Import"), QStringLiteral("FollowImages"), 0), 1);
    testsupport::Click(Panel().Control(CImagesImportPanelDlg::IdFollow));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Images Import"), QStringLiteral("FollowImages"), 1), 0);
}

// Answers the job properties in the user's place: it marks the job as indexed and returns true, as
// OK would.
class IndexingDialogs : public testsupport::UnexpectedDocumentDialogs {
public:
    bool EditJobFileProperties(QWidget*, CJobFileProperties& properties) override
    {
        properties.indexed = true;
        return true;
    }
};

TEST_F(ImportPanel, AJobOfIndexedImagesKeepsThePlacementDisabled)
{
    {
        // Lives in a block of its own, so it answers only while the properties are being edited.
        IndexingDialogs dialogs;
        m_job.Document().Impl().EditProperties(nullptr);
    }
    // One selected image and a paused import are what enabled insert in the earlier test, so here
    // only the indexing can keep it off.
    m_job.View().SelectImage(m_ids[1]);
    ClickPause();
    for (int id : {CImagesImportPanelDlg::IdReverse, CImagesImportPanelDlg::IdToEnd, CImagesImportPanelDlg::IdInsert})
        EXPECT_FALSE(Enabled(id)) << id;
}

// The hot-source window over a job file, with both sources off and its socket in the
// temporary folder.
class HotSourceWindow : public ::testing::Test {
protected:
    // Switches both sources off before the window is built, and names the socket before a test's
    // click on IdDevices starts listening. The process id in the name keeps test programs that run
    // at the same time apart.
    HotSourceWindow() : job(kJobFile), settings(GetHotSourceSettings())
    {
        ImportGo() = true;
        settings.OnClipboard = false;
        settings.OnVantrel = false;
        dialog = std::make_unique<CImagesFromHotDlg>(job.Document());
        dialog->Intake().SetServerName(
            QDir::temp().filePath(QStringLiteral("quillmar-hot-%1").arg(QCoreApplication::applicationPid())));
    }
    ~HotSourceWindow() override { ImportGo() = true; }

    ImagesJob job;
    CHotSourceSettings& settings;
    // Declared last, so the window is destroyed before the job whose document it was built on.
    std::unique_ptr<CImagesFromHotDlg> dialog;
};

TEST_F(HotSourceWindow, ShowsTheIndexedNoteAndThePauseOfEveryImportWindow)
{
    CImagesFromHotDlg& dialog = *this->dialog;
    EXPECT_TRUE(dialog.IndexedNote()->isHidden());
    // Each click on this button switches the source and its listening over; the last click of the
    // test stops it again.
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdDevices));
    EXPECT_TRUE(settings.OnVantrel);
    EXPECT_TRUE(dialog.Intake().IsListening());
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdPause));
    EXPECT_FALSE(ImportGo());
    EXPECT_TRUE(dialog.Control(CImagesFromHotDlg::IdPause)->isChecked());
    // A picture past what a paused import may hold is refused, and the window says so.
    EXPECT_TRUE(dialog.RefusedNote()->isHidden());
    // With a limit of no bytes, even an 8 by 8 picture is too much to hold.
    dialog.Intake().SetWaitingBytesLimit(0);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // OnBitmap returns 0 for a refused picture and 1 for one it took.
    EXPECT_EQ(dialog.Intake().OnBitmap(hotsource::PackBitmap(picture)), 0);
    EXPECT_FALSE(dialog.RefusedNote()->isHidden());
    EXPECT_TRUE(dialog.RefusedNote()->text().startsWith(QStringLiteral("1 pictures were refused while importing was paused")));
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdPause));
    EXPECT_TRUE(ImportGo());
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdDevices));
    EXPECT_FALSE(dialog.Intake().IsListening());
}

// A handed-over bitmap whose header claims more rows than it holds is refused, and the window
// says which picture it refused and why, in the words of a refused picture file; nothing
// reaches the job.
TEST_F(HotSourceWindow, SaysWhichHandedOverPictureItRefusedAsDamaged)
{
    CImagesFromHotDlg& dialog = *this->dialog;
    dialog.show();
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdDevices));
    EXPECT_TRUE(dialog.DamagedNote()->isHidden());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // Cuts 24 bytes off the end while the header still announces eight rows, so the last row
    // cannot be complete.
    const QByteArray rowsMissing = hotsource::PackBitmap(picture).chopped(24);
    EXPECT_EQ(dialog.Intake().OnBitmap(rowsMissing), 0);
    EXPECT_FALSE(dialog.DamagedNote()->isHidden());
    EXPECT_TRUE(dialog.DamagedNote()->text().startsWith(QStringLiteral("The picture handed over at ")));
    EXPECT_TRUE(dialog.DamagedNote()->text().endsWith(QStringLiteral(" is damaged: it ends before its last row of pixels.")));
    // Announces a number for the next bitmap. The refusal then names image 7, where the one
    // before, handed over without a number, began with "handed over at".
    ASSERT_EQ(dialog.Intake().OnBitmapNumber(7), 1);
    EXPECT_EQ(dialog.Intake().OnBitmap(rowsMissing), 0);
    EXPECT_EQ(dialog.DamagedNote()->text(),
              QStringLiteral("The picture handed over for image 7 is damaged: it ends before its last row of pixels."));
    testsupport::SaveScreenshot(dialog, QStringLiteral("images-from-hot-damaged"));
    // Lets events run for a while, so that a picture taken by mistake would have time to reach the
    // job; checked at once, an empty job would prove little.
    QTest::qWait(200);
    EXPECT_TRUE(job.Document().GetImagesOfType(ImageTypeIndividual).isEmpty());
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdDevices));
}

// While importing is paused the window says how many pictures wait, as they arrive, and
// says nothing once importing goes on and they are in the job.
TEST_F(HotSourceWindow, WhilePausedSaysHowManyPicturesWait)
{
    CImagesFromHotDlg& dialog = *this->dialog;
    dialog.show();
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdDevices));
    EXPECT_TRUE(dialog.WaitingNote()->isHidden());
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdPause));
    ASSERT_FALSE(ImportGo());
    // The note appears with the pause itself, before any picture has come.
    EXPECT_FALSE(dialog.WaitingNote()->isHidden());
    EXPECT_EQ(dialog.WaitingNote()->text(), QStringLiteral("Importing is paused: no picture waits."));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const QStringList said = {QStringLiteral("Importing is paused: 1 picture waits."),
                              QStringLiteral("Importing is paused: 2 pictures wait."),
                              QStringLiteral("Importing is paused: 3 pictures wait.")};
    // Each pass hands over one more picture, so the count runs 1, 2, 3 and the wording changes
    // from "picture waits" to "pictures wait". A paused intake still returns 1 for each, since it
    // holds the picture.
    for (const QString& text : said) {
        ASSERT_EQ(dialog.Intake().OnBitmap(hotsource::PackBitmap(picture)), 1);
        EXPECT_EQ(dialog.WaitingNote()->text(), text);
    }
    testsupport::SaveScreenshot(dialog, QStringLiteral("images-from-hot-paused"));
    // The three pictures wait outside the job until importing goes on.
    EXPECT_TRUE(job.Document().GetImagesOfType(ImageTypeIndividual).isEmpty());
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdPause));
    EXPECT_TRUE(ImportGo());
    EXPECT_TRUE(dialog.WaitingNote()->isHidden());
    // The pictures arrive through the event loop after resuming. The wait ends as soon as all
    // three are in the job; 20 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return job.Document().GetImagesOfType(ImageTypeIndividual).size() == 3; }, 20000));
    testsupport::Click(dialog.Control(CImagesFromHotDlg::IdDevices));
}

// Pictures for a person to look at: each dialog as it opens, the hot-source window with a
// picture taken, and the panel above the images.
TEST(ImportDialogsScreenshot, EachDialog)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(6);
    job.ShowView(3, 2, QSize(1000, 600));
    job.Frame().OnCommand(33019);
    job.View().SelectImage(ids[2]);
    // Setting the flag directly tells no window, so the event with the same value has to follow
    // for the panel to show the pause.
    ImportGo() = false;
    ImageImportGoEvent paused(false);
    job.Document().FireEvent(paused);
    // The pictures must be drawn before the screenshot, or it would show unfinished cells.
    ASSERT_TRUE(job.DrawAllPictures());
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("import-panel"));
    // Importing has to run again before the hot-source part below, because a paused import would
    // hold the clipboard picture back.
    ImportGo() = true;
    ImageImportGoEvent going(true);
    job.Document().FireEvent(going);

    CHotSourceSettings& hot = GetHotSourceSettings();
    hot.Luts.RemoveAll();
    hot.Luts.Add(Lut(u"warm", u"Warm skin"));
    hot.LUT = QStringLiteral("warm");
    hot.Sharpen = CSharpenValues{true, 5, 80};
    hot.OnClipboard = true;
    hot.OnVantrel = false;
    CImagesFromHotDlg hotDialog(job.Document());
    hotDialog.show();
    QGuiApplication::clipboard()->setImage(BitmapToQImage(NumberedPicture(7, QSize(300, 200))));
    // Polls by hand, so the picture just put on the clipboard is looked at now; the thumbnail
    // still comes later and is waited for.
    hotDialog.Intake().PollClipboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hotDialog.LastThumbnail().isNull(); }, 20000));
    testsupport::SaveScreenshot(hotDialog, QStringLiteral("images-from-hot"));
    hot.OnClipboard = false;

    CImagesFromHotSetupDlg hotSetup;
    hotSetup.show();
    testsupport::SaveScreenshot(hotSetup, QStringLiteral("images-from-hot-setup"));
    // Removed only after the setup dialog's screenshot, which is meant to show the chosen table.
    hot.Luts.RemoveAll();

    CImagesFromDiskSetupDlg diskSetup(nullptr, false);
    diskSetup.show();
    testsupport::SaveScreenshot(diskSetup, QStringLiteral("images-from-disk-setup"));

    // Filled in before the dialog is built, because its boxes take their first contents from these
    // settings.
    ImagesFromDiskSettings& disk = GetImagesFromDiskSettings();
    disk.Path = QStringLiteral("/home/studio/shoot/");
    disk.FilenamePre = QStringLiteral("IMG_");
    disk.FilenameWidth = 4;
    disk.FilenameExt = QStringLiteral("jpg");
    disk.LowerBound = 10;
    disk.UpperBound = 40;
    CImagesFromDiskMaskedDlg masked;
    masked.show();
    testsupport::SaveScreenshot(masked, QStringLiteral("images-from-disk-masked"));

    CImagesPurgeDlg purge;
    purge.show();
    testsupport::SaveScreenshot(purge, QStringLiteral("images-purge"));
}

} // namespace
