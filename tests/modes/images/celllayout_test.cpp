// The images view's cell layout: what the cell-size pop-up chooses is kept in the profile at
// once, and a cell made larger gets a picture drawn for its size.

#include "imagesjob.h"

#include "support/screenshot.h"

#include <QElapsedTimer>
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
    CIndividualImagesFrame next(m_job->Document());
    next.resize(900, 700);
    next.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(next.GetView().GetList().GetCellsPerRow(), 3);
    EXPECT_EQ(next.GetView().GetList().GetRowsPerPage(), 2);
    EXPECT_TRUE(next.GetView().GetCellArrange().Arrange);
}

TEST_P(CellLayout, OneCellGetsAPictureAsLargeAsTheCell)
{
    if (GetParam().kind == CTheDocument::StoreSql)
        GTEST_SKIP() << "the SQL job's draft of a picture is no larger than its stored thumbnail";
    const QList<CObjectID> ids = m_job->AddImages(2, QSize(1600, 1200));
    m_job->ShowView(4, 4);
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
    EXPECT_GE(large, cellWidth * 3 / 4) << "the thumbnail of the small cells was " << small << " wide";
    m_job->List().RedrawNow();
    testsupport::SaveScreenshot(m_job->Frame(), QStringLiteral("images_one_cell"));
}

INSTANTIATE_TEST_SUITE_P(Stores, CellLayout, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
