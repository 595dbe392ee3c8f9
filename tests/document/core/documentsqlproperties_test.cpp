#include "document/store/documentevents.h"
#include "document/core/sqljobdlg.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sqljobfixture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

using sqljobtest::EventNames;
using sqljobtest::SqlJobTest;

namespace {

class JobPropertiesTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        m_db->Exec("INSERT INTO Seasons (SeasonKey,Description) VALUES ('s1','Spring'),('s2','Autumn')");
        m_db->Exec("INSERT INTO Workspaces (WorkspaceKey,Description) VALUES ('w1','Studio')");
        m_db->Exec("INSERT INTO Offers (OfferKey,Description) VALUES ('o1','Standard')");
        m_db->Exec("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'small',1),(-2,'large',0)");
        m_db->Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,320,80),(2,1280,90)");
        m_db->Exec("INSERT INTO Paths (Type,Path) VALUES (0,'" + m_dir.path().toStdString() + "')");
        NewJobParameters parameters;
        parameters[u"Season"] = VariantFromI4(1);
        parameters[u"Offer"] = VariantFromI4(1);
        m_document = MakeDocument();
        CStringW path = u"SQL:Original";
        ASSERT_TRUE(m_document->NewFile(&path, 0, &parameters, false));
        m_document->Subscribe(&m_events);
    }
    void TearDown() override
    {
        m_document.reset();
        SqlJobTest::TearDown();
    }

    // What the properties form answers when the user changes nothing.
    CSqlJobChoice Unchanged()
    {
        CTheDocumentSQL& store = Store(*m_document);
        CSqlJobChoice choice;
        choice.name = store.GetJobName();
        choice.season = choice.workspace = choice.account = choice.subSample = choice.offer = -1;
        choice.auxiliary = !store.GetAuxiliaryName().empty();
        choice.auxiliaryName = store.GetAuxiliaryName();
        return choice;
    }

    std::string Row() { return Single("SELECT CONCAT_WS(',',Name,IFNULL(SeasonID,'-'),IFNULL(WorkspaceID,'-'),"
                                      "IFNULL(OfferID,'-'),IFNULL(Auxiliary,'-')) FROM Jobs"); }

    std::unique_ptr<CTheDocument> m_document;
    EventNames m_events;
};

TEST_F(JobPropertiesTest, ChangedValuesAreWrittenAndAnnouncedOnce)
{
    QWidget window;
    CSqlJobChoice choice = Unchanged();
    choice.name = u"Renamed";
    choice.season = 2;
    choice.workspace = 1;
    choice.offer = 0;
    Store(*m_document).ApplyProperties(choice, &window);
    EXPECT_EQ(Row(), "Renamed,2,1,-,-");
    EXPECT_EQ(window.windowTitle(), ApplicationTitle() + QStringLiteral(" - Renamed"));
    EXPECT_EQ(m_document->GetTitle(), CStringW(u"Renamed"));
    VARIANT season;
    ASSERT_TRUE(m_document->GetFileInfo(u"season", season, 0));
    EXPECT_EQ(VariantToQString(season), QStringLiteral("Autumn"));
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 1);

    Store(*m_document).ApplyProperties(Unchanged(), &window);
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 1);
}

TEST_F(JobPropertiesTest, TheAuxiliaryMovesBetweenTheServerAndAFile)
{
    CTheDocumentSQL& store = Store(*m_document);
    // On the server; now a file in a folder of the job's name.
    CSqlJobChoice choice = Unchanged();
    choice.auxiliary = true;
    choice.auxiliaryName = u"original";
    choice.auxiliaryFolder = (m_dir.path() + QStringLiteral("/first/@+")).toStdU16String();
    choice.subSample = 2;
    store.ApplyProperties(choice, nullptr);
    const QString first = m_dir.path() + QStringLiteral("/first/Original/original.auxiliary");
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(Row(), "Original,1,-,1,original");
    EXPECT_EQ(store.GetImageSizes(-2), (std::vector<CTheDocumentSQL::ImageSize>{{1280, 90}}));

    // Only the folder changes: the file moves, the column stays.
    choice = Unchanged();
    choice.auxiliaryFolder = (m_dir.path() + QStringLiteral("/second")).toStdU16String();
    QDir().mkpath(m_dir.path() + QStringLiteral("/second"));
    store.ApplyProperties(choice, nullptr);
    const QString second = m_dir.path() + QStringLiteral("/second/original.auxiliary");
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(QString::fromStdU16String(store.GetAuxiliaryPath()), second);
    EXPECT_EQ(Row(), "Original,1,-,1,original");

    // Back to the server.
    choice = Unchanged();
    choice.auxiliary = false;
    choice.auxiliaryName.clear();
    store.ApplyProperties(choice, nullptr);
    EXPECT_EQ(Row(), "Original,1,-,1,-");
    EXPECT_TRUE(store.HasAuxiliary());
    EXPECT_TRUE(store.GetAuxiliaryName().empty());
    // A move alone is no change of the job's row.
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 2);
}

TEST_F(JobPropertiesTest, TheDialogRunsInItsPropertiesFormAndCancelChangesNothing)
{
    SqlJobDialogRunner previous = SetSqlJobDialogRunner([](CSqlJobSelectDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File Properties"));
        EXPECT_EQ(dialog.JobEdit()->text(), QStringLiteral("Original"));
        return int(QDialog::Rejected);
    });
    m_document->EditProperties(nullptr);
    EXPECT_EQ(Row(), "Original,1,-,1,-");
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 0);

    SetSqlJobDialogRunner([](CSqlJobSelectDlg& dialog) {
        dialog.JobEdit()->setText(QStringLiteral("Edited"));
        dialog.accept();
        return dialog.result();
    });
    QWidget window;
    m_document->EditProperties(&window);
    EXPECT_EQ(Row(), "Edited,1,-,1,-");
    EXPECT_EQ(window.windowTitle(), ApplicationTitle() + QStringLiteral(" - Edited"));
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 1);
    SetSqlJobDialogRunner(previous);
}

} // namespace
