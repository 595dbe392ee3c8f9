// "Check images" on a job file and an SQL job: every image whose picture cannot be read is
// listed with its file name, what it is matched to and why, and Stop keeps what was found.

#include "imagesjob.h"

#include "controls/gridctrl.h"
#include "document/ui/checkimagesdlg.h"
#include "support/screenshot.h"
#include "support/testsupport.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace imagestest;

namespace {

// Runs each test once per store kind. A test adds pictures through the document, damages a picture
// file or the stored draft behind the document's back, runs CCheckImagesDlg and reads its grid,
// status text, progress and buttons. Row 0 of the grid is the header, so a check that finds n bad
// images leaves n + 1 rows.
class CheckImages : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp with m_job still null; the test body does not run, and
        // TearDown copes because resetting an empty pointer does nothing.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        // The folder has to exist before a test calls AddLinked, which writes its picture files
        // there.
        ASSERT_TRUE(m_files.isValid());
        m_job = std::make_unique<ImagesJob>(GetParam());
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }

    // A linked image of a picture file written for it.
    CObjectID AddLinked(const QString& name)
    {
        const QString file = m_files.filePath(name);
        QImage pixels(48, 36, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        EXPECT_TRUE(pixels.save(file, "PNG"));
        // The bitmap is loaded while the file still exists and the path is kept beside it, so a
        // test can delete or overwrite the file afterwards and the image still points to it.
        CNewImageInfo info;
        EXPECT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
        EXPECT_EQ(info.Bitmap->LoadFile(file, 0), S_OK);
        info.Path = file.toStdU16String();
        return Document().AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    }
    QString File(const QString& name) const { return m_files.filePath(name); }

    QTemporaryDir m_files;
    std::unique_ptr<ImagesJob> m_job;
};

// Gathers the three columns of a row so that one comparison covers file name, match and error
// together.
QStringList Row(const CGridCtrl& grid, int row)
{
    return {grid.GetItemText(row, 0), grid.GetItemText(row, 1), grid.GetItemText(row, 2)};
}

