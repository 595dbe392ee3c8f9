// The cells of the match view: what a cell shows for each kind of entry, the plates' flags,
// and a picture of the whole mode for a person to look at (taken under Xvfb only).

#include "matchjob.h"

#include "controls/dialogunits.h"
#include "modes/match/matchcommands.h"
#include "modes/match/matchfilterdlg.h"
#include "support/screenshot.h"
#include "support/shown.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QPainter>

using namespace matchtest;

namespace {

class MatchCells : public ::testing::Test {
protected:
    MatchCells() : m_job(kJobFile)
    {
        m_images = m_job.AddImages(6);
        CTheDocument& doc = m_job.Document();
        m_smith = m_job.AddSubject(QStringLiteral("Anna"), QStringLiteral("Smith"));
        m_jones = m_job.AddSubject(QStringLiteral("Bob"), QStringLiteral("Jones"));
        m_folder = doc.AddFolder(CObjectID(), u"Grade 5", CDetailsValues());
        doc.MatchWithItem(Entry(1), m_smith);
        doc.MatchWithItem(Entry(2), m_smith);
        doc.MatchWithFolder(Entry(3), m_folder);
        doc.MatchWithMiscellaneous(Entry(5), u"Teacher");
        doc.MatchWithItem(Entry(6), m_jones);
        doc.SetMatchLocked(Entry(6), true);
    }

    CObjectID Entry(int n) { return m_job.Document().GetImageMatchEntry(m_images.at(n - 1)); }

