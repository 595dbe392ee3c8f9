// The filter panel above the images on a job file and on an SQL job: its choices are kept
// in the options and the images view shows only the images they let through.

#include "imagesjob.h"

#include "controls/menulist.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "document/store/orderobject.h"
#include "foundation/options.h"
#include "foundation/optionsevents.h"
#include "modes/images/imagefilterdlg.h"
#include "modes/images/imagepanelevents.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

using namespace imagestest;

namespace {

class ImageFilter : public ::testing::TestWithParam<StoreKind> {
protected:
    // Images 1 and 2 show subject Ann of folder "Grade 5", image 3 the folder "Staff"
    // itself, image 4 the family "Berg", images 5 and 6 nobody.
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImagesJob>(GetParam());
        m_ids = m_job->AddImages(6);
        CTheDocument& document = m_job->Document();
        m_grade = document.AddFolder(CObjectID(), u"Grade 5", CDetailsValues());
        m_staff = document.AddFolder(CObjectID(), u"Staff", CDetailsValues());
        m_ann = document.AddItemWithFlags(m_grade, false);
        document.MatchToItem(1, m_ann);
        document.MatchToItem(2, m_ann);
        document.MatchToFolder(3, m_staff);
        m_berg = document.AddFamily(CObjectID(), CObjectID(), u"Berg", CDetailsValues());
        document.MatchToFamily(4, m_berg);
        m_job->ShowView(6, 1, QSize(1200, 600));
    }
    void TearDown() override { m_job.reset(); }

    CImageFilterDlg& Panel() { return *m_job->View().GetFilterPanel(); }
    QList<int> Shown()
    {
        QList<int> numbers;
        for (int i = 0; i < m_job->List().GetCellCount(); ++i)
            numbers << m_ids.indexOf(m_job->View().GetCellImage(i)) + 1;
        return numbers;
    }
    int FolderIndex(const QString& label)
    {
        for (int i = 0; i < Panel().FolderList()->GetCount(); ++i) {
            if (Panel().FolderList()->GetItemText(i) == label)
                return i;
        }
        return -1;
    }

    std::unique_ptr<ImagesJob> m_job;
    QList<CObjectID> m_ids;
    CObjectID m_grade, m_staff, m_berg, m_ann;
};

TEST_P(ImageFilter, MatchedHidesUnmatchedImagesAndNotInverts)
{
    ASSERT_EQ(Shown(), (QList<int>{1, 2, 3, 4, 5, 6}));
    QTest::mouseClick(Panel().ModeRadio(ImageFilterSettings::Matched), Qt::LeftButton);
    EXPECT_EQ(GetOptions().ImagesFilter, 1);
    EXPECT_TRUE(Panel().ModeRadio(ImageFilterSettings::Matched)->isChecked());
    EXPECT_FALSE(Panel().ModeRadio(ImageFilterSettings::All)->isChecked());
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4}));

    QTest::mouseClick(Panel().NotCheck(), Qt::LeftButton);
    EXPECT_TRUE(GetOptions().ImagesFilterNot);
    EXPECT_EQ(Shown(), (QList<int>{5, 6}));

    // A match made later shows at once.
    m_job->Document().MatchToFolder(5, m_staff);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), (QList<int>{6}));
}

TEST_P(ImageFilter, OnlyKindsApplyAfterTheInversion)
{
    QTest::mouseClick(Panel().MatchedCheck(1), Qt::LeftButton); // subjects
    QTest::mouseClick(Panel().MatchedCheck(4), Qt::LeftButton); // folders
    EXPECT_EQ(GetOptions().ImagesFilterMatched, 5);
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3}));
    QTest::mouseClick(Panel().NotCheck(), Qt::LeftButton);
    // "all" inverted shows nothing, whatever the kinds.
    EXPECT_EQ(Shown(), QList<int>());
}

