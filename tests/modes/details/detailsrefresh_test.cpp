// The Details mode on an SQL job that a second workstation changes: choosing the mode again
// reads the job afresh, and the tree and the pages show what the other added.

#include "detailsjob.h"

#include "document/store/documentimpl.h"

#include <QTreeWidget>

using namespace detailstest;

namespace {

class DetailsRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<DetailsJob>(kSqlJob);
    }

    DetailsJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }
    CDetailsFoldersView& Tree() { return m_job->Frame().Tree(); }

    std::unique_ptr<DetailsJob> m_job;
};

TEST_F(DetailsRefresh, WhatAnotherWorkstationAddedShowsAfterTheJobIsReadAgain)
{
    const CObjectID red = Document().AddFolder(CObjectID(), u"Red", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), red);
    Job().ShowFrame();
    Tree().Tree().setCurrentItem(Tree().FolderItem(red));
    QCoreApplication::processEvents();
    ASSERT_GE(Job().Subjects().FindRow(ann), 1);

    // A second workstation: a document of its own on the same job database.
    CObjectID bob;
    CObjectID blue;
    CObjectID bakers;
    {
        CTheDocument other(CTheDocument::StoreSql);
        ASSERT_TRUE(other.OpenFile(Document().GetPathName(), 9));
        CDetailsValues values;
        values.SetValue(other.GetItemDetailFields().GetByName(QStringLiteral("Last")).Id,
                        VariantFromQString(QStringLiteral("Baker")));
        bob = other.AddItemWithValues(red, CStringW(), values);
        blue = other.AddFolder(CObjectID(), u"Blue", CDetailsValues());
        bakers = other.AddFamily(CObjectID(), CObjectID(), u"Bakers", CDetailsValues());
        ASSERT_TRUE(other.CloseFile());
    }
    ASSERT_LT(Job().Subjects().FindRow(bob), 0) << "shown before the job was read again";

    Document().Impl().Refresh();
    QCoreApplication::processEvents();

    EXPECT_NE(Tree().FolderItem(blue), nullptr);
    EXPECT_NE(Tree().FamilyItem(bakers), nullptr);
    EXPECT_EQ(Tree().Tree().currentItem(), Tree().FolderItem(red)) << "the folder shown stays chosen";
    EXPECT_GE(Job().Subjects().FindRow(bob), 1);
    EXPECT_GE(Job().Subjects().FindRow(ann), 1);

    // An object shown that the other removed leaves the tree on "All".
    {
        CTheDocument other(CTheDocument::StoreSql);
        ASSERT_TRUE(other.OpenFile(Document().GetPathName(), 9));
        Tree().Tree().setCurrentItem(Tree().FolderItem(blue));
        QCoreApplication::processEvents();
        other.RemoveFolder(blue);
        ASSERT_TRUE(other.CloseFile());
    }
    Document().Impl().Refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(Tree().FolderItem(blue), nullptr);
    EXPECT_EQ(Tree().Tree().currentItem(), Tree().AllItem());
    EXPECT_GE(Job().Subjects().FindRow(ann), 1);
    EXPECT_GE(Job().Subjects().FindRow(bob), 1);
}

} // namespace
