// The images view's cell layout: what the cell-size pop-up chooses is kept in the profile at
// once, and a cell made larger gets a picture drawn for its size.

#include "imagesjob.h"

#include "controls/cellsizepopup.h"
#include "controls/dialogunits.h"
#include "support/screenshot.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace imagestest;

namespace {

class CellLayout : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImagesJob>(GetParam());
    }
    void TearDown() override { m_job.reset(); }

    // Runs the cell-size command and presses the keys in its pop-up.
    void ChooseInPopup(const QList<Qt::Key>& keys)
    {
        QTimer::singleShot(0, [keys] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            for (Qt::Key key : keys)
                QTest::keyClick(popup, key);
        });
        m_job->View().OnCommand(ImagesCommand::CellSize);
    }

    std::unique_ptr<ImagesJob> m_job;
};

TEST_P(CellLayout, TheCellsChosenInThePopUpAreFoundByAViewMadeBeforeThisOneCloses)
{
    m_job->AddImages(3);
    m_job->ShowView(2, 2);
    ChooseInPopup({Qt::Key_Right, Qt::Key_Return});
    ASSERT_EQ(m_job->List().GetCellsPerRow(), 3);
    ASSERT_EQ(m_job->List().GetRowsPerPage(), 2);

    // As a session that did not end in order leaves the profile.
    CImagesFrame next{ModeContext(m_job->Document())};
    next.resize(900, 700);
    next.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(next.GetView().GetList().GetCellsPerRow(), 3);
    EXPECT_EQ(next.GetView().GetList().GetRowsPerPage(), 2);
    EXPECT_TRUE(next.GetView().GetCellArrange().Arrange);
}

TEST_P(CellLayout, OneCellGetsAPictureAsLargeAsTheCell)
{
    const QList<CObjectID> ids = m_job->AddImages(2, QSize(1600, 1200));
    // A single cell wider than either store's draft, on any platform.
    m_job->ShowView(4, 4, QSize(1200, 900));
    ASSERT_TRUE(m_job->DrawAllPictures());
    const int small = m_job->View().GetThumbnails().Find(ids.first()).width();

    m_job->View().OnCommand(ImagesCommand::ToolSingle);
    ASSERT_EQ(m_job->List().GetCellsPerRow(), 1);
    const int cellWidth = m_job->List().GetPositionRect(0).width();
    QElapsedTimer timer;
    timer.start();
    int large = small;
    while (timer.elapsed() < 20000 && large < cellWidth * 3 / 4) {
        m_job->List().RedrawNow();
        QCoreApplication::processEvents();
        m_job->View().GetThumbnails().WaitForIdle();
        QCoreApplication::processEvents();
        large = m_job->View().GetThumbnails().Find(ids.first()).width();
    }
    EXPECT_GE(large, cellWidth * 3 / 4) << "the thumbnail of the small cells was " << small << " wide, the cell "
                                        << cellWidth;
    m_job->List().RedrawNow();
    testsupport::SaveScreenshot(m_job->Frame(), QStringLiteral("images_one_cell"));
}

// One cell fills the list under the single-image tool, so the arrangement and the cell size
// have nothing to act on until another tool is chosen.
TEST_P(CellLayout, TheArrangementCommandsWaitWhileOneImageFillsTheList)
{
    m_job->AddImages(2);
    m_job->ShowView(2, 2);
    const int arrangement[] = {ImagesCommand::ArrangeOff, ImagesCommand::ArrangeOn, ImagesCommand::CellSize,
                               ImagesCommand::LockCellSize};
    for (int id : arrangement)
        EXPECT_TRUE(m_job->View().OnUpdateCommand(id).value_or(false)) << id;

    m_job->View().OnCommand(ImagesCommand::ToolSingle);
    for (int id : arrangement)
        EXPECT_FALSE(m_job->View().OnUpdateCommand(id).value_or(true)) << id;

    m_job->View().OnCommand(ImagesCommand::ToolNone);
    for (int id : arrangement)
        EXPECT_TRUE(m_job->View().OnUpdateCommand(id).value_or(false)) << id;
}

TEST_P(CellLayout, ThePopUpOpensAtTheViewsCornerOnItsScreen)
{
    m_job->AddImages(3);
    m_job->ShowView(3, 2, QSize(420, 320));
    const QRect work = m_job->Frame().screen()->availableGeometry();
    // Its bottom-left in the left and bottom halves: the pop-up grows right and up.
    m_job->Frame().move(work.left() + work.width() / 4, work.top() + work.height() * 3 / 4 - 320);
    QCoreApplication::processEvents();
    CImagesView& view = m_job->View();
    const int step = int(GetDialogBaseUnits().x * 10 * 0.25);
    const QPoint at = view.mapToGlobal(view.rect().bottomLeft() + QPoint(step, -step));

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<CCellSizeCtl*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        seen = true;
        EXPECT_EQ(popup->across, 3);
        EXPECT_EQ(popup->down, 2);
        EXPECT_TRUE(work.contains(popup->geometry()));
        // The pointer over the far corner of the selection.
        EXPECT_EQ(popup->GetDirection(), CCellSizeCtl::RightUp);
        EXPECT_EQ(popup->GetSelection().right() + 1, at.x());
        EXPECT_EQ(popup->GetSelection().top(), at.y());
        // The frame and the pop-up where they are on the screen.
        const QRect both = m_job->Frame().geometry().united(popup->geometry());
        QImage picture(both.size(), QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        {
            QPainter painter(&picture);
            painter.drawPixmap(m_job->Frame().geometry().topLeft() - both.topLeft(), m_job->Frame().grab());
            painter.drawPixmap(popup->geometry().topLeft() - both.topLeft(), popup->grab());
        }
        testsupport::SaveScreenshot(picture, QStringLiteral("images_cell_size_popup"));
        QTest::keyClick(popup, Qt::Key_Up);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    view.OnCommand(ImagesCommand::CellSize);
    ASSERT_TRUE(seen);
    EXPECT_EQ(m_job->List().GetCellsPerRow(), 3);
    EXPECT_EQ(m_job->List().GetRowsPerPage(), 3);
}

INSTANTIATE_TEST_SUITE_P(Stores, CellLayout, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