TEST_P(ImageFilter, AFolderRestrictionShowsItsSubjectsAndNeverUnmatchedImages)
{
    const int grade = FolderIndex(QStringLiteral("Grade 5"));
    ASSERT_GT(grade, 0);
    EXPECT_EQ(Panel().FolderList()->GetItemText(0), QStringLiteral("[All]"));
    Panel().PickFolder(grade);
    EXPECT_EQ(Panel().GetFolderRestriction(), m_grade);
    EXPECT_EQ(Shown(), (QList<int>{1, 2}));
    QTest::mouseClick(Panel().NotCheck(), Qt::LeftButton);
    // The restriction is not inverted: nothing of Grade 5 is unmatched.
    EXPECT_EQ(Shown(), QList<int>());
    QTest::mouseClick(Panel().NotCheck(), Qt::LeftButton);

    // A family clears the folder: the two are never both set.
    Panel().PickFamily(1);
    EXPECT_TRUE(Panel().GetFolderRestriction().IsEmpty());
    EXPECT_EQ(Panel().GetFamilyRestriction(), m_berg);
    EXPECT_EQ(Panel().FolderList()->GetCurInt(), 0);
    EXPECT_EQ(Shown(), QList<int>{4});
}

TEST_P(ImageFilter, FolderLabelsNameTheParentsAndStopWhereADamagedTreeLoops)
{
    const CObjectID room = m_job->Document().AddFolder(m_grade, u"Room 2", CDetailsValues());
    ASSERT_GE(FolderIndex(QStringLiteral("Grade 5/Room 2")), 0);
    if (!m_job->IsSql())
        return;
    // Grade 5 put under its own subfolder by a change outside the program.
    m_job->ExecSql("UPDATE Folders g JOIN Folders r ON r.JobID = g.JobID SET g.ParentID = r.FolderID "
                   "WHERE g.Name = 'Grade 5' AND r.Name = 'Room 2'");
    m_job->Reopen();
    ASSERT_EQ(m_job->Document().GetParentFolder(m_grade), room);
    m_job->Document().AddFolder(CObjectID(), u"Office", CDetailsValues()); // the list is filled again
    QStringList labels;
    for (int i = 0; i < Panel().FolderList()->GetCount(); ++i)
        labels << Panel().FolderList()->GetItemText(i);
    ASSERT_EQ(labels.size(), 5) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Office")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Staff")));
    for (const QString& label : labels)
        EXPECT_LE(label.count(QLatin1Char('/')), 1) << label.toStdString();
}

TEST_P(ImageFilter, RemovingTheRestrictingFolderClearsTheRestriction)
{
    Panel().PickFolder(FolderIndex(QStringLiteral("Staff")));
    EXPECT_EQ(Shown(), QList<int>{3});
    m_job->Document().RemoveFolder(m_staff);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Panel().GetFolderRestriction().IsEmpty());
    EXPECT_EQ(Panel().FolderList()->GetCurText(), QStringLiteral("[All]"));
    EXPECT_EQ(Shown().size(), 6);
}

TEST_P(ImageFilter, ModesWithoutARadioAreKeptAndAStoredTwelveReadsAsAll)
{
    GetOptions().ImagesFilter = 4;
    ImageFilterEvent changed;
    m_job->Document().FireEvent(changed);
    for (int mode : {0, 1, 2, 3, 5, 6, 7, 9, 10, 11})
        EXPECT_FALSE(Panel().ModeRadio(mode)->isChecked()) << mode;
    EXPECT_EQ(GetOptions().ImagesFilter, 4);
    m_job->Document().SetImageTagged(m_ids.at(5), true);
    m_job->View().Refill();
    EXPECT_EQ(Shown(), QList<int>{6}); // mode 4 shows the tagged images

    GetOptions().ImagesFilter = 12;
    m_job->Document().FireEvent(changed);
    EXPECT_TRUE(Panel().ModeRadio(ImageFilterSettings::All)->isChecked());
    EXPECT_EQ(Shown().size(), 6);
}

