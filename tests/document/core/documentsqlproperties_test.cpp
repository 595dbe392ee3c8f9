#include "jobpropertiesfixture.h"

#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

using jobpropertiestest::JobPropertiesTest;

namespace {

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

} // namespace
