// The heights tool of the images view on a job file and on an SQL job: head and feet marks
// placed by double click, dragged and nudged, found by the body detector, drawn where they
// were placed and found after the job was opened again; the job's height settings and the
// heights bar.

#include "imagesjob.h"
#include "../../document/core/busyrecorder.h"

#include "document/store/imageevents.h"
#include "modes/images/heightsdlgs.h"
#include "modes/images/heightstool.h"
#include "support/screenshot.h"
#include "support/standingfigure.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace imagestest;

namespace {

ovuImage::ImagePtr PictureOf(const QImage& pixels)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    if (!pixels.save(file))
        throw std::runtime_error("no picture file");
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK || picture->LoadFile(file, 24) != S_OK)
        throw std::runtime_error("no picture");
    return picture;
}

// Counts the marks stored.
class MarksLog : public EventSink {
public:
    long OnEvent(EventSource*, Event& event) override
    {
        if (EventCast<ImageMarksChangeEvent>(event))
            ++stored;
        return 0;
    }
    int stored = 0;
};

class Heights : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImagesJob>(GetParam());
        // A wide picture (letterboxed top and bottom), a tall one (left and right) and a
        // standing figure.
        m_ids << m_job->AddImages(1, QSize(300, 100)).first();
        CNewImageInfo tall;
        tall.Bitmap = NumberedPicture(2, QSize(100, 300));
        m_ids << m_job->Document().AddImage(ImageTypeIndividual, -1, tall, 0, nullptr);
        CNewImageInfo figure;
        figure.Bitmap = PictureOf(testsupport::StandingFigure());
        m_ids << m_job->Document().AddImage(ImageTypeIndividual, -1, figure, 0, nullptr);
        m_job->ShowView(3, 1, QSize(1000, 600));
        ASSERT_TRUE(m_job->View().OnCommand(ImagesCommand::ToolHeights));
        ASSERT_TRUE(m_job->DrawAllPictures());
        m_job->Document().Subscribe(&m_log);
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    COwnerCellCtl& List() { return m_job->List(); }
    QRect Cell(int index) { return List().GetPositionRect(index - List().GetFirstVisible()); }
    CImageMarks Marks(int index) { return Document().GetImageMarks(m_ids.at(index)); }
    void Select(int index)
    {
        QTest::mouseClick(&List(), Qt::LeftButton, Qt::NoModifier, Cell(index).center() + QPoint(0, 1));
    }
    void MoveTo(const QPoint& at)
    {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&List(), &move);
    }

    MarksLog m_log;
    std::unique_ptr<ImagesJob> m_job;
    QList<CObjectID> m_ids;
};

TEST_P(Heights, NudgesStartFromTheEdgesAndAreStored)
{
    Select(0);
    QTest::keyClick(&List(), Qt::Key_Down, Qt::ControlModifier); // head down one step
    QTest::keyClick(&List(), Qt::Key_Left, Qt::ControlModifier); // feet up one step
    QTest::keyClick(&List(), Qt::Key_Left, Qt::ControlModifier);
    m_job->Reopen();
    const CImageMarks marks = Marks(0);
    EXPECT_FALSE(marks.Head.Unset);
    EXPECT_NEAR(marks.Head.Value, 0.995, 1e-6);
    EXPECT_FALSE(marks.Feet.Unset);
    EXPECT_NEAR(marks.Feet.Value, 0.01, 1e-6);
    EXPECT_TRUE(marks.Navel.Unset);
}

// Double-clicking places the nearer mark at the point, in steps of half a percent, and the
// cell draws it on that row, whichever way the picture is letterboxed.
TEST_P(Heights, DoubleClickPlacesTheMarkWhereItIsDrawn)
{
    m_job->Frame().resize(1000, 600);
    for (int index : {0, 1}) {
        const QRect cell = Cell(index);
        const QRect picture = m_job->View().GetHeightsTool().PictureRect(cell, m_ids.at(index));
        ASSERT_FALSE(picture.isEmpty());
        const int headY = picture.top() + picture.height() / 5;
        const int feetY = picture.bottom() - picture.height() / 7;
        // A double click as the system delivers it: the first click selects the cell.
        for (const int y : {headY, feetY}) {
            QTest::mouseClick(&List(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.center().x(), y));
            QTest::mouseDClick(&List(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.center().x(), y));
        }
        const CImageMarks marks = Marks(index);
        const double h = picture.height();
        const int below = picture.top() + picture.height(); // the row under the picture
        EXPECT_DOUBLE_EQ(marks.Head.Value, std::trunc((below - headY) / h * 200) / 200) << index;
        EXPECT_DOUBLE_EQ(marks.Feet.Value, std::trunc((below - feetY) / h * 200) / 200) << index;

        ASSERT_TRUE(m_job->DrawAllPictures());
        const QImage shown = List().grab().toImage();
        const int headRow = below - int(std::trunc(h * marks.Head.Value));
        const int feetRow = below - (int(std::trunc(h * marks.Feet.Value)) + 1);
        EXPECT_LE(std::abs(headRow - headY), 2) << index;
        EXPECT_LE(std::abs(feetRow - feetY), 2) << index;
        EXPECT_EQ(shown.pixelColor(picture.center().x(), headRow), QColor(255, 0, 0)) << index;
        EXPECT_EQ(shown.pixelColor(picture.center().x(), feetRow), QColor(0, 0, 255)) << index;
    }
}