TEST_P(ImageFilter, UsingAndPoseControlsAreEnabledOnlyInTheirModes)
{
    EXPECT_FALSE(Panel().PrimaryCheck()->isEnabled());
    EXPECT_FALSE(Panel().PoseList()->isEnabled());
    QTest::mouseClick(Panel().ModeRadio(ImageFilterSettings::Using), Qt::LeftButton);
    EXPECT_TRUE(Panel().PrimaryCheck()->isEnabled());
    EXPECT_TRUE(Panel().PosesCheck()->isEnabled());
    EXPECT_FALSE(Panel().DefaultCheck()->isEnabled());
    QTest::mouseClick(Panel().ModeRadio(ImageFilterSettings::Pose), Qt::LeftButton);
    EXPECT_FALSE(Panel().PrimaryCheck()->isEnabled());
    EXPECT_TRUE(Panel().PoseList()->isEnabled());
    EXPECT_TRUE(Panel().DefaultCheck()->isEnabled());
    // Picking a pose in another mode keeps the mode.
    QTest::mouseClick(Panel().ModeRadio(ImageFilterSettings::All), Qt::LeftButton);
    Panel().PickPose(QStringLiteral("Smile"));
    EXPECT_EQ(GetOptions().ImagesFilterUsingPose, QStringLiteral("Smile"));
    EXPECT_EQ(GetOptions().ImagesFilter, 0);
}

TEST_P(ImageFilter, PoseModeShowsImagesWithThePose)
{
    m_job->Document().SetImagePose(m_ids.at(1), u"Smile");
    QTest::mouseClick(Panel().ModeRadio(ImageFilterSettings::Pose), Qt::LeftButton);
    Panel().PickPose(QStringLiteral("Smile"));
    EXPECT_EQ(Shown(), QList<int>{2});
}

// "retouch" shows the images of the subjects marked for retouching, from the moment the
// mark is set; "(not)" the others.
TEST_P(ImageFilter, RetouchShowsTheImagesOfMarkedSubjects)
{
    QRadioButton* retouch = Panel().ModeRadio(ImageFilterSettings::Retouch);
    ASSERT_TRUE(retouch->isEnabled());
    QTest::mouseClick(retouch, Qt::LeftButton);
    EXPECT_EQ(GetOptions().ImagesFilter, 9);
    EXPECT_EQ(Shown(), QList<int>());

    m_job->Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, m_ann), true, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), (QList<int>{1, 2}));
    QTest::mouseClick(Panel().NotCheck(), Qt::LeftButton);
    EXPECT_EQ(Shown(), (QList<int>{3, 4, 5, 6}));
    QTest::mouseClick(Panel().NotCheck(), Qt::LeftButton);

    // A later session reads the marks again.
    m_job->Reopen();
    m_job->View().Refill();
    EXPECT_EQ(Shown(), (QList<int>{1, 2}));

    // A cleared mark shows nothing, now and in the next session.
    m_job->Document().SetObjectRetouchPending(COrderObject(COrderObject::Subject, m_ann), false, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), QList<int>());
    m_job->Reopen();
    m_job->View().Refill();
    EXPECT_EQ(Shown(), QList<int>());
}

// Mode 8, which no radio stores, shows the images of subjects that count as having ordered
// by the has-ordered options; images of anything else do not pass.
TEST_P(ImageFilter, OrderedShowsTheImagesOfSubjectsThatOrdered)
{
    GetOptions().HasOrderedOrder = true;
    GetOptions().HasOrderedOrderPack = true;
    GetOptions().ImagesFilter = ImageFilterSettings::Ordered;
    ImageFilterEvent changed;
    m_job->Document().FireEvent(changed);
    m_job->View().Refill();
    EXPECT_EQ(Shown(), QList<int>());

    COrderCodeLine line;
    COrderCodeItem portrait;
    portrait.kind = OrderItemPortrait;
    portrait.code = u"1";
    line.items.append(portrait);
    COrderCode code;
    code.Add(line);
    m_job->Document().Impl().AddPreOrderItem(COrderObject(COrderObject::Subject, m_ann), code, CStringW(), CObjectID());
    m_job->View().Refill();
    EXPECT_EQ(Shown(), (QList<int>{1, 2}));

    // The options dialog says the options changed; the list follows without a refresh.
    GetOptions().HasOrderedOrder = false;
    OptionsChange optionsChanged;
    m_job->View().OnEvent(nullptr, optionsChanged);
    EXPECT_EQ(Shown(), QList<int>()) << "pre-orders count only with the option";
}

INSTANTIATE_TEST_SUITE_P(Stores, ImageFilter, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
