// The Images mode's tool bar: the job's file buttons, Delete, Import from disk and Export before
// the image tools, each button enabled as its menu item is and doing what the item does, on a
// job file and on an SQL job.

#include "imagesjob.h"
#include "modes/images/imagesfromdiskdlg.h"
#include "support/answeringprompt.h"
#include "support/filebuttons.h"
#include "support/screenshot.h"

#include "export/imagesexportdlg.h"

#include <QTimer>

using namespace imagestest;
using namespace filebuttonstest;

namespace {

using testsupport::AnsweringPrompt;

class ImagesToolBar : public ImagesOnBothStores {
protected:
    void SetUp() override { ShowImages(4, 2, 2); }

    CImagesFrame& Frame() { return m_job->Frame(); }
    // Selects the images with the list holding the focus, as a user's click leaves them: the
    // images' Delete acts only there.
    void Select(const QList<CObjectID>& images)
    {
        m_job->View().SelectImages(images);
        Frame().activateWindow();
        m_job->List().setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(m_job->List().hasFocus(), 2000);
    }
    QToolBar& Bar() { return *Frame().GetToolBar(); }

    // Every button of the mode's own commands is enabled exactly while its menu item is.
    void ExpectButtonsFollowTheirItems()
    {
        Frame().UpdateToolBar();
        for (QAction* action : Bar().actions()) {
            const int id = action->data().toInt();
            if (action->isSeparator() || id == 57600 || id == 57601 || id == 57603)
                continue;
            EXPECT_EQ(action->isEnabled(), Frame().OnUpdateCommand(id).value_or(false)) << id;
        }
    }
};

TEST_P(ImagesToolBar, CarriesTheFileButtonsDeleteImportAndExportBeforeTheTools)
{
    EXPECT_EQ(ButtonIds(Bar()), (std::vector<int>{57600, 57601, 57603, 0, 32811, 0, 33001, 33002, 33003, 0, 33004,
                                                  33005, 33025, 33031, 33034}));
    m_job->View().SelectImages({});
    ExpectButtonsFollowTheirItems();
    EXPECT_FALSE(Button(Bar(), 32811)->isEnabled()) << "nothing selected";
    EXPECT_TRUE(Button(Bar(), 33002)->isEnabled()) << "an open job exports";
    Select({m_ids.at(1)});
    ExpectButtonsFollowTheirItems();
    EXPECT_TRUE(Button(Bar(), 32811)->isEnabled());
    testsupport::SaveScreenshot(Frame(), QStringLiteral("images-toolbar-%1").arg(QString::fromLatin1(GetParam().name)));

    m_job->Document().CloseFile();
    ExpectButtonsFollowTheirItems();
    EXPECT_FALSE(Button(Bar(), 33002)->isEnabled()) << "no job to export from";
    EXPECT_TRUE(Button(Bar(), 33001)->isEnabled()) << "the import window opens without a job";
}

TEST_P(ImagesToolBar, DeleteAsksAndRemovesTheSelectedImageFromTheJob)
{
    Select({m_ids.at(1)});
    Frame().UpdateToolBar();
    {
        AnsweringPrompt yes(IDYES);
        Click(Bar(), 32811);
        EXPECT_EQ(yes.texts, QStringList{QStringLiteral("Are you sure you want to delete these images?")});
    }
    m_job->Reopen();
    EXPECT_FALSE(m_job->Document().ImageExists(m_ids.at(1)));
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), 3);
}

TEST_P(ImagesToolBar, ImportFromDiskShowsAndHidesItsWindowAndIsCheckedWhileShown)
{
    Click(Bar(), 33001);
    EXPECT_TRUE(Frame().GetImportFromDiskDlg().isVisible());
    EXPECT_TRUE(Button(Bar(), 33001)->isChecked());
    Click(Bar(), 33001);
    EXPECT_FALSE(Frame().GetImportFromDiskDlg().isVisible());
    EXPECT_FALSE(Button(Bar(), 33001)->isChecked());
}

TEST_P(ImagesToolBar, ExportOpensTheExportDialogOfTheSelectedImages)
{
    Select({m_ids.at(0), m_ids.at(2)});
    Frame().UpdateToolBar();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CImagesExportDlg*>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    Click(Bar(), 33002);
    EXPECT_TRUE(shown);
}

// The file buttons run the main window's commands through the router the window installs, and
// follow their enabling; without a window they are grey.
TEST_P(ImagesToolBar, FileButtonsRunTheWindowsCommands)
{
    std::vector<int> runs;
    Frame().SetCommandRouter(
        [&](int id) {
            runs.push_back(id);
            return true;
        },
        [](int id) { return id != 57603; });
    Frame().UpdateToolBar();
    EXPECT_TRUE(Button(Bar(), 57600)->isEnabled());
    EXPECT_FALSE(Button(Bar(), 57603)->isEnabled());
    Click(Bar(), 57601);
    Click(Bar(), 57603);
    EXPECT_EQ(runs, std::vector<int>{57601});

    Frame().SetCommandRouter({}, {});
    Frame().UpdateToolBar();
    for (int id : {57600, 57601, 57603})
        EXPECT_FALSE(Button(Bar(), id)->isEnabled()) << id;
}

INSTANTIATE_TEST_SUITE_P(Stores, ImagesToolBar, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
