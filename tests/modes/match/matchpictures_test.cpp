// The pictures in the match view's cells: a cell first drawn without its picture gets it
// when the program is idle, without a scroll or a click.

#include "matchjob.h"

#include "foundation/idletimeevent.h"

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace matchtest;

namespace {

constexpr QRgb kCellGrey = qRgb(0xD0, 0xD0, 0xD0);

class MatchPictures : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<MatchJob>(GetParam());
        m_subject = m_job->AddSubject(QStringLiteral("Eve"), QStringLiteral("Carver"));
        m_images = m_job->AddImages(4);
    }

    // Idle time as the application gives it: a tick, then rounds at once while a sink has more.
    void StartIdleTicks()
    {
        m_idle.setInterval(50);
        QObject::connect(&m_idle, &QTimer::timeout, [this] {
            for (int round = 0; round < 100; ++round) {
                IdleTimeEvent idle;
                m_job->AppEvents().FireEvent(idle);
                if (!idle.moreTime)
                    break;
            }
        });
        m_idle.start();
    }

    // The colour on screen in the middle of the picture area of the cell at the list's
    // position: what the window shows, not a fresh paint of it.
    QRgb PictureMiddle(int position)
    {
        COwnerCellCtl& list = m_job->List();
        QWidget* window = list.window();
        const QRect cell = list.GetPositionRect(position);
        const QPoint at = list.mapTo(window, QPoint(cell.center().x(), cell.top() + cell.height() / 3));
        const QImage shown = window->windowHandle()->screen()->grabWindow(window->winId()).toImage();
        return shown.pixel(at);
    }

    std::unique_ptr<MatchJob> m_job;
    CObjectID m_subject;
    QList<CObjectID> m_images;
    QTimer m_idle;
};

TEST_P(MatchPictures, EveryShownCellGetsItsPicture)
{
    StartIdleTicks();
    CMatchFrame& frame = m_job->ShowFrame(3, 2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    m_job->Document().MatchWithItem(m_job->Document().GetImageMatchEntry(m_images.at(0)), m_subject);
    for (int position = 0; position < m_images.size(); ++position) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return PictureMiddle(position) != kCellGrey; }, 3000))
            << "cell " << position << " has no picture";
    }
    // The end cell stays empty.
    EXPECT_EQ(PictureMiddle(m_images.size()), kCellGrey);
}

INSTANTIATE_TEST_SUITE_P(Stores, MatchPictures, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
