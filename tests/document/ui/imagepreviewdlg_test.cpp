/*
 * Checks the choice of a preview size, first in the dialog alone and then through a document that
 * asks for it. The dialog tests build it from a current size and the job's sizes, and read back
 * the list, its selection and the OK button. The document tests replace the dialog with a scripted
 * answer and watch the stored size and the change event. The dialog counts in Kb while the
 * document keeps 1024 times that, and 0 stands for the thumbnail entry. The SQL job test needs a
 * private server and is skipped without one.
 */
#include "document/ui/imagepreviewdlg.h"

#include "document/store/imageevents.h"
#include "support/jobofstore.h"
#include "support/printers.h"
#include "support/scripteddialogs.h"
#include "support/screenshot.h"
#include "support/shown.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

QString Chosen(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Expects the dialog to have a button box with an OK button; neither lookup is checked for null.
QPushButton* OkButton(CImagePreviewDlg& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

struct PreviewCase {
    const char* what;
    int current;
    const char* chosen; // empty: nothing
};

class ImagePreviewDlgTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(ImagePreviewDlgTest, TheCurrentSizeIsChosenAndOkNeedsAChoice)
{
    const PreviewCase& c = GetParam();
    // The thumbnail entry is put before the job's sizes. A current size of 300 matches no entry,
    // so nothing is selected and OK stays disabled.
    CImagePreviewDlg dialog(c.current, {256, 1024});
    EXPECT_EQ(Texts(*dialog.SizeList()), (QStringList{"[thumbnail]", "256Kb", "1024Kb"}));
    EXPECT_EQ(Chosen(*dialog.SizeList()), QString::fromUtf8(c.chosen));
    // An empty expected text begins with the terminating zero, so the same field also says whether
    // OK is enabled.
    EXPECT_EQ(OkButton(dialog)->isEnabled(), *c.chosen != '\0');
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagePreviewDlgTest,
                         ::testing::Values(PreviewCase{"Thumbnails", 0, "[thumbnail]"},
                                           PreviewCase{"AJobSize", 1024, "1024Kb"},
                                           PreviewCase{"ASizeTheJobDoesNotKeep", 300, ""}),
                         testsupport::CaseNameFromField(&PreviewCase::what));

TEST(ImagePreviewDlg, PickingAnEntryEnablesOkAndGivesItsSize)
{
    // Starting from 300 leaves nothing selected, so it is the selection of row 1, "256Kb", that
    // enables OK.
    CImagePreviewDlg dialog(300, {256, 1024});
    dialog.SizeList()->item(1)->setSelected(true);
    EXPECT_TRUE(OkButton(dialog)->isEnabled());
    OkButton(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), 256);

    CImagePreviewDlg thumbnails(1024, {256, 1024});
    thumbnails.SizeList()->item(0)->setSelected(true);
    // Emits the signal directly instead of playing mouse events, which tests that a double click
    // accepts the dialog with the selected row.
    emit thumbnails.SizeList()->itemDoubleClicked(thumbnails.SizeList()->item(0));
    EXPECT_EQ(thumbnails.result(), QDialog::Accepted);
    EXPECT_EQ(thumbnails.Result(), 0);
}

TEST(ImagePreviewDlgScreenshot, JobSizes)
{
    CImagePreviewDlg dialog(512, {128, 256, 512, 1024});
    dialog.show();
    // Lets the pending layout and show events run, since the sizes measured below are not settled
    // before that.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Image Preview");
    testsupport::ExpectTextsFit(dialog);
    testsupport::ExpectShownTexts(dialog, {QStringLiteral("Size to use for previews"), QStringLiteral("OK"), QStringLiteral("Cancel")});
    // Every size listed whole without scrolling, the current one chosen.
    const QListWidget& list = *dialog.SizeList();
    EXPECT_TRUE(testsupport::ShownWhole(&list));
    ASSERT_EQ(Texts(list), (QStringList{"[thumbnail]", "128Kb", "256Kb", "512Kb", "1024Kb"}));
    for (int i = 0; i < list.count(); ++i) {
        // Row rectangles are in viewport coordinates, so they are compared with the viewport and
        // not with the list widget, which also has a frame.
        const QRect line = list.visualItemRect(list.item(i));
        EXPECT_TRUE(list.viewport()->rect().contains(line)) << i;
        EXPECT_LE(list.fontMetrics().horizontalAdvance(list.item(i)->text()), line.width()) << i;
    }
    EXPECT_EQ(Chosen(list), "512Kb");
    EXPECT_TRUE(OkButton(dialog)->isEnabled());
    testsupport::SaveScreenshot(dialog, QStringLiteral("imagepreviewdlg"));
}

// The SQL job's "Image previews ..." asks the dialog and keeps the size chosen for the kind.
class PreviewSizeChoice : public testsupport::UnexpectedDocumentDialogs {
public:
    // Notes what the document offers, then plays Cancel for a negative answer, leaving the size
    // untouched, or OK with that answer.
    bool ChooseImagePreviewSize(QWidget*, const QList<int>& sizes, int& size) override
    {
        offered = sizes;
        current = size;
        if (answer < 0)
            return false;
        size = answer;
        return true;
    }
    QList<int> offered;
    // Starts at -1, so that the 0 expected after the first call proves the dialog was really
    // asked.
    int current = -1;
    int answer = -1;
};

TEST(ImagePreviewSize, TheSqlJobKeepsTheSizeChosenForTheKind)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    storetest::JobOfStore job(storetest::kSqlJob, QStringLiteral("previews"));
    CTheDocument& document = job.Document();
    ASSERT_TRUE(document.CanEditImagePreviews());
    const int defaultSize = document.GetDraftImageSize(ImageTypeIndividual);
    PreviewSizeChoice dialogs;
    int changes = 0;
    // Counts just the events of a changed draft size, so other events from the document do not
    // disturb the numbers.
    struct Counter : EventSink {
        int* count;
        long OnEvent(EventSource*, Event& event) override
        {
            *count += IsEvent<ImageDraftSizeChanged>(event);
            return 0;
        }
    } counter;
    counter.count = &changes;
    document.Subscribe(&counter);

    EXPECT_FALSE(document.EditImagePreviews(ImageTypeIndividual));
    // A kind without a size of its own is offered as 0, the thumbnail entry, and not as its
    // default size.
    EXPECT_EQ(dialogs.current, 0);
    EXPECT_EQ(document.GetDraftImageSize(ImageTypeIndividual), defaultSize);
    EXPECT_EQ(changes, 0);

    dialogs.answer = 256;
    EXPECT_TRUE(document.EditImagePreviews(ImageTypeIndividual));
    // The 256 from the dialog is stored as 262144, and the next call must offer it as 256 again.
    EXPECT_EQ(document.GetDraftImageSize(ImageTypeIndividual), 256 * 1024);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(document.EditImagePreviews(ImageTypeIndividual));
    EXPECT_EQ(dialogs.current, 256);
    // The size belongs to one kind of image; the group kind keeps its own.
    EXPECT_NE(document.GetDraftImageSize(ImageTypeGroup), 256 * 1024);

    // Choosing the thumbnail entry drops the kind's own size, so the default returns.
    dialogs.answer = 0;
    EXPECT_TRUE(document.EditImagePreviews(ImageTypeIndividual));
    EXPECT_EQ(document.GetDraftImageSize(ImageTypeIndividual), defaultSize);
    // The counter is destroyed before the job and its document, so it must be unsubscribed while
    // it still exists.
    document.Unsubscribe(&counter);
}

TEST(ImagePreviewSize, AJobFileHasNoPreviewChoice)
{
    storetest::JobOfStore job(storetest::kJobFile, QStringLiteral("previews"));
    EXPECT_FALSE(job.Document().CanEditImagePreviews());
    // No scripted dialog is set up here: the call must return false without needing an answer.
    EXPECT_FALSE(job.Document().EditImagePreviews(ImageTypeIndividual));
}

} // namespace
