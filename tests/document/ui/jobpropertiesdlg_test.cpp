// The "File Properties" sheet of a job file, alone and as the properties command shows it.

#include "../core/documentwkz_testing.h"

#include "document/images/imagetypes.h"
#include "document/ui/jobpropertiesdlg.h"
#include "foundation/options.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using namespace wkztest;
using testsupport::Control;

namespace {

CStringW W(const QString& text) { return text.toStdU16String(); }

using General = CPropertiesGeneralPpg;
using Sizes = CPropertiesSizesPpg;

// An import size of 0 stands for keeping the original sizes, and an empty workspace code for the
// default workspace. Both sizes are in KB, as the sheet shows them.
CJobFileProperties Job(int importSize, const CStringW& workspace = CStringW())
{
    CJobFileProperties properties;
    properties.importSize = importSize;
    properties.previewSize = 64;
    properties.workspaceCode = workspace;
    return properties;
}

// click() works on a sheet that was never shown, so most tests here need no visible window. It
// does nothing on a disabled button.
void Press(CPropertiesDlg& sheet, int id)
{
    Control<QPushButton>(sheet, id)->click();
}

// Runs `answer` on the sheet once it shows modally.
void WhenSheetShows(std::function<void(CPropertiesDlg&)> answer)
{
    // The timer waits for the sheet's modal loop, so the answer must be set up before the command
    // that opens the sheet. `answer` is copied into the lambda because it runs after this function
    // returns, and it must close the sheet or the command never comes back.
    QTimer::singleShot(0, [answer] {
        auto* sheet = qobject_cast<CPropertiesDlg*>(QApplication::activeModalWidget());
        if (!sheet) {
            ADD_FAILURE() << "no properties sheet";
            return;
        }
        answer(*sheet);
    });
}

} // namespace

// These tests need no document: a sheet is built straight from a set of properties, driven through
// its controls, and read back with GetProperties().
class PropertiesSheet : public ::testing::Test {
protected:
    testsupport::OptionsScope m_options;
    ScriptedPrompts m_prompts;
};

TEST_F(PropertiesSheet, AJobThatKeepsOriginalSizesOffers1024KBToAdjustTo)
{
    // The stored 0 is not shown as a number. It selects the "keep" radio button, while the
    // disabled edit already holds 1024 as a proposal.
    CPropertiesDlg sheet(Job(0));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("File Properties"));
    ASSERT_EQ(sheet.Tabs()->count(), 2);
    EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("Bitmap sizes"));
    EXPECT_FALSE(Control<QPushButton>(sheet, CPropertiesDlg::IdApply)->isEnabled());

    EXPECT_TRUE(Control<QRadioButton>(sheet, Sizes::IdKeepOriginal)->isChecked());
    QLineEdit* import = Control<QLineEdit>(sheet, Sizes::IdImportSize);
    EXPECT_EQ(import->text(), QStringLiteral("1024"));
    EXPECT_FALSE(import->isEnabled());

    // Switching the radio button is enough: the proposed 1024 becomes the import size without any
    // typing.
    Control<QRadioButton>(sheet, Sizes::IdAdjust)->setChecked(true);
    EXPECT_TRUE(import->isEnabled());
    Press(sheet, CPropertiesDlg::IdOk);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.GetProperties().importSize, 1024);
    EXPECT_EQ(sheet.GetProperties().previewSize, 64);
}

TEST_F(PropertiesSheet, KeepOriginalSizeAnswersZeroWhateverTheEditHolds)
{
    CPropertiesDlg sheet(Job(300));
    EXPECT_TRUE(Control<QRadioButton>(sheet, Sizes::IdAdjust)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(sheet, Sizes::IdImportSize)->text(), QStringLiteral("300"));
    Control<QRadioButton>(sheet, Sizes::IdKeepOriginal)->setChecked(true);
    // With "keep" selected the edit is not checked, so even text that is no number lets OK close
    // the sheet and yields 0.
    Control<QLineEdit>(sheet, Sizes::IdImportSize)->setText(QStringLiteral("not a size"));
    Press(sheet, CPropertiesDlg::IdOk);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.GetProperties().importSize, 0);
}

TEST_F(PropertiesSheet, TheRadiosOfTheGeneralPageGiveTheFlags)
{
    CJobFileProperties job = Job(0);
    // primaryFirst keeps its initial value here, which the sheet shows as the last image being
    // selected.
    job.indexed = true;
    CPropertiesDlg sheet(job);
    EXPECT_TRUE(Control<QRadioButton>(sheet, General::IdIndexed)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(sheet, General::IdLastImage)->isChecked());
    // The two choices are independent pairs. Checking one button releases its partner, so both
    // flags end up opposite to what the sheet opened with.
    Control<QRadioButton>(sheet, General::IdSequential)->setChecked(true);
    Control<QRadioButton>(sheet, General::IdFirstImage)->setChecked(true);
    Press(sheet, CPropertiesDlg::IdOk);
    EXPECT_FALSE(sheet.GetProperties().indexed);
    EXPECT_TRUE(sheet.GetProperties().primaryFirst);
}