// The picture's rows are found on the screen, not from the view's arithmetic: a head mark
// double-clicked on a row that is a whole number of steps above the picture's lower edge is
// drawn on that very row, and double-clicking its line again leaves it there.
TEST_P(Heights, AHeadMarkLandsOnTheClickedRowAndStaysThere)
{
    const int index = 0; // the wide picture, letterboxed top and bottom
    // Some picture heights have such a row: the frame is widened until the picture has one.
    QRect cell;
    int column = 0, top = -1, below = -1, h = 0, headY = -1;
    for (int width = 1000; width < 1200 && headY < 0; width += 9) {
        m_job->Frame().resize(width, 600);
        ASSERT_TRUE(m_job->DrawAllPictures());
        cell = Cell(index);
        column = cell.left() + cell.width() / 4;
        const QImage before = List().grab().toImage();
        top = -1;
        int last = -1;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            const QColor at = before.pixelColor(column, y);
            const QColor want = ColourOf(1);
            if (std::abs(at.red() - want.red()) + std::abs(at.green() - want.green()) +
                    std::abs(at.blue() - want.blue()) < 120) {
                if (top < 0)
                    top = y;
                last = y;
            }
        }
        ASSERT_GT(last, top);
        below = last + 1; // the first row under the picture
        h = below - top;
        const int middle = (cell.top() + cell.bottom()) / 2;
        for (int k = h - 1; k > 0 && headY < 0; --k) {
            if (200 * k % h == 0 && below - k < middle)
                headY = below - k;
        }
    }
    ASSERT_GE(headY, 0) << "no picture height with a row a whole number of steps up";

    const auto doubleClick = [&](int y) {
        QTest::mouseClick(&List(), Qt::LeftButton, Qt::NoModifier, QPoint(column, y));
        QTest::mouseDClick(&List(), Qt::LeftButton, Qt::NoModifier, QPoint(column, y));
    };
    const auto redRows = [&](QList<int>& rows) {
        ASSERT_TRUE(m_job->DrawAllPictures());
        const QImage shown = List().grab().toImage();
        rows.clear();
        for (int y = top; y < below; ++y)
            if (shown.pixelColor(column, y) == QColor(255, 0, 0))
                rows << y;
    };
    doubleClick(headY);
    EXPECT_NEAR(Marks(index).Head.Value, double(below - headY) / h, 1e-9);
    QList<int> rows;
    ASSERT_NO_FATAL_FAILURE(redRows(rows));
    EXPECT_EQ(rows, QList<int>{headY});
    for (int again = 0; again < 3; ++again)
        doubleClick(headY);
    ASSERT_NO_FATAL_FAILURE(redRows(rows));
    EXPECT_EQ(rows, QList<int>{headY});
    EXPECT_NEAR(Marks(index).Head.Value, double(below - headY) / h, 1e-9);
}