TEST_P(CheckImages, ListsMissingAndUnreadablePicturesWithWhatTheyAreMatchedTo)
{
    // The order fixes the numbers below: the good image is 1, gone.png 2, broken.png 3 and the
    // blank one 4.
    m_job->AddImages(1);
    AddLinked(QStringLiteral("gone.png"));
    AddLinked(QStringLiteral("broken.png"));
    const CImageProcessing processing;
    Document().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, &processing); // blank: not checked
    // Image 3 counts from 1 and is broken.png, which is why "Retake" is expected in its row while
    // the row of gone.png has an empty match.
    Document().MatchToMiscellaneous(3, u"Retake");
    ASSERT_TRUE(QFile::remove(File(QStringLiteral("gone.png"))));
    // WriteOnly truncates the file, so it still exists under its name but holds only text. That
    // makes it "Invalid" where the deleted file is "Missing".
    QFile broken(File(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    broken.close();

    CCheckImagesDlg dialog(Document());
    dialog.RunCheck();
    const CGridCtrl& grid = dialog.GetGrid();
    EXPECT_EQ(Row(grid, 0), (QStringList{QStringLiteral("Image"), QStringLiteral("Matched to"), QStringLiteral("Error")}));
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(Row(grid, 1), (QStringList{QStringLiteral("gone.png"), QString(), QStringLiteral("Missing")}));
    EXPECT_EQ(Row(grid, 2), (QStringList{QStringLiteral("broken.png"), QStringLiteral("Retake"), QStringLiteral("Invalid")}));
    // Four images were added but the total is 3, as the blank one is left out of the count as well
    // as out of the list.
    EXPECT_EQ(dialog.GetStatus().text(), QStringLiteral("Image 3 of 3"));
    EXPECT_EQ(dialog.GetProgress().value(), 100);
    EXPECT_TRUE(dialog.GetImageCtl().GetPicture().isNull()) << "cleared after a full check";
    EXPECT_TRUE(dialog.GetExitButton().isEnabled());
    EXPECT_FALSE(dialog.GetStopButton().isEnabled());
}

TEST_P(CheckImages, StopKeepsTheRowsFoundAndTheLastPicture)
{
    // Added before the two good images so that the first picture checked is already a bad one, and
    // a stop right after it has a row to keep.
    AddLinked(QStringLiteral("first.png"));
    m_job->AddImages(2);
    ASSERT_TRUE(QFile::remove(File(QStringLiteral("first.png"))));
    CCheckImagesDlg dialog(Document());
    bool runningWhenStopped = false;
    // Queued before RunCheck and fired by the events handled while the check runs, so the lambda
    // sees the dialog in its running state. RunCheck returns before the captured locals go out of
    // scope.
    QTimer::singleShot(0, &dialog, [&] {
        runningWhenStopped = dialog.IsRunning() && dialog.GetStopButton().isEnabled() &&
                             !dialog.GetExitButton().isEnabled();
        dialog.GetStopButton().click();
    });
    dialog.RunCheck();
    EXPECT_TRUE(runningWhenStopped);
    ASSERT_EQ(dialog.GetGrid().GetRowCount(), 2);
    EXPECT_EQ(dialog.GetGrid().GetItemText(1, 2), QStringLiteral("Missing"));
    EXPECT_EQ(dialog.GetStatus().text(), QStringLiteral("Image 1 of 3"));
    // One of three images done: 100 * 1 / 3 is 33 in whole percent.
    EXPECT_EQ(dialog.GetProgress().value(), 33);
    // A full check clears the picture; a stopped one leaves it standing.
    EXPECT_FALSE(dialog.GetImageCtl().GetPicture().isNull());
    EXPECT_TRUE(dialog.GetExitButton().isEnabled());
}

// A stored draft that no longer decodes is listed as invalid and the check goes on to the end.
TEST_P(CheckImages, AStoredDraftThatNoLongerDecodesIsListedAndTheCheckGoesOn)
{
    const QList<CObjectID> images = m_job->AddImages(3);
    // The middle image is damaged so that one still follows it; reaching "Image 3 of 3" shows that
    // the check did not end at the failure.
    const CObjectID damaged = images[1];
    if (GetParam().kind == CTheDocument::StoreSql) {
        // Keeps the first half of the stored bytes, for example 500 of 1001 since DIV drops the
        // remainder. The job is then reopened so that the document starts from the changed row.
        m_job->ExecSql(CStringA("UPDATE ImageBitmaps SET Thumbnail=LEFT(Thumbnail,LENGTH(Thumbnail) DIV 2) WHERE ImageID=") +
                       damaged.toQString().toStdString());
        m_job->Reopen();
    } else {
        // The path is taken while the document is open, because it is needed after CloseFile.
        // Saving first puts the draft's stream into the file, and closing lets the file be patched
        // from outside.
        const CStringW path = Document().GetPathName();
        ASSERT_TRUE(Document().SaveFile());
        ASSERT_TRUE(Document().CloseFile());
        // The width in the head of the stored draft's picture no longer fits its pixels.
        testsupport::patchStream(QString::fromStdU16String(path),
                                 {QStringLiteral("@Images-Individual"), QLatin1Char('-') + damaged.toQString(),
                                  QStringLiteral("@Bitmap-Draft")},
                                 16, QByteArray("\x01\x01\0\0", 4));
        ASSERT_TRUE(Document().OpenFile(path, 0));
    }

    CCheckImagesDlg dialog(Document());
    dialog.RunCheck();
    const CGridCtrl& grid = dialog.GetGrid();
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetItemText(1, 2), QStringLiteral("Invalid"));
    EXPECT_EQ(dialog.GetStatus().text(), QStringLiteral("Image 3 of 3"));
    EXPECT_TRUE(dialog.GetExitButton().isEnabled());
    EXPECT_FALSE(dialog.GetStopButton().isEnabled());
}

TEST_P(CheckImages, AJobOfBlankImagesLeavesTheListEmptyAndExitEnabled)
{
    const CImageProcessing processing;
    Document().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, &processing);
    CCheckImagesDlg dialog(Document());
    dialog.RunCheck();
    EXPECT_EQ(dialog.GetGrid().GetRowCount(), 1);
    // With the blank image left out there is nothing to count, so the bar never leaves 0.
    EXPECT_EQ(dialog.GetProgress().value(), 0);
    EXPECT_TRUE(dialog.GetExitButton().isEnabled());
}

// The store's name becomes the suffix of the test name, so the names must differ and hold only
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Stores, CheckImages, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog as the user sees it after a check that found one missing picture.
TEST(ImagesViewScreenshot, CheckImagesDialog)
{
    ImagesJob job(kJobFile);
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("IMG_0042.png"));
    QImage pixels(48, 36, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    ASSERT_TRUE(pixels.save(file, "PNG"));
    CNewImageInfo info;
    ASSERT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
    ASSERT_EQ(info.Bitmap->LoadFile(file, 0), S_OK);
    info.Path = file.toStdU16String();
    job.AddImages(3);
    job.Document().AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    // Deleted after the image was added, so the check finds three good images and this one
    // missing: a header and one row.
    QFile::remove(file);
    CCheckImagesDlg dialog(job.Document());
    dialog.show();
    QCoreApplication::processEvents(); // the check runs once the dialog is shown
    ASSERT_FALSE(dialog.IsRunning());
    ASSERT_EQ(dialog.GetGrid().GetRowCount(), 2);
    // The finished check has cleared the picture, so a draft of the first image is put in for the
    // screenshot, and the events after it let the control paint.
    dialog.GetImageCtl().SetPicture(job.Document().GetDraftBitmap(job.Document().GetImagesOfType(ImageTypeIndividual).first(), 4));
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(dialog, QStringLiteral("check-images"));
}

} // namespace