TEST_F(PropertiesSheet, TheWorkspaceShowsDefaultOrAnUnknownCodeWithAQuestionMark)
{
    CPropertiesDlg none(Job(0));
    EXPECT_EQ(Control<QLabel>(none, General::IdWorkspace)->text(), QStringLiteral("[default]"));

    // The question mark belongs to the label only. The code returned after OK is the plain "OLD",
    // so an unknown workspace is not lost by editing other properties.
    CPropertiesDlg gone(Job(0, u"OLD"));
    EXPECT_EQ(Control<QLabel>(gone, General::IdWorkspace)->text(), QStringLiteral("OLD?"));
    Press(gone, CPropertiesDlg::IdOk);
    EXPECT_EQ(gone.GetProperties().workspaceCode, CStringW(u"OLD")) << "kept as it was";
}

TEST_F(PropertiesSheet, SetAsDefaultActsAtOnceAndCancelKeepsTheJobsValues)
{
    // A starting value other than the expected one proves that the button wrote the option. The
    // edit counts in KB and the option in bytes: 512 * 1024 = 524288.
    GetOptions().DefaultDraftSize = 100 * 1024;
    CPropertiesDlg sheet(Job(0));
    Control<QLineEdit>(sheet, Sizes::IdPreviewSize)->setText(QStringLiteral("512"));
    Press(sheet, Sizes::IdSetDefault);
    EXPECT_EQ(GetOptions().DefaultDraftSize, 524288);
    // Cancel drops the typed 512, so the job's own preview size is still 64.
    Press(sheet, CPropertiesDlg::IdCancel);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(sheet.GetProperties().previewSize, 64);
}

TEST_F(PropertiesSheet, ASizeThatIsNoIntegerKeepsTheSheetOpen)
{
    const struct {
        // The cases are trailing letters, no text, a number below the range and one above it. The
        // upper limit of 2097151 KB is the largest that still fits a 32-bit signed byte count:
        // 2097151 * 1024 = 2147482624, while one KB more gives 2147483648.
        const char* text;
    } cases[] = {{"12a"}, {""}, {"-1"}, {"99999999"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CPropertiesDlg sheet(Job(0));
        // The sheet is shown here because the test later uses its visibility to tell that OK did
        // not close it.
        sheet.show();
        Control<QLineEdit>(sheet, Sizes::IdPreviewSize)->setText(QString::fromLatin1(c.text));
        // The list of prompts grows over the loop, so each case compares with the count taken just
        // before its own click.
        const size_t before = m_prompts.asked().size();
        // The reply is queued first because the message appears while OK is still being handled.
        m_prompts.answer(IDOK);
        Press(sheet, CPropertiesDlg::IdOk);
        ASSERT_EQ(m_prompts.asked().size(), before + 1);
        const QString said = m_prompts.asked().back().text;
        EXPECT_TRUE(said.contains(QStringLiteral("\"Preview bitmap size (KB)\""))) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("Type a whole number from 0 to 2097151."))) << said.toStdString();
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 1) << "the page with the edit is shown";
    }
}

// The document is saved once before each test, so a later modified flag comes from the properties
// command.
class PropertiesCommand : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        const CStringW file = W(path("sheet.wkz"));
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        ASSERT_TRUE(document.SaveFile());
    }

    CTheDocument document{CTheDocument::StoreJobFile};
};

TEST_F(PropertiesCommand, TheSheetEditsTheOpenJobFile)
{
    WhenSheetShows([](CPropertiesDlg& sheet) {
        testsupport::Click(Control<QRadioButton>(sheet, General::IdIndexed));
        Control<QRadioButton>(sheet, Sizes::IdAdjust)->setChecked(true);
        Control<QLineEdit>(sheet, Sizes::IdImportSize)->setText(QStringLiteral("2000"));
        Control<QLineEdit>(sheet, Sizes::IdPreviewSize)->setText(QStringLiteral("128"));
        Press(sheet, CPropertiesDlg::IdOk);
    });
    // The command returns only after the sheet has closed, so the results can be checked right
    // away. Its return value does not tell whether OK was pressed: it is true for the cancelled
    // sheet below as well.
    ASSERT_TRUE(document.OnCommand(32825, nullptr));
    EXPECT_TRUE(document.HasIndexedImages(ImageTypeIndividual));
    // Both sizes were typed in KB but are held in bytes: 128 becomes 131072 and 2000 becomes
    // 2048000.
    EXPECT_EQ(document.GetDraftImageSize(ImageTypeIndividual), 128 * 1024);
    EXPECT_EQ(Store(document).GetFinalBitmapBudget(), 2000u * 1024u);
    EXPECT_TRUE(document.IsModified());

    WhenSheetShows([](CPropertiesDlg& sheet) { Press(sheet, CPropertiesDlg::IdCancel); });
    // Saving clears the modified flag left by the accepted sheet. Without it, the last check could
    // not show that Cancel leaves the job unmodified.
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.OnCommand(32825, nullptr));
    EXPECT_FALSE(document.IsModified());
}