TEST_P(Heights, ADragMovesTheHeadAndADragBackPutsItBack)
{
    Select(0);
    QTest::keyClick(&List(), Qt::Key_Down, Qt::ControlModifier);
    const double start = Marks(0).Head.Value;
    const QRect cell = Cell(0);
    const QRect picture = m_job->View().GetHeightsTool().PictureRect(cell, m_ids.at(0));
    const QPoint from(cell.center().x(), picture.top() + 4);
    QTest::mousePress(&List(), Qt::LeftButton, Qt::NoModifier, from);
    MoveTo(from + QPoint(0, 20));
    EXPECT_LT(Marks(0).Head.Value, start);
    const int storedBefore = m_log.stored;
    MoveTo(from + QPoint(0, 20)); // no change: nothing stored
    EXPECT_EQ(m_log.stored, storedBefore);
    MoveTo(from);
    QTest::mouseRelease(&List(), Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_DOUBLE_EQ(Marks(0).Head.Value, start);
}

TEST_P(Heights, DetectFindsTheFiguresHeadAndFeet)
{
    CImageHeightsDlg* bar = m_job->View().GetHeightsPanel();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(List().GetSelectedCount(), 0);
    EXPECT_FALSE(bar->DetectButton()->isEnabled());
    Select(2);
    ASSERT_TRUE(bar->DetectButton()->isEnabled());
    QTest::mouseClick(bar->DetectButton(), Qt::LeftButton);
    m_job->Reopen();
    QRect body;
    testsupport::StandingFigure(&body);
    const CImageMarks marks = Marks(2);
    ASSERT_FALSE(marks.Head.Unset);
    ASSERT_FALSE(marks.Feet.Unset);
    // Marks count from the bottom of the 480-row picture; within a tenth of the figure.
    EXPECT_NEAR(marks.Head.Value, 1.0 - body.top() / 480.0, 0.07);
    EXPECT_NEAR(marks.Feet.Value, 1.0 - body.bottom() / 480.0, 0.07);
    EXPECT_GT(marks.Head.Value, marks.Feet.Value);
}

TEST_P(Heights, DetectRunsBehindABusyIndicatorWhoseCancelStopsTheWalk)
{
    BusyRecorder busy;
    m_job->View().SelectImages({m_ids.at(2), m_ids.at(0)});
    busy.cancelled = [] { return true; };
    ASSERT_TRUE(m_job->View().OnCommand(ImagesCommand::DetectHeights));
    EXPECT_EQ(busy.log, QStringList({"begin Detecting heights 1", "end Detecting heights"}));
    EXPECT_EQ(m_log.stored, 0) << "cancelled before the first image";
    EXPECT_TRUE(Marks(2).Head.Unset);

    // The walk goes in cell order: cancelled after the first image, the figure is not begun;
    // run through, it gets its marks.
    busy.log.clear();
    int asked = 0;
    busy.cancelled = [&] { return ++asked > 1; };
    ASSERT_TRUE(m_job->View().OnCommand(ImagesCommand::DetectHeights));
    EXPECT_EQ(busy.log, QStringList({"begin Detecting heights 1", "end Detecting heights"}));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Marks(2).Head.Unset);
    busy.cancelled = [] { return false; };
    ASSERT_TRUE(m_job->View().OnCommand(ImagesCommand::DetectHeights));
    EXPECT_FALSE(Marks(2).Head.Unset);

    busy.log.clear();
    m_job->View().SelectImages({});
    m_job->View().OnCommand(ImagesCommand::DetectHeights);
    EXPECT_TRUE(busy.log.isEmpty()) << "nothing selected, no indicator";
}

TEST_P(Heights, HeightSettingsAreEditedAndStoredWithTheJob)
{
    HeightSettings start;
    start.IndicatorCode1 = u'B';
    start.IndicatorHeight1 = u"100";
    start.IndicatorCode2 = u'K';
    start.IndicatorHeight2 = u"6'2\"";
    Document().SetHeightSettings(start);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CHeightSettingsDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        EXPECT_EQ(dialog->CodeEdit(1)->text(), QStringLiteral("B"));
        dialog->CodeEdit(1)->clear();
        QTest::keyClicks(dialog->CodeEdit(1), QStringLiteral("ax")); // upper case, one character
        EXPECT_EQ(dialog->CodeEdit(1)->text(), QStringLiteral("A"));
        dialog->CodeEdit(2)->clear();
        dialog->HeightEdit(1)->setText(QStringLiteral("4'11"));
        dialog->accept();
    });
    ASSERT_TRUE(m_job->View().OnUpdateCommand(ImagesCommand::HeightSettings).value());
    m_job->View().OnCommand(ImagesCommand::HeightSettings);
    ASSERT_TRUE(shown);
    m_job->Reopen();
    const HeightSettings stored = Document().GetHeightSettings();
    EXPECT_EQ(stored.IndicatorCode1, u'A');
    EXPECT_EQ(stored.IndicatorHeight1, CStringW(u"4'11"));
    EXPECT_EQ(stored.IndicatorCode2, WCHAR(0));
    EXPECT_EQ(stored.IndicatorHeight2, CStringW(u"6'2\""));
}

TEST_P(Heights, TheBarFollowsTheToolAndTheJob)
{
    CImageHeightsDlg* bar = m_job->View().GetHeightsPanel();
    Select(0);
    EXPECT_TRUE(bar->DetectButton()->isEnabled());
    m_job->View().OnCommand(ImagesCommand::ToolNone);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(m_job->View().OnUpdateCommand(ImagesCommand::DetectHeights).value());
    ASSERT_TRUE(Document().CloseFile());
    EXPECT_FALSE(bar->DetectButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Stores, Heights, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
