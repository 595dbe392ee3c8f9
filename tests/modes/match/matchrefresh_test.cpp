// The Match mode on an SQL job that a second workstation changes: choosing the mode again
// reads the job afresh, and the cells and the bar's pick lists show what the other added.

#include "matchjob.h"

#include "controls/picklist.h"
#include "document/store/documentimpl.h"

#include <QLineEdit>
#include <QTest>

using namespace matchtest;

namespace {

TEST(MatchRefresh, WhatAnotherWorkstationAddedShowsAfterTheJobIsReadAgain)
{
    if (!sqltest::FindPrivateServer())
        GTEST_SKIP() << sqltest::NoServerMessage();
    MatchJob job(kSqlJob);
    CTheDocument& document = job.Document();
    job.AddSubject(QStringLiteral("Anna"), QStringLiteral("Smith"));
    const QList<CObjectID> ours = job.AddImages(2);
    job.ShowFrame();
    ASSERT_EQ(job.List().GetCellCount(), 3) << "two entries and the end cell";
    job.List().SelectCell(1, true);
    const CObjectID selected = job.View().GetCellEntry(1);

    CObjectID theirImage;
    CObjectID zimmer;
    CObjectID theirEntry;
    {
        CTheDocument other(CTheDocument::StoreSql);
        ASSERT_TRUE(other.OpenFile(document.GetPathName(), 9));
        CNewImageInfo info;
        info.Bitmap = ColouredPicture(9, job.Folder().path());
        theirImage = other.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        theirEntry = other.GetImageMatchEntry(theirImage);
        const CDetailsFields fields = other.GetItemDetailFields();
        CDetailsValues values;
        values.SetValue(fields.GetByName(QStringLiteral("First")).Id, VariantFromQString(QStringLiteral("Zed")));
        values.SetValue(fields.GetByName(QStringLiteral("Last")).Id, VariantFromQString(QStringLiteral("Zimmer")));
        zimmer = other.AddItemWithValues(CObjectID(), CStringW(), values);
        ASSERT_TRUE(other.CloseFile());
    }
    ASSERT_FALSE(theirEntry.IsEmpty());

    document.Impl().Refresh();
    QCoreApplication::processEvents();

    EXPECT_TRUE(job.CellEntries().contains(theirEntry)) << "the other's image has its cell";
    EXPECT_EQ(job.List().GetCellCount(), 4);
    EXPECT_EQ(job.View().GetCurrentEntry(), selected) << "the entry worked on stays selected";

    // The other's subject is found by typing, and the selected entry is matched to it.
    QLineEdit* edit = job.Bar().MatchEdit(CFindAndMatchDlg::Subjects);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("zim"));
    EXPECT_EQ(job.Bar().Popup(CFindAndMatchDlg::Subjects)->GetCount(), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(document.GetMatchItem(selected), zimmer);
}

} // namespace