    // The cell of the entry drawn in full on its own, 240 by 220 pixels.
    QImage DrawCell(const CObjectID& entry)
    {
        const int index = m_job.List().GetCellIndex(m_job.View().GetEntryCell(entry));
        EXPECT_GE(index, 0);
        QImage picture(240, 220, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        EXPECT_TRUE(m_job.View().OnDrawCell(&m_job.List(), painter, index, picture.rect(), picture.rect(), CELL_PASS_FULL));
        return picture;
    }

    // A point inside the name plate, right of a short label and clear of its corners.
    static QPoint PlatePoint(const QImage& cell) { return PlatePoint(cell.size()); }
    static QPoint PlatePoint(const QSize& cell)
    {
        const DialogBaseUnits units = GetDialogBaseUnits();
        const int band = units.ToPixelsY(13);
        return QPoint(cell.width() * 3 / 4, cell.height() - band + units.ToPixelsY(1) + 1);
    }

    // The colour of the frame's picture at the plate of the entry's cell, which is on the page.
    QRgb PlateInFrame(const QImage& picture, int entry)
    {
        const int index = m_job.List().GetCellIndex(m_job.View().GetEntryCell(Entry(entry)));
        const QRect cell = m_job.List().GetPositionRect(index);
        return testsupport::ColourInPicture(picture, m_job.Frame(), m_job.List(), cell.topLeft() + PlatePoint(cell.size())).rgb();
    }

    // The bar and the filter pane whole, with their texts.
    void ExpectPanesShown()
    {
        for (QWidget* pane : {static_cast<QWidget*>(&m_job.Bar()), static_cast<QWidget*>(m_job.View().GetFilterPane())}) {
            EXPECT_TRUE(testsupport::ShownWhole(pane));
            testsupport::ExpectTextsFit(*pane);
        }
    }

    MatchJob m_job;
    QList<CObjectID> m_images;
    CObjectID m_smith;
    CObjectID m_jones;
    CObjectID m_folder;
};

TEST_F(MatchCells, EachKindOfEntryShowsItsPlate)
{
    m_job.ShowFrame();
    struct Case {
        int entry;
        QRgb plate;
    } const cases[] = {
        {1, qRgb(0xFF, 0xFF, 0xFF)}, // subject
        {3, qRgb(0xFF, 0xF0, 0xD2)}, // folder
        {4, qRgb(0xD0, 0xD0, 0xD0)}, // no match: the cell's own grey
        {5, qRgb(0xE6, 0xFF, 0xF0)}, // miscellaneous
    };
    for (const Case& c : cases) {
        const QImage cell = DrawCell(Entry(c.entry));
        const QPoint at = PlatePoint(cell);
        EXPECT_EQ(cell.pixel(at), c.plate) << "entry " << c.entry;
        // The picture fills the middle of the cell.
        EXPECT_NE(cell.pixel(cell.width() / 2, cell.height() / 3), qRgb(0xD0, 0xD0, 0xD0)) << "entry " << c.entry;
    }
}

TEST_F(MatchCells, PrimaryTriangleWarnsUntilOneEntryIsPrimary)
{
    m_job.ShowFrame();
    const DialogBaseUnits units = GetDialogBaseUnits();
    // The triangle sits in the plate's bottom-right corner.
    const auto corner = [&](const QImage& cell) {
        const int right = cell.width() - units.ToPixelsX(1.5) - units.ToPixelsX(0.75) - 3;
        const int bottom = cell.height() - units.ToPixelsY(3) - units.ToPixelsY(0.75) - 3;
        return cell.pixel(right, bottom);
    };
    EXPECT_EQ(corner(DrawCell(Entry(1))), qRgb(0xFF, 0x60, 0x60)) << "two entries and no primary";
    m_job.Document().SetMatchPrimary(Entry(2), true);
    EXPECT_EQ(corner(DrawCell(Entry(2))), qRgb(0x20, 0x20, 0x20)) << "the primary one";
    EXPECT_EQ(corner(DrawCell(Entry(1))), qRgb(0xC4, 0xC4, 0xC4)) << "the other one";
}

TEST_F(MatchCells, TheEndCellShowsNoPictureAndNoPlate)
{
    m_job.ShowFrame();
    const QImage cell = DrawCell(CObjectID());
    EXPECT_EQ(cell.pixel(PlatePoint(cell)), qRgb(0xD0, 0xD0, 0xD0));
    EXPECT_EQ(cell.pixel(cell.width() / 2, cell.height() / 3), qRgb(0xD0, 0xD0, 0xD0));
}

TEST_F(MatchCells, TheViewSwitchesAndTheCellLayoutAreKeptBetweenRuns)
{
    m_job.ShowFrame(3, 2);
    CMatchView& view = m_job.View();
    EXPECT_TRUE(view.IsViewingNumbers());
    EXPECT_FALSE(view.IsViewingTags());
    view.OnCommand(MatchCommand::ViewNumbers);
    view.OnCommand(MatchCommand::ViewCameraCards);
    view.OnCommand(MatchCommand::ArrangeOff);
    EXPECT_EQ(m_job.List().GetPageSize(), 1) << "one cell fills the list";
    m_job.CloseFrame();
    m_job.ShowFrame(3, 2);
    EXPECT_FALSE(m_job.View().IsViewingNumbers());
    EXPECT_TRUE(m_job.View().IsViewingCameraCards());
    EXPECT_FALSE(m_job.View().IsViewingTags());
    EXPECT_FALSE(m_job.View().GetCellArrange().Arrange);
    EXPECT_EQ(m_job.List().GetPageSize(), 1);
}

TEST_F(MatchCells, Screenshot)
{
    m_job.Document().SetMatchPrimary(Entry(2), true);
    m_job.ShowFrame(4, 2, QSize(1180, 720));
    m_job.View().OnCommand(MatchCommand::ViewTags);
    m_job.View().SelectEntry(Entry(4));
    m_job.Bar().MatchEdit(CFindAndMatchDlg::Subjects)->setText(QStringLiteral("smi"));
    for (int i = 0; i < m_job.List().GetCellCount(); ++i)
        m_job.List().DrawCellNow(i);
    QCoreApplication::processEvents();
    // Every entry on the one page and the end cell, the fourth selected, each plate in the
    // colour of its kind of match.
    EXPECT_TRUE(m_job.View().IsViewingTags());
    EXPECT_EQ(m_job.CellEntries(), QList<CObjectID>({Entry(1), Entry(2), Entry(3), Entry(4), Entry(5), Entry(6), CObjectID()}));
    EXPECT_GE(m_job.List().GetPageSize(), m_job.List().GetCellCount());
    EXPECT_EQ(m_job.View().GetCellEntry(m_job.SelectedIndex()), Entry(4));
    EXPECT_EQ(m_job.Bar().MatchEdit(CFindAndMatchDlg::Subjects)->text(), "smi");
    ExpectPanesShown();
    {
        const QImage picture = m_job.Frame().grab().toImage();
        EXPECT_EQ(PlateInFrame(picture, 1), qRgb(0xFF, 0xFF, 0xFF)) << "subject";
        EXPECT_EQ(PlateInFrame(picture, 3), qRgb(0xFF, 0xF0, 0xD2)) << "folder";
        EXPECT_EQ(PlateInFrame(picture, 5), qRgb(0xE6, 0xFF, 0xF0)) << "miscellaneous";
    }
    testsupport::SaveScreenshot(m_job.Frame(), QStringLiteral("match-mode"));
    // The camera cards under the pictures; the "no primary" filter shows Smith's two entries
    // once neither is primary.
    m_job.View().OnCommand(MatchCommand::ViewCameraCards);
    m_job.Document().SetMatchPrimary(Entry(2), false);
    m_job.View().GetFilterPane()->Choose(CMatchFilterDlg::NoPrimary);
    for (int i = 0; i < m_job.List().GetCellCount(); ++i)
        m_job.List().DrawCellNow(i);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_job.View().IsViewingCameraCards());
    EXPECT_TRUE(m_job.View().GetFilterPane()->Button(CMatchFilterDlg::NoPrimary)->isChecked());
    EXPECT_EQ(m_job.CellEntries().mid(0, 2), QList<CObjectID>({Entry(1), Entry(2)}));
    EXPECT_FALSE(m_job.CellEntries().contains(Entry(6))) << "Jones has one entry";
    ExpectPanesShown();
    {
        const QImage picture = m_job.Frame().grab().toImage();
        EXPECT_EQ(PlateInFrame(picture, 1), qRgb(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(PlateInFrame(picture, 2), qRgb(0xFF, 0xFF, 0xFF));
    }
    testsupport::SaveScreenshot(m_job.Frame(), QStringLiteral("match-mode-cards"));
}

} // namespace
